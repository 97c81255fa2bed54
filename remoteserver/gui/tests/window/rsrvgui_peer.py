"""The peers of the GUI remote server's window tests, driven line by line
over standard input (python 3, standard library only). Every answer is
one line on standard output; errors end the script with a line
"error <text>".

LAN clients (the console edition's lanclient):
    lan <port>                 then lines: connect <id> | write <id> <hex> |
                               wr <id> <hex> <n> | close <id> | quit
Tunnel server (the console edition's tunnelsim), held back until "go":
    tunnel                     prints "port <n>"; then: go (the server answers
                               registrations from now on) | wait (prints
                               "registered" after the first) | quit
"""
import os
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests", "peers"))
import tunnelsim  # noqa: E402
from lanclient import LanClient  # noqa: E402


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def lan(port):
    clients = {}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        if cmd == "quit":
            break
        key = words[1]
        if cmd == "connect":
            clients[key] = LanClient(port)
            g = clients[key].connect()
            say("connected %d" % g["code"])
        elif cmd == "write":
            clients[key].write(bytes.fromhex(words[2]))
            say("ok")
        elif cmd == "wr":
            say("reply " + clients[key].write_read(bytes.fromhex(words[2]), int(words[3])).hex())
        elif cmd == "close":
            clients.pop(key).close()
            say("ok")
    for c in clients.values():
        c.close()


def tunnel():
    held = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    held.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    held.bind(("127.0.0.1", 0))
    held.listen(8)  # connections wait in the backlog until "go"
    say("port %d" % held.getsockname()[1])
    sim = None
    for line in sys.stdin:
        cmd = line.strip()
        if cmd == "go":
            tunnelsim._listener = lambda: held
            sim = tunnelsim.TunnelSim(keepalive=[("status", 0.0), ("status", 2.0), ("status", 2.0), ("silence", 30.0)])
            say("ok")
        elif cmd == "wait":
            sim.wait_registrations(1)
            say("registered")
        elif cmd == "quit":
            break
    if sim is not None:
        sim.close()


def main():
    try:
        if sys.argv[1] == "lan":
            lan(int(sys.argv[2]))
        else:
            tunnel()
    except Exception as e:  # noqa: BLE001 - reported to the test
        say("error %r" % (e,))


if __name__ == "__main__":
    main()
