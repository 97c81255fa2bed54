/*
 * The lookup of a value among a combo box's rows.
 */
#include "APP.h"

int APP_GetComboIndexByValue(int32_t Value, const APP_COMBO_ENTRY* paTable, int NumRows, int Default) {
  for (int i = 0; paTable != nullptr && i < NumRows; ++i) {
    if (paTable[i].Value == Value) {
      return i;
    }
  }
  return Default;
}
