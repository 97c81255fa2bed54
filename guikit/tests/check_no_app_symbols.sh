#!/usr/bin/env bash
# Fails when the executable defines or uses a name of the flash programmer's
# layers (PROJ_, APP_, FLASH_, MCUDB_): the kit's widgets stay usable by
# programs that link nothing of them. Usage: check_no_app_symbols.sh <executable>
set -uo pipefail
exe=${1:?executable}
found=$(nm -C "$exe" | awk '{print $NF}' | grep -E '^(PROJ_|APP_|FLASH_|MCUDB_)' | sort -u)
if [ -n "$found" ]; then
  echo "$exe uses names of the application layers:"
  echo "$found"
  exit 1
fi
echo "$exe: no PROJ_, APP_, FLASH_ or MCUDB_ names"
