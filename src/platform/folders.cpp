/*
 * Builds the path of a per-user folder from the first absolute path found among the given
 * variable, HOME and the password entry, without creating anything on disk.
 */
#include "folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string user_folder(const char* variable, const char* fallback) {
    const char* set = std::getenv(variable);
    // A relative or empty value counts as unset.
    if (set != nullptr && set[0] == '/') {
        return std::string(set) + "/brixel-ai";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const struct passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
        return std::string();
    }
    return std::string(home) + "/" + fallback + "/brixel-ai";
}

}  // namespace platform
