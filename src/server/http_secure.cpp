/*
 * Starts HTTP sessions over TLS, reading the first request only once the handshake has succeeded.
 * After a failed one the handler returns, and the last pointer to the session goes with it.
 */
#include "server/http_session.h"

namespace sessions {

template <>
void HttpSession<Secure>::run() {
    // Bounds the whole handshake, so a silent client cannot hold the connection.
    beast::get_lowest_layer(stream).expires_after(Handshake);
    stream.async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            return;
        }
        self->read();
    });
}

}  // namespace sessions

void start_secure_session(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, SessionHost* host,
                          std::shared_ptr<Ticket> ticket) {
    using namespace sessions;
    std::make_shared<HttpSession<Secure>>(Secure(std::move(socket), tls), host, ticket)->run();
}
