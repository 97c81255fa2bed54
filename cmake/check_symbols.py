#!/usr/bin/env python3
"""The symbol side of the suite's layers, on the built static libraries.

Reads the list the configuration wrote (zelvo_libraries.txt: each static
library with its archive and the libraries it reaches in the link graph,
each object library with its objects, and the prefixes of the
program-chosen interfaces) and checks with nm that every symbol a library
leaves undefined is defined by the library itself, by a library it
reaches, or by no library of the suite at all (the system's libraries).
A symbol that only a library it does not reach defines is a call into a
layer it must not know; the program-chosen interfaces (one implementation
per program) are the exception.

  check_symbols.py <build>/zelvo_libraries.txt
  check_symbols.py <build>/zelvo_libraries.txt --forbid appframe TARGET_ FLASH_ MCUDB_ FLASHDEV_ --not-from parviproj

With --forbid LIB PREFIX..., LIB must leave no symbol undefined whose name
begins with one of the prefixes or (with --not-from LIB...) that one of
those libraries defines. With --exe FILE --not-from LIB..., the executable
must hold no symbol that only those libraries define (a symbol another
library of the suite defines too, such as a program's own function of the
same name, is allowed). Exit 0 when every check holds, 1 with one line per
fault otherwise.

  check_symbols.py <build>/zelvo_libraries.txt --exe bin/spiflash_linkcheck --not-from parviproj flash
"""
import argparse
import subprocess
import sys

DEFINED = set("TWVDBRGSui")  # nm types of a definition ('u': unique global)


def read_list(path):
    libs, objs, chosen = {}, {}, []
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "CHOSEN":
                chosen = [p for p in parts[1].split(";") if p]
            elif parts[0] == "LIB":
                reach = [r for r in parts[3].split(";") if r] if len(parts) > 3 else []
                libs[parts[1]] = ([parts[2]], reach)
            elif parts[0] == "OBJ":
                objs[parts[1]] = [o for o in parts[2].split("|") if o]
    return libs, objs, chosen


def symbols(files):
    """The defined and the undefined symbols of the files (mangled)."""
    out = subprocess.run(["nm", "-P"] + files, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("check_symbols: nm failed on %s: %s" % (" ".join(files), out.stderr.strip()))
    defined, undefined = set(), set()
    for line in out.stdout.splitlines():
        f = line.split()
        if len(f) < 2 or line.endswith(":"):
            continue
        name, kind = f[0], f[1]
        if kind in DEFINED:
            defined.add(name)
        elif kind == "U":
            undefined.add(name)
    return defined, undefined - defined


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    return dict(zip(names, out.stdout.splitlines())) if out.returncode == 0 else {n: n for n in names}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("list")
    ap.add_argument("--forbid", nargs="+", metavar=("LIB", "PREFIX"))
    ap.add_argument("--not-from", nargs="+", default=[], metavar="LIB")
    ap.add_argument("--exe", metavar="FILE")
    a = ap.parse_args()
    libs, objs, chosen = read_list(a.list)
    units = dict(libs)
    for name, files in objs.items():
        units[name] = (files, [])
    table = {}
    for name, (files, _) in units.items():
        table[name] = symbols(files)
    owners = {}
    for name, (defined, _) in table.items():
        for s in defined:
            owners.setdefault(s, set()).add(name)
    faults = []
    if a.exe:
        banned = set(a.not_from)
        missing = sorted(banned - set(table))
        if missing:
            sys.exit("check_symbols: no library %s" % ", ".join(missing))
        held, _ = symbols([a.exe])
        inside = sorted(s for s in held if owners.get(s) and owners[s] <= banned)
        names = demangle(inside)
        for s in inside:
            faults.append("%s holds %s, defined only by %s" % (a.exe, names[s], ", ".join(sorted(owners[s]))))
    elif a.forbid:
        lib, prefixes = a.forbid[0], a.forbid[1:]
        if lib not in table:
            sys.exit("check_symbols: no library %s" % lib)
        undefined = sorted(table[lib][1])
        names = demangle(undefined)
        for s in undefined:
            d = names[s]
            banned = [p for p in prefixes if d.startswith(p)]
            from_lib = sorted(owners.get(s, set()) & set(a.not_from))
            if banned or from_lib:
                why = ("a name of " + banned[0] + "*") if banned else ("defined by " + ", ".join(from_lib))
                faults.append("%s uses %s, %s" % (lib, d, why))
    else:
        for lib, (files, reach) in sorted(libs.items()):
            allowed = set(reach) | {lib}
            loose = sorted(s for s in table[lib][1] if owners.get(s) and not owners[s] & allowed)
            names = demangle(loose)
            for s in loose:
                d = names[s]
                if any(d.startswith(p) for p in chosen):
                    continue
                faults.append("%s uses %s, defined only by %s, which %s does not link" %
                              (lib, d, ", ".join(sorted(owners[s])), lib))
    for f in faults:
        print(f)
    if faults:
        print("check_symbols: %d symbol(s) reach a library outside the link graph" % len(faults))
        return 1
    if a.exe:
        print("check_symbols: %s holds nothing of %s" % (a.exe, ", ".join(a.not_from)))
    elif a.forbid:
        print("check_symbols: %s uses nothing it must not know" % a.forbid[0])
    else:
        print("check_symbols: %d libraries, every symbol from below" % len(libs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
