// The difficulty screen shown before a game against the computer.
#pragma once

// The computer's step interval in hundredths of a second: 30, 20, 10 or 5
// for the listed choices, 0 for the unlisted 6 (a step on every pass), or -1
// to go back to the main menu. The screen is clear when it returns.
int getdroptime();
