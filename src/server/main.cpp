// brixel-ai-server: the room server for games against a friend on another
// machine (server.h, rooms.h, net/protocol.h).
#include <cstdio>
#include <string>

#include "server/options.h"
#include "server/server.h"

int main(int argc, char** argv) {
    ServerOptions options;
    std::string text;
    switch (read_server_options(argc, argv, &options, &text)) {
        case ServerPrintAndEnd:
            std::fputs(text.c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case ServerBadUsage:
            std::fputs(text.c_str(), stderr);
            return 2;
        case RunServer:
            break;
    }
    return run_server(options);
}
