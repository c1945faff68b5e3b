// The pause every face shares: what starts and ends it, what a key is for
// while it lasts, how it holds the program, and the notes over the picture
// at the window sizes that matter.
#include "platform/pause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/notes.h"
#include "shell/games.h"
#include "support.h"

namespace {

using namespace platform;

TEST(Pause, OnlyAKeyATapOrAPadButtonEndsItAndEveryInputIsItsWhilePaused) {
    const struct {
        PauseInput input;
        bool ends;
    } cases[] = {
        {PauseKey, true},          {PauseTap, true},        {PausePadButton, true},
        {PauseModifierKey, false}, {PauseKeyRepeat, false}, {PausePadStick, false},
    };
    for (const auto& c : cases) {
        Pause pause;
        EXPECT_FALSE(pause.take(c.input)) << c.input;  // not paused: the game's
        pause.start();
        EXPECT_TRUE(pause.take(c.input)) << c.input;
        EXPECT_EQ(pause.active(), !c.ends) << c.input;
    }
}

// While paused every key is the pause's, except the fullscreen toggle; the
// Pause key starts the pause and ends it like any key; modifiers and the
// desktop's repeats end nothing, and a repeat is never the game's.
TEST(Pause, WhilePausedEveryKeyIsThePausesButTheFullscreenToggle) {
    const int Letter = hid::A, Shift = hid::LeftControl + 1;
    const struct {
        const char* what;
        bool paused;
        KeyAction action;
        bool repeat;
        int usage;
        PauseKeyUse use;
        bool paused_after;
    } cases[] = {
        {"an arrow", false, KeyBytes, false, hid::Left, KeyForGame, false},
        {"a letter typed as text", false, KeyNoBytes, false, Letter, KeyForGame, false},
        {"Shift", false, KeyNoBytes, false, Shift, KeyForGame, false},
        {"F11", false, KeyToggleFullscreen, false, hid::F11, KeyForFullscreen, false},
        {"Pause", false, KeyPause, false, hid::Pause, KeyStartsPause, true},
        {"a held arrow repeating", false, KeyBytes, true, hid::Left, KeyRepeated, false},
        {"a held Pause repeating", false, KeyPause, true, hid::Pause, KeyRepeated, false},
        {"paused: an arrow", true, KeyBytes, false, hid::Left, KeyForPause, false},
        {"paused: a letter typed as text", true, KeyNoBytes, false, Letter, KeyForPause, false},
        {"paused: Pause", true, KeyPause, false, hid::Pause, KeyForPause, false},
        {"paused: F11", true, KeyToggleFullscreen, false, hid::F11, KeyForFullscreen, true},
        {"paused: Shift", true, KeyNoBytes, false, Shift, KeyForPause, true},
        {"paused: Caps Lock", true, KeyNoBytes, false, hid::CapsLock, KeyForPause, true},
        {"paused: a held arrow repeating", true, KeyBytes, true, hid::Left, KeyRepeated, true},
        {"paused: a held F11 repeating", true, KeyToggleFullscreen, true, hid::F11, KeyRepeated, true},
    };
    for (const auto& c : cases) {
        Pause pause;
        if (c.paused) {
            pause.start();
        }
        EXPECT_EQ(pause.key_down(c.action, c.repeat, c.usage), c.use) << c.what;
        EXPECT_EQ(pause.active(), c.paused_after) << c.what;
    }
}

TEST(Pause, LosingTheFocusOrTheSightPausesAndGainingThemBackEndsNothing) {
    Pause pause;
    pause.focus_changed(true);
    pause.visibility_changed(true);
    EXPECT_FALSE(pause.active());
    pause.focus_changed(false);
    EXPECT_TRUE(pause.active());
    pause.focus_changed(true);
    EXPECT_TRUE(pause.active());
    pause.take(PauseTap);
    pause.visibility_changed(false);
    EXPECT_TRUE(pause.active());
    pause.visibility_changed(true);
    EXPECT_TRUE(pause.active());
}

// A face whose waits bring the given inputs, one a wait.
class ScriptedFace : public PauseFace {
public:
    ScriptedFace(Pause* p, const std::vector<PauseInput>& in) : pause(p), inputs(in) {}
    void show_pause() override { shown.push_back(pause->active()); }
    void wait_in_pause() override {
        ASSERT_LT(waits, inputs.size()) << "the hold went on after every input";
        pause->take(inputs[waits++]);
    }
    Pause* pause;
    std::vector<PauseInput> inputs;
    size_t waits = 0;
    std::vector<bool> shown;
};

// The hold shows the pause, stops held keys, waits until the first input
// that ends it, and shows that; without a pause it returns at once.
TEST(Pause, HoldsUntilTheFirstInputThatEndsIt) {
    KeyRepeat repeat;
    repeat.press(hid::Left, "K", 0);
    Pause pause;
    ScriptedFace idle(&pause, {});
    pause.hold(&repeat, &idle);
    EXPECT_TRUE(idle.shown.empty());
    EXPECT_GE(repeat.next_due_us(), 0);

    pause.start();
    ScriptedFace face(&pause, {PauseModifierKey, PauseKeyRepeat, PausePadStick, PausePadButton, PauseKey});
    pause.hold(&repeat, &face);
    EXPECT_EQ(face.waits, 4u);
    EXPECT_EQ(face.shown, std::vector<bool>({true, false}));
    EXPECT_FALSE(pause.active());
    EXPECT_EQ(repeat.next_due_us(), -1);
}

// The twin pauses as the faces do: in a solo game whose piece falls every
// 1.5 s, a pause from 2 s to 10 s holds the game (the step due at 3 s does
// not come), the clock runs on (that step comes once as the pause ends,
// the next 1.5 s later), and the press that ends it gives the game nothing
// (q would end the game, A turn the piece in a pass of its own).
TEST(Pause, HoldsAGameOnTheTwinUntilAPressThatTheGameNeverSees) {
    struct Case {
        const char* what;
        void (*start)(HeadlessTwin*);
        void (*end)(HeadlessTwin*);
    };
    const Case cases[] = {
        {"the Pause key, then q", [](HeadlessTwin* t) { t->pause_key(2000); },
         [](HeadlessTwin* t) { t->keys("q", 8000); }},
        {"the focus going, then a pad's A", [](HeadlessTwin* t) { t->focus(false, 2000); },
         [](HeadlessTwin* t) { t->pad_taps(1, {PadA}, 8000); }},
        {"a pad's Start, then Start again", [](HeadlessTwin* t) { t->pad_taps(1, {PadStart}, 2000); },
         [](HeadlessTwin* t) { t->pad_taps(1, {PadStart}, 8000); }},
        {"the focus going and coming back, then q",
         [](HeadlessTwin* t) {
             t->focus(false, 2000);
             t->focus(true, 3000);
         },
         [](HeadlessTwin* t) { t->keys("q", 5000); }},
    };
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessTwin twin;
        twin.keep_passes(true);
        twin.set_time_of_day(12, 0, 0, 0);
        twin.pad_connect(1);
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        c.start(&twin);
        twin.call([&twin] { EXPECT_TRUE(twin.paused()); }, 0);
        c.end(&twin);
        twin.keys("q", 2200);
        twin.keys("\r", 3000);
        PlayAlone();
        closegraph();
        EXPECT_TRUE(twin.script_done());
        EXPECT_FALSE(twin.ran_dry());
        EXPECT_EQ(twin.pauses_shown(), 2);
        std::vector<long long> steps;
        for (long long t : support::ChangeTimes(twin, 180, 50, 192, 400)) {
            if (t < 12200) {
                steps.push_back(t);
            }
        }
        EXPECT_EQ(steps, std::vector<long long>({0, 1500, 10000, 11500}));
    }
}

std::string Joined(const NoteBox& box) {
    std::string all;
    for (const std::string& line : box.lines) {
        all += (all.empty() ? "" : " ") + line;
    }
    return all;
}

// At every size a window can have (down to its 320 x 240 minimum), in
// fullscreen and beyond, each note is whole, lies inside the picture with
// every line inside its box, never overlaps another note, and its letters
// are at least the font's own size and grow with whole multiples. The note
// of a best beaten lies along the bottom, below the figures of the results
// (their last line ends at y 358), and above the locked log's when both are
// there.
TEST(Notes, StayWholeInsideThePictureAndLegibleAtEverySize) {
    const struct {
        int w, h;
        int size;
        int caps_lines;
    } cases[] = {
        {320, 240, 1, 2},  {400, 300, 1, 2},   {640, 480, 1, 1},   {800, 600, 1, 1},
        {1280, 960, 2, 1}, {1920, 1080, 2, 1}, {2560, 1440, 3, 1}, {3840, 2160, 4, 1},
    };
    NoteState all;
    all.paused = true;
    all.caps_lock = true;
    all.log_locked = true;
    all.results = "New bests against the computer at pace 1: score 3000 (was 2900), lines 24 (was 23)";
    NoteState best = all;
    best.log_locked = false;
    for (const auto& c : cases) {
        PictureScale picture;
        picture.fit(c.w, c.h);
        const std::vector<NoteBox> alone = lay_out_notes(best, picture);
        ASSERT_EQ(alone.size(), 3u) << c.w;
        EXPECT_EQ(Joined(alone[2]), best.results) << c.w;
        EXPECT_EQ(alone[2].colour, 10) << c.w;
        EXPECT_GE(alone[2].y, picture.top() + picture.height() * 358 / 480) << c.w;
        const std::vector<NoteBox> boxes = lay_out_notes(all, picture);
        ASSERT_EQ(boxes.size(), 4u) << c.w;
        EXPECT_EQ(Joined(boxes[0]), CapsLockNote) << c.w;
        EXPECT_EQ(Joined(boxes[1]), PausedNote) << c.w;
        EXPECT_EQ(Joined(boxes[2]), LogLockedNote) << c.w;
        EXPECT_EQ(Joined(boxes[3]), all.results) << c.w;
        EXPECT_LE(boxes[1].y + boxes[1].h, boxes[3].y) << c.w;
        EXPECT_LE(boxes[3].y + boxes[3].h, boxes[2].y) << c.w;
        EXPECT_EQ(static_cast<int>(boxes[0].lines.size()), c.caps_lines) << c.w;
        for (const NoteBox& box : boxes) {
            EXPECT_EQ(box.size, c.size) << c.w;
            EXPECT_GE(box.x, picture.left()) << c.w;
            EXPECT_GE(box.y, picture.top()) << c.w;
            EXPECT_LE(box.x + box.w, picture.left() + picture.width()) << c.w;
            EXPECT_LE(box.y + box.h, picture.top() + picture.height()) << c.w;
            for (const std::string& line : box.lines) {
                EXPECT_LE(static_cast<int>(line.size()) * 8 * box.size, box.w) << c.w;
            }
        }
        EXPECT_LE(boxes[0].y + boxes[0].h, boxes[1].y) << c.w;
        EXPECT_LE(boxes[1].y + boxes[1].h, boxes[2].y) << c.w;
    }
    // At 640 x 480 the Caps Lock note stays above the menu's title (y 20).
    PictureScale picture;
    picture.fit(640, 480);
    NoteState caps;
    caps.paused = false;
    caps.caps_lock = true;
    const std::vector<NoteBox> boxes = lay_out_notes(caps, picture);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LE(boxes[0].y + boxes[0].h, 20);
    // The locked log's note goes along the bottom, below the results (whose
    // last line ends at y 358) and on one line.
    NoteState log;
    log.log_locked = true;
    const std::vector<NoteBox> log_boxes = lay_out_notes(log, picture);
    ASSERT_EQ(log_boxes.size(), 1u);
    EXPECT_GT(log_boxes[0].y, 358);
    EXPECT_EQ(log_boxes[0].lines.size(), 1u);
    NoteState none;
    none.paused = false;
    none.caps_lock = false;
    EXPECT_TRUE(lay_out_notes(none, picture).empty());
}

// The Caps Lock note names what Caps Lock takes from the player's own keys:
// the game's words for the game's keys, the same words for moved ones, and
// the keys of the one human only (the friends' map is not its business).
TEST(Notes, CapsLockNamesTheLetterKeysOfThePlayersMap) {
    const struct {
        KeyCommand command;
        int key;
        const char* note;
    } cases[] = {
        {KeyDrop, ' ', "Caps Lock is on: x does not turn and q does not end a game"},
        {KeyDrop, 'j', "Caps Lock is on: x does not turn, j does not drop and q does not end a game"},
        {KeyLeft, 'k', "Caps Lock is on: k does not move left, x does not turn and q does not end a game"},
        {KeyClockwise, 'z', "Caps Lock is on: z does not turn and q does not end a game"},
        {KeyEndGame, ExtendedKey | 0x3D, "Caps Lock is on: x does not turn"},  // F3
        {KeyDrop, 'J', "Caps Lock is on: x does not turn and q does not end a game"},
    };
    for (const auto& c : cases) {
        Settings s = default_settings();
        s.keys[SideAlone][c.command] = c.key;
        EXPECT_EQ(caps_lock_note(s), c.note) << c.key;
    }
    Settings none = default_settings();
    none.keys[SideAlone][KeyClockwise] = '/';
    none.keys[SideAlone][KeyEndGame] = 27;
    none.keys[SidePlayer1][KeyLeft] = 'h';
    EXPECT_EQ(caps_lock_note(none), "Caps Lock is on: letter keys give capitals, which the game does not take");
    EXPECT_EQ(caps_lock_note(default_settings()), CapsLockNote);

    PictureScale picture;
    picture.fit(640, 480);
    NoteState caps;
    caps.caps_lock = true;
    caps.caps_lock_note = caps_lock_note(none);
    const std::vector<NoteBox> boxes = lay_out_notes(caps, picture);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Joined(boxes[0]), caps.caps_lock_note);
}

// A page on a phone (three device pixels a CSS pixel) asks for letters of
// at least three pixels; they never grow past forty letters across.
TEST(Notes, GrowForADenseScreenWhileTheyFit) {
    const struct {
        int w, h;
        int least;
        int size;
    } cases[] = {{1170, 877, 3, 3}, {1170, 877, 1, 1}, {1280, 960, 3, 3}, {480, 360, 3, 1}, {320, 240, 4, 1}};
    NoteState all;
    all.paused = true;
    all.caps_lock = true;
    all.log_locked = true;
    for (const auto& c : cases) {
        PictureScale picture;
        picture.fit(c.w, c.h);
        for (const NoteBox& box : lay_out_notes(all, picture, c.least)) {
            EXPECT_EQ(box.size, c.size) << c.w << " x " << c.h << ", at least " << c.least;
            EXPECT_LE(box.x + box.w, picture.left() + picture.width()) << c.w;
            EXPECT_LE(box.y + box.h, picture.top() + picture.height()) << c.w;
        }
    }
}

TEST(Notes, WrapAtSpacesInANarrowWindow) {
    PictureScale picture;
    picture.fit(320, 240);  // room for 38 letters
    NoteState caps;
    caps.paused = false;
    caps.caps_lock = true;
    const NoteBox box = lay_out_notes(caps, picture)[0];
    ASSERT_EQ(box.lines.size(), 2u);
    EXPECT_EQ(box.lines[0], "Caps Lock is on: x does not turn and q");
    EXPECT_EQ(box.lines[1], "does not end a game");
}

// A box is its frame and letters in the note's colour on black: each lit
// pixel of a letter is size x size pixels, and nothing is drawn outside
// the box.
TEST(Notes, PaintTheirFrameAndLettersAndNothingElse) {
    PictureScale picture;
    picture.fit(1280, 960);
    NoteState paused;
    paused.paused = true;
    paused.caps_lock = false;
    const NoteBox box = lay_out_notes(paused, picture)[0];
    ASSERT_EQ(box.size, 2);
    const int pitch_px = box.w + 3;  // a wider buffer: its spare columns stay untouched
    std::vector<uint32_t> pixels(pitch_px * (box.h + 1), 0x12345678u);
    PictureScale::Format format;
    format.r_shift = 16;
    format.g_shift = 8;
    format.b_shift = 0;
    format.opaque = 0xFF000000u;
    paint_note(box, format, reinterpret_cast<uint8_t*>(pixels.data()), pitch_px * 4);
    const uint32_t ink = 0xFF000000u | Palette[box.colour], black = 0xFF000000u;
    const auto at = [&](int x, int y) { return pixels[y * pitch_px + x]; };
    EXPECT_EQ(at(0, 0), ink);
    EXPECT_EQ(at(box.w - 1, box.h - 1), ink);
    EXPECT_EQ(at(box.w, 0), 0x12345678u);
    EXPECT_EQ(at(0, box.h), 0x12345678u);
    EXPECT_EQ(at(box.size, box.size), black);
    // The first letter, P, at the box's inset, pixel for pixel.
    const int inset = box.size * 4;
    const unsigned char* glyph = Font8x8[static_cast<unsigned char>(box.lines[0][0])];
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const bool lit = (glyph[y / 2] & (0x80 >> (x / 2))) != 0;
            ASSERT_EQ(at(inset + x, inset + y), lit ? ink : black) << x << "," << y;
        }
    }
}

}  // namespace
