/*
 * Sorvel against srec_cat: one 64 MiB random input, as binary and as
 * S-record, converted by Sorvel with its defaults and by the srec_cat
 * command that writes the same record format, each as a process. The two
 * programs take turns (Sorvel, srec_cat, Sorvel, ...) so that both see the
 * same machine state; each runs at least five times per input, and the
 * counters give the minimum and median wall time of each and their ratio
 * (Sorvel / srec_cat; below 1 means Sorvel is faster). The inputs are made
 * once in a temporary folder (ZELVO_BENCH_DIR overrides it) and kept.
 *
 *   build-bench/bin/bench_sorvel --benchmark_filter=Bin
 */
#include "BENCH_Files.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int _NumRuns = 5;  /* runs of each program per round */

std::string _Dir() {
  return BENCH_Dir("/tmp/zelvo_bench_sorvel");
}

/* Sorvel beside this benchmark in the bin folder. */
std::string _Sorvel() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string Exe(ac, n > 0 ? (size_t)n : 0);
  return Exe.substr(0, Exe.rfind('/') + 1) + "Sorvel";
}

/* Makes a file once by a shell command (kept between runs). */
std::string _Make(const std::string& sName, const std::string& sCmd) {
  return BENCH_Make(_Dir(), sName, sCmd);
}

std::string _Srec() {
  return _Make("big.srec", "srec_cat -generate 0 0x4000000 -random -o big.srec -motorola -obs=32 2>/dev/null");
}
std::string _Bin() {
  return _Make("big.bin", "srec_cat '" + _Srec() + "' -o big.bin -binary 2>/dev/null");
}

/* Wall time of one shell command in milliseconds; negative when it failed. */
double _TimeMs(const std::string& sCmd) {
  auto t0 = std::chrono::steady_clock::now();
  int r = std::system(sCmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
  return r == 0 ? std::chrono::duration<double, std::milli>(t1 - t0).count() : -1.0;
}

double _Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

/* Rounds of alternating runs; the counters hold the figures over all rounds. */
void _Compare(benchmark::State& State, const std::string& sInput, const std::string& sSrecCatFormat) {
  const std::string Out = _Dir() + "/out";  // Sorvel writes into the current folder
  std::system(("mkdir -p '" + Out + "'").c_str());
  const std::string SorvelCmd = "cd '" + Out + "' && '" + _Sorvel() + "' '" + sInput + "' >/dev/null";
  const std::string SrecCatCmd = "srec_cat '" + sInput + "' " + sSrecCatFormat +
                                 " -execution-start-address=0 -o - -motorola -obs=32 -disable=header"
                                 " -disable=data-count -line-termination=crlf 2>/dev/null >'" +
                                 Out + "/sreccat.srec'";
  std::vector<double> aSorvel, aSrecCat;
  for (auto _ : State) {
    for (int i = 0; i < _NumRuns; i++) {
      double a = _TimeMs(SorvelCmd);
      double b = _TimeMs(SrecCatCmd);
      if (a < 0 || b < 0) {
        State.SkipWithError(a < 0 ? "Sorvel failed" : "srec_cat failed");
        return;
      }
      aSorvel.push_back(a);
      aSrecCat.push_back(b);
    }
  }
  double SorvelMin  = *std::min_element(aSorvel.begin(), aSorvel.end());
  double SrecCatMin = *std::min_element(aSrecCat.begin(), aSrecCat.end());
  State.counters["runs"]           = (double)aSorvel.size();
  State.counters["sorvel_min_ms"]  = SorvelMin;
  State.counters["sorvel_med_ms"]  = _Median(aSorvel);
  State.counters["sreccat_min_ms"] = SrecCatMin;
  State.counters["sreccat_med_ms"] = _Median(aSrecCat);
  State.counters["ratio_min"]      = SorvelMin / SrecCatMin;
  State.counters["ratio_med"]      = _Median(aSorvel) / _Median(aSrecCat);
}

void BM_Bin(benchmark::State& s) {
  _Compare(s, _Bin(), "-binary");
}
void BM_Srec(benchmark::State& s) {
  _Compare(s, _Srec(), "-motorola");
}

}  // namespace

BENCHMARK(BM_Bin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Srec)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
