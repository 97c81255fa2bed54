/*
 * The benchmark device of Parvi's end-to-end benchmarks (command line and
 * window): the simulated library's configuration with SIM-BENCH4 (one
 * 4 MiB bank of 64 x 64 KB, the library's "Normal" RAM code, busy_polls 1,
 * 64 MHz) and the project that programs it. Each benchmark writes both
 * into its own folder as simprobe.json and bench.parvi.
 *
 *   std::ofstream(sDir + "/simprobe.json") << BENCH_PARVI_SIM_CONFIG;
 */
#ifndef BENCH_PARVI_H
#define BENCH_PARVI_H

#include <stdint.h>

/* The size of the image the benchmarks program: the whole bank. */
#define BENCH_PARVI_IMAGE_SIZE 0x400000u

inline const char BENCH_PARVI_SIM_CONFIG[] = R"({"library": {"state_dir": "state"},
  "devices": [{"name": "SIM-BENCH4", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x20000"],
    "banks": [{"name": "Internal Flash", "base": 0, "regions": [[64, "0x10000", 0]], "loaders": [
      {"name": "Normal", "type": 1, "ramcode": "@target/ramcode.bin", "ramcode_large": "@target/ramcode_loop.bin",
       "algo": {"program_param": [1, 3, 4], "erase_param": [3, 10, 4], "page_shift": 2, "extra_ram": 256,
                "flags": "0x0018", "algo_id": [7, 0]}}]}]}],
  "targets": {"board1": {"device": "SIM-BENCH4", "core": "cortex-m", "initial_state": "halted",
                         "cpu_hz": 64000000, "flash_busy_polls": 1}}})";

inline const char BENCH_PARVI_PROJECT[] = R"(  AppVersion = 96400
  FileVersion = 2
[GENERAL]
  ConnectMode = 0
  TargetIF = 1
[JTAG]
  Speed0 = 4000
[CPU]
  NumInitSteps = 1
  InitStep0_Action = "Reset"
  InitStep0_Value0 = 0x00000000
  InitStep0_Value1 = 0x00000000
  InitStep0_Comment = "Reset and halt target"
  RAMAddr = 0x20000000
  RAMSize = 0x00020000
  UseAutoSpeed = 0x00000001
  ChipName = "SimChip SIM-BENCH4"
[FLASH]
  aRangeSel[1] = 0-63
  BankName = "Internal Flash"
  BankSelMode = 1
  BaseAddr = 0x00000000
  LoaderName = "Normal"
  NumBanks = 1
[PRODUCTION]
  VerifyType = 1
)";

#endif
