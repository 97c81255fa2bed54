/* SP_ProbeFs: the file system of a stand-alone programmer and of each of
 * its gang modules (EMU_FILE_*, entries 50 and 51). Each file system is a
 * host folder: the probe's "fs_root", else probe_<serial>_fs in the state
 * folder, else probe_<serial>_fs in a private temporary folder that goes
 * when the library unloads; module n > 0 has the sub-folder module<n>.
 * Names on the programmer separate folders with "\" (a "/" counts the
 * same); a name with a ".." part is refused, so no call reaches outside
 * the folder. Files are created with their parent folders. Nothing here
 * calls an error handler: the answers say what failed. */
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "SP.h"

namespace {

constexpr uint64_t _MAX_FILE = 256ull << 20;  /* largest file a programmer holds */
constexpr uint32_t _CAP_FILE_IO = 26;         /* extended capability: file system */

std::string& _TempRoot() {
  static std::string s_sRoot;
  return s_sRoot;
}

int _RemoveOne(const char* sPath, const struct stat*, int, struct FTW*) { return remove(sPath); }

/* A folder with everything in it; 0 or -1. */
int _RemoveTree(const std::string& sPath) { return nftw(sPath.c_str(), _RemoveOne, 16, FTW_DEPTH | FTW_PHYS) == 0 ? 0 : -1; }

/* A listed name: at most 256 bytes; a longer one is cut without a
 * terminator, as a faulty programmer sends it. */
void _SetName(ZELVO_FILE_ENTRY* p, const std::string& s) {
  std::memset(p->acName, 0, sizeof(p->acName));
  std::memcpy(p->acName, s.data(), std::min(s.size(), sizeof(p->acName)));
}

/* The entry's time fields from a host time, in local time. */
void _SetTime(ZELVO_FILE_ENTRY* p, time_t t) {
  struct tm Tm;
  if (localtime_r(&t, &Tm) == nullptr) {
    return;
  }
  p->Year = (uint16_t)(Tm.tm_year + 1900);
  p->Month = (uint16_t)(Tm.tm_mon + 1);
  p->Day = (uint16_t)Tm.tm_mday;
  p->Hour = (uint16_t)Tm.tm_hour;
  p->Minute = (uint16_t)Tm.tm_min;
  p->Second = (uint16_t)Tm.tm_sec;
}

__attribute__((destructor)) void _RemoveTempRoot() {
  if (!_TempRoot().empty()) {
    nftw(_TempRoot().c_str(), _RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  }
}

bool _MakeDirs(const std::string& sPath) {
  for (size_t p = 1; p <= sPath.size(); ++p) {
    if (p == sPath.size() || sPath[p] == '/') {
      std::string sPart = sPath.substr(0, p);
      if (mkdir(sPart.c_str(), 0777) != 0 && errno != EEXIST) {
        return false;
      }
    }
  }
  struct stat St;
  return stat(sPath.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

/* The open probe's file system as selected: its host folder and knobs. */
struct FS {
  std::string sRoot;
  const SP_FS_CONF* pConf = nullptr;
};

/* 0, ZELVO_ERR_NOT_SUPPORTED without capability 26, -1 without an open probe. */
int _CurrentFs(FS* pFs) {
  SP_SESSION& S = SP_Session();
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p == nullptr) {
    return -1;
  }
  if (p->CapsEx.count(_CAP_FILE_IO) == 0) {
    return ZELVO_ERR_NOT_SUPPORTED;
  }
  std::string sBase = p->sFsRoot;
  if (sBase.empty()) {
    std::string sDir = S.Config.sStateDir;
    if (sDir.empty()) {
      if (_TempRoot().empty()) {
        char acTemplate[] = "/tmp/simprobe-fs-XXXXXX";
        if (mkdtemp(acTemplate) == nullptr) {
          return -1;
        }
        _TempRoot() = acTemplate;
      }
      sDir = _TempRoot();
    }
    sBase = sDir + "/probe_" + std::to_string(p->SerialNo) + "_fs";
  }
  pFs->pConf = &p->Fs;
  if (S.SelectedModule > 0 && S.SelectedModule <= p->ModuleFs.size()) {
    sBase += "/module" + std::to_string(S.SelectedModule);
    pFs->pConf = &p->ModuleFs[S.SelectedModule - 1];
  }
  if (!_MakeDirs(sBase)) {
    return -1;
  }
  pFs->sRoot = sBase;
  return 0;
}

/* The parts of a programmer name; false for a ".." part. */
bool _Split(const char* sName, std::vector<std::string>* paPart) {
  std::string sPart;
  for (const char* s = sName != nullptr ? sName : "";; ++s) {
    if (*s == '\\' || *s == '/' || *s == '\0') {
      if (sPart == "..") {
        return false;
      }
      if (!sPart.empty() && sPart != ".") {
        paPart->push_back(sPart);
      }
      sPart.clear();
      if (*s == '\0') {
        return true;
      }
    } else {
      sPart += *s;
    }
  }
}

std::string _Join(const std::vector<std::string>& aPart, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += (i > 0 ? "\\" : "") + aPart[i];
  }
  return s;
}

/* A name that "fs_inject" lists: it reads as a 4-byte file. */
bool _IsInjected(const FS& Fs, const char* sName) {
  std::string s = sName != nullptr ? sName : "";
  while (!s.empty() && (s[0] == '\\' || s[0] == '/')) {
    s.erase(0, 1);
  }
  for (const auto& Folder : Fs.pConf->Inject) {
    std::string sFolder = Folder.first;
    while (!sFolder.empty() && (sFolder.back() == '\\' || sFolder.back() == '/')) {
      sFolder.pop_back();
    }
    for (const std::string& sInj : Folder.second) {
      if (s == (sFolder.empty() ? sInj : sFolder + "\\" + sInj)) {
        return true;
      }
    }
  }
  return false;
}

const uint8_t _abInjected[4] = {'I', 'N', 'J', '!'};

/* Result of the lookup: 0 and the host path, or the call's negative answer. */
int _HostPath(const char* sName, FS* pFs, std::string* psPath, std::vector<std::string>* paPart = nullptr) {
  int r = _CurrentFs(pFs);
  if (r < 0) {
    return r;
  }
  std::vector<std::string> aPart;
  if (!_Split(sName, &aPart)) {
    return -1;
  }
  std::string s = pFs->sRoot;
  for (const std::string& p : aPart) {
    s += "/" + p;
  }
  *psPath = s;
  if (paPart != nullptr) {
    *paPart = aPart;
  }
  return 0;
}

/* A name looked up in the selected file system. */
struct LOOKUP {
  FS Fs;
  std::string sPath;
  std::vector<std::string> aPart;
  int Result;
  explicit LOOKUP(const char* sName) { Result = _HostPath(sName, &Fs, &sPath, &aPart); }
};

}  // namespace

int SPI_EMU_FILE_GetSize(const char* sFile) {
  FS Fs;
  std::string sPath;
  int r = _CurrentFs(&Fs);
  if (r < 0) {
    return r;
  }
  if (_IsInjected(Fs, sFile)) {
    return (int)sizeof(_abInjected);
  }
  if ((r = _HostPath(sFile, &Fs, &sPath)) < 0) {
    return r;
  }
  struct stat St;
  if (lstat(sPath.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
    return -1;  /* missing, or a folder */
  }
  return (int)St.st_size;
}

int SPI_EMU_FILE_Read(const char* sFile, uint8_t* pData, uint32_t Offset, uint32_t NumBytes) {
  FS Fs;
  std::string sPath;
  int r = _CurrentFs(&Fs);
  if (r < 0) {
    return r;
  }
  if (pData == nullptr && NumBytes > 0) {
    return -1;
  }
  if (NumBytes > _MAX_FILE) {
    NumBytes = (uint32_t)_MAX_FILE;
  }
  if (_IsInjected(Fs, sFile)) {
    uint32_t n = Offset < sizeof(_abInjected) ? std::min<uint32_t>(NumBytes, sizeof(_abInjected) - Offset) : 0;
    std::memcpy(pData, _abInjected + (Offset < sizeof(_abInjected) ? Offset : 0), n);
    return (int)n;
  }
  if ((r = _HostPath(sFile, &Fs, &sPath)) < 0) {
    return r;
  }
  int Fd = open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat St;
  if (Fd < 0) {
    return -1;
  }
  uint32_t Done = 0;
  if (fstat(Fd, &St) == 0 && S_ISREG(St.st_mode)) {
    while (Done < NumBytes) {
      ssize_t n = pread(Fd, pData + Done, NumBytes - Done, (off_t)Offset + Done);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      Done += (uint32_t)n;
    }
  } else {
    close(Fd);
    return -1;
  }
  close(Fd);
  return (int)Done;
}

int SPI_EMU_FILE_Write(const char* sFile, const uint8_t* pData, uint32_t Offset, uint32_t NumBytes) {
  LOOKUP L(sFile);
  if (L.Result < 0) {
    return L.Result;
  }
  if (L.aPart.empty() || (pData == nullptr && NumBytes > 0) || (uint64_t)Offset + NumBytes > _MAX_FILE ||
      NumBytes > (uint32_t)INT32_MAX) {
    return -1;
  }
  if (L.Fs.pConf->WriteFailsAt >= 0 && (uint64_t)L.Fs.pConf->WriteFailsAt >= Offset &&
      (uint64_t)L.Fs.pConf->WriteFailsAt < (uint64_t)Offset + NumBytes) {
    return 0;  /* the storage fails at this offset */
  }
  std::string sParent = L.sPath.substr(0, L.sPath.find_last_of('/'));
  if (!_MakeDirs(sParent)) {
    return -1;
  }
  int Fd = open(L.sPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  struct stat St;
  if (Fd < 0) {
    return -1;
  }
  bool Ok = fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
  uint32_t Done = 0;
  while (Ok && Done < NumBytes) {
    ssize_t n = pwrite(Fd, pData + Done, NumBytes - Done, (off_t)Offset + Done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    Ok = n > 0;
    Done += n > 0 ? (uint32_t)n : 0;
  }
  if (Ok && NumBytes == 0 && (uint64_t)St.st_size < Offset) {
    Ok = ftruncate(Fd, (off_t)Offset) == 0;  /* zero-filled up to the offset */
  }
  Ok = close(Fd) == 0 && Ok;
  return Ok ? (int)NumBytes : -1;
}

int SPI_EMU_FILE_Delete(const char* sFile) {
  LOOKUP L(sFile);
  if (L.Result < 0) {
    return L.Result;
  }
  struct stat St;
  if (L.aPart.empty() || lstat(L.sPath.c_str(), &St) != 0) {
    return -1;  /* the root, or no such name */
  }
  return (S_ISDIR(St.st_mode) ? _RemoveTree(L.sPath) : unlink(L.sPath.c_str())) == 0 ? 0 : -1;
}

/* Entry 50: the entries of a folder, name first, up to MaxEntries of them;
 * the number of entries the folder has, or negative. */
int SP_FsListFolder(const char* sFolder, ZELVO_FILE_ENTRY* paEntry, uint32_t MaxEntries) {
  LOOKUP L(sFolder);
  if (L.Result < 0) {
    return L.Result;
  }
  DIR* pDir = opendir(L.sPath.c_str());
  if (pDir == nullptr) {
    return -1;
  }
  std::vector<ZELVO_FILE_ENTRY> aEntry;
  for (struct dirent* p; (p = readdir(pDir)) != nullptr;) {
    if (std::strcmp(p->d_name, ".") == 0 || std::strcmp(p->d_name, "..") == 0) {
      continue;
    }
    struct stat St;
    if (lstat((L.sPath + "/" + p->d_name).c_str(), &St) != 0 || (!S_ISREG(St.st_mode) && !S_ISDIR(St.st_mode))) {
      continue;
    }
    ZELVO_FILE_ENTRY e{};
    _SetName(&e, p->d_name);
    e.Attributes = S_ISDIR(St.st_mode) ? 1u : 0u;
    e.Size = S_ISDIR(St.st_mode) ? 0u : (uint32_t)St.st_size;
    _SetTime(&e, St.st_mtime);
    aEntry.push_back(e);
  }
  closedir(pDir);
  std::sort(aEntry.begin(), aEntry.end(),
            [](const ZELVO_FILE_ENTRY& a, const ZELVO_FILE_ENTRY& b) {
              return std::strncmp(a.acName, b.acName, sizeof(a.acName)) < 0;
            });
  std::string sKey = _Join(L.aPart, L.aPart.size());
  for (const auto& Folder : L.Fs.pConf->Inject) {
    std::vector<std::string> aFolder;
    if (_Split(Folder.first.c_str(), &aFolder) && _Join(aFolder, aFolder.size()) == sKey) {
      for (const std::string& sName : Folder.second) {
        ZELVO_FILE_ENTRY e{};
        _SetName(&e, sName);
        e.Size = sizeof(_abInjected);
        aEntry.push_back(e);
      }
    }
  }
  for (size_t i = 0; paEntry != nullptr && i < aEntry.size() && i < MaxEntries; ++i) {
    paEntry[i] = aEntry[i];
  }
  return (int)aEntry.size();
}

/* Entry 51: moves or renames sOld to sNew (new path first); 0, or negative
 * when the old name is missing, the new one exists or lies inside the old
 * folder (nothing is made then). */
int SP_FsMove(const char* sNew, const char* sOld) {
  FS Fs;
  std::string sNewPath, sOldPath;
  std::vector<std::string> aNew, aOld;
  int r = _HostPath(sNew, &Fs, &sNewPath, &aNew);
  if (r < 0 || (r = _HostPath(sOld, &Fs, &sOldPath, &aOld)) < 0) {
    return r;
  }
  struct stat St;
  if (aNew.empty() || aOld.empty() || lstat(sOldPath.c_str(), &St) != 0 || lstat(sNewPath.c_str(), &St) == 0) {
    return -1;
  }
  if (aNew.size() > aOld.size() && std::equal(aOld.begin(), aOld.end(), aNew.begin())) {
    return -1;  /* a folder into itself */
  }
  if (!_MakeDirs(sNewPath.substr(0, sNewPath.find_last_of('/')))) {
    return -1;
  }
  return std::rename(sOldPath.c_str(), sNewPath.c_str()) == 0 ? 0 : -1;
}
