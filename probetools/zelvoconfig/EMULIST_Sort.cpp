/* EMULIST_Sort: the display lists sorted by table column. Every column
 * compares its values (never their difference, which wraps for serial
 * numbers, addresses and times beyond 2^31) and falls back to the position,
 * so the order is total; a descending list swaps the operands of every
 * comparison, the tie-break included. A date that cannot be compared sorts
 * after every date that can. */
#include <string.h>

#include <algorithm>

#include "EMULIST.h"
#include "FWINFO.h"

namespace {

template <typename T>
int _Cmp(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

int _CmpText(const char* a, const char* b, size_t Size) {
  int r = strncmp(a, b, Size);  /* compares as unsigned char */
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int _CmpDate(const FW_DATE& a, const FW_DATE& b) {
  bool aFull = FWINFO_IsComparable(&a) != 0;
  bool bFull = FWINFO_IsComparable(&b) != 0;
  if (aFull && bFull) {
    return FWINFO_Compare(&a, &b);
  }
  return _Cmp(!aFull, !bFull);  /* the incomparable after the others, equal among themselves */
}

}  // namespace

int EMULIST_CompareColumn(uint32_t Column, const EMU_INFO* pA, const EMU_INFO* pB) {
  const EMU_INFO& a = *pA;
  const EMU_INFO& b = *pB;
  switch (Column) {
    case EMULIST_COL_POSITION:    return _Cmp(a.Position, b.Position);
    case EMULIST_COL_CHECKED:     return _Cmp(a.IsChecked, b.IsChecked);
    case EMULIST_COL_PRODUCT:     return _CmpText(a.acDisplayName, b.acDisplayName, sizeof(a.acDisplayName));
    case EMULIST_COL_NICKNAME:    return _CmpText(a.acNickname, b.acNickname, sizeof(a.acNickname));
    case EMULIST_COL_SN:          return _Cmp(b.SerialNo, a.SerialNo);  /* the highest first */
    case EMULIST_COL_HOST_FW:     return _CmpDate(a.HostFW, b.HostFW);
    case EMULIST_COL_PROBE_FW:    return _CmpDate(a.ProbeFW, b.ProbeFW);
    case EMULIST_COL_IP_ADDR:     return _Cmp(a.IPAddr, b.IPAddr);
    case EMULIST_COL_MAC_ADDR: {
      int r = memcmp(a.abMAC, b.abMAC, sizeof(a.abMAC));
      return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case EMULIST_COL_REACT_TIME:  return _Cmp(a.ReactionTime, b.ReactionTime);
    case EMULIST_COL_CONNECTIONS: return _Cmp(a.NumConnections, b.NumConnections);
    default:                      return 0;
  }
}

void EMULIST_Sort(EMU_LIST* pList) {
  if (pList->paInfo == NULL || pList->Count < 2) {
    return;
  }
  const uint32_t Column = pList->SortColumn;
  const bool Descending = pList->IsDescending != 0;
  std::sort(pList->paInfo, pList->paInfo + pList->Count, [Column, Descending](const EMU_INFO& x, const EMU_INFO& y) {
    const EMU_INFO& a = Descending ? y : x;
    const EMU_INFO& b = Descending ? x : y;
    int r = EMULIST_CompareColumn(Column, &a, &b);
    if (r == 0) {
      r = _Cmp(a.Position, b.Position);
    }
    return r < 0;
  });
}
