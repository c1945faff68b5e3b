// Shows a plain-text page (the key guide, the credits) on the screen.
#pragma once

void DisplayFile(const char* Filename);
