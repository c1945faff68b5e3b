// Program entry: graphics start-up, the mode loop between the main menu and
// what it offers, and shutdown.
#pragma once

// Runs the whole program; returns the exit status.
int BrixelMain();
// Plays the replay in the file, to the key after its results; returns the
// exit status: 1, with one line on standard error, for a file that is no
// replay this version plays, before any window opens.
int ReplayMain(const char* path);
