"""The console program from outside: banner, keys, signals, the end of
standard input, the command line (errors, blanks, the password) and the
server log."""
import os
import re
import signal
import tempfile
import termios
import time

from harness import RAM, Server, check, run

BANNER = re.compile(r"Kovren Zelvo Remote Server V9\.64\n"
                    r"Compiled [A-Z][a-z]{2} [ \d]\d \d{4} \d\d:\d\d:\d\d\n"
                    r"\n'q' to quit '\?' for help\n\n")
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - "

OPTIONS = ("Command line options: \n"
           "?  - Prints the list of available command line options\n"
           "-Log  - <LogFilePath> Enables and selects path for the Zelvo Log file\n"
           "-Port  - Specifies listening port of Zelvo Remote Server\n"
           "-USB  - Specifies a S/N or nickname for USB connection\n"
           "-IP  - Specifies an IP, S/N or nickname for IP connection\n"
           "-UseTunnel  - Specifies if tunneled connection shall be used\n"
           "-TunnelServer  - Specify a tunnel server to connect to (default: tunnel.kovren.invalid:19020)\n"
           "-TunnelBySN  - Specifies to identify at tunnel server via Zelvo S/N\n"
           "-TunnelByName  - Specifies to identify at tunnel server via custom name\n"
           "-TunnelPW  - Specifies to protect the connection with a password\n"
           "-TunnelEncrypt  - Specifies to encrypt any transferred data of a tunneled connection\n"
           "-TunnelPort  - Specifies to connect to a tunnel server listening on a specific port\n")
PARSE_ERROR = "Error while parsing command line arguments.\n"


def case_banner():
    with Server() as s:
        s.ready()
        out = s.output()
        check(BANNER.match(out), "banner:\n" + out)
        rest = out[BANNER.match(out).end():]
        check(re.match(STAMP + "Remote Server started\n", rest), "first line after the banner:\n" + rest)
        s.quit()


def case_help_key():
    with Server() as s:
        s.ready()
        before = len(s.output())
        s.key("x?")
        s.wait_for("-TunnelPort  - ")
        time.sleep(0.1)
        check(s.output()[before:] == OPTIONS, "after '?':\n" + s.output()[before:])
        s.quit()


def case_help_arg():
    with Server(args=["?"]) as s:
        s.ready()
        out = s.output()
        check(BANNER.match(out) and out[BANNER.match(out).end():].startswith(OPTIONS), "option list first:\n" + out)
        s.session().close()  # the server still serves
        s.quit()


def case_quit():
    with Server() as s:
        s.ready()
        s.quit()
        check(s.output().endswith("Exited Zelvo Remote Server.\n"), "last line:\n" + s.output())


def _signal_stops(sig):
    with Server() as s:
        s.ready()
        s.proc.send_signal(sig)
        s.wait_exit(5)
        s.check_clean(0)
        check(s.output().endswith("Exited Zelvo Remote Server.\n"), "last line:\n" + s.output())


def case_sigint():
    _signal_stops(signal.SIGINT)


def case_sigterm():
    _signal_stops(signal.SIGTERM)


def case_devnull():
    """With standard input at its end the server keeps running, without
    spinning, until SIGTERM."""
    with Server(stdin="devnull") as s:
        s.ready()
        cpu0 = s.cpu_seconds()
        time.sleep(2)
        cpu = s.cpu_seconds() - cpu0
        check(s.proc.poll() is None, "the end of input ended the server")
        check(cpu < 0.2, "%.2f s of CPU time in 2 s" % cpu)
        s.session().close()
        s.proc.send_signal(signal.SIGTERM)
        s.wait_exit(5)
        s.check_clean(0)


def case_terminal():
    """On a terminal keys need no Return and are not echoed; the terminal's
    mode is put back on every way out, signals included."""
    for stop in ("q", signal.SIGINT, signal.SIGTERM):
        with Server(stdin="pty") as s:
            before = s.pty_mode  # read before the start: the program may have switched it by now
            s.ready()
            s.key("?")  # answered only once the key loop reads keys: the terminal is switched by then
            s.wait_for("-TunnelPort  - ")
            now = termios.tcgetattr(s.pty[1])
            check(now[3] & (termios.ICANON | termios.ECHO) == 0, "non-canonical without echo")
            if stop == "q":
                s.key("q")
            else:
                s.proc.send_signal(stop)
            s.wait_exit(5)
            s.check_clean(0)
            after = termios.tcgetattr(s.pty[1])
            check(after[3] == before[3] and after[6] == before[6], "%r: the terminal's mode is back" % stop)


def case_parse_error():
    for args in (["-Port", "x"], ["-TunnelPW"], ["-select", "USB=12a"], ["-Port", "1" + "0" * 1100]):
        with Server(args=args) as s:
            s.wait_exit(5)
            s.check_clean(255)
            check(s.output().endswith(PARSE_ERROR), "%r:\n%s" % (args, s.output()))
            check("Remote Server started" not in s.output(), "%r started the server" % args)
            check(s.log() is None, "%r left a log file" % args)


def case_lan_warning():
    with Server() as s:
        s.ready()
        text = ("WARNING: LAN mode has no authentication: any host that can reach TCP port %d can use the probe.\n"
                % s.port)
        s.session().close()
        s.ready()
        check(s.output().count(text) == 1, "the warning once:\n" + s.output())
        check(re.search(STAMP + "Remote Server started\n" + STAMP + re.escape(text), s.output()),
              "right after the start:\n" + s.output())
        s.quit()


def case_log_records():
    with Server() as s:
        s.ready()
        c = s.session()
        c.write_read(bytes([245, 1]) + RAM.to_bytes(4, "little") + (16).to_bytes(4, "little"), 17)
        c.close()
        s.ready()
        s.quit()
        log = s.log()
        lines = log.split("\r\n")
        check(lines[0] == "Kovren Zelvo Remote Server V9.64 LogFile", "header:\n" + log)
        check(re.match(r"Logging started @ \d{4}-\d\d-\d\d \d\d:\d\d$", lines[1]), "header:\n" + log)
        for text in ("Remote Server started", "TLV Protocol: V1.0.0 ", "Connected to Zelvo with S/N 123456",
                     "Waiting for client connections... "):
            record = re.compile(r"\d{8} - SERVER  \(0x%04X bytes\): %s$" % (len(text), re.escape(text)))
            check(any(record.match(line) for line in lines), "record of %r:\n%s" % (text, log))
        check("TLV Protocol" not in s.output(), "the protocol line is for the log only")
        check("VEZOREVI_" not in log and "ZELVO_" not in log, "library lines in the log:\n" + log)


def case_probe_log():
    with Server(args=["-Log", "probe.log"]) as s:
        s.ready()
        s.session().close()
        s.ready()
        s.quit()
        calls = s.calls("ZELVO_SetLogFile")
        opens = s.calls("VEZOREVI_Open")
        check(len(calls) >= 2 and len(calls) == len(opens), "SetLogFile %d times, Open %d times" %
              (len(calls), len(opens)))
        check(all(c["args"] == ["probe.log"] for c in calls), "paths: %r" % calls)


def case_blanks():
    path = os.path.join(tempfile.gettempdir(), "dir with blank", "z.log")
    with Server(args=["-Log", path, "-select", "IP=my probe"]) as s:
        s.wait_trace(lambda r: any(c.get("fn") == "ZELVO_SetLogFile" for c in r), what="SetLogFile")
        calls = s.calls("ZELVO_SetLogFile")
        check(calls[0]["args"] == [path], "the whole path: %r" % calls[0])
        s.wait_trace(lambda r: any(c.get("fn") == "VEZOREVI_SelectIP" for c in r), what="SelectIP")
        check(s.calls("VEZOREVI_SelectIP")[0]["args"][0] == '"my probe"', "host: %r" % s.calls("VEZOREVI_SelectIP"))
        s.quit()
    with Server(args=["-Log", 'a"b']) as s:
        s.wait_exit(5)
        s.check_clean(255)
        check(s.output().endswith("Invalid character '\"' in command line argument.\n" + PARSE_ERROR),
              "two error lines:\n" + s.output())


def case_password():
    with Server(args=["-TunnelPW", "s3cret", "-Log", "p.log"]) as s:
        s.wait_for("Remote Server started")
        with open("/proc/%d/cmdline" % s.proc.pid, "rb") as f:
            cmdline = f.read()
        check(b"s3cret" not in cmdline, "the command line shows the password: %r" % cmdline)
        check(b"-TunnelPW" in cmdline and b"p.log" in cmdline, "other arguments are kept: %r" % cmdline)
        s.ready()
        s.quit()
        check("s3cret" not in s.output() and "s3cret" not in s.log(), "password printed or logged")


run(globals())
