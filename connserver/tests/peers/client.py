"""An independent client of the connection server, written from its
protocol as a probe library speaks it (python 3, standard library only).

    c = Client(19700).connect()          # both connection-info strings
    status, port = c.request_child("USB", "123456")
    c2 = Client(port).connect()
    r = c2.call(1045, "ZELVO_GetSpeed")    # {"result": 4000}; callbacks in c2.callbacks

Wire: integers little endian; a string is u32 size (length + 1, 0 for none)
and its bytes with the NUL; a connection-info string is "Key=Value" pairs
joined by ";" and ended by one NUL, without a size. An API call is u32
1000 + N and its request fields; its answer is zero or more callback
messages (u32 code 1 to 9 and a payload), then u32 0 and the reply fields.
The layouts of the rows come from rows.tsv: sizes and conditions are
python expressions over the request's and the reply's fields so far
(popcount, signed32 and len at hand). Three types are the rows' own:
"sized" (u32 size, then the rest of the structure, kept whole), "zones"
(the memory-zone records of 1062) and, for 1245, "ops" (a list of
(Addr, Value1, Value2, data) sent as u32 Addr, u32 NumBytes, u32 Value1,
u32 Value2 and the data) and "opresults" (per operation an i32 status and
NumBytes bytes). The rows of the chain, SPI and device families add
"jdevices" (1201: a list of (Value1, Value2, Value3, name bytes) sent as
u32 Value1 to Value3, u32 NameSize and the name), "spiops" (1215: a list of
(Value1, NumBits, Value3, out bytes, InSize, third bytes) sent as six u32
and the out and third bytes), "spiresults" (per operation a u32 status and,
for NumBits and InSize, (NumBits + 7) / 8 in bytes), "strs[n]" (n strings)
and the flattened records "loader", "bank" and "device" (read_loader,
read_bank, read_device). Callbacks 6, 7 and 9 are answered by the functions
in Client.answers.
"""
import os
import socket
import struct
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class ProtocolError(Exception):
    pass


class Closed(ProtocolError):
    """The server closed the connection."""


def feature_string(pairs):
    """The connection-info string of a list of (key, value) pairs, with its NUL."""
    return (";".join("%s=%s" % kv for kv in pairs)).encode("latin-1") + b"\0"


def parse_feature_string(text):
    out = {}
    for pair in text.split(";"):
        key, _, value = pair.partition("=")
        out[key] = value
    return out


class Rows:
    """rows.tsv: command, command name, API name, request and reply layouts."""

    def __init__(self, path=os.path.join(HERE, "rows.tsv")):
        self.by_cmd = {}
        with open(path) as f:
            for line in f:
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                cmd, cmd_name, api, request, reply = line.split("\t")
                self.by_cmd[int(cmd)] = {"cmd": int(cmd), "cmd_name": cmd_name, "api": api,
                                         "request": self._fields(request), "reply": self._fields(reply)}

    @staticmethod
    def _outside_brackets(text, word):
        """Where word first occurs outside [...] (a size may hold a condition of its own), or -1."""
        depth = 0
        for i, ch in enumerate(text):
            depth += ch == "["
            depth -= ch == "]"
            if depth == 0 and text.startswith(word, i):
                return i
        return -1

    @staticmethod
    def _fields(text):
        """'u32 CmdSize, bytes[CmdSize] Cmd, str Err if result>=0' -> [(type, name, cond)]."""
        if text.strip() == "-":
            return []
        fields = []
        for part in text.split(","):
            part = part.strip()
            cond = None
            at = Rows._outside_brackets(part, " if ")
            if at >= 0:
                part, cond = part[:at], part[at + 4:]
            typ, name = part.rsplit(" ", 1)
            fields.append((typ, name.strip(), cond))
        return fields


ROWS = Rows()

_FMT = {"u8": "<B", "u16": "<H", "u32": "<I", "i32": "<i", "u64": "<Q"}


def _names(*scopes):
    ns = {"popcount": lambda v: bin(v).count("1"), "signed32": lambda v: v - (1 << 32) if v & 0x80000000 else v,
          "len": len, "min": min}
    for scope in scopes:
        ns.update(scope)
    return ns


class Client:
    def __init__(self, port, proc="client.py", path="/opt/tools/client.py", app_type=5, version=96400,
                 conn_type=1, extra=(), timeout=10.0):
        self.port = port
        self.pairs = [("ConnType", conn_type), ("Proc", proc), ("PPath", path), ("Ver", version),
                      ("AppType", app_type)] + list(extra)
        self.timeout = timeout
        self.sock = None
        self.server = None
        self.callbacks = []  # (code, payload) of every callback message received
        self.answers = {6: lambda t1, t2, v: 0, 7: lambda t1, t2, v, buf: (0, buf), 9: lambda: b"\0"}

    # -- connection -------------------------------------------------------
    def open_socket(self):
        self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=self.timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return self

    def connect(self, string=None):
        """Reads the server's connection-info string, sends ours."""
        self.open_socket()
        self.server = parse_feature_string(self.read_cstring())
        self.send(string if string is not None else feature_string(self.pairs))
        return self

    def close(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- primitives -------------------------------------------------------
    def send(self, data):
        self.sock.sendall(data)

    def read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise Closed("the server closed the connection after %d of %d bytes" % (len(data), n))
            data += chunk
        return data

    def read_int(self, typ):
        fmt = _FMT[typ]
        return struct.unpack(fmt, self.read(struct.calcsize(fmt)))[0]

    def read_cstring(self):
        data = b""
        while not data.endswith(b"\0"):
            data += self.read(1)
        return data[:-1].decode("latin-1")

    def read_str(self):
        """A string: None for size 0, else the text without its NUL."""
        size = self.read_int("u32")
        if size == 0:
            return None
        data = self.read(size)
        if data[-1:] != b"\0":
            raise ProtocolError("a string without its NUL: %r" % data)
        return data[:-1].decode("latin-1")

    def closed_by_server(self, wait=3.0):
        """True when the server has closed the connection (no byte arrives)."""
        self.sock.settimeout(wait)
        try:
            return self.sock.recv(1) == b""
        except (ConnectionResetError, BrokenPipeError):
            return True
        except socket.timeout:
            return False
        finally:
            self.sock.settimeout(self.timeout)

    # -- callback messages -------------------------------------------------
    def _text(self, size):
        if size == 0:
            return None
        return self.read(size)[:-1].decode("latin-1")

    def _callback(self, code):
        if code in (1, 2, 3, 4, 8):
            self.callbacks.append((code, self.read_str()))
        elif code == 5:
            value = self.read_int("i32")
            s1, s2 = self.read_int("u32"), self.read_int("u32")
            self.callbacks.append((5, (value, self._text(s1), self._text(s2))))
        elif code == 6:
            s1, s2, value = self.read_int("u32"), self.read_int("u32"), self.read_int("u32")
            t1, t2 = self._text(s1), self._text(s2)
            self.callbacks.append((6, (t1, t2, value)))
            self.send(struct.pack("<I", self.answers[6](t1, t2, value) & 0xFFFFFFFF))
        elif code == 7:
            s1, s2, value, n = (self.read_int("u32") for _ in range(4))
            t1, t2 = self._text(s1), self._text(s2)
            buf = self.read(n)
            self.callbacks.append((7, (t1, t2, value, buf)))
            result, new = self.answers[7](t1, t2, value, buf)
            self.send(struct.pack("<I", result & 0xFFFFFFFF) + bytes(new).ljust(n, b"\0")[:n])
        elif code == 9:
            self.callbacks.append((9, None))
            answer = self.answers[9]()
            self.send(struct.pack("<I", len(answer)) + answer)
        else:
            raise ProtocolError("unknown callback code %d" % code)

    def _answer_start(self):
        """Serves callback messages until the answer begins; its first u32."""
        while True:
            first = self.read_int("u32")
            if 1 <= first <= 9:
                self._callback(first)
                continue
            return first

    # -- server commands ------------------------------------------------
    def request_child(self, key, value, raw=None):
        """RequestChildServer: (status, port)."""
        self.send(struct.pack("<I", 0) + (raw if raw is not None else feature_string([(key, value)])))
        status = struct.unpack("<i", struct.pack("<I", self._answer_start()))[0]
        return status, self.read_int("u32")

    def apply_preset(self, data):
        self.send(struct.pack("<II", 1, len(data)) + data)
        return struct.unpack("<i", struct.pack("<I", self._answer_start()))[0]

    def get_feature_string(self):
        self.send(struct.pack("<I", 2))
        head = struct.pack("<I", self._answer_start())
        text = head
        while b"\0" not in text:
            text += self.read(1)
        return parse_feature_string(text[:text.index(b"\0")].decode("latin-1"))

    # -- API calls ------------------------------------------------------
    def send_row(self, cmd, **fields):
        """Sends command cmd and its request fields as rows.tsv lays them out."""
        row = ROWS.by_cmd[cmd]
        data = struct.pack("<I", cmd)
        for typ, name, _ in row["request"]:
            value = fields[name]
            if typ.startswith("bytes"):
                data += bytes(value)
            elif typ == "ops":
                for addr, v1, v2, payload in value:
                    data += struct.pack("<IIII", addr, len(payload), v1, v2) + bytes(payload)
            elif typ == "jdevices":
                for v1, v2, v3, name in value:
                    data += struct.pack("<IIII", v1, v2, v3, len(name)) + bytes(name)
            elif typ == "spiops":
                for v1, bits, v3, out, in_size, third in value:
                    data += struct.pack("<IIIIII", v1, bits, v3, len(out), in_size, len(third)) + bytes(out) + bytes(third)
            else:
                data += struct.pack(_FMT[typ], value)
        self.send(data)

    def read_reply(self, cmd, request=None):
        """The reply of row cmd after its callbacks: {field: value}
        (request: the fields that were sent, which sizes may name)."""
        row = ROWS.by_cmd[cmd]
        request = request or {}
        first = self._answer_start()
        if first != 0:
            raise ProtocolError("reply of %d starts with %d, not 0" % (cmd, first))
        out = {}
        for typ, name, cond in row["reply"]:
            if cond is not None and not eval(cond, {}, _names(request, out)):
                continue
            if typ == "str":
                out[name] = self.read_str()
            elif typ.startswith("bytes["):
                out[name] = self.read(max(0, eval(typ[6:-1], {}, _names(request, out))))
            elif typ == "sized":
                head = self.read(4)
                out[name] = head + self.read(max(0, struct.unpack("<I", head)[0] - 4))
            elif typ == "zones":
                out[name] = [self._zone() for _ in range(min(out["result"], request["MaxZones"]))]
            elif typ == "opresults":
                out[name] = [(self.read_int("i32"), self.read(len(op[3]))) for op in request["Ops"]]
            elif typ == "spiresults":
                out[name] = [(self.read_int("i32"), self.read((op[1] + 7) // 8) if op[1] and op[4] else b"")
                             for op in request["Ops"]]
            elif typ.startswith("strs["):
                out[name] = [self.read_str() for _ in range(eval(typ[5:-1], {}, _names(request, out)))]
            elif typ == "loader":
                out[name] = self.read_loader()
            elif typ == "bank":
                out[name] = self.read_bank()
            elif typ == "device":
                out[name] = self.read_device()
            else:
                out[name] = self.read_int(typ)
        return out

    def _zone(self):
        """One memory-zone record: (name, description, value, 16 further bytes)."""
        name_size, desc_size = self.read_int("u32"), self.read_int("u32")
        name, desc = self.read(name_size), self.read(desc_size)
        return (name[:-1].decode("latin-1"), desc[:-1].decode("latin-1"), self.read_int("u64"), self.read(16))

    # -- flattened records: all sizes, then the data ---------------------
    def _texts_of(self, size):
        return None if size == 0 else self.read(size)[:-1].decode("latin-1")

    def _list_of(self, count):
        return [struct.unpack("<III", self.read(12)) for _ in range(count)]

    def read_loader(self):
        """1359: {T1, T2, V24, L, blocks [B1..B5], T3, V120}."""
        t1, t2, t3, count = (self.read_int("u32") for _ in range(4))
        sizes = [self.read_int("u32") for _ in range(5)]
        r = {"T1": self._texts_of(t1), "T2": self._texts_of(t2), "V24": self.read_int("u32"),
             "L": self._list_of(count)}
        r["blocks"] = [self.read(n) for n in sizes]
        r["T3"], r["V120"] = self._texts_of(t3), self.read_int("u32")
        return r

    def read_bank(self):
        """1360: {T1, T2, V24, V28, L, blocks [B1..B5], V108}."""
        t1, t2, count = (self.read_int("u32") for _ in range(3))
        sizes = [self.read_int("u32") for _ in range(5)]
        r = {"T1": self._texts_of(t1), "T2": self._texts_of(t2), "V24": self.read_int("u32"),
             "V28": self.read_int("u32"), "L": self._list_of(count)}
        r["blocks"] = [self.read(n) for n in sizes]
        r["V108"] = self.read_int("u32")
        return r

    def read_device(self):
        """1362: the device record with its texts, groups, blocks and parts."""
        texts = [self.read_int("u32") for _ in range(5)]
        groups = [[self.read_int("u32") for _ in range(3)] for _ in range(16)]
        blocks = [self.read_int("u32") for _ in range(10)]
        parts = [[self.read_int("u32") for _ in range(5)] for _ in range(16)]
        r = {"T1": self._texts_of(texts[0])}
        r["V16"], r["V20"], r["V24"] = (self.read_int("u32") for _ in range(3))
        r["V28"] = self.read_int("u8")
        r["V32"], r["V36"] = self.read_int("u32"), self.read_int("u32")
        r["T2"] = self._texts_of(texts[1])
        r["A"] = [struct.unpack("<II", self.read(8)) for _ in range(32)]
        r["B"] = [struct.unpack("<II", self.read(8)) for _ in range(32)]
        r["V560"] = self.read_int("u32")
        r["groups"] = []
        for ta, tb, count in groups:
            g = {"TA": self._texts_of(ta), "TB": self._texts_of(tb)}
            g["V16"], g["V20"] = self.read_int("u32"), self.read_int("u32")
            g["L"] = self._list_of(count)
            r["groups"].append(g)
        r["blocks"] = [self.read(n) for n in blocks]
        r["parts"] = [[self.read(n) for n in sizes] for sizes in parts]
        r["T3"], r["T4"] = self._texts_of(texts[2]), self._texts_of(texts[3])
        r["V2408"] = self.read_int("u32")
        r["T5"] = self._texts_of(texts[4])
        return r

    def call(self, cmd, api=None, **fields):
        """One API call: the reply fields. api, when given, must be the row's API name."""
        if api is not None and ROWS.by_cmd[cmd]["api"] != api:
            raise ProtocolError("row %d is %s, not %s" % (cmd, ROWS.by_cmd[cmd]["api"], api))
        self.send_row(cmd, **fields)
        return self.read_reply(cmd, fields)

    def exec_command(self, text, err_size=512):
        cmd = text.encode("latin-1") + b"\0"
        return self.call(1003, CmdSize=len(cmd), ErrSize=err_size, Cmd=cmd)


def wait_until(cond, timeout, step=0.02):
    """Polls cond until it is true or the time is up; its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = cond()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)
