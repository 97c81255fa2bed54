"""The binding as the library sees it: each row calls the exact bound
name, and a library that lacks a function (the variant without Open and
OpenEx) gives one error line, never a box that blocks the server, and an
answer that is no success."""
import os
import shutil
import tempfile

from harness import BIN_DIR, Master, check, run


def case_rows_call_the_listed_names():
    with Master() as m:
        m.ready()
        k, _ = m.child_client()
        k.call(1000)
        k.call(1045)
        k.call(1044, Speed=2000)
        k.exec_command("SimEmit 1 x")
        k.call(1002)
        k.call(1006)
        pid = [r["pid"] for r in m.trace() if r.get("fn") == "ZELVO_Open"][0]
        names = {r["fn"] for r in m.trace(pid) if "fn" in r}
        for name in ("ZELVO_Open", "ZELVO_GetSpeed", "ZELVO_SetSpeed", "ZELVO_ExecCommand", "ZELVO_IsOpen",
                     "ZELVO_Connect", "ZELVO_EMU_SelectByUSBSN", "ZELVO_GetpFunc", "VEZOREVI_SetErrorOutHandler",
                     "VEZOREVI_SetWarnOutHandler", "VEZOREVI_EnableLog"):
            check(name in names, "%s in the child's calls: %r" % (name, sorted(names)))


def case_missing_function():
    folder = tempfile.mkdtemp(prefix="connsrv-noopen-")  # the program beside the variant library
    try:
        program = os.path.join(folder, "ZelvoConnServer")
        shutil.copy2(os.path.join(BIN_DIR, "ZelvoConnServer"), program)
        shutil.copy2(os.path.join(BIN_DIR, "simprobe-variants", "noopen", "libZelvo_x64.so"), folder)
        with Master(program=program) as m:
            m.ready()
            k, port = m.child_client()
            other = m.client(port, proc="other")
            for _ in range(3):
                check(k.call(1000)["Error"] == "The probe library lacks the function to open the probe",
                      "the binding's failure text, never success")
            check(other.call(1000)["Error"] == "The probe library lacks the function to open the probe", "again")
            check(k.call(1045)["result"] == 4000 and other.call(1002)["result"] == 0, "other rows are served")
            text = m.child_text()
            check(text.count("ERROR: DLL function ZELVO_Open(...) not found !") == 1, "once:\n" + text)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    run(globals())
