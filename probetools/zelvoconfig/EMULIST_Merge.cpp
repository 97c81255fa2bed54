/* EMULIST_Merge: the fresh worker list and the shown display list meet.
 * Merge keeps every probe ever shown (a vanished one with a growing missing
 * count), CopyTo hands the display's row state to the fresh records and
 * copies them back for the GUI. Both run under both sets' locks (worker set
 * first). */
#include <string.h>

#include "EMULIST.h"
#include "GUI_OWNER.h"
#include "PRINTF.h"
#include "SYS_MEM.h"

int EMULIST_Merge(EMU_LIST* pWorker, EMU_LIST* pDisplay, GUI_OWNER* pOwner) {
  GUI_SetStatusText(pOwner, "Comparing list of probes/ programmers...");
  if (pWorker->Interface != pDisplay->Interface) {
    return EMULIST_ERR_GENERAL;
  }
  uint32_t Limit = EMULIST_GetLimit(pWorker->Interface);
  for (uint32_t i = 0; i < pDisplay->Count; i++) {
    int At = 0;
    int r = EMULIST_Add(pWorker, &pDisplay->paInfo[i], Limit, &At, pOwner);
    if (r < 0) {
      break;
    }
    if (r == EMULIST_ADD_INSERTED) {  /* not found this time */
      pWorker->paInfo[At].MissingCount++;
      pWorker->paInfo[At].IsCurrentRow = 0;
    } else {
      pWorker->paInfo[At].MissingCount = 0;
    }
  }
  return 0;
}

int EMULIST_CopyTo(EMU_LIST* pWorker, EMU_LIST* pDisplay, GUI_OWNER* pOwner) {
  char ac[128];
  PRINTF_Snprintf(ac, sizeof(ac), "Updating list of %s probes/ programmers...", EMULIST_GetInterfaceName(pWorker->Interface));
  GUI_SetStatusText(pOwner, ac);
  if (pWorker->Interface != pDisplay->Interface) {
    return EMULIST_ERR_GENERAL;
  }
  pWorker->SortColumn = pDisplay->SortColumn;
  pWorker->IsDescending = pDisplay->IsDescending;
  for (uint32_t i = 0; i < pDisplay->Count; i++) {
    int At = EMULIST_FindBySN(pWorker, pDisplay->paInfo[i].SerialNo);
    if (At >= 0) {
      pWorker->paInfo[At].IsCurrentRow = pDisplay->paInfo[i].IsCurrentRow;
      pWorker->paInfo[At].IsChecked = pDisplay->paInfo[i].IsChecked;
    }
  }
  if (pDisplay->Capacity < pWorker->Count) {
    EMU_INFO* paNew = (EMU_INFO*)SYS_MEM_Alloc(pWorker->Capacity * (uint32_t)sizeof(EMU_INFO), "EMULIST: Records");
    EMULIST_FreeRecords(pDisplay->paInfo, pDisplay->Capacity);
    pDisplay->paInfo = paNew;
    pDisplay->Capacity = paNew != NULL ? pWorker->Capacity : 0;
    pDisplay->Count = 0;
    if (paNew == NULL) {
      return EMULIST_ERR_LIMIT;
    }
  }
  if (pWorker->Count > 0) {
    memcpy(pDisplay->paInfo, pWorker->paInfo, pWorker->Count * sizeof(EMU_INFO));
  }
  pDisplay->Count = pWorker->Count;
  for (uint32_t i = 0; i < pDisplay->Count; i++) {
    pDisplay->paInfo[i].Position = (int32_t)i;
  }
  return 0;
}
