// The main menu and the program's start and end, through the headless twin.
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/brixelai.h"

namespace {

// Both arrows start with a zero byte, so the length is spelled out. Their second bytes are the
// letters H and P, which is why the menu tests below expect those capitals to move the highlight
// too.
const std::string Up("\0H", 2);
const std::string Down("\0P", 2);

// Entry i's text starts at (50, 150 + 50 i); returns the colour its glyphs
// show, or -1 when the row shows none or more than one colour.
int entry_colour(const platform::HeadlessTwin& twin, int i) {
    int colour = -1;
    // The window is one text line, 8 pixels high and 30 characters of 8 pixels wide: for entry 2
    // that is y 250 to 257 and x 50 to 289.
    for (int y = 150 + 50 * i; y < 158 + 50 * i; y++)
        for (int x = 50; x < 50 + 8 * 30; x++) {
            const int c = twin.pixel(x, y);
            // Black is the background, so it doesn't count as a colour of the row.
            if (c == 0)
                continue;
            // A row in two colours gives the same -1 as a blank one; highlighted() turns both into
            // a failure.
            if (colour != -1 && colour != c)
                return -1;
            colour = c;
        }
    return colour;
}

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
    }
    // Highlighted entry as the screen shows it, checked against every row.
    int highlighted() const {
        // Returns the entry 0 to 5 whose row is in colour 10. The negative results keep failures
        // apart: -1 when no row is highlighted, -2 when two are, -3 when a row is blank, mixed or
        // in a colour other than 10 and 15.
        int found = -1;
        for (int i = 0; i < 6; i++) {
            const int c = entry_colour(twin, i);
            if (c == 10) {
                if (found != -1)
                    return -2;
                found = i;
            } else if (c != 15) {
                return -3;
            }
        }
        return found;
    }
    // Runs the menu over the given bytes, then a look, then Enter.
    int highlight_after(const std::string& bytes) {
        // The order of the script matters: the look has to come after the bytes under test and
        // before the Enter, because the menu clears the screen when it returns. The lambda fills
        // seen while menu() is running, so seen is good only after that call, and the Enter is
        // what lets the call return.
        int seen = -1;
        twin.keys(bytes);
        twin.call([&] { seen = highlighted(); }, 20);
        twin.keys("\r");
        menu();
        return seen;
    }
    platform::HeadlessTwin twin;
};

TEST_F(Menu, FirstPassDrawsTitleAndEntriesWithTheFirstHighlighted) {
    int seen = -1;
    int title_pixels = 0;
    twin.call([&] {
        seen = highlighted();
        for (int y = 20; y < 44; y++)
            for (int x = 199; x < 199 + 216; x++)
                title_pixels += twin.pixel(x, y) == 14;
    });
    twin.keys("q", 10);
    EXPECT_EQ(menu(), 5);
    EXPECT_EQ(seen, 0);
    EXPECT_GT(title_pixels, 0);
    EXPECT_FALSE(twin.ran_dry());
}

TEST_F(Menu, HighlightMovesWithArrowsAndCapitalsAndWraps) {
    // Each row starts a fresh menu() with entry 0 highlighted, so entry is counted from there: Up
    // wraps from 0 to 5, and Down after it wraps back to 0. The last row mixes small p and h,
    // digits, Escape and the left and right arrows, none of which may move it.
    struct Case {
        const char* name;
        std::string keys;
        int entry;
    } cases[] = {
        {"down", Down, 1},
        {"up from the first wraps to the last", Up, 5},
        {"down from the last wraps to the first", Up + Down, 0},
        {"capital P is down", "P", 1},
        {"capital H is up", "H", 5},
        {"two downs", Down + "P", 2},
        {"others do nothing", std::string("ph159\x1b") + std::string("\0K\0M", 4), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(highlight_after(c.keys), c.entry) << c.name;
    }
}

TEST_F(Menu, ConfirmingKeysReturnTheEntryAndQReturnsFive) {
    // Small q gives 5, the last entry's number, wherever the highlight stands. Capital Q is
    // ignored, so "Q\r" returns 0 through its Enter.
    struct Case {
        std::string keys;
        int result;
    } cases[] = {
        {"\r", 0}, {" ", 0}, {Down + Down + "\r", 2}, {Up + " ", 5}, {Down + "q", 5}, {"Q\r", 0},
    };
    for (const Case& c : cases) {
        twin.keys(c.keys);
        EXPECT_EQ(menu(), c.result) << c.keys;
        // The menu leaves the screen clear.
        int lit = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                lit += twin.pixel(x, y) != 0;
        EXPECT_EQ(lit, 0);
    }
    EXPECT_FALSE(twin.ran_dry());
}

TEST_F(Menu, OpensWithTheFirstEntryWhateverWasChosenBefore) {
    twin.keys(Down + Down + "\r");
    EXPECT_EQ(menu(), 2);
    EXPECT_EQ(highlight_after(""), 0);
}

TEST(Program, LastEntryOrQEndsTheProgramWithStatusZero) {
    // Both ways out must end alike: q directly, or Up, which wraps from the first entry to the
    // last, and then Enter. There is no initgraph here because BrixelMain opens the graphics
    // itself, and it must have closed them by the time it returns.
    for (const std::string& keys : {std::string("q"), Up + "\r"}) {
        platform::HeadlessTwin twin;
        twin.keys(keys);
        EXPECT_EQ(BrixelMain(), 0);
        EXPECT_FALSE(twin.graphics_open());
        EXPECT_FALSE(twin.ran_dry());
    }
}

TEST(Program, GraphicsFailureReportsWaitsForAKeyAndEndsWithStatusOne) {
    platform::HeadlessTwin twin;
    twin.fail_graphics("no display here");
    twin.console_input("k");
    // Capturing covers just the BrixelMain call and ends before the checks, so their own output
    // can't mix with the text compared. That text ends at the colon, without a line break.
    testing::internal::CaptureStdout();
    const int status = BrixelMain();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "Graphics error: no display here\nPress any key to halt:");
    EXPECT_EQ(twin.console_reads(), 1);
}

}  // namespace
