// The command line: what starts the game, what prints and ends, what is refused.
#include "shell/cmdline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/headless/twin.h"
#include "platform/settings.h"

namespace {

// One reading of a command line, kept whole so that a test can check the result, the options and
// the message together and show the message when a check fails.
struct Read {
    CommandLineResult result;
    CommandLine options;
    std::string text;
};

// Puts the program's name in front, since ReadCommandLine expects main's layout with the first
// real argument at index 1. Unlike main's argv, the array has no null pointer after the last
// argument, so reading must stop at the count.
Read read(std::vector<const char*> args) {
    args.insert(args.begin(), "brixel-ai");
    Read r;
    r.result = ReadCommandLine(static_cast<int>(args.size()), args.data(), &r.options, &r.text);
    return r;
}

// Last line of a refusal by ReadCommandLine. Refused settings values come from
// ChangeOrPrintSettings instead and do not carry it.
const char Hint[] = "Try 'brixel-ai --help' for more information.\n";

TEST(CommandLine, OptionsThatStartTheGame) {
    // A scale of 0 stands for no --scale given, which is free because 0 is refused as a value. A
    // repeated option takes its last value: 2 and then 4 leaves 4. An option that needs a value
    // takes the next argument whatever it looks like, so "--replay --fullscreen" names a file
    // called --fullscreen and leaves fullscreen false.
    struct Case {
        std::vector<const char*> args;
        bool fullscreen;
        int scale;
        bool sound;
        const char* replay;
    } cases[] = {
        {{}, false, 0, false, ""},
        {{"--fullscreen"}, true, 0, false, ""},
        {{"--scale", "3"}, false, 3, false, ""},
        {{"--scale=2"}, false, 2, false, ""},
        {{"--scale", "1", "--fullscreen"}, true, 1, false, ""},
        {{"--scale", "16"}, false, 16, false, ""},
        {{"--scale", "2", "--scale", "4"}, false, 4, false, ""},
        {{"--sound"}, false, 0, true, ""},
        {{"--scale", "2", "--sound", "--fullscreen"}, true, 2, true, ""},
        {{"--replay", "a game.replay"}, false, 0, false, "a game.replay"},
        {{"--replay=-x.replay", "--scale", "2"}, false, 2, false, "-x.replay"},
        {{"--replay", "--fullscreen"}, false, 0, false, "--fullscreen"},
    };
    for (const Case& c : cases) {
        const Read r = read(c.args);
        EXPECT_EQ(r.result, RunGame) << r.text;
        EXPECT_EQ(r.options.fullscreen, c.fullscreen);
        EXPECT_EQ(r.options.scale, c.scale);
        EXPECT_EQ(r.options.sound, c.sound);
        EXPECT_EQ(r.options.replay, c.replay);
        // Starting the game leaves no text behind; text is for printing and for refusals.
        EXPECT_EQ(r.text, "");
    }
}

// A game online to begin with: the server as written, the room's code in
// capitals.
TEST(CommandLine, OnlineOptionsStartTheGameThere) {
    struct Case {
        std::vector<const char*> args;
        const char* server;
        const char* code;
        const char* ca_file;
    } cases[] = {
        {{"--host", "ws://127.0.0.1:8080"}, "ws://127.0.0.1:8080", "", ""},
        {{"--join", "wss://example.org", "abcDEF"}, "wss://example.org", "ABCDEF", ""},
        {{"--ca-file", "ca.pem", "--host", "wss://[::1]:9/play"}, "wss://[::1]:9/play", "", "ca.pem"},
        {{"--join", "localhost:8080", "QWERTY", "--scale", "2"}, "localhost:8080", "QWERTY", ""},
    };
    for (const Case& c : cases) {
        const Read r = read(c.args);
        EXPECT_EQ(r.result, RunGame) << r.text;
        EXPECT_EQ(r.options.server, c.server);
        EXPECT_EQ(r.options.code, c.code);
        EXPECT_EQ(r.options.ca_file, c.ca_file);
    }
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
    const Read help = read({"--help"});
    EXPECT_EQ(help.result, PrintAndEnd);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(help.text.rfind("Usage: brixel-ai [OPTION]...\n", 0), 0u) << help.text;
    for (const char* option :
         {"--fullscreen", "--scale N", "--sound", "--replay FILE", "--settings", "--set NAME=VALUE", "--host SERVER",
          "--join SERVER CODE", "--ca-file FILE", "--help", "--version", "~/.config/brixel-ai/settings.txt", "F2"}) {
        EXPECT_NE(help.text.find(option), std::string::npos) << option;
    }
    // Reading stops at --help, so --bogus after it is never refused; placed before --help it would
    // give BadUsage.
    EXPECT_EQ(read({"--fullscreen", "--help", "--bogus"}).result, PrintAndEnd);  // read in order
    EXPECT_EQ(read({"-h"}).text, help.text);
    const Read version = read({"--version"});
    EXPECT_EQ(version.result, PrintAndEnd);
    EXPECT_EQ(version.text, std::string("brixel-ai ") + BRIXEL_VERSION + "\n");
}

TEST(CommandLine, MistakesNameTheArgumentAndGiveTheHint) {
    // A switch that takes no value is unknown as soon as it has "=", and is quoted whole.
    // "--scale=" already has its value, an empty one, so the "2" after it is not taken. For
    // --replay an empty name counts as a missing one. 99999999999 does not fit in 32 bits and must
    // be refused, not wrapped into the range.
    struct Case {
        std::vector<const char*> args;
        std::string line;
    } cases[] = {
        {{"--bogus"}, "brixel-ai: unknown option '--bogus'\n"},
        {{"-f"}, "brixel-ai: unknown option '-f'\n"},
        {{"--fullscreen=yes"}, "brixel-ai: unknown option '--fullscreen=yes'\n"},
        {{"--sound=on"}, "brixel-ai: unknown option '--sound=on'\n"},
        {{"game.txt"}, "brixel-ai: unexpected argument 'game.txt'\n"},
        {{"--scale"}, "brixel-ai: option '--scale' needs a value\n"},
        {{"--scale", "0"}, "brixel-ai: invalid scale '0': a whole number from 1 to 16\n"},
        {{"--scale", "17"}, "brixel-ai: invalid scale '17': a whole number from 1 to 16\n"},
        {{"--scale", "-2"}, "brixel-ai: invalid scale '-2': a whole number from 1 to 16\n"},
        {{"--scale", "2x"}, "brixel-ai: invalid scale '2x': a whole number from 1 to 16\n"},
        {{"--scale", ""}, "brixel-ai: invalid scale '': a whole number from 1 to 16\n"},
        {{"--scale=", "2"}, "brixel-ai: invalid scale '': a whole number from 1 to 16\n"},
        {{"--scale", "99999999999"}, "brixel-ai: invalid scale '99999999999': a whole number from 1 to 16\n"},
        {{"--fullscreen", "--scale", "1.5"}, "brixel-ai: invalid scale '1.5': a whole number from 1 to 16\n"},
        {{"--replay"}, "brixel-ai: option '--replay' needs a file\n"},
        {{"--replay="}, "brixel-ai: option '--replay' needs a file\n"},
        {{"--replay", ""}, "brixel-ai: option '--replay' needs a file\n"},
        {{"--replays"}, "brixel-ai: unknown option '--replays'\n"},
        {{"--host"}, "brixel-ai: option '--host' needs a server\n"},
        {{"--host", "http://example.org"},
         "brixel-ai: invalid server 'http://example.org': the server's address starts with ws:// or wss://\n"},
        {{"--host", "ws://example.org:0"},
         "brixel-ai: invalid server 'ws://example.org:0': the server's port is a number from 1 to 65535\n"},
        {{"--join", "ws://example.org"}, "brixel-ai: option '--join' needs a room code after the server\n"},
        {{"--join", "ws://example.org", "ABC1EF"}, "brixel-ai: invalid room code 'ABC1EF': 6 letters\n"},
        {{"--join", "ws://example.org", "ABCDEFG"}, "brixel-ai: invalid room code 'ABCDEFG': 6 letters\n"},
        {{"--ca-file"}, "brixel-ai: option '--ca-file' needs a file\n"},
        {{"--replay", "a.replay", "--host", "ws://example.org"},
         "brixel-ai: a replay is played alone: not with --host or --join\n"},
        {{"--set"}, "brixel-ai: option '--set' needs NAME=VALUE\n"},
        {{"--set", "sound"}, "brixel-ai: invalid setting 'sound': give NAME=VALUE, such as alone.drop=j\n"},
        {{"--settings=all"}, "brixel-ai: unknown option '--settings=all'\n"},
    };
    for (const Case& c : cases) {
        const Read r = read(c.args);
        EXPECT_EQ(r.result, BadUsage) << c.line;
        EXPECT_EQ(r.text, c.line + Hint);
    }
}

TEST(CommandLine, SettingsOptionsAreGatheredInOrder) {
    // Reading asks only that a --set argument contains "="; names, spaces and values pass through
    // untouched, so "scale=2=3" is gathered here although it is no valid scale.
    // ChangeOrPrintSettings judges them later.
    const Read r = read({"--set", "alone.drop=j", "--settings", "--set=sound = on", "--set", "scale=2=3"});
    EXPECT_EQ(r.result, RunGame);
    EXPECT_TRUE(r.options.print_settings);
    EXPECT_EQ(r.options.set, (std::vector<std::string>{"alone.drop=j", "sound = on", "scale=2=3"}));
    EXPECT_FALSE(read({}).options.print_settings);
}

// Returns all that was written to the file so far. Reading to the end leaves the position there,
// so later writes append and the next call returns the old text as well as the new.
std::string Contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        s += static_cast<char>(c);
    }
    return s;
}

// Help and version go out whole or the failure is said, as GNU programs do:
// to a full disk, and to an output that was closed.
TEST(CommandLine, PrintingThatFailsIsSaidAndEndsWithStatus1) {
    const std::string help = read({"--help"}).text;
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);

    std::FILE* good = std::tmpfile();
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(PrintText(good, err, help), 0);
    EXPECT_EQ(Contents(good), help);
    std::fclose(good);
    EXPECT_EQ(Contents(err), "");

    // This Linux device opens normally but fails every write with "no space left".
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(PrintText(full, err, help), 1);
    std::fclose(full);
    EXPECT_EQ(Contents(err), "brixel-ai: write error: No space left on device\n");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The stream is made while the descriptor is still open, because fdopen may refuse a closed
    // one. Closing the descriptor underneath then makes the stream's writes fail.
    std::FILE* closed = fdopen(fds[1], "w");
    ASSERT_NE(closed, nullptr);
    close(fds[1]);
    close(fds[0]);
    // The version line is short enough to sit in the stream's buffer, so the failure shows only if
    // PrintText flushes before it returns its status.
    EXPECT_EQ(PrintText(closed, err, read({"--version"}).text), 1);
    std::fclose(closed);
    // Both messages are expected, since err has gathered them from the two failures.
    EXPECT_EQ(Contents(err),
              "brixel-ai: write error: No space left on device\nbrixel-ai: write error: Bad file descriptor\n");
    std::fclose(err);
}

// --set and --settings on the settings in memory (the program's start
// would have read them from the file).
TEST(CommandLine, SetChangesAllOrNoneAndSaysWhatIsAllowed) {
    platform::HeadlessTwin twin;
    struct Case {
        std::vector<const char*> args;
        int status;
        // Only the start is compared, because some messages go on with a long list of names or
        // allowed values.
        std::string err;  // its start
    } cases[] = {
        {{"--set", "sond=on"}, 2, "brixel-ai: there is no setting 'sond'; the settings are alone.left, alone.right, "},
        {{"--set", "alone.drop=spacebar"},
         2,
         "brixel-ai: alone.drop cannot be 'spacebar': it takes a key: one character"},
        {{"--set", "sound=on", "--set", "scale=0"},
         2,
         "brixel-ai: scale cannot be '0': it takes auto (the largest that fits), or a whole number from 1 to 16\n"},
        {{"--set", "alone.drop=x"},
         2,
         "brixel-ai: alone.clockwise and alone.drop have the same key; each command of a map needs one of its own\n"},
        // A swap in one go is no clash.
        {{"--set", "alone.drop=x", "--set", "alone.clockwise = space"}, 0, ""},
    };
    for (const Case& c : cases) {
        // Each case begins from a reset device, so a change made by one case does not carry into
        // the next. The reset comes before the twin is installed again.
        platform::reset_device();
        platform::install_host(&twin);
        const Read r = read(c.args);
        // Even a misspelt setting name reads as RunGame; the refusal comes from the call below,
        // with status 2.
        ASSERT_EQ(r.result, RunGame);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(ChangeOrPrintSettings(r.options, out, err), c.status) << c.err;
        const std::string said = Contents(err);
        EXPECT_EQ(said.substr(0, c.err.size()), c.err);
        if (c.status == 2) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            // A refusal leaves every setting at its default: with "sound=on" and "scale=0"
            // together, the valid sound change is dropped too.
            EXPECT_TRUE(platform::same_settings(platform::current_settings(), platform::default_settings()));
        }
        EXPECT_EQ(Contents(out), "");
        std::fclose(out);
        std::fclose(err);
    }
    // These checks see what the last case left, so the successful swap must stay last in the
    // table. By default x belongs to alone.clockwise; setting alone.drop to x first would clash if
    // each change were checked alone, so clashes are judged after all are applied. The word
    // "space" is stored as the character ' '.
    EXPECT_EQ(platform::current_settings().keys[platform::SideAlone][platform::KeyDrop], 'x');
    EXPECT_EQ(platform::current_settings().keys[platform::SideAlone][platform::KeyClockwise], ' ');

    std::FILE* out = std::tmpfile();
    EXPECT_EQ(ChangeOrPrintSettings(read({"--settings"}).options, out, stderr), 0);
    const std::string printed = Contents(out);
    std::fclose(out);
    EXPECT_EQ(printed, platform::format_settings(platform::current_settings()));
    // The changed key and an untouched one stand on neighbouring lines, which ties the printed
    // order as well as the values.
    EXPECT_NE(printed.find("\nalone.drop = x\nalone.end_game = q\n"), std::string::npos) << printed;
}

}  // namespace
