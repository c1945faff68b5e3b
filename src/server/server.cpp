#include "server/server.h"

#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "net/protocol.h"
#include "platform/device.h"
#include "server/rooms.h"
#include "server/shared.h"
#include "server/site.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Plain = beast::tcp_stream;
using Secure = beast::ssl_stream<beast::tcp_stream>;

namespace {

enum {
    MaxConnections = 30000,
    MaxPerAddress = 256,
    // A peer that reads nothing while this much waits for it is dropped.
    MaxPending = 256 * 1024,
    TickMs = 200,
    // Rooms played between two looks at the clock.
    PlayBatch = 8,
};
// The longest the relays wait behind the games' play.
const std::chrono::microseconds PlaySlice(300);
const std::chrono::seconds FirstRequest(5), NextRequest(15), Handshake(5), PlayIdle(6);

const char ServerName[] = "brixel-ai-server";

class Server;

// One connection counted against the limits, as long as it lives.
class Ticket {
public:
    Ticket(Server* s, const std::string& a);
    ~Ticket();
    const std::string& address() const { return from; }

private:
    Server* server;
    std::string from;
};

class Server : public RoomHost {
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

    ~Server() override {
        delete shared;
        if (site >= 0) {
            close(site);
        }
    }

    bool start(std::string* why);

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
    bool claim_code(const std::string& code) override { return shared == nullptr || shared->claim_code(code); }
    void room_closed(const std::string& code) override {
        if (shared != nullptr) {
            shared->room_closed(code);
        }
    }
    // The games are played in slices between the other handlers, so that a
    // relay never waits behind more than one slice of them.
    bool play_later() override {
        if (!play_posted) {
            play_posted = true;
            asio::post(context, [this]() { play_slice(); });
        }
        return true;
    }

    // What the sessions share.
    bool counts(const std::string& address) {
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
    void uncount(const std::string& address) {
        total--;
        auto it = per_address.find(address);
        if (it != per_address.end() && --it->second <= 0) {
            per_address.erase(it);
        }
    }
    int site_folder() const { return site; }
    // A player's connection: the rooms', or carried to another process.
    void opened(Link* link) { rooms.opened(link); }
    void received(Link* link, const std::string& frame) {
        if (shared != nullptr && shared->carries(link)) {
            shared->received(link, frame);
        } else {
            rooms.received(link, frame);
        }
    }
    void closed(Link* link) {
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
        play_posted = false;
        const auto began = std::chrono::steady_clock::now();
        while (rooms.play_waiting(PlayBatch) > 0) {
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

Ticket::Ticket(Server* s, const std::string& a) : server(s), from(a) {}
Ticket::~Ticket() { server->uncount(from); }

// A player's WebSocket at /play, a Link of the rooms.
template <class Stream>
class PlaySession : public Link, public std::enable_shared_from_this<PlaySession<Stream>> {
public:
    PlaySession(Stream&& stream, Server* s, std::shared_ptr<Ticket> t)
        : ws(std::move(stream)), server(s), ticket(t), writing(false), closing(false), forgotten(true), done(false) {}

    void run(http::request<http::string_body> request) {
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

    void send(const std::string& lines) override {
        if (closing || done) {
            return;
        }
        pending += lines;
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
        if (!forgotten && !closing) {
            server->received(this, frame);
        }
        read();
    }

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
            cut = pending.rfind('\n', net::MaxFrameBytes - 1) + 1;
        }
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

    void drop() {
        finish();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }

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
    Server* server;
    std::shared_ptr<Ticket> ticket;
    beast::flat_buffer in;
    std::string pending;
    std::string out;
    bool writing;
    bool closing;
    bool forgotten;  // the rooms do not know it (yet, or any more)
    bool done;
};

// The path of a request target, its query left off.
std::string path_of(beast::string_view target) {
    const std::string t(target);
    return t.substr(0, t.find('?'));
}

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(Stream&& s, Server* sv, std::shared_ptr<Ticket> t)
        : stream(std::move(s)), server(sv), ticket(t), first(true) {}

    void run();

    void read() {
        parser.emplace();
        parser->header_limit(8 * 1024);
        parser->body_limit(1024);
        beast::get_lowest_layer(stream).expires_after(first ? FirstRequest : NextRequest);
        http::async_read(stream, buffer, *parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) { self->got(ec); });
    }

private:
    void got(beast::error_code ec) {
        if (ec) {
            if (ec == http::error::header_limit || ec == http::error::body_limit) {
                answer_text(http::status::payload_too_large, "too large\n", false);
                return;
            }
            shut();
            return;
        }
        first = false;
        http::request<http::string_body> request = parser->release();
        if (websocket::is_upgrade(request) && path_of(request.target()) == "/play") {
            std::make_shared<PlaySession<Stream>>(std::move(stream), server, ticket)->run(std::move(request));
            return;
        }
        respond(request);
    }

    void respond(const http::request<http::string_body>& request) {
        const bool keep = request.keep_alive();
        head = request.method() == http::verb::head;
        if (request.method() != http::verb::get && !head) {
            http::response<http::string_body> r{http::status::method_not_allowed, 11};
            r.set(http::field::allow, "GET, HEAD");
            answer(std::move(r), "only GET and HEAD\n", keep);
            return;
        }
        const std::string path = path_of(request.target());
        if (path == "/healthz") {
            answer_text(http::status::ok, "ok\n", keep);
            return;
        }
        if (path == "/play") {
            http::response<http::string_body> r{http::status::upgrade_required, 11};
            r.set(http::field::upgrade, "websocket");
            answer(std::move(r), "a WebSocket is spoken here\n", keep);
            return;
        }
        SiteFile file;
        const int status = server->site_folder() < 0 ? 404 : find_site_file(server->site_folder(), path, &file);
        if (status == 400) {
            answer_text(http::status::bad_request, "not a path of this site\n", keep);
            return;
        }
        if (status != 200) {
            answer_text(http::status::not_found, "not found\n", keep);
            return;
        }
        if (head) {
            close(file.fd);
            auto h = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
            decorate(h.get(), file.type, keep);
            h->content_length(file.size);
            send(h);
            return;
        }
        beast::file body_file;
        body_file.native_handle(file.fd);
        http::file_body::value_type body;
        beast::error_code ec;
        body.reset(std::move(body_file), ec);
        if (ec) {
            answer_text(http::status::internal_server_error, "cannot read it\n", keep);
            return;
        }
        auto r = std::make_shared<http::response<http::file_body>>(
            std::piecewise_construct, std::make_tuple(std::move(body)), std::make_tuple(http::status::ok, 11));
        decorate(r.get(), file.type, keep);
        r->content_length(file.size);
        send(r);
    }

    template <class Body>
    void decorate(http::response<Body>* r, const std::string& type, bool keep) {
        r->set(http::field::server, ServerName);
        r->set(http::field::content_type, type);
        r->set(http::field::cache_control, "no-cache");
        r->set("X-Content-Type-Options", "nosniff");
        r->keep_alive(keep);
    }

    void answer_text(http::status status, const std::string& text, bool keep) {
        answer(http::response<http::string_body>{status, 11}, text, keep);
    }

    void answer(http::response<http::string_body> r, const std::string& text, bool keep) {
        decorate(&r, "text/plain; charset=utf-8", keep);
        if (!head) {
            r.body() = text;
        }
        auto shared = std::make_shared<http::response<http::string_body>>(std::move(r));
        shared->content_length(text.size());
        send(shared);
    }

    template <class Response>
    void send(std::shared_ptr<Response> r) {
        http::async_write(stream, *r, [self = this->shared_from_this(), r](beast::error_code ec, size_t) {
            if (ec || !r->keep_alive()) {
                self->shut();
                return;
            }
            self->read();
        });
    }

    void shut() {
        beast::error_code ignored;
        beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    Stream stream;
    Server* server;
    std::shared_ptr<Ticket> ticket;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    bool first;
    bool head = false;
};

template <>
void HttpSession<Plain>::run() {
    read();
}

template <>
void HttpSession<Secure>::run() {
    beast::get_lowest_layer(stream).expires_after(Handshake);
    stream.async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            return;
        }
        self->read();
    });
}

bool Server::start(std::string* why) {
    if (secure) {
        beast::error_code ec;
        tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        tls.use_certificate_chain_file(options.tls_cert, ec);
        if (ec) {
            *why = options.tls_cert + ": " + ec.message();
            return false;
        }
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
        if (files.rlim_cur != RLIM_INFINITY && static_cast<long long>(files.rlim_cur) - 64 < connection_limit) {
            connection_limit = static_cast<int>(std::max<long long>(16, static_cast<long long>(files.rlim_cur) - 64));
        }
    }
    beast::error_code ec;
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
        shared = new Shared(context, &rooms, this);
        if (!shared->start(options.redis_host, options.redis_port, why)) {
            return false;
        }
    }
    signals.async_wait([this](beast::error_code, int) { context.stop(); });
    accept();
    tick();
    const int port = acceptor.local_endpoint().port();
    const std::string host = address.is_v6() ? "[" + options.host + "]" : options.host;
    log(std::string("listening on ") + (secure ? "wss://" : "ws://") + host + ":" + std::to_string(port));
    return true;
}

void Server::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Out of descriptors, most likely: wait a little rather than spin.
            auto pause = std::make_shared<asio::steady_timer>(context, std::chrono::milliseconds(100));
            pause->async_wait([this, pause](beast::error_code) { accept(); });
            return;
        }
        beast::error_code ignored;
        const tcp::endpoint peer = socket.remote_endpoint(ignored);
        const std::string address = peer.address().to_string();
        if (ignored || !counts(address)) {
            socket.close(ignored);
            accept();
            return;
        }
        socket.set_option(tcp::no_delay(true), ignored);
        auto ticket = std::make_shared<Ticket>(this, address);
        if (secure) {
            std::make_shared<HttpSession<Secure>>(Secure(std::move(socket), tls), this, ticket)->run();
        } else {
            std::make_shared<HttpSession<Plain>>(Plain(std::move(socket)), this, ticket)->run();
        }
        accept();
    });
}

void Server::tick() {
    rooms.tick();
    if (shared != nullptr) {
        shared->tick();
    }
    ticker.expires_after(std::chrono::milliseconds(TickMs));
    ticker.async_wait([this](beast::error_code ec) {
        if (!ec) {
            tick();
        }
    });
}

}  // namespace

int run_server(const ServerOptions& options) {
    // A peer gone while we write is an error of that write, not a signal.
    signal(SIGPIPE, SIG_IGN);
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
