/* Registers the updater's folder as the installed probe software when the
 * registry names none or an older one. Every tool of the machine would load
 * the probe library from that folder, so a folder that others than its
 * owner may change (or one below such a folder) is never registered, and
 * the machine-wide store is written only by root. */
#include "internal/DLLUPD_Internal.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

static bool _OnlyOwnerWrites(const std::string& sDir) {
  std::string s = sDir;
  for (;;) {
    struct stat st;
    if (stat(s.c_str(), &st) != 0) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;  /* the sticky bit does not help */
    if (s == "/") return true;
    size_t p = s.find_last_of('/');
    s = (p == 0 || p == std::string::npos) ? std::string("/") : s.substr(0, p);
  }
}

static void _RegisterIn(SYS_HKEY hRoot, const std::string& sDir) {
  SYS_HKEY hKey = SYS_REG_CreateKey(hRoot, "Software\\Kovren\\Zelvo");
  if (hKey == nullptr) return;
  uint32_t Version = DLLUPD__ReadDword(hKey, "CurrentVersion");
  std::string sPath = DLLUPD__ReadText(hKey, "InstallPath", 259);
  if (Version < DLLUPD_VERSION_NUM || sPath.empty()) {
    uint32_t v = DLLUPD_VERSION_NUM;
    SYS_REG_SetValue(hKey, "CurrentVersion", SYS_REG_DWORD, &v, sizeof(v));
    SYS_REG_SetValue(hKey, "InstallPath", SYS_REG_SZ, sDir.c_str(), (uint32_t)sDir.size() + 1);
  }
  SYS_REG_CloseKey(hKey);
}

void DLLUPD_RegisterProbeSoftware(void) {
  char acExe[SYS_MAX_PATH];
  if (DLLUPD_GetSourceDir(acExe, sizeof(acExe)) != 0) return;
  char acReal[PATH_MAX];
  if (realpath(acExe, acReal) == nullptr) return;
  std::string sDir = acReal;
  if (!_OnlyOwnerWrites(sDir)) return;
  _RegisterIn(SYS_HKEY_CURRENT_USER, sDir);
  if (geteuid() == 0) _RegisterIn(SYS_HKEY_LOCAL_MACHINE, sDir);
}
