"""Start-up of ZelvoGDBServerCL: banner, settings, probe list, command-line
errors and the exit statuses of failed start-ups."""

import re
import socket
import subprocess

from gdbtest import (Server, Workdir, check, check_absent, check_ordered, main, READY)


def version():
    with Workdir() as w:
        srv = Server(w, args=["-version"], standard=False).start(ready=None)
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Command Line Version$", r"^VezorEVI\.dll V\d+\.\d\d([a-z]|z\d\d)? \(DLL compiled .+\)$"])
        check_ordered(srv.out(), [r"^VezorEVI\.dll V1\.02c \(DLL compiled Jul 29 2026 12:00:00\)$"])  # dll_version 10203
        check_absent(srv.out(), [r"start settings", r"Connecting"])


def silent():
    with Workdir() as w:
        srv = Server(w, args=["-silent"]).start(ready="Target endian:")
        srv.end_by_client(0)
        check_ordered(srv.out(), [r"Command Line Version$", r"^VezorEVI\.dll V", r"^-----GDB Server start settings-----",
                                  r"^Silent mode: +on$", r"^------Target related settings------", r"^Target endian: +little"])
        check_absent(srv.out(), [r"Connecting to Zelvo", r"Waiting for GDB connection"])


def listprobes():
    with Workdir() as w:
        patch = {"probes": [{"serial": 123456, "nickname": 'a"<b', "product_name": "Zelvo SIM & Co", "target": "board"},
                            {"serial": 777, "nickname": "second", "target": "board"}]}
        srv = Server(w, patch=patch, args=["-listprobes", "USB"], standard=False, trace=True).start(ready=None)
        srv.expect_exit(0)
        raw = srv.out_bytes()
        start = raw.index(b"<ProbeList>")
        end = raw.index(b"</ProbeList>\r\n") + len(b"</ProbeList>\r\n")
        xml = raw[start:end]
        check(all(line.endswith(b"\r") for line in xml.split(b"\n")[:-1]), "lines end with CR LF: %r" % xml)
        lint = subprocess.run(["xmllint", "--noout", "-"], input=xml, capture_output=True, timeout=30)
        check(lint.returncode == 0, "xmllint refuses the list: %s\n%r" % (lint.stderr.decode(), xml))
        text = xml.decode()
        check_ordered(text, [r'Name="Zelvo\[0\]" SerialNumber="123456" Type="USB" ProductName="Zelvo SIM &amp; Co" '
                             r'NickName="a&quot;&lt;b" />', r'Name="Zelvo\[1\]" SerialNumber="777"'])
        check(not srv.calls("VEZOREVI_OpenEx") and not srv.calls("ZELVO_OpenEx"), "the probe list opened a probe")


def listprobes_bad_word():
    with Workdir() as w:
        srv = Server(w, args=["-listprobes", "SERIAL"], standard=False).start(ready=None)
        srv.expect_exit(251)
        check_ordered(srv.out(), [r"^ERROR: Error while creating the list of connected debug probes\.$",
                                  r"^GDB Server will close\.$"])
        check_ordered(srv.err(), [r"Command line error\. Please check command line parameters and options\."])


def cmdline_errors():
    cases = [
        (["-port", "abc"], r'^ERROR: Expected an digit \(0-9\) after option "-port"\.'),
        (["-port"], r'^ERROR: Missing command line parameter after option "-port"\.'),
        (["-if", "SPI"], r'^ERROR: Invalid value for option "-if" found\.'),
        (["-TelnetPort"], r'^ERROR: Missing command line parameter after option "-TelnetPort"\.'),
        (["-SEMIPort", "x"], r'^ERROR: Expected an digit \(0-9\) after option "-SEMIPort"\.'),
    ]
    for args, pattern in cases:
        with Workdir() as w:
            srv = Server(w, args=args, standard=False).start(ready=None)
            srv.expect_exit(251)
            check_ordered(srv.out(), [pattern, r"^GDB Server will close\.$"], "stdout of %s" % args)
            check(srv.err() == "Command line error. Please check command line parameters and options.\n",
                  "stderr of %s: %r" % (args, srv.err()))


def unknown_option_warns():
    with Workdir() as w:
        srv = Server(w, args=["-foo"]).start()
        srv.end_by_client(0)
        check_ordered(srv.out(), [r"^WARNING: Unknown command line parameter -foo found\.$", r"^Connected to target$"])


def failed_starts():
    cases = [
        ({"probes": [{"present": False}]}, [], 249, [r"Connecting to Zelvo failed\. Connected correctly\?"],
         "Could not connect to Zelvo.\nPlease check power, connection and settings.\n"),
        ({"targets": {"board": {"vtref_mv": 0}}}, [], 253, [r"^Checking target voltage\.\.\.$",
                                                           r"Connecting to target failed\. Connected correctly\?"],
         "Could not connect to target.\nPlease check power, connection and settings.\n"),
        (None, ["-strict", "-device", "NOPE"], 250, [r"Failed to get index for device name 'NOPE'"],
         "Strict limitation error. Please check for correct device name and settings.\n"),
    ]
    for patch, args, status, patterns, message in cases:
        with Workdir() as w:
            srv = Server(w, patch=patch, args=args).start(ready=None)
            srv.expect_exit(status)
            check_ordered(srv.out(), patterns, "stdout (status %d)" % status)
            check(srv.err() == message, "stderr (status %d): %r" % (status, srv.err()))


def port_in_use():
    with Workdir() as w, socket.socket(socket.AF_INET, socket.SOCK_STREAM) as held:
        held.bind(("127.0.0.1", 0))
        held.listen(1)
        port = held.getsockname()[1]
        srv = Server(w, port=port).start(ready=None)
        srv.expect_exit(254)
        check_ordered(srv.out(), [r"^ERROR: Failed to open listener port %d$" % port])
        check(srv.err() == "Failed to open listener port %d\n" % port, "stderr: %r" % srv.err())


START_ORDER = [r"^Checking target voltage\.\.\.$", r"^Target voltage: 3\.30 V$", r"^Listening on TCP/IP port \d+$",
               r"^Connecting to target\.\.\.$", r"^Connected to target$", r"^Waiting for GDB connection\.\.\."]
ALL_INTERFACES = r"Listening on all network interfaces: anyone who can reach TCP ports %d, %d and %d"


def normal_start():
    with Workdir() as w:
        srv = Server(w).start()
        srv.end_by_client(0)
        check_ordered(srv.out(), START_ORDER)
        check_ordered(srv.out(), [r"^Accept remote connection: +localhost only$"])
        check_absent(srv.out(), [r"Listening on all network interfaces"])
    with Workdir() as w:
        srv = Server(w, args=["-noLocalhostOnly"]).start()
        srv.end_by_client(0)
        check_ordered(srv.out(), [r"^Accept remote connection: +yes$",
                                  r"^WARNING: " + ALL_INTERFACES % (srv.port, srv.swo_port, srv.term_port)] + START_ORDER)


def sigint_shuts_down():
    with Workdir() as w:
        srv = Server(w, args=["-nosinglerun"]).start()
        srv.interrupt()
        srv.expect_exit(0)
        check_ordered(srv.out(), [READY.replace(".", r"\."), r"Restoring target state and closing Zelvo connection\.\.\.",
                                  r"^Shutting down\.\.\.$"])


CASES = {f.__name__: f for f in [version, silent, listprobes, listprobes_bad_word, cmdline_errors, unknown_option_warns,
                                 failed_starts, port_in_use, normal_start, sigint_shuts_down]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
