// The desktop's connection to a room server: Boost.Beast's WebSocket client
// on a thread of its own, over TCP or, for wss://, TLS with the server's
// certificate checked against the system's authorities (and a CA file given
// for tests) and its name. The game's thread only queues frames and takes
// those that came; an eventfd wakes the window's wait when one does.
#pragma once

#include <string>

#include "platform/device.h"

namespace platform {

ServerLink* create_websocket_link(const LinkAddress& address, const std::string& ca_file);

}  // namespace platform
