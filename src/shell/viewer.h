// Shows a plain-text page (the key guide, the credits) on the screen.
#pragma once

#include <string>

// Clears the screen and draws the file's lines in white, one row per line,
// 15 pixels apart from the top at x = 100. A bare name missing from the
// current folder is looked for in the installed data folder; a page that
// cannot be opened says so on its first row. The caller waits for the key.
void DisplayFile(const char* Filename);

// The data folder of an installed game whose binary is at exePath, or an
// empty string when the binary does not sit in an installed bin folder (a
// build tree, say).
std::string InstalledDataDir(const std::string& exePath);
