// The main menu: title, six entries and a highlight moved with the arrow
// keys, beside the computer's demonstration game.
#pragma once

// What F3, F2 and F4 ask for, beside the six entries: the best results,
// the settings, and (F4, or the player asking outside the screens,
// platform/link.h) a friend online.
enum { MenuBestResults = 6, MenuSettings = 7, MenuOnline = 8 };

// Returns the confirmed entry, 0 to 5 (5 also for q), MenuBestResults,
// MenuSettings or MenuOnline. The screen is clear and the demonstration has
// ended when it returns.
int menu();
