"""The program as a process: the master's string, a child started by hand
(this script plays its master), the command line's errors, a second
master, a library too old for the server, and the registration order."""
import os
import socket
import subprocess
import time

from harness import Master, check, config, run, PROGRAM, SLOW
import client as wire

MASTER_STRING = "ConnType=2;Proc=Kovren Zelvo Connection Server V9.64;Ver=96400;Port=19700;AppType=9"


def case_master_string():
    with Master() as m:
        m.ready()
        c = m.client(raw=True)
        check(c.read_cstring() == MASTER_STRING, "the master's string")
        c.send(wire.feature_string(c.pairs))
        check(c.get_feature_string() == wire.parse_feature_string(MASTER_STRING), "GetFeatureString answers it again")
        check("Client process 'client.py' connected" in m.wait_for("connected"), "the client's line")


def case_unknown_arguments():
    with Master(args=["project.parvi", "-Unknown", "7"]) as m:
        m.ready()
        check(m.client().server["ConnType"] == "2", "still a master")


def case_command_line_errors():
    cases = [(["-USB"], "ERROR: Missing value after command line option '-USB'"),
             (["-ischildserver", "-ip"], "ERROR: Missing value after command line option '-ip'"),
             (["-IP", "h" * 768], "ERROR: Error while parsing command line option '-IP'"),
             (["-IPTunnel", "-"], "ERROR: Error while parsing command line option '-IPTunnel'")]
    for args, line in cases:
        r = subprocess.run([PROGRAM] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30 * SLOW)
        out = r.stdout.decode("latin-1")
        check(r.returncode == 255, "%r: status %d, not 255" % (args, r.returncode))
        check(line in out, "%r: %r not in %r" % (args, line, out))


def case_second_master():
    with Master() as m:
        m.ready()
        m.client()
        r = subprocess.run([PROGRAM], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30 * SLOW,
                           env=m.env, cwd=m.dir)
        out = r.stdout.decode("latin-1")
        check(r.returncode == 0, "status %d" % r.returncode)
        check("ERROR: Error while initializing web interface of Zelvo Connection Server. "
              "Another instance in classic mode already running?" in out, out)
        check("Initialized master server" not in out, "the second master went on: " + out)


def case_server_port_taken():
    with socket.socket() as s:  # only the connection port is taken: the web interface starts, the server not
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("127.0.0.1", 19700))
        s.listen(1)
        with Master() as m:
            check(m.exit_code() == 0, "the exit code")
            check("ERROR: Error while initializing server module of Zelvo Connection Server. "
                  "Another instance of this server already running?" in m.output(), m.output())


def case_library_too_old():
    names = {82: "ZELVO_IFUNC_GET_MAIN_PRESET_DATA", 83: "ZELVO_IFUNC_SET_MAIN_PRESET_DATA",
             89: "ZELVO_IFUNC_SET_HOST_APP_TYPE", 90: "ZELVO_FUNC_CONN_SRV_LOCK_NO_LOG",
             91: "ZELVO_FUNC_CONN_SRV_UNLOCK_NO_LOG"}
    for entry, name in names.items():
        with Master(config(library={"hide_entries": [entry]})) as m:
            check(m.exit_code() == 0, "entry %d: the exit code" % entry)
            out = m.output()
            check("ERROR: DLLSRV: Failed to load %s entry point (DLL too old?)" % name in out, out)
            check("ERROR: Error while initializing server module" in out, out)


def case_registration_order():
    with Master() as m:
        m.ready()
        m.client().call(1045)  # the library is in use by now
        pid = m.proc.pid
        seen = [str(r["entry"]) if "entry" in r else r["fn"] for r in m.trace(pid)
                if r.get("entry") in (81, 85, 87, 89) or
                r.get("fn") in ("VEZOREVI_SetErrorOutHandler", "VEZOREVI_SetWarnOutHandler", "VEZOREVI_EnableLog")]
        want = ["81", "89", "85", "VEZOREVI_SetErrorOutHandler", "VEZOREVI_SetWarnOutHandler", "87",
                "VEZOREVI_EnableLog"]
        check(seen[:7] == want, "registration %r" % seen)
        first = [r for r in m.trace(pid) if r.get("entry") in (81, 89)][:2]
        check(first[0].get("args") == [1] and first[1].get("args") == [9], "mode 1 and type 9: %r" % first)


class FakeMaster:
    """This script as a child's master: accepts its back channel on 19700."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 19700))
        self.listener.listen(1)
        self.listener.settimeout(10 * SLOW)

    def accept(self):
        s, _ = self.listener.accept()
        c = wire.Client(0)
        c.sock = s
        c.server = wire.parse_feature_string(c.read_cstring())
        c.send(wire.feature_string([("ConnType", 2), ("Proc", "fake master"), ("Ver", 96400), ("Port", 19700),
                                    ("AppType", 9)]))
        return c


def case_child_by_hand():
    fake = FakeMaster()
    child = subprocess.Popen([PROGRAM, "-usb", "123", "-ischildserver"], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    try:
        back = fake.accept()
        s = back.server
        check(s["ConnType"] == "3" and s["PortCP"] == "0" and s["USB"] == "123", "the child's string %r" % s)
        check(s["Port"] not in ("0", "19700") and s["Proc"] == "Kovren Zelvo Connection Server V9.64", repr(s))
        with wire.Client(int(s["Port"])).connect() as c:
            check(c.server == s, "a client sees the same string")
            check(c.call(1045)["result"] == 4000, "a call")
        check(back.get_feature_string()["ConnType"] == "3", "the master's GetFeatureString")
        back.close()  # the master goes away: the child ends with 0
        check(child.wait(10 * SLOW) == 0, "the child's exit code")
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()


def case_child_without_master():
    t0 = time.monotonic()
    r = subprocess.run([PROGRAM, "-USB", "123456", "-IsChildServer"], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=30 * SLOW)
    out = r.stdout.decode("latin-1")
    check(r.returncode == 0, "status %d" % r.returncode)
    check("ERROR: DLLSRV: Failed to open backchannel connection to master server" in out, out)
    check(time.monotonic() - t0 < 5 * SLOW, "it gave up after about a second")


def case_tunnel_identification_from_the_environment():
    fake = FakeMaster()
    ident = "7:secret:tunnel.example:19020"
    env = dict(os.environ, ZELVO_CONNSRV_IDENT=ident)
    child = subprocess.Popen([PROGRAM, "-IPTunnel", "-", "-IsChildServer"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    try:
        back = fake.accept()
        check(back.server.get("IPTunnel") == ident, "the child serves the tunnel %r" % back.server)
        back.close()
        check(child.wait(10 * SLOW) == 0, "the child's exit code")
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()


if __name__ == "__main__":
    run(globals())
