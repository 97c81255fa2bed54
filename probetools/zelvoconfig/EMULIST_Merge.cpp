/* EMULIST_Merge: the fresh worker list and the shown display list meet.
 * Merge keeps every probe ever shown (a vanished one with a growing missing
 * count), CopyTo hands the display's row state to the fresh records and
 * copies them back for the GUI. Both run under both sets' locks (worker set
 * first).
 *
 * The worker list is in serial-number order, the display list in the order
 * of its sort column: both walk a small index of the display records in
 * serial-number order beside the worker list, instead of searching the
 * large records once per display record. */
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "EMULIST.h"
#include "GUI_OWNER.h"
#include "PRINTF.h"
#include "SYS_MEM.h"

namespace {

typedef std::vector<std::pair<uint32_t, uint32_t>> SERIAL_ORDER;  /* {serial number, display index} */

SERIAL_ORDER _SerialOrder(const EMU_LIST* pDisplay) {
  SERIAL_ORDER v(pDisplay->Count);
  for (uint32_t i = 0; i < pDisplay->Count; i++) {
    v[i] = {pDisplay->paInfo[i].SerialNo, i};
  }
  std::sort(v.begin(), v.end());
  return v;
}

/* Calls Fn(worker index or -1, display index) for every display record, in
 * serial-number order. */
template <typename F>
void _Join(const EMU_LIST* pWorker, const SERIAL_ORDER& Order, F&& Fn) {
  uint32_t w = 0;
  for (const auto& d : Order) {
    while (w < pWorker->Count && pWorker->paInfo[w].SerialNo < d.first) {
      w++;
    }
    Fn(w < pWorker->Count && pWorker->paInfo[w].SerialNo == d.first ? (int)w : -1, d.second);
  }
}

}  // namespace

int EMULIST_Merge(EMU_LIST* pWorker, EMU_LIST* pDisplay, GUI_OWNER* pOwner) {
  GUI_SetStatusText(pOwner, "Comparing list of probes/ programmers...");
  if (pWorker->Interface != pDisplay->Interface) {
    return EMULIST_ERR_GENERAL;
  }
  /* Found again: the fresh record stands (its missing count is 0). Not
   * found: the shown record goes in, in display order, until the list is
   * full. */
  std::vector<uint32_t> aMissing;
  _Join(pWorker, _SerialOrder(pDisplay), [&aMissing](int w, uint32_t d) {
    if (w < 0) {
      aMissing.push_back(d);
    }
  });
  std::sort(aMissing.begin(), aMissing.end());
  uint32_t Limit = EMULIST_GetLimit(pWorker->Interface);
  for (uint32_t d : aMissing) {
    int At = 0;
    if (EMULIST_Add(pWorker, &pDisplay->paInfo[d], Limit, &At, pOwner) < 0) {
      break;
    }
    pWorker->paInfo[At].MissingCount++;
    pWorker->paInfo[At].IsCurrentRow = 0;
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
  _Join(pWorker, _SerialOrder(pDisplay), [pWorker, pDisplay](int w, uint32_t d) {
    if (w >= 0) {
      pWorker->paInfo[w].IsCurrentRow = pDisplay->paInfo[d].IsCurrentRow;
      pWorker->paInfo[w].IsChecked = pDisplay->paInfo[d].IsChecked;
    }
  });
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
