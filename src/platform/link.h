// The connection to a room server (net/protocol.h), as game code sees it:
// frames of text lines over a WebSocket that the face carries beside the
// game (the window on a thread of its own, the page through the browser's
// socket), so that nothing the game does ever waits for the network. A wait
// of the game's for a key (kbhit) ends early when something comes.
#pragma once

#include <string>

namespace platform {

enum LinkState { LinkNone, LinkConnecting, LinkOpen, LinkClosed };

// A server's address as the player writes it: ws://HOST[:PORT][/PATH] or
// wss://...; a bare HOST[:PORT] is ws://. An IPv6 host is in brackets. The
// path is /play when none is given.
struct LinkAddress {
    bool tls;
    std::string host;  // without brackets
    int port;
    std::string path;
};
bool read_link_address(const std::string& text, LinkAddress* address, std::string* why);
// The address written out whole, as the page and the waiting screen show it.
std::string link_address_text(const LinkAddress& address);

// Starts connecting; a link before is dropped. False, with the reason, for
// an address that is none or a face that has no network.
bool link_open(const std::string& address, std::string* why);
// Sends lines (each ended by "\n") as one frame; frames sent while the link
// still connects go once it is open.
void link_send(const std::string& lines);
// The next frame that came, false when none waits. Frames that came before
// the link closed are all here before link_state says LinkClosed.
bool link_receive(std::string* frame);
LinkState link_state();
// Gives lines (each ended by "\n") back unread: the next link_receive has
// them first, as one frame.
void link_unread(const std::string& lines);
// Why the link closed: the server's reason or the network's.
std::string link_error();
// Sends what is still queued, closes, and forgets the link (LinkNone).
void link_close();

// For wss:// the system's certificate authorities are trusted, and those in
// this file too ("" for none).
void set_link_ca_file(const std::string& path);

// The last server the player played on, for the next time ("" for none).
std::string remembered_server();
void remember_server(const std::string& address);

// Where the desktop keeps it: $XDG_CONFIG_HOME/brixel-ai/server, else
// ~/.config/brixel-ai/server, one line.
std::string desktop_remembered_server();
void desktop_remember_server(const std::string& address);

// What the player asked for outside the game's screens (the command line,
// the page's button or link): a game against a friend on `server`, joining
// room `code`, or opening a room when code is "". The menu goes there as
// soon as it sees it.
void ask_online(const std::string& server, const std::string& code);
bool online_asked();
// Takes the request; false when there is none.
bool take_online_request(std::string* server, std::string* code);

// The room just opened, for a face that shows it outside the picture (the
// page shows the code and a link that joins it); "" once it is left.
void show_room(const std::string& server, const std::string& code);

}  // namespace platform
