"""Opening and closing the probe of a child, and the library's callbacks
reaching the client whose call runs: output, progress and the three
questions with their answers, the hook switches, and no output that goes
to the wrong client."""
import threading

from harness import Master, check, config, run, SLOW
import client as wire


def _calls(m, pid, fn):
    return [r for r in m.trace(pid) if r.get("fn") == fn]


def case_open_once_and_reopen():
    with Master() as m:
        m.ready()
        a, port = m.child_client()
        check(a.call(1000)["Error"] is None, "open: no error text")
        check(a.call(1002)["result"] == 1, "open now")
        pid = [r["pid"] for r in m.trace() if r.get("fn") == "ZELVO_Open"][0]
        check(a.get_feature_string()["PortCP"] == "0", "no conn_server_port configured")
        check(a.call(1000)["Error"] is None, "a second open")
        check(len(_calls(m, pid, "ZELVO_Open")) == 1, "no second library Open")
        check(a.exec_command("SimUnplug")["result"] == 0, "the probe goes away")
        check(a.call(1000)["Error"] is None, "opened again")
        check(len(_calls(m, pid, "ZELVO_Close")) == 1 and len(_calls(m, pid, "ZELVO_Open")) == 2,
              "closed and opened again")


def case_last_client_closes():
    with Master(config(conn_server_port=19021)) as m:
        m.ready()
        a, port = m.child_client()
        b = m.client(port, proc="B")
        check(a.call(1000)["Error"] is None, "open")
        check(a.get_feature_string()["PortCP"] == "19021", "the child tells its PortCP")
        a.call(1001)
        check(b.call(1002)["result"] == 1, "A's close leaves it open for B")
        b.call(1001)
        check(a.call(1002)["result"] == 1, "B's close leaves it open for A")
        b.close()
        check(wire.wait_until(lambda: _count_clients(m, port) == 1, 5 * SLOW), "B is gone")
        a.call(1001)
        check(a.call(1002)["result"] == 0, "the last client's close closes it")
        check(a.get_feature_string()["PortCP"] == "0", "PortCP back to 0")


def _count_clients(m, port):
    """Client connections the child counts, as its library's client list shows them."""
    lists = [r for r in m.trace() if r.get("entry") == 86]
    return lists[-1]["args"][1] if lists else 0


def case_failed_selection_is_answered():
    with Master() as m:
        m.ready()
        k, port = m.child_client(("USB", "999"))
        check(k.call(1000)["Error"] == "Failed to connect to Zelvo", "the failure text")
        check(k.call(1002)["result"] == 0 and k.call(1045)["result"] == 4000, "the connection stays")
        m.wait_for("Failed to reopen connection to probe. Error: Failed to connect to Zelvo", where=m.child_text)


def case_library_without_registration_entries():
    for entry in (81, 85, 87):
        with Master(config(library={"hide_entries": [entry]})) as m:
            m.ready()
            k, _ = m.child_client()
            check(k.call(1000)["Error"] == "Zelvo DLL too old to support Zelvo Connection Server mode",
                  "entry %d missing" % entry)


def case_hooks_reach_the_client_before_the_reply():
    with Master() as m:
        m.ready()
        k, port = m.child_client()
        check(k.call(1000)["Error"] is None, "open")
        k.call(1209, On=1)
        check(k.call(1363, On=1)["zero"] == 0 and k.call(1365, On=1)["zero"] == 0, "switches answer 0")
        k.answers[6] = lambda t1, t2, v: 7
        k.answers[7] = lambda t1, t2, v, buf: (3, bytes(range(0xB0, 0xB0 + len(buf))))
        k.callbacks.clear()
        check(k.exec_command("SimProgress 42 Program... page7") == {"result": 0, "Err": ""}, "progress")
        check(k.callbacks == [(5, (42, "Program...", "page7"))], "code 5: %r" % k.callbacks)
        k.callbacks.clear()
        check(k.exec_command("SimAskUnsecure Title Message 3")["Err"] == "answer=7", "the answer reaches it")
        check(k.callbacks == [(6, ("Title", "Message", 3))], "code 6: %r" % k.callbacks)
        k.callbacks.clear()
        r = k.exec_command("SimAskIDCode Unlock Enter 5 16")
        check(r["Err"] == "answer=3 idcode=" + bytes(range(0xB0, 0xC0)).hex(), "the 16 bytes: %r" % r)
        check(k.callbacks == [(7, ("Unlock", "Enter", 5, bytes(16)))], "code 7: %r" % k.callbacks)
        for n in (1209, 1363, 1365):
            k.call(n, On=0)
        k.callbacks.clear()
        check(k.exec_command("SimAskUnsecure t m 1")["Err"] == "No unsecure dialog hook is installed", "off")
        check(k.exec_command("SimAskIDCode t m 1 4")["Err"] == "No unlock IDCODE hook is installed", "off")
        check(k.exec_command("SimProgress 1 a b")["result"] == 0 and not k.callbacks, "no callbacks: %r" % k.callbacks)
        pid = [r["pid"] for r in m.trace() if r.get("fn") == "ZELVO_Open"][0]
        last = [r for r in m.trace(pid) if r.get("fn") == "ZELVO_SetHookUnsecureDialog"][-1]
        check(last["args"] == [None], "removed: %r" % last)
        last = [r for r in m.trace(pid) if r.get("entry") == 0][-1]
        check(last["args"] == [None], "entry 0 removed: %r" % last)
        last = [r for r in m.trace(pid) if r.get("fn") == "ZELVO_SetFlashProgProgressCallback"][-1]
        check(last["args"] == [None], "progress removed: %r" % last)


def case_output_and_text_requests():
    with Master() as m:
        m.ready()
        k, port = m.child_client()
        k.callbacks.clear()
        for n in (1, 2, 3, 4):
            k.exec_command("SimEmit %d text %d" % (n, n))
        check(k.callbacks == [(1, "text 1"), (3, "text 2"), (2, "text 3"), (4, "text 4")],
              "handlers 1 to 4 as codes 1, 3, 2, 4: %r" % k.callbacks)
        k.callbacks.clear()
        k.answers[9] = lambda: b"typed\0"
        check(k.exec_command("SimAskText 16")["Err"] == "answer=0 text=typed", "a text that fits")
        k.answers[9] = lambda: b"x" * 40 + b"\0"
        check(k.exec_command("SimAskText 8")["Err"] == "answer=-1 text=", "larger than the buffer: -1")
        check([c for c, _ in k.callbacks] == [9, 9], "two text requests: %r" % k.callbacks)
        check(k.call(1045)["result"] == 4000, "in step afterwards")
        k.callbacks.clear()
        check(k.call(1006)["result"] < 0, "no probe open: connect fails")
        check(k.callbacks == [(3, "Cannot connect to target: no probe is open")],
              "the library's error as code 3: %r" % k.callbacks)


def case_no_output_reaches_another_client():
    with Master() as m:
        m.ready()
        a, port = m.child_client(proc="A")
        b = m.client(port, proc="B")
        errors = []

        def emit(c, name):
            try:
                for i in range(40):
                    c.exec_command("SimEmit 1 %s %d" % (name, i))
                texts = [t for code, t in c.callbacks if code == 1]
                if texts != ["%s %d" % (name, i) for i in range(40)]:
                    errors.append("%s got %r" % (name, texts))
            except Exception as e:
                errors.append("%s: %r" % (name, e))

        threads = [threading.Thread(target=emit, args=(a, "A")), threading.Thread(target=emit, args=(b, "B"))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(30 * SLOW)
        check(not errors, "\n".join(errors))


if __name__ == "__main__":
    run(globals())
