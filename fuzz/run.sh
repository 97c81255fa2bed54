#!/bin/sh
# Builds the libFuzzer targets (data-file readers, flash databases, the
# remote server's firmware-command rules, number parsers, XML writer,
# settings and registry stores, the simulated library's configuration,
# text commands, SPI chip and control file, the project readers (Parvi's and the SPI programmer's), the SPI flash-device
# files, the SVF reader, the XVC server's command stream,
# the GDB server's packet layer and monitor commands, the ITM packet walk, the connection server's connection-info
# strings, sized structures and command loop, the HTTP server's request reader, Sorvel's aligned writer, the remote
# server's tunnel replies, discovery datagrams and session stream, the command lines of the GDB server, the remote
# server and Parvi, the GDB server's semihosting calls and the register packets of each core family, Vistrel's
# symbol database and project reader) with clang
# into build-fuzz/ (AddressSanitizer and UndefinedBehaviorSanitizer, coverage for the whole tree) and runs each for
# a bounded time (the targets side by side), starting from the committed seeds (ELF seeds are made here
# with the host toolchains, loader seeds from the built target code).
#   fuzz/run.sh [SECONDS_PER_TARGET]      (default 20; ZELVO_WERROR=ON makes warnings errors)
# Exit code 0 when no target found a crash, leak or out-of-bounds access.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
SECONDS_PER_TARGET=${1:-20}
SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DZELVO_FUZZ=ON -DZELVO_TESTS=OFF -DZELVO_WERROR="${ZELVO_WERROR:-OFF}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" >/dev/null
TARGETS="elf hex mot txt kflc cmsis_elf pcv2 flashcsv fwprot trackwrite parse xml settings regstore simprobe_config
  simprobe_commands simprobe_script spi_model project spiproject flashdb_xml rsp mon itm svf connsrv_feature connsrv_sized connsrv_loop
  webrin cond simprobe_control tunnel discovery cmdline_rsrv cmdline_gdb cmdline_parvi snfile xvc rsrv_session
  semihost regpackets vistrel_elf vistrel_project"
# shellcheck disable=SC2046
cmake --build "$BUILD" --target $(for T in $TARGETS; do printf 'fuzz_%s ' "$T"; done) simprobe simprobe_target kflc_pack

# ELF seeds: never committed, made from small programs of three toolchains.
SEEDS="$BUILD/seeds-elf"
mkdir -p "$SEEDS"
if [ ! -f "$SEEDS/done" ]; then
  cat >"$SEEDS/s.c" <<'CSRC'
const char ro[] = "seed";
int data = 5;
int bss[4];
int entry(void) { return data + ro[1] + bss[1]; }
CSRC
  printf '.text\n.globl _start\n_start: ret\n.data\n.long 1\n.bss\n.lcomm b, 8\n' >"$SEEDS/s.s"
  (cd "$SEEDS" &&
    gcc -O1 -nostdlib -static -no-pie -Wl,-e,entry -o host64.elf s.c &&
    gcc -c -O1 -o host64.o s.c &&
    as --32 -o x32.o s.s && ld -m elf_i386 -o x32.elf x32.o &&
    { arm-none-eabi-gcc -mcpu=cortex-m4 -mthumb -nostdlib -Wl,-e,entry -Ttext=0x08000000 -Tdata=0x20000000 \
        -o cm.elf s.c || true; } &&
    rm -f s.c s.s x32.o && touch done)
fi

# Symbol-database seeds: small units with debug information in each format
# (never committed either).
DWARF="$BUILD/seeds-dwarf"
mkdir -p "$DWARF"
if [ ! -f "$DWARF/done" ]; then
  FX="$ROOT/vistrel/symbols/tests/fixtures"
  ARM="arm-none-eabi-gcc -mcpu=cortex-m4 -mthumb -O1 -nostdlib -Wl,-e,c_counter -Ttext=0 -Tdata=0x20000000"
  (cd "$DWARF" &&
    for V in "-gdwarf-2" "-gdwarf-4 -fdebug-types-section" "-gdwarf-5" "-g3" "-gdwarf-5 -gz=zlib" "-gdwarf-4 -mbig-endian"; do
      # shellcheck disable=SC2086
      $ARM $V -o "c$(echo "$V" | tr -dc a-z0-9).elf" "$FX/c_unit.c" || true
    done &&
    { clang --target=arm-none-eabi -mcpu=cortex-m4 -mthumb -O1 -gdwarf-5 -c -o clang.o "$FX/c_unit.c" &&
        $ARM -o clang5.elf clang.o; rm -f clang.o; } || true
    g++ -O1 -g -no-pie -o host.elf "$FX/host.cpp" || true
    { python3 "$FX/gen_exprs.py" > exprs.s && arm-none-eabi-as -mcpu=cortex-m4 exprs.s -o exprs.o &&
        $ARM -Wl,-e,fb -o exprs.elf exprs.o; rm -f exprs.s exprs.o; } || true
    touch done)
fi

# Loader seeds: the built flash algorithm as ELF image and as KFLC
# containers in each form of the packer.
TARGET="$BUILD/bin/simprobe-target"
LOADERS="$BUILD/seeds-loader"
mkdir -p "$LOADERS/elf" "$LOADERS/kflc"
cp "$TARGET/flash_algo.elf" "$LOADERS/elf/"
cp "$SEEDS"/*.elf "$LOADERS/elf/" 2>/dev/null || true
for OPT in "" --literal --swap "--load 0x20000000"; do
  # shellcheck disable=SC2086
  "$BUILD/bin/kflc_pack" $OPT "$TARGET/flash_algo.elf" "$LOADERS/kflc/algo$(echo "$OPT" | tr -dc a-z0-9).kflc"
done

# The targets run side by side, up to eight at a time or as many as there are
# cores (ZELVO_FUZZ_JOBS sets the number), each writing its own log; a failing
# target's log is printed whole.
JOBS=${ZELVO_FUZZ_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
LOGS="$BUILD/logs"
mkdir -p "$LOGS"
run_target() {
  T=$1
  WORK="$BUILD/corpus-$T"
  mkdir -p "$WORK"
  case "$T" in
    elf) SEED="$SEEDS" ;;
    vistrel_elf) SEED="$DWARF" ;;
    vistrel_project) SEED="$ROOT/vistrel/tests/data/projects" ;;
    kflc) SEED="$LOADERS/kflc" ;;
    cmsis_elf) SEED="$LOADERS/elf" ;;
    project) SEED="$ROOT/app/tests/data" ;;
    spiproject) SEED="$ROOT/spiflash/tests/data" ;;
    *) SEED="$ROOT/fuzz/corpus/$T" ;;
  esac
  if "$BUILD/bin/fuzz_$T" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$BUILD/crash-$T-" "$WORK" "$SEED" >"$LOGS/$T.log" 2>&1; then
    echo "== fuzz_$T: ${SECONDS_PER_TARGET}s, no finding"
  else
    cat "$LOGS/$T.log"
    echo "fuzz_$T FAILED (artifacts: $BUILD/crash-$T-*)"
    touch "$LOGS/$T.failed"
  fi
}
rm -f "$LOGS"/*.failed
RUNNING=0
for T in $TARGETS; do
  run_target "$T" &
  RUNNING=$((RUNNING + 1))
  if [ "$RUNNING" -ge "$JOBS" ]; then
    wait -n
    RUNNING=$((RUNNING - 1))
  fi
done
wait
RESULT=0
for T in $TARGETS; do
  if [ -f "$LOGS/$T.failed" ]; then
    RESULT=1
  fi
done
exit $RESULT
