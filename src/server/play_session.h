// A player's WebSocket at /play, on either kind of stream.
#pragma once

#include <string>

#include "net/protocol.h"
#include "server/session_parts.h"

namespace sessions {

// A Link of the rooms.
template <class Stream>
class PlaySession : public Link, public std::enable_shared_from_this<PlaySession<Stream>> {
public:
    // forgotten starts true because the rooms learn of the session in accepted(); a handshake that
    // fails is then not reported to them as closed.
    PlaySession(Stream&& stream, SessionHost* s, std::shared_ptr<Ticket> t)
        : ws(std::move(stream)), server(s), ticket(t), writing(false), closing(false), forgotten(true), done(false) {}

    // The session must be owned by a shared_ptr: each handler captures one, and the session is
    // freed when no handler is left pending.
    void run(http::request<http::string_body> request) {
        // The WebSocket stream keeps its own timeouts, set below; the timer of the layer under it
        // is turned off so that the two do not clash.
        beast::get_lowest_layer(ws).expires_never();
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = Handshake;
        timeout.idle_timeout = PlayIdle;
        timeout.keep_alive_pings = true;
        ws.set_option(timeout);
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, ServerName); }));
        ws.read_message_max(net::MaxFrameBytes);
        ws.auto_fragment(false);
        ws.text(true);
        ws.async_accept(request, [self = this->shared_from_this()](beast::error_code ec) { self->accepted(ec); });
    }

    // Only queues the lines: one write runs at a time, and written() goes on with whatever has
    // gathered in pending meanwhile.
    void send(const std::string& lines) override {
        if (closing || done) {
            return;
        }
        pending += lines;
        // Counts what waits behind the write under way, so that a peer that reads too slowly
        // cannot make the queue grow without end.
        if (pending.size() > MaxPending) {
            // Dropped from the rooms after this call returns, not inside it.
            closing = true;
            asio::post(ws.get_executor(), [self = this->shared_from_this()]() { self->drop(); });
            return;
        }
        write_next();
    }

    void close_after(const std::string& lines) override {
        if (closing || done) {
            return;
        }
        closing = true;
        // The rooms have dropped this link already, so finish() must not report it and got() must
        // not pass on its frames.
        forgotten = true;
        pending += lines;
        write_next();
    }

    const std::string& address() const override { return ticket->address(); }

private:
    void accepted(beast::error_code ec) {
        if (ec) {
            finish();
            return;
        }
        forgotten = false;
        // The rooms hold a bare pointer from here on. Unless they drop the link themselves,
        // closed() has to reach them before the session is freed.
        server->opened(this);
        read();
    }

    void read() {
        ws.async_read(in, [self = this->shared_from_this()](beast::error_code ec, size_t n) { self->got(ec, n); });
    }

    void got(beast::error_code ec, size_t n) {
        if (ec) {
            finish();
            return;
        }
        if (!ws.got_text()) {
            // Binary frames are no part of the protocol.
            if (!forgotten) {
                forgotten = true;
                server->closed(this);
            }
            pending.clear();
            closing = true;
            write_next();
            return;
        }
        const std::string frame = beast::buffers_to_string(in.data());
        in.consume(n);
        // Frames that come after closing is set are read and thrown away; reading goes on because
        // the peer's close frame arrives through it.
        if (!forgotten && !closing) {
            server->received(this, frame);
        }
        read();
    }

    // Starts the next write or, once closing is set and nothing is left to send, the close
    // handshake. writing then stays true, so no write can follow the close frame.
    void write_next() {
        if (writing || done) {
            return;
        }
        if (pending.empty()) {
            if (closing) {
                writing = true;
                ws.async_close(websocket::close_code::normal,
                               [self = this->shared_from_this()](beast::error_code) { self->closed_sent(); });
            }
            return;
        }
        // Whole lines, at most a frame's worth.
        size_t cut = pending.size();
        if (cut > net::MaxFrameBytes) {
            // Cuts just after the last line end that fits: with that line end at index 99, the
            // first 100 bytes go now and the rest waits.
            cut = pending.rfind('\n', net::MaxFrameBytes - 1) + 1;
        }
        // async_write refers to these bytes without copying them, so out must not change until
        // written(); new lines go to pending.
        out = pending.substr(0, cut);
        pending.erase(0, cut);
        writing = true;
        ws.async_write(asio::buffer(out),
                       [self = this->shared_from_this()](beast::error_code ec, size_t) { self->written(ec); });
    }

    void written(beast::error_code ec) {
        writing = false;
        if (ec) {
            finish();
            return;
        }
        write_next();
    }

    void closed_sent() {
        // The read that is waiting ends as the peer answers, or times out.
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    // Ends the connection without a close handshake. Closing the socket makes the operations still
    // pending fail, and their handlers then find done set.
    void drop() {
        finish();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }

    // A failed read and a failed write may both come here; done lets the first one through alone.
    void finish() {
        if (done) {
            return;
        }
        done = true;
        if (!forgotten) {
            forgotten = true;
            server->closed(this);
        }
    }

    websocket::stream<Stream> ws;
    SessionHost* server;
    std::shared_ptr<Ticket> ticket;
    beast::flat_buffer in;
    std::string pending;
    std::string out;
    bool writing;
    bool closing;
    bool forgotten;  // the rooms do not know it (yet, or any more)
    bool done;
};

}  // namespace sessions
