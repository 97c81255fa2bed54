/*
 * COND file descriptor and format table: a data file's path, the format its
 * extension names, its names and its data image. A descriptor always holds
 * the whole path it was given; a path too long for that is refused.
 */
#include "COND_Internal.h"

#include "MEMAREA_READ.h"
#include "SYS.h"
#include "UTIL.h"

#include <string.h>

namespace {

// The readers share one signature so that the table can hold them. S-record and HEX lines carry
// their own addresses, so these two leave the base address unused.
int _ReadMot(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t) {
  return MEMAREA_ReadMotFile(pImg, sPath, sError, ErrorSize);
}

int _ReadHex(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t) {
  return MEMAREA_ReadHexFile(pImg, sPath, sError, ErrorSize);
}

int _ReadBin(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t BaseAddr) {
  return MEMAREA_ReadBinFile(pImg, sPath, sError, ErrorSize, BaseAddr);
}

const COND_FORMAT _aFormat[] = {
    {".mot", _ReadMot}, {".srec", _ReadMot}, {".s19", _ReadMot}, {".s37", _ReadMot},
    {".s", _ReadMot},   {".hex", _ReadHex},  {".bin", _ReadBin},
};

/* The row for the text after the path's last ".", or null. */
const COND_FORMAT* _FindFormat(const char* sPath) {
  // The last dot may lie in a folder name: "a.b/in" yields ".b/in", which matches no row. "x.s19"
  // yields ".s19", and because the whole text is compared, the ".s" row does not catch it.
  const char* pDot = strrchr(sPath, '.');
  if (pDot == nullptr) {
    return nullptr;
  }
  for (const COND_FORMAT& Row : _aFormat) {
    if (UTIL_CompareNoCase(pDot, Row.sExt) == 0) {
      return &Row;
    }
  }
  return nullptr;
}

/* A heap copy of the text (the descriptor's strings), or null. */
char* _Copy(const char* s, uint32_t Len, const char* sDesc) {
  char* p = (char*)SYS_MEM_Alloc(Len + 1, sDesc);
  if (p != nullptr) {
    memcpy(p, s, Len);
    p[Len] = '\0';
  }
  return p;
}

/* Makes both names at once; they stay null when out of memory. */
void _MakeNames(COND_FILE* pFile) {
  // Neither part can be longer than the whole path, so this size holds each one with its
  // terminator.
  uint32_t Size = UTIL_StrLen(pFile->sPath) + 1;
  char* sName = (char*)SYS_MEM_Alloc(Size, "COND: File name");
  char* sExt  = (char*)SYS_MEM_Alloc(Size, "COND: File extension");
  if (sName != nullptr && sExt != nullptr) {
    SYS_SplitPath(pFile->sPath, nullptr, 0, nullptr, 0, sName, Size, sExt, Size);
    uint32_t NameLen = UTIL_StrLen(sName);
    uint32_t ExtLen  = UTIL_StrLen(sExt);
    pFile->sNameExt = (char*)SYS_MEM_Alloc(NameLen + ExtLen + 1, "COND: File name with extension");
    if (pFile->sNameExt != nullptr) {
      memcpy(pFile->sNameExt, sName, NameLen);
      // The extra byte is the terminator: "in" and ".srec" take 2 + 5 + 1 = 8 bytes.
      memcpy(pFile->sNameExt + NameLen, sExt, ExtLen + 1);
      pFile->sName = sName;
      // The descriptor owns this string now, so the free below must not get it. Both names are set
      // together or not at all, which lets a later call try again without losing a block.
      sName = nullptr;
    }
  }
  SYS_MEM_Free(sName);
  SYS_MEM_Free(sExt);
}

}  // namespace

COND_FILE* COND_FILE_Create(const char* sPath, uint32_t BaseAddr) {
  // The count stops at the limit, so a result equal to COND_MAX_PATH means that the path goes on
  // beyond it.
  uint32_t Len = UTIL_StrNLen(sPath, COND_MAX_PATH);
  if (Len == 0 || Len >= COND_MAX_PATH) {
    return nullptr;
  }
  COND_FILE* pFile = (COND_FILE*)SYS_MEM_Alloc(sizeof(COND_FILE), "COND: File descriptor");
  if (pFile == nullptr) {
    return nullptr;
  }
  // Null pointers mark the names and the image as not made yet; the getters rely on this.
  memset(pFile, 0, sizeof(*pFile));
  pFile->sPath = _Copy(sPath, Len, "COND: File path");
  if (pFile->sPath == nullptr) {
    SYS_MEM_Free(pFile);
    return nullptr;
  }
  // A null row is no failure here: a destination may have any extension, and _Convert uses the
  // null to tell an unsupported source from a refused path.
  pFile->pFormat  = _FindFormat(pFile->sPath);
  pFile->BaseAddr = BaseAddr;
  return pFile;
}

void COND_FILE_Delete(COND_FILE* pFile) {
  if (pFile == nullptr) {
    return;
  }
  MEMAREA_Delete(pFile->pImage);
  SYS_MEM_Free(pFile->sNameExt);
  SYS_MEM_Free(pFile->sName);
  SYS_MEM_Free(pFile->sPath);
  SYS_MEM_Free(pFile);
}

const char* COND_FILE_GetName(COND_FILE* pFile) {
  if (pFile != nullptr && pFile->sName == nullptr) {
    _MakeNames(pFile);
  }
  return pFile != nullptr && pFile->sName != nullptr ? pFile->sName : "";
}

const char* COND_FILE_GetNameExt(COND_FILE* pFile) {
  if (pFile != nullptr && pFile->sNameExt == nullptr) {
    _MakeNames(pFile);
  }
  return pFile != nullptr && pFile->sNameExt != nullptr ? pFile->sNameExt : "";
}

MEMAREA* COND_FILE_GetImage(COND_FILE* pFile, char* sError, uint32_t ErrorSize) {
  if (sError != nullptr && ErrorSize > 0) {
    sError[0] = '\0';
  }
  if (pFile == nullptr) {
    return nullptr;
  }
  if (pFile->pImage != nullptr) {
    return pFile->pImage;
  }
  if (pFile->pFormat == nullptr) {
    UTIL_CopyString(sError, "Unsupported file extension.", ErrorSize);
    return nullptr;
  }
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr) {
    UTIL_CopyString(sError, "Could not read file. Insufficient memory.", ErrorSize);
    return nullptr;
  }
  if (pFile->pFormat->pfRead(pImg, pFile->sPath, sError, ErrorSize, pFile->BaseAddr) != 0) {
    // A reader that fails without a text gets a general one, since the caller prints sError as the
    // reason.
    if (sError != nullptr && ErrorSize > 0 && sError[0] == '\0') {
      UTIL_CopyString(sError, "Could not read file.", ErrorSize);
    }
    MEMAREA_Delete(pImg);
    return nullptr;
  }
  // Kept only after a complete read, so a failure leaves pImage null and the next call reads
  // again.
  pFile->pImage = pImg;
  return pImg;
}
