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

/* Asks whether to move the image by Offset: 0 moved (fits now), -1 not. */
int _OfferRelocation(MEMAREA* pImg, const char* sText, int64_t Offset) {
  APP_LogOut(sText);
  uint32_t Abs = (uint32_t)(Offset < 0 ? -(uint64_t)Offset : (uint64_t)Offset);
  const char* sSign = Offset < 0 ? "-" : "";
  char acAsk[APP_FORMAT_SIZE];
  std::snprintf(acAsk, sizeof(acAsk), "%s\nRelocating it by %s0x%X bytes would fix this problem.\nDo you want to relocate?",
                sText, sSign, Abs);
  if (APP_ShowMsgBox(acAsk, "Yes", "No", 1, APP_BOX_QUESTION, 1) != 0) {
    APP_ErrorOut("Programming cannot be done without relocation of selected data.");
    return -1;
  }
  /* the image moves by the offset taken as a signed 32-bit value */
  if (MEMAREA_Relocate(pImg, (uint64_t)(int64_t)(int32_t)Offset) != 0) {
    APP_ErrorOutf("Failed to relocate data by %s0x%X bytes.", sSign, Abs);
    return -1;
  }
  if (APP_GetActiveDataImage() == pImg) {
    APP_RefreshActiveDataWindow();  /* the window shows the moved data */
  }
  APP_LogOutf("Program relocated for programming by %s0x%X bytes", sSign, Abs);
  return 0;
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
      return _OfferRelocation(pImg, acText, Offset);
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
