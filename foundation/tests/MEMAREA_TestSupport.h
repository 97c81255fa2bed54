/* Helpers of the memory-image tests: images with known bytes, range lists,
 * a fresh temporary folder and running the fdn tool. */
#ifndef MEMAREA_TESTSUPPORT_H
#define MEMAREA_TESTSUPPORT_H

#include <gtest/gtest.h>

#include "MEMAREA.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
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

/* A fresh temporary folder per test, removed with its contents afterwards. */
class MemTempDir : public ::testing::Test {
protected:
  std::string Dir;
  void SetUp() override {
    char acTemplate[] = "/tmp/memarea_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(acTemplate));
    Dir = acTemplate;
  }
  void TearDown() override {
    std::string Cmd = "chmod -R u+w '" + Dir + "' 2>/dev/null; rm -rf '" + Dir + "'";
    if (system(Cmd.c_str()) != 0) {
      ADD_FAILURE() << "cannot remove " << Dir;
    }
  }
  std::string P(const std::string& Rel) const { return Dir + "/" + Rel; }
  static std::string ReadFile(const std::string& Path) {
    std::string Text;
    FILE* pFile = fopen(Path.c_str(), "rb");
    if (pFile == nullptr) {
      return "<missing>";
    }
    char acBuf[65536];
    size_t n;
    while ((n = fread(acBuf, 1, sizeof(acBuf), pFile)) > 0) {
      Text.append(acBuf, n);
    }
    fclose(pFile);
    return Text;
  }
  static void WriteFile(const std::string& Path, const std::string& Text) {
    FILE* pFile = fopen(Path.c_str(), "wb");
    ASSERT_NE(nullptr, pFile) << Path;
    fwrite(Text.data(), 1, Text.size(), pFile);
    fclose(pFile);
  }
  /* Runs a shell command; its exit status, its stdout+stderr in *pOutput. */
  static int Shell(const std::string& Cmd, std::string* pOutput = nullptr) {
    FILE* p = popen((Cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) {
      return -1;
    }
    std::string Out;
    char acBuf[4096];
    size_t n;
    while ((n = fread(acBuf, 1, sizeof(acBuf), p)) > 0) {
      Out.append(acBuf, n);
    }
    int Status = pclose(p);
    if (pOutput != nullptr) {
      *pOutput = Out;
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  static std::string Fdn() { return std::string(ZELVO_BIN_DIR) + "/fdn"; }
  static bool HaveTool(const char* sName) {
    return Shell(std::string("command -v ") + sName + " >/dev/null") == 0;
  }
};

#endif
