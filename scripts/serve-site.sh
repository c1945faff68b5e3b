#!/bin/bash
# Serves the game's site (build/web/site/, made by ./web.sh) over HTTPS, so
# that a phone on the same network can open it, add it to its home screen
# and start it with no network from then on: a service worker needs HTTPS
# everywhere but on localhost.
#
# Without --cert and --key it uses a certificate of its own for this
# machine's names and addresses, signed by a certificate authority of its
# own, both made once with openssl in ~/.local/share/brixel-ai/serve (or
# $BRIXEL_SERVE_DIR); the certificate is made again when the machine's
# addresses change. A phone trusts the site once it trusts that authority:
# copy its ca.crt to the phone and install it there once (Android:
# Settings, Security, Encryption & credentials, Install a certificate, CA
# certificate; iOS: open it, install the profile, then turn on full trust
# for it in Settings, General, About, Certificate Trust Settings).
#
# Usage: scripts/serve-site.sh [--lan | --bind ADDRESS] [--port N] [--cert FILE --key FILE] [DIR]
#   --port N        the port (default 8443; 0: any free one)
#   --lan           listen on every address of this machine, for a phone on
#                   the same network (without it: this machine alone, 127.0.0.1)
#   --bind ADDRESS  listen on that address only
#   --cert, --key   a certificate and its key of your own, in PEM
#   DIR             the folder to serve (default: build/web/site)
# It says where to open the site, then serves until stopped (Ctrl+C).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
port=8443
# Nothing beyond this machine unless asked for; "" is every address.
bind=127.0.0.1
cert=""
key=""
site="$here/build/web/site"
usage() {
    echo "usage: $0 [--lan | --bind ADDRESS] [--port N] [--cert FILE --key FILE] [DIR]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
    --port) [ $# -ge 2 ] || usage; port="$2"; shift 2 ;;
    --lan) bind=""; shift ;;
    --bind) [ $# -ge 2 ] || usage; bind="$2"; shift 2 ;;
    --cert) [ $# -ge 2 ] || usage; cert="$2"; shift 2 ;;
    --key) [ $# -ge 2 ] || usage; key="$2"; shift 2 ;;
    --help | -h) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "serve-site: unknown option $1" >&2; usage ;;
    *) site="$1"; shift ;;
    esac
done
case "$port" in
'' | *[!0-9]*) echo "serve-site: --port wants a number, not \"$port\"" >&2; exit 2 ;;
esac
if { [ -n "$cert" ] && [ -z "$key" ]; } || { [ -z "$cert" ] && [ -n "$key" ]; }; then
    echo "serve-site: --cert and --key go together" >&2
    exit 2
fi
if [ ! -f "$site/index.html" ] || [ ! -f "$site/sw.js" ]; then
    echo "serve-site: $site is not the game's site (build it with ./web.sh)" >&2
    exit 1
fi

# This machine's names and addresses, for its own certificate and to say
# where to open the site.
names() {
    local host
    host="$(hostname 2>/dev/null || true)"
    echo "DNS:localhost"
    if [ -n "$host" ]; then
        echo "DNS:$host"
        echo "DNS:$host.local"
    fi
    echo "IP:127.0.0.1"
    echo "IP:::1"
    for address in $(hostname -I 2>/dev/null || true); do
        echo "IP:$address"
    done
}

# The authority once, and a certificate for the current names whenever they
# changed; the keys stay readable by their owner alone.
own_certificate() {
    local dir="${BRIXEL_SERVE_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/brixel-ai/serve}"
    mkdir -p "$dir"
    chmod 700 "$dir"
    local quiet="$dir/openssl.log"
    if [ ! -f "$dir/ca.crt" ] || [ ! -f "$dir/ca.key" ]; then
        (umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -sha256 \
            -keyout "$dir/ca.key" -out "$dir/ca.crt" -subj "/CN=Brixel AI on $(hostname 2>/dev/null || echo this machine)" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign") >"$quiet" 2>&1 || {
            cat "$quiet" >&2
            echo "serve-site: openssl could not make the certificate authority" >&2
            exit 1
        }
        rm -f "$dir/site.crt"
    fi
    local wanted
    wanted="$(names | sort -u | paste -sd, -)"
    if [ ! -f "$dir/site.crt" ] || [ ! -f "$dir/site.key" ] || [ "$(cat "$dir/site.names" 2>/dev/null)" != "$wanted" ]; then
        # Phones take a certificate for at most 825 days.
        (umask 077 && openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$dir/site.key" -out "$dir/site.csr" \
            -subj "/CN=Brixel AI" &&
            printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
                "$wanted" >"$dir/site.ext" &&
            openssl x509 -req -in "$dir/site.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
                -days 825 -sha256 -extfile "$dir/site.ext" -out "$dir/site.crt") >"$quiet" 2>&1 || {
            cat "$quiet" >&2
            echo "serve-site: openssl could not make the site's certificate" >&2
            exit 1
        }
        echo "$wanted" >"$dir/site.names"
        rm -f "$dir/site.csr" "$dir/site.ext"
    fi
    rm -f "$quiet"
    cert="$dir/site.crt"
    key="$dir/site.key"
    echo "A phone trusts this site once it trusts $dir/ca.crt (install it on the phone once)."
}

if [ -z "$cert" ]; then
    own_certificate
fi
addresses=""
if [ -z "$bind" ]; then
    addresses="$(hostname -I 2>/dev/null || true) 127.0.0.1"
else
    addresses="$bind"
fi

# Python's own server, over TLS: every file fetched afresh or revalidated
# (the worker's updates), the web app manifest under its own type.
exec python3 - "$site" "$bind" "$port" "$cert" "$key" "$addresses" <<'EOF'
import functools
import http.server
import ssl
import sys

site, bind, port, cert, key, addresses = sys.argv[1:7]


class Handler(http.server.SimpleHTTPRequestHandler):
    timeout = 30  # an idle connection is let go
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


# Each connection's handshake in its own thread, so that one that never
# finishes it holds up no other.
class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        request.settimeout(30)
        try:
            secure = context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        self.RequestHandlerClass(secure, client_address, self)


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
try:
    context.load_cert_chain(cert, key)
except (OSError, ssl.SSLError) as e:
    sys.exit(f"serve-site: cannot use the certificate {cert} with the key {key}: {e}")
try:
    server = Server((bind, int(port)), functools.partial(Handler, directory=site))
except OSError as e:
    sys.exit(f"serve-site: cannot listen on {bind or 'every address'} port {port}: {e}")
port = server.server_address[1]
for address in addresses.split():
    host = f"[{address}]" if ":" in address else address
    print(f"Serving {site} at https://{host}:{port}/", flush=True)
print("Stop with Ctrl+C.", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF
