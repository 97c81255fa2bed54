"""ZelvoSWOViewerCL as a user runs it: the device prompt, the port lists and
the thread restarts of the keys, stimulus text from SWO frames written by
hand (from the trace packet layout: source packets of 1, 2 and 4 bytes,
synchronisation, overflow, a hardware packet, a packet split across feed
entries), the output file across port toggles, attach mode and the SWO
firmware on the executing core, the exit codes, and the bound on stopping
a thread stuck in the probe library."""
import signal
import time

from harness import Viewer, check, check_equal, config, printed, run

# One feed entry per read of a stimulus port (any port):
FEED = [
    "01 48 01 69",                    # port 0 "Hi" (1-byte packets)
    "00 00 00 00 00 80 02 6f 6b",     # synchronisation; port 0 "ok" (2-byte packet)
    "70 1b 70 33 3a 20",              # overflow; port 3 "p3: " (4-byte packet)
    "03 20 34 42",                    # port 0 " 4B!" ... its last byte comes with the next entry
    "21 1a 6f 6b 05 ff 02 0d 0a",     # ... "!"; port 3 "ok"; a hardware packet; port 0 CR LF
    "19 0d 19 0a",                    # port 3 CR, LF (two 1-byte packets)
]
PORT0 = b"Hiok 4B!\r\n"
PORT3 = b"p3: ok\r\n"


def port_list(ports):
    return "\nShowing data from stimulus port(s): %s\n---" % ports


def restarts(v):
    """The thread's connections so far (each begins with OpenEx)."""
    return v.names().count("OpenEx")


def case_prompt_and_ports():
    """The device is asked for; "0" and "3" restart the thread with the new
    port lists, and each port shows its own text and nothing of the other
    packets."""
    with Viewer(config(feed=FEED)) as v:
        v.wait_for("Please select a device for automatic CPU frequency detection.\nDevice > ")
        v.key("SIM-CM4F\n")
        v.wait_for("\nTarget CPU (SIM-CM4F) is running @ 64000 kHz.\nReceiving SWO data @ 50000 kHz." + port_list(""))
        v.wait_trace(lambda t: any(r.get("fn") == "VEZOREVI_SWO_EnableTarget" for r in t), what="the thread's start")
        before = restarts(v)
        v.key("0")
        v.wait_for(port_list("0"))
        v.wait_for(printed(PORT0))
        names = v.names()
        first_start = names.index("SWO_EnableTarget")
        check_equal(names[first_start + 1:first_start + 4], ["SWO_DisableTarget", "Close", "ExecCommand"],
                    "the first thread's end and the next one's start")
        check_equal(restarts(v), before + 1, "connections after the first toggle")
        v.key("3")
        v.wait_for(port_list("0, 3"))
        v.wait_for(printed(PORT3))
        v.quit()
        check_equal(v.body(1), b"", "output while no port is shown")
        check_equal(v.body(2), printed(PORT0), "port 0's text")
        check_equal(v.body(3), printed(PORT3), "port 3's text")
        check_equal(v.delivered(), [(0, b"Hi"), (0, b"ok"), (0, b" 4B!\r\n"), (3, PORT3)], "the reads that delivered")
        check_equal(restarts(v), before + 2, "connections")
        disable = v.calls("SWO_DisableTarget")
        check_equal([r["args"] for r in disable], [[0], [1], [9]], "ports disabled at each stop")
        check_equal(v.names()[-1], "Close", "the last call")


def case_keys_toggle_and_restart():
    """Without a device but with both speeds given: the prompt's answer is
    not needed; "3" twice shows port 3 and hides it again, "A" is port 10;
    the end of input ends the program."""
    with Viewer(config(), ["-cpufreq", "64000000", "-swofreq", "5000000"]) as v:
        v.wait_for("Device > ")
        v.key("\n")
        v.wait_for("CPU freq already passed via command line. Auto detection skipped.\n")
        v.wait_for("\nTarget CPU is running @ 64000 kHz.\nReceiving SWO data @ 5000 kHz." + port_list(""))
        for key, ports in (("3", "3"), ("3", ""), ("A", "10"), ("f", "10, 15")):
            n = v.text().count("\nShowing data from stimulus port(s): ")
            v.key(key)
            v.wait_for(port_list(ports), count=2 if ports == "" else 1)
            check_equal(v.text().count("\nShowing data from stimulus port(s): "), n + 1, "port lists after " + key)
        v.close_input()
        check_equal(v.wait_exit(), 0, "exit status at the end of input")
        check(v.text().endswith("\nShutting down...\n"), "the last words: %r" % v.text()[-100:])
        check_equal([r["args"][:1] + r["args"][3:] for r in v.calls("SWO_EnableTarget")],
                    [[64000000, 4294967295]] * 5, "every start enables every port at the given clock")
        check_equal({r["args"][1] for r in v.calls("SWO_EnableTarget")}, {5000000}, "the SWO speed")
        check_equal(v.calls("MeasureCPUSpeed"), [], "measurements")


def case_sigint():
    """Ctrl-C is a key that ends the program."""
    with Viewer(config(), ["-cpufreq", "64000000", "-swofreq", "5000000", "-device", "SIM-CM4F"]) as v:
        v.wait_for(port_list(""))
        v.proc.send_signal(signal.SIGINT)
        check_equal(v.wait_exit(), 0, "exit status")
        check(v.text().endswith("\nShutting down...\n"), "the last words: %r" % v.text()[-100:])


def case_output_file():
    """The file holds exactly the payload bytes of the shown ports in
    arrival order, zero bytes included, also those after a port toggle;
    the screen shows text up to a zero byte."""
    feed = ["01 41 02 00 42", "19 43 1a 44 0a"]  # port 0 "A", "\0B"; port 3 "C", "D\n"
    args = ["-cpufreq", "64000000", "-swofreq", "5000000", "-device", "SIM-CM4F", "-itmport", "0",
            "-OutputFile", "out.bin"]
    with Viewer(config(feed=feed), args) as v:
        v.wait_for(port_list("0"))
        v.wait_trace(lambda t: sum(r.get("fn") == "VEZOREVI_SWO_ReadStimulus" for r in t) >= 3, what="reads")
        v.key("3")
        v.wait_for(port_list("0, 3"))
        v.wait_for("CD\n")
        v.quit()
        with open(v.path("out.bin"), "rb") as f:
            check_equal(f.read(), b"A\0BCD\n", "the output file")
        check_equal(v.body(1), b"A", "port 0 on the screen (up to the zero byte)")


def case_output_file_cannot_be_made():
    """A file that cannot be created is reported; the run goes on without one."""
    args = ["-OutputFile", "no/such/folder/out.bin", "-cpufreq", "64000000", "-swofreq", "5000000", "-itmport", "0"]
    with Viewer(config(feed=["01 41"]), args) as v:
        v.wait_for("Device > ")
        v.key("\n")
        v.wait_for(port_list("0")[:-3] + "-----------------------------------------------\nA")
        v.quit()
        check("\nERROR: Could not create output file no/such/folder/out.bin.\n" in v.text(), "the report: " + v.text())


def case_attach():
    """Attach mode: the firmware sets SWO up itself; the viewer only starts
    and stops capturing, and neither measures nor enables the target."""
    args = ["-swoattach", "1", "-swofreq", "4000000", "-itmmask", "0x9"]
    with Viewer(config(core="cortex-m", flash_image="swo_fw_attach.bin"), args) as v:
        v.wait_for("Running in SWO attach mode. SWO init must be performed by target application\n"
                   "Receiving SWO data @ 4000 kHz." + port_list("0, 3"))
        v.wait_for("port0 line 20")  # a chunk may end between CR and LF
        v.wait_for("p3:20")
        v.quit()
        controls = v.calls("SWO_Control")
        check_equal([(r["args"][0], r.get("start")) for r in controls], [(0, [12, 0, 4000000]), (1, None)],
                    "the capture's start record and its stop")
        check_equal(v.calls("SWO_EnableTarget") + v.calls("SWO_DisableTarget") + v.calls("MeasureCPUSpeed"), [],
                    "target set-up and measurement calls")
        check("Device > " not in v.text(), "no device prompt")


def firmware_text(port, rounds):
    if port == 0:
        return b"".join(b"port0 line %d\r\n" % n for n in range(1, rounds + 1))
    return b"".join(b"p3:%d\r" % n for n in range(1, rounds + 1))


def streams(v):
    """The bytes each port delivered, joined."""
    got = {0: b"", 3: b""}
    for port, data in v.delivered():
        got[port] += data
    return got


def check_screen(v, what):
    """The screen after the port list is each delivered chunk as printed."""
    check_equal(v.body(1), b"".join(printed(d) for _, d in v.delivered()), what + ": the screen")


def case_real_road():
    """The SWO firmware on the executing core, ports 0 and 3: each port
    delivers the firmware's text, the screen shows it as printed; a feed of
    the same frames gives the same."""
    rounds = 30
    args = ["-device", "SIM-CM4F", "-itmmask", "0x9"]
    with Viewer(config(core="cortex-m", flash_image="swo_fw.bin"), args) as v:
        v.wait_for("Receiving SWO data @ 50000 kHz." + port_list("0, 3"))
        v.wait_for("port0 line %d" % (rounds + 1))  # a chunk may end anywhere: one round more
        v.wait_for("p3:%d" % (rounds + 1))
        v.quit()
        fw = streams(v)
        check_screen(v, "firmware")
    for port in (0, 3):
        want = firmware_text(port, rounds)
        check_equal(fw[port][:len(want)], want, "port %d of the firmware" % port)
    # The same frames by hand: one entry per round, each byte a 1-byte packet.
    frames = []
    for n in range(1, rounds + 1):
        frame = b"".join(bytes([0x01, c]) for c in b"port0 line %d\r\n" % n)
        frame += b"".join(bytes([0x19, c]) for c in b"p3:%d\r" % n)
        frames.append(frame.hex())
    with Viewer(config(feed=frames), args) as v:
        v.wait_for(port_list("0, 3"))
        v.wait_for("port0 line %d\n" % rounds)
        v.wait_for("p3:%d\r" % rounds)
        v.quit()
        fed = streams(v)
        check_screen(v, "feed")
    for port in (0, 3):
        check_equal(fed[port], firmware_text(port, rounds), "port %d of the feed" % port)


def case_exit_no_device():
    """Input ends at the prompt: no device and no SWO speed (-2, status 254)."""
    with Viewer(config()) as v:
        v.wait_for("Device > ")
        v.close_input()
        check_equal(v.wait_exit(), 254, "exit status")
        check(v.text().endswith("\nERROR: Failed to get Device name.\nShutting down...\n"), "the end: " + v.text()[-200:])


def case_exit_measurement_fault():
    """The CPU clock cannot be measured (-3, status 253)."""
    faults = {"faults": [{"call": "MeasureCPUSpeed", "result": -1}]}
    with Viewer(config(library=faults), ["-device", "SIM-CM4F"]) as v:
        check_equal(v.wait_exit(), 253, "exit status")
        check(v.text().endswith("\nShutting down...\n"), "the end: " + v.text()[-200:])
        check_equal(v.calls("SWO_EnableTarget"), [], "SWO starts")


def case_exit_attach_without_speed():
    """-swoattach without -swofreq (-1, status 255)."""
    with Viewer(config(), ["-swoattach", "1"]) as v:
        check_equal(v.wait_exit(), 255, "exit status")
        check(v.text().endswith("\nERROR: -swoattach cannot be specified without -swofreq.\n\nShutting down...\n"),
              "the end: " + v.text()[-200:])
        check_equal(v.calls(), [], "probe calls")


def case_exit_no_compatible_speed():
    """The probe names no speed for the clock (-1, status 255)."""
    with Viewer(config(probe={"swo_min_div": 60000000}), ["-device", "SIM-CM4F"]) as v:
        check_equal(v.wait_exit(), 255, "exit status")
        check("\nERROR: Could not determine a suitable SWO speed!\nShutting down..." in v.text(), v.text()[-200:])


def case_connect_failure():
    """The thread cannot connect: its text is printed, no data comes, and a
    key still ends the program with 0."""
    args = ["-usb", "999", "-cpufreq", "64000000", "-swofreq", "5000000", "-device", "SIM-CM4F", "-itmport", "0"]
    with Viewer(config(), args) as v:
        v.wait_for(port_list("0"))
        v.wait_for("\nERROR: Zelvo with specified SN (999) not found.")
        v.key("1")  # a toggle restarts the thread, which fails again
        v.wait_for("\nERROR: Zelvo with specified SN (999) not found.", count=2)
        v.quit("q")
        check_equal(v.calls("SWO_EnableTarget"), [], "SWO starts")


def case_refused_speed():
    """A speed the probe cannot make (50 MHz over no divider comes near 4 MHz):
    the thread says so instead of waiting for data that cannot come."""
    args = ["-cpufreq", "64000000", "-swofreq", "4000000", "-device", "SIM-CM4F", "-itmport", "0"]
    with Viewer(config(feed=["01 41"]), args) as v:
        v.wait_for("\nERROR: Could not enable SWO of the target (CPU @ 64000 kHz, SWO @ 4000 kHz).")
        v.quit()
        check_equal(v.calls("SWO_ReadStimulus"), [], "reads")
        check_equal(v.names()[-1], "Close", "the last call")


def case_stop_bound():
    """A read that the library holds for 40 s: the key that ends the program
    waits 30 s for the thread, says it did not stop and ends with 0."""
    faults = {"faults": [{"call": "SWO_ReadStimulus", "delay_ms": 40000}]}
    args = ["-cpufreq", "64000000", "-swofreq", "5000000", "-device", "SIM-CM4F", "-itmport", "0"]
    with Viewer(config(library=faults), args) as v:
        v.wait_for(port_list("0"))
        v.wait_trace(lambda t: any(r.get("fn") == "VEZOREVI_SWO_EnableTarget" for r in t), what="the thread's start")
        time.sleep(0.2)  # into the first read (nothing shows that it has begun), which sleeps 40 s in the library
        start = time.monotonic()
        v.key("x")
        v.wait_for("\nShutting down...\nERROR: Target thread did not stop.", timeout=40)
        took = time.monotonic() - start
        check_equal(v.wait_exit(10), 0, "exit status")
        check(29.5 <= took < 39.5, "the thread got %.1f s" % took)
        check_equal(v.calls("SWO_ReadStimulus"), [], "reads that returned")


if __name__ == "__main__":
    run(globals())
