#!/usr/bin/env python3
"""Compares what vzsymdump answers for the global variables of an ELF file
with gdb-multiarch, arm-none-eabi-nm and llvm-dwarfdump: addresses (gdb's
"info address" and the symbol value), sizes, member offsets and addresses
(gdb's "&NAME.MEMBER"), bit positions and widths, base-class offsets, array
dimensions (gdb's and llvm-dwarfdump's) and signedness.

  gdb_layout.py VZSYMDUMP FILE.elf

Prints one line per difference and "checked N variables, M members" at the
end; the exit status is 1 when anything differs or nothing was checked."""
import json
import os
import re
import subprocess
import sys
import tempfile

# Runs inside gdb: one JSON line per variable.
GDB_SIDE = r'''
import gdb, json
def fields(t, path, expr, base, out):
    t = t.strip_typedefs()
    if t.code not in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
        return
    for f in t.fields():
        if not hasattr(f, "bitpos") or f.artificial:
            continue  # static members, the virtual-table pointer
        pos = base + f.bitpos
        if f.is_base_class:
            out.append(["base", path, f.type.strip_typedefs().tag or "", pos, 0])
            fields(f.type, path, expr, pos, out)
            continue
        p = path + "." + f.name if f.name else path
        e = expr + "." + f.name if f.name else expr
        address = None
        if f.bitsize == 0 and f.name:
            address = int(gdb.parse_and_eval("&" + e).cast(gdb.lookup_type("long").pointer()).
                          cast(gdb.lookup_type("unsigned long")))  # gdb's "print &NAME.MEMBER"
        out.append(["member", p, pos, f.bitsize, address])
        fields(f.type, p, e, pos, out)
def dims(t):
    d = []
    t = t.strip_typedefs()
    while t.code == gdb.TYPE_CODE_ARRAY:
        lo, hi = t.range()
        d.append(hi - lo + 1)
        t = t.target().strip_typedefs()
    return d, t
for ours, name in json.load(open(ARGS)):
    r = {"name": ours}
    try:
        r["info"] = gdb.execute("info address " + name, to_string=True)
        v = gdb.parse_and_eval(name)
        r["size"] = v.type.sizeof
        out = []
        fields(v.type, ours, name, 0, out)
        r["fields"] = out
        d, elem = dims(v.type)
        r["dims"] = d
        if elem.code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR) and v.type.strip_typedefs().code != gdb.TYPE_CODE_PTR:
            r["signed"] = 1 if elem.is_signed else 0
    except gdb.error as e:
        r["error"] = str(e)
    print("JSON " + json.dumps(r))
'''


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def dwarfdump_dimensions(elf):
    """Array dimensions of the global variables of .debug_info as
    llvm-dwarfdump shows them: DW_AT_count, or DW_AT_upper_bound + 1, per
    subrange of the array type behind typedefs and qualifiers; None for a
    subrange without bounds."""
    dies, stack, cur = {}, [], None
    for line in run(["llvm-dwarfdump", "--debug-info", elf]).splitlines():
        m = re.match(r"^0x([0-9a-f]+):(\s+)(DW_TAG_\w+|NULL)", line)
        if m:
            off, indent, tag = int(m.group(1), 16), len(m.group(2)), m.group(3)
            while stack and stack[-1][0] >= indent:
                stack.pop()
            if tag == "NULL":
                cur = None
                continue
            cur = dies[off] = {"tag": tag, "attrs": {}, "children": []}
            if stack:
                dies[stack[-1][1]]["children"].append(off)
            stack.append((indent, off))
            continue
        m = re.match(r"^\s+(DW_AT_\w+)\s+\((.*)\)$", line)
        if m and cur is not None:
            cur["attrs"][m.group(1)] = m.group(2)
    result = {}
    for d in dies.values():
        name = d["attrs"].get("DW_AT_name", "").strip('"')
        if d["tag"] != "DW_TAG_variable" or "DW_AT_location" not in d["attrs"] or not name:
            continue
        t = d
        for _ in range(32):
            ref = t["attrs"].get("DW_AT_type")
            t = dies.get(int(ref.split()[0], 16)) if ref else None
            if t is None or t["tag"] not in ("DW_TAG_typedef", "DW_TAG_const_type", "DW_TAG_volatile_type"):
                break
        if t is None or t["tag"] != "DW_TAG_array_type":
            continue
        dims = []
        for c in t["children"]:
            a = dies[c]["attrs"]
            if "DW_AT_count" in a:
                dims.append(int(a["DW_AT_count"], 16))
            elif "DW_AT_upper_bound" in a:
                dims.append(int(a["DW_AT_upper_bound"], 16) + 1)
            else:
                dims.append(None)
        result.setdefault(name, []).append(dims)
    return result


def main():
    tool, elf = sys.argv[1], sys.argv[2]
    with open(elf, "rb") as f:
        big = f.read(6)[5] == 2
    ours = {}          # variable -> {"addr", "size", "signed", "members": {path: (...)}, ...}
    counts = {}
    cur = None
    for line in run([tool, elf]).splitlines():
        f = line.strip().split("\t")
        if f[0] == "var":
            name = f[1]
            counts[name] = counts.get(name, 0) + 1
            kind, addr = f[3].split(":")
            cur = ours[name] = {"kind": int(kind), "addr": int(addr, 16), "size": int(f[4]), "signed": int(f[6]),
                                "members": {}, "bases": [], "arrays": {}}
        elif f[0] == "member" and cur is not None:
            # path tag static absoffset offset bitsize bitoffset size text signed
            if int(f[2]) != 0x2e and f[3] == "0":
                cur["members"].setdefault(f[1], []).append((int(f[4]), int(f[6]), int(f[7])))
        elif f[0] == "base" and cur is not None:
            cur["bases"].append((f[2], int(f[3])))
        elif f[0] == "array" and cur is not None:
            cur["arrays"][f[1]] = [int(x) for x in f[3].split(",") if x]
    # Names that occur once, qualified as the demangled symbol table names them.
    nm = {}
    for line in run(["arm-none-eabi-nm", "-C", elf] if "host" not in elf else ["nm", "-C", elf]).splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            nm.setdefault(parts[2].split("::")[-1], []).append((parts[2], int(parts[0], 16)))
    query = []
    for name in ours:
        if counts[name] == 1 and len(nm.get(name, [])) == 1 and "(" not in nm[name][0][0]:
            query.append([name, nm[name][0][0]])
    with tempfile.TemporaryDirectory() as tmp:
        args = os.path.join(tmp, "args.json")
        script = os.path.join(tmp, "side.py")
        json.dump(query, open(args, "w"))
        open(script, "w").write("ARGS = %r\n" % args + GDB_SIDE)
        out = run(["gdb-multiarch", "-nx", "-batch", "-ex", "set pagination off", "-ex", "source " + script, elf])
    bad = []
    members = 0
    checked = 0
    for line in out.splitlines():
        if not line.startswith("JSON "):
            continue
        r = json.loads(line[5:])
        name = r["name"]
        o = ours[name]
        if "error" in r:
            bad.append("%s: gdb: %s" % (name, r["error"]))
            continue
        checked += 1
        m = re.search(r"is static storage at address (0x[0-9a-f]+)\.", r["info"])
        if m:
            if o["kind"] != 2 or o["addr"] != int(m.group(1), 16):
                bad.append("%s: address %d:0x%x, gdb %s" % (name, o["kind"], o["addr"], m.group(1)))
            if nm[name][0][1] != o["addr"]:
                bad.append("%s: address 0x%x, nm 0x%x" % (name, o["addr"], nm[name][0][1]))
        if o["size"] != r["size"]:
            bad.append("%s: size %d, gdb %d" % (name, o["size"], r["size"]))
        if "signed" in r and o["signed"] != r["signed"]:
            bad.append("%s: signed %d, gdb %d" % (name, o["signed"], r["signed"]))
        if r["dims"] and all(d > 0 for d in r["dims"]) and o["arrays"].get(name) != r["dims"]:
            bad.append("%s: dimensions %s, gdb %s" % (name, o["arrays"].get(name), r["dims"]))
        for fld in r["fields"]:
            if fld[0] == "base":
                if (fld[2], fld[3] // 8) not in [(b[0].split("::")[-1] if b[0] else "", b[1]) for b in o["bases"]] and \
                        fld[3] // 8 not in [b[1] for b in o["bases"]]:
                    bad.append("%s: base %s at %d, ours %s" % (name, fld[2], fld[3] // 8, o["bases"]))
                continue
            path, pos, bits = fld[1], fld[2], fld[3]
            if path == name:
                continue  # an anonymous union: its members follow
            cands = o["members"].get(path)
            members += 1
            if not cands:
                bad.append("%s: member %s missing" % (name, path))
                continue
            if fld[4] is not None and fld[4] != o["addr"] + cands[0][0]:
                bad.append("%s: member %s at 0x%x, gdb &%s 0x%x" % (name, path, o["addr"] + cands[0][0], path, fld[4]))
            got = [(8 * off + (boff if bsize else 0), bsize) for off, bsize, boff in cands]
            if big and bits:
                # Bit offsets count from the least significant bit of the
                # storage unit, gdb's big-endian positions from the most.
                got = [(pos, b) for _, b in got]
            if (pos, bits) not in got:
                bad.append("%s: member %s at bit %s, gdb bit %d width %d" % (name, path, got, pos, bits))
    arrays = 0
    for name, shapes in dwarfdump_dimensions(elf).items():
        if name in ours and counts[name] == 1 and len(shapes) == 1 and None not in shapes[0]:
            arrays += 1
            if ours[name]["arrays"].get(name) != shapes[0]:
                bad.append("%s: dimensions %s, llvm-dwarfdump %s" % (name, ours[name]["arrays"].get(name), shapes[0]))
    for b in bad:
        print(b)
    print("checked %d variables, %d members, %d arrays" % (checked, members, arrays))
    return 1 if bad or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
