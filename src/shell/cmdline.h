// The command line: --help, --version, --fullscreen, --scale N, --sound,
// --replay FILE, --settings, --set NAME=VALUE, --host SERVER, --join SERVER
// CODE, --ca-file FILE.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct CommandLine {
    bool fullscreen;
    int scale;  // 0 when not given
    bool print_settings;
    std::vector<std::string> set;  // NAME=VALUE of each --set, in order
    bool sound;
    std::string replay;  // the replay to play, "" for the game itself
    // A game against a friend online to begin with: the server, "" for
    // none, and the room to join, "" to open one.
    std::string server;
    std::string code;
    std::string ca_file;  // trusted for wss:// beside the system's
};

enum CommandLineResult {
    RunGame,      // start the game with the options read
    PrintAndEnd,  // print text on standard output, exit 0
    BadUsage,     // print text on standard error, exit 2
};

// Reads argv; *text gets what to print for PrintAndEnd and BadUsage.
CommandLineResult ReadCommandLine(int argc, const char* const* argv, CommandLine* options, std::string* text);

// --set and --settings, once the settings file was read (load_settings):
// changes and remembers the settings the --set options give, all or none,
// then prints every setting if asked. Returns the exit status: 2 for a
// setting that is none or a value it does not take, with a line on err
// saying what is allowed; 1 when the change could not be remembered.
int ChangeOrPrintSettings(const CommandLine& options, std::FILE* out, std::FILE* err);

// Prints text on out for PrintAndEnd and returns the exit status: 0, or 1
// when it could not be written (a full disk, a closed output), which is
// then said on err.
int PrintText(std::FILE* out, std::FILE* err, const std::string& text);
