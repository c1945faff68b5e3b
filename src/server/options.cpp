/*
 * Turns the command line into ServerOptions. read_server_options walks the arguments once and
 * stops at the first bad one; what depends on the whole line, such as a missing --listen, is
 * checked after the loop. It fills a local copy, so the caller's options change only when
 * RunServer is returned. With the other results, text holds what to print instead.
 */
#include "server/options.h"

static const char Usage[] =
    "Usage: brixel-ai-server --listen HOST:PORT [OPTION]...\n"
    "The room server for Brixel AI games against a friend on another machine.\n"
    "\n"
    "  --listen HOST:PORT  listen there (an IPv6 address in brackets; port 0: any\n"
    "                      free one); players connect to ws://HOST:PORT/play\n"
    "  --site FOLDER       serve the files of FOLDER at / (the browser page)\n"
    "  --tls-cert FILE     with --tls-key: speak TLS (wss:// and https://), with\n"
    "  --tls-key FILE      this certificate chain and private key (PEM)\n"
    "  --redis HOST:PORT   share rooms with the other servers using this Redis\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "GET /healthz answers \"ok\". The server prints \"listening on ws://...\" when\n"
    "ready, and a line for each room that ends.\n";

// Returns the result code itself, so that a caller can report and leave in one statement.
static ServerCommand Bad(const std::string& line, std::string* text) {
    *text = "brixel-ai-server: " + line + "\nTry 'brixel-ai-server --help' for more information.\n";
    return ServerBadUsage;
}

bool read_host_port(const std::string& value, std::string* host, int* port) {
    // The last colon, since an IPv6 host has its own: "[::1]:80" splits into "[::1]" and "80". At
    // most five digits may follow, which keeps the sum below at 99999 or less, far from overflow.
    size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon + 1 == value.size() || value.size() - colon - 1 > 5) {
        return false;
    }
    std::string h = value.substr(0, colon);
    if (!h.empty() && h[0] == '[') {
        if (h.size() < 3 || h.back() != ']') {
            return false;
        }
        h = h.substr(1, h.size() - 2);
    } else if (h.find(':') != std::string::npos) {
        // Without brackets it would be unclear where an IPv6 address ends and the port begins.
        return false;
    }
    if (h.empty()) {
        return false;
    }
    int p = 0;
    for (size_t i = colon + 1; i < value.size(); i++) {
        if (value[i] < '0' || value[i] > '9') {
            return false;
        }
        p = p * 10 + (value[i] - '0');
    }
    // Five digits can still be too many: 70000 is refused here. The outputs are written only after
    // this last check.
    if (p > 65535) {
        return false;
    }
    *host = h;
    *port = p;
    return true;
}

ServerCommand read_server_options(int argc, const char* const* argv, ServerOptions* options, std::string* text) {
    ServerOptions o;
    // Marks --listen as not given; 0 cannot, as it is a valid port.
    o.port = -1;
    o.redis_port = 0;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string value;
        const size_t equals = arg.find('=');
        // Splits at the first '=' only, so "--site=a=b" gives the value "a=b".
        const bool inline_value = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (inline_value) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        // Acts at once, so --help works without --listen, though a mistake earlier on the line is
        // reported first.
        if (arg == "--help" || arg == "--version") {
            if (inline_value) {
                return Bad("option '" + arg + "' takes no value", text);
            }
            *text = arg == "--help" ? std::string(Usage) : std::string("brixel-ai-server ") + BRIXEL_VERSION + "\n";
            return ServerPrintAndEnd;
        }
        const bool known =
            arg == "--listen" || arg == "--site" || arg == "--tls-cert" || arg == "--tls-key" || arg == "--redis";
        if (!known) {
            return Bad("unknown option '" + std::string(argv[i]) + "'", text);
        }
        if (!inline_value) {
            if (i + 1 == argc) {
                return Bad("option '" + arg + "' needs a value", text);
            }
            // Takes the next argument whatever it looks like, even one starting with "--", and
            // steps past it.
            value = argv[++i];
        }
        if (value.empty()) {
            return Bad("option '" + arg + "' needs a value", text);
        }
        if (arg == "--listen" && !read_host_port(value, &o.host, &o.port)) {
            return Bad("'" + value + "' is no HOST:PORT to listen on", text);
        }
        if (arg == "--redis" && !read_host_port(value, &o.redis_host, &o.redis_port)) {
            return Bad("'" + value + "' is no HOST:PORT of a Redis server", text);
        }
        if (arg == "--site") {
            // An option given twice keeps its last value.
            o.site = value;
        } else if (arg == "--tls-cert") {
            o.tls_cert = value;
        } else if (arg == "--tls-key") {
            o.tls_key = value;
        }
    }
    if (o.port < 0) {
        return Bad("where to listen is missing (--listen HOST:PORT)", text);
    }
    // Empty values were refused above, so an empty string here means the option was not given.
    if (o.tls_cert.empty() != o.tls_key.empty()) {
        return Bad("TLS needs both --tls-cert and --tls-key", text);
    }
    *options = o;
    return RunServer;
}
