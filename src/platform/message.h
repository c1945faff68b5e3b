// Telling a user who started the game from the desktop, with no terminal to
// read, why it had to end.
#pragma once

namespace platform {

// For a message that ends the program, once it has been printed on standard
// error: shows it where the user can see it too, and returns once the user
// has closed it. The window shows a message box unless standard error is a
// terminal; the headless twin shows nothing.
void show_message_box(const char* title, const char* text);

}  // namespace platform
