#include "shell/demo.h"

// The demonstration arrives with the computer opponent.
void CDemoGame::TakeReferenceTime() {}
void CDemoGame::Start() {}
void CDemoGame::Turn() {}
void CDemoGame::End() {}
