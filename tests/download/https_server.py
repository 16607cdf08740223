#!/usr/bin/python3
"""HTTPS test server for the download tests: every behaviour is chosen by the request path.

  /body?size=N[&chunked=1][&chunk=C][&type=T]   200 with N bytes (declared, or chunked in C-byte chunks,
       [&trailer=1][&early=1]                    with trailers after the last chunk; after a 103)
  /status/CODE                                   that status with a reason phrase of the server's own
  /redirect?location=HEX | ?none=1 [&code=C]     a redirect whose Location is the hex-decoded bytes
  /chain/K?size=N[&end=bare-redirect]            K redirects (relative) before a 200 of N bytes,
                                                 or before a redirect without Location
  /stall-head                                    reads the request, then never answers
  /stall-body?size=N&sent=M                      declares N bytes, sends M of them, then stalls
  /file?path=HEX                                 200 with the bytes of the file at the hex-decoded
                                                 path (the test writes it first), or 404

Every request is appended to the log file as one JSON line (path, Host header, peer address), so a
test can assert that a request reached the server, or that none did.
"""

import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STALL_SECONDS = 45


def pattern(size):
    """Deterministic body bytes, so a test can compare what it received."""
    block = bytes(range(256))
    whole, rest = divmod(size, len(block))
    return block * whole + block[:rest]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KtTestServer/1"
    sys_version = ""

    def log_message(self, *args):
        pass

    def record(self):
        entry = {
            "path": self.path,
            "host": self.headers.get("Host", ""),
            "peer": self.client_address[0],
            "user_agent": self.headers.get("User-Agent", ""),
            "accept": self.headers.get("Accept", ""),
            "accept_encoding": self.headers.get("Accept-Encoding", ""),
        }
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def head(self, code, headers, phrase=None):
        self.send_response_only(code, phrase)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()

    def raw_head(self, code, header_lines):
        # Header values that must reach the client byte for byte (non-ASCII Location).
        out = b"HTTP/1.1 %d Moved\r\n" % code
        for line in header_lines:
            out += line + b"\r\n"
        out += b"Content-Length: 0\r\nConnection: close\r\n\r\n"
        self.wfile.write(out)
        self.wfile.flush()

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        parts = [p for p in url.path.split("/") if p]
        route = parts[0] if parts else ""
        self.close_connection = True
        if route == "body":
            self.body(int(query.get("size", "0")), query.get("chunked") == "1",
                      int(query.get("chunk", "16384")), query.get("type", "application/octet-stream"),
                      query.get("trailer") == "1", query.get("early") == "1")
        elif route == "status":
            code = int(parts[1])
            headers = [("Connection", "close")]
            if code not in (204, 304) and code >= 200:
                headers.append(("Content-Length", "4"))
            self.head(code, headers, phrase="Server Phrase")
            if code not in (204, 304) and code >= 200:
                self.wfile.write(b"oops")
        elif route == "redirect":
            code = int(query.get("code", "302"))
            lines = []
            if query.get("none") != "1":
                lines.append(b"Location: " + bytes.fromhex(query.get("location", "")))
                if "second" in query:
                    lines.append(b"Location: " + bytes.fromhex(query["second"]))
            self.raw_head(code, lines)
        elif route == "chain":
            left = int(parts[1])
            if left == 0 and query.get("end") == "bare-redirect":
                self.raw_head(302, [])
            elif left == 0:
                self.body(int(query.get("size", "16")), False, 0, "application/octet-stream")
            else:
                self.raw_head(302, [b"Location: /chain/%d?%s" % (left - 1, url.query.encode())])
        elif route == "file":
            try:
                with open(bytes.fromhex(query.get("path", "")), "rb") as served:
                    data = served.read()
            except (OSError, ValueError):
                self.head(404, [("Content-Length", "0"), ("Connection", "close")])
                return
            self.head(200, [("Content-Length", str(len(data))), ("Connection", "close")])
            self.wfile.write(data)
        elif route == "stall-head":
            time.sleep(STALL_SECONDS)
        elif route == "stall-body":
            size, sent = int(query.get("size", "1000")), int(query.get("sent", "10"))
            self.head(200, [("Content-Length", str(size)), ("Connection", "close")])
            self.wfile.write(pattern(sent))
            self.wfile.flush()
            time.sleep(STALL_SECONDS)
        else:
            self.head(404, [("Content-Length", "0"), ("Connection", "close")])

    def body(self, size, chunked, chunk, content_type, trailer=False, early_hints=False):
        data = self.server.body_cache.get(size)
        if data is None:
            data = pattern(size)
            if size >= 1 << 20:
                self.server.body_cache[size] = data
        if early_hints:
            self.wfile.write(b"HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n")
        headers = [("Content-Type", content_type), ("Connection", "close")]
        if chunked:
            headers.append(("Transfer-Encoding", "chunked"))
        else:
            headers.append(("Content-Length", str(size)))
        self.head(200, headers)
        if not chunked:
            self.wfile.write(data)
            return
        view = memoryview(data)
        for start in range(0, size, chunk):
            piece = view[start:start + chunk]
            self.wfile.write(b"%x\r\n" % len(piece) + piece.tobytes() + b"\r\n")
        self.wfile.write(b"0\r\nLocation: /trailer\r\nX-Trailer: 1\r\n\r\n" if trailer else b"0\r\n\r\n")


class Server(ThreadingHTTPServer):
    address_family = socket.AF_INET6
    daemon_threads = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        # Clients that hang up mid-body (a refused size, a time limit) are part of the tests.
        pass

    def server_bind(self):
        # One dual-stack socket answers on every test address, IPv4 and IPv6 alike.
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()


def main():
    cert, key, log_path, ready_path = sys.argv[1:5]
    server = Server(("::", 443), Handler)
    server.log_path = log_path
    server.log_lock = threading.Lock()
    server.body_cache = {}
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    open(ready_path, "w", encoding="utf-8").close()
    server.serve_forever()


if __name__ == "__main__":
    main()
