/*
 * The check that a data image lies inside the project's selected flash
 * sectors before any flash work, with the offer to move it there.
 *
 * An auto-detected bank takes part like any other: its selected-sectors
 * share is the bank's whole address range (PROJ_AddBankSectorsToMemArea),
 * so data outside every bank is refused even then, and data inside such a
 * bank but beyond the chip found later shows up as bytes the loop could
 * not program. A disabled bank's sectors count as well: the loop skips
 * such a bank with its own warning, and its bytes are then reported as
 * not programmed, which names the cause better than "does not fit".
 */
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_PROJECT.h"
#include "MEMAREA.h"
#include "PROJ.h"

namespace {

struct IMAGE_DELETER {
  void operator()(MEMAREA* p) const { MEMAREA_Delete(p); }
};
typedef std::unique_ptr<MEMAREA, IMAGE_DELETER> IMAGE_PTR;

/* The selected sectors of every bank; null when it cannot be built. */
IMAGE_PTR _SelectedSectors(void) {
  IMAGE_PTR pSel(MEMAREA_Create());
  if (pSel && PROJ_AddBankSectorsToMemAreaEx(pSel.get(), 1, 1) < 0) {
    pSel.reset();
  }
  return pSel;
}

int _FindUnfitIn(MEMAREA* pSel, MEMAREA* pImg, int64_t Offset) {
  if (pSel == nullptr) {
    return 0;
  }
  int i = MEMAREA_FindUncoveredRange(pSel, pImg, (uint64_t)Offset);
  return i == MEMAREA_ALL_COVERED ? -1 : i;
}

int _CheckFits(MEMAREA* pImg) {
  IMAGE_PTR pSel = _SelectedSectors();
  int Unfit = _FindUnfitIn(pSel.get(), pImg, 0);
  if (Unfit < 0) {
    return 0;
  }
  uint64_t First = 0, Len = 0;
  MEMAREA_GetRange(pImg, Unfit, &First, &Len);
  char acText[256];
  std::snprintf(acText, sizeof(acText),
                "Selected Data (0x%" PRIX64 " - 0x%" PRIX64 ") does not fit into selected flash sectors.", First,
                Len == 0 ? First : First + Len - 1);
  if (pSel && MEMAREA_GetNumRanges(pSel.get()) > 0) {
    uint64_t SelStart = MEMAREA_GetStartAddr(pSel.get());
    int64_t Offset = (int64_t)(SelStart - (MEMAREA_GetStartAddr(pImg) & ~(uint64_t)3));
    if (Offset != 0 && _FindUnfitIn(pSel.get(), pImg, Offset) < 0) {
      return APP_OfferRelocation(pImg, acText, Offset);
    }
  }
  char acReport[512];
  std::snprintf(acReport, sizeof(acReport), "%s\n%s", acText, APP_HELP_TEXT);
  APP_ErrorOut(acReport);
  return -1;
}

}  // namespace

int APP_FindUnfitRange(MEMAREA* pImg, int64_t Offset) {
  IMAGE_PTR pSel = _SelectedSectors();
  return _FindUnfitIn(pSel.get(), pImg, Offset);
}

int APP_CheckDataFitsSectors(MEMAREA* pImg) {
  APP_BeginOperation("Checking if selected data fits into selected flash sectors.");
  int r = _CheckFits(pImg);
  APP_EndOperationEx(nullptr);
  return r;
}
