// The main menu: title, six entries and a highlight moved with the arrow
// keys, beside the computer's demonstration game.
#pragma once

// What F3 asks for, beside the six entries: the best results; and F4, or
// the player asking outside the screens (platform/link.h): a friend online.
enum { MenuBestResults = 6, MenuOnline = 7 };

// Returns the confirmed entry, 0 to 5 (5 also for q), MenuBestResults or
// MenuOnline.
// The screen is clear and the demonstration has ended when it returns.
int menu();
