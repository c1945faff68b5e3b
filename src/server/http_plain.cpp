/*
 * Starts HTTP sessions on unencrypted sockets: with no handshake to wait for, run() goes straight
 * to the first read.
 */
#include "server/http_session.h"

namespace sessions {

template <>
void HttpSession<Plain>::run() {
    read();
}

}  // namespace sessions

void start_plain_session(boost::asio::ip::tcp::socket socket, SessionHost* host, std::shared_ptr<Ticket> ticket) {
    using namespace sessions;
    std::make_shared<HttpSession<Plain>>(Plain(std::move(socket)), host, ticket)->run();
}
