#!/usr/bin/env python3
"""The program's reporting and console output are its own: the link map
shows that no reporting object of the framework's archive and no console
output object of netbase's was taken, and each name of the program's
output and reporting is defined exactly once in the executable."""
import re
import subprocess
import sys

exe, link_map = sys.argv[1], sys.argv[2]
NAMES = ["OUT_Print", "OUT_PrintLines", "OUT_PrintIndented", "OUT_Warning", "APP_LogLine", "APP_LogOut",
         "APP_BeginOperation", "APP_EndOperation", "APP_EndOperationEx", "APP_ReportCompleted",
         "APP_ReportCompletedEx", "APP_ErrorOut", "APP_ErrorOutEx", "APP_ShowMsgBox", "APP_HasError"]
FOREIGN = [r"libappframe\.a\((APP_Report|APP_MessageBox|APP_AppLog)\.cpp\.o\)", r"libnetbase\.a\(OUT_[A-Za-z]+\.cpp\.o\)"]

failed = False
text = open(link_map, encoding="utf-8", errors="replace").read()
for pattern in FOREIGN:
    for m in sorted(set(re.findall(r"\S*" + pattern, text))):
        print(f"taken from an archive: {m}")
        failed = True
nm = subprocess.run(["nm", "--defined-only", exe], capture_output=True, text=True, check=True).stdout
for name in NAMES:
    n = len(re.findall(r"^[0-9a-f]+ [TW] " + re.escape(name) + r"$", nm, re.M))
    if n != 1:
        print(f"{name}: defined {n} times")
        failed = True
sys.exit(1 if failed else 0)
