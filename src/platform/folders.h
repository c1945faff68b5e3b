// Where this user's files of the game live, as the desktop's conventions
// say (the XDG base directories).
#pragma once

#include <string>

namespace platform {

// $VARIABLE/brixel-ai when VARIABLE holds an absolute path, else
// HOME/FALLBACK/brixel-ai (HOME from the password entry when the
// environment has none); "" when neither is known.
std::string user_folder(const char* variable, const char* fallback);

}  // namespace platform
