// Where the settings are remembered: a plain text file of `name = value`
// lines, settings.txt in the folder brixel-ai of the user's configuration
// folder. A file that cannot be read never stops the game: it plays with the
// defaults, and the file stays as it is until a setting is changed, when it
// is kept aside under a name of its own rather than written over.
#pragma once

#include <string>

#include "settings.h"

namespace platform {

// $XDG_CONFIG_HOME/brixel-ai/settings.txt where that is an absolute path,
// else $HOME/.config/brixel-ai/settings.txt; "" with neither.
std::string settings_file_path(const char* xdg_config_home, const char* home);

enum SettingsFileState { SettingsFileMissing, SettingsFileRead, SettingsFileDamaged };
// Reads the settings file at path over the defaults in *s. One that is
// damaged or cannot be read leaves *s as it was and *why says what is wrong.
SettingsFileState read_settings_file(const std::string& path, Settings* s, std::string* why);
// Writes s as the settings file at path (through a symbolic link, to what it
// names), making the folders it needs. The file is whole or not there at
// all: a new file beside it, flushed to the disk, takes its name. With
// keep_aside, what is at path is first renamed to path.damaged-N, N the first
// number from 1 that names nothing, which *aside gets. False with *error.
bool write_settings_file(const std::string& path, const Settings& s, bool keep_aside, std::string* aside,
                         std::string* error);

// The program's start: reads the settings file into current_settings(), and
// from then on changes are remembered in it. Returns the line to say when
// the file is damaged or cannot be read, else "".
std::string load_settings();
// For this run only, as the command line asks: fullscreen when fullscreen,
// at scale when not 0, and sound when sound. The file stays as it is.
void settings_for_this_run(bool fullscreen, int scale, bool sound);
// For this run only: the keys of s, as a replay plays on the keys its game
// was played on. The file stays as it is.
void keys_for_this_run(const Settings& s);
// The window went fullscreen or back: remembered as the player's choice.
void remember_fullscreen(bool fullscreen);

// What each face does with the settings' folder. The window's is kept where
// it is; the page keeps it in the browser's storage.
// Brings what is kept of the folder into dir.
void fetch_settings_folder(const std::string& dir);
// Keeps the folder's files as they are now; false with *error.
bool keep_settings_folder(const std::string& dir, std::string* error);

}  // namespace platform
