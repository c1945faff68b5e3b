/*
 * Reads the program's arguments into a CommandLine and carries out the options that end without a
 * game. ReadCommandLine goes through argv once and stops at the first error or at --help or
 * --version, with the text to print in *text. ChangeOrPrintSettings later works on the --set texts
 * it gathered, relying on the '=' already checked there. Exit statuses are 0 for success, 1 for a
 * failure to keep or write, and 2 for a wrong setting.
 */
#include "shell/cmdline.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/protocol.h"
#include "platform/link.h"
#include "platform/settings.h"

// Usage and the message for a bad --scale spell out 16 themselves, so they must change along with
// this.
enum { MaxScale = 16 };

static const char Usage[] =
    "Usage: brixel-ai [OPTION]...\n"
    "A falling-block puzzle game with a computer opponent.\n"
    "\n"
    "  --fullscreen      start fullscreen\n"
    "  --scale N         open the window at N times 640 x 480 (1 to 16)\n"
    "  --sound           play sounds (for this run; the setting sound = on: always)\n"
    "  --replay FILE     play a finished game again (Space pauses, q leaves)\n"
    "  --settings        print every setting as name = value, and exit\n"
    "  --set NAME=VALUE  change a setting and remember it, and exit\n"
    "  --host SERVER     open a room on a room server (ws://HOST:PORT or wss://...)\n"
    "                    and play the friend who joins it\n"
    "  --join SERVER CODE\n"
    "                    join the friend's room CODE on the server\n"
    "  --ca-file FILE    trust the certificate authorities in FILE for wss://\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "The settings are the keys of every command, the key repeat, sound, and\n"
    "fullscreen and the window's scale; F2 in the main menu shows them too.\n"
    "They are remembered in $XDG_CONFIG_HOME/brixel-ai/settings.txt (else\n"
    "~/.config/brixel-ai/settings.txt); --fullscreen, --scale and --sound hold\n"
    "for one run. See brixel-ai(6) for the names and values.\n"
    "\n"
    "Every finished game is kept as a replay; the last 100 are in\n"
    "$XDG_DATA_HOME/brixel-ai/replays (else ~/.local/share/brixel-ai/replays).\n";

static const char Hint[] = "Try 'brixel-ai --help' for more information.\n";

// Puts the program's name before the line and the hint after it, and returns BadUsage so that a
// caller can fail in one statement.
static CommandLineResult Bad(const std::string& line, std::string* text) {
    *text = "brixel-ai: " + line + "\n" + Hint;
    return BadUsage;
}

// The value of an option given as "--name VALUE" or "--name=VALUE"; false
// when it has none.
static bool OptionValue(int argc, const char* const* argv, int* i, const std::string& name, std::string* value) {
    // The caller has already matched the argument as either name or name followed by '='. So when
    // it is not the bare name, the value starts one past the '=': for "--scale=3" that is position
    // 8. It may be empty, which the callers judge for themselves.
    const std::string arg = argv[*i];
    if (arg != name) {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    if (*i + 1 == argc) {
        return false;
    }
    *value = argv[++*i];
    return true;
}

// A whole number from 1 to MaxScale, written in plain decimal digits.
static bool ReadScale(const char* value, int* scale) {
    // At most two characters keeps atoi far from overflow. "08" passes as 8, "016" is refused for
    // its length, and "0" and "17" fail the range test below.
    if (value[0] == 0 || std::strlen(value) > 2) {
        return false;
    }
    for (const char* c = value; *c != 0; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    const int n = std::atoi(value);
    if (n < 1 || n > MaxScale) {
        return false;
    }
    *scale = n;
    return true;
}

CommandLineResult ReadCommandLine(int argc, const char* const* argv, CommandLine* options, std::string* text) {
    // Every field is set here, since CommandLine gives its flags and scale no initial values; a
    // caller may pass the same object again.
    options->fullscreen = false;
    options->scale = 0;
    options->print_settings = false;
    options->set.clear();
    options->sound = false;
    options->replay.clear();
    options->server.clear();
    options->code.clear();
    options->ca_file.clear();
    text->clear();
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // Returns at once, so whatever follows --help is not looked at, while an error before it
        // has already been reported.
        if (arg == "--help" || arg == "-h") {
            *text = Usage;
            return PrintAndEnd;
        }
        if (arg == "--version") {
            *text = std::string("brixel-ai ") + BRIXEL_VERSION + "\n";
            return PrintAndEnd;
        }
        if (arg == "--fullscreen") {
            options->fullscreen = true;
            continue;
        }
        if (arg == "--sound") {
            options->sound = true;
            continue;
        }
        if (arg == "--scale" || arg.compare(0, 8, "--scale=") == 0) {
            std::string value;
            if (!OptionValue(argc, argv, &i, "--scale", &value)) {
                return Bad("option '--scale' needs a value", text);
            }
            if (!ReadScale(value.c_str(), &options->scale)) {
                return Bad("invalid scale '" + value + "': a whole number from 1 to 16", text);
            }
            continue;
        }
        if (arg == "--replay" || arg.compare(0, 9, "--replay=") == 0) {
            if (!OptionValue(argc, argv, &i, "--replay", &options->replay) || options->replay.empty()) {
                return Bad("option '--replay' needs a file", text);
            }
            continue;
        }
        if (arg == "--host" || arg == "--join") {
            if (i + 1 == argc) {
                return Bad("option '" + arg + "' needs a server", text);
            }
            // The address is parsed here only to refuse a bad one early; the text as typed is what
            // gets stored.
            options->server = argv[++i];
            platform::LinkAddress address;
            std::string why;
            if (!platform::read_link_address(options->server, &address, &why)) {
                return Bad("invalid server '" + options->server + "': " + why, text);
            }
            // The last of several --host and --join holds: a --host after a --join must drop the
            // earlier code, since an empty code means opening a room.
            options->code.clear();
            if (arg == "--join") {
                if (i + 1 == argc) {
                    return Bad("option '--join' needs a room code after the server", text);
                }
                // The code is brought to its standard form before the check, but the error shows
                // it as it was typed.
                options->code = net::code_as_typed(argv[++i]);
                if (!net::valid_code(options->code)) {
                    return Bad("invalid room code '" + std::string(argv[i]) + "': 6 letters", text);
                }
            }
            continue;
        }
        if (arg == "--ca-file" || arg.compare(0, 10, "--ca-file=") == 0) {
            if (!OptionValue(argc, argv, &i, "--ca-file", &options->ca_file) || options->ca_file.empty()) {
                return Bad("option '--ca-file' needs a file", text);
            }
            continue;
        }
        if (arg == "--settings") {
            options->print_settings = true;
            continue;
        }
        if (arg == "--set" || arg.compare(0, 6, "--set=") == 0) {
            std::string value;
            if (!OptionValue(argc, argv, &i, "--set", &value)) {
                return Bad("option '--set' needs NAME=VALUE", text);
            }
            // ChangeOrPrintSettings splits at the '=' without looking whether there is one, so it
            // must be certain here.
            if (value.find('=') == std::string::npos) {
                return Bad("invalid setting '" + value + "': give NAME=VALUE, such as alone.drop=j", text);
            }
            options->set.push_back(value);
            continue;
        }
        // A lone "-" and an empty argument are no options and fall through to the message below.
        if (arg.size() > 1 && arg[0] == '-') {
            return Bad("unknown option '" + arg + "'", text);
        }
        return Bad("unexpected argument '" + arg + "'", text);
    }
    // Waits until all arguments are read, because the two options may come in either order.
    if (!options->replay.empty() && !options->server.empty()) {
        return Bad("a replay is played alone: not with --host or --join", text);
    }
    return RunGame;
}

// Takes spaces and tabs off both ends, so --set "alone.drop = j" works like "alone.drop=j". Text
// of nothing but blanks gives "".
static std::string Trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) {
        a++;
    }
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) {
        b--;
    }
    return text.substr(a, b - a);
}

static std::string SettingNames() {
    std::string names;
    for (int i = 0; i < platform::setting_count(); i++) {
        names += (i > 0 ? ", " : "") + platform::setting_name(i);
    }
    return names;
}

int ChangeOrPrintSettings(const CommandLine& options, std::FILE* out, std::FILE* err) {
    // The changes go into a copy, and nothing is kept until all have passed: a bad third --set
    // leaves the first two without effect.
    platform::Settings now = platform::current_settings();
    for (const std::string& set : options.set) {
        // Splits at the first '=', so a value may itself contain one.
        const size_t equals = set.find('=');
        const std::string name = Trimmed(set.substr(0, equals));
        const std::string value = Trimmed(set.substr(equals + 1));
        const int index = platform::setting_index(name);
        if (index < 0) {
            std::fprintf(err, "brixel-ai: there is no setting '%s'; the settings are %s\n", name.c_str(),
                         SettingNames().c_str());
            return 2;
        }
        std::string allowed;
        if (!platform::set_setting(&now, index, value, &allowed)) {
            std::fprintf(err, "brixel-ai: %s cannot be '%s': it takes %s\n", name.c_str(), value.c_str(),
                         allowed.c_str());
            return 2;
        }
    }
    std::string why;
    // Checked once after all changes, not after each, so two --set options can swap the keys of
    // two commands though they clash halfway.
    if (platform::key_clash(now, &why)) {
        std::fprintf(err, "brixel-ai: %s\n", why.c_str());
        return 2;
    }
    if (!options.set.empty()) {
        std::string note;
        const bool kept = platform::change_settings(now, &note);
        // The note is printed even when the change was kept; only kept decides the status.
        if (!note.empty()) {
            std::fprintf(err, "brixel-ai: %s\n", note.c_str());
        }
        if (!kept) {
            return 1;
        }
    }
    if (options.print_settings) {
        return PrintText(out, err, platform::format_settings(platform::current_settings()));
    }
    return 0;
}

int PrintText(std::FILE* out, std::FILE* err, const std::string& text) {
    // Cleared so that an old error is not taken for the reason of this one. fputs may only fill
    // the buffer, so a full disk can first show in fflush.
    errno = 0;
    if (std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0) {
        return 0;
    }
    // Saved before fprintf can change errno; EIO stands in when the failure set none.
    const int reason = errno != 0 ? errno : EIO;
    std::fprintf(err, "brixel-ai: write error: %s\n", std::strerror(reason));
    return 1;
}
