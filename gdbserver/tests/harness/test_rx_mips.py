"""Renesas RX and MIPS targets (the simulated probe's plain virtual core):
gdb-multiarch on MIPS (its raw registers have no names, so the server's
lines show what was written), the RX "g" packet and accumulator as raw RSP
on both byte orders, and semihosting refused on both families."""

from gdbtest import NO_FILE_RX, Server, Workdir, check, check_absent, check_equal, check_ordered, main, run_gdb
from rsp import RspClient, monitor


def gdb_mips():
    with Workdir() as w:
        srv = Server(w, base="sim-mips.json", device="SIM-MIPS", trace=True).start()
        res = run_gdb(w, srv.port, ["maint print remote-registers", "info registers pc", "set $lo = 0x1234",
                                    "set $pc = 0x80001000", "set $f5 = 1", "p $f5", "p/x $hi", "detach"],
                      pre=["set endian little"], elf=None)
        srv.expect_exit(0)
        check_absent(res.stdout + res.stderr, [NO_FILE_RX], "gdb's output")
        check_ordered(res.stdout, [r"^pc:? +0x80000400", r"^\$1 = 0$", r"^\$2 = 0x0$"], "gdb's stdout")
        check_ordered(srv.out(), [r"Writing register 'lo' to hardware = 0x00001234",
                                  r"Writing register 'pc' to hardware = 0x80001000"], "server output")
        written = [p[0] for fn in ("ZELVO_WriteRegs", "ZELVO_WriteRegs_64") for r in srv.calls(fn) for p in r["regs"]]
        written += [r["args"][0] for fn in ("VEZOREVI_WriteReg", "ZELVO_WriteReg") for r in srv.calls(fn)]
        check(sorted(set(written)) == [54, 58], "lo and pc reach the probe, f5 does not: %r" % written)


def _acc_case(config, device, endian_args, acc_bytes, read_back):
    with Workdir() as w:
        srv = Server(w, base=config, device=device, args=endian_args, trace=True).start()
        with RspClient.connect(srv.port) as c:
            g = c.request(b"g")
            check_equal(len(g), 216, "g: 25 words and the 8-byte accumulator")
            check_equal(c.request(b"P19=" + acc_bytes), b"OK", "ACC written")
            check_equal(c.request(b"p19"), acc_bytes, "ACC read back")
            check_equal(c.request(b"p13"), read_back, "PC (number 19, probe 19)")
        srv.expect_exit(0)
        writes = [r["args"][:2] for r in srv.calls("VEZOREVI_WriteReg")]
        check_equal(writes[-2:], [[27, 0x55667788], [26, 0x11223344]], "low word to 27, high word to 26")


def rx_accumulator():
    _acc_case("sim-rx.json", "SIM-RX", [], b"8877665544332211", b"0000f8ff")
    _acc_case("sim-rxbe.json", "SIM-RXBE", ["-endian", "big"], b"1122334455667788", b"fff80000")


def semihosting_unsupported():
    for config, device in (("sim-rx.json", "SIM-RX"), ("sim-mips.json", "SIM-MIPS")):
        with Workdir() as w:
            srv = Server(w, base=config, device=device).start()
            with RspClient.connect(srv.port) as c:
                check_equal(monitor(c, "semihosting enable"),
                            "Semi-hosting could not be enabled. Unsupported device family selected.", device)
            srv.expect_exit(0)


CASES = {f.__name__: f for f in [gdb_mips, rx_accumulator, semihosting_unsupported]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
