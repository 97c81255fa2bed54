/*
 * Production serial numbers: the serial file, the S/N list file and the
 * data written into the image to program.
 */
#include "SNFILE.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "SAFESAVE.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

// Before a cycle, SNFILE_PrepareSNData refreshes the number from the serial file, looks for its
// line in the list file, turns that line or the number itself into bytes and writes them into the
// image. After a successful cycle the caller runs SNFILE_AdvanceSN, which moves the number on in
// the record and in the serial file. The functions work on copies of the program's fields, so a
// change counts only once APP_PROG_SetSNFields has stored it. With ProgramSN at 0 both steps
// succeed without doing anything.
const uint32_t kChunk = 64;      /* bytes per read while counting lines */
const uint32_t kLineMax = 256;   /* bytes of a list line that are read */

/* The program's fields now (zeros without a project). */
std::unique_ptr<APP_SN_FIELDS> _Current() {
  std::unique_ptr<APP_SN_FIELDS> p(new APP_SN_FIELDS);
  APP_PROG_GetSNFields(p.get());
  return p;
}

int _HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // The cast is needed because tolower is undefined for negative values, which a char above 127
  // may have. 'B' becomes 'b' and gives 11.
  c = (char)std::tolower((unsigned char)c);
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

}  // namespace

int SNFILE_MakePath(const char* sProjectFile, const char* sSuffix, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  sBuf[0] = 0;
  if (sProjectFile == nullptr || sProjectFile[0] == 0) {
    return -1;
  }
  // The name buffer has 16 bytes more than the split may fill, so a suffix such as "_SNList" still
  // fits behind the longest name.
  char acDrive[4], acDir[SYS_MAX_PATH], acName[SYS_MAX_PATH + 16];
  SYS_SplitPath(sProjectFile, acDrive, sizeof(acDrive), acDir, sizeof(acDir), acName, SYS_MAX_PATH, nullptr, 0);
  UTIL_AppendString(acName, sSuffix != nullptr ? sSuffix : "", sizeof(acName));
  if (SYS_MakePath(sBuf, BufSize, acDrive, acDir, acName, "txt") != 0) {
    sBuf[0] = 0;  /* a cut name would name another file */
    return -1;
  }
  return 0;
}

void SNFILE_ReadSerialFile(APP_SN_FIELDS* pProd) {
  char acPath[1024];
  if (APP_PROG_GetSNFileName(APP_SN_FILE_SERIAL, acPath, sizeof(acPath)) != 0) {
    APP_ShowErrorBox("Failed to get S/N file name");
    return;
  }
  std::ifstream f(acPath, std::ios::binary);
  if (!f) {
    return;
  }
  char ac[64] = {};
  // One byte less than the buffer is read, which leaves room for the terminator.
  f.read(ac, 63);
  ac[f.gcount() > 0 ? f.gcount() : 0] = '\0';
  // This owns the copy that pProd may point to, so it is declared outside the branch and lives
  // until the function ends.
  std::unique_ptr<APP_SN_FIELDS> pCur;
  if (pProd == nullptr) {
    pCur = _Current();
    pProd = pCur.get();
  }
  uint32_t v = 0;
  // A file that exists but does not hold a number sets the number to 0, whereas a missing file has
  // left it alone above.
  pProd->SNValue = UTIL_StrToU32(ac, &v) == 0 ? v : 0;
  APP_PROG_SetSNFields(pProd);
}

int SNFILE_WriteSerialFile(const APP_SN_FIELDS* pProd) {
  std::unique_ptr<APP_SN_FIELDS> pCur;
  if (pProd == nullptr) {
    pCur = _Current();
    pProd = pCur.get();
  }
  if (pProd->ProgramSN == 0) {
    return 0;
  }
  char acText[64];
  std::snprintf(acText, sizeof(acText), "%d", (int)pProd->SNValue);
  char acPath[1024];
  if (APP_PROG_GetSNFileName(APP_SN_FILE_SERIAL, acPath, sizeof(acPath)) != 0) {
    return -1;
  }
  /* the save replaces the file whole through a temporary of a fresh name: a
   * failed write leaves the old number, and no link planted beside it is followed */
  char acErr[SYS_MAX_PATH + 128];
  SAFESAVE* pSave = SAFESAVE_Begin(acPath, acErr, sizeof(acErr));
  if (pSave != nullptr) {
    SAFESAVE_Write(pSave, acText, (uint32_t)std::strlen(acText));  /* a failed write dooms the commit */
  }
  // A save that could not begin and one that could not be completed share one message and result.
  if (pSave == nullptr || SAFESAVE_Commit(pSave) != 0) {
    APP_ErrorOutf("Could not write file [%s]", acPath);
    return -1;
  }
  return 0;
}

int SNFILE_AdvanceSN(void) {
  std::unique_ptr<APP_SN_FIELDS> p = _Current();
  if (p->ProgramSN == 0) {
    return 0;
  }
  // The addition is unsigned and wraps: 0xFFFFFFFF plus 1 gives 0.
  p->SNValue += p->SNInc;
  // The record is stored before the file is written, so a result of -1 means that the record has
  // advanced but the file has not.
  APP_PROG_SetSNFields(p.get());
  return SNFILE_WriteSerialFile(p.get());
}

int32_t SNFILE_LocateListLine(const APP_SN_FIELDS* pProd) {
  char acPath[1024];
  if (APP_PROG_GetSNFileName(APP_SN_FILE_LIST, acPath, sizeof(acPath)) != 0) {
    APP_LogOut("Failed to get S/N list file name.");
    return -1;
  }
  std::ifstream f(acPath, std::ios::binary);
  if (!f) {
    APP_LogOut("No SN list file detected.");
    return -1;
  }
  int32_t Offset = 0;
  uint32_t NumLines = 0;
  char ac[kChunk];
  // Number n starts after the n-th line end, and number 0 at offset 0 without a read. In
  // "AA\nBB\nCC\n" number 2 passes its second line end at index 5 and gives offset 6, the first C.
  while (pProd->SNValue != 0) {
    f.read(ac, kChunk);
    std::streamsize n = f.gcount();
    if (n <= 0) {
      break;  /* the file ended first: the offset is its size */
    }
    for (std::streamsize i = 0; i < n; ++i) {
      ++Offset;
      if (ac[i] == '\n' && ++NumLines == pProd->SNValue) {
        return Offset;
      }
    }
  }
  // If the file ended first, no bytes follow this offset and SNFILE_ParseListLine fails on a
  // length of 0. A list that is too short is thus an error and does not fall back to the plain
  // number.
  return Offset;
}

int SNFILE_ParseListLine(const char* pChunk, uint32_t Len, uint32_t SNLen, uint8_t* pBuf) {
  if (pChunk == nullptr || Len == 0) {
    return -1;
  }
  uint32_t n = SNLen < SNFILE_MAX_LEN ? SNLen : SNFILE_MAX_LEN;
  uint32_t Pos = 0;
  // A line end is not a hex digit, so a line with too few pairs gives -1, while characters after
  // the last pair needed are ignored. If the data themselves end early, the loop stops and the
  // remaining bytes keep what the caller put there.
  for (uint32_t i = 0; i < n && Pos + 2 <= Len; ++i, Pos += 2) {
    int Hi = _HexDigit(pChunk[Pos]);
    int Lo = _HexDigit(pChunk[Pos + 1]);
    if (Hi < 0 || Lo < 0) {
      return -1;
    }
    pBuf[i] = (uint8_t)(Hi * 16 + Lo);
  }
  return 0;
}

int SNFILE_ReadListData(const APP_SN_FIELDS* pProd, int32_t Offset, uint8_t* pBuf) {
  // Bytes that are not filled below are programmed as zeros.
  std::memset(pBuf, 0, SNFILE_MAX_LEN);
  if (Offset < 0) {
    uint32_t v = pProd->SNValue;
    // Number 1 gives 01 00 00 00 FE FF FF FF. An SNLen of 4 therefore programs the number without
    // its complement.
    UTIL_StoreU32LE(pBuf, v);
    UTIL_StoreU32LE(pBuf + 4, ~v);
    return 0;
  }
  char acPath[1024];
  if (APP_PROG_GetSNFileName(APP_SN_FILE_LIST, acPath, sizeof(acPath)) != 0) {
    APP_ErrorOut("Failed to get S/N list file name.");
    return -1;
  }
  std::ifstream f(acPath, std::ios::binary);
  if (!f) {
    APP_ErrorOutf("Could not read data for SN=%d from file [%s]", (int)pProd->SNValue, acPath);
    return -1;
  }
  // The offset counts raw bytes, so both functions must open the file in binary mode.
  f.seekg(Offset);
  char ac[kLineMax];
  f.read(ac, kLineMax);
  std::streamsize n = f.gcount() > 0 ? f.gcount() : 0;
  if (SNFILE_ParseListLine(ac, (uint32_t)n, pProd->SNLen, pBuf) != 0) {
    APP_ErrorOutf("Could not read data for SN=%d from file [%s]", (int)pProd->SNValue, acPath);
    return -1;
  }
  return 0;
}

int SNFILE_PrepareSNData(MEMAREA* pImg) {
  std::unique_ptr<APP_SN_FIELDS> p = _Current();
  if (p->ProgramSN == 0) {
    return 0;
  }
  // This must come before the look-up, which uses the number it puts into p. It also stores the
  // number in the record, so SNFILE_AdvanceSN later counts on from the same one.
  SNFILE_ReadSerialFile(p.get());
  // A negative offset is no failure here: it makes the next step use the number itself.
  int32_t Offset = SNFILE_LocateListLine(p.get());
  uint8_t ab[SNFILE_MAX_LEN];
  int r = SNFILE_ReadListData(p.get(), Offset, ab);
  if (r < 0) {
    return r;
  }
  // The limit matches the size of the buffer, so a larger SNLen never reads past it.
  uint32_t n = p->SNLen < SNFILE_MAX_LEN ? p->SNLen : SNFILE_MAX_LEN;
  if (n != 0 && MEMAREA_WriteData(pImg, p->SNAddr, n, ab) < 0) {
    APP_ErrorOutf("Failed to write the serial number into the image (0x%.2X bytes @ address 0x%.8X)", n, p->SNAddr);
    return -1;
  }
  return 0;
}
