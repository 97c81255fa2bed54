/*
 * LITE_DataFileInfo: what a data file holds (job 3): the memory ranges of
 * an S-record or Intel HEX file, or the size of a binary file.
 */
#include "LITE.h"

#include <string.h>

#include "MEMAREA.h"
#include "MEMAREA_READ.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

// Compared as whole extensions, dot included, so ".s" does not cover ".s19" and each spelling
// needs its entry.
const char* const _asMotExt[] = {".mot", ".srec", ".s19", ".s28", ".s37", ".s"};

int _IsMotFile(const char* sPath) {
  for (const char* sExt : _asMotExt) {
    if (LITE_HasExtension(sPath, sExt)) {
      return 1;
    }
  }
  return 0;
}

void _ReportBinFile(LITE_JOB* pJob) {
  char       acSize[32];
  SYS_HANDLE hFile = SYS_FILE_Open(pJob->acDataFile, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  uint32_t   Size;

  if (hFile == SYS_INVALID_HANDLE) {
    LITE_Error(pJob, "Failed to open data file.");
    return;
  }
  Size = SYS_FILE_GetSize(hFile);
  // Closed before the size is judged, so neither outcome leaves the handle open.
  SYS_FILE_Close(hFile);
  if (Size == 0xFFFFFFFFu) {
    LITE_Error(pJob, "Failed to open data file.");
    return;
  }
  UTIL_FormatSize(Size, acSize, sizeof(acSize));
  LITE_Info(pJob, "Data file contains %s of data.", acSize);
  pJob->Result = 0;
}

void _ReportRanges(LITE_JOB* pJob, MEMAREA* pImg) {
  char     acSize[32];
  uint64_t Addr;
  uint64_t NumBytes;
  uint64_t Last;
  int      n = MEMAREA_GetNumRanges(pImg);
  int      i;

  LITE_Info(pJob, "Data file contains %d memory range%s:", n, n == 1 ? "" : "s");
  for (i = 0; i < n; i++) {
    // An empty range has no last address (Addr + 0 - 1 would lie before its start). The printed
    // number is the range's index, so a skipped range leaves a gap in the numbering.
    if (MEMAREA_GetRange(pImg, i, &Addr, &NumBytes) == NULL || NumBytes == 0) {
      continue;
    }
    // The last address is inclusive: 0x100 bytes at 0x08000000 end at 0x080000FF.
    Last = Addr + NumBytes - 1;
    UTIL_FormatSize(NumBytes, acSize, sizeof(acSize));
    // Both ends get 16 digits as soon as one needs more than 32 bits: 0x20 bytes at 0xFFFFFFF0 end
    // at 0x10000000F.
    if ((Addr >> 32) != 0 || (Last >> 32) != 0) {
      LITE_Info(pJob, "  #%01d: 0x%.16llX - 0x%.16llX (%s)", i, (unsigned long long)Addr, (unsigned long long)Last,
                acSize);
    } else {
      LITE_Info(pJob, "  #%01d: 0x%.8llX - 0x%.8llX (%s)", i, (unsigned long long)Addr, (unsigned long long)Last,
                acSize);
    }
  }
}

}  // namespace

void LITE_DataFileInfoJob(LITE_JOB* pJob) {
  char     acError[512];
  MEMAREA* pImg;
  int      r;

  // Failure is preset, so the early returns need to set nothing; just the two paths that reported
  // their data store 0.
  pJob->Result = LITE_ERR_GENERAL;
  // These files carry no addresses, so their size is reported and no memory image is created.
  if (LITE_IsBinFile(pJob->acDataFile) || LITE_HasExtension(pJob->acDataFile, ".raw")) {
    _ReportBinFile(pJob);
    return;
  }
  if (!_IsMotFile(pJob->acDataFile) && !LITE_HasExtension(pJob->acDataFile, ".hex")) {
    LITE_Error(pJob, "Unsupported file type (*%s)", LITE_GetExtension(pJob->acDataFile));
    return;
  }
  pImg = MEMAREA_Create();
  if (pImg == NULL) {
    LITE_Error(pJob, "Failed to determine memory ranges for data file.");
    return;
  }
  // Emptied so that a reader failing without a text of its own can be told apart below and gets
  // the general message.
  acError[0] = 0;
  if (_IsMotFile(pJob->acDataFile)) {
    r = MEMAREA_ReadMotFile(pImg, pJob->acDataFile, acError, sizeof(acError));
  } else {
    r = MEMAREA_ReadHexFile(pImg, pJob->acDataFile, acError, sizeof(acError));
  }
  if (r == 0) {
    _ReportRanges(pJob, pImg);
    pJob->Result = 0;
  } else {
    // The text is passed as an argument, so a percent sign in it is not taken for a conversion.
    LITE_Error(pJob, "%s", acError[0] != 0 ? acError : "Failed to determine memory ranges for data file.");
  }
  MEMAREA_Delete(pImg);
}
