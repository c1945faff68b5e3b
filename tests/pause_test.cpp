// The pause every face shares: what ends it, and the notes over the picture
// at the window sizes that matter.
#include "platform/pause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/font.h"
#include "platform/notes.h"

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
// (their last line ends at y 358).
TEST(Notes, StayWholeInsideThePictureAndLegibleAtEverySize) {
    const struct {
        int w, h;
        int size;
        int caps_lines;
    } cases[] = {
        {320, 240, 1, 2},  {400, 300, 1, 2},   {640, 480, 1, 1},   {800, 600, 1, 1},
        {1280, 960, 2, 1}, {1920, 1080, 2, 1}, {2560, 1440, 3, 1}, {3840, 2160, 4, 1},
    };
    NoteState both;
    both.paused = true;
    both.caps_lock = true;
    both.results = "New bests against the computer at pace 1: score 3000 (was 2900), lines 24 (was 23)";
    for (const auto& c : cases) {
        PictureScale picture;
        picture.fit(c.w, c.h);
        const std::vector<NoteBox> boxes = lay_out_notes(both, picture);
        ASSERT_EQ(boxes.size(), 3u) << c.w;
        EXPECT_EQ(Joined(boxes[0]), CapsLockNote) << c.w;
        EXPECT_EQ(Joined(boxes[1]), PausedNote) << c.w;
        EXPECT_EQ(Joined(boxes[2]), both.results) << c.w;
        EXPECT_EQ(boxes[2].colour, 10) << c.w;
        EXPECT_GE(boxes[2].y, picture.top() + picture.height() * 358 / 480) << c.w;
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
    NoteState none;
    none.paused = false;
    none.caps_lock = false;
    EXPECT_TRUE(lay_out_notes(none, picture).empty());
}

// A page on a phone (three device pixels a CSS pixel) asks for letters of
// at least three pixels; they never grow past forty letters across.
TEST(Notes, GrowForADenseScreenWhileTheyFit) {
    const struct {
        int w, h;
        int least;
        int size;
    } cases[] = {{1170, 877, 3, 3}, {1170, 877, 1, 1}, {1280, 960, 3, 3}, {480, 360, 3, 1}, {320, 240, 4, 1}};
    NoteState both;
    both.paused = true;
    both.caps_lock = true;
    for (const auto& c : cases) {
        PictureScale picture;
        picture.fit(c.w, c.h);
        for (const NoteBox& box : lay_out_notes(both, picture, c.least)) {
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
