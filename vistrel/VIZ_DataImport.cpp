/*
 * Raw import: the import menu's dialog (GUI thread) and job 11 (worker),
 * which feeds the file's whole records to the store in chunks of about
 * 4 MiB under the GUI mutex, so memory stays bounded whatever the size.
 */
#include <inttypes.h>
#include <string.h>

#include <vector>

#include "PRINTF.h"
#include "SETUP.h"
#include "SYS.h"
#include "VIZ_APP.h"
#include "VIZ_ENGINE.h"
#include "VIZ_EXPORT.h"
#include "VIZ_GUI.h"
#include "VIZ_JOBS_Internal.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE.h"

namespace {

// Brings raw records from a file back into the sample store. The dialog function just picks the
// file and posts a job; the job function later runs the import and leaves its result in the job.
// The import takes the record size from the current selection, opens the file, warns about odd
// sizes, and then feeds the store between a begin and an end call.
const char* const _sCannotOpen = "File could not be opened!";
constexpr uint32_t _ChunkSize = 4u << 20;

/* Reads up to n bytes (less only at the end): the count, or -1. */
int64_t _ReadFull(SYS_HANDLE h, uint8_t* p, uint32_t n) {
  uint32_t Done = 0;
  // One read may deliver fewer bytes than asked for, so it repeats until n is reached or a read
  // returns 0 at the end of the file.
  while (Done < n) {
    int r = SYS_FILE_Read(h, p + Done, n - Done);
    if (r < 0) return -1;
    if (r == 0) break;
    Done += (uint32_t)r;
  }
  return Done;
}

}  // namespace

int PROJ_AskImportRaw(void) {
  char acStart[VIZ_MRU_PATH_SIZE];
  char acPath[VIZ_PATH_SIZE];
  SETUP_GetDataFilesPath(acStart, sizeof(acStart));
  acPath[0] = 0;
  if (GUI_ShowFileDialogOpen(VIZ_GetMainWindow(), acPath, sizeof(acPath), "Open VRAW file", acStart,
                             "VRAW (*.vraw)", nullptr, 0) != 0 ||
      acPath[0] == 0) {
    return 0;
  }
  SETUP_SetDataFilesPath(acPath);
  return APP_PostImportRaw(acPath);
}

int PROJ_ImportRaw(const char* sPath) {
  const uint32_t r = VIZ_GetRawRecordSize();
  // Also keeps the divisions by r below from dividing by zero.
  if (r == 0) return -1;  /* nothing selected: the file cannot be read */
  SYS_HANDLE h = SYS_IsDir(sPath) ? SYS_INVALID_HANDLE : SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  SYS_FILE_ID Id;
  if (h == SYS_INVALID_HANDLE || SYS_FILE_GetIdOfHandle(h, &Id) != 0) {
    if (h != SYS_INVALID_HANDLE) SYS_FILE_Close(h);
    APP_ShowErrorBox(_sCannotOpen);
    return -1;
  }
  const uint64_t s = Id.Size;
  char ac[512];
  // A warning, not a refusal: with r = 16 and 100 bytes, the 4 left over are ignored and six
  // records are imported.
  if (s % r != 0) {
    PRINTF_Snprintf(ac, sizeof(ac),
                    "File size does not align with selected symbols!\nFile size: %lld Bytes\n"
                    "Size of selected symbols + timestamp: %u Bytes",
                    (long long)s, r);
    APP_ShowWarningBox(ac);
  }
  const uint64_t Capacity = (uint64_t)VIZ_GetSelectedCount() * VIZ_RING_SIZE + VIZ_TIMESTAMP_ARRAY_SIZE;
  if (s > Capacity) APP_ShowWarningBox("File size exceeds symbol buffers!\n Excess data will be discarded.");

  // The largest multiple of r within _ChunkSize, so no record is split between two chunks: r = 12
  // gives 4194300. A larger record gets a chunk of its own.
  const uint32_t Chunk = _ChunkSize >= r ? _ChunkSize / r * r : r;
  std::vector<uint8_t> Buffer;
  try {
    Buffer.resize(Chunk);
  } catch (...) {
    SYS_FILE_Close(h);
    APP_ShowErrorBox("Insufficient memory!");
    return -1;
  }
  int Result = 0;
  GUI_Lock();
  if (VIZ_BeginImport() != 0) {
    Result = -1;
  } else {
    for (uint64_t Left = s - s % r; Left > 0;) {
      const uint32_t Want = Left < Chunk ? (uint32_t)Left : Chunk;
      const int64_t Got = _ReadFull(h, Buffer.data(), Want);
      // A short read still delivers its whole records before the error is shown; a partial one at
      // its end is dropped.
      if (Got > 0) APP_ProcessRecords((uint32_t)(Got - Got % r), Buffer.data());
      if (Got != Want) {
        char acErr[600];
        VIZ_ShowFileError(sPath, "read", acErr, sizeof(acErr));
        APP_ShowErrorBox(acErr);
        Result = -1;
        break;
      }
      Left -= Want;
    }
    // Pairs with a successful VIZ_BeginImport and is reached after a read error too, as the loop
    // leaves by break.
    VIZ_EndImport();
  }
  GUI_Unlock();
  SYS_FILE_Close(h);
  return Result;
}

void APP_ImportRawJob(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  APP_BeginOperation("Import raw");
  pJob->Result = (uint32_t)PROJ_ImportRaw(p->acPath);
  APP_EndOperation();
}
