/*
 * Finds, reads and writes the settings file, and applies changes to the live settings in device().
 * load_settings comes first: it sets the path and settings_remembered, and until that flag is set
 * change_settings applies a change without writing it. A change to be remembered goes through
 * change_settings, which updates the live settings, reads the file again, lays the changed values
 * over it and hands the result to write_settings_file. That builds a new file beside the old one
 * and renames it into place.
 */
#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device.h"
#include "sound.h"

namespace platform {

namespace {

// Far more than every setting takes; a larger file is no settings file.
const long MaxFileBytes = 64 * 1024;

// "/settings.txt" gives "/", "a/settings.txt" gives "a" and a bare "settings.txt" gives ".", so
// the result is never empty.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Makes dir and the folders above it that are missing, as the user's alone.
bool make_folders(const std::string& dir, std::string* error) {
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) == 0) {
        return true;
    }
    const size_t slash = dir.rfind('/');
    // mkdir makes one level only, so the folders above come first: with just /h there,
    // /h/.config/brixel-ai makes .config, then brixel-ai.
    if (slash != std::string::npos && slash > 0 && !make_folders(dir.substr(0, slash), error)) {
        return false;
    }
    // Another process may make the folder between the stat and the mkdir, so EEXIST counts as
    // success.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so each turn goes on from done.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The first of path.damaged-1, path.damaged-2... that names nothing.
std::string free_aside_name(const std::string& path) {
    for (int n = 1;; n++) {
        const std::string name = path + ".damaged-" + std::to_string(n);
        struct stat st;
        // lstat rather than stat, so that a symbolic link to nothing still counts as a name taken.
        if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) {
            return name;
        }
    }
}

// A symbolic link at path is followed to the file it names, so that the
// link stays (a folder of settings kept elsewhere, linked in).
std::string write_target(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    // A link whose target does not exist cannot be resolved; path itself is then used, and the
    // final rename puts a file in the link's place.
    if (realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

const char Header[] =
    "# Brixel AI settings: one `name = value` a line; see brixel-ai(6).\n"
    "# A setting left out has its first value.\n";

}  // namespace

std::string settings_file_path(const char* xdg_config_home, const char* home) {
    if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
        return std::string(xdg_config_home) + "/brixel-ai/settings.txt";
    }
    if (home != nullptr && home[0] != 0) {
        return std::string(home) + "/.config/brixel-ai/settings.txt";
    }
    return std::string();
}

SettingsFileState read_settings_file(const std::string& path, Settings* s, std::string* why) {
    // A pipe or a device could block or stream without end: only a regular
    // file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that is not there counts as missing. Any other failure, such as no
        // permission, counts as damaged, which makes the next change set the file aside instead of
        // replacing it.
        if (errno == ENOENT) {
            return SettingsFileMissing;
        }
        *why = std::strerror(errno);
        return SettingsFileDamaged;
    }
    struct stat st;
    std::string text;
    bool read_ok = false;
    if (fstat(fd, &st) != 0) {
        *why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
    } else if (st.st_size > MaxFileBytes) {
        *why = "larger than 64 KB";
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                *why = std::strerror(errno);
                break;
            }
            if (n == 0) {
                read_ok = true;
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
            // Tested again here because the file may grow after fstat; exactly 65536 bytes still
            // pass.
            if (static_cast<long>(text.size()) > MaxFileBytes) {
                *why = "larger than 64 KB";
                break;
            }
        }
    }
    close(fd);
    if (!read_ok) {
        return SettingsFileDamaged;
    }
    int line = 0;
    std::string problem;
    if (!parse_settings(text, s, &line, &problem)) {
        *why = line > 0 ? "line " + std::to_string(line) + ": " + problem : problem;
        return SettingsFileDamaged;
    }
    return SettingsFileRead;
}

bool write_settings_file(const std::string& path, const Settings& s, bool keep_aside, std::string* aside,
                         std::string* error) {
    aside->clear();
    const std::string target = write_target(path);
    const std::string dir = folder_of(target);
    if (!make_folders(dir, error)) {
        return false;
    }
    if (keep_aside) {
        const std::string name = free_aside_name(target);
        // With nothing at target there is nothing to keep, so ENOENT goes on. Any other failure
        // stops before the old file could be replaced.
        if (rename(target.c_str(), name.c_str()) == 0) {
            *aside = name;
        } else if (errno != ENOENT) {
            *error = "the damaged " + target + " could not be kept aside: " + std::strerror(errno);
            return false;
        }
    }
    // In the same folder as target, since rename cannot cross file systems; the process number
    // keeps two running copies from writing to one file.
    const std::string temp = target + ".new-" + std::to_string(getpid());
    unlink(temp.c_str());  // left by a run that ended while writing
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = temp + ": " + std::strerror(errno);
        return false;
    }
    const bool written = write_all(fd, Header + format_settings(s)) && fsync(fd) == 0;
    // Saved at once, because the close below may change errno.
    const int write_errno = errno;
    // close comes first in the test so that the descriptor is closed even after a failed write;
    // its own failure counts too, as it may report a late write error.
    if (close(fd) != 0 || !written) {
        *error = target + ": " + std::strerror(written ? errno : write_errno);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        *error = target + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    // The new name itself is on the disk only once its folder is.
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or flushed is no failure: the new file already has its name.
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

std::string load_settings() {
    Device& dev = device();
    dev.settings_remembered = true;
    dev.settings_path = settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    // Set before the read, which leaves them untouched when the file is missing or damaged.
    dev.settings = default_settings();
    if (dev.settings_path.empty()) {
        return std::string();
    }
    fetch_settings_folder(folder_of(dev.settings_path));
    std::string why;
    if (read_settings_file(dev.settings_path, &dev.settings, &why) != SettingsFileDamaged) {
        return std::string();
    }
    return "settings file " + dev.settings_path + ": " + why +
           "; playing with the first settings, the file left as it is until a setting changes";
}

// Can only turn things on: false, or a scale of 0, leaves the setting as it was. Since
// change_settings writes just the values that differ between the old and new settings, one set
// here is not written along with a later change to another.
void settings_for_this_run(bool fullscreen, int scale, bool sound) {
    Settings& s = device().settings;
    if (fullscreen) {
        s.fullscreen = true;
    }
    if (scale > 0) {
        s.scale = scale;
    }
    if (sound) {
        s.sound = true;
    }
}

void keys_for_this_run(const Settings& s) {
    Settings& now = device().settings;
    for (int side = 0; side < KeySideCount; side++) {
        for (int c = 0; c < KeyCommandCount; c++) {
            now.keys[side][c] = s.keys[side][c];
        }
    }
}

void remember_fullscreen(bool fullscreen) {
    Device& dev = device();
    if (dev.settings.fullscreen == fullscreen) {
        return;
    }
    Settings now = dev.settings;
    now.fullscreen = fullscreen;
    std::string note;
    // A change that was kept can bring a note too, naming the file set aside; that one is printed
    // each time.
    const bool kept = change_settings(now, &note);
    if (note.empty()) {
        return;
    }
    // Said once a run: fullscreen may go back and forth many times.
    if (!kept) {
        if (dev.fullscreen_note_said) {
            return;
        }
        dev.fullscreen_note_said = true;
    }
    std::fprintf(stderr, "brixel-ai: %s\n", note.c_str());
}

// Refers to the live settings, so later changes show through it; copy it to hold on to a value.
const Settings& current_settings() { return device().settings; }

RepeatTiming desktop_repeat() { return device().desktop_repeat; }

// The change takes effect before anything is written, so false means only that it will not outlast
// this run.
bool change_settings(const Settings& now, std::string* note) {
    Device& dev = device();
    note->clear();
    const Settings was = dev.settings;
    dev.settings = now;
    if (dev.host != nullptr && dev.graphics_open) {
        dev.host->settings_changed(was);
    }
    if (now.sound != was.sound) {
        set_sound(now.sound);
    }
    if (!dev.settings_remembered || same_settings(was, now)) {
        return true;
    }
    if (dev.settings_path.empty()) {
        *note = "settings not remembered: there is no home folder ($HOME) to keep them in";
        return false;
    }
    const std::string dir = folder_of(dev.settings_path);
    fetch_settings_folder(dir);
    Settings kept = default_settings();
    std::string why;
    const SettingsFileState state = read_settings_file(dev.settings_path, &kept, &why);
    // Only what this change altered is laid over what the file holds now, so values written by
    // another running copy survive. If scale goes from 2 to 3 here while the file has gained
    // sound, kept ends with scale 3 and sound on. A missing or damaged file gives the defaults
    // plus this change.
    for (int i = 0; i < setting_count(); i++) {
        const std::string value = setting_value(now, i);
        if (value != setting_value(was, i)) {
            set_setting(&kept, i, value, &why);
        }
    }
    // Keys changed elsewhere meanwhile may clash with these: these win.
    if (key_clash(kept, &why)) {
        for (int side = 0; side < KeySideCount; side++) {
            for (int c = 0; c < KeyCommandCount; c++) {
                kept.keys[side][c] = now.keys[side][c];
            }
        }
    }
    std::string aside, error;
    // The folder is kept only after the file in it has been written; a failure of either leaves
    // its reason in error.
    if (!write_settings_file(dev.settings_path, kept, state == SettingsFileDamaged, &aside, &error) ||
        !keep_settings_folder(dir, &error)) {
        *note = "settings not remembered: " + error;
        return false;
    }
    if (!aside.empty()) {
        *note = "the damaged settings file is kept as " + aside;
    }
    return true;
}

}  // namespace platform
