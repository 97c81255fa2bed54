#!/usr/bin/env bash
# Side-by-side speed of the crypto library's hot paths and OpenSSL's, on this
# machine. Prints one table with ours/OpenSSL ratios and checks the floors
# the remote server needs. Not a test: run it by hand.
#
#   bench/compare_crypto.sh [--check] [path/to/ciphratool]
#
# Without a tool path it builds an optimised ciphratool in build-cryptobench/.
# OpenSSL runs under three capability settings: all CPU features, AES-NI and
# SHA-NI off, and the integer-only code. --check exits 1 when a floor is not
# met. Every figure is the best of REPEAT runs, which keeps a busy machine
# from deciding the ratios. Variables: SECONDS_PER_RUN (default 2), REPEAT
# (default 3), KDF_RUNS (default 20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
tool=${1:-}
secs=${SECONDS_PER_RUN:-2}
kdf_runs=${KDF_RUNS:-20}
repeat=${REPEAT:-3}

if [[ -z $tool ]]; then
  cmake -S "$top" -B "$top/build-cryptobench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_TESTS=OFF >/dev/null
  cmake --build "$top/build-cryptobench" --target ciphratool >/dev/null
  tool=$top/build-cryptobench/bin/ciphratool
fi
[[ -x $tool ]] || { echo "compare_crypto.sh: no ciphratool at $tool" >&2; exit 2; }
command -v openssl >/dev/null || { echo "compare_crypto.sh: openssl not found" >&2; exit 2; }

# OpenSSL capability settings: name and OPENSSL_ia32cap value ("" = unset; an
# empty assignment would mean "no features", so unset is done with env -u).
aes_settings=("all-features:" "no-AES-NI:~0x200000200000000" "integer-only:~0x200020200000000")
sha_settings=("all-features:" "no-SHA-NI:~0x20000000" "integer-only:0:0")

# openssl_env <cap> <command...>: runs the command with OPENSSL_ia32cap set to cap, or unset.
openssl_env() {
  local cap=$1
  shift
  if [[ -z $cap ]]; then
    env -u OPENSSL_ia32cap "$@"
  else
    env OPENSSL_ia32cap="$cap" "$@"
  fi
}

# best <max|min> <command...>: the best of $repeat runs of a command that prints one number.
best() {
  local how=$1 v all=""
  shift
  for ((r = 0; r < repeat; r++)); do
    v=$("$@")
    all="$all $v"
  done
  echo "$all" | tr ' ' '\n' | grep . | sort -g | if [[ $how == max ]]; then tail -1; else head -1; fi
}

# ossl_speed <cap> <bytes> <speed args...>: bytes per second as MB/s (10^6).
ossl_speed1() {
  local cap=$1 bytes=$2
  shift 2
  openssl_env "$cap" openssl speed -mr -seconds "$secs" -bytes "$bytes" "$@" 2>/dev/null |
    awk -F: '/^\+F:/ {printf "%.1f", $NF / 1e6}'
}
ossl_speed() { best max ossl_speed1 "$@"; }

# ours <alg> <bytes>: MB/s from ciphratool bench.
ours1() {
  "$tool" bench "$1" --bytes "$2" --seconds "$secs" | sed -n 's/.*MB\/s=\([0-9.]*\).*/\1/p'
}
ours() { best max ours1 "$@"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

failed=0
floor() {  # floor <description> <awk condition on v> <value>
  if awk -v v="$3" "BEGIN { exit !($2) }"; then
    printf '  floor %-52s met (%s)\n' "$1" "$3"
  else
    printf '  floor %-52s NOT MET (%s)\n' "$1" "$3"
    failed=1
  fi
}

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "OpenSSL: $(openssl version)"
echo "ciphratool: $tool (${secs} s per run, best of $repeat)"
echo
printf '%-24s %-14s %10s %10s %8s\n' "operation" "openssl mode" "ours MB/s" "ossl MB/s" "ratio"

declare -A result
row() {  # row <label> <ours value> <mode> <openssl value>
  printf '%-24s %-14s %10s %10s %8s\n' "$1" "$3" "$2" "$4" "$(ratio "$2" "$4")"
  result["$1/$3"]=$(ratio "$2" "$4")
}

for cipher_row in "aes-256-ofb:16:aes-256-ofb" "aes-256-ofb:16384:aes-256-ofb" \
            "aes-256-ecb:16384:aes-256-ecb" "aes-128-ecb:16384:aes-128-ecb"; do
  IFS=: read -r alg bytes evp <<<"$cipher_row"
  o=$(ours "$alg" "$bytes")
  result["ours/$alg/$bytes"]=$o
  for s in "${aes_settings[@]}"; do
    row "$alg $bytes B" "$o" "${s%%:*}" "$(ossl_speed "${s#*:}" "$bytes" -evp "$evp")"
  done
done
for bytes in 64 16384; do
  for alg in sha256 sha512; do
    o=$(ours "$alg" "$bytes")
    for s in "${sha_settings[@]}"; do
      row "$alg $bytes B" "$o" "${s%%:*}" "$(ossl_speed "${s#*:}" "$bytes" -evp "$alg")"
    done
  done
done
# openssl speed -hmac keys once and starts every MAC from the keyed states:
# the first row does the same (one key set-up, CRYPTO_HMAC_SHA256_Next per
# message), the second keys anew per message (Init, add, Final).
o=$(ours hmac-sha256-onekey 32)
o2=$(ours hmac-sha256 32)
for s in "${sha_settings[0]}" "${sha_settings[2]}"; do
  ossl=$(ossl_speed "${s#*:}" 32 -hmac sha256)
  row "hmac-sha256 32 B" "$o" "${s%%:*}" "$ossl"
  row "hmac-sha256 32 B rekeyed" "$o2" "${s%%:*}" "$ossl"
done

# PBKDF2: ours in process; OpenSSL's 'openssl kdf' run kdf_runs times with
# 10000 iterations minus kdf_runs runs with 1 (the process start-up).
ours_ms1() { "$tool" bench pbkdf2 --iter 10000 --len 64 --seconds "$secs" | sed -n 's/.*ms=\([0-9.]*\).*/\1/p'; }
ours_ms=$(best min ours_ms1)
kdf_ms() { best min kdf_ms1 "$@"; }
kdf_ms1() {  # kdf_ms1 <cap> <iter>: mean wall time of one openssl kdf run in ms
  local cap=$1 iter=$2 t0 t1
  t0=$(date +%s%N)
  for ((i = 0; i < kdf_runs; i++)); do
    openssl_env "$cap" openssl kdf -keylen 64 -kdfopt digest:SHA256 -kdfopt hexpass:0102030405060708 \
      -kdfopt salt:secret -kdfopt iter:"$iter" PBKDF2 >/dev/null
  done
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" -v n="$kdf_runs" 'BEGIN { printf "%.2f", (b - a) / 1e6 / n }'
}
echo
printf '%-24s %-14s %10s %10s %8s\n' "operation" "openssl mode" "ours ms" "ossl ms" "ratio"
for s in "${sha_settings[0]}" "${sha_settings[2]}"; do
  cap=${s#*:}
  full=$(kdf_ms "$cap" 10000)
  base=$(kdf_ms "$cap" 1)
  ossl=$(awk -v a="$full" -v b="$base" 'BEGIN { v = a - b; if (v < 0.01) v = 0.01; printf "%.2f", v }')
  printf '%-24s %-14s %10s %10s %8s\n' "pbkdf2 10000 x 64 B" "${s%%:*}" "$ours_ms" "$ossl" "$(ratio "$ours_ms" "$ossl")"
  result["pbkdf2/${s%%:*}"]=$(ratio "$ours_ms" "$ossl")
done

echo
echo "Floors (ratios are ours/OpenSSL; for PBKDF2, time ours/OpenSSL):"
floor "AES-256 keystream 16 KiB >= 0.8x integer-only" 'v >= 0.8' "${result["aes-256-ofb 16384 B/integer-only"]}"
floor "AES-256 keystream 16 KiB >= 60 MB/s" 'v >= 60' "${result["ours/aes-256-ofb/16384"]}"
floor "SHA-256 16 KiB >= 0.5x integer-only" 'v >= 0.5' "${result["sha256 16384 B/integer-only"]}"
floor "HMAC-SHA256 32 B >= 0.9x integer-only" 'v >= 0.9' "${result["hmac-sha256 32 B/integer-only"]}"
floor "PBKDF2 time <= 1.0x integer-only" 'v <= 1.0' "${result["pbkdf2/integer-only"]}"
if ((check && failed)); then
  exit 1
fi
