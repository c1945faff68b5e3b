// Scenarios for the room server's check (tests/system/server_check.sh):
// scripted clients on loopback that play games against each other through
// the server, with the window's and the page's own core (OnlineMatch), and check what the
// server announces against the headless twin's replay of the same streams,
// and that bad clients close only their own connections.
//
//   room_check SCENARIO URL [URL2] [CA-FILE]
//
// Every scenario is bounded in time and in the connections it makes, and
// prints one line per finding; the exit status is 0 when all held.
#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "net/protocol.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/replay.h"
#include "shell/games.h"
#include "shell/gamescreen.h"
#include "shell/online_match.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

int failures = 0;

void fail(const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
    failures++;
}

void note(const std::string& what) {
    std::printf("ok: %s\n", what.c_str());
    std::fflush(stdout);
}

void expect(bool holds, const std::string& what) {
    if (holds) {
        note(what);
    } else {
        fail(what);
    }
}

long long ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct Url {
    bool secure;
    std::string host;
    std::string port;
};

bool read_url(const std::string& text, Url* url) {
    std::string rest;
    if (text.compare(0, 5, "ws://") == 0) {
        url->secure = false;
        rest = text.substr(5);
    } else if (text.compare(0, 6, "wss://") == 0) {
        url->secure = true;
        rest = text.substr(6);
    } else {
        return false;
    }
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    url->host = rest.substr(0, colon);
    url->port = rest.substr(colon + 1);
    if (!url->host.empty() && url->host[0] == '[') {
        url->host = url->host.substr(1, url->host.size() - 2);
    }
    return true;
}

// What the scenarios share: the loop, TLS, where the server is.
struct Env {
    asio::io_context io;
    ssl::context tls{ssl::context::tls_client};
    Url url;
    Url url2;
    Clock::time_point began = Clock::now();
};

// A WebSocket to /play.
class Socket {
public:
    virtual ~Socket() {}
    virtual void send(const std::string& frame) = 0;
    // Ends the connection at once, as a killed client's does.
    virtual void drop() = 0;
    std::function<void()> on_open;
    std::function<void(const std::string&)> on_frame;
    std::function<void(const std::string&)> on_end;
    bool open = false;
    bool ended = false;
};

template <class Stream>
class WebSocket : public Socket, public std::enable_shared_from_this<WebSocket<Stream>> {
public:
    WebSocket(Env& e, Stream&& s, const Url& u, const std::string& from)
        : env(e), ws(std::move(s)), url(u), source(from), writing(false) {}

    void start() {
        auto self = this->shared_from_this();
        tcp::resolver resolver(env.io);
        beast::error_code ec;
        const auto found = resolver.resolve(url.host, url.port, ec);
        if (ec || found.empty()) {
            finish("cannot resolve " + url.host);
            return;
        }
        const tcp::endpoint to = *found.begin();
        tcp::socket& socket = beast::get_lowest_layer(ws).socket();
        socket.open(to.protocol(), ec);
        if (!source.empty()) {
            socket.bind(tcp::endpoint(asio::ip::make_address(source), 0), ec);
        }
        if (ec) {
            finish("cannot bind: " + ec.message());
            return;
        }
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(5));
        socket.async_connect(to, [self](beast::error_code e) { self->connected(e); });
    }

    void send(const std::string& frame) override {
        if (ended) {
            return;
        }
        queue.push_back(frame);
        write_next();
    }

    void drop() override {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        finish("dropped");
    }

private:
    void connected(beast::error_code ec);
    void handshake() {
        auto self = this->shared_from_this();
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws.async_handshake(url.host, "/play", [self](beast::error_code e) {
            if (e) {
                self->finish("handshake: " + e.message());
                return;
            }
            self->open = true;
            if (self->on_open) {
                self->on_open();
            }
            self->read();
        });
    }
    void read() {
        auto self = this->shared_from_this();
        ws.async_read(in, [self](beast::error_code e, size_t) {
            if (e) {
                self->finish(e.message());
                return;
            }
            const std::string frame = beast::buffers_to_string(self->in.data());
            self->in.consume(self->in.size());
            if (self->on_frame) {
                self->on_frame(frame);
            }
            self->read();
        });
    }
    void write_next() {
        if (writing || queue.empty() || !open || ended) {
            return;
        }
        writing = true;
        current = queue.front();
        queue.erase(queue.begin());
        auto self = this->shared_from_this();
        ws.text(true);
        ws.async_write(asio::buffer(current), [self](beast::error_code e, size_t) {
            self->writing = false;
            if (e) {
                self->finish(e.message());
                return;
            }
            self->write_next();
        });
    }
    void finish(const std::string& why) {
        if (ended) {
            return;
        }
        ended = true;
        if (on_end) {
            on_end(why);
        }
    }

    Env& env;
    websocket::stream<Stream> ws;
    Url url;
    std::string source;
    beast::flat_buffer in;
    std::vector<std::string> queue;
    std::string current;
    bool writing;
};

template <>
void WebSocket<beast::tcp_stream>::connected(beast::error_code ec) {
    if (ec) {
        finish("connect: " + ec.message());
        return;
    }
    beast::get_lowest_layer(ws).expires_never();
    handshake();
}

template <>
void WebSocket<beast::ssl_stream<beast::tcp_stream>>::connected(beast::error_code ec) {
    if (ec) {
        finish("connect: " + ec.message());
        return;
    }
    SSL_set_tlsext_host_name(ws.next_layer().native_handle(), url.host.c_str());
    auto self = shared_from_this();
    ws.next_layer().async_handshake(ssl::stream_base::client, [self](beast::error_code e) {
        if (e) {
            self->finish("TLS: " + e.message());
            return;
        }
        beast::get_lowest_layer(self->ws).expires_never();
        self->handshake();
    });
}

std::shared_ptr<Socket> connect(Env& env, const Url& url, const std::string& source) {
    if (url.secure) {
        auto s = std::make_shared<WebSocket<beast::ssl_stream<beast::tcp_stream>>>(
            env, beast::ssl_stream<beast::tcp_stream>(env.io, env.tls), url, source);
        asio::post(env.io, [s]() { s->start(); });
        return s;
    }
    auto s = std::make_shared<WebSocket<beast::tcp_stream>>(env, beast::tcp_stream(env.io), url, source);
    asio::post(env.io, [s]() { s->start(); });
    return s;
}

// How a scripted player plays.
enum Style {
    Drops,   // moves, turns and drops: a game of some seconds
    Drifts,  // moves and turns only: the pieces fall by themselves
    Smart,   // the computer opponent's steering, quickly: rows cleared
};

// A scripted client: the game's OnlineMatch on a WebSocket, keys from a seeded
// script at the game's own moments.
class Player {
public:
    Player(Env& e, const Url& u, const std::string& from, unsigned seed, Style s)
        : env(e),
          url(u),
          source(from),
          random(seed),
          style(s),
          started(false),
          quit_at(-1),
          cheat_at(-1),
          cheated(false),
          sent_through(-1),
          dropped(false) {}

    void open() {
        first = match.open_message();
        plug();
    }
    void join(const std::string& code) {
        first = match.join_message(code);
        plug();
    }
    // Loses the connection at once; the game goes on here.
    void drop() {
        dropped = true;
        socket->drop();
    }
    void come_back() {
        dropped = false;
        first = match.back_message();
        plug();
    }

    // Every few milliseconds: keys at their moments, the game's passes,
    // what is to be sent.
    void tick() {
        if (!started) {
            return;
        }
        const int now = static_cast<int>(ms_since(start_time) / 10);
        if (match.phase() != OnlineMatch::Playing) {
            flush(now);
            return;
        }
        if (quit_at >= 0 && now >= quit_at) {
            match.key(now, 'q');
            quit_at = -1;
        } else if (now >= next_key) {
            for (int b : bytes()) {
                match.key(now, b);
            }
            next_key = now + (style == Smart ? 4 : 5 + static_cast<int>(random() % (style == Drops ? 25 : 60)));
        }
        match.advance(now);
        flush(now);
    }

    OnlineMatch match{false};
    std::shared_ptr<Socket> socket;
    std::string ended_why;
    Env& env;
    Url url;
    std::string source;
    std::mt19937 random;
    Style style;
    bool started;
    Clock::time_point start_time;
    int next_key = 20;
    int quit_at;
    int cheat_at;
    bool cheated;
    // The friend's keys: when each arrived here after it was read there.
    std::vector<long long> arrivals;
    int sent_through;
    bool dropped;

private:
    std::vector<int> bytes() {
        if (style == Smart) {
            return steered();
        }
        static const int Arrows[] = {75, 77, 72, 80};
        const int pick = static_cast<int>(random() % 10);
        if (pick < 5) {
            return {0, Arrows[random() % 4]};
        }
        if (pick < 7 || style == Drifts) {
            return {'x'};
        }
        return {' '};
    }

    // The computer's command for the own field, with this player's own
    // target (the computer keeps one for every game it plays).
    std::vector<int> steered() {
        const int16_t x = DesiredX, rot = DesiredRot, pieces = DesiredPieces;
        DesiredX = target_x;
        DesiredRot = target_rot;
        DesiredPieces = target_pieces;
        const int command = AI(match.own_game()->player());
        target_x = DesiredX;
        target_rot = DesiredRot;
        target_pieces = DesiredPieces;
        DesiredX = x;
        DesiredRot = rot;
        DesiredPieces = pieces;
        switch (command) {
            case 0:
                return {0, 75};
            case 1:
                return {0, 77};
            case 3:
                return {'x'};
            case 5:
                return {' '};
            default:
                return {};
        }
    }
    int16_t target_x = 777, target_rot = 0, target_pieces = 0;

    void plug() {
        socket = connect(env, url, source);
        const std::string hello = first;
        Socket* s = socket.get();
        socket->on_open = [s, hello]() { s->send(hello); };
        socket->on_frame = [this](const std::string& frame) { got(frame); };
        socket->on_end = [this](const std::string& why) { ended_why = why; };
    }

    void got(const std::string& frame) {
        const bool was_playing = match.phase() == OnlineMatch::Playing;
        match.receive(frame);
        if (!was_playing && match.phase() == OnlineMatch::Playing && !started) {
            started = true;
            start_time = Clock::now();
        }
        // When the friend's keys show here, against the game's clock.
        if (started) {
            const long long now = ms_since(start_time) / 10;
            std::istringstream lines(frame);
            std::string line;
            while (std::getline(lines, line)) {
                if (line.compare(0, 2, "k ") == 0) {
                    arrivals.push_back(now - std::atoll(line.c_str() + 2));
                }
            }
        }
    }

    void flush(int now) {
        for (std::string frame = match.take_outgoing(now); !frame.empty(); frame = match.take_outgoing(now)) {
            if (cheat_at >= 0 && now >= cheat_at && !cheated) {
                frame = claim_a_row(frame);
            }
            if (dropped) {
                continue;
            }
            note_through(frame);
            socket->send(frame);
        }
    }

    // The first check after cheat_at shows a row cleared that never was.
    std::string claim_a_row(const std::string& frame) {
        std::istringstream lines(frame);
        std::string line, out;
        while (std::getline(lines, line)) {
            net::Message m;
            std::string why;
            if (!cheated && net::parse_message(line, &m, &why) && m.kind == net::Check) {
                CPlayer claimed = match.own_game()->player();
                claimed.PlayField.Score += 100;
                claimed.PlayField.NumLines += 1;
                m.score = static_cast<int>(claimed.PlayField.Score);
                m.lines = claimed.PlayField.NumLines;
                m.hash = GameHash(claimed);
                line = net::format_message(m);
                line.pop_back();
                cheated = true;
            }
            out += line + "\n";
        }
        return out;
    }

    // Where the stream the server has is whole through.
    void note_through(const std::string& frame) {
        std::istringstream lines(frame);
        std::string line;
        while (std::getline(lines, line)) {
            net::Message m;
            std::string why;
            if (!net::parse_message(line, &m, &why)) {
                continue;
            }
            if (m.kind == net::Through || m.kind == net::Check) {
                sent_through = std::max(sent_through, m.at);
            } else if (net::event_count(m) > 0) {
                sent_through = std::max(sent_through, m.at - 1);
            }
        }
    }

    std::string first;
};

// Runs the loop, ticking the players, until done() or the deadline.
bool run_until(Env& env, std::vector<Player*> players, std::function<bool()> done, long long deadline_ms) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(deadline_ms);
    asio::steady_timer timer(env.io);
    bool finished = false;
    std::function<void()> step = [&]() {
        for (Player* p : players) {
            p->tick();
        }
        if (done() || Clock::now() >= until) {
            finished = done();
            env.io.stop();
            return;
        }
        timer.expires_after(std::chrono::milliseconds(3));
        timer.async_wait([&](beast::error_code) { step(); });
    };
    asio::post(env.io, step);
    env.io.restart();
    env.io.run();
    return finished;
}

// Over with the server's results heard (a client that ended the game itself
// is Over a little before they come), or failed.
bool over_or_failed(const OnlineMatch& m) {
    return (m.phase() == OnlineMatch::Over && m.server_results_heard()) || m.phase() == OnlineMatch::Failed;
}

// A room opened by one player and joined by the other.
bool pair(Env& env, Player& one, Player& two, const Url& join_url) {
    one.open();
    if (!run_until(
            env, {&one}, [&]() { return one.match.phase() != OnlineMatch::Asking; }, 5000) ||
        one.match.phase() != OnlineMatch::Waiting) {
        fail("open a room: " + one.match.failure() + " " + one.ended_why);
        return false;
    }
    const std::string code = one.match.code();
    expect(net::valid_code(code), "a room opened with a code of six letters: " + code);
    two.url = join_url;
    two.join(code);
    const bool started = run_until(
        env, {&one, &two}, [&]() { return one.started && two.started; }, 5000);
    expect(started && one.match.seat() == 1 && two.match.seat() == 2,
           "joined with the code: the opener is Player 1, the friend Player 2, both started");
    return started;
}

// A player's figures, as the results show them.
struct Figures {
    int lines, score, level, pieces;
};

void open_twin(platform::HeadlessTwin& twin, int start) {
    twin.set_time_of_day(start / 360000, start / 6000 % 60, start / 100 % 60, start % 100);
    twin.keep_pictures(true);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
}

// The twin's replay of a player's stream, played as a game alone through
// `at` (where the game ended for both): the picture of its results screen.
uint64_t TwinReplay(int start, const std::vector<platform::StreamEvent>& own, bool ended_here, int at) {
    platform::KeyStream stream;
    stream.game.mode = "alone";
    stream.start = start;
    for (const platform::StreamEvent& e : own) {
        if (e.at <= at) {
            stream.events.push_back(e);
        }
    }
    if (!ended_here) {
        // The rest of the passes at `at`, then q there: the game alone ends
        // where the game against the friend did.
        stream.events.push_back({platform::StreamEvent::Quiet, at, 0, 0});
        stream.events.push_back({platform::StreamEvent::Key, at, 0, 'q'});
    }
    stream.end = at;
    std::vector<platform::HeadlessTwin::Picture> pictures;
    {
        platform::HeadlessTwin twin;
        open_twin(twin, start);
        platform::play_back_next(stream, "the server check's stream");
        PlayAlone();
        // The screen the game leaves, cleared, is the last picture.
        twin.advance_ms(10);
        closegraph();
        pictures = twin.pictures();
    }
    // The results are the last picture before the screen is cleared.
    return pictures.size() >= 2 ? pictures[pictures.size() - 2].hash : 0;
}

// The results screen of a game alone with these figures.
uint64_t ResultsPicture(int start, const Figures& f) {
    platform::HeadlessTwin twin;
    open_twin(twin, start);
    CPlayer p(160, 50);
    clearviewport();
    p.PlayField.NumLines = static_cast<int16_t>(f.lines);
    p.PlayField.Score = static_cast<float>(f.score);
    p.PLevel = static_cast<int16_t>(f.level);
    p.PlayField.TotPieces = static_cast<int16_t>(f.pieces);
    p.PrintData("Player", -1);
    twin.advance_ms(10);
    const uint64_t hash = twin.pictures().empty() ? 1 : twin.pictures().back().hash;
    closegraph();
    return hash;
}

std::string figures_text(const Figures& f) {
    return "lines " + std::to_string(f.lines) + ", score " + std::to_string(f.score) + ", level " +
           std::to_string(f.level) + ", pieces " + std::to_string(f.pieces);
}

Figures figures_of(const CPlayer& p) {
    return {p.PlayField.NumLines, static_cast<int>(p.PlayField.Score), p.PLevel, p.PlayField.TotPieces};
}

// Both ended the game alike, as the server announced, and the twin's
// replay of each stream gives those results and that outcome.
void check_end(Player& one, Player& two, int reason) {
    const OnlineMatch& a = one.match;
    const OnlineMatch& b = two.match;
    if (a.phase() != OnlineMatch::Over || b.phase() != OnlineMatch::Over) {
        auto state = [](const Player& p) {
            const OnlineMatch& m = p.match;
            std::string s = "phase " + std::to_string(m.phase()) + " " + m.failure() + " " + p.ended_why;
            if (m.own_game() != nullptr) {
                s += ", own at " + std::to_string(m.own_game()->last_pass()) + " end " +
                     std::to_string(m.own_game()->end_at()) + " through " + std::to_string(m.own_game()->through()) +
                     ", friend at " + std::to_string(m.friend_game()->last_pass()) + " end " +
                     std::to_string(m.friend_game()->end_at()) + " through " +
                     std::to_string(m.friend_game()->through());
            }
            return s;
        };
        fail("both games over: Player 1 " + state(one) + "; Player 2 " + state(two));
        return;
    }
    expect(a.end_at() == b.end_at() && a.over_reason() == reason && b.over_reason() == reason,
           "the game ended for both at " + std::to_string(a.end_at()) + " hundredths (" +
               (reason == net::OverGone ? "gone" : "end") + ")");
    expect(a.server_agrees() && b.server_agrees(), "the server's announced results are those both clients have");
    for (int seat = 1; seat <= 2; seat++) {
        expect(GameHash(a.player(seat)) == GameHash(b.player(seat)),
               "Player " + std::to_string(seat) + "'s field is the same on both screens");
    }
    for (int seat = 1; seat <= 2; seat++) {
        const OnlineMatch& m = seat == 1 ? a : b;
        const StreamedPlayer* own = m.own_game();
        const bool ended_here = own->over() && own->end_at() == m.end_at();
        const Figures announced = figures_of(a.player(seat));
        expect(TwinReplay(m.start(), m.own_stream(), ended_here, m.end_at()) == ResultsPicture(m.start(), announced),
               "the twin's replay of Player " + std::to_string(seat) +
                   "'s stream shows the results announced, pixel for pixel: " + figures_text(announced));
    }
}

long long max_of(const std::vector<long long>& v) {
    long long m = 0;
    for (long long x : v) {
        m = std::max(m, x);
    }
    return m;
}

int scenario_game(Env& env, const Url& join_url) {
    Player one(env, env.url, "127.0.0.2", 101, Smart), two(env, env.url, "127.0.0.3", 202, Drops);
    if (!pair(env, one, two, join_url)) {
        return 1;
    }
    run_until(
        env, {&one, &two}, [&]() { return over_or_failed(one.match) && over_or_failed(two.match); }, 120000);
    check_end(one, two, net::OverEnd);
    expect(!one.arrivals.empty() && !two.arrivals.empty(), "each got the other's keys");
    return 0;
}

int scenario_cheat(Env& env) {
    Player one(env, env.url, "127.0.0.2", 301, Drifts), two(env, env.url, "127.0.0.3", 302, Drifts);
    if (!pair(env, one, two, env.url)) {
        return 1;
    }
    two.cheat_at = 200;
    run_until(
        env, {&one, &two}, [&]() { return over_or_failed(one.match) && over_or_failed(two.match); }, 10000);
    for (Player* p : {&one, &two}) {
        expect(
            p->match.phase() == OnlineMatch::Failed &&
                p->match.failure().find("Player 2's stream does not give what its client shows") != std::string::npos,
            "Player " + std::to_string(p->match.seat()) + " told why the room ended: " + p->match.failure());
    }
    return 0;
}

// A connection that says something no client may, in one of several ways,
// and whether the server closed it.
class BadClient : public std::enable_shared_from_this<BadClient> {
public:
    BadClient(Env& e, int k, const std::string& from) : env(e), kind(k), source(from), ws(e.io), closed(false) {}

    void start() {
        auto self = shared_from_this();
        tcp::socket& socket = beast::get_lowest_layer(ws).socket();
        const tcp::endpoint to(asio::ip::make_address(env.url.host),
                               static_cast<unsigned short>(std::atoi(env.url.port.c_str())));
        beast::error_code ec;
        socket.open(to.protocol(), ec);
        socket.bind(tcp::endpoint(asio::ip::make_address(source), 0), ec);
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
        socket.async_connect(to, [self](beast::error_code e) {
            if (e) {
                self->closed = true;
                return;
            }
            if (self->kind == 0) {
                // Not even HTTP.
                self->raw("\x16\x03\x01 not a request at all \xff\xfe\r\n\r\n");
                return;
            }
            self->ws.async_handshake(self->env.url.host, "/play", [self](beast::error_code h) {
                if (h) {
                    self->closed = true;
                    return;
                }
                self->misbehave();
            });
        });
    }

    Env& env;
    int kind;
    std::string source;
    websocket::stream<beast::tcp_stream> ws;
    bool closed;

private:
    void misbehave() {
        auto self = shared_from_this();
        switch (kind) {
            case 1:  // a binary frame
                ws.binary(true);
                send(std::string("\x01\x02\x03", 3));
                break;
            case 2:  // a frame far over the limit
                send(std::string(64 * 1024, 'k'));
                break;
            case 3:  // text that is no message
                send("hello there\n");
                break;
            case 4: {  // a flood of frames
                ws.text(true);
                flood = std::make_shared<int>(0);
                flood_on();
                break;
            }
            default:  // a frame no WebSocket client sends: unmasked, opcode 3
                raw(std::string("\x83\x05hello", 7));
                break;
        }
        read();
    }
    void send(const std::string& frame) {
        auto self = shared_from_this();
        auto copy = std::make_shared<std::string>(frame);
        ws.async_write(asio::buffer(*copy), [self, copy](beast::error_code, size_t) {});
    }
    void flood_on() {
        auto self = shared_from_this();
        if (closed || *flood >= 5000) {
            return;
        }
        (*flood)++;
        ws.async_write(asio::buffer(flood_frame), [self](beast::error_code e, size_t) {
            if (!e) {
                self->flood_on();
            }
        });
    }
    void raw(const std::string& bytes) {
        auto self = shared_from_this();
        auto copy = std::make_shared<std::string>(bytes);
        asio::async_write(beast::get_lowest_layer(ws).socket(), asio::buffer(*copy),
                          [self, copy](beast::error_code, size_t) { self->read_raw(); });
    }
    void read_raw() {
        auto self = shared_from_this();
        auto buffer = std::make_shared<std::vector<char>>(4096);
        beast::get_lowest_layer(ws).socket().async_read_some(asio::buffer(*buffer),
                                                             [self, buffer](beast::error_code e, size_t) {
                                                                 if (e) {
                                                                     self->closed = true;
                                                                     return;
                                                                 }
                                                                 self->read_raw();
                                                             });
    }
    void read() {
        auto self = shared_from_this();
        ws.async_read(in, [self](beast::error_code e, size_t) {
            if (e) {
                self->closed = true;
                return;
            }
            self->in.consume(self->in.size());
            self->read();
        });
    }
    beast::flat_buffer in;
    std::shared_ptr<int> flood;
    std::string flood_frame = "a 5\n";
};

// A room plays on while another connection misbehaves; then it is ended by
// q and both have the same end.
void play_beside(Env& env, Player& one, Player& two, std::function<void()> start_trouble,
                 std::function<bool()> trouble_over, long long trouble_ms) {
    run_until(
        env, {&one, &two}, []() { return false; }, 1000);
    start_trouble();
    run_until(env, {&one, &two}, trouble_over, trouble_ms);
    run_until(
        env, {&one, &two}, []() { return false; }, 1000);
    expect(one.match.phase() == OnlineMatch::Playing && two.match.phase() == OnlineMatch::Playing &&
               !one.match.friend_away() && !two.match.friend_away(),
           "the room beside it played on, neither told the other was away");
    expect(max_of(one.arrivals) < 100 && max_of(two.arrivals) < 100,
           "the friend's keys kept arriving within a second (at most " +
               std::to_string(std::max(max_of(one.arrivals), max_of(two.arrivals)) * 10) + " ms)");
    one.quit_at = static_cast<int>(ms_since(one.start_time) / 10) + 10;
    run_until(
        env, {&one, &two}, [&]() { return over_or_failed(one.match) && over_or_failed(two.match); }, 10000);
    check_end(one, two, net::OverEnd);
}

int scenario_flood(Env& env) {
    Player one(env, env.url, "127.0.0.2", 401, Drifts), two(env, env.url, "127.0.0.3", 402, Drifts);
    if (!pair(env, one, two, env.url)) {
        return 1;
    }
    std::vector<std::shared_ptr<BadClient>> bad;
    auto start = [&]() {
        for (int i = 0; i < 240; i++) {
            bad.push_back(std::make_shared<BadClient>(env, i % 6, "127.0.0.4"));
            bad.back()->start();
        }
    };
    auto all_closed = [&]() {
        for (auto& b : bad) {
            if (!b->closed) {
                return false;
            }
        }
        return true;
    };
    play_beside(env, one, two, start, all_closed, 8000);
    int open = 0;
    for (auto& b : bad) {
        open += !b->closed;
    }
    expect(open == 0,
           "the server closed all 240 bad connections (binary, oversize, garbage, flood, broken "
           "frames, not HTTP): " +
               std::to_string(open) + " left open");
    for (auto& b : bad) {
        beast::error_code ignored;
        beast::get_lowest_layer(b->ws).socket().close(ignored);
    }
    return 0;
}

int scenario_idle(Env& env) {
    Player one(env, env.url, "127.0.0.2", 501, Drifts), two(env, env.url, "127.0.0.3", 502, Drifts);
    if (!pair(env, one, two, env.url)) {
        return 1;
    }
    // Plain connections that send nothing, and WebSockets that say nothing.
    const int Raw = 1500, Quiet = 50;
    std::vector<std::shared_ptr<tcp::socket>> raw;
    std::vector<std::shared_ptr<bool>> raw_closed;
    std::vector<std::shared_ptr<Socket>> quiet;
    Clock::time_point began;
    int closed_at_once = 0;
    auto start = [&]() {
        began = Clock::now();
        const tcp::endpoint to(asio::ip::make_address(env.url.host),
                               static_cast<unsigned short>(std::atoi(env.url.port.c_str())));
        for (int i = 0; i < Raw; i++) {
            auto s = std::make_shared<tcp::socket>(env.io);
            auto closed = std::make_shared<bool>(false);
            auto buffer = std::make_shared<std::vector<char>>(64);
            beast::error_code ec;
            s->open(to.protocol(), ec);
            s->bind(tcp::endpoint(asio::ip::make_address("127.0.0.5"), 0), ec);
            s->async_connect(to, [s, closed, buffer, &closed_at_once, &began](beast::error_code e) {
                if (e) {
                    *closed = true;
                    return;
                }
                s->async_read_some(asio::buffer(*buffer), [closed, &closed_at_once, &began](beast::error_code, size_t) {
                    *closed = true;
                    closed_at_once += ms_since(began) < 2000;
                });
            });
            raw.push_back(s);
            raw_closed.push_back(closed);
        }
        for (int i = 0; i < Quiet; i++) {
            quiet.push_back(connect(env, env.url, "127.0.0.6"));
        }
    };
    auto all_closed = [&]() {
        for (auto& c : raw_closed) {
            if (!*c) {
                return false;
            }
        }
        for (auto& q : quiet) {
            if (!q->ended) {
                return false;
            }
        }
        return true;
    };
    play_beside(env, one, two, start, all_closed, 9000);
    int left = 0;
    for (auto& c : raw_closed) {
        left += !*c;
    }
    for (auto& q : quiet) {
        left += !q->ended;
    }
    expect(left == 0, "every idle connection was closed within seconds: " + std::to_string(left) + " left");
    expect(closed_at_once >= Raw - 256 - 10,
           "those past the limit of connections from one address were closed at once: " +
               std::to_string(closed_at_once) + " of " + std::to_string(Raw));
    for (auto& s : raw) {
        beast::error_code ignored;
        s->close(ignored);
    }
    return 0;
}

// One message on a fresh connection from `from`, and what the server says.
std::string ask(Env& env, const std::string& from, const std::string& message) {
    auto s = connect(env, env.url, from);
    std::string answer;
    Socket* raw = s.get();
    s->on_open = [raw, message]() { raw->send(message); };
    s->on_frame = [&answer](const std::string& frame) { answer += frame; };
    run_until(
        env, {}, [&]() { return s->ended || !answer.empty(); }, 5000);
    s->drop();
    return answer;
}

int scenario_guess(Env& env) {
    Player one(env, env.url, "127.0.0.2", 601, Drifts);
    one.open();
    run_until(
        env, {&one}, [&]() { return one.match.phase() != OnlineMatch::Asking; }, 5000);
    const std::string code = one.match.code();
    if (!net::valid_code(code)) {
        fail("open a room");
        return 1;
    }
    std::string wrong = code;
    int refused = 0, limited = 0;
    for (int i = 0; i < 14; i++) {
        wrong[5] = static_cast<char>('A' + (code[5] - 'A' + 1 + i) % 26);
        const std::string answer = ask(env, "127.0.0.7", "join 1 " + wrong + "\n");
        refused += answer.find("there is no room") != std::string::npos;
        limited += answer.find("too many wrong room codes") != std::string::npos;
    }
    expect(refused == 10 && limited == 4,
           "ten wrong codes from one address are answered, the rest refused as too many: " + std::to_string(refused) +
               " answered, " + std::to_string(limited) + " refused");
    const std::string right = ask(env, "127.0.0.7", "join 1 " + code + "\n");
    expect(right.find("too many wrong room codes") != std::string::npos,
           "then even the right code is refused from that address");
    Player two(env, env.url, "127.0.0.8", 602, Drifts);
    two.join(code);
    run_until(
        env, {&one, &two}, [&]() { return one.started && two.started; }, 5000);
    expect(one.started && two.started, "the right code from another address joins the room");
    one.quit_at = 50;
    run_until(
        env, {&one, &two}, [&]() { return over_or_failed(one.match) && over_or_failed(two.match); }, 10000);
    check_end(one, two, net::OverEnd);
    return 0;
}

int scenario_resume(Env& env) {
    Player one(env, env.url, "127.0.0.2", 701, Drifts), two(env, env.url, "127.0.0.3", 702, Smart);
    if (!pair(env, one, two, env.url)) {
        return 1;
    }
    run_until(
        env, {&one, &two}, []() { return false; }, 2000);
    two.drop();
    const bool away = run_until(
        env, {&one, &two}, [&]() { return one.match.friend_away(); }, 3000);
    expect(away, "Player 1 is told the friend's connection is lost");
    // Player 2 plays on without the network for five seconds.
    run_until(
        env, {&one, &two}, []() { return false; }, 5000);
    two.come_back();
    const bool back = run_until(
        env, {&one, &two}, [&]() { return !one.match.friend_away(); }, 3000);
    expect(back, "Player 2 comes back within 15 s and Player 1 is told");
    run_until(
        env, {&one, &two}, []() { return false; }, 1500);
    one.quit_at = static_cast<int>(ms_since(one.start_time) / 10) + 10;
    run_until(
        env, {&one, &two}, [&]() { return over_or_failed(one.match) && over_or_failed(two.match); }, 10000);
    check_end(one, two, net::OverEnd);
    return 0;
}

int scenario_gone(Env& env) {
    Player one(env, env.url, "127.0.0.2", 801, Smart), two(env, env.url, "127.0.0.3", 802, Smart);
    if (!pair(env, one, two, env.url)) {
        return 1;
    }
    run_until(
        env, {&one, &two}, []() { return false; }, 2000);
    two.drop();
    const int stopped = two.sent_through;
    const Clock::time_point dropped = Clock::now();
    // Player 2 is gone for good: only Player 1 plays on.
    run_until(
        env, {&one}, [&]() { return over_or_failed(one.match); }, 25000);
    const long long waited = ms_since(dropped);
    expect(one.match.phase() == OnlineMatch::Over && one.match.over_reason() == net::OverGone,
           "the game ended as the friend did not come back: " + one.match.failure());
    expect(waited >= 15000 && waited < 20000,
           "after the 15 s a friend has to come back (" + std::to_string(waited) + " ms)");
    expect(one.match.end_at() == stopped, "at the hundredth the friend's stream stopped (" +
                                              std::to_string(one.match.end_at()) + ", sent through " +
                                              std::to_string(stopped) + ")");
    if (one.match.phase() == OnlineMatch::Over) {
        expect(one.match.server_agrees(), "the server's results are the client's");
        const int at = one.match.end_at();
        const int start = one.match.start();
        const bool mine = TwinReplay(start, one.match.own_stream(), false, at) ==
                          ResultsPicture(start, figures_of(one.match.player(1)));
        const bool theirs = TwinReplay(start, two.match.own_stream(), false, at) ==
                            ResultsPicture(start, figures_of(one.match.player(2)));
        expect(mine && theirs, "the twin's replays of both streams, stopped there, show the announced results");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: room_check SCENARIO URL [URL2] [CA-FILE]\n");
        return 2;
    }
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    Env env;
    const std::string scenario = argv[1];
    if (!read_url(argv[2], &env.url)) {
        std::fprintf(stderr, "room_check: not a ws:// or wss:// URL: %s\n", argv[2]);
        return 2;
    }
    env.url2 = env.url;
    int next = 3;
    if (argc > next && read_url(argv[next], &env.url2)) {
        next++;
    }
    if (argc > next) {
        env.tls.load_verify_file(argv[next]);
        env.tls.set_verify_mode(ssl::verify_peer);
    }
    int status = 0;
    if (scenario == "game") {
        status = scenario_game(env, env.url);
    } else if (scenario == "shared") {
        status = scenario_game(env, env.url2);
    } else if (scenario == "cheat") {
        status = scenario_cheat(env);
    } else if (scenario == "flood") {
        status = scenario_flood(env);
    } else if (scenario == "idle") {
        status = scenario_idle(env);
    } else if (scenario == "guess") {
        status = scenario_guess(env);
    } else if (scenario == "resume") {
        status = scenario_resume(env);
    } else if (scenario == "gone") {
        status = scenario_gone(env);
    } else {
        std::fprintf(stderr, "room_check: no scenario %s\n", scenario.c_str());
        return 2;
    }
    return status != 0 || failures > 0 ? 1 : 0;
}
