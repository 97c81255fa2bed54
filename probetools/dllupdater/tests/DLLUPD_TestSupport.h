/* Fake installations for the updater's tests: a private root with its own
 * registry stores and system folders, an updater folder (mode 0755) with
 * its source files, and library copies carrying version markers made with
 * objcopy. */
#ifndef DLLUPD_TESTSUPPORT_H
#define DLLUPD_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DLLUPD.h"
#include "SYS.h"

namespace dllupd_test {

inline std::string ReadAll(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& sPath, const std::string& s) {
  std::string sDir = sPath.substr(0, sPath.find_last_of('/') + 1);
  SYS_DIR_Create(sDir.c_str());
  std::ofstream f(sPath, std::ios::binary | std::ios::trunc);
  f << s;
}

inline bool Exists(const std::string& s) {
  struct stat st;
  return lstat(s.c_str(), &st) == 0;
}

inline int ModeOf(const std::string& s) {
  struct stat st;
  return lstat(s.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

/* A copy of the fake library whose marker holds "ProductVersion=<sVersion>"
 * (no marker for an empty text). */
inline void MakeLib(const std::string& sPath, const std::string& sVersion) {
  std::string sDir = sPath.substr(0, sPath.find_last_of('/') + 1);
  SYS_DIR_Create(sDir.c_str());
  std::string sCmd;
  if (sVersion.empty()) {
    sCmd = "cp '" DLLUPD_FAKE_LIB "' '" + sPath + "'";
  } else {
    std::string sMarker = sPath + ".marker";
    std::string s = "ProductVersion=" + sVersion;
    s.push_back('\0');
    WriteAll(sMarker, s);
    sCmd = "objcopy --add-section .zelvo_version='" + sMarker +
           "' --set-section-flags .zelvo_version=readonly '" DLLUPD_FAKE_LIB "' '" + sPath + "' && rm '" + sMarker + "'";
  }
  ASSERT_EQ(system(sCmd.c_str()), 0) << sCmd;
}

  /* Writes a text value, creating the key (sKey with "\" separators). */
inline void SetText(SYS_HKEY hRoot, const std::string& sKey, const char* sName, const std::string& sValue) {
  SYS_HKEY h = SYS_REG_CreateKey(hRoot, sKey.c_str());
  ASSERT_NE(h, nullptr) << sKey;
  ASSERT_EQ(SYS_REG_SetValue(h, sName, SYS_REG_SZ, sValue.c_str(), (uint32_t)sValue.size() + 1), 0);
  SYS_REG_CloseKey(h);
}
inline void SetDword(SYS_HKEY hRoot, const std::string& sKey, const char* sName, uint32_t v) {
  SYS_HKEY h = SYS_REG_CreateKey(hRoot, sKey.c_str());
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(SYS_REG_SetValue(h, sName, SYS_REG_DWORD, &v, sizeof(v)), 0);
  SYS_REG_CloseKey(h);
}


class Root : public ::testing::Test {
 protected:
  std::string sRoot, sUpd;
  DLLUPD_JOB Job{};

  void SetUp() override {
    SYS_DIR_Create(DLLUPD_TEST_SCRATCH "/");
    chmod(DLLUPD_TEST_SCRATCH, 0755);
    std::string sTemplate = DLLUPD_TEST_SCRATCH "/rootXXXXXX";
    ASSERT_NE(mkdtemp(&sTemplate[0]), nullptr);
    sRoot = sTemplate;
    chmod(sRoot.c_str(), 0755);
    setenv("KOVREN_REGISTRY_DIR", (sRoot + "/reg").c_str(), 1);
    setenv("KOVREN_SYSTEM_DIR", (sRoot + "/sys").c_str(), 1);
    SYS_DIR_Create((sRoot + "/reg/").c_str());
    sUpd = sRoot + "/updater/";
    SYS_DIR_Create(sUpd.c_str());
    chmod(sUpd.c_str(), 0755);
    SYS_TEST_SetExePath((sUpd + "ZelvoDLLUpdater").c_str());
  }

  void TearDown() override {
    DLLUPD_FreeInstallations(&Job);
    SYS_TEST_SetExePath(nullptr);
    DLLUPD_TEST_FailWritesAfter(-1);
    std::string sCmd = "chmod -R u+w '" + sRoot + "' 2>/dev/null; rm -rf '" + sRoot + "'";
    if (!HasFailure()) (void)!system(sCmd.c_str());
  }

  const DLLUPD_INSTALL* Find(const std::string& sName) const {
    for (const DLLUPD_INSTALL* p = Job.pFirst; p != nullptr; p = p->pNext) if (sName == p->acName) return p;
    return nullptr;
  }
  int Count() const {
    int n = 0;
    for (const DLLUPD_INSTALL* p = Job.pFirst; p != nullptr; p = p->pNext) ++n;
    return n;
  }
  std::string Listing() const {
    std::string s;
    for (const DLLUPD_INSTALL* p = Job.pFirst; p != nullptr; p = p->pNext) s += std::string("[") + p->acName + "] ";
    return s;
  }
};

}  // namespace dllupd_test

#endif
