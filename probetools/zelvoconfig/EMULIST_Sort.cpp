/* EMULIST_Sort: the display lists sorted by table column. Every column
 * compares its values (never their difference, which wraps for serial
 * numbers, addresses and times beyond 2^31) and falls back to the position,
 * so the order is total; a descending list swaps the operands of every
 * comparison, the tie-break included. A date that cannot be compared sorts
 * after every date that can. Sorting runs under the display set's lock. */
#include <string.h>

#include <algorithm>
#include <vector>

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

/* Records are large: the order is found on their indexes, then each record
 * moves once (cycle by cycle, through one spare record). A list in order
 * already, as after every refresh by position, is left as it is. */
void EMULIST_Sort(EMU_LIST* pList) {
  if (pList->paInfo == NULL || pList->Count < 2) {
    return;
  }
  EMU_INFO* pa = pList->paInfo;
  const uint32_t Column = pList->SortColumn;
  const bool Descending = pList->IsDescending != 0;
  auto Less = [Column, Descending](const EMU_INFO& x, const EMU_INFO& y) {
    const EMU_INFO& a = Descending ? y : x;
    const EMU_INFO& b = Descending ? x : y;
    int r = EMULIST_CompareColumn(Column, &a, &b);
    if (r == 0) {
      r = _Cmp(a.Position, b.Position);
    }
    return r < 0;
  };
  if (std::is_sorted(pa, pa + pList->Count, Less)) {
    return;
  }
  std::vector<uint32_t> aFrom(pList->Count);  /* new position i takes the record at aFrom[i] */
  for (uint32_t i = 0; i < pList->Count; i++) {
    aFrom[i] = i;
  }
  std::sort(aFrom.begin(), aFrom.end(), [pa, &Less](uint32_t i, uint32_t j) { return Less(pa[i], pa[j]); });
  EMU_INFO Spare;
  for (uint32_t i = 0; i < pList->Count; i++) {
    if (aFrom[i] == i) {
      continue;
    }
    Spare = pa[i];
    uint32_t j = i;
    while (aFrom[j] != i) {
      uint32_t k = aFrom[j];
      pa[j] = pa[k];
      aFrom[j] = j;
      j = k;
    }
    pa[j] = Spare;
    aFrom[j] = j;
  }
  explicit_bzero(&Spare, sizeof(Spare));
}
