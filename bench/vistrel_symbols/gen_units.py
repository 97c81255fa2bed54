#!/usr/bin/env python3
"""Writes the C++ units of the symbol-database benchmark: N units, each with
60 structures, a template with instantiations, globals and functions with
static locals, in namespace ns<i> (so gdb can be asked for ns5::gS7).

  gen_units.py N OUTDIR     (writes OUTDIR/u<i>.cpp and OUTDIR/main.cpp)"""
import os
import sys

PER_UNIT = 60


def unit(i):
    out = [f"namespace ns{i} {{\n"]
    out.append("template <typename T, int N> struct Tpl { T a; T b[N]; T get(int k) const { return b[k % N] + a; } };\n")
    for k in range(PER_UNIT):
        out.append(f"struct S{k} {{ int a{k}; short b; unsigned char c[{k % 7 + 1}]; float f; S{k}* next; }};\n")
        out.append(f"S{k} gS{k};\n")
        out.append(f"Tpl<int, {k % 5 + 1}> gT{k};\n")
        out.append(f"int f{k}(int x) {{ static int st{k}; st{k} += x + gS{k}.a{k}; int loc = st{k} * 2;"
                   f" return loc + gT{k}.get(x); }}\n")
    out.append("}\n")
    out.append(f"extern \"C\" int unit{i}(int x) {{ return ns{i}::f0(x) + ns{i}::f{PER_UNIT - 1}(x); }}\n")
    return "".join(out)


def main():
    n, outdir = int(sys.argv[1]), sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    for i in range(n):
        with open(os.path.join(outdir, f"u{i}.cpp"), "w") as f:
            f.write(unit(i))
    with open(os.path.join(outdir, "main.cpp"), "w") as f:
        f.write("".join(f"extern \"C\" int unit{i}(int);\n" for i in range(n)))
        f.write("extern \"C\" int main(void) { int s = 0;\n")
        f.write("".join(f"  s += unit{i}(s);\n" for i in range(n)))
        f.write("  return s; }\n")


main()
