#include "shell/viewer.h"

#include "platform/graphics.h"

// The page viewer comes with the key guide; until then a page is blank.
void DisplayFile(const char*) { clearviewport(); }
