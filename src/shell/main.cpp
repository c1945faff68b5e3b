#include "shell/brixelai.h"

int main() { return BrixelMain(); }
