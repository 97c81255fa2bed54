#!/usr/bin/env bash
# Fails when a source file outside guikit/ and the programs' gui/ folders
# includes a Qt header (<QWidget>, <QtCore/...>, <qobject.h>), or when such
# a folder's CMakeLists.txt asks for Qt. Usage: check_no_qt.sh <source dir>
set -uo pipefail
top=${1:?source dir}
cd "$top" || exit 2
core="foundation netbase simprobe crypto flash app tools gdbserver remoteserver flashfronts spiflash connserver
      viewers dunmo tovan guiserver consoletools probetools vistrel parvi"
dirs=()
for d in $core; do [ -d "$d" ] && dirs+=("$d"); done
[ ${#dirs[@]} -gt 0 ] || exit 0
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*(<Q|[<"]Qt[A-Z][A-Za-z]*/|<q[a-z]+\.h>)'
found=$(find "${dirs[@]}" -type d -name gui -prune -o -type f \
          \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.inc' \) -print0 |
        xargs -0 -r grep -H -n -E "$include_re" 2>/dev/null)
cmake_found=$(find "${dirs[@]}" -type d -name gui -prune -o -type f -name CMakeLists.txt -print0 |
              xargs -0 -r grep -H -n -E 'Qt6::|find_package\(Qt' 2>/dev/null)
if [ -n "$found$cmake_found" ]; then
  echo "Qt used outside guikit/ and gui/ folders:"
  [ -n "$found" ] && echo "$found"
  [ -n "$cmake_found" ] && echo "$cmake_found"
  exit 1
fi
echo "no Qt in: ${dirs[*]}"
