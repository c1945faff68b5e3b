/*
 * Carries the game's text frames to and from a room server through whichever face is running, and
 * reads, writes and remembers server addresses. An address is parsed first, then the host makes
 * the connection; the link, the lines given back unread and a pending online request live in the
 * shared Device. Frames and states the game reads are noted for the replay, and while a replay is
 * played back they come from its stream, with nothing sent and no connection made. The desktop's
 * last server is a one-line file, checked by the same parser when it is read back.
 */
#include "link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "device.h"
#include "folders.h"
#include "replay.h"

namespace platform {

namespace {

const char* const DefaultPath = "/play";

// Stricter than atoi, which would take a sign, leading blanks or trailing letters. Empty text
// fails, so a port must have at least one digit.
bool all_digits(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Letters, digits and the few marks host names and IPv4 addresses use.
bool plain_host(const std::string& host) {
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Looks at the characters only, not at how they are grouped; the dot lets through forms such as
// ::ffff:1.2.3.4.
bool ipv6_host(const std::string& host) {
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        const bool ok =
            (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string config_folder() { return user_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace

std::string desktop_remembered_server() {
    const std::string folder = config_folder();
    if (folder.empty()) {
        return std::string();
    }
    std::FILE* f = std::fopen((folder + "/server").c_str(), "r");
    if (f == nullptr) {
        return std::string();
    }
    // Holds the longest line desktop_remember_server writes: 200 characters, the newline and the
    // terminator.
    char line[256];
    std::string text;
    if (std::fgets(line, sizeof(line), f) != nullptr) {
        text = line;
    }
    std::fclose(f);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // Parsed only as a check: a file edited into something that is no address counts as no server.
    LinkAddress ignored;
    std::string why;
    return read_link_address(text, &ignored, &why) ? text : std::string();
}

// Nothing depends on it being kept: a folder that cannot be made is no
// reason to stop a game.
void desktop_remember_server(const std::string& address) {
    const std::string folder = config_folder();
    if (folder.empty() || address.size() > 200) {
        return;
    }
    // Makes each parent in turn, as mkdir makes one level only: /a/b/c gives /a, /a/b, then /a/b/c
    // on the pass where no slash is left. The search starts at 1 to skip the root's slash. Results
    // are ignored because folders that already exist fail here too.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) {
            break;
        }
    }
    // Written beside the real file and renamed over it, so a write that fails leaves the previous
    // server in place.
    const std::string path = folder + "/server";
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (f == nullptr) {
        return;
    }
    const bool written = std::fprintf(f, "%s\n", address.c_str()) > 0;
    // fclose comes first in the test so that the file is closed whether or not the print worked;
    // it also reports buffered text that could not be written.
    if (std::fclose(f) == 0 && written) {
        std::rename(temp.c_str(), path.c_str());
    } else {
        std::remove(temp.c_str());
    }
}

bool read_link_address(const std::string& text, LinkAddress* address, std::string* why) {
    std::string rest = text;
    LinkAddress a;
    a.tls = false;
    if (rest.compare(0, 5, "ws://") == 0) {
        rest.erase(0, 5);
    } else if (rest.compare(0, 6, "wss://") == 0) {
        a.tls = true;
        rest.erase(0, 6);
    } else if (rest.find("://") != std::string::npos) {
        *why = "the server's address starts with ws:// or wss://";
        return false;
    }
    // The path is cut off before the port is looked for, so a colon in the path is not taken for
    // one.
    const size_t slash = rest.find('/');
    a.path = slash == std::string::npos ? std::string(DefaultPath) : rest.substr(slash);
    rest = rest.substr(0, slash);
    for (char c : a.path) {
        // Bytes of 0x80 and up are refused whether char is signed (they are negative) or not (they
        // are above '~').
        if (c <= ' ' || c > '~') {
            *why = "the server's address has a space or a character that is not plain ASCII";
            return false;
        }
    }
    if (a.path == "/") {
        a.path = DefaultPath;
    }
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) {
            *why = "the server's IPv6 address has no closing ]";
            return false;
        }
        a.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            *why = "the server's address has something after its ]";
            return false;
        }
        port = after.empty() ? std::string() : after.substr(1);
        if (!ipv6_host(a.host)) {
            *why = "the server's IPv6 address is not one";
            return false;
        }
    } else {
        // An IPv6 address without brackets fails here: fe80::1 splits into host fe80 and port
        // ":1", which is not all digits.
        const size_t colon = rest.find(':');
        a.host = rest.substr(0, colon);
        port = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        if (!plain_host(a.host)) {
            *why = a.host.empty() ? "the server's address has no host" : "the server's host is not a name or address";
            return false;
        }
    }
    a.port = a.tls ? 443 : 80;
    // The second test catches "host:", a colon with no port after it. Bracketed hosts are left out
    // of it because their own colons would match even with no port given, as in [::1].
    if (!port.empty() || (rest.find(':') != std::string::npos && rest[0] != '[')) {
        // The length is checked before atoi, which keeps the number within an int.
        if (!all_digits(port) || port.size() > 5 || std::atoi(port.c_str()) < 1 || std::atoi(port.c_str()) > 65535) {
            *why = "the server's port is a number from 1 to 65535";
            return false;
        }
        a.port = std::atoi(port.c_str());
    }
    *address = a;
    return true;
}

std::string link_address_text(const LinkAddress& a) {
    const bool v6 = a.host.find(':') != std::string::npos;
    return std::string(a.tls ? "wss://" : "ws://") + (v6 ? "[" + a.host + "]" : a.host) + ":" + std::to_string(a.port) +
           a.path;
}

bool link_open(const std::string& text, std::string* why) {
    // Done before the address is read, so the former link is gone even when the new address is
    // refused.
    link_close();
    LinkAddress address;
    if (!read_link_address(text, &address, why)) {
        return false;
    }
    // A replay's link is its stream.
    if (link_played_back()) {
        return true;
    }
    Device& dev = device();
    if (dev.host == nullptr) {
        *why = "no face to connect from";
        return false;
    }
    // The Device owns the returned link until link_close deletes it.
    dev.link = dev.host->connect(address, dev.ca_file, why);
    return dev.link != nullptr;
}

// Lines are dropped without a word when there is no link or a replay is playing.
void link_send(const std::string& lines) {
    Device& dev = device();
    if (dev.link != nullptr && !lines.empty() && !link_played_back()) {
        dev.link->send(lines);
    }
}

// Lines given back come before new frames and are noted again when handed out. Playback never
// looks at them: the game gets just what the stream returns.
bool link_receive(std::string* frame) {
    if (link_played_back()) {
        return played_link_frame(frame);
    }
    Device& dev = device();
    bool got = false;
    if (!dev.link_unread.empty()) {
        frame->swap(dev.link_unread);
        // After the swap this holds the caller's old text, which must not be read as a frame.
        dev.link_unread.clear();
        got = true;
    } else {
        got = dev.link != nullptr && dev.link->receive(frame);
    }
    if (got) {
        note_link_frame(*frame);
    }
    return got;
}

// Put in front of what already waits, so the order holds: "a\n" given back before "b\n" reads as
// "a\nb\n".
void link_unread(const std::string& lines) { device().link_unread = lines + device().link_unread; }

LinkState link_state() {
    if (link_played_back()) {
        return static_cast<LinkState>(played_link_state());
    }
    Device& dev = device();
    const LinkState state = dev.link != nullptr ? dev.link->state() : LinkNone;
    note_link_state(state);
    return state;
}

std::string link_error() {
    Device& dev = device();
    return dev.link != nullptr && !link_played_back() ? dev.link->error() : std::string();
}

// Unread lines go even when there is no link, so none reach the next connection.
void link_close() {
    Device& dev = device();
    dev.link_unread.clear();
    if (dev.link == nullptr) {
        return;
    }
    ServerLink* link = dev.link;
    // Cleared before close and delete, so code that runs during them finds no link in the Device.
    dev.link = nullptr;
    link->close();
    delete link;
}

// Read when link_open connects, so it has to be set before that; a link already made is not
// changed.
void set_link_ca_file(const std::string& path) { device().ca_file = path; }

std::string remembered_server() {
    Device& dev = device();
    return dev.host != nullptr ? dev.host->remembered_server() : std::string();
}

void remember_server(const std::string& address) {
    Device& dev = device();
    if (dev.host != nullptr) {
        dev.host->remember_server(address);
    }
}

// A second request before the first is taken replaces it.
void ask_online(const std::string& server, const std::string& code) {
    Device& dev = device();
    dev.online_asked = true;
    dev.asked_server = server;
    dev.asked_code = code;
}

bool online_asked() { return device().online_asked; }

// Hands a request out once; when there is none, *server and *code are left as they were.
bool take_online_request(std::string* server, std::string* code) {
    Device& dev = device();
    if (!dev.online_asked) {
        return false;
    }
    dev.online_asked = false;
    *server = dev.asked_server;
    *code = dev.asked_code;
    return true;
}

void show_room(const std::string& server, const std::string& code) {
    Device& dev = device();
    if (dev.host != nullptr) {
        dev.host->room_shown(server, code);
    }
}

}  // namespace platform
