"""A client of the GUI dialog protocol, as a probe library speaks it:
messages are ASCII text ended by one NUL byte; fields end with ";".
Standard library only.

    c = Client()                         # connects to 127.0.0.1:19022
    hello = c.recv()                     # "Zelvo GUI server;V9.64;"
    c.send("Zelvo GUI client;1.0;")
    reply, keepalives = c.request(0, [("Title", "T"), ("Text", "Hi"), ("Button0", "OK")])
"""
import socket
import time

PORT = 19022


class Closed(Exception):
    """The server closed the connection."""


class Client:
    def __init__(self, port=PORT, timeout=5.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.buf = b""

    def close(self):
        self.sock.close()

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, text):
        self.sock.sendall(text.encode("latin-1") + b"\0")

    def recv(self, timeout=5.0):
        """The next message without its NUL; Closed when the server closed
        the connection; socket.timeout when none came in time."""
        deadline = time.monotonic() + timeout
        while b"\0" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise socket.timeout("no message within %.1f s" % timeout)
            self.sock.settimeout(left)
            data = self.sock.recv(65536)
            if not data:
                raise Closed("closed by the server")
            self.buf += data
        msg, self.buf = self.buf.split(b"\0", 1)
        return msg.decode("latin-1")

    def handshake(self, name="Zelvo GUI client;1.0;"):
        hello = self.recv()
        self.send(name)
        return hello

    def request(self, msg_type, pairs=(), timeout=5.0):
        """Sends type;key;value;...; and returns (reply, keep-alives seen)."""
        text = "%d;" % msg_type + "".join("%s;%s;" % (k, v) for k, v in pairs)
        self.send(text)
        return self.reply(timeout)

    def reply(self, timeout=5.0):
        keepalives = 0
        while True:
            msg = self.recv(timeout)
            if msg == "1;":
                keepalives += 1
                continue
            return msg, keepalives

    def is_closed(self, timeout=5.0):
        """True when the server closes the connection (no message at all)."""
        try:
            msg = self.recv(timeout)
        except Closed:
            return True
        except ConnectionResetError:
            return True
        raise AssertionError("got %r instead of the end" % msg)


def fields(reply):
    """A reply's fields: "0;Button;1;" -> ["0", "Button", "1"]."""
    return reply.split(";")[:-1]
