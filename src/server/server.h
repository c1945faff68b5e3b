// The network around the rooms, on one thread: a listening socket, HTTP
// (or HTTPS) for the site and GET /healthz, and WebSocket at /play for the
// players, each connection a Link of the rooms. Limits: connections at all
// and per address, a deadline for each request and handshake, frames of at
// most net::MaxFrameBytes, text frames only, pings to find dead peers, and
// a cap on what waits to be sent to a peer that does not read.
#pragma once

#include "server/options.h"

// Runs the server until SIGINT or SIGTERM; the exit status: 0, or 1 when
// it cannot start (the reason on standard error).
int run_server(const ServerOptions& options);
