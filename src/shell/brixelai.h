// Program entry: graphics start-up, the mode loop between the main menu and
// what it offers, and shutdown.
#pragma once

// Runs the whole program; returns the exit status.
int BrixelMain();
