/*
 * Runs a WebSocket client connection, plain or over TLS, on a network thread of its own.
 * Connecting goes through a chain of completion handlers: resolve, TCP connect, TLS handshake if
 * asked for, WebSocket upgrade, then a loop of reads beside a chain of single writes. The game's
 * calls touch the shared queues and state under one mutex and post the socket work to the
 * io_context. An eventfd and a flag tell the game that there is something to fetch. Errors and
 * closes end in fail(), which keeps the first reason.
 */
#include "websocket.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

const auto ConnectTimeout = std::chrono::seconds(10);
// A server not heard from for this long is lost; a ping goes at half of it,
// so a quiet one that is there answers in time.
const auto IdleTimeout = std::chrono::seconds(6);
const std::size_t LargestFrame = 1 << 20;
// A close still under way when the game is done with the link gets this long.
const auto CloseWait = std::chrono::milliseconds(1500);

using PlainSocket = websocket::stream<beast::tcp_stream>;
using SecureSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// The connection itself, on its own thread. The game lets go of it at once
// when done with it (release); a close still under way goes on without the
// game and ends the thread, which then deletes the session.
class Session {
public:
    Session(const LinkAddress& a, const std::string& ca_file)
        : address(a),
          text(link_address_text(a)),
          tls_context(ssl::context::tls_client),
          resolver(io),
          stop_timer(io),
          is_open(false),
          writing(false),
          closing(false),
          shown_state(LinkConnecting),
          finished(false),
          news(false),
          event_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        std::string why;
        // A failure here starts no thread, so finished is set at once: release() then deletes the
        // session itself, and the game reads the reason through error().
        if (address.tls && !prepare_tls(ca_file, &why)) {
            shown_state = LinkClosed;
            shown_error = why;
            finished = true;
            wake();
            return;
        }
        if (address.tls) {
            secure.reset(new SecureSocket(io, tls_context));
        } else {
            plain.reset(new PlainSocket(io));
        }
        // The resolve is queued before the thread starts, because io.run() returns as soon as it
        // has no work.
        resolver.async_resolve(address.host, std::to_string(address.port),
                               [this](error_code ec, tcp::resolver::results_type found) { resolved(ec, found); });
        worker = std::thread([this] { run(); });
    }

    // The game is done with the session: what is queued is sent and the
    // connection closed, for at most CloseWait, without waiting here.
    void release() {
        bool done_already = false;
        {
            // Under the lock the thread cannot end meanwhile: what is posted
            // here runs, or goes with the session the thread deletes.
            std::lock_guard<std::mutex> hold(lock);
            done_already = finished;
            if (!done_already) {
                if (!closing_asked) {
                    closing_asked = true;
                    asio::post(io, [this] { begin_closing(); });
                }
                // The timer is started from a posted handler because the network thread uses it
                // too. If fail() cancels the wait, ec is set and the loop is left to run out by
                // itself.
                asio::post(io, [this] {
                    stop_timer.expires_after(CloseWait);
                    stop_timer.async_wait([this](error_code ec) {
                        if (!ec) {
                            io.stop();
                        }
                    });
                });
                // Deleting a session whose worker is still joinable would end the program, so the
                // thread is detached before run() can see orphaned. Once the lock is free the
                // session may be gone; only the local done_already is read after it.
                worker.detach();
                orphaned = true;
            }
        }
        if (done_already) {
            if (worker.joinable()) {
                worker.join();
            }
            delete this;
        }
    }

    void send(const std::string& frame) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // Frames offered after a close are dropped without an error; those sent while still
            // connecting wait in outgoing until upgraded() starts writing.
            if (finished || closing_asked) {
                return;
            }
            outgoing.push_back(frame);
        }
        asio::post(io, [this] { write_next(); });
    }

    // Takes the oldest frame and never waits for one. fail() leaves incoming alone, so frames that
    // came before the link was lost can still be fetched once state() says closed.
    bool receive(std::string* frame) {
        std::lock_guard<std::mutex> hold(lock);
        if (incoming.empty()) {
            return false;
        }
        *frame = incoming.front();
        incoming.pop_front();
        return true;
    }

    LinkState state() {
        std::lock_guard<std::mutex> hold(lock);
        return shown_state;
    }

    std::string error() {
        std::lock_guard<std::mutex> hold(lock);
        return shown_error;
    }

    void close() {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (closing_asked || finished) {
                return;
            }
            closing_asked = true;
        }
        asio::post(io, [this] { begin_closing(); });
    }

    bool take_news() {
        uint64_t count = 0;
        // The eventfd is emptied before the flag: in the other order a wake between the two steps
        // would be drained while news stays true, and a poll on the descriptor would sleep through
        // it. One read takes all wakes so far: three of them give a count of 3 and leave 0.
        const ssize_t ignored = read(event_fd, &count, sizeof(count));
        (void)ignored;
        return news.exchange(false);
    }

    int wake_fd() { return event_fd; }

private:
    // Private, so that a session ends only through the delete in release() or run(). The
    // descriptor given out by wake_fd() is closed with it.
    ~Session() {
        if (event_fd >= 0) {
            ::close(event_fd);
        }
    }

    bool prepare_tls(const std::string& ca_file, std::string* why) {
        error_code ec;
        tls_context.set_default_verify_paths(ec);
        // A given file adds to the system's default authorities instead of replacing them.
        if (!ca_file.empty()) {
            tls_context.load_verify_file(ca_file, ec);
            if (ec) {
                *why = "cannot read the certificate authority file " + ca_file + ": " + ec.message();
                return false;
            }
        }
        tls_context.set_verify_mode(ssl::verify_peer);
        return true;
    }

    void run() {
        io.run();
        bool orphan = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
            orphan = orphaned;
        }
        if (orphan) {
            delete this;
        }
    }

    beast::tcp_stream& tcp_layer() {
        return secure ? beast::get_lowest_layer(*secure) : beast::get_lowest_layer(*plain);
    }

    void resolved(error_code ec, const tcp::resolver::results_type& found) {
        if (ec) {
            fail("cannot find the server " + address.host + ": " + ec.message());
            return;
        }
        // One deadline of 10 s covers the TCP connect and the TLS handshake together, since it is
        // not renewed in between; the WebSocket handshake later gets 10 s of its own.
        tcp_layer().expires_after(ConnectTimeout);
        tcp_layer().async_connect(found, [this](error_code e, const tcp::endpoint&) { connected(e); });
    }

    void connected(error_code ec) {
        if (ec) {
            fail("cannot reach the server at " + text + ": " + ec.message());
            return;
        }
        if (!secure) {
            upgrade();
            return;
        }
        beast::ssl_stream<beast::tcp_stream>& layer = secure->next_layer();
        // The name the certificate must carry, and the one the server picks
        // its certificate by.
        SSL_set_tlsext_host_name(layer.native_handle(), address.host.c_str());
        layer.set_verify_callback(ssl::host_name_verification(address.host));
        layer.async_handshake(ssl::stream_base::client, [this](error_code e) { secured(e); });
    }

    void secured(error_code ec) {
        if (ec) {
            fail("no secure connection to " + text + ": " + ec.message());
            return;
        }
        upgrade();
    }

    void upgrade() {
        // From here the WebSocket stream keeps time itself; the TCP deadline, left running, would
        // cut off a working link.
        tcp_layer().expires_never();
        websocket::stream_base::timeout timeouts;
        timeouts.handshake_timeout = ConnectTimeout;
        timeouts.idle_timeout = IdleTimeout;
        timeouts.keep_alive_pings = true;
        const bool v6 = address.host.find(':') != std::string::npos;
        // A literal IPv6 address needs brackets to keep its colons apart from the port's: ::1 with
        // port 8080 becomes [::1]:8080.
        const std::string host = (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
        auto handler = [this](error_code e) { upgraded(e); };
        if (secure) {
            secure->set_option(timeouts);
            secure->read_message_max(LargestFrame);
            secure->async_handshake(host, address.path, handler);
        } else {
            plain->set_option(timeouts);
            plain->read_message_max(LargestFrame);
            plain->async_handshake(host, address.path, handler);
        }
    }

    void upgraded(error_code ec) {
        if (ec) {
            fail("the server at " + text + " did not take the connection: " + ec.message());
            return;
        }
        is_open = true;
        {
            std::lock_guard<std::mutex> hold(lock);
            shown_state = LinkOpen;
        }
        wake();
        read_next();
        write_next();
    }

    void read_next() {
        auto handler = [this](error_code e, std::size_t) { got(e); };
        if (secure) {
            secure->async_read(buffer, handler);
        } else {
            plain->async_read(buffer, handler);
        }
    }

    void got(error_code ec) {
        if (ec) {
            if (ec == websocket::error::closed) {
                const std::string reason(secure ? secure->reason().reason.c_str() : plain->reason().reason.c_str());
                fail(reason.empty() ? "the server closed the connection"
                                    : "the server closed the connection: " + reason);
            } else if (ec == beast::error::timeout) {
                fail("the server did not answer for " + std::to_string(IdleTimeout.count()) + " s");
            } else {
                fail("lost the server: " + ec.message());
            }
            return;
        }
        const std::string frame = beast::buffers_to_string(buffer.data());
        // async_read appends to the buffer, so without this the next frame would begin with the
        // bytes of this one.
        buffer.consume(buffer.size());
        {
            std::lock_guard<std::mutex> hold(lock);
            incoming.push_back(frame);
        }
        wake();
        read_next();
    }

    // Beast allows one write at a time, so a finished write starts the next, and a call during one
    // returns at once. With A and B queued, A goes out, written() comes back here for B, and the
    // third pass finds the queue empty and, if closing is set, starts the close.
    void write_next() {
        if (!is_open || writing) {
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            if (outgoing.empty()) {
                if (closing) {
                    // Called with the lock held, which works because async_close never runs its
                    // handler from within the call: that handler is fail(), which takes the same
                    // lock.
                    finish_closing();
                }
                return;
            }
            current = outgoing.front();
            outgoing.pop_front();
        }
        writing = true;
        auto handler = [this](error_code e, std::size_t) { written(e); };
        if (secure) {
            secure->text(true);
            secure->async_write(asio::buffer(current), handler);
        } else {
            plain->text(true);
            plain->async_write(asio::buffer(current), handler);
        }
    }

    void written(error_code ec) {
        writing = false;
        if (ec) {
            fail("lost the server: " + ec.message());
            return;
        }
        write_next();
    }

    // What was queued goes first; a link still connecting just stops.
    void begin_closing() {
        closing = true;
        if (!is_open) {
            fail("closed");
            return;
        }
        write_next();
    }

    void finish_closing() {
        auto handler = [this](error_code) { fail("closed"); };
        if (secure) {
            secure->async_close(websocket::close_code::normal, handler);
        } else {
            plain->async_close(websocket::close_code::normal, handler);
        }
    }

    // Ends the link from whatever step it is in. Closing the socket makes pending operations
    // complete with errors, and their handlers may call this again; the first reason stays, so an
    // aborted write does not replace the reason the server gave for closing. With no work left,
    // io.run() returns and the thread ends.
    void fail(const std::string& why) {
        is_open = false;
        resolver.cancel();
        stop_timer.cancel();
        error_code ignored;
        tcp_layer().socket().close(ignored);
        {
            std::lock_guard<std::mutex> hold(lock);
            if (shown_state != LinkClosed) {
                shown_state = LinkClosed;
                shown_error = why;
            }
        }
        wake();
    }

    void wake() {
        news = true;
        const uint64_t one = 1;
        const ssize_t ignored = write(event_fd, &one, sizeof(one));
        (void)ignored;
    }

    const LinkAddress address;
    const std::string text;
    asio::io_context io;
    ssl::context tls_context;
    tcp::resolver resolver;
    asio::steady_timer stop_timer;
    std::unique_ptr<PlainSocket> plain;
    std::unique_ptr<SecureSocket> secure;
    beast::flat_buffer buffer;
    // The frame being written. asio::buffer only points at its bytes, so it must stay unchanged
    // until written() runs.
    std::string current;
    // The network thread's own.
    bool is_open;
    bool writing;
    bool closing;
    // Shared with the game's thread, under the lock.
    std::mutex lock;
    std::deque<std::string> incoming;
    std::deque<std::string> outgoing;
    LinkState shown_state;
    std::string shown_error;
    bool closing_asked = false;
    bool finished;
    bool orphaned = false;
    std::atomic<bool> news;
    int event_fd;
    std::thread worker;
};

// Hands the game's calls to a session that may outlive it: the destructor releases the session
// instead of deleting it, so a close under way does not hold up the game.
class WebSocketLink : public ServerLink {
public:
    WebSocketLink(const LinkAddress& address, const std::string& ca_file) : session(new Session(address, ca_file)) {}
    ~WebSocketLink() override { session->release(); }
    void send(const std::string& frame) override { session->send(frame); }
    bool receive(std::string* frame) override { return session->receive(frame); }
    LinkState state() override { return session->state(); }
    std::string error() override { return session->error(); }
    void close() override { session->close(); }
    bool take_news() override { return session->take_news(); }
    int wake_fd() override { return session->wake_fd(); }

private:
    Session* session;
};

}  // namespace

// The caller owns the link, which comes back without waiting for the connection. A certificate
// authority file that cannot be read shows as LinkClosed with an error text, not as a null
// pointer.
ServerLink* create_websocket_link(const LinkAddress& address, const std::string& ca_file) {
    return new WebSocketLink(address, ca_file);
}

}  // namespace platform
