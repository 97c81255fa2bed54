#!/usr/bin/env python3
"""Compares every leaf of the symbol tree Vistrel builds (vzsymdump --tree)
with gdb-multiarch reading the same ELF file without a target:

- a leaf that is not a bit-field: its Address equals gdb's "&PATH" and its
  Size gdb's "sizeof(PATH)";
- a bit-field leaf: the value taken from the file's initial data at the
  node's Address, Size, bit offset and bit size equals gdb's value of PATH.

PATH is the node's path with "<Anonymous>." and "<Inherited>." left out
(gdb reaches members of anonymous unions and base classes by name).

  gdb_tree.py VZSYMDUMP FILE.elf

Prints one line per difference and "checked N leaves, M bit-fields" at the
end; the exit status is 1 when anything differs or nothing was checked."""
import json
import os
import re
import subprocess
import sys
import tempfile

# Runs inside gdb: one JSON line per leaf.
GDB_SIDE = r'''
import gdb, json
ulong = gdb.lookup_type("unsigned long")
inf = gdb.selected_inferior()
for key, expr, address, size, bitfield in json.load(open(ARGS)):
    r = {"key": key}
    try:
        v = gdb.parse_and_eval(expr)
        if bitfield:
            r["value"] = int(v.cast(gdb.lookup_type("unsigned long long")))
            r["bytes"] = list(bytes(inf.read_memory(address, size)))
        else:
            r["address"] = int(v.address.cast(ulong))
            r["size"] = v.type.sizeof
    except (gdb.error, gdb.MemoryError) as e:
        r["error"] = str(e)
    print("JSON " + json.dumps(r))
'''


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def gdb_path(path, qualified):
    """The expression gdb reads for a node's path: the variable named as the
    demangled symbol table names it (namespaces, classes of static
    members), "<Anonymous>." and "<Inherited>." left out."""
    path = path.replace("<Anonymous>.", "").replace("<Inherited>.", "")
    head = re.match(r"[^.\[]*", path).group(0)
    names = qualified.get(head, [])
    if len(names) == 1:
        return "'%s'%s" % (names[0], path[len(head):]) if "::" in names[0] else path
    return None


def main():
    tool, elf = sys.argv[1], sys.argv[2]
    with open(elf, "rb") as f:
        big = f.read(6)[5] == 2
    leaves = {}
    for line in run([tool, "--tree", elf]).splitlines():
        f = line.split("\t")
        if f[0] != "node" or f[8] != "1" or not f[2]:
            continue
        # depth path address size typeid bitoffset bitsize leaf type file
        key = "%s@%s" % (f[2], f[3])
        leaves.setdefault(key, {"path": f[2], "address": int(f[3], 16), "size": int(f[4]), "typeid": int(f[5]),
                                "bitoffset": int(f[6]), "bitsize": int(f[7])})
    qualified = {}
    for line in run(["arm-none-eabi-nm", "-C", elf]).splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and "(" not in parts[2]:
            qualified.setdefault(parts[2].split("::")[-1], []).append(parts[2])
    query = []
    unnamed = 0
    for key, n in leaves.items():
        bitfield = n["typeid"] == 14 or n["bitsize"] != 0
        if bitfield and big:
            continue  # big-endian files keep the positions the format gives: a known limit
        expr = gdb_path(n["path"], qualified)
        if expr is None:
            unnamed += 1  # a name the symbol table holds more than once (or not at all): gdb cannot tell them apart
            continue
        query.append([key, expr, n["address"], max(n["size"], 1), bitfield])
    with tempfile.TemporaryDirectory() as tmp:
        args = os.path.join(tmp, "args.json")
        script = os.path.join(tmp, "side.py")
        json.dump(query, open(args, "w"))
        open(script, "w").write("ARGS = %r\n" % args + GDB_SIDE)
        out = run(["gdb-multiarch", "-nx", "-batch", "-ex", "set pagination off", "-ex", "source " + script, elf])
    bad = []
    checked = bits = 0
    for line in out.splitlines():
        if not line.startswith("JSON "):
            continue
        r = json.loads(line[5:])
        n = leaves[r["key"]]
        if "error" in r:
            bad.append("%s: gdb: %s" % (n["path"], r["error"]))
            continue
        if "value" in r:
            bits += 1
            if n["size"] < 1 or n["size"] > 8:
                bad.append("%s: bit-field of %d bytes" % (n["path"], n["size"]))
                continue
            raw = int.from_bytes(bytes(r["bytes"]), "little")
            value = (raw >> n["bitoffset"]) & ((1 << n["bitsize"]) - 1)
            if value != r["value"]:
                bad.append("%s: bit-field value 0x%x (0x%x, %d bytes, bit %d, %d bits), gdb 0x%x" %
                           (n["path"], value, n["address"], n["size"], n["bitoffset"], n["bitsize"], r["value"]))
            continue
        checked += 1
        if r["address"] != n["address"]:
            bad.append("%s: address 0x%x, gdb 0x%x" % (n["path"], n["address"], r["address"]))
        if r["size"] != n["size"]:
            bad.append("%s: size %d, gdb %d" % (n["path"], n["size"], r["size"]))
    for b in bad[:50]:
        print(b)
    if len(bad) > 50:
        print("... %d more" % (len(bad) - 50))
    print("checked %d leaves, %d bit-fields (%d of names gdb cannot resolve alone)" % (checked, bits, unnamed))
    return 1 if bad or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
