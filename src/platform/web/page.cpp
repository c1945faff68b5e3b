// The page side of the browser face: the canvas, the line under it, the
// on-screen controls, the paused title and the fullscreen toggle. The page's
// own script (page.html) does the work.
#include "page.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/device.h"
#include "platform/message.h"
#include "platform/pause.h"

namespace platform {

// typeof keeps this from throwing while the page's script has not yet defined brixelPage. The
// other calls use brixelPage without such a test, so page_ready() must have been true before them.
EM_JS(int, js_page_ready, (), { return typeof brixelPage == "object" && brixelPage.ready() ? 1 : 0; });
EM_JS(void, js_page_opened, (), { brixelPage.opened(Module); });
// rgba arrives in JavaScript as a byte offset into HEAPU8. The view is handed over with each call
// because emscripten replaces it when the memory grows.
EM_JS(void, js_page_picture, (int view, const uint32_t* rgba, int width, int height, int left, int top),
      { brixelPage.picture(view, HEAPU8, rgba, width, height, left, top); });
// Carries the rectangle but no pixel address, so the page has to know the view's buffer from an
// earlier js_page_picture.
EM_JS(void, js_page_changed, (int view, int x0, int y0, int x1, int y1),
      { brixelPage.changed(view, HEAPU8, x0, y0, x1, y1); });
EM_JS(void, js_page_ask_frame, (), { brixelPage.askFrame(); });
// Parts are x0, y0, x1, y1 each, in the order own, heading, other, room,
// an empty one null; digits holds, for each pad control, the one digit or
// letter it types on this screen, or a space.
EM_JS(void, js_page_screen, (int kind, const int* parts, const char* digits), {
    var p = [];
    for (var i = 0; i < 4; i++) {
        // HEAP32 counts in ints, hence the shift: for parts at byte 4096, part 2 starts at index
        // 1024 + 8 = 1032. Array.from copies the numbers, so the page may keep them after the
        // caller's array is gone.
        var a = Array.from(HEAP32.subarray((parts >> 2) + 4 * i, (parts >> 2) + 4 * i + 4));
        // Only an end before its start makes a part empty; with x0 equal to x1 it is still passed
        // on.
        p.push(a[2] < a[0] || a[3] < a[1] ? null : a);
    }
    brixelPage.screen(kind, p, UTF8ToString(digits));
});
// Copies count ints out of the memory, so pattern need only last for the call.
EM_JS(void, js_page_vibrate, (const int* pattern, int count),
      { brixelPage.vibrate(Array.from(HEAP32.subarray(pattern >> 2, (pattern >> 2) + count))); });
EM_JS(void, js_page_toggle_fullscreen, (), { brixelPage.toggleFullscreen(); });
EM_JS(void, js_page_say, (const char* text), { brixelPage.say(UTF8ToString(text)); });
EM_JS(void, js_page_paused, (int paused, const char* note, const char* title),
      { brixelPage.paused(paused ? UTF8ToString(note) : "", UTF8ToString(title)); });
EM_JS(void, js_page_sides, (int sides), { brixelPage.sides(sides); });
EM_JS(void, js_page_sound, (int on), { brixelPage.sound(on != 0); });
EM_JS(void, js_page_ended, (), { brixelPage.ended(); });
EM_JS(void, js_page_room, (const char* server, const char* code),
      { brixelPage.online.room(UTF8ToString(server), UTF8ToString(code)); });
// The text is allocated on the C heap and belongs to the caller, who must free it; 0 means that
// nothing, or an empty text, is remembered.
EM_JS(char*, js_page_remembered_server, (), {
    const text = brixelPage.online.remembered();
    return text ? allocateUTF8(text) : 0;
});
EM_JS(void, js_page_remember_server, (const char* address), { brixelPage.online.remember(UTF8ToString(address)); });
EM_JS(void, js_page_vibration, (int on), { brixelPage.vibration(on != 0); });

bool page_ready() { return js_page_ready() != 0; }
void page_opened() { js_page_opened(); }
void page_picture(int view, const uint32_t* rgba, int width, int height, int left, int top) {
    js_page_picture(view, rgba, width, height, left, top);
}
void page_changed(int view, int x0, int y0, int x1, int y1) { js_page_changed(view, x0, y0, x1, y1); }
void page_ask_frame() { js_page_ask_frame(); }

// Flattens the four areas into 16 ints, four for each part. The order in parts must match the one
// js_page_screen reads, since only the position tells the areas apart.
void page_screen(const ScreenParts& screen) {
    const Area* parts[4] = {&screen.own, &screen.heading, &screen.other, &screen.room};
    int p[16];
    for (int i = 0; i < 4; i++) {
        p[4 * i] = parts[i]->x0;
        p[4 * i + 1] = parts[i]->y0;
        p[4 * i + 2] = parts[i]->x1;
        p[4 * i + 3] = parts[i]->y1;
    }
    // The labels follow the pad map of side 0 alone, also for controls drawn for another side.
    const PadMap& pads = device().pads.side[0];
    char digits[PadControlCount + 1];
    for (int c = 0; c < PadControlCount; c++) {
        const std::string& b = pads.bytes[c];
        // Only a single byte from 33 to 126 can be shown. A control that types "5" gets '5'; one
        // that sends Return or a sequence of several bytes gets a space, which keeps the later
        // controls at their own positions.
        digits[c] = b.size() == 1 && b[0] > ' ' && b[0] < 127 ? b[0] : ' ';
    }
    digits[PadControlCount] = 0;
    js_page_screen(screen.kind, p, digits);
}

void page_vibrate(const int* pattern, int count) { js_page_vibrate(pattern, count); }
void page_toggle_fullscreen() { js_page_toggle_fullscreen(); }
void page_say(const char* text) { js_page_say(text); }
void page_paused(bool paused, bool by_touch) {
    // The title goes out in both cases, so ending a pause puts GameTitle back. The note chosen by
    // by_touch counts only while paused, as js_page_paused otherwise sends an empty one.
    js_page_paused(paused ? 1 : 0, by_touch ? TouchPausedNote : PausedNote, paused ? PausedTitle : GameTitle);
}
void page_sides(int sides) { js_page_sides(sides); }
void page_sound(bool on) { js_page_sound(on ? 1 : 0); }
void page_ended() { js_page_ended(); }
void page_room(const char* server, const char* code) { js_page_room(server, code); }
std::string page_remembered_server() {
    char* text = js_page_remembered_server();
    if (text == nullptr) {
        return std::string();
    }
    // Copied before the free, so the returned string does not depend on the page's allocation.
    const std::string kept(text);
    std::free(text);
    return kept;
}
void page_remember_server(const char* address) { js_page_remember_server(address); }
void page_vibration(bool on) { js_page_vibration(on ? 1 : 0); }

void show_message_box(const char* title, const char* text) {
    // Title and text share the page's one line, as "title: text". The call does not wait for the
    // player, and line may go afterwards because UTF8ToString makes a JavaScript copy.
    const std::string line = std::string(title) + ": " + text;
    page_say(line.c_str());
}

}  // namespace platform
