// The room server's command line:
//   brixel-ai-server --listen HOST:PORT [--site FOLDER]
//                    [--tls-cert FILE --tls-key FILE] [--redis HOST:PORT]
#pragma once

#include <string>

struct ServerOptions {
    std::string host;  // an IPv4 or IPv6 address, without brackets
    int port;          // 0: any free port
    std::string site;  // "" for none
    std::string tls_cert;
    std::string tls_key;
    std::string redis_host;  // "" for rooms of this process alone
    int redis_port;
};

enum ServerCommand { RunServer, ServerPrintAndEnd, ServerBadUsage };

// Reads argv; *text is what to print for ServerPrintAndEnd (standard
// output) and ServerBadUsage (standard error, exit 2).
ServerCommand read_server_options(int argc, const char* const* argv, ServerOptions* options, std::string* text);

// HOST:PORT, or [V6]:PORT; false when it is not one.
bool read_host_port(const std::string& value, std::string* host, int* port);
