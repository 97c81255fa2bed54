"""The program ZelvoGUIServer as a process against the protocol client:
handshake, errors, request order, idle quit, a second server, clients of
another user."""
import os
import socket
import subprocess
import sys
import time

import client as wire
from harness import SLOW, PROGRAM, Server, check, listening, run, skip, wait_until


def case_handshake_and_features():
    with Server() as s:
        c = wire.Client()
        s.clients.append(c)
        raw = b""
        while b"\0" not in raw:
            raw += c.sock.recv(100)
        check(raw == b"Zelvo GUI server;V9.64;\0", "greeting %r" % raw)
        c.send("Zelvo GUI client;1.0;")
        c.send("7;")
        data = b""
        while not data.endswith(b"\0"):
            data += c.sock.recv(100)
        check(data == b"0;CloseBtn;1;SelEmuImg;1;RXIDText;1;\0", "features %r" % data)


def case_wrong_handshake_is_closed():
    with Server() as s:
        for name in ("zelvo gui client;1.0;", "Zelvo GUI clients;", "Zelvo;GUI client;"):
            c = s.client(handshake=False)
            c.recv()
            c.send(name)
            check(c.is_closed(), name)
        c = s.client()  # blanks before the name are allowed; the version is not read
        c.send("7;")
        check(c.reply()[0].startswith("0;CloseBtn;"), "served after good handshakes")


def case_bad_keys_keep_the_connection():
    with Server() as s:
        c = s.client()
        for req in ("0;Titel;x;", "0;", "6;DevInfo;Devicename\x80A\x80Colour\x80red\x80;", "9;Action;Create;Pages;x;"):
            c.send(req)
            check(c.reply()[0] == "2;Msg;Invalid parameter;", req)
        c.send("7;")
        check(c.reply()[0] == "0;CloseBtn;1;SelEmuImg;1;RXIDText;1;", "usable afterwards")


def case_types_that_end_the_connection():
    with Server() as s:
        for req in ("11;", "-1;", "2;Title;x;", "abc;", "12;Title;x;"):
            c = s.client()
            c.send(req)
            check(c.is_closed(), req)


def case_two_requests_in_one_segment():
    with Server() as s:
        c = s.client()
        c.send_raw(b"7;\0" b"0;Titel;T;\0" b"7;\0")
        got = [c.reply()[0] for _ in range(3)]
        check(got == ["0;CloseBtn;1;SelEmuImg;1;RXIDText;1;", "2;Msg;Invalid parameter;",
                      "0;CloseBtn;1;SelEmuImg;1;RXIDText;1;"], "in order: %r" % got)


def case_quits_when_idle():
    with Server() as s:
        code = s.wait_exit(10.0)
        took = time.monotonic() - s.bound_at
        check(code == 0, "exit code %r" % code)
        check(5.0 <= took <= 6.5 * SLOW, "ended %.2f s after it bound its port" % took)


def case_second_server_ends_at_once():
    with Server() as s:
        t0 = time.monotonic()
        r = subprocess.run([PROGRAM], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), capture_output=True,
                           timeout=20 * SLOW)
        took = time.monotonic() - t0
        check(r.returncode == 0, "second server's exit code %d" % r.returncode)
        check(took < 3.0 * SLOW, "the second server took %.1f s" % took)
        c = s.client()  # the first goes on
        c.send("7;")
        check(c.reply()[0].startswith("0;"), "first server still serves")


def case_held_connection_keeps_it_alive():
    with Server() as s:
        c = s.client()
        time.sleep(10.0)  # the behaviour under test is the passing of time itself
        check(s.proc.poll() is None, "the server ended while a client was connected")
        c.close()
        s.clients.remove(c)
        t0 = time.monotonic()
        check(s.wait_exit(9.0) == 0, "exit code")
        took = time.monotonic() - t0
        check(4.8 <= took <= 7.0 * SLOW, "ended %.2f s after the last client went" % took)


def case_seventeen_boxes_at_once():
    with Server() as s:
        clients = [s.client() for _ in range(17)]
        for i, c in enumerate(clients):
            c.send("0;Title;Box %d;Text;Waiting;Button0;OK;" % i)
        for i, c in enumerate(clients):
            msg = c.recv(5.0 * SLOW)
            check(msg == "1;", "client %d got %r instead of a keep-alive" % (i, msg))
        for c in clients:
            c.close()
        s.clients = []
        check(s.wait_exit(15.0) == 0, "the boxes of gone clients closed and the server quit")


def case_gone_client_box_closes():
    with Server() as s:
        c = s.client()
        c.send("0;Title;T;Text;Waiting;Button0;OK;")
        check(c.recv() == "1;", "a keep-alive while the box is open")
        c.close()
        s.clients = []
        t0 = time.monotonic()
        check(s.wait_exit(10.0) == 0, "exit code")
        took = time.monotonic() - t0
        check(took >= 4.8, "ended %.2f s after the client went" % took)


def case_other_user_is_refused():
    if os.geteuid() != 0:
        skip("needs root to run a client as another user")
    with Server() as s:
        probe = ("import socket,sys\n"
                 "s=socket.create_connection(('127.0.0.1',19022),timeout=5)\n"
                 "s.settimeout(5)\n"
                 "d=s.recv(100)\n"
                 "sys.exit(0 if d==b'' else 1)\n")
        r = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", sys.executable, "-c", probe],
                           capture_output=True, timeout=20)
        check(r.returncode == 0, "another user's client got %r / %r" % (r.stdout, r.stderr))
        c = s.client()  # the server's own user is served
        c.send("7;")
        check(c.reply()[0].startswith("0;"), "own user served")


if __name__ == "__main__":
    run(globals())
