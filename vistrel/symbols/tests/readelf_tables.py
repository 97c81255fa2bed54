#!/usr/bin/env python3
"""Prints what readelf says about an ELF file in the symbol database tests'
normalised form, one fact per line:

  S <index> <name> <type> <address> <size>     sections (readelf -S -W)
  Y <value> <size> <type> <bind> <ndx> <name>  symbols (readelf -s -W)
  C units|fdes|cies|lines|macros|version <n>   DWARF counts
  L <offset> <rows>                            rows of each line program

Numbers are hexadecimal without a prefix, except the counts."""
import re
import subprocess
import sys

SECTION_TYPES = {
    "NULL": 0, "PROGBITS": 1, "SYMTAB": 2, "STRTAB": 3, "RELA": 4, "HASH": 5, "DYNAMIC": 6, "NOTE": 7,
    "NOBITS": 8, "REL": 9, "DYNSYM": 11, "INIT_ARRAY": 14, "FINI_ARRAY": 15, "PREINIT_ARRAY": 16, "GROUP": 17,
    "SYMTAB SECTION INDICES": 18, "GNU_HASH": 0x6FFFFFF6, "VERDEF": 0x6FFFFFFD, "VERNEED": 0x6FFFFFFE,
    "VERSYM": 0x6FFFFFFF, "ARM_EXIDX": 0x70000001, "ARM_ATTRIBUTES": 0x70000003, "X86_64_UNWIND": 0x70000001,
}
SYMBOL_TYPES = {"NOTYPE": 0, "OBJECT": 1, "FUNC": 2, "SECTION": 3, "FILE": 4, "COMMON": 5, "TLS": 6}
BINDS = {"LOCAL": 0, "GLOBAL": 1, "WEAK": 2, "UNIQUE": 10}
NDX = {"UND": 0, "ABS": 0xFFF1, "COM": 0xFFF2}


def readelf(*args):
    return subprocess.run(["readelf", *args], check=True, capture_output=True, text=True).stdout


def sections(path):
    pat = re.compile(r"^\s*\[\s*(\d+)\]\s(.*)$")
    for line in readelf("-S", "-W", path).splitlines():
        m = pat.match(line)
        if not m:
            continue
        index, rest = int(m.group(1)), m.group(2)
        rest = rest.replace("SYMTAB SECTION INDICES", "SYMTAB_SECTION_INDICES")
        tokens = rest.split()
        if index == 0 and tokens[0] == "NULL":
            tokens.insert(0, "")
        name, kind, addr, _off, size = tokens[:5]
        kind = SECTION_TYPES[kind.replace("_SECTION_INDICES", " SECTION INDICES")]
        print(f"S {index:x} {name} {kind:x} {int(addr, 16):x} {int(size, 16):x}")


def symbols(path):
    table = None
    pat = re.compile(r"^\s*\d+:\s+([0-9a-f]+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s?(.*)$")
    for line in readelf("-s", "-W", path).splitlines():
        if line.startswith("Symbol table"):
            table = line.split("'")[1]
            continue
        m = pat.match(line)
        if not m:
            continue
        value, size, kind, bind, _vis, ndx, name = m.groups()
        if table == ".dynsym":
            name = re.sub(r" \(\d+\)$", "", name).split("@")[0]
        if kind == "SECTION":
            name = ""  # readelf shows the section's name in place of the symbol's own
        size = int(size, 0)
        ndx = NDX[ndx] if ndx in NDX else int(ndx)
        print(f"Y {int(value, 16):x} {size:x} {SYMBOL_TYPES[kind]:x} {BINDS[bind]:x} {ndx:x} {name}")


LINE_ROW = re.compile(r"^\S+\s+(\d+|-)\s+(0x[0-9a-f]+|\d+)(\s|$)")


def line_rows(path):
    """The rows of decodedline for each line program, in the order of the
    programs' offsets in rawline. decodedline names no offset: a program
    starts at its unit heading, "CU: <dir>/<name>:" or "<name>:" (the short
    form when the directory is long), or "CU: No directory table" (followed
    by "CU: Empty file name table" in the same program). A change of file
    inside a program reads "<name>:[++]" and starts no program."""
    offsets = [int(line.split()[1], 0) for line in readelf("--debug-dump=rawline", path).splitlines()
               if line.startswith("  Offset:")]
    rows = []
    for line in readelf("--debug-dump=decodedline", path).splitlines():
        if LINE_ROW.match(line):
            rows[-1] += 1
        elif line.startswith("CU: ") and line != "CU: Empty file name table":
            rows.append(0)
        elif line.endswith(":") and not line.startswith((" ", "Contents of ")):
            rows.append(0)
    if len(rows) != len(offsets):
        sys.exit(f"{path}: {len(offsets)} line programs in rawline, {len(rows)} in decodedline")
    for offset, n in zip(offsets, rows):
        print(f"L {offset:x} {n}")


def counts(path):
    info = readelf("--debug-dump=info", path)
    units, section, version, unit_type = 0, None, 0, None
    for line in info.splitlines() + ["  Compilation Unit @"]:
        if line.startswith("Contents of the "):
            section = line.split()[3]
        s = line.strip()
        if s.startswith("Compilation Unit @"):
            if unit_type is not None and section_of_unit == ".debug_info" and unit_type not in ("DW_UT_type",):
                units += 1
            unit_type, section_of_unit = "", section
        elif s.startswith("Unit Type:"):
            unit_type = s.split()[2]
        elif s.startswith("Version:") and section == ".debug_info":
            version = max(version, int(s.split()[1]))
    frames = readelf("--debug-dump=frames", path)
    fdes = cies = 0
    in_debug_frame = False
    for line in frames.splitlines():
        if line.startswith("Contents of the "):
            in_debug_frame = ".debug_frame" in line
        elif in_debug_frame:
            tokens = line.split()
            if len(tokens) >= 4 and tokens[3] in ("FDE", "CIE"):
                fdes += tokens[3] == "FDE"
                cies += tokens[3] == "CIE"
    lines = sum(1 for line in readelf("--debug-dump=decodedline", path).splitlines() if LINE_ROW.match(line))
    macros = sum(1 for line in readelf("--debug-dump=macro", path).splitlines()
                 if re.match(r"^\s*DW_MAC(RO|INFO)_define(_strp|_sup|_strx)?\s", line))
    print(f"C units {units}\nC fdes {fdes}\nC cies {cies}\nC lines {lines}\nC macros {macros}\nC version {version}")


if __name__ == "__main__":
    what, path = sys.argv[1], sys.argv[2]
    {"sections": sections, "symbols": symbols, "counts": counts, "linerows": line_rows}[what](path)
