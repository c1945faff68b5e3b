// The main menu: title, six entries and a highlight moved with the arrow
// keys, beside the computer's demonstration game.
#pragma once

// What F2 returns: the settings.
enum { MenuSettings = 6 };

// Returns the confirmed entry, 0 to 5 (5 also for q), or MenuSettings. The
// screen is clear and the demonstration has ended when it returns.
int menu();
