#!/usr/bin/python3
"""Serves the web build's folder over HTTP.

    tools/web_serve.py DIR [--host ADDR] [--port PORT]

Prints the address once it listens ("serving DIR at http://ADDR:PORT/");
port 0 takes a free one. Files go out as they are, with the types the page
needs (application/wasm for the compiled game) and no caching, so a rebuilt
game is what a reload gets. Stops on Ctrl-C or SIGTERM.
"""
import argparse
import functools
import http.server
import os
import signal
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8",
    })

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("MORLO_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser(description="Serve the web build")
    ap.add_argument("dir")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8000)
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit("web_serve: no index.html in %s (build it with tools/web.sh)" % args.dir)
    if not 0 <= args.port <= 65535:
        sys.exit("web_serve: port %d is not 0..65535" % args.port)
    handler = functools.partial(Handler, directory=args.dir)
    server_class = http.server.ThreadingHTTPServer
    if ":" in args.host:
        server_class = type("Server6", (server_class,), {"address_family": socket.AF_INET6})
    try:
        server = server_class((args.host, args.port), handler)
    except OSError as e:
        sys.exit("web_serve: cannot listen on %s port %d: %s" % (args.host, args.port, e.strerror))
    host, port = server.server_address[:2]
    shown = "[%s]" % host if ":" in host else host
    print("serving %s at http://%s:%d/" % (args.dir, shown, port), flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
