/*
 * Parvi's blocks of the stand-alone programmer's data file (the container
 * is VORDER.h): each enabled bank's data are the image's bytes inside the
 * sectors of its algorithm, cut into blocks of at most 2048 bytes aligned
 * to the bank's programming unit and, unless the algorithm programs across
 * sectors, ending at a sector end. The banks are walked in both passes of
 * the container, the same way.
 */
#include <cstring>
#include <memory>

#include "VORDER_PARVI.h"

namespace {

constexpr uint16_t kFlagMultiSector = 0x0040;  /* one program call may cover several sectors */
// A larger unit would not fit in the block buffer, so _Alignment cuts back to this value.
constexpr uint32_t kMaxAlign = 11;             /* 2048 */

typedef VORDER_DAT_PASS PASS;

// Ties the area's lifetime to the scope, which lets _AddBank return early anywhere. It must not be
// copied, and p has to be tested because creation can fail.
struct IMAGE {
  MEMAREA* p = MEMAREA_Create();
  ~IMAGE() { MEMAREA_Delete(p); }
};

void _Nothing(void*, const char*, ...) {}
int _Go(void) { return 1; }

// Used both for filling gaps and for serial number bytes the image lacks; without a valid entry
// the value is 0xFF.
uint8_t _ErasedValue(const FLASH_ALGO& A) {
  return A.Bank.Info.ErasedValueValid != 0 ? (uint8_t)A.Bank.Info.ErasedValue : 0xFF;
}

/* The last address of the sector holding Addr, Addr itself outside every region. */
uint32_t _GetSectorEnd(const FLASH_ALGO& A, uint32_t Addr) {
  // The result is inclusive: a sector of 0x1000 bytes at 0x08002000 ends at 0x08002FFF. Outside
  // the regions the caller gets Addr back.
  int Index = 0;
  uint32_t SectorAddr = 0, Size = 0;
  if (FLASH_FindSector(A.Bank.Info.aRegions, A.Bank.Info.BaseAddr, 1, &Index, &SectorAddr, Addr) != 0 ||
      FLASH_GetSectorInfo(A.Bank.Info.aRegions, A.Bank.Info.BaseAddr, 1, (uint32_t)Index, &SectorAddr, &Size) != 0 ||
      Size == 0) {
    return Addr;
  }
  return SectorAddr + Size - 1;
}

/* log2 of the block alignment of a bank. */
unsigned _Alignment(const VORDER_DAT_INFO& I, const VORDER_DAT_BANK& B) {
  unsigned A = 0;
  uint32_t P = B.MinAlignPageSize;
  if (P != 0) {
    // Rounds up to a power of 2: 100 ends with A = 7, that is 128, and a message, while 256 gives
    // A = 8 silently.
    while (A < 31 && (1u << A) < P) {
      ++A;
    }
    if ((1u << A) != P) {
      I.pfInfo(I.pContext, "Flash bank @ specifies non power of 2 as MinAlign. Rounding up to next power of 2");
    }
  }
  // Also taken for a page size of 1, whose logarithm is 0, not only when none is given.
  if (A == 0) {
    const ALGO_INFO* pA = B.pAlgo->Bank.Info.pAlgoInfo;
    A = pA != nullptr ? pA->PageSizeShift : kMaxAlign;
  }
  if (A > kMaxAlign) {
    I.pfInfo(I.pContext,
             "Warning: Required MinAlign of 0x%.8X bytes exceeds max. Vorder DAT block size. Alignment will be "
             "changed to 0x%.8X bytes.",
             A < 32 ? 1u << A : 0u, VORDER_BLOCK_SIZE);
    A = kMaxAlign;
  }
  return A;
}

typedef int PREPARE_FUNC(uint32_t Addr, uint32_t NumBytes, void* pData);

int _AddBlocks(const VORDER_DAT_INFO& I, const VORDER_DAT_BANK& B, MEMAREA* pData, unsigned A, PASS& P) {
  std::unique_ptr<uint8_t[]> pBuf(new (std::nothrow) uint8_t[VORDER_BLOCK_SIZE]);
  if (!pBuf) {
    I.pfError(I.pContext, "Failed to allocate %d bytes.", (int)VORDER_BLOCK_SIZE);
    return -1;
  }
  const FLASH_ALGO& Algo = *B.pAlgo;
  const ALGO_INFO* pA = Algo.Bank.Info.pAlgoInfo;
  // Without a description, blocks are cut at sector ends, the stricter of the two choices.
  bool PerSector = pA == nullptr || (pA->Flags & kFlagMultiSector) == 0;
  uint8_t Fill = _ErasedValue(Algo);
  // 64-bit addresses let the loop end after a block that reaches 0xFFFFFFFF.
  uint64_t Addr = MEMAREA_GetStartAddr(pData);
  uint64_t Last = MEMAREA_GetEndAddr(pData);
  uint64_t MaxGap = (1ull << A) - 1;
  while (Addr <= Last) {
    uint64_t BlockAddr = 0;
    uint64_t Len = MEMAREA_GetNextBlock(pData, Addr, Last, MaxGap, Fill, pBuf.get(), nullptr, &BlockAddr,
                                        VORDER_BLOCK_SIZE, A, A);
    if (Len == 0) {
      break;
    }
    if (PerSector) {
      uint32_t End = _GetSectorEnd(Algo, (uint32_t)BlockAddr);
      // Asks again with the sector's end as the limit: 0x800 bytes at 0x08001C00 in a sector
      // ending at 0x08001FFF become 0x400. The bytes behind the end come with a later round,
      // because Addr advances only by the shortened length.
      if (BlockAddr + Len - 1 > End && End >= Addr) {
        Len = MEMAREA_GetNextBlock(pData, Addr, End, MaxGap, Fill, pBuf.get(), nullptr, &BlockAddr, VORDER_BLOCK_SIZE,
                                   A, A);
        if (BlockAddr + Len - 1 > End && End >= BlockAddr) {
          Len = End - BlockAddr + 1;  /* the alignment reached past the sector: cut at its end */
        }
      }
    }
    if (P.Write != 0) {
      I.pfInfo(I.pContext, "Preparing DAT file range: 0x%.8X - 0x%.8X (%d bytes).", (uint32_t)BlockAddr,
               (uint32_t)(BlockAddr + Len - 1), (int)Len);
      // The prepare function may change the buffer, so it has to run before the block is handed
      // over. It is skipped in the counting pass, which needs only the lengths.
      if (Algo.AlgoType >= 1 && Algo.AlgoType <= 4 && pA != nullptr && pA->pAPI != nullptr &&
          pA->pAPI->apSlot[1] != nullptr) {
        auto pf = reinterpret_cast<PREPARE_FUNC*>(pA->pAPI->apSlot[1]);
        if (pf((uint32_t)BlockAddr, (uint32_t)Len, pBuf.get()) < 0) {
          I.pfError(I.pContext, "Preparing DAT file failed.");
          return -1;
        }
      }
    }
    // Called in both passes with the same addresses and lengths; the split above must therefore
    // not depend on P.Write.
    if (VORDER_DAT_AddBlock(&P, (uint32_t)BlockAddr, pBuf.get(), (uint32_t)Len) != 0) {
      return -1;
    }
    Addr = BlockAddr + Len;
  }
  return 0;
}

int _AddBank(const VORDER_DAT_INFO& I, const VORDER_DAT_BANK& B, PASS& P) {
  IMAGE Mask, Data;
  if (Mask.p == nullptr || Data.p == nullptr) {
    return -1;
  }
  const FLASH_ALGO& Algo = *B.pAlgo;
  if (FLASH_AddSectorsToMemArea(Algo.Bank.Info.aRegions, Algo.Bank.Info.BaseAddr, 1, Mask.p, nullptr, 0) < 0 ||
      MEMAREA_Intersect(Data.p, I.pImage, Mask.p) < 0) {
    I.pfError(I.pContext, "Flash bank @ 0x%.8X: Failed to create memory image.", B.First);
    return -1;
  }
  // An image with data between First and Last can still miss every sector of the algorithm; that
  // is no error and adds no block.
  if (MEMAREA_GetNumRanges(Data.p) == 0) {
    return 0;
  }
  uint32_t SNLen = I.SNLen < 64 ? I.SNLen : 64;
  // A serial number of more than 64 bytes is treated as 64 long, and one that sticks out of the
  // bank is ignored. The sum is 64 bits wide so that it cannot wrap.
  if (I.ProgramSN != 0 && SNLen != 0 && I.SNAddr >= B.First && I.SNAddr <= B.Last &&
      (uint64_t)I.SNAddr + SNLen - 1 <= B.Last) {
    for (uint32_t a = I.SNAddr; a < I.SNAddr + SNLen; ++a) {
      // Bytes the image already has keep their value; only the missing ones are added, so the area
      // becomes part of a block.
      if (MEMAREA_ContainsRange(Data.p, a, 1) == 0 && MEMAREA_AddFill(Data.p, a, 1, _ErasedValue(Algo)) != 0) {
        return -1;
      }
    }
  }
  return _AddBlocks(I, B, Data.p, _Alignment(I, B), P);
}

int _AddBanks(const VORDER_DAT_INFO& I, PASS& P) {
  uint32_t n = I.NumBanks < PROJ_MAX_BANKS ? I.NumBanks : PROJ_MAX_BANKS;
  for (uint32_t i = 0; i < n; ++i) {
    const VORDER_DAT_BANK& B = I.aBank[i];
    // A cancel returns -1, which ends the current pass.
    if (I.pfContinue() == 0) {
      return -1;
    }
    if (B.Disabled != 0) {
      if (P.Write == 0) {
        I.pfInfo(I.pContext, "WARNING: Flash bank %d disabled, skipped.", (int)i);
      }
      continue;
    }
    // Banks without an algorithm or without image data are passed over without a message.
    if (B.pAlgo == nullptr || MEMAREA_HasDataInRange(I.pImage, B.First, B.Last) == 0) {
      continue;
    }
    if (_AddBank(I, B, P) < 0) {
      return -1;
    }
  }
  return 0;
}

// Adapts _AddBanks to the container's callback; pContext must be the VORDER_DAT_INFO that
// VORDER_DAT_Write passes in, with its callbacks already filled.
int _AddBanksOf(void* pContext, VORDER_DAT_PASS* pPass) {
  return _AddBanks(*static_cast<const VORDER_DAT_INFO*>(pContext), *pPass);
}

}  // namespace

int VORDER_DAT_Write(const VORDER_DAT_INFO* pInfo) {
  // The copy takes the default callbacks and leaves the caller's structure unchanged.
  VORDER_DAT_INFO I = *pInfo;
  I.pfContinue = I.pfContinue != nullptr ? I.pfContinue : _Go;
  I.pfInfo = I.pfInfo != nullptr ? I.pfInfo : _Nothing;
  I.pfError = I.pfError != nullptr ? I.pfError : _Nothing;
  if (I.pBuf == nullptr || I.pImage == nullptr) {
    return -1;
  }
  return VORDER_DAT_WriteFile(I.pBuf, I.sVersion, _AddBanksOf, &I, I.pfError, I.pContext);
}
