// Console keyboard: one key byte per read.
//
// A key with a character gives its code; a key without one gives 0 and then
// its PC scan code (72 up, 75 left, 77 right, 80 down, ...).
#pragma once

// Non-zero when a key byte is waiting. Never consumes it.
int kbhit();
// Waits for the next key byte and returns it (0 to 255), without echo.
int getch();
