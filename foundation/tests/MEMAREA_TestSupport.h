/* Helpers of the memory-image tests: images with known bytes, range lists,
 * a fresh temporary folder and running the fdn tool. */
#ifndef MEMAREA_TESTSUPPORT_H
#define MEMAREA_TESTSUPPORT_H

#include <gtest/gtest.h>

#include "MEMAREA.h"
#include "TESTSUPPORT.h"

#include <string>
#include <utility>
#include <vector>

/* The byte every test image holds at an address. */
inline uint8_t MemTestByte(uint64_t Addr) {
  return (uint8_t)((Addr * 7 + 3) ^ (Addr >> 8));
}

/* Adds [Addr, Addr+Len) filled with MemTestByte; returns the add's result. */
inline int MemTestAdd(MEMAREA* pImg, uint64_t Addr, uint64_t Len) {
  std::vector<uint8_t> Data(Len);
  for (uint64_t i = 0; i < Len; i++) {
    Data[i] = MemTestByte(Addr + i);
  }
  return MEMAREA_AddData(pImg, Addr, Len, Data.data());
}

typedef std::vector<std::pair<uint64_t, uint64_t>> MEM_RANGES;  /* {start, length} */

inline MEM_RANGES MemTestRanges(MEMAREA* pImg) {
  MEM_RANGES v;
  for (int i = 0;; i++) {
    uint64_t Addr = 0, Len = 0;
    MEMAREA_GetRange(pImg, i, &Addr, &Len);
    if (Len == 0) {
      break;
    }
    v.push_back({Addr, Len});
  }
  return v;
}

/* True when every data byte of the image equals MemTestByte. */
inline bool MemTestDataIntact(MEMAREA* pImg) {
  for (int i = 0;; i++) {
    uint64_t Addr = 0, Len = 0;
    const uint8_t* p = MEMAREA_GetRange(pImg, i, &Addr, &Len);
    if (Len == 0) {
      return true;
    }
    for (uint64_t k = 0; p != nullptr && k < Len; k++) {
      if (p[k] != MemTestByte(Addr + k)) {
        return false;
      }
    }
  }
}

/* A fresh temporary folder per test (removed with its contents afterwards),
 * with file helpers and the fdn tool. */
class MemTempDir : public TempDirTest {
protected:
  static std::string ReadFile(const std::string& Path) { return TestReadFile(Path); }
  static void WriteFile(const std::string& Path, const std::string& Text) { TestWriteFile(Path, Text); }
  /* Runs a shell command; its exit status, its stdout+stderr in *pOutput. */
  static int Shell(const std::string& Cmd, std::string* pOutput = nullptr) {
    return TestRunCommand(Cmd + " 2>&1", pOutput);
  }
  static std::string Fdn() { return std::string(ZELVO_BIN_DIR) + "/fdn"; }
  /* The temporary files of saves left in a folder (default: the test's). */
  std::vector<std::string> Temporaries(const std::string& Folder = "") const {
    std::vector<std::string> v;
    for (const std::string& Name : TestListFolder(Folder.empty() ? Dir : Folder)) {
      if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".tmp") == 0) {
        v.push_back(Name);
      }
    }
    return v;
  }
  static bool HaveTool(const char* sName) {
    return Shell(std::string("command -v ") + sName + " >/dev/null") == 0;
  }
};

#endif
