/*
 * Lets several server processes share room codes through Redis. A code is a key whose value names
 * the process that holds the room, and each process listens on a channel of its own name. A player
 * whose room is not here becomes a Carried: a lookup finds the home process, and the player's
 * join, frames and departure are published to it. There a RemoteLink stands in for the player, and
 * the answers travel back as send and close messages. Two Redis connections are used, because a
 * subscribed one cannot issue ordinary commands; when one is lost the other is dropped too, and
 * tick() connects again.
 */
#include "server/shared.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <cstring>

namespace asio = boost::asio;

namespace {

const char RoomKey[] = "brixel-ai:room:";
const char Channel[] = "brixel-ai:process:";
// Frees the key only while it is still this process's.
const char ReleaseScript[] =
    "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) end return 0";

enum RequestKind { Claim, Lookup, Other };

// One is allocated for each command and deleted in on_reply(). hiredis also runs the callback,
// with a null reply, for commands pending when a connection ends, so the request is freed then
// too.
struct Request {
    Shared* shared;
    RequestKind kind;
    std::string key;  // the code, or the carried player's id
};

// Nil, error and missing replies all become an empty string, which callers read as "no". The
// status type is needed for the OK of SET.
std::string reply_string(const redisReply* reply) {
    if (reply != nullptr && (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS)) {
        return std::string(reply->str, reply->len);
    }
    return std::string();
}

}  // namespace

// hiredis asks for its socket to be watched; asio watches it.
struct Shared::Events {
    Events(asio::io_context& io, redisAsyncContext* c)
        : socket(io, c->c.fd),
          context(c),
          reading(false),
          writing(false),
          read_waiting(false),
          write_waiting(false),
          busy(false),
          dead(false) {}
    asio::posix::stream_descriptor socket;
    redisAsyncContext* context;
    // reading and writing are what hiredis wants; the waiting flags mark an asio wait whose
    // handler has yet to run; busy means a hiredis handler is on the stack; dead means hiredis has
    // let go of the context.
    bool reading, writing, read_waiting, write_waiting, busy, dead;
};

namespace {

using Events = Shared::Events;

// Asio handlers and ready() hold the bare pointer, so whichever finishes last after cleanup() does
// the deleting.
void free_if_done(Events* e) {
    if (e->dead && !e->busy && !e->read_waiting && !e->write_waiting) {
        delete e;
    }
}

void wait_for(Events* e, bool read);

void ready(Events* e, bool read, const boost::system::error_code& ec) {
    (read ? e->read_waiting : e->write_waiting) = false;
    if (!ec && !e->dead && (read ? e->reading : e->writing)) {
        // hiredis may free its context inside these calls and so run cleanup(). busy keeps that
        // from deleting e under this frame, and dead must be checked again before e is used
        // further.
        e->busy = true;
        if (read) {
            redisAsyncHandleRead(e->context);
        } else {
            redisAsyncHandleWrite(e->context);
        }
        e->busy = false;
        // An asio wait fires once, so it is renewed here for as long as hiredis still wants the
        // direction.
        if (!e->dead && (read ? e->reading : e->writing)) {
            wait_for(e, read);
        }
    }
    free_if_done(e);
}

void wait_for(Events* e, bool read) {
    bool& waiting = read ? e->read_waiting : e->write_waiting;
    // At most one wait per direction: hiredis may ask to write again while a wait is pending, and
    // a single flag could not track two handlers.
    if (waiting || e->dead) {
        return;
    }
    waiting = true;
    e->socket.async_wait(read ? asio::posix::descriptor_base::wait_read : asio::posix::descriptor_base::wait_write,
                         [e, read](const boost::system::error_code& ec) { ready(e, read, ec); });
}

void add_read(void* data) {
    Events* e = static_cast<Events*>(data);
    e->reading = true;
    wait_for(e, true);
}
// A wait already pending is left alone; when it fires, ready() sees the flag down and does not
// renew it.
void del_read(void* data) { static_cast<Events*>(data)->reading = false; }
void add_write(void* data) {
    Events* e = static_cast<Events*>(data);
    e->writing = true;
    wait_for(e, false);
}
void del_write(void* data) { static_cast<Events*>(data)->writing = false; }
void cleanup(void* data) {
    Events* e = static_cast<Events*>(data);
    e->reading = false;
    e->writing = false;
    e->dead = true;
    // hiredis closes the socket itself.
    e->socket.release();
    // Releasing the socket cancels the waits, but their handlers still run later with an error. If
    // one is pending, e lives until the last has gone through ready().
    free_if_done(e);
}

// Must come before the first command on the context, because hiredis asks for writing through
// these hooks when a command is issued.
Events* attach(asio::io_context& io, redisAsyncContext* c) {
    Events* e = new Events(io, c);
    c->ev.data = e;
    c->ev.addRead = add_read;
    c->ev.delRead = del_read;
    c->ev.addWrite = add_write;
    c->ev.delWrite = del_write;
    c->ev.cleanup = cleanup;
    return e;
}

}  // namespace

// A player of another process, as the rooms here see it.
class Shared::RemoteLink : public Link {
public:
    RemoteLink(Shared* s, const std::string& i, const std::string& p, const std::string& a)
        : shared(s), id(i), process(p), from(a) {}
    void send(const std::string& lines) override { shared->publish(process, "send " + id + "\n" + lines); }
    // The reference to this link's own id stays valid throughout forget_remote(), since the
    // deletion there is posted for later.
    void close_after(const std::string& lines) override {
        shared->publish(process, "close " + id + "\n" + lines);
        shared->forget_remote(id);
    }
    const std::string& address() const override { return from; }

private:
    Shared* shared;
    std::string id;
    std::string process;
    std::string from;
};

// A player here whose room is another process's.
struct Shared::Carried {
    Link* link;
    std::string id;
    std::string home;  // "" until looked up
    // Set by the first send or close from the home process. Until then tick() gives the player up
    // once AnswerMs have passed since since_ms.
    bool answered;
    long long since_ms;
    net::Message first;
    std::vector<std::string> early;  // frames before the home was known
};

Shared::Shared(asio::io_context& i, Rooms* r, RoomHost* h)
    : io(i),
      rooms(r),
      host(h),
      redis_port(0),
      commands(nullptr),
      listener(nullptr),
      command_events(nullptr),
      listener_events(nullptr),
      up(false),
      down_since(0),
      next_link(0) {
    // The process name is 8 random bytes as 16 hex digits, a byte of 167 giving "a7". It is new at
    // each start, so keys left by an earlier run do not look like this one's.
    unsigned char bytes[8];
    host->random_bytes(bytes, sizeof(bytes));
    static const char Hex[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        process += Hex[b >> 4];
        process += Hex[b & 15];
    }
}

Shared::~Shared() {
    if (commands != nullptr) {
        redisAsyncFree(commands);
    }
    if (listener != nullptr) {
        redisAsyncFree(listener);
    }
    for (auto& c : carried) {
        delete c.second;
    }
    for (auto& r : remote) {
        delete r.second;
    }
}

bool Shared::start(const std::string& h, int port, std::string* why) {
    redis_host = h;
    redis_port = port;
    // Said at once when Redis cannot be reached at all.
    struct timeval timeout = {3, 0};
    // A blocking connection used once, before the loop runs, since the asynchronous ones could
    // report an unreachable server only later.
    redisContext* probe = redisConnectWithTimeout(h.c_str(), port, timeout);
    if (probe == nullptr || probe->err) {
        *why = "cannot reach Redis at " + h + ":" + std::to_string(port) + ": " +
               (probe != nullptr ? probe->errstr : "out of memory");
        if (probe != nullptr) {
            redisFree(probe);
        }
        return false;
    }
    redisReply* pong = static_cast<redisReply*>(redisCommand(probe, "PING"));
    const bool answered = pong != nullptr && pong->type != REDIS_REPLY_ERROR;
    if (!answered) {
        *why = "Redis at " + h + ":" + std::to_string(port) + " does not answer PING" +
               (pong != nullptr ? std::string(": ") + pong->str : std::string());
    }
    if (pong != nullptr) {
        freeReplyObject(pong);
    }
    redisFree(probe);
    return answered && connect(why);
}

bool Shared::connect(std::string* why) {
    commands = redisAsyncConnect(redis_host.c_str(), redis_port);
    listener = redisAsyncConnect(redis_host.c_str(), redis_port);
    if (commands == nullptr || listener == nullptr || commands->err || listener->err) {
        *why = "cannot connect to Redis at " + redis_host + ":" + std::to_string(redis_port);
        // The disconnect callbacks are not set yet, so freeing the contexts here does not lead
        // into lost().
        if (commands != nullptr) {
            redisAsyncFree(commands);
        }
        if (listener != nullptr) {
            redisAsyncFree(listener);
        }
        commands = nullptr;
        listener = nullptr;
        return false;
    }
    // on_disconnect() is given nothing but the context and finds its Shared through this pointer.
    commands->data = this;
    listener->data = this;
    command_events = attach(io, commands);
    listener_events = attach(io, listener);
    redisAsyncSetDisconnectCallback(commands, on_disconnect);
    redisAsyncSetDisconnectCallback(listener, on_disconnect);
    const std::string channel = Channel + process;
    // The callback stays registered for the whole subscription, so on_message() runs for each
    // message on the channel and not just once.
    redisAsyncCommand(listener, on_message, this, "SUBSCRIBE %b", channel.data(), channel.size());
    up = true;
    return true;
}

void Shared::on_disconnect(const redisAsyncContext* context, int) {
    Shared* self = static_cast<Shared*>(context->data);
    // hiredis frees this context after the callback, so its pointer is cleared before lost() could
    // disconnect it again. A context that lost() itself let go matches neither pointer.
    if (context == self->commands) {
        self->commands = nullptr;
    } else if (context == self->listener) {
        self->listener = nullptr;
    }
    self->lost();
}

void Shared::lost() {
    if (up) {
        host->log("the connection to Redis is lost; rooms of other processes cannot be joined until it is back");
        up = false;
        down_since = host->now_ms();
    }
    // Both go together; hiredis frees the one that failed.
    if (commands != nullptr) {
        // The member is cleared first because redisAsyncDisconnect() may call on_disconnect(), and
        // through it lost(), before it returns.
        redisAsyncContext* c = commands;
        commands = nullptr;
        redisAsyncDisconnect(c);
    }
    if (listener != nullptr) {
        redisAsyncContext* c = listener;
        listener = nullptr;
        redisAsyncDisconnect(c);
    }
}

void Shared::tick() {
    const long long now = host->now_ms();
    // Waits until both old connections are let go and a second has passed. Moving down_since on
    // also spaces repeated attempts a second apart.
    if (!up && commands == nullptr && listener == nullptr && now - down_since >= 1000) {
        down_since = now;
        std::string why;
        if (connect(&why)) {
            host->log("the connection to Redis is back");
        }
    }
    // Gathered first, because erasing from carried inside the loop over it would invalidate the
    // iterator.
    std::vector<Carried*> silent;
    for (auto& c : carried) {
        if (!c.second->answered && now - c.second->since_ms >= AnswerMs) {
            silent.push_back(c.second);
        }
    }
    for (Carried* c : silent) {
        Link* link = c->link;
        // The records go before close_after(), so whatever the closing sets off no longer finds
        // the link among the carried.
        carried.erase(link);
        carried_ids.erase(c->id);
        delete c;
        net::Message error = net::make_message(net::Error);
        error.text = "the server of that room does not answer";
        link->close_after(net::format_message(error));
    }
}

void Shared::on_reply(redisAsyncContext*, void* reply, void* data) {
    Request* request = static_cast<Request*>(data);
    // hiredis frees the reply when this callback returns, so what is needed later must be copied
    // out of it.
    request->shared->command_reply(static_cast<redisReply*>(reply), request);
    delete request;
}

void Shared::command_reply(redisReply* reply, void* data) {
    const Request* request = static_cast<const Request*>(data);
    switch (request->kind) {
        // SET with NX answers OK if the key was free and nil if a process already holds it; nil
        // reads as an empty string and so refuses the code.
        case Claim:
            // No answer at all (Redis went away): the code is this
            // process's alone, as without sharing.
            rooms->code_claimed(request->key, reply == nullptr || reply_string(reply) == "OK");
            break;
        case Lookup:
            looked_up(request->key, reply);
            break;
        case Other:
            break;
    }
}

// True settles the claim at once, without Redis; false means rooms->code_claimed() will bring the
// answer.
bool Shared::claim_code(const std::string& code) {
    if (!up || commands == nullptr) {
        return true;
    }
    const std::string key = RoomKey + code;
    // NX leaves another holder's key untouched, and EX lets Redis drop the key by itself should
    // this process die without releasing it.
    redisAsyncCommand(commands, on_reply, new Request{this, Claim, code}, "SET %b %b NX EX %d", key.data(), key.size(),
                      process.data(), process.size(), static_cast<int>(RoomKeySeconds));
    return false;
}

void Shared::room_closed(const std::string& code) {
    if (!up || commands == nullptr) {
        return;
    }
    const std::string key = RoomKey + code;
    // The key may have expired and been taken by another process, so Redis compares and deletes in
    // one step. hiredis passes the %s script as a single argument despite its spaces.
    redisAsyncCommand(commands, on_reply, new Request{this, Other, code}, "EVAL %s 1 %b %b", ReleaseScript, key.data(),
                      key.size(), process.data(), process.size());
}

bool Shared::find_elsewhere(Link* link, const net::Message& first) {
    // A player who already came from another process is not sent on again, or two processes could
    // pass the same join back and forth.
    if (!up || commands == nullptr || dynamic_cast<RemoteLink*>(link) != nullptr) {
        return false;
    }
    Carried* c = new Carried;
    c->link = link;
    c->id = process + "-" + std::to_string(++next_link);
    c->answered = false;
    c->since_ms = host->now_ms();
    c->first = first;
    carried[link] = c;
    carried_ids[c->id] = c;
    const std::string key = RoomKey + first.code;
    // The request carries the id and not the Carried pointer, because the player may leave before
    // the answer; looked_up() then finds no such id and stops.
    redisAsyncCommand(commands, on_reply, new Request{this, Lookup, c->id}, "GET %b", key.data(), key.size());
    return true;
}

void Shared::looked_up(const std::string& id, redisReply* reply) {
    auto it = carried_ids.find(id);
    if (it == carried_ids.end()) {
        return;
    }
    Carried* c = it->second;
    const std::string home = reply_string(reply);
    if (home.empty() || home == process) {
        // No such room anywhere: a wrong code, counted here.
        Link* link = c->link;
        // Copied because c is deleted before the rooms are told. They are told last, when the link
        // is theirs again and no longer carried.
        const net::Message first = c->first;
        carried.erase(link);
        carried_ids.erase(id);
        delete c;
        rooms->not_found(link, first);
        return;
    }
    c->home = home;
    // The join goes out before the early frames, and those in the order they came, since the home
    // process ignores frames for an id it has not seen join.
    publish(home, "join " + id + " " + process + " " + c->link->address() + "\n" + net::format_message(c->first));
    for (const std::string& frame : c->early) {
        publish(home, "frame " + id + "\n" + frame);
    }
    c->early.clear();
}

void Shared::received(Link* link, const std::string& frame) {
    auto it = carried.find(link);
    if (it == carried.end()) {
        return;
    }
    Carried* c = it->second;
    if (c->home.empty()) {
        // Bounds what a peer can make this process hold during the lookup: after 16 frames,
        // further ones are dropped until the home is known.
        if (c->early.size() < 16) {
            c->early.push_back(frame);
        }
        return;
    }
    publish(c->home, "frame " + c->id + "\n" + frame);
}

void Shared::closed(Link* link) {
    auto it = carried.find(link);
    if (it == carried.end()) {
        return;
    }
    Carried* c = it->second;
    // With no home yet there is nobody to tell, and a late lookup answer will no longer find the
    // id.
    if (!c->home.empty()) {
        publish(c->home, "gone " + c->id);
    }
    carried.erase(it);
    carried_ids.erase(c->id);
    delete c;
}

void Shared::publish(const std::string& to, const std::string& payload) {
    // Redis does not store published messages, so one sent while the connection is down is
    // dropped. A player still waiting for a first answer is then ended by tick().
    if (!up || commands == nullptr) {
        return;
    }
    const std::string channel = Channel + to;
    redisAsyncCommand(commands, on_reply, new Request{this, Other, ""}, "PUBLISH %b %b", channel.data(), channel.size(),
                      payload.data(), payload.size());
}

void Shared::on_message(redisAsyncContext*, void* r, void* data) {
    const redisReply* reply = static_cast<const redisReply*>(r);
    if (reply == nullptr || reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) {
        return;
    }
    const std::string kind = reply_string(reply->element[0]);
    // The confirmation of the subscription is also an array of three, but its kind is "subscribe".
    if (kind != "message") {
        return;
    }
    static_cast<Shared*>(data)->channel_message(reply_string(reply->element[2]));
}

void Shared::channel_message(const std::string& payload) {
    // The first newline ends the head and the rest is the body, newlines included: "frame
    // ab-3\nX\nY" gives the words frame and ab-3 and the body "X\nY". Without a newline, as in
    // gone, the body is empty.
    const size_t end = payload.find('\n');
    const std::string head = payload.substr(0, end);
    const std::string body = end == std::string::npos ? std::string() : payload.substr(end + 1);
    std::vector<std::string> words;
    size_t from = 0;
    // Runs one step past the end so the last word is closed as if by a space. Even an empty
    // payload gives one word, so words[0] exists.
    for (size_t i = 0; i <= head.size(); i++) {
        if (i == head.size() || head[i] == ' ') {
            words.push_back(head.substr(from, i - from));
            from = i + 1;
        }
    }
    const std::string& kind = words[0];
    if (words.size() < 2) {
        return;
    }
    const std::string& id = words[1];
    if (kind == "join" && words.size() == 4) {
        remote_join(id, words[2], words[3], body);
    } else if (kind == "frame") {
        auto it = remote.find(id);
        if (it != remote.end()) {
            rooms->received(it->second, body);
        }
    } else if (kind == "gone") {
        auto it = remote.find(id);
        if (it != remote.end()) {
            RemoteLink* link = it->second;
            // Out of the map before the rooms hear of it: should they close the link during that
            // call, forget_remote() finds nothing and the link is not deleted twice.
            remote.erase(it);
            rooms->closed(link);
            delete link;
        }
    } else if (kind == "send" || kind == "close") {
        carry_answer(kind, id, body);
    }
}

void Shared::remote_join(const std::string& id, const std::string& from, const std::string& address,
                         const std::string& line) {
    // A repeated join is ignored; a second link under the same id would overwrite the first, which
    // the rooms still hold.
    if (remote.count(id) != 0) {
        return;
    }
    RemoteLink* link = new RemoteLink(this, id, from, address);
    // Entered before the rooms are called, because they may close the link at once, and
    // forget_remote() has to find it here. Its posted deletion keeps the link valid for both
    // calls.
    remote[id] = link;
    rooms->opened(link);
    rooms->received(link, line);
}

void Shared::forget_remote(const std::string& id) {
    auto it = remote.find(id);
    if (it == remote.end()) {
        return;
    }
    RemoteLink* link = it->second;
    remote.erase(it);
    // It is still on the stack of the rooms' call that closed it.
    asio::post(io, [link]() { delete link; });
}

void Shared::carry_answer(const std::string& kind, const std::string& id, const std::string& lines) {
    auto it = carried_ids.find(id);
    if (it == carried_ids.end()) {
        return;
    }
    Carried* c = it->second;
    // One answer is enough to end the wait in tick() for good, however long the home process is
    // silent afterwards.
    c->answered = true;
    if (kind == "send") {
        c->link->send(lines);
        return;
    }
    // As in tick(), the link is saved and both records are dropped before closing, so the end of
    // the connection is not published back to the home that asked for it.
    Link* link = c->link;
    carried.erase(link);
    carried_ids.erase(it);
    delete c;
    link->close_after(lines);
}
