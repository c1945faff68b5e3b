// Load for the room server's bench (bench/server.sh): ROOMS rooms opened
// and joined on loopback, every player playing a long game at a human pace
// (a move or a turn every KEYMS on average), each a client as the window and
// the page are (OnlineMatch, its fields unseen), from several loopback
// addresses. For the keys sent during the measured seconds it
// writes, one line each, how long each took to reach the friend's client
// (microseconds), and then a summary line:
//
//   rooms R playing P keys K bytes B seconds S late99 L latemost M
//
// B: the bytes of the streams sent, with their WebSocket frames; L and M:
// how late this process's own timers fired, p99 and the most
// (microseconds), which a key's time includes when the load is slow itself.
//
//   server_load URL ROOMS RAMP_S MEASURE_S KEYMS FIRST_ADDRESS SEED
#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "platform/stream.h"
#include "shell/online_match.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

long long micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

struct Load {
    asio::io_context io{1};
    tcp::endpoint server;
    std::string host;
    int key_ms;
    Clock::time_point measure_from;
    Clock::time_point measure_until;
    std::vector<long long> latencies;
    // How late this process's own timers fired (microseconds): a load that
    // is slow itself shows here, not as the server's relay.
    std::vector<long long> lateness;
    long long stream_bytes = 0;
    std::mt19937 random;
};

class Bot;

// One room: the opener and the friend who joins with its code.
struct Room {
    Bot* players[2];
};

class Bot : public std::enable_shared_from_this<Bot> {
public:
    Bot(Load& l, Room* r, int s, const std::string& from)
        : load(l), room(r), seat(s), source(from), ws(l.io), timer(l.io), writing(false), playing(false), over(false) {}

    void start(const std::string& hello) {
        first = hello;
        auto self = shared_from_this();
        tcp::socket& socket = beast::get_lowest_layer(ws).socket();
        beast::error_code ec;
        socket.open(load.server.protocol(), ec);
        socket.bind(tcp::endpoint(asio::ip::make_address(source), 0), ec);
        socket.async_connect(load.server, [self](beast::error_code e) {
            if (e) {
                std::fprintf(stderr, "server_load: connect: %s\n", e.message().c_str());
                self->over = true;
                return;
            }
            beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true));
            self->ws.async_handshake(self->load.host, "/play", [self](beast::error_code h) {
                if (h) {
                    std::fprintf(stderr, "server_load: handshake: %s\n", h.message().c_str());
                    self->over = true;
                    return;
                }
                self->ws.text(true);
                self->send(self->first);
                self->read();
            });
        });
    }

    bool playing_now() const { return playing && !over; }

    // When this player's keys went, by their hundredth, for the friend to
    // find as they arrive.
    std::deque<std::pair<int, long long>> sent;

private:
    void read() {
        auto self = shared_from_this();
        ws.async_read(in, [self](beast::error_code e, size_t) {
            if (e) {
                self->over = true;
                return;
            }
            const std::string frame = beast::buffers_to_string(self->in.data());
            self->in.consume(self->in.size());
            self->got(frame);
            self->read();
        });
    }

    void got(const std::string& frame) {
        std::vector<std::string> lines;
        std::string why;
        net::split_frame(frame, &lines, &why);
        const long long now = micros(Clock::now());
        const bool was_playing = match.phase() == OnlineMatch::Playing;
        if (!match.receive(frame) || match.phase() != OnlineMatch::Playing) {
            over = was_playing;
        } else if (!was_playing) {
            begin();
        }
        for (const std::string& line : lines) {
            net::Message m;
            if (!net::parse_message(line, &m, &why)) {
                continue;
            }
            switch (m.kind) {
                case net::Room:
                    if (seat == 0) {
                        room->players[1]->start(net::format_message([&m]() {
                            net::Message j = net::make_message(net::Join);
                            j.code = m.code;
                            return j;
                        }()));
                    }
                    break;
                case net::Key: {
                    std::deque<std::pair<int, long long>>& theirs = room->players[1 - seat]->sent;
                    if (!theirs.empty() && theirs.front().first == m.at) {
                        const Clock::time_point sent_at =
                            Clock::time_point(std::chrono::microseconds(theirs.front().second));
                        if (sent_at >= load.measure_from && sent_at < load.measure_until) {
                            load.latencies.push_back(now - theirs.front().second);
                        }
                        theirs.pop_front();
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }

    void begin() {
        began = Clock::now();
        playing = true;
        next_key = static_cast<int>(load.random() % (load.key_ms / 5 + 1));
        tick();
    }

    // When a key falls due, or the client's own game has a pass to make or
    // a stream to say whole, as the window's frames come.
    void tick() {
        if (over) {
            return;
        }
        const Clock::time_point woke = Clock::now();
        if (timed && woke >= load.measure_from && woke < load.measure_until) {
            load.lateness.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(woke - timer.expiry()).count());
        }
        timed = true;
        const int now =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count() / 10);
        match.advance(now);
        const OnlineMatch::Phase phase = match.phase();
        if (phase != OnlineMatch::Playing) {
            over = true;
            return;
        }
        if (now >= next_key) {
            // Moves and turns only: the pieces fall by themselves and the
            // game lasts.
            static const int Bytes[] = {75, 77, 'x', 72};
            const int b = Bytes[load.random() % 4];
            if (b != 'x') {
                match.key(now, 0);
            }
            match.key(now, b);
            sent.push_back(std::make_pair(now, micros(Clock::now())));
            next_key = now + 1 + static_cast<int>(load.random() % (2 * load.key_ms / 10));
        }
        for (std::string frame = match.take_outgoing(now); !frame.empty(); frame = match.take_outgoing(now)) {
            send(frame);
        }
        const int wake = std::min(next_key, match.wake_at(now));
        timer.expires_at(began + std::chrono::milliseconds(10LL * std::max(wake, now + 1)));
        auto self = shared_from_this();
        timer.async_wait([self](beast::error_code) { self->tick(); });
    }

    void send(const std::string& frame) {
        queue.push_back(frame);
        const Clock::time_point now = Clock::now();
        if (playing && now >= load.measure_from && now < load.measure_until) {
            // Text frame from a client: 2 header bytes (more past 125), a
            // 4-byte mask.
            load.stream_bytes += static_cast<long long>(frame.size()) + 6 + (frame.size() > 125 ? 2 : 0);
        }
        write_next();
    }

    void write_next() {
        if (writing || queue.empty()) {
            return;
        }
        writing = true;
        current = queue.front();
        queue.pop_front();
        auto self = shared_from_this();
        ws.async_write(asio::buffer(current), [self](beast::error_code e, size_t) {
            self->writing = false;
            if (e) {
                self->over = true;
                return;
            }
            self->write_next();
        });
    }

    Load& load;
    Room* room;
    int seat;
    std::string source;
    websocket::stream<beast::tcp_stream> ws;
    asio::steady_timer timer;
    beast::flat_buffer in;
    std::deque<std::string> queue;
    std::string current;
    std::string first;
    bool writing;
    bool playing;
    bool over;
    OnlineMatch match{false};
    Clock::time_point began;
    int next_key = 0;
    bool timed = false;  // the tick came from the timer
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: server_load URL ROOMS RAMP_S MEASURE_S KEYMS FIRST_ADDRESS SEED\n");
        return 2;
    }
    Load load;
    std::string url = argv[1];
    url = url.substr(url.find("//") + 2);
    const size_t colon = url.rfind(':');
    load.host = url.substr(0, colon);
    load.server = tcp::endpoint(asio::ip::make_address(load.host),
                                static_cast<unsigned short>(std::atoi(url.c_str() + colon + 1)));
    const int rooms = std::atoi(argv[2]);
    const double ramp = std::atof(argv[3]);
    const double measure = std::atof(argv[4]);
    load.key_ms = std::max(10, std::atoi(argv[5]));
    const asio::ip::address_v4 first = asio::ip::make_address_v4(argv[6]);
    load.random.seed(static_cast<unsigned>(std::atoi(argv[7])));

    std::vector<Room> all(static_cast<size_t>(rooms));
    std::vector<std::shared_ptr<Bot>> bots;
    const Clock::time_point t0 = Clock::now();
    // Settled a second after the last room opened.
    load.measure_from = t0 + std::chrono::milliseconds(static_cast<long long>(ramp * 1000) + 2000);
    load.measure_until = load.measure_from + std::chrono::milliseconds(static_cast<long long>(measure * 1000));
    for (int i = 0; i < rooms; i++) {
        // At most 100 connections from one address.
        const std::string from = asio::ip::address_v4(first.to_uint() + static_cast<unsigned>(i / 50)).to_string();
        for (int s = 0; s < 2; s++) {
            bots.push_back(std::make_shared<Bot>(load, &all[i], s, from));
            all[i].players[s] = bots.back().get();
        }
    }
    asio::steady_timer opener(load.io);
    int opened = 0;
    std::function<void()> open_next = [&]() {
        const double due = ramp * 1000.0 * opened / std::max(1, rooms);
        while (opened < rooms &&
               std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count() >= due) {
            bots[static_cast<size_t>(2 * opened)]->start(net::format_message(net::make_message(net::Open)));
            opened++;
        }
        if (opened < rooms) {
            opener.expires_after(std::chrono::milliseconds(5));
            opener.async_wait([&](beast::error_code) { open_next(); });
        }
    };
    open_next();
    asio::steady_timer end(load.io);
    int playing = 0;
    end.expires_at(load.measure_until);
    end.async_wait([&](beast::error_code) {
        for (Room& r : all) {
            playing += r.players[0]->playing_now() && r.players[1]->playing_now();
        }
        load.io.stop();
    });
    load.io.run();
    for (long long l : load.latencies) {
        std::printf("%lld\n", l);
    }
    std::sort(load.lateness.begin(), load.lateness.end());
    const size_t n = load.lateness.size();
    const long long late99 = n == 0 ? 0 : load.lateness[std::min(n - 1, n * 99 / 100)];
    const long long late_most = n == 0 ? 0 : load.lateness.back();
    std::printf("rooms %d playing %d keys %zu bytes %lld seconds %.1f late99 %lld latemost %lld\n", rooms, playing,
                load.latencies.size(), load.stream_bytes, measure, late99, late_most);
    return 0;
}
