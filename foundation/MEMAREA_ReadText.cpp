/*
 * Shared parts of the data-file readers: byte sources, the sliding text
 * buffer, open-error texts and reporting. The text buffer always ends with
 * a NUL at pBuf[Len] (plus one spare byte), so a parser that looks at
 * most one character past a valid one never reads outside the buffer.
 */
#include "MEMAREA_READ_Internal.h"

#include "SYS_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Maps a character to its hex digit value at compile time: '7' gives 7, 'A' and 'a' give 10, and
// characters that are no hex digit give -1. The element type is signed so that one test for a
// negative value finds them.
struct _HEX_TABLE {
  int8_t a[256];
  constexpr _HEX_TABLE() : a() {
    for (int i = 0; i < 256; i++) {
      a[i] = (i >= '0' && i <= '9') ? (int8_t)(i - '0')
             : (i >= 'A' && i <= 'F') ? (int8_t)(i - 'A' + 10)
             : (i >= 'a' && i <= 'f') ? (int8_t)(i - 'a' + 10)
                                      : (int8_t)-1;
    }
  }
};

constexpr _HEX_TABLE _HexTable;

// 0x1A is the Ctrl-Z end-of-file mark of old DOS text files; NUL covers zero padding after the
// text.
bool _IsTrailer(char c) { return c == 0 || c == 0x1A || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Copies the compile-time table into a plain array. The four X64 calls list indices 0 to 255 in
// order, 64 at a time, so entry i stays the value of character i.
const int8_t MEMAREA__aHexValue[256] = {
#define X(i) _HexTable.a[i]
#define X8(i) X(i), X(i + 1), X(i + 2), X(i + 3), X(i + 4), X(i + 5), X(i + 6), X(i + 7)
#define X64(i) X8(i), X8(i + 8), X8(i + 16), X8(i + 24), X8(i + 32), X8(i + 40), X8(i + 48), X8(i + 56)
    X64(0), X64(64), X64(128), X64(192)
#undef X64
#undef X8
#undef X
};

// On failure the source is left with Left 0 and no open handle, so MEMAREA__CloseSource may still
// be called on it.
int MEMAREA__OpenSource(MEMAREA_SOURCE* pSrc, const char* sPath, char* acError, uint32_t ErrorSize) {
  pSrc->pMem = nullptr;
  pSrc->Left = 0;
  pSrc->hFile = sPath != nullptr ? SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ)
                                 : SYS_INVALID_HANDLE;
  if (pSrc->hFile != SYS_INVALID_HANDLE && pSrc->hFile != nullptr) {
    uint32_t Size = SYS_FILE_GetSize(pSrc->hFile);
    if (Size != 0xFFFFFFFFu) {
      // The size taken here bounds later reads; bytes appended to the file afterwards are not
      // read.
      pSrc->Left = Size;
      return 0;
    }
    SYS_FILE_Close(pSrc->hFile);
    pSrc->hFile = SYS_INVALID_HANDLE;
  }
  const char* sWhy;
  if (sPath != nullptr && SYS_GetLastError() == SYS_ERROR_BAD_FILE_TYPE) {
    std::snprintf(acError, ErrorSize, "Could not open file [%s]\n%s is not a regular file", sPath, sPath);
    return -1;
  }
  // A null path was never passed to the system, so the last error says nothing about it and a
  // fixed code is used.
  switch (sPath != nullptr ? SYS_GetLastError() : SYS_ERROR_INVALID_NAME) {
    case SYS_ERROR_FILE_NOT_FOUND: sWhy = "File not found!"; break;
    case SYS_ERROR_PATH_NOT_FOUND: sWhy = "Path not found!"; break;
    case SYS_ERROR_ACCESS_DENIED: sWhy = "Access is denied!"; break;
    case SYS_ERROR_INVALID_DRIVE: sWhy = "Invalid drive!"; break;
    case SYS_ERROR_INVALID_NAME: sWhy = "The filename syntax is incorrect!"; break;
    default: sWhy = "Invalid file handle!"; break;
  }
  std::snprintf(acError, ErrorSize, "Could not open file [%s]\n%s", sPath != nullptr ? sPath : "", sWhy);
  return -1;
}

// The bytes are borrowed, not copied: they must stay valid until reading ends. Null data gives an
// empty source.
void MEMAREA__MemSource(MEMAREA_SOURCE* pSrc, const void* pData, uint64_t NumBytes) {
  pSrc->hFile = SYS_INVALID_HANDLE;
  pSrc->pMem = (const uint8_t*)pData;
  pSrc->Left = pData != nullptr ? NumBytes : 0;
}

void MEMAREA__CloseSource(MEMAREA_SOURCE* pSrc) {
  if (pSrc->hFile != SYS_INVALID_HANDLE && pSrc->hFile != nullptr) {
    SYS_FILE_Close(pSrc->hFile);
  }
  pSrc->hFile = SYS_INVALID_HANDLE;
}

// Returns the bytes delivered, which are fewer than asked for when the source ends, 0 at its end,
// or -1 on a read error.
int MEMAREA__ReadSource(MEMAREA_SOURCE* pSrc, void* pDest, uint32_t NumBytes) {
  if (NumBytes > pSrc->Left) {
    NumBytes = (uint32_t)pSrc->Left;
  }
  if (NumBytes == 0) {
    return 0;
  }
  // No file handle means a memory source.
  if (pSrc->hFile == SYS_INVALID_HANDLE) {
    std::memcpy(pDest, pSrc->pMem, NumBytes);
    pSrc->pMem += NumBytes;
    pSrc->Left -= NumBytes;
    return (int)NumBytes;
  }
  uint32_t Done = 0;
  // One file read may deliver less than asked, so reading repeats until the request is filled or
  // the file ends.
  while (Done < NumBytes) {
    int r = SYS_FILE_Read(pSrc->hFile, (uint8_t*)pDest + Done, NumBytes - Done);
    if (r < 0) {
      return -1;
    }
    if (r == 0) {
      pSrc->Left = 0;  // the file shrank while we read it
      break;
    }
    Done += (uint32_t)r;
  }
  pSrc->Left -= Done;
  return (int)Done;
}

// Moves the unread characters to the front and fills the space behind them. With Pos 900 and Len
// 1000, 100 characters move to offset 0 and new text follows from offset 100. Pointers and offsets
// into the buffer taken earlier no longer fit afterwards.
int MEMAREA__Refill(MEMAREA_TEXT* p) {
  uint32_t Rest = p->Len - p->Pos;
  if (p->Pos != 0) {
    std::memmove(p->pBuf, p->pBuf + p->Pos, Rest);
    p->Pos = 0;
    p->Len = Rest;
  }
  if (p->Len < MEMAREA_TEXT_SIZE && !p->ReadErr) {
    int r = MEMAREA__ReadSource(p->pSrc, p->pBuf + p->Len, MEMAREA_TEXT_SIZE - p->Len);
    if (r < 0) {
      p->ReadErr = 1;
      // The move above may have shortened Len, so the text needs its terminator even when the read
      // failed.
      p->pBuf[p->Len] = 0;
      return -1;
    }
    p->Len += (uint32_t)r;
  }
  p->pBuf[p->Len] = 0;
  p->pBuf[p->Len + 1] = 0;
  return 0;
}

// A read error also counts as done, so callers stop asking for more; ReadErr tells the two cases
// apart.
bool MEMAREA__SourceDone(const MEMAREA_TEXT* p) { return p->pSrc->Left == 0 || p->ReadErr; }

void MEMAREA__TakeLineEnd(MEMAREA_TEXT* p) {
  char c = p->pBuf[p->Pos];
  if (c == '\r') {
    p->Pos++;
    // If CR is the last loaded character, this sees the NUL, and an LF loaded later would count as
    // a second line. Keeping at least two characters loaded, as MEMAREA__SkipWhite does with a
    // Keep of 2 or more, avoids that.
    if (p->pBuf[p->Pos] == '\n') {
      p->Pos++;
    }
    p->Line++;
  } else if (c == '\n') {
    p->Pos++;
    p->Line++;
  }
}

void MEMAREA__SkipWhite(MEMAREA_TEXT* p, uint32_t Keep) {
  for (;;) {
    if (p->Len - p->Pos < Keep && !MEMAREA__SourceDone(p)) {
      // The result can be ignored: a failure stays in ReadErr, and the terminating NUL ends the
      // loop.
      MEMAREA__Refill(p);
    }
    char c = p->pBuf[p->Pos];
    if (c == ' ' || c == '\t') {
      p->Pos++;
    } else if (c == '\r' || c == '\n') {
      MEMAREA__TakeLineEnd(p);
    } else {
      return;
    }
  }
}

// Consumes the characters it accepts and stops at the first other one. Line is not advanced here.
bool MEMAREA__OnlyTrailerLeft(MEMAREA_TEXT* p) {
  for (;;) {
    while (p->Pos < p->Len) {
      if (!_IsTrailer(p->pBuf[p->Pos])) {
        return false;
      }
      p->Pos++;
    }
    if (MEMAREA__SourceDone(p)) {
      // After a read error the rest of the text is unknown, so it must not pass as a proper end.
      return !p->ReadErr;
    }
    if (MEMAREA__Refill(p) != 0) {
      return false;
    }
  }
}

void MEMAREA__SetError(MEMAREA_TEXT* p, const char* sFormat, ...) {
  // The first error wins; later ones are often just its consequences.
  if (p->acError[0] != 0) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  std::vsnprintf(p->acError, sizeof(p->acError), sFormat, Args);
  va_end(Args);
  if (p->acError[0] == 0) {
    p->acError[0] = ' ';  // an error must never look like none
    p->acError[1] = 0;
  }
}

void MEMAREA__Report(MEMAREA_REPORT_FUNC* pfReport, void* pContext, int Level, const char* sFormat, ...) {
  if (pfReport == nullptr) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  UTIL_VFormatTo([&](const char* sText) { pfReport(pContext, Level, sText); }, sFormat, Args);
  va_end(Args);
}

const char* MEMAREA__AddErrorText(int r) {
  switch (r) {
    case MEMAREA_ERR_OVERLAP: return "Areas overlap";
    case MEMAREA_ERR_NOMEM: return "Insufficient memory";
    case MEMAREA_ERR_RANGE: return "Data would wrap past the top of the address space";
    default: return "Could not add data";
  }
}

int MEMAREA__PendingInit(MEMAREA_PENDING* p, MEMAREA* pImg) {
  *p = MEMAREA_PENDING();
  p->pImg = pImg;
  // One block holds the data bytes followed by the record table, so a single free releases both.
  uint32_t Size = MEMAREA_PENDING_SIZE + MEMAREA_PENDING_RECORDS * (uint32_t)sizeof(MEMAREA_PENDING_REC);
  p->pData = (uint8_t*)SYS_MEM_Alloc(Size, "MEMAREA: Pending records");
  if (p->pData == nullptr) {
    return -1;
  }
  p->paRec = (MEMAREA_PENDING_REC*)(p->pData + MEMAREA_PENDING_SIZE);
  return 0;
}

// Bytes still pending are dropped, so flush first if they are to reach the image.
void MEMAREA__PendingFree(MEMAREA_PENDING* p) {
  SYS_MEM_Free(p->pData);
  *p = MEMAREA_PENDING();
}

// Adds the collected run with one call. If that fails, the image's ranges are unchanged, so the
// records can be added one at a time to find the failing one and its line. The result is 0 if they
// all succeed singly.
int MEMAREA__PendingFlush(MEMAREA_PENDING* p, int* pErrLine) {
  if (p->NumBytes == 0) {
    p->NumRecs = 0;
    return 0;
  }
  int r = MEMAREA_AddData(p->pImg, p->Addr, p->NumBytes, p->pData);
  if (r != 0) {
    // Replay record by record: the ones before the failing record stay.
    for (uint32_t i = 0; i < p->NumRecs; i++) {
      // A record ends where the next one starts, the last one at NumBytes: offsets 0 and 16 with
      // 24 bytes pending give lengths 16 and 8.
      uint32_t End = (i + 1 < p->NumRecs) ? p->paRec[i + 1].Off : p->NumBytes;
      uint32_t Off = p->paRec[i].Off;
      r = MEMAREA_AddData(p->pImg, p->Addr + Off, End - Off, p->pData + Off);
      if (r != 0) {
        *pErrLine = p->paRec[i].Line;
        break;
      }
    }
  }
  // Emptied after a failure too, so a later flush does not add the same records again.
  p->NumBytes = 0;
  p->NumRecs = 0;
  return r;
}

// An error may come from an earlier record that is flushed here, which is why its line is returned
// through pErrLine; the new record is then not stored. A single record must fit into
// MEMAREA_PENDING_SIZE.
int MEMAREA__PendingAdd(MEMAREA_PENDING* p, uint64_t Addr, const uint8_t* pData, uint32_t NumBytes, int Line,
                        int* pErrLine) {
  if (NumBytes == 0) {
    return 0;
  }
  // Addr > p->Addr rejects a wrapped sum: 16 bytes pending at 0xFFFFFFFFFFFFFFF0 end at 2^64,
  // which wraps to 0, and a record at 0 must not join them.
  bool Continues = p->NumBytes != 0 && Addr == p->Addr + p->NumBytes && Addr > p->Addr &&
                   NumBytes <= MEMAREA_PENDING_SIZE - p->NumBytes && p->NumRecs < MEMAREA_PENDING_RECORDS;
  if (!Continues) {
    int r = MEMAREA__PendingFlush(p, pErrLine);
    if (r != 0) {
      return r;
    }
    p->Addr = Addr;
  }
  p->paRec[p->NumRecs].Off = p->NumBytes;
  p->paRec[p->NumRecs].Line = Line;
  p->NumRecs++;
  std::memcpy(p->pData + p->NumBytes, pData, NumBytes);
  p->NumBytes += NumBytes;
  return 0;
}
