/*
 * The log file and the log lock. The file is shared for reading and
 * appending; every write goes to the current end of the file, and the
 * current end decides whether a write still fits the size limit, so two
 * processes appending under the log lock neither overwrite each other nor
 * pass the limit together. An in-process lock keeps the handle consistent
 * even for callers that write without the log lock.
 */
#include "LOG.h"
#include "SYS.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex         _FileLock;             /* guards _hFile and _NumBytes */
SYS_HANDLE         _hFile = nullptr;      /* the open file, null when closed */
uint32_t           _NumBytes;             /* size of the file after our last write */
std::atomic<int>   _IsOn{0};
std::atomic<uint32_t> _MaxBytes{LOG_MAX_FILE_SIZE};

std::once_flag     _MutexOnce;
SYS_MUTEX*         _pMutex;               /* the named log lock, null when it cannot be created */

void _Close(void) {
  if (_hFile != nullptr) {
    _IsOn.store(0);
    SYS_FILE_Close(_hFile);
    _hFile = nullptr;
    SYS_TimeEndPeriod(1);
  }
}

}  // namespace

int LOG_Lock(void) {
  std::call_once(_MutexOnce, [] { _pMutex = SYS_MUTEX_Create(LOG_MUTEX_NAME); });
  if (_pMutex == nullptr) {
    return LOG_ERR_GENERAL;
  }
  return SYS_MUTEX_Lock(_pMutex, SYS_INFINITE) == 0 ? 0 : LOG_ERR_GENERAL;
}

void LOG_Unlock(void) {
  if (_pMutex != nullptr) {
    SYS_MUTEX_Unlock(_pMutex);
  }
}

int LOG_OpenFile(const char* sPath) {
  std::lock_guard<std::mutex> Guard(_FileLock);
  _Close();
  if (sPath == nullptr || sPath[0] == '\0') {
    return LOG_ERR_GENERAL;
  }
  const uint32_t Flags = SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE |
                         SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE;
  SYS_HANDLE h = SYS_FILE_OpenCreateDir(sPath, Flags);
  if (h == SYS_INVALID_HANDLE || h == nullptr) {
    return LOG_ERR_GENERAL;
  }
  _hFile    = h;
  _NumBytes = 0;
  _IsOn.store(1);
  SYS_TimeBeginPeriod(1);
  return 0;
}

void LOG_CloseFile(void) {
  std::lock_guard<std::mutex> Guard(_FileLock);
  _Close();
}

int LOG_IsOn(void) {
  return _IsOn.load();
}

int LOG_WriteRaw(const void* pData, uint32_t NumBytes) {
  if (pData == nullptr || NumBytes == 0) {
    return LOG_ERR_GENERAL;
  }
  std::lock_guard<std::mutex> Guard(_FileLock);
  if (_hFile == nullptr) {
    return LOG_ERR_GENERAL;
  }
  uint32_t End = SYS_FILE_Seek(_hFile, 0, SYS_FILE_SEEK_END);
  if (End == 0xFFFFFFFFu) {
    End = _NumBytes;
  }
  if ((uint64_t)End + NumBytes > _MaxBytes.load()) {
    return LOG_ERR_GENERAL;
  }
  const uint8_t* p    = (const uint8_t*)pData;
  uint32_t       Done = 0;
  while (Done < NumBytes) {
    int r = SYS_FILE_Write(_hFile, p + Done, NumBytes - Done);
    if (r <= 0) {
      break;
    }
    Done += (uint32_t)r;
  }
  _NumBytes = End + Done;
  return Done == NumBytes ? 0 : LOG_ERR_GENERAL;
}

void LOG_TEST_SetMaxFileSize(uint32_t MaxBytes) {
  _MaxBytes.store(MaxBytes ? MaxBytes : LOG_MAX_FILE_SIZE);
}
