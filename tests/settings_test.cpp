// The settings: their `name = value` lines read and written, the keys'
// names, the file that remembers them (damaged ones kept, writes whole or
// not at all), and the games, pads and the settings screen following them.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/keymap.h"
#include "platform/settings_file.h"
#include "platform/sound.h"
#include "shell/brixelai.h"
#include "shell/games.h"
#include "shell/padmaps.h"
#include "support.h"

namespace {

using namespace platform;
using support::Count;

// The length is given because the first byte is 0, and a string made from the bare literal would
// end there and be empty. The second byte is the key's code: H is 72, P is 80, K is 75 and M is
// 77.
const std::string Up("\0H", 2), Down("\0P", 2), Left("\0K", 2), Right("\0M", 2), F2("\0<", 2);

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

// The file is closed on return, so a test can read it or hand it to the program at once. What was
// there before is replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out << bytes;
}

// Looks at the name itself and does not follow a link, so a link whose target is gone still counts
// as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The settings with name = value lines read over the defaults.
Settings With(const std::string& lines) {
    Settings s = default_settings();
    int line = 0;
    std::string why;
    EXPECT_TRUE(parse_settings(lines, &s, &line, &why)) << lines << ": line " << line << ": " << why;
    return s;
}

// Holds the whole text, so a changed first key, a renamed setting or another order fails here.
// Settings files that players already have depend on these names.
TEST(SettingsText, TheFirstSettingsAreTheGameAsItCame) {
    EXPECT_EQ(format_settings(default_settings()),
              "alone.left = left\n"
              "alone.right = right\n"
              "alone.down = down\n"
              "alone.clockwise = x\n"
              "alone.anticlockwise = up\n"
              "alone.drop = space\n"
              "alone.end_game = q\n"
              "player1.left = a\n"
              "player1.right = d\n"
              "player1.down = s\n"
              "player1.clockwise = 1\n"
              "player1.anticlockwise = w\n"
              "player1.drop = x\n"
              "player2.left = left\n"
              "player2.right = right\n"
              "player2.down = down\n"
              "player2.clockwise = \\\n"
              "player2.anticlockwise = up\n"
              "player2.drop = space\n"
              "friend.end_game = q\n"
              "repeat.delay = auto\n"
              "repeat.rate = auto\n"
              "sound = off\n"
              "vibration = off\n"
              "fullscreen = off\n"
              "scale = auto\n");
}

// A later line wins over an earlier one. Only the first = splits a line, so = can itself be a key,
// and # starts a comment only at the start of a line. Key names ignore case, but a single letter
// keeps it. ctrl+m reads back as enter because both give byte 13.
TEST(SettingsText, GoodLinesAreRead) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;  // as written back
    } cases[] = {
        {"alone.drop = j", "alone.drop", "j"},
        {"  alone.drop=j  \t", "alone.drop", "j"},
        {"alone.drop = J", "alone.drop", "J"},
        {"alone.drop = j\r\n", "alone.drop", "j"},
        {"# a comment\n\n   \nalone.drop = j\n# alone.drop = k", "alone.drop", "j"},
        {"alone.drop = j\nalone.drop = k", "alone.drop", "k"},
        {"alone.drop = =", "alone.drop", "="},
        {"alone.drop = #", "alone.drop", "#"},
        {"alone.drop = Enter", "alone.drop", "enter"},
        {"alone.drop = F5", "alone.drop", "f5"},
        {"alone.drop = f10", "alone.drop", "f10"},
        {"alone.drop = f12", "alone.drop", "f12"},
        {"alone.drop = ctrl+a", "alone.drop", "ctrl+a"},
        {"alone.drop = ctrl+m", "alone.drop", "enter"},
        {"alone.drop = alt+z", "alone.drop", "alt+z"},
        {"alone.drop = alt+0", "alone.drop", "alt+0"},
        {"alone.drop = PageDown", "alone.drop", "pagedown"},
        {"alone.left = K", "alone.left", "K"},
        {"player2.clockwise = \\", "player2.clockwise", "\\"},
        {"repeat.delay = 300", "repeat.delay", "300"},
        {"repeat.delay = 100", "repeat.delay", "100"},
        {"repeat.delay = Auto", "repeat.delay", "auto"},
        {"repeat.rate = 60", "repeat.rate", "60"},
        {"sound = on", "sound", "on"},
        {"vibration = ON", "vibration", "on"},
        {"fullscreen = on", "fullscreen", "on"},
        {"scale = 16", "scale", "16"},
    };
    for (const Case& c : cases) {
        const Settings s = With(c.text);
        EXPECT_EQ(setting_value(s, setting_index(c.name)), c.value) << c.text;
        // Every other setting keeps its first value.
        for (int i = 0; i < setting_count(); i++) {
            if (setting_name(i) != c.name) {
                EXPECT_EQ(setting_value(s, i), setting_value(default_settings(), i))
                    << c.text << ": " << setting_name(i);
            }
        }
    }
}

// One line in the file sets the key of both players, and 27 is the byte Escape gives. The game
// played alone has its own setting and keeps q.
TEST(SettingsText, TheKeyToEndAGameAgainstAFriendIsBothPlayers) {
    const Settings s = With("friend.end_game = escape");
    EXPECT_EQ(s.keys[SidePlayer1][KeyEndGame], 27);
    EXPECT_EQ(s.keys[SidePlayer2][KeyEndGame], 27);
    EXPECT_EQ(s.keys[SideAlone][KeyEndGame], 'q');
}

TEST(SettingsText, BadLinesAreRefusedSayingWhereAndWhy) {
    struct Case {
        std::string text;
        int line;  // 0: the file as a whole
        const char* why;
    } cases[] = {
        {"alone.drop", 1, "it is not 'name = value'"},
        {"sound = on\nsond = on", 2, "there is no setting 'sond'"},
        {"Sound = on", 1, "there is no setting 'Sound'"},
        {"= on", 1, "there is no setting ''"},
        {"alone.drop = spacebar", 1, "alone.drop is 'spacebar', not a key: one character, or space"},
        {"alone.drop = ", 1, "alone.drop is '', not a key"},
        {"alone.drop = f11", 1, "not a key"},
        {"alone.drop = f0", 1, "not a key"},
        {"alone.drop = ctrl+[", 1, "not a key"},
        {"alone.drop = alt+", 1, "not a key"},
        {"alone.drop = \xc3\xa9", 1, "it holds bytes that are not text"},
        {"repeat.delay = 99", 1, "repeat.delay is '99', not auto (the desktop's), or milliseconds from 100 to 1000"},
        {"repeat.delay = 1001", 1, "milliseconds from 100 to 1000"},
        {"repeat.delay = -1", 1, "milliseconds from 100 to 1000"},
        {"repeat.delay = 3e2", 1, "milliseconds from 100 to 1000"},
        {"repeat.rate = 1", 1, "repeats a second from 2 to 60"},
        {"scale = 0", 1, "scale is '0', not auto (the largest that fits), or a whole number from 1 to 16"},
        {"scale = 17", 1, "a whole number from 1 to 16"},
        {"sound = yes", 1, "sound is 'yes', not on or off"},
        {"alone.drop = j\n\x01\x02\x03", 2, "it holds bytes that are not text"},
        {std::string("alone.drop = j\0", 15), 1, "it holds bytes that are not text"},
        // Two commands of one map on one key byte.
        {"alone.drop = x", 0, "alone.clockwise and alone.drop have the same key"},
        {"alone.drop = K", 0, "alone.left and alone.drop have the same key"},
        {"player1.drop = left", 0, "player1.drop and player2.left have the same key"},
        {"player2.drop = q", 0, "player2.drop and friend.end_game have the same key"},
    };
    for (const Case& c : cases) {
        Settings s = default_settings();
        // Sound is off by default, so turning it on first shows whether a refused text put the
        // settings back to their defaults.
        s.sound = true;
        int line = -1;
        std::string why;
        EXPECT_FALSE(parse_settings(c.text, &s, &line, &why)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        EXPECT_TRUE(s.sound) << c.text << ": changed although refused";
    }
    // The same key in two maps is no clash: each map is played alone.
    const Settings s = With("alone.drop = 1\nplayer2.drop = j");
    EXPECT_EQ(s.keys[SideAlone][KeyDrop], '1');
}

TEST(SettingsText, WhatIsWrittenIsReadBackTheSame) {
    // Each kind of value is set to something other than its default: letters, a function key, ctrl
    // and alt keys, numbers and switches. A setting lost in writing would come back as its default
    // and be noticed.
    Settings s = With(
        "alone.left = j\nalone.drop = f5\nplayer1.clockwise = ctrl+b\nplayer2.drop = alt+q\nfriend.end_game = escape\n"
        "repeat.delay = 450\nrepeat.rate = 12\nsound = on\nvibration = on\nfullscreen = on\nscale = 2");
    Settings read = default_settings();
    int line = 0;
    std::string why;
    ASSERT_TRUE(parse_settings(format_settings(s), &read, &line, &why)) << why;
    EXPECT_TRUE(same_settings(read, s));
    EXPECT_EQ(format_settings(read), format_settings(s));
}

// Every key the window's keyboard gives a byte or two for has a name that
// is read back as the same key, and a label for the screen.
TEST(KeyNames, EveryKeyTheKeyboardGivesHasANameReadBackAsItself) {
    std::vector<std::string> given;
    for (int usage = 0; usage < 256; usage++) {
        // The states are 0 for the key alone, 1 with Alt, 2 with Ctrl and 3 with Num Lock.
        for (int how = 0; how < 4; how++) {
            KeyStroke press = {};
            press.usage = usage;
            press.num_lock = how == 3;
            press.alt = how == 1;
            press.ctrl = how == 2;
            // Letters are numbered in a row from A, so the third one gives 'a' + 2 = 'c'. Other
            // keys have no letter and get 0.
            press.letter = usage >= hid::A && usage <= hid::Z ? 'a' + usage - hid::A : 0;
            KeyBytesOut out;
            // Strokes that give no bytes are left out, since they can't be chosen as a game key.
            if (translate_key(press, &out) == KeyBytes)
                given.push_back(std::string(reinterpret_cast<const char*>(out.bytes), out.count));
        }
    }
    for (int c = 32; c < 127; c++)
        given.push_back(std::string(1, static_cast<char>(c)));  // typed text
    for (const std::string& bytes : given) {
        const int key = key_of_bytes(bytes);
        // 0 stands for no key, so a given key must not turn into it.
        ASSERT_NE(key, 0);
        EXPECT_EQ(key_bytes(key), bytes);
        const std::string name = key_name(key);
        ASSERT_FALSE(name.empty()) << static_cast<int>(bytes.back());
        int back = 0;
        EXPECT_TRUE(parse_key(name, &back)) << name;
        EXPECT_EQ(back, key) << name;
        EXPECT_FALSE(key_label(key).empty()) << name;
    }
    // A key of two bytes is ExtendedKey plus its second byte. That keeps the left arrow,
    // ExtendedKey + 75, apart from capital K, which is plain 75.
    struct Label {
        int key;
        const char* label;
    } labels[] = {
        {ExtendedKey + 75, "Left arrow"}, {'K', "K"},    {' ', "Space"},
        {ExtendedKey + 63, "F5"},         {1, "Ctrl+A"}, {ExtendedKey + 16, "Alt+Q"},
        {ExtendedKey + 73, "Page Up"},    {'\\', "\\"},
    };
    for (const Label& l : labels)
        EXPECT_EQ(key_label(l.key), l.label);
    // The 0 byte by itself is half of a two-byte key, not a key.
    EXPECT_EQ(key_of_bytes(std::string("\0", 1)), 0);
    // A number with no key behind it gets an empty name instead of an invented one.
    EXPECT_EQ(key_name(ExtendedKey + 200), "");
}

// Players 1 and 2 share one map, since they play at one keyboard, so a key of either is taken for
// the other. The search is by the byte a key ends in, and it passes over the command being
// changed.
TEST(KeyNames, ATakenKeyIsFoundByTheByteItGivesInTheSameMapOnly) {
    const Settings s = default_settings();
    KeySide side;
    KeyCommand command;
    ASSERT_TRUE(key_taken(s, SideAlone, KeyDrop, 'K', &side, &command));  // as the left arrow
    EXPECT_EQ(side, SideAlone);
    EXPECT_EQ(command, KeyLeft);
    ASSERT_TRUE(key_taken(s, SidePlayer1, KeyDrop, ExtendedKey + 75, &side, &command));
    EXPECT_EQ(side, SidePlayer2);
    EXPECT_EQ(command, KeyLeft);
    ASSERT_TRUE(key_taken(s, SidePlayer2, KeyDrop, 'q', &side, &command));
    EXPECT_EQ(command, KeyEndGame);
    EXPECT_FALSE(key_taken(s, SideAlone, KeyDrop, ' ', &side, &command));  // its own key
    EXPECT_FALSE(key_taken(s, SideAlone, KeyDrop, 'a', &side, &command));  // Player 1's, another map
    // The key that ends a game is shared by both players, so finding it at Player 2 is no clash.
    EXPECT_FALSE(key_taken(s, SidePlayer1, KeyEndGame, 'q', &side, &command));
}

// A rate is turned into the time between repeats: 1000 / 30 gives 33 ms, with the fraction
// dropped. Auto passes the desktop's own numbers through unchanged.
TEST(KeyRepeatTiming, AutoIsTheDesktopsAndARateIsRepeatsASecond) {
    RepeatTiming desktop = {660, 40};
    Settings s = default_settings();
    RepeatTiming t = repeat_timing(s, desktop);
    EXPECT_EQ(t.delay_ms, 660);
    EXPECT_EQ(t.interval_ms, 40);
    s.repeat_delay_ms = 200;
    s.repeat_rate = 30;
    t = repeat_timing(s, desktop);
    EXPECT_EQ(t.delay_ms, 200);
    EXPECT_EQ(t.interval_ms, 33);
}

// The configuration folder counts only if it is an absolute path. When it is relative, empty or
// unset, .config in the home folder is used, and without a home the path is empty, which means
// nowhere to remember settings.
TEST(SettingsFile, ItsPlaceFollowsTheXdgRules) {
    EXPECT_EQ(settings_file_path("/x/conf", "/home/u"), "/x/conf/brixel-ai/settings.txt");
    EXPECT_EQ(settings_file_path("relative", "/home/u"), "/home/u/.config/brixel-ai/settings.txt");
    EXPECT_EQ(settings_file_path("", "/home/u"), "/home/u/.config/brixel-ai/settings.txt");
    EXPECT_EQ(settings_file_path(nullptr, "/home/u"), "/home/u/.config/brixel-ai/settings.txt");
    EXPECT_EQ(settings_file_path(nullptr, nullptr), "");
    EXPECT_EQ(settings_file_path(nullptr, ""), "");
}

// Each test gets an empty scratch folder and a path in it where no file exists yet.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        path = scratch.path() + "/settings.txt";
    }
    // Starts from the defaults each time, so what differs afterwards came from the file and not
    // from an earlier read.
    SettingsFileState Read(Settings* s, std::string* why) {
        *s = default_settings();
        return read_settings_file(path, s, why);
    }
    support::ScratchFolder scratch;
    std::string path;
};

TEST_F(SettingsFiles, MissingGoodAndDamagedFiles) {
    Settings s;
    std::string why;
    EXPECT_EQ(Read(&s, &why), SettingsFileMissing);
    EXPECT_TRUE(same_settings(s, default_settings()));

    WriteFile(path, "alone.drop = j\n");
    EXPECT_EQ(Read(&s, &why), SettingsFileRead);
    EXPECT_EQ(s.keys[SideAlone][KeyDrop], 'j');

    // The second case has a good line before the bad one, and that line must not take effect
    // either. In the last, 65 * 1024 = 66560 bytes of # would be a harmless comment, so only the
    // size of the file can refuse it.
    struct Case {
        std::string bytes;
        const char* why;
    } damaged[] = {
        {std::string("\x8f\x13\xfe\x00\x42 = \x7f\n", 10), "line 1: it holds bytes that are not text"},
        {"alone.drop = j\nsond = on\n", "line 2: there is no setting 'sond'"},
        {std::string(65 * 1024, '#'), "larger than 64 KB"},
    };
    for (const Case& c : damaged) {
        WriteFile(path, c.bytes);
        EXPECT_EQ(Read(&s, &why), SettingsFileDamaged);
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(same_settings(s, default_settings()));
    }
    // Only a regular file is read: a pipe would wait for a writer for good.
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(Read(&s, &why), SettingsFileDamaged);
    EXPECT_EQ(why, "not a regular file");
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(Read(&s, &why), SettingsFileDamaged);
    rmdir(path.c_str());
}

TEST_F(SettingsFiles, AWriteMakesTheFoldersAndLeavesTheWholeFileAlone) {
    // Neither a nor b exists, so the write has to make two folders, one inside the other.
    const std::string deep = scratch.path() + "/a/b/settings.txt";
    Settings s = With("alone.drop = j\nsound = on");
    std::string aside, error;
    ASSERT_TRUE(write_settings_file(deep, s, false, &aside, &error)) << error;
    EXPECT_EQ(aside, "");
    const std::string text = support::ReadFile(deep);
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with a comment.
    EXPECT_EQ(text.rfind("# ", 0), 0u) << text;
    EXPECT_NE(text.find("\nalone.drop = j\n"), std::string::npos);
    Settings read = default_settings();
    EXPECT_EQ(read_settings_file(deep, &read, &error), SettingsFileRead);
    EXPECT_TRUE(same_settings(read, s));
    struct stat st;
    ASSERT_EQ(stat((scratch.path() + "/a").c_str(), &st), 0);
    // The folder that was made is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No file of the write is left beside it.
    EXPECT_EQ(support::ReadFile(scratch.path() + "/a/b/settings.txt.new-" + std::to_string(getpid())), "");
    // From the inside out, because rmdir() takes only empty folders.
    std::remove(deep.c_str());
    rmdir((scratch.path() + "/a/b").c_str());
    rmdir((scratch.path() + "/a").c_str());
}

TEST_F(SettingsFiles, ADamagedFileIsKeptAsideUnderTheFirstFreeNumber) {
    std::string aside, error;
    WriteFile(path, "rubbish one");
    WriteFile(path + ".damaged-1", "kept before");
    // The true says that the old file is damaged and must be kept. Number 1 is taken by an earlier
    // copy, which must not be overwritten, so this one becomes number 2.
    ASSERT_TRUE(write_settings_file(path, default_settings(), true, &aside, &error)) << error;
    EXPECT_EQ(aside, path + ".damaged-2");
    EXPECT_EQ(support::ReadFile(path + ".damaged-1"), "kept before");
    EXPECT_EQ(support::ReadFile(path + ".damaged-2"), "rubbish one");
    Settings s;
    EXPECT_EQ(Read(&s, &error), SettingsFileRead);
    // Nothing to keep aside: the write goes on.
    std::remove(path.c_str());
    // The file can vanish between being found damaged and being written. That is no failure, and
    // aside is emptied to say that nothing was kept.
    ASSERT_TRUE(write_settings_file(path, default_settings(), true, &aside, &error)) << error;
    EXPECT_EQ(aside, "");
    EXPECT_FALSE(Exists(path + ".damaged-3"));
}

// Replacing the name itself would turn the link into a plain file and leave the real one with the
// old settings. The write must go to the file it points to and keep the link.
TEST_F(SettingsFiles, ALinkedFileIsWrittenWhereItPoints) {
    const std::string real = scratch.path() + "/kept-elsewhere.txt";
    WriteFile(real, "sound = on\n");
    ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
    std::string aside, error;
    ASSERT_TRUE(write_settings_file(path, With("alone.drop = j"), false, &aside, &error)) << error;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(support::ReadFile(real).find("alone.drop = j"), std::string::npos);
}

TEST_F(SettingsFiles, AFolderThatCannotBeMadeIsSaid) {
    // A plain file stands where a folder is needed, so the folder below it cannot be made, whoever
    // runs the test.
    WriteFile(scratch.path() + "/plain", "");
    std::string aside, error;
    EXPECT_FALSE(write_settings_file(scratch.path() + "/plain/brixel-ai/settings.txt", default_settings(), false,
                                     &aside, &error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

// The program's start and changes, with the settings folder in a scratch
// configuration folder.
class RememberedSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        const char* was = std::getenv("XDG_CONFIG_HOME");
        // A copy is kept because the text getenv() points to may change once the variable is set.
        // had tells a variable that was empty from one that was not set at all.
        saved = was != nullptr ? was : "";
        had = was != nullptr;
        setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
        path = scratch.path() + "/brixel-ai/settings.txt";
    }
    // Puts the environment back for the tests that follow, then removes the files before their
    // folder, which must be empty to go.
    void TearDown() override {
        if (had)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::remove(path.c_str());
        for (int n = 1; n < 4; n++)
            std::remove((path + ".damaged-" + std::to_string(n)).c_str());
        rmdir((scratch.path() + "/brixel-ai").c_str());
    }
    HeadlessTwin twin;  // a fresh device
    support::ScratchFolder scratch;
    std::string saved;
    bool had = false;
    std::string path;
};

TEST_F(RememberedSettings, ADamagedFileIsSaidLeftAsItIsThenKeptAsideAtTheFirstChange) {
    ASSERT_EQ(mkdir((scratch.path() + "/brixel-ai").c_str(), 0700), 0);
    // The length is given with the bytes, so the comparison with the file later covers all 18 of
    // them.
    const std::string rubbish("\x13\x37 random \xff bytes\n", 18);
    WriteFile(path, rubbish);
    const std::string said = load_settings();
    EXPECT_EQ(said, "settings file " + path +
                        ": line 1: it holds bytes that are not text; playing with the first settings, the file left "
                        "as it is until a setting changes");
    EXPECT_TRUE(same_settings(current_settings(), default_settings()));
    // Reading alone must not touch the file. The player may still want to repair it by hand.
    EXPECT_EQ(support::ReadFile(path), rubbish);

    Settings now = current_settings();
    now.sound = true;
    std::string note;
    // The first change moves the damaged file aside and only then writes a good one, so the old
    // bytes exist throughout under one name or the other.
    EXPECT_TRUE(change_settings(now, &note));
    EXPECT_EQ(note, "the damaged settings file is kept as " + path + ".damaged-1");
    EXPECT_EQ(support::ReadFile(path + ".damaged-1"), rubbish);
    Settings read = default_settings();
    EXPECT_EQ(read_settings_file(path, &read, &note), SettingsFileRead);
    EXPECT_TRUE(read.sound);
    // With a good file in place again, a new start has nothing to tell.
    EXPECT_EQ(load_settings(), "");
}

TEST_F(RememberedSettings, AChangeIsRememberedOverWhatTheFileHoldsByThen) {
    EXPECT_EQ(load_settings(), "");  // no file yet
    Settings now = current_settings();
    now.keys[SideAlone][KeyDrop] = 'j';
    std::string note;
    ASSERT_TRUE(change_settings(now, &note)) << note;
    // Another copy of the game changes something else meanwhile.
    WriteFile(path, support::ReadFile(path) + "repeat.delay = 300\n");
    now = current_settings();
    now.sound = true;
    ASSERT_TRUE(change_settings(now, &note)) << note;
    Settings read = default_settings();
    EXPECT_EQ(read_settings_file(path, &read, &note), SettingsFileRead);
    EXPECT_EQ(read.keys[SideAlone][KeyDrop], 'j');
    EXPECT_TRUE(read.sound);
    EXPECT_EQ(read.repeat_delay_ms, 300);
    // This run's own settings stay as this run made them.
    EXPECT_EQ(current_settings().repeat_delay_ms, 0);
}

TEST_F(RememberedSettings, TheCommandLineHoldsForOneRunAndFullscreenIsRemembered) {
    ASSERT_EQ(mkdir((scratch.path() + "/brixel-ai").c_str(), 0700), 0);
    WriteFile(path, "scale = 2\n");
    EXPECT_EQ(load_settings(), "");
    // Holds on top of the file for this run, and the file itself is not written.
    settings_for_this_run(true, 3, false);
    EXPECT_TRUE(current_settings().fullscreen);
    EXPECT_EQ(current_settings().scale, 3);
    EXPECT_EQ(support::ReadFile(path), "scale = 2\n");
    // Writes this one setting. Were all the current settings written, the scale of 3 from the
    // command line would replace the 2 in the file.
    remember_fullscreen(false);
    Settings read = default_settings();
    std::string why;
    EXPECT_EQ(read_settings_file(path, &read, &why), SettingsFileRead);
    EXPECT_FALSE(read.fullscreen);
    EXPECT_EQ(read.scale, 2);  // not this run's 3
    remember_fullscreen(true);
    EXPECT_EQ(read_settings_file(path, &read, &why), SettingsFileRead);
    EXPECT_TRUE(read.fullscreen);
}

TEST_F(RememberedSettings, WithoutAHomeNothingIsRememberedAndThatIsSaid) {
    // Both variables must go, since the home folder is the fallback for the other. TearDown()
    // restores the first, and this test restores HOME itself.
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Copied before the variable is removed, because the pointer may not be good afterwards.
    const std::string kept_home = home != nullptr ? home : "";
    unsetenv("HOME");
    EXPECT_EQ(load_settings(), "");
    Settings now = current_settings();
    now.sound = true;
    std::string note;
    // False means that the change could not be remembered, not that it was refused.
    EXPECT_FALSE(change_settings(now, &note));
    EXPECT_NE(note.find("no home folder"), std::string::npos) << note;
    EXPECT_TRUE(current_settings().sound);  // for this run all the same
    if (home != nullptr)
        setenv("HOME", kept_home.c_str(), 1);
}

// The games take the player's own keys, byte by byte as the first ones.
class OwnKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        // The time of day decides which pieces come, so it must be set before the game starts.
        twin.set_time_of_day(12, 0, 0, 50);  // bars are dealt
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
    }
    void TearDown() override { closegraph(); }
    // A failed ASSERT leaves only this function, so the test would go on with the first keys after
    // reporting it.
    void Use(const std::string& lines) {
        std::string note;
        ASSERT_TRUE(change_settings(With(lines), &note)) << note;
    }
    support::ScratchFolder scratch;
    HeadlessTwin twin;
};

TEST_F(OwnKeys, DropMovedToJDropsWithJAndSpaceNoLonger) {
    Use("alone.drop = j");
    // The bar lies in the top rows of the field at (180, 50), and on its
    // bottom row once dropped.
    int bottom_after_space = -1, top_after_space = -1, bottom_after_j = -1;
    twin.keys(" ", 100);
    twin.call(
        [&] {
            // The bottom row is the twentieth: 50 + 20 * 19 = 430, and 20 pixels high. The look at
            // the top covers three rows, 60 pixels from 50.
            bottom_after_space = Count(twin, 1, 180, 50 + 20 * 19, 192, 20);
            top_after_space = Count(twin, 1, 180, 50, 192, 60);
        },
        10);
    twin.keys("j", 10);
    twin.call([&] { bottom_after_j = Count(twin, 1, 180, 50 + 20 * 19, 192, 20); }, 10);
    twin.keys("q", 10);
    twin.keys("z", 2500);
    PlayAlone();
    EXPECT_TRUE(twin.script_done());
    // Nothing at the bottom and something at the top shows that the space bar left the bar
    // falling. An empty field would pass the first of these alone.
    EXPECT_EQ(bottom_after_space, 0);
    EXPECT_GT(top_after_space, 0);
    EXPECT_GT(bottom_after_j, 0);
    EXPECT_EQ(support::ReadFile("Results.txt"),
              "\nPlayer\nTotal Lines : 0\nFinal Score : 0\nFinal Level : 1\nPieces Placed : 1\n");
}

// The same game against a friend as Games.TwoPlayersWithEqualScoresTie,
// every key moved: the same records.
TEST_F(OwnKeys, AGameAgainstAFriendOnOtherKeysPlaysAsOnTheFirstOnes) {
    Use("player1.left = 4\nplayer1.right = 6\nplayer1.drop = 0\nplayer2.left = home\nplayer2.right = end\n"
        "player2.drop = enter\nfriend.end_game = escape");
    // The bytes G and O without the 0 in front count as the same keys, so Home and then GGG is
    // four steps to the left, and End and OOO four to the right.
    const std::string Home("\0G", 2), End("\0O", 2);
    // The first keys are nobody's now, save those kept (s, w, 1 and the
    // down and up arrows, and \).
    twin.keys("4444" + std::string("00") + "6666" + "0" + "aadd qx" + Home + "GGG\r" + "\r" + End + "OOO\r" + "\x1b",
              1000);
    twin.keys("z", 2500);
    PlayFriend();
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_EQ(support::ReadFile("Results.txt"),
              "\nPlayer 1 - Tie!\nTotal Lines : 1\nFinal Score : 100\nFinal Level : 1\nPieces Placed : 3\n"
              "\nPlayer 2 - Tie!\nTotal Lines : 1\nFinal Score : 100\nFinal Level : 1\nPieces Placed : 3\n");
}

TEST_F(OwnKeys, PadsKeepTheirControlsAndTypeThePlayersKeys) {
    Use("alone.clockwise = i\nalone.drop = j\nalone.end_game = escape\nplayer1.drop = 0\nplayer2.left = home");
    KeyRepeat repeat;
    PadPlayers pads(&repeat);
    pads.connected(1);
    pads.connected(2);
    // A press and its release at the same moment, so no time passes in which the key could repeat.
    auto tap = [&](int pad, PadControl c) {
        pads.control(pad, c, true, 0);
        pads.control(pad, c, false, 0);
    };
    // Empties the queue of key bytes, which gives a number below 0 when there are no more. Each
    // look therefore starts afresh.
    auto drain = [] {
        std::string out;
        for (int b = device().keys.pop(); b >= 0; b = device().keys.pop())
            out += static_cast<char>(b);
        return out;
    };
    UsePadsForOneHuman();
    tap(1, PadA);
    tap(1, PadY);
    tap(1, PadBack);
    tap(1, PadLeft);
    // Pad controls type the keys of the map in use: i, j and Escape as set above, while left was
    // not moved and still gives its two bytes.
    EXPECT_EQ(drain(), "ij\x1b" + Left);
    UsePadsForTwoHumans();
    tap(1, PadY);
    tap(2, PadLeft);
    // With two players the same button on pad 1 types Player 1's drop, and pad 2 types Player 2's
    // left. The length of 3 is needed because the second byte is 0.
    EXPECT_EQ(drain(), std::string("0\0G", 3));
}

// The settings screen through the whole program: F2 in the menu opens it,
// and it goes back to the menu, which q leaves.
struct ScreenRun {
    Settings settings;  // as the program left them
    bool sound_on = false;
    int message_pixels = 0;
    bool menu_back = false;
};

// Runs the program over keys (F2 first, two Escapes and q after: the
// first may end a choice of key), looking at the message line after them.
// With remembered, the settings file is read first, as the program's start
// does.
ScreenRun RunSettingsScreen(const std::string& keys, bool remembered = false) {
    HeadlessTwin twin;
    if (remembered)
        load_settings();
    ScreenRun run;
    twin.keys(F2, 10);
    twin.keys(keys, 10);
    // Looks before the Escapes are pressed, since leaving the screen would take the message with
    // it.
    twin.call([&] { run.message_pixels = Count(twin, 14, 50, 445, 590, 23); }, 10);
    twin.keys("\x1b\x1b", 10);
    twin.call([&] { run.menu_back = Count(twin, 14, 199, 20, 216, 24) > 0; }, 10);
    twin.keys("q", 10);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_TRUE(run.menu_back);
    // Copied while the twin is still there, as it ends with this function.
    run.settings = current_settings();
    run.sound_on = sound_on();
    return run;
}

TEST(SettingsScreen, ANewKeyIsTakenAsPressed) {
    struct Case {
        const char* what;
        std::string keys;
        KeySide side;
        KeyCommand command;
        int key;
    } cases[] = {
        {"drop alone", Repeat(Down, 5) + "\r" + "j", SideAlone, KeyDrop, 'j'},
        {"capitals are keys of their own", Repeat(Down, 5) + "\rJ", SideAlone, KeyDrop, 'J'},
        {"a key of two bytes", Down + "\r" + std::string("\0G", 2), SideAlone, KeyRight, ExtendedKey + 71},
        {"Player 2's left", Right + Right + "\r" + "j", SidePlayer2, KeyLeft, 'j'},
        {"Player 1's drop, by capital P and M", Repeat("P", 5) + "M\r" + "e", SidePlayer1, KeyDrop, 'e'},
        {"the friends' end of the game", Repeat(Down, 6) + Right + Right + "\r" + "e", SidePlayer2, KeyEndGame, 'e'},
        {"Escape keeps the key", Repeat(Down, 5) + "\r", SideAlone, KeyDrop, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenRun run = RunSettingsScreen(c.keys);
        EXPECT_EQ(run.settings.keys[c.side][c.command], c.key);
        // The end of the game is one key for both friends, so setting it in Player 2's column must
        // show at Player 1 too and leave the game alone as it was.
        if (c.command == KeyEndGame) {
            EXPECT_EQ(run.settings.keys[SidePlayer1][KeyEndGame], c.key);
            EXPECT_EQ(run.settings.keys[SideAlone][KeyEndGame], 'q');
        }
    }
}

// F2 is 0 and then '<': '<' alone leaves the menu as it is.
TEST(SettingsScreen, OnlyF2OpensIt) {
    HeadlessTwin twin;
    // Stays at -1 if the look at the menu is not reached, which the check below would then report.
    int first_entry = -1;
    twin.keys("<", 10);
    twin.call([&] { first_entry = Count(twin, 10, 50, 150, 112, 8); }, 10);
    twin.keys("q", 10);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_GT(first_entry, 0);  // "Play Computer!" still highlighted
    EXPECT_TRUE(twin.script_done());
}

TEST(SettingsScreen, AKeyAnotherCommandOfTheMapHasIsRefusedSayingWhose) {
    struct Case {
        const char* what;
        std::string keys;
    } cases[] = {
        {"x turns alone", Repeat(Down, 5) + "\rx"},
        {"capital K is the left arrow", Repeat(Down, 5) + "\rK"},
        {"Player 2's left arrow for Player 1", Right + Repeat(Down, 5) + "\r" + Left},
        {"q ends the game", Repeat(Down, 5) + "\rq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenRun run = RunSettingsScreen(c.keys);
        // A refusal must be seen as well as made: something is written on the message line, and no
        // setting has changed.
        EXPECT_GT(run.message_pixels, 0);
        EXPECT_TRUE(same_settings(run.settings, default_settings()));
    }
}

TEST(SettingsScreen, TheLinesBelowChangeWithLeftAndRightAndTheFirstKeysComeBack) {
    // The rows go on below the seven rows of keys. The delay steps from auto to 100 and 150, the
    // rate from auto to 2, Enter turns the sound on, the next row is full screen, and the scale
    // steps from auto to 1 and 2. Vibration has no row here, so adding one would shift these
    // steps.
    ScreenRun run = RunSettingsScreen(Repeat(Down, 7) + Right + Right + Down + Right + Down + "\r" + Down + Right +
                                      Down + Right + Right);
    EXPECT_EQ(run.settings.repeat_delay_ms, 150);
    EXPECT_EQ(run.settings.repeat_rate, 2);
    EXPECT_TRUE(run.settings.sound);
    EXPECT_TRUE(run.sound_on);  // the sound itself follows
    EXPECT_TRUE(run.settings.fullscreen);
    EXPECT_EQ(run.settings.scale, 2);

    // Moves the drop key of two players, then goes seven rows down from drop to the row below the
    // scale, where Enter brings the first keys back.
    run = RunSettingsScreen(Repeat(Down, 5) + "\rj" + Right + "\r0" + Repeat(Down, 7) + "\r");
    EXPECT_TRUE(same_settings(run.settings, default_settings()));
}

TEST(SettingsScreen, WhatChangesIsRemembered) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    const char* was = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = was != nullptr ? was : "";
    setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    // With true the run reads the settings file first, as a real start does. Four rows below drop
    // is the sound, so one key and one switch are changed in a single visit.
    RunSettingsScreen(Repeat(Down, 5) + "\rj" + Repeat(Down, 4) + "\r", true);
    const std::string path = scratch.path() + "/brixel-ai/settings.txt";
    Settings read = default_settings();
    std::string why;
    EXPECT_EQ(read_settings_file(path, &read, &why), SettingsFileRead);
    EXPECT_EQ(read.keys[SideAlone][KeyDrop], 'j');
    EXPECT_TRUE(read.sound);
    // The file goes before its folder, and the variable is put back as it was, set or unset, so
    // later tests do not write into this scratch folder.
    std::remove(path.c_str());
    rmdir((scratch.path() + "/brixel-ai").c_str());
    if (was != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
