// What a player presses in a browser, as the game sees it: held keys each
// repeating on their own, the on-screen controls and the browser's pads
// through the screens' pad maps, and the pause that the next press ends.
#include <gtest/gtest.h>

#include <string>

#include "platform/device.h"
#include "platform/web/input.h"
#include "shell/padmaps.h"

namespace {

using platform::WebInput;
using platform::WebKeyEvent;

std::string Drain() {
    std::string out;
    for (int b = platform::device().keys.pop(); b >= 0; b = platform::device().keys.pop())
        out += static_cast<char>(b);
    return out;
}

const WebKeyEvent KeyA = {"a", "KeyA", false, false, false};
const WebKeyEvent ArrowRight = {"ArrowRight", "ArrowRight", false, false, false};
const WebKeyEvent Backslash = {"\\", "Backslash", false, false, false};
const WebKeyEvent Slash = {"/", "Slash", false, false, false};
const WebKeyEvent Shift = {"Shift", "ShiftLeft", false, false, false};
const WebKeyEvent F11 = {"F11", "F11", false, false, false};
const WebKeyEvent PauseKey = {"Pause", "Pause", false, false, false};

// Every 10 ms from from_ms to to_ms, as the page's waits would.
std::string RunUntil(WebInput* input, int from_ms, int to_ms) {
    for (int ms = from_ms; ms <= to_ms; ms += 10)
        input->emit_due(ms * 1000LL);
    return Drain();
}

TEST(WebInput, TwoHeldKeysBothRepeatAndTheBrowsersRepeatsAreIgnored) {
    platform::reset_device();
    WebInput input;
    input.key_down(KeyA, false, 0);
    input.key_down(ArrowRight, false, 100000);
    for (int ms = 110; ms < 250; ms += 30) {
        // The browser repeats only the last key held; it must not scroll.
        EXPECT_FALSE(input.key_down(ArrowRight, true, ms * 1000LL).browser_keeps);
    }
    EXPECT_EQ(Drain(), std::string("a\0M", 3));
    EXPECT_EQ(input.next_due_us(), 250000);
    const std::string both = RunUntil(&input, 250, 400);
    EXPECT_NE(both.find('a'), std::string::npos);
    EXPECT_NE(both.find('M'), std::string::npos);
    input.key_up("KeyA");
    const std::string right = RunUntil(&input, 410, 600);
    EXPECT_EQ(right.find('a'), std::string::npos);
    EXPECT_NE(right.find('M'), std::string::npos);
    input.key_up("ArrowRight");
    EXPECT_EQ(RunUntil(&input, 610, 2000), "");

    // Keys without a usage repeat on their own too, each as itself.
    input.key_down(Backslash, false, 3000000);
    input.key_down(Slash, false, 3000000);
    input.key_up("Slash");
    EXPECT_EQ(Drain(), "\\/");
    EXPECT_EQ(RunUntil(&input, 3250, 3250), "\\");
}

TEST(WebInput, APauseEndsAtTheNextKeyTapOrButtonWhichGivesNothingAndStartAsksForIt) {
    platform::reset_device();
    UsePadsForOneHuman();
    WebInput input;
    input.show_touch_sets(1);
    input.pad_present(0, true);
    input.key_down(KeyA, false, 0);
    EXPECT_EQ(Drain(), "a");
    input.start_pause();
    EXPECT_EQ(RunUntil(&input, 250, 1000), "");  // the held key no longer repeats

    struct Press {
        const char* what;
        void (*press)(WebInput*);
    };
    const Press presses[] = {
        {"a key", [](WebInput* in) { in->key_down(Backslash, false, 0); }},
        {"a control", [](WebInput* in) { in->touch(0, platform::PadLeft, true, 0); }},
        {"a pad's button", [](WebInput* in) { in->pad_button(0, 0, true, 0); }},
        {"a tap", [](WebInput* in) { in->tap(-1, -1, 0); }},
        {"a button of the page", [](WebInput* in) { in->button_key(platform::hid::F3); }},
    };
    for (const Press& p : presses) {
        input.start_pause();
        EXPECT_TRUE(input.key_down(F11, false, 0).toggles_fullscreen);  // fullscreen, still paused
        EXPECT_FALSE(input.key_down(F11, true, 0).toggles_fullscreen);  // not at the browser's repeat
        input.key_down(KeyA, true, 0);                                  // the browser's repeat of a key held
        EXPECT_TRUE(input.key_down(Shift, false, 0).browser_keeps);     // a modifier, held for something else
        input.pad_axis(0, 0, -1.0, 0);                                  // a stick moving
        EXPECT_TRUE(input.paused()) << p.what;
        p.press(&input);
        EXPECT_FALSE(input.paused()) << p.what;
        EXPECT_EQ(Drain(), "") << p.what;
        input.touch(0, platform::PadLeft, false, 0);
        input.pad_button(0, 0, false, 0);
    }
    input.touch(0, platform::PadA, true, 0);
    EXPECT_EQ(Drain(), "x");
    // Not paused, the page's button types its key once, held by nobody.
    input.button_key(platform::hid::F3);
    EXPECT_EQ(Drain(), std::string("\0=", 2));
    EXPECT_EQ(RunUntil(&input, 0, 1000).find('='), std::string::npos);

    // Start on the controls or a pad, the Pause key, and the page losing the
    // focus or going out of sight start the pause in a game; gaining them
    // back ends none.
    const Press starts[] = {
        {"the controls' Start", [](WebInput* in) { in->touch(0, platform::PadStart, true, 0); }},
        {"a pad's Start", [](WebInput* in) { in->pad_button(0, 9, true, 0); }},
        {"the Pause key", [](WebInput* in) { in->key_down(PauseKey, false, 0); }},
        {"the focus going", [](WebInput* in) { in->focus_changed(false); }},
        {"the page hidden", [](WebInput* in) { in->visibility_changed(false); }},
    };
    for (const Press& start : starts) {
        start.press(&input);
        EXPECT_TRUE(input.paused()) << start.what;
        EXPECT_EQ(Drain(), "") << start.what;
        input.touch(0, platform::PadStart, false, 0);
        input.pad_button(0, 9, false, 0);
        input.focus_changed(true);
        input.visibility_changed(true);
        EXPECT_TRUE(input.paused()) << start.what;
        input.tap(-1, -1, 0);
    }
}

TEST(WebInput, EachSetOfControlsPlaysItsSideAndPadsTheirs) {
    platform::reset_device();
    UsePadsForTwoHumans();
    WebInput input;
    input.show_touch_sets(2);
    input.pad_present(2, true);  // the first pad: the left player
    input.pad_present(0, true);  // the second: the right player
    input.touch(0, platform::PadA, true, 0);
    input.touch(1, platform::PadA, true, 0);
    input.pad_button(2, 0, true, 0);
    input.pad_button(0, 0, true, 0);
    EXPECT_EQ(Drain(), "1\\1\\");

    // The browser's standard layout: d-pad (up drops), B, Y, Back; the left
    // stick.
    const struct {
        int button;
        const char* gives;
    } buttons[] = {{12, "x"}, {13, "s"}, {14, "a"}, {15, "d"}, {1, "w"}, {3, "x"}, {8, "q"}, {4, ""}, {16, ""}};
    for (const auto& b : buttons) {
        input.pad_button(2, b.button, true, 0);
        input.pad_button(2, b.button, false, 0);
        EXPECT_EQ(Drain(), b.gives) << "button " << b.button;
    }
    input.pad_axis(2, 0, 0.9, 0);
    input.pad_axis(2, 1, 0.9, 0);
    input.pad_axis(2, 2, -0.9, 0);  // the right stick plays nothing
    EXPECT_EQ(Drain(), "ds");

    // A set no longer shown, or never shown, gives nothing; a pad gone
    // neither.
    input.show_touch_sets(1);
    input.touch(1, platform::PadLeft, true, 0);
    input.pad_present(0, false);
    input.pad_button(0, 14, true, 0);
    EXPECT_EQ(Drain(), "");
}

}  // namespace
