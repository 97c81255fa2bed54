/*
 * Input files of the benchmarks that drive outside programs: one folder per
 * benchmark program (ZELVO_BENCH_DIR overrides it), and files made once by a
 * shell command in that folder and kept between runs; reading back what a
 * program wrote, and the median of repeated figures.
 *
 *   std::string Hex = BENCH_Make(BENCH_Dir("/tmp/zelvo_bench_x"), "big.hex", "srec_cat ... -o big.hex -intel");
 */
#ifndef BENCH_FILES_H
#define BENCH_FILES_H

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

/* The folder (made on the first call): $ZELVO_BENCH_DIR, else sDefault. */
inline std::string BENCH_Dir(const char* sDefault) {
  static std::string s;
  if (s.empty()) {
    const char* sEnv = std::getenv("ZELVO_BENCH_DIR");
    s = sEnv != nullptr ? sEnv : sDefault;
    std::system(("mkdir -p '" + s + "'").c_str());
  }
  return s;
}

/* The path of sName in sDir, made by sCmd (run in sDir) when it is missing;
 * a command that fails ends the benchmark. */
inline std::string BENCH_Make(const std::string& sDir, const std::string& sName, const std::string& sCmd) {
  std::string Path = sDir + "/" + sName;
  if (access(Path.c_str(), R_OK) != 0) {
    if (std::system(("cd '" + sDir + "' && " + sCmd).c_str()) != 0) {
      std::fprintf(stderr, "could not make %s\n", Path.c_str());
      std::exit(1);
    }
  }
  return Path;
}

/* The whole file (empty when it cannot be read). */
inline std::string BENCH_ReadFile(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

/* The median of the figures (v not empty). */
inline double BENCH_Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 != 0 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

#endif
