/*
 * MEMAREA blank elimination: removes runs of erased (0xFF) bytes before
 * programming, so that the flash engine skips them.
 *
 * The image is scanned in aligned blocks of at most 64 KB (one-byte gaps
 * merged, padding read as 0xFF). A run of 0xFF bytes ends at any other byte
 * and at a gap between blocks: its addresses are always contiguous, so
 * deleting it can never reach data behind a gap. Run starts and alignment
 * masks are 64-bit.
 */
#include "MEMAREA_Internal.h"

#include <vector>

namespace {

const uint64_t _BlockSize = 0x10000;

struct RUN {
  uint64_t Start;   /* first address of the open run */
  uint64_t Length;  /* bytes in it, 0 = no run open */
};

/* Deletes the run when it is long enough and resets it. */
int _CloseRun(MEMAREA* pImg, RUN* pRun, uint32_t MinRun) {
  int r = 0;
  if (pRun->Length > 0 && pRun->Length >= MinRun) {
    r = MEMAREA__DelRange(pImg, pRun->Start, pRun->Start + (pRun->Length - 1));
  }
  pRun->Length = 0;
  return r;
}

}  // namespace

int MEMAREA_EliminateBlank(MEMAREA* pImg, uint32_t MinRun, unsigned AlignStartBits, unsigned AlignLenBits,
                           MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  (void)pfReport;  // this operation reports nothing
  (void)pContext;
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  std::vector<uint8_t> Buf(_BlockSize);
  RUN Run = {0, 0};
  uint64_t Next = 0;       // where the next block search starts
  uint64_t PrevEnd = 0;    // one past the previous block
  bool HavePrev = false;
  for (;;) {
    uint64_t BlockStart = 0;
    uint64_t Len = MEMAREA_GetNextBlockNoLock(pImg, Next, UINT64_MAX, 1, 0xFF, Buf.data(), nullptr, &BlockStart,
                                              _BlockSize, AlignStartBits, AlignLenBits);
    if (Len == 0) {
      break;
    }
    if (!HavePrev || BlockStart != PrevEnd) {
      // A gap lies between the blocks: the open run ends here.
      int r = _CloseRun(pImg, &Run, MinRun);
      if (r != 0) {
        return r;
      }
    }
    for (uint64_t i = 0; i < Len; i++) {
      if (Buf[i] == 0xFF) {
        if (Run.Length == 0) {
          Run.Start = BlockStart + i;
        }
        Run.Length++;
      } else if (Run.Length > 0) {
        int r = _CloseRun(pImg, &Run, MinRun);
        if (r != 0) {
          return r;
        }
      }
    }
    HavePrev = true;
    PrevEnd = BlockStart + Len;
    if (PrevEnd == 0) {
      break;  // the block ended at the top of the address space
    }
    // An aligned block may start below the search point; never go back.
    Next = PrevEnd > Next ? PrevEnd : Next;
  }
  return _CloseRun(pImg, &Run, MinRun);
}
