"""The tail shared by the table generators of the crypto library (gen_*.py):
write the generated files, or check the committed ones against them.

  sys.exit(gen_common.write_or_check({path: text, ...}))

With --check on the command line every file that differs from its generator
(or is missing) is named and the result is 1; otherwise each file is written
through a temporary file beside it, so an interrupted run never leaves half a
table behind, and the result is 0.
"""
import os
import sys


def write_or_check(files, argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if "--check" in argv:
        bad = 0
        for path, text in files.items():
            try:
                with open(path) as f:
                    old = f.read()
            except OSError:
                old = None
            if old != text:
                print("%s differs from its generator" % os.path.basename(path))
                bad = 1
            else:
                print("%s: ok" % os.path.basename(path))
        return bad
    for path, text in files.items():
        tmp = path + ".tmp"
        with open(tmp, "w") as f:
            f.write(text)
        os.replace(tmp, path)
    return 0
