/* The input of a command-line fuzz target: arguments separated by NUL
 * bytes (the program name first, as a program gets them), at most 64. */
#ifndef FUZZ_CMDLINE_COMMON_H
#define FUZZ_CMDLINE_COMMON_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FUZZ_ARGS {
  std::vector<std::string> aArg;
  std::vector<char*>       apArg;  /* argv, null-terminated */
  FUZZ_ARGS(const uint8_t* pData, size_t Size, const char* sProgram) {
    aArg.push_back(sProgram);
    std::string s;
    for (size_t i = 0; i < Size && aArg.size() < 64; ++i) {
      if (pData[i] == 0) {
        aArg.push_back(s);
        s.clear();
      } else {
        s += (char)pData[i];
      }
    }
    if (!s.empty() && aArg.size() < 64) {
      aArg.push_back(s);
    }
    for (std::string& a : aArg) {
      apArg.push_back(&a[0]);
    }
    apArg.push_back(nullptr);
  }
  int argc() const { return (int)aArg.size(); }
  char** argv() { return apArg.data(); }
};

#endif
