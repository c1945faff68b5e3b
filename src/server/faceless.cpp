// The server shows nothing: where the platform would make a window it gets
// the headless twin, and a message for the desktop goes nowhere but the
// standard error that already has it. It keeps no settings: its games go
// by the first keys.
#include "platform/device.h"
#include "platform/headless/twin.h"
#include "platform/message.h"
#include "platform/settings_file.h"

namespace platform {

Host* create_window_host() { return new HeadlessTwin(); }

void show_message_box(const char*, const char*) {}

void fetch_settings_folder(const std::string&) {}

bool keep_settings_folder(const std::string&, std::string*) { return true; }

}  // namespace platform
