// The main menu: title, six entries and a highlight moved with the arrow
// keys, beside the computer's demonstration game.
#pragma once

// What F3 asks for, beside the six entries: the best results.
enum { MenuBestResults = 6 };

// Returns the confirmed entry, 0 to 5 (5 also for q), or MenuBestResults.
// The screen is clear and the demonstration has ended when it returns.
int menu();
