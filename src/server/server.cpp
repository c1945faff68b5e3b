/*
 * Accepts TCP connections on one asio loop, counts them against a total and a per-address limit,
 * and hands each to a plain or a TLS session that reports back through SessionHost. A player's
 * frames go to the rooms, unless the link is being carried to another process, in which case the
 * Redis side takes them. Both call back through RoomHost for time, random bytes and logging, and
 * the rooms also for turns to play. start() has to succeed before the loop runs; SIGINT or SIGTERM
 * then stops the loop and run_server returns 0. The handlers share their state without locks
 * because one thread runs them.
 */
#include "server/server.h"

#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "net/protocol.h"
#include "platform/device.h"
#include "server/rooms.h"
#include "server/sessions.h"
#include "server/shared.h"
#include "server/site.h"

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// MaxConnections is only the starting ceiling: start() lowers connection_limit when the descriptor
// limit leaves less room.
enum {
    MaxConnections = 30000,
    MaxPerAddress = 256,
    TickMs = 200,
    // Rooms played between two looks at the clock.
    PlayBatch = 8,
};
// The longest the relays wait behind the games' play.
const std::chrono::microseconds PlaySlice(300);

// Handlers queued on the context capture this, so the object must stay in place and alive for as
// long as the context runs.
class Server : public RoomHost, public SessionHost {
public:
    Server(asio::io_context& io, const ServerOptions& o)
        : options(o),
          context(io),
          acceptor(io),
          ticker(io),
          signals(io, SIGINT, SIGTERM),
          tls(ssl::context::tls_server),
          secure(!o.tls_cert.empty()),
          site(-1),
          total(0),
          connection_limit(MaxConnections),
          started(std::chrono::steady_clock::now()),
          rooms(this),
          shared(nullptr) {}

    // The body runs before the members are destroyed, so the rooms still exist while Shared frees
    // its Redis connections and links.
    ~Server() override {
        delete shared;
        if (site >= 0) {
            close(site);
        }
    }

    bool start(std::string* why);

    // Counted on the steady clock from construction, so a change of the system time cannot bend
    // timeouts. The value means nothing in another process.
    long long now_ms() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    }
    int time_of_day() override { return static_cast<int>(platform::local_hundredths_now()); }
    void random_bytes(unsigned char* bytes, int count) override {
        int done = 0;
        while (done < count) {
            const ssize_t n = getrandom(bytes + done, static_cast<size_t>(count - done), 0);
            if (n > 0) {
                done += static_cast<int>(n);
            }
        }
    }
    void log(const std::string& line) override {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    bool find_elsewhere(Link* link, const net::Message& first) override {
        return shared != nullptr && shared->find_elsewhere(link, first);
    }
    // True means the code may be used at once, as it is without Redis; false means the verdict
    // comes later through rooms.code_claimed().
    bool claim_code(const std::string& code) override { return shared == nullptr || shared->claim_code(code); }
    void room_closed(const std::string& code) override {
        if (shared != nullptr) {
            shared->room_closed(code);
        }
    }
    // The games are played in slices between the other handlers, so that a
    // relay never waits behind more than one slice of them.
    bool play_later() override {
        // However often the rooms ask, at most one slice is queued. It is posted rather than
        // called, so the rooms may ask in the middle of their own work.
        if (!play_posted) {
            play_posted = true;
            asio::post(context, [this]() { play_slice(); });
        }
        return true;
    }

    // What the sessions share.
    bool counts(const std::string& address) {
        // Both limits are checked before either counter rises, so a refused connection must not be
        // uncounted. With 255 connections an address gets one more; with 256 it is refused.
        if (total >= connection_limit) {
            return false;
        }
        int& n = per_address[address];
        if (n >= MaxPerAddress) {
            if (n == 0) {
                per_address.erase(address);
            }
            return false;
        }
        n++;
        total++;
        return true;
    }
    // Called from the Ticket's destructor, once for each counts() that returned true. Dropping the
    // entry at zero keeps the map to addresses with live connections.
    void uncount(const std::string& address) override {
        total--;
        auto it = per_address.find(address);
        if (it != per_address.end() && --it->second <= 0) {
            per_address.erase(it);
        }
    }
    int site_folder() const override { return site; }
    // A player's connection: the rooms', or carried to another process.
    void opened(Link* link) override { rooms.opened(link); }
    void received(Link* link, const std::string& frame) override {
        // A link starts with the rooms, moves to Shared when find_elsewhere() accepts it, and
        // returns to the rooms if the lookup finds no room. Ownership is therefore asked for each
        // frame rather than remembered.
        if (shared != nullptr && shared->carries(link)) {
            shared->received(link, frame);
        } else {
            rooms.received(link, frame);
        }
    }
    void closed(Link* link) override {
        if (shared != nullptr && shared->carries(link)) {
            shared->closed(link);
        } else {
            rooms.closed(link);
        }
    }

private:
    void accept();
    void tick();
    void play_slice() {
        // Cleared first, or the play_later() below would find a slice still marked as queued and
        // the games would stop.
        play_posted = false;
        const auto began = std::chrono::steady_clock::now();
        while (rooms.play_waiting(PlayBatch) > 0) {
            // The clock is read only after a batch, so a slice can run past PlaySlice by the
            // length of one batch.
            if (std::chrono::steady_clock::now() - began >= PlaySlice) {
                play_later();
                return;
            }
        }
    }

    ServerOptions options;
    asio::io_context& context;
    tcp::acceptor acceptor;
    asio::steady_timer ticker;
    asio::signal_set signals;
    ssl::context tls;
    bool secure;
    int site;
    int total;
    int connection_limit;
    std::unordered_map<std::string, int> per_address;
    std::chrono::steady_clock::time_point started;
    Rooms rooms;
    Shared* shared;
    bool play_posted = false;
};

bool Server::start(std::string* why) {
    if (secure) {
        error_code ec;
        tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        tls.use_certificate_chain_file(options.tls_cert, ec);
        if (ec) {
            *why = options.tls_cert + ": " + ec.message();
            return false;
        }
        // The key is loaded after the certificate, so OpenSSL can also refuse a key that does not
        // belong to it.
        tls.use_private_key_file(options.tls_key, ssl::context::pem, ec);
        if (ec) {
            *why = options.tls_key + ": " + ec.message();
            return false;
        }
    }
    if (!options.site.empty() && !open_site(options.site, &site, why)) {
        return false;
    }
    // As many connections as the system lets this process hold.
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
        // Keeps 64 descriptors back from the connections. A limit of 1024 gives 960 connections,
        // one of 70 would give 6 and is raised to 16, and from 30064 up MaxConnections stands.
        if (files.rlim_cur != RLIM_INFINITY && static_cast<long long>(files.rlim_cur) - 64 < connection_limit) {
            connection_limit = static_cast<int>(std::max<long long>(16, static_cast<long long>(files.rlim_cur) - 64));
        }
    }
    error_code ec;
    // Only a literal IP address passes; a host name is refused, not resolved.
    const asio::ip::address address = asio::ip::make_address(options.host, ec);
    if (ec) {
        *why = "cannot listen on " + options.host + ": not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        *why = "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + ec.message();
        return false;
    }
    if (!options.redis_host.empty()) {
        // Set up before accept(), so the first player can already be looked up elsewhere. On
        // failure the object stays in shared and the destructor frees it.
        shared = new Shared(context, &rooms, this);
        if (!shared->start(options.redis_host, options.redis_port, why)) {
            return false;
        }
    }
    signals.async_wait([this](error_code, int) { context.stop(); });
    accept();
    tick();
    // Read back from the socket, because with port 0 the system picks one.
    const int port = acceptor.local_endpoint().port();
    const std::string host = address.is_v6() ? "[" + options.host + "]" : options.host;
    log(std::string("listening on ") + (secure ? "wss://" : "ws://") + host + ":" + std::to_string(port));
    return true;
}

void Server::accept() {
    // One accept is outstanding at a time, so each path through the handler has to lead to
    // accept() again or the server stops taking connections.
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        if (ec) {
            // Out of descriptors, most likely: wait a little rather than spin.
            auto pause = std::make_shared<asio::steady_timer>(context, std::chrono::milliseconds(100));
            // The handler holds the timer's shared_ptr; without it the timer would be destroyed,
            // and the wait cancelled, on return.
            pause->async_wait([this, pause](error_code) { accept(); });
            return;
        }
        error_code ignored;
        const tcp::endpoint peer = socket.remote_endpoint(ignored);
        const std::string address = peer.address().to_string();
        // A peer that has already gone has no endpoint. The test stops there, before counts(), so
        // nothing needs to be given back.
        if (ignored || !counts(address)) {
            socket.close(ignored);
            accept();
            return;
        }
        socket.set_option(tcp::no_delay(true), ignored);
        // Made only after counts() succeeded, since its destructor takes the count back when the
        // last holder lets go.
        auto ticket = std::make_shared<Ticket>(this, address);
        if (secure) {
            start_secure_session(std::move(socket), tls, this, ticket);
        } else {
            start_plain_session(std::move(socket), this, ticket);
        }
        accept();
    });
}

void Server::tick() {
    rooms.tick();
    if (shared != nullptr) {
        shared->tick();
    }
    // Armed after the work, so ticks are TickMs plus the work apart and never pile up.
    ticker.expires_after(std::chrono::milliseconds(TickMs));
    ticker.async_wait([this](error_code ec) {
        if (!ec) {
            tick();
        }
    });
}

}  // namespace

int run_server(const ServerOptions& options) {
    // A peer gone while we write is an error of that write, not a signal.
    signal(SIGPIPE, SIG_IGN);
    // Declared before the server, which keeps a reference to it, and so destroyed after it.
    asio::io_context context(1);
    Server server(context, options);
    std::string why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "brixel-ai-server: %s\n", why.c_str());
        return 1;
    }
    context.run();
    return 0;
}
