"""Decodes the JTAG bit streams of a simprobe trace ({"jtag": ...} lines)
into what they do to a TAP controller, written from the IEEE 1149.1 state
diagram alone (nothing of the player's own path table):

- {"op": "reset"}: the controller entered Test-Logic-Reset (five TMS ones
  from anywhere, or a path into it); clocks that keep it there do nothing
  and are not counted;
- {"op": "scan", "reg": "IR"|"DR", "bits": n, "tdi": hex, "tdo": hex|None,
  "tdo_bits": k}: one pass through Shift-IR or Shift-DR, the values in SVF
  notation (most significant digit first; bit 0 is the first bit shifted);
  k bits of it had their TDO read, "tdo" is the value when all of them had;
- {"op": "wait", "state": "IDLE"|"DRPAUSE"|"IRPAUSE", "clocks": n}: clocks
  that kept the controller in a stable state.

Moves through other states are not operations: two players may take
different paths between the same operations.
"""
import json

NEXT = {  # state: (after TMS 0, after TMS 1)
    "RESET": ("IDLE", "RESET"), "IDLE": ("IDLE", "DRSELECT"),
    "DRSELECT": ("DRCAPTURE", "IRSELECT"), "DRCAPTURE": ("DRSHIFT", "DREXIT1"),
    "DRSHIFT": ("DRSHIFT", "DREXIT1"), "DREXIT1": ("DRPAUSE", "DRUPDATE"),
    "DRPAUSE": ("DRPAUSE", "DREXIT2"), "DREXIT2": ("DRSHIFT", "DRUPDATE"),
    "DRUPDATE": ("IDLE", "DRSELECT"), "IRSELECT": ("IRCAPTURE", "RESET"),
    "IRCAPTURE": ("IRSHIFT", "IREXIT1"), "IRSHIFT": ("IRSHIFT", "IREXIT1"),
    "IREXIT1": ("IRPAUSE", "IRUPDATE"), "IRPAUSE": ("IRPAUSE", "IREXIT2"),
    "IREXIT2": ("IRSHIFT", "IRUPDATE"), "IRUPDATE": ("IDLE", "DRSELECT"),
}
STAY_TMS = {"RESET": 1, "IDLE": 0, "DRPAUSE": 0, "IRPAUSE": 0}  # stable states and the TMS that keeps them


def _bits(hexstr, n):
    data = bytes.fromhex(hexstr)
    return [(data[i // 8] >> (i % 8)) & 1 for i in range(n)]


def _svf_hex(bits):
    value = 0
    for i, b in enumerate(bits):
        value |= b << i
    digits = (len(bits) + 3) // 4
    return "%0*x" % (digits, value)


class Decoder:
    def __init__(self):
        self.state = None  # unknown until five TMS ones
        self.ones = 0
        self.ops = []
        self.scan = None   # [reg, tdi bits, tdo bits or None]
        self.segments = 0  # raw calls seen

    def _op(self, op):
        self.ops.append(op)

    def clock(self, tms, tdi, tdo):
        if self.state is None:
            self.ones = self.ones + 1 if tms else 0
            if self.ones >= 5:
                self.state = "RESET"
                self._op({"op": "reset"})
            return
        prev = self.state
        if prev in ("DRSHIFT", "IRSHIFT"):
            self.scan[1].append(tdi)
            self.scan[2].append(tdo)
        nxt = NEXT[prev][tms]
        if nxt == prev and prev in STAY_TMS:
            if prev != "RESET":
                last = self.ops[-1] if self.ops else None
                if last and last["op"] == "wait" and last["state"] == prev and not self._moved:
                    last["clocks"] += 1
                else:
                    self._op({"op": "wait", "state": prev, "clocks": 1})
                self._moved = False
            return
        self._moved = True
        if prev in ("DRSHIFT", "IRSHIFT") and nxt != prev:
            reg, tdis, tdos = self.scan
            read = [b for b in tdos if b is not None]
            self._op({"op": "scan", "reg": reg, "bits": len(tdis), "tdi": _svf_hex(tdis),
                      "tdo": _svf_hex(tdos) if len(read) == len(tdos) else None, "tdo_bits": len(read)})
            self.scan = None
        if nxt in ("DRSHIFT", "IRSHIFT") and nxt != prev:
            self.scan = [nxt[:2], [], []]
        if nxt == "RESET":
            self._op({"op": "reset"})
        self.state = nxt

    _moved = True

    def segment(self, n, tms_hex, tdi_hex, tdo_hex=None, repeat=1):
        self.segments += repeat
        tms, tdi = _bits(tms_hex, n), _bits(tdi_hex, n)
        tdo = _bits(tdo_hex, n) if tdo_hex is not None else [None] * n
        # a run of clocks that only keeps a stable state is counted, not clocked one by one
        if repeat > 1 and self.state in STAY_TMS and all(t == STAY_TMS[self.state] for t in tms):
            for i in range(n):
                self.clock(tms[i], tdi[i], tdo[i])
            if self.state != "RESET":
                self.ops[-1]["clocks"] += n * (repeat - 1)
            return
        for _ in range(repeat):
            for i in range(n):
                self.clock(tms[i], tdi[i], tdo[i])


def decode_lines(lines):
    """The decoder after every jtag line of the trace lines."""
    d = Decoder()
    for line in lines:
        if '"jtag"' not in line:
            continue
        j = json.loads(line)["jtag"]
        d.segment(j["bits"], j["tms"], j["tdi"], j.get("tdo"), j.get("repeat", 1))
    return d


def decode_file(path):
    with open(path) as f:
        return decode_lines(f.read().splitlines())


def jtag_lines(lines):
    """The bit-stream records of the trace lines, in order."""
    return [json.loads(l)["jtag"] for l in lines if '"jtag"' in l]


def comparable(ops):
    """The operations as two players must agree on them: a scan's TDO counts
    only as read or not (one player may read the header bits too)."""
    out = []
    for o in ops:
        if o["op"] == "scan":
            out.append(("scan", o["reg"], o["bits"], o["tdi"], o["tdo_bits"] > 0))
        elif o["op"] == "wait":
            out.append(("wait", o["state"], o["clocks"]))
        else:
            out.append((o["op"],))
    return out
