"""Cycles that serve nobody: no probe, a probe that cannot be selected, a
port that another listener holds. The server retries with pauses (5 s for
the probe, 1, 2, 4 ... s for the listener), never in a tight loop, and a
stop during a pause is seen at once."""
import socket
import time

from harness import SLOW, Server, check, config, run


def case_absent():
    with Server(config(present=False)) as s:
        s.wait_for("Cannot connect to Zelvo\n")
        s.wait_for("Retrying in 5 seconds...\n")
        t = s.wait_for("Retrying in 5 seconds...\n", count=2, timeout=8)
        check(4.0 <= t <= 7.0 * SLOW, "the second retry after %.1f s" % t)
        check(s.output().count("Cannot connect to Zelvo\n") == 2, "the message with each retry")
        time.sleep(0.5)  # inside the pause
        t0 = time.monotonic()
        s.quit(timeout=0.5 if SLOW == 1.0 else 2.0)
        check(time.monotonic() - t0 <= 0.5 * SLOW, "'q' during the pause took %.2f s" % (time.monotonic() - t0))


def case_select_failures():
    for args, text in ((["-USB", "999"], "Could not select Zelvo with specified S/N (999) via USB\n"),
                       (["-USB", "nosuch"], "Could not select Zelvo with specified nickname (nosuch) via USB\n")):
        with Server(args=args) as s:
            s.wait_for(text)
            s.wait_for("Retrying in 5 seconds...\n")
            out = s.output()
            check(out.index("Retrying in 5 seconds...") > out.index(text.strip()), "retry after the message")
            check("Connected to Zelvo" not in out, "no probe was opened")
            s.quit()


def case_port_taken():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as other:
        other.bind(("", 0))
        other.listen(1)
        port = other.getsockname()[1]
        with Server(port=port) as s:
            start = time.monotonic()
            s.wait_for("Failed to put socket into listening state.\n")
            for pause in (1, 2, 4):
                s.wait_for("Retrying in %d seconds...\n" % pause, timeout=pause * 2 + 3)
            other.close()  # the port is free during the 4 s pause
            s.ready(timeout=8)
            elapsed = time.monotonic() - start
            opens = len(s.calls("VEZOREVI_Open"))
            check(opens <= 5, "%d opens in %.1f s" % (opens, elapsed))
            check(elapsed >= 6.5, "the pauses took %.1f s" % elapsed)
            out = s.output()
            check(out.count("Failed to put socket into listening state.") == 3, "three failed cycles:\n" + out)
            s.session().close()
            s.ready()
            s.quit()


run(globals())
