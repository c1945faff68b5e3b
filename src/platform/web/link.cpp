// The page's connection to a room server: the browser's WebSocket through
// emscripten's socket API. Its events come while the game waits (host.cpp's
// page_wait), and each one ends that wait, so the game takes a frame as soon
// as the browser has it.
#include "link.h"

#include <emscripten.h>
#include <emscripten/websocket.h>

#include <cstring>
#include <deque>

#include "platform/device.h"

namespace platform {

namespace {

// The page may not have set brixelWake; then only the news flag tells of the event.
EM_JS(void, link_wake, (), {
    if (Module.brixelWake) {
        Module.brixelWake();
    }
});

// Goes from connecting to open to closed, driven by the socket's callbacks and by close(). The
// callbacks get a bare pointer to this object as their user data, so it must not be copied or
// moved while the socket exists.
class BrowserLink : public ServerLink {
public:
    explicit BrowserLink(const LinkAddress& address) : socket(0), now(LinkConnecting), news(false) {
        const std::string url = link_address_text(address);
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        // Only the pointer is stored, so url has to live until emscripten_websocket_new has
        // returned.
        attributes.url = url.c_str();
        attributes.protocols = nullptr;
        attributes.createOnMainThread = EM_TRUE;
        const EMSCRIPTEN_WEBSOCKET_T made = emscripten_websocket_new(&attributes);
        // A handle is positive. On failure socket stays 0, which keeps the destructor and close()
        // from touching it, and the caller learns of it through state() and error().
        if (made <= 0) {
            closed_because("the browser would not connect to " + url);
            return;
        }
        socket = made;
        emscripten_websocket_set_onopen_callback(socket, this, on_open);
        emscripten_websocket_set_onmessage_callback(socket, this, on_message);
        emscripten_websocket_set_onerror_callback(socket, this, on_error);
        emscripten_websocket_set_onclose_callback(socket, this, on_close);
        reach = url;
    }

    ~BrowserLink() override {
        if (socket > 0) {
            emscripten_websocket_delete(socket);
        }
    }

    // Frames given while connecting wait for on_open; once the link is closed they are dropped
    // without a word.
    void send(const std::string& frame) override {
        if (now == LinkOpen) {
            emscripten_websocket_send_utf8_text(socket, frame.c_str());
        } else if (now == LinkConnecting) {
            waiting.push_back(frame);
        }
    }

    bool receive(std::string* frame) override {
        // Closing does not clear incoming, so frames that arrived before the end can still be read
        // after state() says closed.
        if (incoming.empty()) {
            return false;
        }
        *frame = incoming.front();
        incoming.pop_front();
        return true;
    }

    LinkState state() override { return now; }
    std::string error() override { return why; }

    // The browser sends what it was given before it closes.
    void close() override {
        if (socket > 0 && (now == LinkOpen || now == LinkConnecting)) {
            emscripten_websocket_close(socket, 1000, "");
        }
        // Set at once, without waiting for the browser. When on_close comes later, closed_because
        // finds the link closed and leaves the error text empty.
        now = LinkClosed;
    }

    // Reading clears the flag, so several events between two calls count as one; the caller should
    // empty receive() each time.
    bool take_news() override {
        const bool had = news;
        news = false;
        return had;
    }

private:
    void closed_because(const std::string& reason) {
        // The first reason wins: after a failed connection on_error has set the text, and the
        // on_close that follows does not replace it.
        if (now != LinkClosed) {
            now = LinkClosed;
            why = reason;
        }
        waiting.clear();
        wake();
    }

    void wake() {
        // Set before the wake, so whoever is woken finds it.
        news = true;
        link_wake();
    }

    static EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* user) {
        BrowserLink* link = static_cast<BrowserLink*>(user);
        link->now = LinkOpen;
        // The waiting frames go out in the order they were given, before the wake lets the game
        // send newer ones.
        for (const std::string& frame : link->waiting) {
            emscripten_websocket_send_utf8_text(link->socket, frame.c_str());
        }
        link->waiting.clear();
        link->wake();
        return EM_TRUE;
    }

    static EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
        BrowserLink* link = static_cast<BrowserLink*>(user);
        if (e->isText && e->numBytes > 0) {
            const char* text = reinterpret_cast<const char*>(e->data);
            // strnlen stops at a zero byte and reads no further than numBytes, so a counted
            // terminator stays out of the frame: 'h', 'i', 0 gives two characters.
            link->incoming.push_back(std::string(text, strnlen(text, e->numBytes)));
            link->wake();
        }
        return EM_TRUE;
    }

    static EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void* user) {
        BrowserLink* link = static_cast<BrowserLink*>(user);
        // Once the link is open an error is left to on_close, which has the better reason.
        if (link->now == LinkConnecting) {
            link->closed_because("cannot reach the server at " + link->reach);
        }
        return EM_TRUE;
    }

    static EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
        BrowserLink* link = static_cast<BrowserLink*>(user);
        const std::string reason(e->reason);
        if (link->now == LinkConnecting) {
            link->closed_because("cannot reach the server at " + link->reach);
        } else if (!reason.empty()) {
            link->closed_because("the server closed the connection: " + reason);
        } else {
            link->closed_because(e->wasClean ? "the server closed the connection" : "lost the server");
        }
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBSOCKET_T socket;
    LinkState now;
    std::string why;
    // The address for error messages, set only when a socket was made.
    std::string reach;
    std::deque<std::string> waiting;
    std::deque<std::string> incoming;
    bool news;
};

}  // namespace

// The caller owns the object. It is returned even when the connection failed at once, already in
// the closed state.
ServerLink* create_browser_link(const LinkAddress& address) { return new BrowserLink(address); }

}  // namespace platform
