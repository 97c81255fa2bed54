/*
 * Path texts: split, join, extension and base name, resolving a relative
 * path against a base and separator conversion. Input may use "\" or "/";
 * results use "/". A leading "X:" is kept as a drive part so that such paths
 * survive splitting and joining (they fail later at open).
 */
#include "SYS_Internal.h"
#include "UTIL.h"

#include <string.h>

namespace {

bool IsSep(char c) {
  return c == '/' || c == '\\';
}

/* Offsets of the parts of sPath: drive [0, DirStart), folder [DirStart,
 * NameStart), name [NameStart, ExtStart), extension [ExtStart, Len). */
struct PARTS {
  size_t DirStart, NameStart, ExtStart, Len;
};

PARTS Split(const char* sPath) {
  PARTS p;
  p.Len      = strlen(sPath);
  p.DirStart = SYS__HasDrive(sPath) ? 2 : 0;
  p.NameStart = p.DirStart;
  for (size_t i = p.DirStart; i < p.Len; i++) {
    if (IsSep(sPath[i])) {
      p.NameStart = i + 1;
    }
  }
  p.ExtStart = p.Len;
  for (size_t i = p.Len; i > p.NameStart; i--) {
    if (sPath[i - 1] == '.') {
      p.ExtStart = i - 1;
      break;
    }
  }
  return p;
}

void CopyPart(char* sDest, uint32_t Size, const char* sSrc, size_t Len, bool Slashes) {
  if (sDest == nullptr || Size == 0) {
    return;
  }
  size_t n = Len < Size - 1 ? Len : Size - 1;
  for (size_t i = 0; i < n; i++) {
    sDest[i] = (Slashes && sSrc[i] == '\\') ? '/' : sSrc[i];
  }
  sDest[n] = '\0';
}

/* Copies the text into the buffer (bounded): 0, or -1 when it was cut. */
int Store(const std::string& Text, char* sBuffer, uint32_t BufferSize) {
  int r = UTIL_CopyString(sBuffer, Text.c_str(), BufferSize);
  return (r < 0 || (uint32_t)r > BufferSize) ? -1 : 0;
}

}  // namespace

int SYS_SplitPath(const char* sPath, char* sDrive, uint32_t DriveSize, char* sDir, uint32_t DirSize,
                  char* sName, uint32_t NameSize, char* sExt, uint32_t ExtSize) {
  if (sPath == nullptr) {
    sPath = "";
  }
  PARTS p = Split(sPath);
  CopyPart(sDrive, DriveSize, sPath, p.DirStart, false);
  CopyPart(sDir, DirSize, sPath + p.DirStart, p.NameStart - p.DirStart, true);
  CopyPart(sName, NameSize, sPath + p.NameStart, p.ExtStart - p.NameStart, false);
  CopyPart(sExt, ExtSize, sPath + p.ExtStart, p.Len - p.ExtStart, false);
  return 0;
}

int SYS_MakePath(char* sBuffer, uint32_t BufferSize, const char* sDrive, const char* sDir,
                 const char* sName, const char* sExt) {
  std::string Path;
  if (sDrive && sDrive[0]) {
    Path += sDrive[0];
    Path += ':';
  }
  if (sDir && sDir[0]) {
    bool LoneSep = IsSep(sDir[0]) && sDir[1] == '\0';
    if (!(LoneSep && !Path.empty())) {
      Path += sDir;
      if (!IsSep(Path.back())) {
        Path += '/';
      }
    }
  }
  if (sName) {
    Path += sName;
  }
  if (sExt && sExt[0]) {
    if (sExt[0] != '.') {
      Path += '.';
    }
    Path += sExt;
  }
  for (char& c : Path) {
    if (c == '\\') {
      c = '/';
    }
  }
  return Store(Path, sBuffer, BufferSize);
}

/* The rule shared by extension and base name: copy when Size >= length. */
static int _GivePart(const char* sPart, size_t Len, char* sBuffer, uint32_t BufferSize) {
  if (BufferSize >= Len) {
    std::string Part(sPart, Len);
    return UTIL_CopyString(sBuffer, Part.c_str(), BufferSize);
  }
  if (sBuffer && BufferSize) {
    sBuffer[0] = '\0';
  }
  return (int)Len;
}

int SYS_GetFileExt(const char* sPath, char* sBuffer, uint32_t BufferSize) {
  if (sPath == nullptr) {
    sPath = "";
  }
  PARTS p = Split(sPath);
  return _GivePart(sPath + p.ExtStart, p.Len - p.ExtStart, sBuffer, BufferSize);
}

int SYS_GetFileBaseName(const char* sPath, char* sBuffer, uint32_t BufferSize) {
  if (sPath == nullptr) {
    sPath = "";
  }
  PARTS p = Split(sPath);
  return _GivePart(sPath + p.NameStart, p.ExtStart - p.NameStart, sBuffer, BufferSize);
}

int SYS_MakeAbsPath(const char* sBase, const char* sRel, char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return -1;
  }
  if (sRel == nullptr) {
    sBuffer[0] = '\0';
    return -1;
  }
  bool Network = IsSep(sRel[0]) && IsSep(sRel[1]);
  if (Network || strchr(sRel, ':')) {
    return Store(sRel, sBuffer, BufferSize);
  }
  if (IsSep(sRel[0])) {
    return Store(SYS__NormPath(sRel), sBuffer, BufferSize);
  }
  std::string Prefix = sBase ? sBase : "";
  if (!Prefix.empty() && SYS_FILE_Exists(Prefix.c_str())) {
    size_t Pos = Prefix.find_last_of("/\\");
    Prefix = (Pos == std::string::npos) ? std::string() : Prefix.substr(0, Pos + 1);
  }
  /* Without a prefix the path stays relative to the working folder. */
  std::string Path = Prefix;
  if (!Prefix.empty() && !IsSep(Prefix.back())) {
    Path += '/';
  }
  Path += sRel;
  return Store(SYS__NormPath(Path.c_str()), sBuffer, BufferSize);
}

int SYS_ConvertSlashes(char* sPath) {
  if (sPath == nullptr) {
    return 0;
  }
  char* s = sPath;
  if (s[0] == '\\' && s[1] == '\\') {
    s += 2;
  }
  for (; *s; s++) {
    if (*s == '\\') {
      *s = '/';
    }
  }
  return 0;
}
