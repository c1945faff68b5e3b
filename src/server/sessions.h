// The server's connections: HTTP (or HTTPS) for the site and GET /healthz,
// and a player's WebSocket at /play, each a Link of the rooms. Beast takes
// minutes to compile a connection for both kinds of stream in one file, so
// each kind of session for each stream is compiled in a file of its own.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "server/rooms.h"

namespace boost {
namespace asio {
namespace ssl {
class context;
}
}  // namespace asio
}  // namespace boost

// What a connection needs of the server.
class SessionHost {
public:
    virtual ~SessionHost() {}
    // A player's connection is open, sent a frame, or is gone.
    virtual void opened(Link* link) = 0;
    virtual void received(Link* link, const std::string& frame) = 0;
    virtual void closed(Link* link) = 0;
    // The open folder of the site, or -1.
    virtual int site_folder() const = 0;
    // A connection from the address has ended.
    virtual void uncount(const std::string& address) = 0;
};

// One connection counted against the limits, as long as it lives.
class Ticket {
public:
    Ticket(SessionHost* h, const std::string& a) : host(h), from(a) {}
    ~Ticket() { host->uncount(from); }
    const std::string& address() const { return from; }

private:
    SessionHost* host;
    std::string from;
};

// Serves an accepted connection until it ends.
void start_plain_session(boost::asio::ip::tcp::socket socket, SessionHost* host, std::shared_ptr<Ticket> ticket);
void start_secure_session(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, SessionHost* host,
                          std::shared_ptr<Ticket> ticket);
