"""The start of ZelvoXVCDServer as a process: the banner and library
version, the probe report as a table of probe configurations and the lines
each must (and must not) print, the options, and every failed start with
its message and exit code 1:

    python3 test_start.py <case>
"""
import socket

from harness import Failure, Server, check, config, free_port, run, run_once

URL = "https://www.kovren.invalid/kb/target-connection"
USAGE = ("Usage: ZelvoXVCDServer > [-Port <PortNo>][-USB <SerialNo/Nickname> | "
         "-IP <IPAddr/Tunnel/Nickname>]\n\n")
CLOSED = "XVCD Server will be closed...\n"


def config_mem(values):
    """A 2048-byte configuration memory, erased but for {offset: byte}."""
    b = bytearray(b"\xff" * 2048)
    for off, v in values.items():
        b[off] = v
    return bytes(b)


# (name, probe keys, library keys, target keys, configuration memory or None, lines wanted, texts unwanted)
REPORTS = [
    ("full", {"firmware": "Zelvo Test V12 compiled Jan 02 2026", "hw_version": 120300, "uptime_s": 90061,
              "oem": "ACME", "usb_speed_mode": 2, "emu_caps": 0x40},
     {"dll_version": 10203, "compile_date": "Jul 01 2026 10:00:00"}, {}, None,
     ["Kovren XVCD Server V1.00 (compiled ", "DLL version V1.02c, compiled Jul 01 2026 10:00:00\n\n",
      "Connecting to Zelvo...\n", "Firmware: Zelvo Test V12 compiled Jan 02 2026\n", "Hardware version: V12.03\n",
      "Zelvo uptime (since boot): 1d 01h 01m 01s\n", "S/N: 123456\n", "OEM: ACME\n",
      "USB speed mode: Full speed (12 MBit/s)\n", "Emulator has Trace capability\n", "VTref=3.300V\n",
      "Target interface: JTAG\n"],
     ["IP-Addr", "RAWTRACE", "(fixed)"]),
    ("fixed_ip", {"uptime_s": 59, "usb_speed_mode": 7, "emu_caps": 0x40000000, "caps_ex": [38]},
     {"dll_version": 10226}, {}, {32: 16, 33: 1, 34: 168, 35: 192},
     ["DLL version V1.02z, compiled ", "Zelvo uptime (since boot): 0d 00h 00m 59s\n", "S/N: 123456\n",
      "IP-Addr: 192.168.1.16\n", "Emulator has RAWTRACE capability\n"],
     ["OEM:", "USB speed mode", "Trace capability", "DHCP"]),
    ("dhcp", {"caps_ex": [38, 68], "dhcp_ip": "10.0.0.7", "emu_caps": 0x40000040},
     {"dll_version": 10230}, {}, {154: 33},
     ["DLL version V1.02z04, compiled ", "Zelvo uptime (since boot): N/A (Not supported by this model)\n",
      "IP-Addr: 10.0.0.7 (DHCP)\n", "Emulator has Trace capability\n", "VTref=3.300V (fixed)\n"],
     ["RAWTRACE"]),
    ("dhcp_no_address", {"caps_ex": [38, 68]}, {}, {"vtref_mv": 3000}, {154: 33},
     ["IP-Addr: DHCP (no addr. received yet)\n", "VTref=3.000V\n"], ["(fixed)"]),
    ("fixed_vtref_unset", {"caps_ex": [68]}, {}, {"vtref_mv": 1800}, {}, ["VTref=1.800V\n"], ["(fixed)", "IP-Addr"]),
    ("config_not_supported", {"caps_ex": [38]}, {"faults": [{"call": "ReadEmuConfigMem", "result": 2}]}, {}, None,
     ["This feature is not supported by connected Zelvo.\nIP-Addr: INVALID\n"], ["Failed to read"]),
    ("config_read_fails", {"caps_ex": [38]}, {"faults": [{"call": "ReadEmuConfigMem", "result": 1}]}, {}, None,
     ["Failed to read configuration.\nIP-Addr: INVALID\n"], ["not supported by connected"]),
]


def _report(name, probe, library, target, mem):
    files = {}
    if mem is not None:
        probe = dict(probe, config_mem={"size": 2048, "init": "cfg.bin"})
        files["cfg.bin"] = config_mem(mem)
    with Server(config(probe, library, target), files=files) as s:
        s.ready()
        out = s.output()
        check(s.calls("ZELVO_TIF_Select") == [[0]], "%s: JTAG selected: %r" % (name, s.calls("ZELVO_TIF_Select")))
    return out


def case_report():
    bad = []
    for name, probe, library, target, mem, want, unwanted in REPORTS:
        out = _report(name, probe, library, target, mem)
        pos = 0
        for line in want:
            i = out.find(line, pos)
            if i < 0:
                bad.append("%s: no %r (in this order) in:\n%s" % (name, line, out))
                break
            pos = i + len(line)
        for text in unwanted:
            if text in out:
                bad.append("%s: %r printed:\n%s" % (name, text, out))
        warning = ("WARNING: XVC server has no authentication: any host that can reach TCP port %s can drive the "
                   "JTAG chain of the target.\n")
        if "Listening on TCP/IP port " not in out or (warning % out.split("Listening on TCP/IP port ")[1].split(
                "\n")[0]) not in out:
            bad.append("%s: no listener line and warning:\n%s" % (name, out))
    check(not bad, "\n".join(bad))


def case_usb_speed_modes():
    """Each known mode's text; none for 0 and 7."""
    texts = {1: "Low speed (1.5 MBit/s)", 2: "Full speed (12 MBit/s)", 3: "High speed (480 MBit/s)",
             4: "Super speed (5 GBit/s)", 5: "Super speed+ (10 GBit/s)"}
    for mode in (0, 1, 2, 3, 4, 5, 7):
        out = _report("mode %d" % mode, {"usb_speed_mode": mode}, {}, {}, None)
        lines = [l for l in out.splitlines() if l.startswith("USB speed mode")]
        want = ["USB speed mode: " + texts[mode]] if mode in texts else []
        check(lines == want, "mode %d: %r" % (mode, lines))


def case_selection():
    """-USB my_probe selects by nickname, -USB 0123 serial number 123, -IP
    a host; the port given with -p."""
    probes = [{"serial": 123, "nickname": "my_probe"}, {"serial": 456, "nickname": "other"}]
    cases = [(["-USB", "my_probe"], "ZELVO_EMU_SelectByUSBNickname", ["my_probe"], "S/N: 123\n"),
             (["-USB", "0123"], "ZELVO_EMU_SelectByUSBSN", [123], "S/N: 123\n"),
             (["-usb", "456"], "ZELVO_EMU_SelectByUSBSN", [456], "S/N: 456\n")]
    for args, fn, want, sn in cases:
        cfg = config()
        cfg["probes"] = probes
        port = free_port()
        with Server(cfg, args=["-p", str(port)] + args, port=port) as s:
            s.ready()
            check(s.calls(fn) == [want], "%s: %s %r" % (args, fn, s.calls(fn)))
            check(sn in s.output() and "Listening on TCP/IP port %d\n" % port in s.output(), s.output())


def case_bad_command_lines():
    """Too many arguments, an unknown option, a port that is no number:
    the message, the usage line, the closing line, exit 1; no probe opened."""
    cases = [(["-p", "1", "-USB", "1", "x"], "Too many arguments specified.\n"),
             (["-Port", "abc"], "Invalid argument specified.\n"),
             (["-Port", "12x"], "Invalid argument specified.\n"),
             (["-Port", "65536"], "Invalid argument specified.\n"),
             (["-Speed", "4000"], "Invalid argument specified.\n"),
             (["-p", "2000", "-foo", "1"], "Invalid argument specified.\n")]
    for args, message in cases:
        rc, out, f = run_once(config(), args)
        try:
            check(rc == 1, "%s: exit %d" % (args, rc))
            check(message + USAGE + CLOSED in out, "%s:\n%s" % (args, out))
            check(f.calls("ZELVO_OpenEx") == [], "%s: the probe was opened" % args)
            check("Press any key" not in out, "%s: asked for a key" % args)
        finally:
            f.remove()


def case_failed_starts():
    """A failed open, a target below 1000 mV, no JTAG, a port in use: each
    message, the closing line, exit 1, the probe closed again."""
    busy = socket.socket()
    busy.bind(("0.0.0.0", 0))
    busy.listen(1)
    busy_port = busy.getsockname()[1]
    cases = [
        ("no probe", config({"present": False}), None, ["Connecting to Zelvo failed. Connected correctly?\n"], 0),
        ("900 mV", config(target={"vtref_mv": 900}), None,
         ["Target voltage too low. Please check %s.\n" % URL, "Connecting to target failed. Connected correctly?\n"],
         1),
        ("no JTAG", config({"interfaces": [1]}), None,
         ["Setting target interface to JTAG failed.\n", "Connecting to target failed. Connected correctly?\n"], 1),
        ("port in use", config(), busy_port,
         ["Server: Failed to listen on TCP/IP port %d\n" % busy_port, "Failed to initialize server.\n"], 1),
    ]
    try:
        for name, cfg, port, lines, closes in cases:
            rc, out, f = run_once(cfg, ["-Port", str(port if port is not None else free_port())])
            try:
                check(rc == 1, "%s: exit %d:\n%s" % (name, rc, out))
                check("".join(lines) + CLOSED in out, "%s:\n%s" % (name, out))
                check(len(f.calls("ZELVO_Close")) == closes, "%s: Close %r" % (name, f.calls("ZELVO_Close")))
                check("Waiting for XVC connection" not in out, "%s: served" % name)
            finally:
                f.remove()
    finally:
        busy.close()


def case_no_arguments_failure():
    """Started without arguments, a failed start asks for a key; with
    standard input at its end the wait ends at once."""
    rc, out, f = run_once(config({"present": False}), [])
    f.remove()
    check(rc == 1 and out.endswith(CLOSED + "\nPress any key to exit"), "exit %d:\n%r" % (rc, out[-200:]))


run(globals())
