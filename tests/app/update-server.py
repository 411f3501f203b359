#!/usr/bin/env python3
"""Update servers for the web-update tests: one folder served over HTTP on
127.0.0.1 and over HTTPS for the name "localhost" (loopback only).

A request whose path begins with /stall/ gets the rest of the path, but only the
first half of its body: the server then holds the connection until the client goes
away, so a test can cancel in the middle of a transfer. A request whose path begins
with /trickle/MS/ gets the rest of the path one byte every MS milliseconds, as a
server that keeps every read of the client alive but never finishes. The process ends by itself
after --lifetime seconds, so a run that never reaches its clean-up leaves nothing.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def send_body_header(self, path):
        """The file's body, its 200 status and headers sent; None after a 404."""
        try:
            with open(self.translate_path(path), "rb") as f:
                body = f.read()
        except OSError:
            self.send_error(404)
            return None
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return body

    def do_GET(self):
        if self.path.startswith("/trickle/"):
            return self.trickle()
        if not self.path.startswith("/stall/"):
            return super().do_GET()
        body = self.send_body_header(self.path[len("/stall"):])
        if body is None:
            return
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        # Hold the connection (bounded) until the client closes it.
        self.connection.settimeout(1.0)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                if not self.connection.recv(1):
                    break
            except (TimeoutError, OSError) as e:
                if not isinstance(e, TimeoutError):
                    break
        self.close_connection = True

    def trickle(self):
        ms, _, rest = self.path[len("/trickle/"):].partition("/")
        body = self.send_body_header("/" + rest)
        if body is None:
            return
        try:
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(int(ms) / 1000.0)
        except OSError:
            pass  # the client gave up
        self.close_connection = True


def serve(server):
    server.serve_forever(poll_interval=0.2)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--ports", required=True, help="file that receives 'http=PORT' and 'https=PORT'")
    p.add_argument("--lifetime", type=int, default=1800)
    a = p.parse_args()

    def handler(*args, **kw):
        return Handler(*args, directory=a.root, **kw)

    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    # The handshake happens in the request thread, so a client that stalls it holds
    # up no one else.
    secure.socket = ctx.wrap_socket(secure.socket, server_side=True, do_handshake_on_connect=False)
    for s in (plain, secure):
        s.daemon_threads = True
        threading.Thread(target=serve, args=(s,), daemon=True).start()

    tmp = a.ports + ".tmp"
    with open(tmp, "w") as f:
        f.write("http=%d\nhttps=%d\npid=%d\n" % (plain.server_address[1], secure.server_address[1], os.getpid()))
    os.replace(tmp, a.ports)
    time.sleep(a.lifetime)


if __name__ == "__main__":
    main()
