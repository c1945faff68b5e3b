// What the sessions' files share: Beast's streams, the limits and deadlines
// of a connection, and the step from an HTTP request to a player's session.
#pragma once

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <memory>

#include "server/sessions.h"

namespace sessions {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Plain = beast::tcp_stream;
using Secure = beast::ssl_stream<beast::tcp_stream>;
using Request = http::request<http::string_body>;

// A peer that reads nothing while this much waits for it is dropped.
const size_t MaxPending = 256 * 1024;
const std::chrono::seconds FirstRequest(5), NextRequest(15), Handshake(5), PlayIdle(6);

const char ServerName[] = "brixel-ai-server";

// Takes the connection over from HTTP once it asks for the WebSocket.
void start_play_session(Plain&& stream, SessionHost* host, std::shared_ptr<Ticket> ticket, Request request);
void start_play_session(Secure&& stream, SessionHost* host, std::shared_ptr<Ticket> ticket, Request request);

}  // namespace sessions
