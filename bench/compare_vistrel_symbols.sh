#!/usr/bin/env bash
# Vistrel's symbol database (load and parse, single-threaded) beside gdb on
# the same files: gdb-multiarch -readnow (every unit's full symbol table, the
# goal's peer) and gdb's default load (index with worker threads plus one
# unit expanded, and the same with worker threads 0). Five runs of each,
# interleaved, timed with GNU time; prints min and median of wall time, user
# time and peak RSS, and our five timed phases. Not a test: run it by hand.
#
#   bench/compare_vistrel_symbols.sh [FILE.elf ...]
#
# Without files it generates (a) 120 and (b) 1000 C++ units for arm-none-eabi
# into build-bench/vistrel_symbols/ and builds bench_vistrel_symbols in
# build-bench (Release). RUNS sets the number of runs (default 5).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-bench/vistrel_symbols
runs=${RUNS:-5}
jobs=${JOBS:-4}
mkdir -p "$out"
cmake -S "$top" -B "$top/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_BENCH=ON -DZELVO_TESTS=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$top/build-bench" -j "$jobs" --target bench_vistrel_symbols >/dev/null
bench=$top/build-bench/bin/bench_vistrel_symbols

fixture() {  # fixture NAME UNITS: an ELF of UNITS generated units
  local dir=$out/$1
  if [[ ! -f $dir/$1.elf ]]; then
    python3 "$top/bench/vistrel_symbols/gen_units.py" "$2" "$dir/src"
    (cd "$dir/src" && ls ./*.cpp | xargs -P "$jobs" -I{} arm-none-eabi-g++ -mcpu=cortex-m4 -mthumb -O1 -g \
      -fno-exceptions -fno-rtti -c {} -o {}.o)
    arm-none-eabi-g++ -mcpu=cortex-m4 -mthumb -nostdlib -Wl,-e,main -Wl,--section-start=.text=0 \
      -Wl,-Tdata=0x20000000 "$dir"/src/*.o -o "$dir/$1.elf"
  fi
  echo "$dir/$1.elf"
}

files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  files=("$(fixture a 120)" "$(fixture b 1000)")
fi

stats() {  # stats FILE-OF-"wall user rss"-LINES: min and median of each column
  python3 - "$1" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
cols = list(zip(*rows))
print("wall s min %.2f med %.2f | user s min %.2f med %.2f | peak RSS MB min %.0f med %.0f" % (
    min(cols[0]), statistics.median(cols[0]), min(cols[1]), statistics.median(cols[1]),
    min(cols[2]) / 1024, statistics.median(cols[2]) / 1024))
PY
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $(gdb-multiarch --version | head -1);" \
  "libdwarf $(dpkg-query -W -f='${Version}' libdwarf-dev); build: Release -O2"
for f in "${files[@]}"; do
  echo "== $f ($(stat -c %s "$f") bytes)"
  tmp=$(mktemp -d)
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %U %M' -a -o "$tmp/ours" "$bench" "$f" >"$tmp/phases.$i"
    /usr/bin/time -f '%e %U %M' -a -o "$tmp/readnow" gdb-multiarch -nx -batch -readnow "$f" >/dev/null
    /usr/bin/time -f '%e %U %M' -a -o "$tmp/default" gdb-multiarch -nx -batch -ex 'info variables ^ns5::gS7$' \
      "$f" >/dev/null
    /usr/bin/time -f '%e %U %M' -a -o "$tmp/threads0" gdb-multiarch -nx -batch -ex 'maint set worker-threads 0' \
      -ex 'info variables ^ns5::gS7$' "$f" >/dev/null
  done
  echo "ours (open, parse, 2 question passes): $(stats "$tmp/ours")"
  echo "gdb -readnow:            $(stats "$tmp/readnow")"
  echo "gdb default load:        $(stats "$tmp/default")"
  echo "gdb worker-threads 0:    $(stats "$tmp/threads0")"
  echo "our phases (last run):"
  sed 's/^/  /' "$tmp/phases.$((runs - 1))"
  rm -rf "$tmp"
done
