/*
 * Data-file readers against outside converters: reading a 64 MiB Intel HEX
 * and S-record file into a memory image beside srec_cat and objcopy turning
 * the same file into binary, the ELF load image of a 10 MiB ELF beside
 * objcopy -O binary, and the whole process of turning a 10 MiB Arm ELF into
 * a binary file: "fdn convert" beside arm-none-eabi-objcopy -O binary, and
 * beside that objcopy followed by a sync of its output and folder (fdn saves
 * safely: temporary file, flushed to the disk, renamed, folder flushed);
 * and the same three for a 64 MiB binary file turned into 32-byte S3
 * records at 0x08000000 ("fdn convert --base" beside objcopy -O srec). On
 * a page-cache file system the flushes decide the fdn rows; for the work
 * alone put the folder on tmpfs (ZELVO_BENCH_DIR=/dev/shm/...).
 * The input files are made once per run with srec_cat, as and ld in a
 * temporary folder (ZELVO_BENCH_DIR overrides it).
 *
 *   build-bench/bin/bench_readers --benchmark_filter=Hex
 */
#include "MEMAREA.h"
#include "MEMAREA_READ.h"

#include "BENCH_Files.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
#include <string>

namespace {

std::string _Dir() {
  return BENCH_Dir("/tmp/zelvo_bench_readers");
}

/* Makes a file once by a shell command (kept between runs). */
std::string _Make(const std::string& sName, const std::string& sCmd) {
  return BENCH_Make(_Dir(), sName, sCmd);
}

const char* const _sGen64 = "srec_cat -generate 0 0x4000000 -random";

std::string _Hex() { return _Make("big.hex", std::string(_sGen64) + " -o big.hex -intel"); }
std::string _Mot() { return _Make("big.s37", std::string(_sGen64) + " -o big.s37 -motorola -address-length=4"); }
std::string _Elf() {
  return _Make("big.elf",
               "head -c 10485760 /dev/urandom > blob10.bin && "
               "printf '.text\\n.globl _start\\n_start:\\n.incbin \"blob10.bin\"\\n"
               ".data\\n.long 1, 2, 3\\n' > big.s && "
               "as --32 -o big.o big.s && ld -m elf_i386 -Ttext=0x08000000 -o big.elf big.o");
}

std::string _ArmElf() {
  return _Make("big_arm.elf",
               "head -c 10485760 /dev/urandom > blob10a.bin && "
               "printf '.text\\n.globl _start\\n_start:\\n.incbin \"blob10a.bin\"\\n"
               ".data\\n.long 1, 2, 3\\n' > big_arm.s && "
               "arm-none-eabi-as -o big_arm.o big_arm.s && arm-none-eabi-ld -Ttext=0x08000000 -o big_arm.elf big_arm.o");
}

std::string _Bin64() { return _Make("big64.bin", "head -c 67108864 /dev/urandom > big64.bin"); }

std::string _BinDir() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string s(ac, n > 0 ? (size_t)n : 0);
  return s.substr(0, s.find_last_of('/'));
}

void _Run(benchmark::State& State, const std::string& sCmd) {
  for (auto _ : State) {
    if (std::system(sCmd.c_str()) != 0) {
      State.SkipWithError(("failed: " + sCmd).c_str());
      break;
    }
  }
}

typedef int READ_FUNC(MEMAREA*, const char*, MEMAREA_REPORT_FUNC*, void*);

void _Read(benchmark::State& State, READ_FUNC* pfRead, const std::string& sPath) {
  for (auto _ : State) {
    MEMAREA* pImg = MEMAREA_Create();
    if (pfRead(pImg, sPath.c_str(), nullptr, nullptr) != 0) {
      State.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(MEMAREA_GetNumBytes(pImg));
    MEMAREA_Delete(pImg);
  }
}

void BM_Hex_Ours(benchmark::State& s) { _Read(s, MEMAREA_ReadHexFile, _Hex()); }
void BM_Hex_SrecCat(benchmark::State& s) { _Run(s, "srec_cat '" + _Hex() + "' -intel -o /dev/null -binary"); }
void BM_Hex_Objcopy(benchmark::State& s) {
  _Run(s, "objcopy -I ihex -O binary '" + _Hex() + "' '" + _Dir() + "/out_hex.bin'");
}
void BM_Mot_Ours(benchmark::State& s) { _Read(s, MEMAREA_ReadMotFile, _Mot()); }
void BM_Mot_SrecCat(benchmark::State& s) { _Run(s, "srec_cat '" + _Mot() + "' -motorola -o /dev/null -binary"); }
void BM_Mot_Objcopy(benchmark::State& s) {
  _Run(s, "objcopy -I srec -O binary '" + _Mot() + "' '" + _Dir() + "/out_mot.bin'");
}
void BM_Elf_Ours(benchmark::State& s) { _Read(s, MEMAREA_ReadElfFile, _Elf()); }
void BM_Elf_Objcopy(benchmark::State& s) {
  _Run(s, "objcopy -O binary '" + _Elf() + "' '" + _Dir() + "/out_elf.bin'");
}

void BM_ElfToBin_Fdn(benchmark::State& s) {
  _Run(s, "'" + _BinDir() + "/fdn' convert '" + _ArmElf() + "' '" + _Dir() + "/out_fdn.bin'");
}
void BM_ElfToBin_Objcopy(benchmark::State& s) {
  _Run(s, "arm-none-eabi-objcopy -O binary '" + _ArmElf() + "' '" + _Dir() + "/out_oc.bin'");
}
void BM_ElfToBin_ObjcopySynced(benchmark::State& s) {
  _Run(s, "arm-none-eabi-objcopy -O binary '" + _ArmElf() + "' '" + _Dir() + "/out_oc.bin' && sync '" + _Dir() +
              "/out_oc.bin' '" + _Dir() + "'");
}

void BM_BinToMot_Fdn(benchmark::State& s) {
  _Run(s, "'" + _BinDir() + "/fdn' convert '" + _Bin64() + "' '" + _Dir() + "/out_fdn.mot' --base 0x08000000");
}
const char* const _sObjcopyMot = "objcopy -I binary -O srec --srec-len=32 --srec-forceS3 --change-addresses 0x08000000 '";
void BM_BinToMot_Objcopy(benchmark::State& s) {
  _Run(s, _sObjcopyMot + _Bin64() + "' '" + _Dir() + "/out_oc.mot'");
}
void BM_BinToMot_ObjcopySynced(benchmark::State& s) {
  _Run(s, _sObjcopyMot + _Bin64() + "' '" + _Dir() + "/out_oc.mot' && sync '" + _Dir() + "/out_oc.mot' '" + _Dir() +
              "'");
}

}  // namespace

BENCHMARK(BM_Hex_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Hex_SrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Hex_Objcopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mot_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mot_SrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Mot_Objcopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Elf_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Elf_Objcopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ElfToBin_Fdn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);
BENCHMARK(BM_ElfToBin_Objcopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);
BENCHMARK(BM_ElfToBin_ObjcopySynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);
BENCHMARK(BM_BinToMot_Fdn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(BM_BinToMot_Objcopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(BM_BinToMot_ObjcopySynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
