/* The simulated library's executing core, through the suite's binding:
 * emulated instructions per second of host time for a tight loop of the
 * test firmware (Fw_Spin: subs/cmp/bne in registers; Go, n polls, Halt;
 * every call runs one quantum), the same for its main loop (a call, loads
 * and a store per round), and the round trip of one API call (ReadMemU32 of
 * one word, core halted; beside it a bare uc_mem_read of 4 bytes).
 *
 * The same loops also run on a bare emulator (the installed Unicorn, the
 * same memory map and core model): "RawUnicorn" with no hook at all (the
 * tight loop runs to its BKPT), "RawUnicornBlockHook" with only a block
 * hook that counts and ends the run, the least a virtual clock needs;
 * "FirmwareMainLoop_RawUnicorn" runs the main loop with no hook for a
 * fixed time.
 * Instructions are what the library's own clock counted
 * (SIMPROBE_GetInstCount), or what the loop executed on the bare emulator.
 *
 * SPI rows (bench/spi/spi_load.h, on a copy of the library of its own with
 * a 16 MiB chip, busy_reads 1, trace off): a random 16 MiB image programmed
 * into the erased chip through lists of 32 pages, and read back through
 * lists of 128 KiB; the label gives the SPI virtual time of one pass.
 *
 * High-speed sampling: "HssRead2MiB_*" is one HSS_Read of 2 MiB of
 * records (1 µs period) on the virtual core with two activities and on the
 * executing core with the sampling firmware; "Memcpy2MiB" is the bound. */
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unicorn/unicorn.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "PROBEDLL.h"
#include "SP_BackDoor.h"
#include "spi_load.h"

namespace {

constexpr uint32_t kQuantum = 100000;
constexpr int kPolls = 10;
constexpr uint32_t kFlashSize = 256 * 1024, kRAM = 0x20000000u, kRAMSize = 64 * 1024;

std::string BinDir() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string s(ac, n > 0 ? (size_t)n : 0);
  return s.substr(0, s.find_last_of('/'));
}

std::vector<uint8_t> Firmware() {
  std::ifstream f(BinDir() + "/simprobe-target/firmware.bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

/* A symbol's address in a target program (arm-none-eabi-nm), 0 when missing. */
uint32_t SymAddr(const char* sName, const char* sElf = "firmware.elf") {
  std::string sCmd = "arm-none-eabi-nm '" + BinDir() + "/simprobe-target/" + sElf + "'";
  FILE* p = popen(sCmd.c_str(), "r");
  unsigned Addr = 0;
  char acLine[256];
  while (p != nullptr && fgets(acLine, sizeof(acLine), p) != nullptr) {
    unsigned a;
    char c, acName[200];
    if (sscanf(acLine, "%x %c %199s", &a, &c, acName) == 3 && std::string(acName) == sName) {
      Addr = a & ~1u;
    }
  }
  if (p != nullptr) {
    pclose(p);
  }
  return Addr;
}

SIMPROBE_PF_GetInstCount* _pfInstCount = nullptr;

/* Opens the library with an executing core and the test firmware in flash; false on failure. */
bool Setup(benchmark::State& State) {
  static int Ready = 0;
  if (Ready == 0) {
    Ready = -1;
    std::string sConfig = "/tmp/bench_simprobe_" + std::to_string(getpid()) + ".json";
    std::ofstream(sConfig) << R"({"targets": {"board1": {"core": "cortex-m", "initial_state": "halted", "quantum": )"
                           << kQuantum << "}}}";
    setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
    std::vector<uint8_t> Fw = Firmware();
    if (PROBEDLL_Load(0) != PROBEDLL_LOAD_NOT_FOUND && !Fw.empty() && VEZOREVI_OpenEx(nullptr, nullptr) == nullptr &&
        VEZOREVI_Connect() == 0 && VEZOREVI_WriteMem(0, (uint32_t)Fw.size(), Fw.data()) == 0 &&
        VEZOREVI_Reset() == 0) {
      void* h = dlopen((BinDir() + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
      _pfInstCount = h != nullptr ? (SIMPROBE_PF_GetInstCount*)dlsym(h, "SIMPROBE_GetInstCount") : nullptr;
      Ready = _pfInstCount != nullptr ? 1 : -1;
    }
    unlink(sConfig.c_str());
  }
  if (Ready != 1) {
    State.SkipWithError("cannot open the simulated library with the test firmware");
  }
  return Ready == 1;
}

/* Instructions per second of the loop that starts at PC (0 = the reset handler's). */
void RunLoop(benchmark::State& State, uint32_t PC) {
  if (!Setup(State)) {
    return;
  }
  VEZOREVI_Halt();
  if (PC != 0) {
    VEZOREVI_WriteReg(0, 0xFFFFFFFFu);  /* counts down for longer than the benchmark runs */
    VEZOREVI_WriteReg(15, PC);
  } else {
    VEZOREVI_Reset();
  }
  uint64_t Before = _pfInstCount();
  for (auto _ : State) {
    VEZOREVI_Go();
    for (int i = 0; i < kPolls; ++i) {
      benchmark::DoNotOptimize(VEZOREVI_IsHalted());
    }
    VEZOREVI_Halt();  /* runs a quantum too, before it halts */
  }
  State.SetItemsProcessed((int64_t)(_pfInstCount() - Before));
}

void BM_TightLoop(benchmark::State& State) {
  uint32_t PC = SymAddr("Fw_Spin");
  if (PC == 0) {
    State.SkipWithError("no Fw_Spin in the firmware");
    return;
  }
  RunLoop(State, PC);
}
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond);

void BM_FirmwareMainLoop(benchmark::State& State) { RunLoop(State, 0); }
BENCHMARK(BM_FirmwareMainLoop)->Unit(benchmark::kMillisecond);

void BM_ReadMemU32RoundTrip(benchmark::State& State) {
  if (!Setup(State)) {
    return;
  }
  VEZOREVI_Halt();
  uint32_t v = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(VEZOREVI_ReadMemU32(0x20000004u, 1, &v, nullptr));
  }
  State.SetItemsProcessed((int64_t)State.iterations());
}
BENCHMARK(BM_ReadMemU32RoundTrip);

/*********************************************************************
 * The bare emulator
 */
struct RAW {
  uc_engine* uc = nullptr;
  std::vector<uint8_t> Flash = std::vector<uint8_t>(kFlashSize, 0xFF);
  std::vector<uint8_t> RAM = std::vector<uint8_t>(kRAMSize, 0);
  uint64_t Count = 0, End = 0;  /* block hook: instructions run, and where the run ends */

  /* The test firmware in flash, the simulated library's memory map and default core model. */
  bool Open() {
    std::vector<uint8_t> Fw = Firmware();
    if (Fw.empty() || Fw.size() > Flash.size() || uc_open(UC_ARCH_ARM, UC_MODE_THUMB, &uc) != UC_ERR_OK) {
      return false;
    }
    memcpy(Flash.data(), Fw.data(), Fw.size());
    uc_ctl_set_cpu_model(uc, UC_CPU_ARM_CORTEX_M4);
    return uc_mem_map_ptr(uc, 0, kFlashSize, UC_PROT_READ | UC_PROT_EXEC, Flash.data()) == UC_ERR_OK &&
           uc_mem_map_ptr(uc, kRAM, kRAMSize, UC_PROT_ALL, RAM.data()) == UC_ERR_OK;
  }
  ~RAW() {
    if (uc != nullptr) {
      uc_close(uc);
    }
  }
  void Reg(int r, uint32_t v) { uc_reg_write(uc, r, &v); }

  /* The least a virtual clock needs: count each block's instructions
   * (decoded once per block start), stop at the end. */
  static void OnBlock(uc_engine* uc, uint64_t Addr, uint32_t Size, void* pUser) {
    RAW* p = static_cast<RAW*>(pUser);
    if (p->Count >= p->End) {
      uc_emu_stop(uc);
      return;
    }
    uint32_t i = (uint32_t)(Addr / 2) % (kFlashSize / 2);
    if (p->Insts[i] == 0) {
      const uint8_t* pc = p->Flash.data() + 2 * i;
      for (uint32_t k = 0; k < Size && 2 * i + k + 1 < kFlashSize; ++p->Insts[i]) {
        k += (pc[k + 1] >> 3) >= 0x1Du ? 4 : 2;
      }
    }
    p->Count += p->Insts[i];
  }
  std::vector<uint8_t> Insts = std::vector<uint8_t>(kFlashSize / 2, 0);  /* flash blocks: instructions */
};

/* Fw_Spin with R0 = n runs 3n instructions to its BKPT. */
void BM_TightLoop_RawUnicorn(benchmark::State& State) {
  RAW Raw;
  uint32_t Spin = SymAddr("Fw_Spin");
  if (Spin == 0 || !Raw.Open()) {
    State.SkipWithError("cannot set up the emulator with the test firmware");
    return;
  }
  const uint32_t n = kPolls * kQuantum;
  for (auto _ : State) {
    Raw.Reg(UC_ARM_REG_R0, n);
    uc_emu_start(Raw.uc, Spin | 1u, Spin + 6, 0, 0);  /* until the BKPT after the loop */
  }
  State.SetItemsProcessed((int64_t)State.iterations() * 3 * n);
}
BENCHMARK(BM_TightLoop_RawUnicorn)->Unit(benchmark::kMillisecond);

/* A loop with only the counting block hook, on the bare emulator. */
void RawBlockHookLoop(benchmark::State& State, bool Tight) {
  RAW Raw;
  uint32_t Spin = SymAddr("Fw_Spin"), Reset = SymAddr("Fw_Reset");
  uc_hook h;
  if (Spin == 0 || Reset == 0 || !Raw.Open() ||
      uc_hook_add(Raw.uc, &h, UC_HOOK_BLOCK, (void*)&RAW::OnBlock, &Raw, 1, 0) != UC_ERR_OK) {
    State.SkipWithError("cannot set up the emulator with the test firmware");
    return;
  }
  Raw.Reg(UC_ARM_REG_SP, kRAM + kRAMSize);
  Raw.Reg(UC_ARM_REG_R0, 0xFFFFFFFFu);
  uint32_t PC = Tight ? Spin : Reset;
  for (auto _ : State) {
    Raw.End = Raw.Count + (uint64_t)kPolls * kQuantum;
    uc_emu_start(Raw.uc, PC | 1u, 0xFFFFFFFFu, 0, 0);
    uc_reg_read(Raw.uc, UC_ARM_REG_PC, &PC);
  }
  State.SetItemsProcessed((int64_t)Raw.Count);
}
void BM_TightLoop_RawUnicornBlockHook(benchmark::State& State) { RawBlockHookLoop(State, true); }
BENCHMARK(BM_TightLoop_RawUnicornBlockHook)->Unit(benchmark::kMillisecond);
void BM_FirmwareMainLoop_RawUnicornBlockHook(benchmark::State& State) { RawBlockHookLoop(State, false); }
BENCHMARK(BM_FirmwareMainLoop_RawUnicornBlockHook)->Unit(benchmark::kMillisecond);

/* The main loop with no hook at all: it never ends, so each run is cut by
 * the emulator's time-out and the rounds are read from Fw_Counter in RAM;
 * a round's instructions are counted once, with a code hook, over the
 * first rounds. */
void BM_FirmwareMainLoop_RawUnicorn(benchmark::State& State) {
  RAW Raw;
  uint32_t Reset = SymAddr("Fw_Reset"), Counter = SymAddr("Fw_Counter");
  if (Reset == 0 || Counter < kRAM || Counter + 4 > kRAM + kRAMSize || !Raw.Open()) {
    State.SkipWithError("cannot set up the emulator with the test firmware");
    return;
  }
  auto Rounds = [&]() {
    uint32_t v;
    memcpy(&v, Raw.RAM.data() + (Counter - kRAM), 4);
    return v;
  };
  struct COUNT {
    uint64_t n;
    std::function<uint32_t()> Rounds;
  } Count{0, Rounds};
  uc_hook h;
  auto OnCode = [](uc_engine* uc, uint64_t, uint32_t, void* pUser) {
    COUNT* p = static_cast<COUNT*>(pUser);
    if (p->Rounds() >= 1001) {
      uc_emu_stop(uc);
    } else if (p->Rounds() >= 1) {
      p->n++;  /* after the first round: the start-up is not a round */
    }
  };
  Raw.Reg(UC_ARM_REG_SP, kRAM + kRAMSize);
  if (uc_hook_add(Raw.uc, &h, UC_HOOK_CODE, (void*)+OnCode, &Count, 1, 0) != UC_ERR_OK ||
      uc_emu_start(Raw.uc, Reset | 1u, 0xFFFFFFFFu, 0, 0) != UC_ERR_OK || Count.n == 0) {
    State.SkipWithError("cannot count a round of the main loop");
    return;
  }
  uc_hook_del(Raw.uc, h);
  uc_ctl_remove_cache(Raw.uc, 0, kFlashSize);  /* translated again, without the hook */
  const double PerRound = (double)Count.n / 1000.0;
  uint32_t PC;
  uc_reg_read(Raw.uc, UC_ARM_REG_PC, &PC);
  uint32_t Before = Rounds();
  for (auto _ : State) {
    uc_emu_start(Raw.uc, PC | 1u, 0xFFFFFFFFu, 20000, 0);  /* 20 ms */
    uc_reg_read(Raw.uc, UC_ARM_REG_PC, &PC);
  }
  State.SetItemsProcessed((int64_t)((Rounds() - Before) * PerRound));
  State.SetLabel(std::to_string(PerRound) + " instructions per round");
}
BENCHMARK(BM_FirmwareMainLoop_RawUnicorn)->Unit(benchmark::kMillisecond);

void BM_ReadMem4_RawUnicorn(benchmark::State& State) {
  RAW Raw;
  if (!Raw.Open()) {
    State.SkipWithError("cannot set up the emulator");
    return;
  }
  uint32_t v = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(uc_mem_read(Raw.uc, kRAM + 4, &v, 4));
  }
  State.SetItemsProcessed((int64_t)State.iterations());
}
BENCHMARK(BM_ReadMem4_RawUnicorn);

/* The SPI chip's library copy, opened in SPI mode at 50 MHz. */
struct SPI_LIB {
  void* h = nullptr;
  SPI_LOAD_FNS f = {nullptr};
  SIMPROBE_PF_WriteSpi* pfWrite = nullptr;
  SIMPROBE_PF_GetSpiTimeNs* pfTime = nullptr;
  std::vector<uint8_t> Image;
  bool Open() {
    if (h != nullptr) {
      return f.pfList != nullptr;
    }
    char acDir[] = "/tmp/bench-spi-XXXXXX";
    if (mkdtemp(acDir) == nullptr) {
      return false;
    }
    std::string sDir = acDir, sLib = sDir + "/libZelvo_x64.so", sConfig = sDir + "/spi.json";
    std::ofstream(sConfig) << R"({"probes": [{"serial": 1, "interfaces": [5], "max_speed_khz": 50000, "target": "t"}],
      "targets": {"t": {"core": "virtual", "spi_flash": {"id": "EF 40 18", "size": 16777216,
                                      "busy_reads": {"page": 1, "sector": 1, "block": 1, "chip": 1, "status": 1}}}}})";
    std::ifstream In(BinDir() + "/libZelvo_x64.so", std::ios::binary);
    std::ofstream(sLib, std::ios::binary) << In.rdbuf();
    const char* sOld = getenv("SIMPROBE_CONFIG");
    std::string sKeep = sOld != nullptr ? sOld : "";
    setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
    h = dlopen(sLib.c_str(), RTLD_NOW | RTLD_LOCAL);
    sOld != nullptr ? setenv("SIMPROBE_CONFIG", sKeep.c_str(), 1) : unsetenv("SIMPROBE_CONFIG");
    if (h == nullptr) {
      return false;
    }
    auto pfOpen = (ZELVO_PF_OpenEx*)dlsym(h, "ZELVO_OpenEx");
    auto pfSelect = (ZELVO_PF_TIF_Select*)dlsym(h, "ZELVO_TIF_Select");
    auto pfSpeed = (ZELVO_PF_SetSpeed*)dlsym(h, "ZELVO_SetSpeed");
    auto pfEntry = (ZELVO_PF_GetpFunc*)dlsym(h, "ZELVO_GetpFunc");
    pfWrite = (SIMPROBE_PF_WriteSpi*)dlsym(h, "SIMPROBE_WriteSpi");
    pfTime = (SIMPROBE_PF_GetSpiTimeNs*)dlsym(h, "SIMPROBE_GetSpiTimeNs");
    if (pfOpen(nullptr, nullptr) != nullptr || pfSelect(5) != 0) {
      return false;
    }
    pfSpeed(50000);
    f.pfList = (ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE*)pfEntry(1);
    Image.resize(16u << 20);
    uint32_t x = 12345;
    for (uint8_t& b : Image) {
      x = x * 1103515245u + 12345u;
      b = (uint8_t)(x >> 16);
    }
    return f.pfList != nullptr;
  }
  void Erase() { pfWrite(0, (uint32_t)Image.size(), std::vector<uint8_t>(Image.size(), 0xFF).data()); }
};

SPI_LIB& SpiLib() {
  static SPI_LIB s_Lib;
  return s_Lib;
}

void BM_SpiProgram16MiB(benchmark::State& State) {
  SPI_LIB& L = SpiLib();
  if (!L.Open()) {
    State.SkipWithError("cannot open the SPI chip's library copy");
    return;
  }
  uint64_t Virtual = 0;
  for (auto _ : State) {
    State.PauseTiming();
    L.Erase();
    uint64_t V0 = L.pfTime();
    State.ResumeTiming();
    if (SPI_LoadProgram(&L.f, L.Image.data(), (uint32_t)L.Image.size()) != 0) {
      State.SkipWithError("a page did not program");
      return;
    }
    Virtual = L.pfTime() - V0;
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)L.Image.size());
  State.SetLabel("SPI virtual time " + std::to_string(Virtual / 1000000) + " ms");
}
BENCHMARK(BM_SpiProgram16MiB)->Unit(benchmark::kMillisecond);

void BM_SpiRead16MiB(benchmark::State& State) {
  SPI_LIB& L = SpiLib();
  if (!L.Open()) {
    State.SkipWithError("cannot open the SPI chip's library copy");
    return;
  }
  std::vector<uint8_t> Back(L.Image.size());
  uint64_t Virtual = 0;
  for (auto _ : State) {
    uint64_t V0 = L.pfTime();
    if (SPI_LoadRead(&L.f, Back.data(), (uint32_t)Back.size()) != 0) {
      State.SkipWithError("the read list failed");
      return;
    }
    Virtual = L.pfTime() - V0;
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)Back.size());
  State.SetLabel("SPI virtual time " + std::to_string(Virtual / 1000000) + " ms");
}
BENCHMARK(BM_SpiRead16MiB)->Unit(benchmark::kMillisecond);

/*********************************************************************
 * High-speed sampling: one HSS_Read that produces 2 MiB of records (four
 * 4-byte blocks, period 1 µs, the read's advance 104857 µs: 104857
 * records of 20 bytes), on the virtual core with two activities and on
 * the executing core with the sampling firmware. Each runs in a private
 * copy of the library (its own configuration); the bound beside them is a
 * memcpy of 2 MiB, the executing core's beside the tight loop above.
 */
constexpr uint32_t kHssRecords = 104857, kHssBytes = 20 * kHssRecords;

/* A copy of the library, closed and unloaded again after each run (the
 * benchmark's function runs more than once). */
struct HSS_LIB {
  void* h = nullptr;
  ZELVO_PF_HSS_Read* pfRead = nullptr;
  std::string sCopy;
  ~HSS_LIB() {
    if (h != nullptr) {
      auto pfStop = (ZELVO_PF_HSS_Stop*)dlsym(h, "ZELVO_HSS_Stop");
      auto pfClose = (ZELVO_PF_Close*)dlsym(h, "VEZOREVI_Close");
      if (pfStop != nullptr && pfClose != nullptr) {
        pfStop();
        pfClose();
      }
      dlclose(h);
    }
    if (!sCopy.empty()) {
      unlink(sCopy.c_str());
    }
  }
};

/* A library copy opened on the target sTarget (JSON) and connected, HSS
 * started on the four blocks; "" or what failed. */
std::string OpenHss(HSS_LIB* p, const std::string& sTarget, const uint32_t aAddr[4]) {
  std::string sBase = "/tmp/bench_simprobe_hss_" + std::to_string(getpid());
  p->sCopy = sBase + ".so";
  std::ifstream In(BinDir() + "/libZelvo_x64.so", std::ios::binary);
  std::ofstream(p->sCopy, std::ios::binary) << In.rdbuf();
  std::ofstream(sBase + ".json") << R"({"probes": [{"caps_ex": [53]}], "targets": {"board1": )" << sTarget << "}}";
  setenv("SIMPROBE_CONFIG", (sBase + ".json").c_str(), 1);
  p->h = dlopen(p->sCopy.c_str(), RTLD_NOW | RTLD_LOCAL);
  unsetenv("SIMPROBE_CONFIG");
  unlink((sBase + ".json").c_str());
  if (p->h == nullptr) {
    return std::string("cannot load a copy of the library: ") + dlerror();
  }
  auto pfOpen = (ZELVO_PF_OpenEx*)dlsym(p->h, "VEZOREVI_OpenEx");
  auto pfConnect = (ZELVO_PF_Connect*)dlsym(p->h, "VEZOREVI_Connect");
  auto pfStart = (ZELVO_PF_HSS_Start*)dlsym(p->h, "ZELVO_HSS_Start");
  p->pfRead = (ZELVO_PF_HSS_Read*)dlsym(p->h, "ZELVO_HSS_Read");
  ZELVO_HSS_MEM_BLOCK_DESC aDesc[4];
  for (int i = 0; i < 4; ++i) {
    aDesc[i] = {aAddr[i], 4, 0, 0};
  }
  if (pfOpen == nullptr || pfConnect == nullptr || pfStart == nullptr || p->pfRead == nullptr) {
    return "the library copy lacks a function";
  }
  const char* sErr = pfOpen(nullptr, nullptr);
  if (sErr != nullptr) {
    return sErr;
  }
  if (pfConnect() != 0) {
    return "cannot connect";
  }
  int r = pfStart(aDesc, 4, 1, 1);
  return r == 0 ? std::string() : "HSS_Start answers " + std::to_string(r);
}

void HssRead2MiB(benchmark::State& State, const std::string& sTarget, const uint32_t aAddr[4]) {
  HSS_LIB Lib;
  std::string sWhy = OpenHss(&Lib, sTarget, aAddr);
  if (!sWhy.empty()) {
    State.SkipWithError(sWhy.c_str());
    return;
  }
  std::vector<uint8_t> Buf(2u << 20);
  for (auto _ : State) {
    int r = Lib.pfRead(Buf.data(), (uint32_t)Buf.size());
    if (r != (int)kHssBytes) {
      State.SkipWithError(("a read gave " + std::to_string(r) + " bytes").c_str());
      return;
    }
  }
  State.SetBytesProcessed((int64_t)State.iterations() * kHssBytes);
}

const std::string kAdvance = R"("sampling": {"advance_per_read_us": )" + std::to_string(kHssRecords) + "}";

void BM_HssRead2MiB_VirtualCore(benchmark::State& State) {
  static const uint32_t aAddr[4] = {kRAM, kRAM + 4, kRAM + 8, kRAM + 12};
  HssRead2MiB(State,
              R"({"core": "virtual", )" + kAdvance + R"(, "activities": [
                  {"kind": "counter", "addr": "0x20000000", "type": "u32", "period_us": 1, "start": 0, "step": 1},
                  {"kind": "sine", "addr": "0x20000008", "type": "f32", "period_us": 10, "offset": 0,
                   "amplitude": 1, "cycle_us": 1000}]})",
              aAddr);
}
BENCHMARK(BM_HssRead2MiB_VirtualCore)->Unit(benchmark::kMillisecond);

void BM_HssRead2MiB_ExecutingCore(benchmark::State& State) {
  uint32_t aAddr[4] = {SymAddr("gCounter", "sampling_fw.elf"), SymAddr("gTime", "sampling_fw.elf"),
                       kRAM + kRAMSize - 8, kRAM + kRAMSize - 4};
  if (aAddr[0] == 0 || aAddr[1] == 0) {
    State.SkipWithError("no gCounter and gTime in the sampling firmware");
    return;
  }
  HssRead2MiB(State,
              R"({"core": "cortex-m", "flash_image": "@target/sampling_fw.bin", "initial_state": "running", )" +
                  kAdvance + "}",
              aAddr);
}
BENCHMARK(BM_HssRead2MiB_ExecutingCore)->Unit(benchmark::kMillisecond);

void BM_Memcpy2MiB(benchmark::State& State) {
  std::vector<uint8_t> a(kHssBytes, 1), b(kHssBytes);
  for (auto _ : State) {
    memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed((int64_t)State.iterations() * kHssBytes);
}
BENCHMARK(BM_Memcpy2MiB)->Unit(benchmark::kMillisecond);

}  // namespace
