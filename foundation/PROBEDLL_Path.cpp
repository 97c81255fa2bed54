/* PROBEDLL path and byte helpers: splitting and joining paths the way the
 * library search needs them. Every output is bounded and terminated. */
#include <cstring>

#include "PROBEDLL.h"

namespace {

/* Copies Len bytes of p into the output (cut to its size), terminated. */
void _Put(char* sOut, uint32_t OutSize, const char* p, size_t Len) {
  if (sOut == nullptr || OutSize == 0) {
    return;
  }
  // One byte stays reserved for the terminator: with OutSize 8, a Len of 8 is cut to 7.
  if (Len >= OutSize) {
    Len = OutSize - 1;
  }
  std::memcpy(sOut, p, Len);
  sOut[Len] = '\0';
}

bool _IsSep(char c) { return c == '\\' || c == '/'; }

/* Appends s to the buffer at *pPos; false when it had to be cut. */
bool _Append(char* sBuf, uint32_t BufSize, uint32_t* pPos, const char* s, size_t Len) {
  bool Fits = true;
  // Needs *pPos below BufSize on entry, which the cut preserves. With BufSize 8, position 5 and
  // Len 3, two bytes are copied and the position stops at 7; later appends then copy nothing.
  if (*pPos + Len >= BufSize) {
    Len = BufSize - 1 - *pPos;
    Fits = false;
  }
  std::memcpy(sBuf + *pPos, s, Len);
  *pPos += (uint32_t)Len;
  sBuf[*pPos] = '\0';
  return Fits;
}

}  // namespace

int PROBEDLL_SplitPath(const char* sPath, char* sDrive, uint32_t DriveSize, char* sDir, uint32_t DirSize,
                       char* sName, uint32_t NameSize, char* sExt, uint32_t ExtSize) {
  // Clearing all outputs first leaves absent parts, or a null path, as empty strings. _Put skips
  // null buffers, so a caller can pass null for parts it does not want.
  _Put(sDrive, DriveSize, "", 0);
  _Put(sDir, DirSize, "", 0);
  _Put(sName, NameSize, "", 0);
  _Put(sExt, ExtSize, "", 0);
  if (sPath == nullptr) {
    return 0;
  }
  const char* p = sPath;
  const char* pColon = std::strchr(p, ':');
  if (pColon != nullptr) {
    _Put(sDrive, DriveSize, p, (size_t)(pColon + 1 - p));
    p = pColon + 1;
  }
  const char* pLastSep = nullptr;
  for (const char* q = p; *q != '\0'; ++q) {
    if (_IsSep(*q)) {
      pLastSep = q;
    }
  }
  const char* pFile = p;
  if (pLastSep != nullptr) {
    // The folder keeps its closing separator: "C:\a\b.so" splits into "C:", "\a\", "b" and ".so".
    _Put(sDir, DirSize, p, (size_t)(pLastSep + 1 - p));
    pFile = pLastSep + 1;
  }
  // Searching only behind the last separator keeps a dot in a folder name out of the extension.
  // The last dot counts, so "lib.so.1" gives "lib.so" and ".1".
  const char* pDot = std::strrchr(pFile, '.');
  size_t NameLen = pDot != nullptr ? (size_t)(pDot - pFile) : std::strlen(pFile);
  _Put(sName, NameSize, pFile, NameLen);
  if (pDot != nullptr) {
    _Put(sExt, ExtSize, pDot, std::strlen(pDot));
  }
  return 0;
}

int PROBEDLL_MakePath(char* sBuf, uint32_t BufSize, const char* sDrive, const char* sDir, const char* sName,
                      const char* sExt) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  sBuf[0] = '\0';
  uint32_t Pos = 0;
  bool Fits = true;
  const char Sep[] = {SYS_PATH_SEPARATOR, '\0'};
  if (sDrive != nullptr) {
    Fits &= _Append(sBuf, BufSize, &Pos, sDrive, std::strlen(sDrive));
  }
  size_t DirLen = sDir != nullptr ? std::strlen(sDir) : 0;
  // A null or empty folder still yields one separator, so a bare "x" becomes a path from the root,
  // not a relative one.
  if (DirLen == 0) {
    Fits &= _Append(sBuf, BufSize, &Pos, Sep, 1);
  } else {
    if (!_IsSep(sDir[0])) {
      Fits &= _Append(sBuf, BufSize, &Pos, Sep, 1);
    }
    Fits &= _Append(sBuf, BufSize, &Pos, sDir, DirLen);
    if (!_IsSep(sDir[DirLen - 1])) {
      Fits &= _Append(sBuf, BufSize, &Pos, Sep, 1);
    }
  }
  if (sName != nullptr) {
    Fits &= _Append(sBuf, BufSize, &Pos, sName, std::strlen(sName));
  }
  if (sExt != nullptr && sExt[0] != '\0') {
    if (sExt[0] != '.') {
      Fits &= _Append(sBuf, BufSize, &Pos, ".", 1);
    }
    Fits &= _Append(sBuf, BufSize, &Pos, sExt, std::strlen(sExt));
  }
  // On -1 the buffer still holds the terminated beginning of the path.
  return Fits ? 0 : -1;
}

int PROBEDLL_CopyString(char* sDest, uint32_t BufSize, const char* sSrc) {
  if (sDest == nullptr || BufSize == 0) {
    return 0;
  }
  size_t Len = sSrc != nullptr ? std::strlen(sSrc) : 0;
  if (Len >= BufSize) {
    Len = BufSize - 1;
  }
  if (Len > 0) {
    std::memcpy(sDest, sSrc, Len);
  }
  sDest[Len] = '\0';
  // The count includes the terminator: "abc" into 3 bytes stores "ab" and returns 3, while a null
  // source stores "" and returns 1.
  return (int)Len + 1;
}

void PROBEDLL_CopyBytes(void* pDest, const void* pSrc, uint32_t NumBytes) {
  if (pDest != nullptr && pSrc != nullptr && NumBytes > 0) {
    // memmove lets the two ranges overlap.
    std::memmove(pDest, pSrc, NumBytes);
  }
}

void PROBEDLL_FillBytes(void* pDest, uint8_t Value, uint32_t NumBytes) {
  if (pDest != nullptr && NumBytes > 0) {
    std::memset(pDest, Value, NumBytes);
  }
}
