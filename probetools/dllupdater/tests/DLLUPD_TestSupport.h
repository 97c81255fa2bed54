/* Fake installations for the updater's tests: a private root with its own
 * registry stores and system folders, an updater folder (mode 0755) with
 * its source files, and library copies carrying version markers made with
 * objcopy. */
#ifndef DLLUPD_TESTSUPPORT_H
#define DLLUPD_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <pwd.h>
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


/* The updater registers its folder only when no folder above it may be
 * changed by others, so the scratch folders must lie below such folders.
 * The build tree does unless it was checked out below a shared folder such
 * as /tmp; then the user's own home folder (from the password database,
 * not $HOME, which the test main points into a temporary folder) is used. */
inline bool OnlyOwnersWriteAbove(std::string s) {
  for (;;) {
    size_t p = s.find_last_of('/');
    s = (p == 0 || p == std::string::npos) ? std::string("/") : s.substr(0, p);
    struct stat st;
    if (stat(s.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    if (s == "/") return true;
  }
}
inline std::string ScratchBase() {
  std::string s = DLLUPD_TEST_SCRATCH;
  if (!OnlyOwnersWriteAbove(s)) {
    const struct passwd* pw = getpwuid(getuid());
    if (pw != nullptr && pw->pw_dir != nullptr && OnlyOwnersWriteAbove(std::string(pw->pw_dir) + "/x")) {
      s = std::string(pw->pw_dir) + "/.dllupdater-scratch";
    }
  }
  return s;
}

class Root : public ::testing::Test {
 protected:
  std::string sRoot, sUpd;
  DLLUPD_JOB Job{};

  void SetUp() override {
    const std::string sBase = ScratchBase();
    SYS_DIR_Create((sBase + "/").c_str());
    chmod(sBase.c_str(), 0755);
    std::string sTemplate = sBase + "/rootXXXXXX";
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
