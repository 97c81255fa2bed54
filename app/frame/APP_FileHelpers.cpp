/*
 * The small file helpers other modules use: a file (or part of one) into
 * memory, open, read and save with the program's error boxes, and the
 * CRC-32 and CRC-32C of a file.
 */
#include "APP_DATA.h"

#include "CRC.h"
#include "PRINTF.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// Maps paths to whole buffers, handles or checksums, and turns most failures into a message for
// the user. APP_LoadFileEx does the loading and words its open errors through the two local
// helpers, while APP_LoadFile just calls it with fixed arguments. APP_OpenFile hands its handle to
// the caller, who can read through APP_ReadFile and must close it; the other functions close what
// they open. The checksum function reports to the log instead of a box. No state is kept between
// calls.
const char* _OpenErrorText(uint32_t Err) {
  switch (Err) {
  case SYS_ERROR_FILE_NOT_FOUND: return "File not found!";
  case SYS_ERROR_PATH_NOT_FOUND: return "Path not found!";
  case SYS_ERROR_ACCESS_DENIED: return "Access is denied!";
  case SYS_ERROR_INVALID_DRIVE: return "Invalid drive!";
  case SYS_ERROR_INVALID_NAME: return "The filename syntax is incorrect!";
  default: return "Invalid file handle!";
  }
}

void _FileBox(const char* sPath, const char* sWhat) {
  char ac[APP_FORMAT_SIZE];
  PRINTF_Snprintf(ac, sizeof(ac), "Could not open file [%s]\n%s", sPath, sWhat);
  APP_ShowErrorBox(ac);
}

}  // namespace

// The result is either pBuffer or a new heap block, so the caller compares the two and frees the
// block when they differ. Null means failure, with *pNumRead left at 0.
void* APP_LoadFileEx(const char* sPath, uint32_t Offset, void* pBuffer, uint32_t BufferSize, int32_t NumBytes,
                     uint32_t* pNumRead, int ReportNotFound) {
  if (pNumRead != nullptr) {
    *pNumRead = 0;
  }
  if (sPath == nullptr || sPath[0] == 0) {
    APP_ShowErrorBox("Unable to open file. No filename specified.");
    return nullptr;
  }
  SYS_HANDLE h = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (h == SYS_INVALID_HANDLE) {
    uint32_t Err = SYS_GetLastError();
    // Only a missing file can be silenced; a missing directory or denied access still shows a box.
    if (Err != SYS_ERROR_FILE_NOT_FOUND || ReportNotFound) {
      _FileBox(sPath, _OpenErrorText(Err));
    }
    return nullptr;
  }
  uint32_t Count;
  if (NumBytes < 0) {
    uint32_t Size = SYS_FILE_GetSize(h);
    if (Size == 0xFFFFFFFFu) {
      SYS_FILE_Close(h);
      _FileBox(sPath, "Failed to read data!");
      return nullptr;
    }
    // With a size of 100, offset 30 gives 70 bytes and offset 150 gives 0 rather than a
    // wrapped-around count.
    Count = Size > Offset ? Size - Offset : 0;
  } else {
    Count = (uint32_t)NumBytes;
  }
  void* pData = pBuffer;
  void* pHeap = nullptr;
  if (pBuffer == nullptr || BufferSize < Count) {
    // At least one byte is requested, so an empty range still returns a non-null pointer and
    // differs from a failure.
    pHeap = SYS_MEM_Alloc(Count > 0 ? Count : 1, "APP_LoadFileEx(): temp. file buffer");
    if (pHeap == nullptr) {
      SYS_FILE_Close(h);
      _FileBox(sPath, "Unable to create file buffer!");
      return nullptr;
    }
    pData = pHeap;
  }
  bool Ok = Offset == 0 || SYS_FILE_Seek(h, (int32_t)Offset, SYS_FILE_SEEK_BEGIN) == Offset;
  uint32_t Done = 0;
  // A read may deliver less than asked, so it repeats until Count is reached. End of file stops it
  // early and still counts as success; *pNumRead then tells the real length.
  while (Ok && Done < Count) {
    int n = SYS_FILE_Read(h, (uint8_t*)pData + Done, Count - Done);
    if (n < 0) {
      Ok = false;
    } else if (n == 0) {
      break;
    } else {
      Done += (uint32_t)n;
    }
  }
  SYS_FILE_Close(h);
  if (!Ok) {
    // Frees pHeap and not pData, which may be the caller's buffer.
    SYS_MEM_Free(pHeap);
    _FileBox(sPath, "Failed to read data!");
    return nullptr;
  }
  if (pNumRead != nullptr) {
    *pNumRead = Done;
  }
  return pData;
}

// Loads from offset 0 to the end; a file that is not found gives null without a box.
void* APP_LoadFile(const char* sPath, void* pBuffer, uint32_t BufferSize, uint32_t* pNumRead) {
  return APP_LoadFileEx(sPath, 0, pBuffer, BufferSize, -1, pNumRead, 0);
}

SYS_HANDLE APP_OpenFile(const char* sPath, uint32_t Flags, int ShowError) {
  if (sPath == nullptr || sPath[0] == 0) {
    if (ShowError) {
      APP_ShowErrorBox("Unable to open file. No filename specified.");
    }
    return SYS_INVALID_HANDLE;
  }
  SYS_HANDLE h = SYS_FILE_Open(sPath, Flags);
  if (h == SYS_INVALID_HANDLE && ShowError) {
    char ac[APP_FORMAT_SIZE];
    UTIL_GetFileErrorText(sPath, "open", ac, sizeof(ac));
    APP_ShowErrorBox(ac);
  }
  return h;
}

// Makes a single read, so the result can be below NumBytes without any box. The handle stays open,
// even on failure.
int APP_ReadFile(SYS_HANDLE hFile, const char* sPath, void* pBuffer, uint32_t NumBytes) {
  if (hFile == SYS_INVALID_HANDLE || sPath == nullptr || pBuffer == nullptr) {
    APP_ShowErrorBox("Failed to read file!");
    return -1;
  }
  int n = SYS_FILE_Read(hFile, pBuffer, NumBytes);
  if (n < 0) {
    char ac[APP_FORMAT_SIZE];
    PRINTF_Snprintf(ac, sizeof(ac), "Could not read file [%s]\nFailed to read data!", sPath);
    APP_ShowErrorBox(ac);
    return -1;
  }
  return n;
}

int APP_SaveFile(const char* sPath, const void* pData, uint32_t NumBytes) {
  // Refused before the open, because opening truncates an existing file.
  if (sPath == nullptr || sPath[0] == 0 || pData == nullptr || NumBytes == 0) {
    APP_ShowErrorBox("Unable to save file. No filename specified.");
    return -1;
  }
  char ac[APP_FORMAT_SIZE];
  SYS_HANDLE h = SYS_FILE_OpenCreateDir(
      sPath, SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE);
  if (h == SYS_INVALID_HANDLE) {
    UTIL_GetFileErrorText(sPath, "save", ac, sizeof(ac));
    APP_ShowErrorBox(ac);
    return -1;
  }
  int n = SYS_FILE_Write(h, pData, NumBytes);
  SYS_FILE_Close(h);
  // A partial write counts as failure too.
  if (n != (int)NumBytes) {
    PRINTF_Snprintf(ac, sizeof(ac), "Could not save file [%s]\nFailed to write data!", sPath);
    APP_ShowErrorBox(ac);
    return -1;
  }
  return 0;
}

int APP_CalcFileCRC(const char* sPath, uint32_t* pCRC32, uint32_t* pCRC32C) {
  char ac[APP_FORMAT_SIZE];
  SYS_HANDLE h = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (h == SYS_INVALID_HANDLE) {
    UTIL_GetFileErrorText(sPath, "open", ac, sizeof(ac));
    APP_LogOut(ac);
    return -1;
  }
  const uint32_t kChunk = 65536;
  uint8_t* pBuf = (uint8_t*)SYS_MEM_Alloc(kChunk, "Tmp CRC buffer");
  if (pBuf == nullptr) {
    SYS_FILE_Close(h);
    APP_LogOut("Insufficient memory!");
    return -1;
  }
  uint32_t Crc32 = 0, Crc32C = 0;
  int r = 0;
  for (;;) {
    int n = SYS_FILE_Read(h, pBuf, kChunk);
    if (n < 0) {
      UTIL_GetFileErrorText(sPath, "read", ac, sizeof(ac));
      APP_LogOut(ac);
      r = -1;
      break;
    }
    if (n == 0) {
      break;
    }
    // Each block continues from the previous value: 150000 bytes are taken as 65536, 65536 and
    // 18928.
    Crc32 = CRC_Calc32(pBuf, (uint32_t)n, Crc32);
    if (pCRC32C != nullptr) {
      Crc32C = CRC_Calc32C(pBuf, (uint32_t)n, Crc32C);
    }
  }
  SYS_MEM_Free(pBuf);
  SYS_FILE_Close(h);
  // The outputs are written only after the whole file was read; on failure they keep their old
  // values.
  if (r == 0) {
    if (pCRC32 != nullptr) {
      *pCRC32 = Crc32;
    }
    if (pCRC32C != nullptr) {
      *pCRC32C = Crc32C;
    }
  }
  return r;
}
