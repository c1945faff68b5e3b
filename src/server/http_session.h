// An HTTP connection on either kind of stream: the site's files, GET
// /healthz, and the upgrade to a player's session at /play.
#pragma once

#include <optional>
#include <string>

#include "server/session_parts.h"
#include "server/site.h"

namespace sessions {

// The path of a request target, its query left off.
inline std::string path_of(beast::string_view target) {
    const std::string t(target);
    // Without a '?' find gives npos, and substr then takes the whole target.
    return t.substr(0, t.find('?'));
}

// Runs as a loop of read(), got(), respond() and send(), with one operation pending at a time. The
// pending handler holds the shared pointer that keeps the session alive, so a path that starts no
// further operation ends it and closes the socket.
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(Stream&& s, SessionHost* sv, std::shared_ptr<Ticket> t)
        : stream(std::move(s)), server(sv), ticket(t), first(true) {}

    // Defined separately for each kind of stream; it must be called on an object already owned by
    // a shared_ptr.
    void run();

    void read() {
        // A parser takes one message only, so each request gets a new one. The buffer stays, since
        // it may already hold the start of the next request.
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
            // The rest of the oversized request is still unread, so the connection cannot be used
            // again and the answer closes it.
            if (ec == http::error::header_limit || ec == http::error::body_limit) {
                answer_text(http::status::payload_too_large, "too large\n", false);
                return;
            }
            // The client has gone, timed out or sent something that is not HTTP: there is nobody
            // to answer.
            shut();
            return;
        }
        first = false;
        http::request<http::string_body> request = parser->release();
        if (websocket::is_upgrade(request) && path_of(request.target()) == "/play") {
            // The stream now belongs to the play session. Nothing here may use it afterwards, and
            // this object ends when the handler returns.
            start_play_session(std::move(stream), server, ticket, std::move(request));
            return;
        }
        respond(request);
    }

    void respond(const http::request<http::string_body>& request) {
        const bool keep = request.keep_alive();
        // Kept in a member because answer() needs it to leave the body out.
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
        // Only requests without a WebSocket upgrade get this far, as got() has handed the others
        // over.
        if (path == "/play") {
            http::response<http::string_body> r{http::status::upgrade_required, 11};
            r.set(http::field::upgrade, "websocket");
            answer(std::move(r), "a WebSocket is spoken here\n", keep);
            return;
        }
        SiteFile file;
        // A negative folder means there is no site to serve, so every other path is 404 without a
        // lookup.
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
            // A HEAD answer needs only the size and type, and nothing else would close the
            // descriptor on this path.
            close(file.fd);
            auto h = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
            decorate(h.get(), file.type, keep);
            h->content_length(file.size);
            send(h);
            return;
        }
        beast::file body_file;
        // From here body_file owns the descriptor and closes it, also when reset() fails; it later
        // moves into the response.
        body_file.native_handle(file.fd);
        http::file_body::value_type body;
        beast::error_code ec;
        body.reset(std::move(body_file), ec);
        if (ec) {
            answer_text(http::status::internal_server_error, "cannot read it\n", keep);
            return;
        }
        // Built in place from a moved body, because the open file in it cannot be copied.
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
        // Caches may keep the answer but must ask again before using it, so a changed file is
        // noticed.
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
        // Taken from text, not from the body: a HEAD answer has an empty body but states the
        // length GET would give.
        shared->content_length(text.size());
        send(shared);
    }

    template <class Response>
    void send(std::shared_ptr<Response> r) {
        // The handler holds r as well, because async_write uses the response until it completes.
        http::async_write(stream, *r, [self = this->shared_from_this(), r](beast::error_code ec, size_t) {
            if (ec || !r->keep_alive()) {
                self->shut();
                return;
            }
            self->read();
        });
    }

    void shut() {
        // Errors are ignored since the other side may have closed already. Only sending ends here;
        // the socket closes with the session.
        beast::error_code ignored;
        beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    Stream stream;
    SessionHost* server;
    std::shared_ptr<Ticket> ticket;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    // True until a request has been read whole; chooses which time limit read() sets.
    bool first;
    bool head = false;
};

}  // namespace sessions
