// Rooms shared by several server processes behind one address, through
// Redis (hiredis on the server's own thread).
//
// A room lives in the process it was opened in, its home: the key
// brixel-ai:room:CODE names that process, taken with SET NX before the code
// is given, so no two processes give one code. A player who joins (or comes
// back) through another process is carried there: that process looks the
// code up and, from then on, passes the player's frames to the home and the
// home's lines back, over the home's and its own channel
// brixel-ai:process:ID. The rooms at home see such a player as any other
// link. The messages on a channel, each a Redis PUBLISH:
//   join LINK FROM ADDRESS\nLINE   a player of process FROM, known as LINK,
//                                  from ADDRESS, with its first message
//   frame LINK\nFRAME              a frame of that player
//   gone LINK                      that player's connection was lost
//   send LINK\nLINES               lines for the player
//   close LINK\nLINES              the last lines, then close the player
#pragma once

#include <boost/asio/io_context.hpp>
#include <string>
#include <unordered_map>

#include "net/protocol.h"
#include "server/rooms.h"

struct redisAsyncContext;
struct redisReply;

class Shared {
public:
    enum {
        // A home that has not answered a carried player by then is gone.
        AnswerMs = 3000,
        RoomKeySeconds = 2 * 24 * 3600,
    };

    Shared(boost::asio::io_context& io, Rooms* rooms, RoomHost* host);
    ~Shared();

    // Connects to Redis; false, with the reason, when it cannot.
    bool start(const std::string& host, int port, std::string* why);

    // RoomHost's hooks (rooms.h).
    bool find_elsewhere(Link* link, const net::Message& first);
    bool claim_code(const std::string& code);
    void room_closed(const std::string& code);

    // A player carried to another process: its frames and its end go there.
    bool carries(Link* link) const { return carried.count(link) != 0; }
    void received(Link* link, const std::string& frame);
    void closed(Link* link);
    void tick();

    struct Events;
    struct Carried;
    class RemoteLink;

private:
    bool connect(std::string* why);
    void connected();
    void lost();
    void command_reply(redisReply* reply, void* data);
    void channel_message(const std::string& payload);
    void publish(const std::string& process, const std::string& payload);
    void looked_up(const std::string& id, redisReply* reply);
    void carry_answer(const std::string& kind, const std::string& id, const std::string& lines);
    void remote_join(const std::string& id, const std::string& from, const std::string& address,
                     const std::string& line);
    void forget_remote(const std::string& id);
    void refuse_carried(Carried* c, const std::string& why);

    static void on_reply(redisAsyncContext* context, void* reply, void* data);
    static void on_message(redisAsyncContext* context, void* reply, void* data);
    static void on_disconnect(const redisAsyncContext* context, int status);

    boost::asio::io_context& io;
    Rooms* rooms;
    RoomHost* host;
    std::string redis_host;
    int redis_port;
    std::string process;
    redisAsyncContext* commands;
    redisAsyncContext* listener;
    Events* command_events;
    Events* listener_events;
    bool up;
    long long down_since;
    long long next_link;
    std::unordered_map<Link*, Carried*> carried;
    std::unordered_map<std::string, Carried*> carried_ids;
    std::unordered_map<std::string, RemoteLink*> remote;
};
