/*
 * The pieces every operation of the engine shares: its progress dialog,
 * the common ending (AutoDisconnect acts only when the outermost logged
 * operation ends, so an inner read-back or erase never closes the probe
 * under the operation that called it), the usable flash size and the text
 * of the sector runs.
 */
#include <cstring>

#include "APP.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "SETUP_SPI.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SPI_OPS_Internal.h"
#include "TARGET_SPI.h"

// Dialogs nest: the current one is remembered in pOp and put back by SPI__CommonEnd, which needs
// the same block. If no dialog can be created, the outer one stays current and its cancel still
// counts.
void SPI__OpenProgress(SPI_OP_PROGRESS* pOp, const char* sText) {
  pOp->pOuter = SPI_GetProgress();
  pOp->pProgress = GUI_CreateProgress(APP_GetMainWindow(), APP_GetAppTitle(), sText, 16);
  SPI_SetProgress(pOp->pProgress != nullptr ? pOp->pProgress : pOp->pOuter);
}

int SPI__IsCanceled(void) {
  PROGRESS_INST* p = SPI_GetProgress();
  return p != nullptr && PROGRESS_IsCanceled(p) == 1 ? 1 : 0;
}

// A null pOp skips the dialog part, but the disconnect check and APP_EndOperation still run.
void SPI__CommonEnd(SPI_OP_PROGRESS* pOp) {
  if (pOp != nullptr) {
    if (pOp->pProgress != nullptr) {
      GUI_CloseProgress(APP_GetMainWindow(), &pOp->pProgress);
    }
    SPI_SetProgress(pOp->pOuter);
  }
  // Checked before APP_EndOperation, while the depth still includes this operation, so 1 means the
  // outermost.
  if (SETUP_GetAutoDisconnect() != 0 && APP_GetOperationDepth() <= 1) {
    TARGET_Disconnect();
  }
  APP_EndOperation();
}

void SPI__ReportOutcome(const char* sFailed, const char* sCanceled, const char* sDone) {
  // Taken before any text goes out, since reporting one may change what APP_HasError returns. An
  // error outranks a cancel.
  SPI__State().LastCanceled = APP_HasError() == 0 && SPI__IsCanceled() != 0;
  if (APP_HasError() != 0) {
    APP_ErrorOut(sFailed);
  } else if (SPI__IsCanceled() != 0) {
    APP_ErrorOut(sCanceled);
  } else {
    APP_ReportCompleted(sDone);
  }
}

uint64_t SPI__GetUsableSize(void) {
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  uint64_t Size = (uint64_t)SPI_CalcNumSectors(&f) << (f.SectorSizeShift <= SPI_MAX_SHIFT ? f.SectorSizeShift : 0);
  // Three address bytes reach 1 << 24 bytes, so a 32 MiB chip counts as 16 MiB. Eight or more
  // would shift by 64 bits or beyond, so they set no limit, and neither does 0.
  if (f.NumAddrBytes >= 1 && f.NumAddrBytes < 8) {
    const uint64_t Reach = (uint64_t)1 << (8u * f.NumAddrBytes);
    Size = Size < Reach ? Size : Reach;
  }
  return Size;
}

uint64_t SPI__GetUsableSectors(int Log) {
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  const uint64_t All = SPI_CalcNumSectors(&f);
  if (All == 0) {
    return 0;
  }
  // A non-zero sector count proves the shift is in range. With 64 KiB sectors, that 32 MiB chip
  // has 256 usable sectors of 512.
  const uint64_t Usable = SPI__GetUsableSize() >> f.SectorSizeShift;
  if (Usable < All && Log != 0) {
    APP_LogOutf("Usable flash size is 0x%llX bytes (%d address bytes).", (unsigned long long)SPI__GetUsableSize(),
                (int)f.NumAddrBytes);
  }
  return Usable < All ? Usable : All;
}

// A null image is described as 0 bytes in 0 ranges.
std::string SPI__ImageText(const char* sText, MEMAREA* pImg) {
  const int n = pImg != nullptr ? MEMAREA_GetNumRanges(pImg) : 0;
  char ac[160];
  PRINTF_Snprintf(ac, sizeof(ac), "%s (%llu bytes, %d range%s)", sText,
                  (unsigned long long)(pImg != nullptr ? MEMAREA_GetNumBytes(pImg) : 0), n, SPI__Plural(n));
  return ac;
}

void SPI__AppendRunText(std::string* psText, uint64_t Start, uint64_t Last) {
  char ac[64];
  PRINTF_Snprintf(ac, sizeof(ac), ", 0x%llX - 0x%llX", (unsigned long long)Start, (unsigned long long)Last);
  // A run that would take the text past 255 characters is left out whole, never cut.
  if (psText->size() + std::strlen(ac) <= 255) {
    *psText += ac;
  }
}

// Joins neighbouring non-zero entries: {1, 1, 0, 1} with 4 KiB sectors gives ", 0x0 - 0x1FFF,
// 0x3000 - 0x3FFF" and returns 2. The text keeps its leading comma, and the count includes runs
// that no longer fitted.
int SPI__DescribeRuns(const std::vector<uint8_t>& Sel, std::string* psText) {
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  int NumRuns = 0;
  psText->clear();
  for (size_t i = 0; i < Sel.size();) {
    if (Sel[i] == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < Sel.size() && Sel[j + 1] != 0) {
      ++j;
    }
    ++NumRuns;
    SPI__AppendRunText(psText, (uint64_t)i << f.SectorSizeShift, (((uint64_t)j + 1) << f.SectorSizeShift) - 1);
    i = j + 1;
  }
  return NumRuns;
}
