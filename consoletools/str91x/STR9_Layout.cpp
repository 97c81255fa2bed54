/* STR9_Layout: the four flash layouts of the STR91x and the current one. */
#include "STR9.h"

namespace {
// In each layout bank 1 starts where bank 0 ends, for example 8 * 0x10000 = 0x80000; STR9_SectorOf
// relies on this order.
const STR9_LAYOUT _aLayout[STR9_NUM_LAYOUTS] = {
    {4, 0x10000, 0, 4, 0x2000, 0x40000, 0},
    {8, 0x10000, 0, 4, 0x2000, 0x80000, 1},
    {16, 0x10000, 0, 8, 0x4000, 0x100000, 2},
    {32, 0x10000, 0, 8, 0x4000, 0x200000, 3},
};
int _Current = 0;
}  // namespace

const STR9_LAYOUT* STR9_GetLayout(void) { return &_aLayout[_Current]; }
int STR9_GetLayoutIndex(void) { return _Current; }

void STR9_SetLayoutIndex(int Index) {
  if (Index >= 0 && Index < STR9_NUM_LAYOUTS) {
    _Current = Index;
  }
}

uint32_t STR9_Bank1End(void) {
  const STR9_LAYOUT* L = STR9_GetLayout();
  return L->Bank1Start + L->Bank1Sectors * L->Bank1SectorSize;
}

// Bank 1 sectors count from 32. In layout 1, 0x87FFF gives 32 + 0x7FFF / 0x2000 = 35, and 0x88000
// gives -1.
int STR9_SectorOf(uint32_t Addr) {
  const STR9_LAYOUT* L = STR9_GetLayout();
  if (Addr < L->Bank1Start) {
    uint32_t s = (Addr - L->Bank0Start) / L->Bank0SectorSize;
    return s < L->Bank0Sectors ? (int)s : -1;
  }
  if (Addr < STR9_Bank1End()) {
    return 32 + (int)((Addr - L->Bank1Start) / L->Bank1SectorSize);
  }
  return -1;
}
