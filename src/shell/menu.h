// The main menu: title, six entries and a highlight moved with the arrow
// keys, beside the computer's demonstration game.
#pragma once

// Returns the confirmed entry, 0 to 5 (5 also for q). The screen is clear
// and the demonstration has ended when it returns.
int menu();
