// The page side of the browser face: the canvas, the line under it and the
// fullscreen toggle. The page's own script (page.html) does the work.
#include "page.h"

#include <emscripten.h>

#include <string>

#include "platform/message.h"

namespace platform {

EM_JS(int, js_page_ready, (), { return typeof brixelPage == "object" && brixelPage.ready() ? 1 : 0; });
EM_JS(void, js_page_attach, (const uint32_t* rgba), { brixelPage.attach(HEAPU8.buffer, rgba); });
EM_JS(void, js_page_changed, (int x0, int y0, int x1, int y1), { brixelPage.changed(x0, y0, x1, y1); });
EM_JS(void, js_page_toggle_fullscreen, (), { brixelPage.toggleFullscreen(); });
EM_JS(void, js_page_say, (const char* text), { brixelPage.say(UTF8ToString(text)); });
EM_JS(void, js_page_ended, (), { brixelPage.ended(); });

bool page_ready() { return js_page_ready() != 0; }
void page_attach(const uint32_t* rgba) { js_page_attach(rgba); }
void page_changed(int x0, int y0, int x1, int y1) { js_page_changed(x0, y0, x1, y1); }
void page_toggle_fullscreen() { js_page_toggle_fullscreen(); }
void page_say(const char* text) { js_page_say(text); }
void page_ended() { js_page_ended(); }

void show_message_box(const char* title, const char* text) {
    const std::string line = std::string(title) + ": " + text;
    page_say(line.c_str());
}

}  // namespace platform
