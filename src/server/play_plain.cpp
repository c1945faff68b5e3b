/*
 * Instantiates PlaySession for Plain streams and starts it; its pending handlers keep it alive.
 */
#include "server/play_session.h"

namespace sessions {

void start_play_session(Plain&& stream, SessionHost* host, std::shared_ptr<Ticket> ticket, Request request) {
    std::make_shared<PlaySession<Plain>>(std::move(stream), host, ticket)->run(std::move(request));
}

}  // namespace sessions
