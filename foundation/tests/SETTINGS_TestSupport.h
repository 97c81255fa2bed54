/*
 * Fixture of the settings-store tests: a fresh temporary folder with one
 * settings file path, the store's messages captured, and helpers to write
 * and read the file byte for byte.
 */
#ifndef SETTINGS_TESTSUPPORT_H
#define SETTINGS_TESTSUPPORT_H

#include "SETTINGS.h"
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

class SettingsTest : public ::testing::Test {
 protected:
  std::string              sDir;
  std::string              sPath;

  static std::mutex&               MsgLock() { static std::mutex m; return m; }
  static std::vector<std::string>& Msgs() { static std::vector<std::string> v; return v; }
  static void OnError(const char* sText) {
    std::lock_guard<std::mutex> g(MsgLock());
    Msgs().push_back(sText);
  }

  void SetUp() override {
    ASSERT_TRUE(m_Folder.Make("settings"));
    sDir  = m_Folder.Dir();
    sPath = sDir + "/Test.ini";
    Msgs().clear();
  }

  void TearDown() override {
    SETTINGS_Exit();
    EXPECT_TRUE(m_Folder.Remove()) << sDir;
  }

  void WriteFile(const std::string& sContent, const std::string& sFile = "") {
    std::ofstream f(sFile.empty() ? sPath : sFile, std::ios::binary | std::ios::trunc);
    f << sContent;
  }

  std::string ReadFile(const std::string& sFile = "") {
    std::ifstream     f(sFile.empty() ? sPath : sFile, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  /* Writes the file, then opens the store on it. */
  void Open(const std::string& sContent) {
    WriteFile(sContent);
    ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  }

  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> g(MsgLock());
    return Msgs();
  }

  std::string LastMessage() {
    std::vector<std::string> v = Messages();
    return v.empty() ? std::string("(none)") : v.back();
  }

 private:
  TestTempFolder m_Folder;
};

#endif
