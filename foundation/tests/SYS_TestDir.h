/* A fresh temporary folder per test, removed with its contents afterwards. */
#ifndef SYS_TESTDIR_H
#define SYS_TESTDIR_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

class SysTempDir : public ::testing::Test {
protected:
  std::string Dir;  /* ends without "/" */
  void SetUp() override {
    char acTemplate[] = "/tmp/sys_test_XXXXXX";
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
  void WriteText(const std::string& Path, const std::string& Text) const {
    FILE* pFile = fopen(Path.c_str(), "wb");
    ASSERT_NE(nullptr, pFile) << Path;
    fwrite(Text.data(), 1, Text.size(), pFile);
    fclose(pFile);
  }
  std::string ReadText(const std::string& Path) const {
    std::string Text;
    FILE* pFile = fopen(Path.c_str(), "rb");
    if (pFile == nullptr) {
      return "<missing>";
    }
    char acBuf[4096];
    size_t n;
    while ((n = fread(acBuf, 1, sizeof(acBuf), pFile)) > 0) {
      Text.append(acBuf, n);
    }
    fclose(pFile);
    return Text;
  }
};

#endif
