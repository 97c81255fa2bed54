/*
 * The confirmations before erasing or securing the whole chip. While the
 * command line runs the box is not shown and its default "Yes" is taken.
 */
#include "APP.h"
#include "APP_PARVI.h"
#include "PROJ.h"
#include "TARGET.h"

namespace {

/* 1 when the user (or the command line's default) answered "Yes". */
int _Confirmed(const char* sText) { return APP_ShowMsgBox(sText, "Yes", "No", 0, APP_BOX_QUESTION, 0) == 0 ? 1 : 0; }

}  // namespace

void APP_EraseChipConfirmed(void) {
  if (PROJ_GetNumSelectedSectors() != PROJ_GetNumSectors(-1) &&
      _Confirmed("This operation will also erase not selected sectors.\nDo you really want to erase chip?") == 0) {
    return;
  }
  TARGET_EraseChip();
}

void APP_SecureChipConfirmed(void) {
  if (_Confirmed("This operation will secure the entire chip.\nDo you really want to secure chip?") != 0) {
    TARGET_SecureChip();
  }
}
