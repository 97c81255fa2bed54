/*
 * The stand-alone programmer's data file: a first pass counts the blocks
 * and their bytes, which fixes the length L of the header and table area;
 * the second pass writes the table (address, length, file offset, running
 * CRC-32) and the blocks from L on. Each bank's data are the image's bytes
 * inside the sectors of its algorithm, cut into blocks of at most 2048
 * bytes aligned to the bank's programming unit and, unless the algorithm
 * programs across sectors, ending at a sector end.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "CRC.h"
#include "PRINTF.h"
#include "SYS.h"
#include "VORDER.h"

namespace {

constexpr uint16_t kFlagMultiSector = 0x0040;  /* one program call may cover several sectors */
// The block table starts directly behind the header, with 16 bytes per block.
constexpr uint32_t kTableOff = VORDER_HEADER_SIZE;
// Limits the alignment to the block size, so one aligned unit still fits in the block buffer.
constexpr uint32_t kMaxAlign = 11;             /* 2048 */

// One object per pass. Write has no default and must be set before use; the two counters must end
// up equal in both passes, because L is worked out from the first.
struct PASS {
  bool     Write;
  uint32_t L = 0;        /* header and table area (write pass) */
  uint32_t NumBlocks = 0;
  uint64_t NumBytes = 0;
  uint32_t Crc = 0;      /* running CRC of the block data */
};

// Owns its area and deletes it on every return path. Creation can fail, so p has to be checked,
// and a copy would delete the same area twice.
struct IMAGE {
  MEMAREA* p = MEMAREA_Create();
  ~IMAGE() { MEMAREA_Delete(p); }
};

void _Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = (uint8_t)(v >> (8 * i));
  }
}

// Together with _Go, a default for callbacks the caller left null, so the code below can call them
// without testing.
void _Nothing(void*, const char*, ...) {}
int _Go(void) { return 1; }

uint8_t _ErasedValue(const FLASH_ALGO& A) {
  return A.Bank.Info.ErasedValueValid != 0 ? (uint8_t)A.Bank.Info.ErasedValue : 0xFF;
}

/* The last address of the sector holding Addr, Addr itself outside every region. */
uint32_t _GetSectorEnd(const FLASH_ALGO& A, uint32_t Addr) {
  // A sector at 0x08004000 of 0x4000 bytes gives 0x08007FFF. A failed search and a size of 0 both
  // fall back to Addr.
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
    // Finds the smallest power of 2 that is not below P: 24 gives A = 5, that is 32, and the
    // message.
    while (A < 31 && (1u << A) < P) {
      ++A;
    }
    if ((1u << A) != P) {
      I.pfInfo(I.pContext, "Flash bank @ specifies non power of 2 as MinAlign. Rounding up to next power of 2");
    }
  }
  // Reached with a page size of 0 and also of 1; both leave the choice to the description's page
  // size, or to 2048 without one.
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

// The shape of the function in API slot 1; it gets a writable buffer, and a negative result aborts
// the file.
typedef int PREPARE_FUNC(uint32_t Addr, uint32_t NumBytes, void* pData);

int _AddBlocks(const VORDER_DAT_INFO& I, const VORDER_DAT_BANK& B, MEMAREA* pData, unsigned A, PASS& P) {
  std::unique_ptr<uint8_t[]> pBuf(new (std::nothrow) uint8_t[VORDER_BLOCK_SIZE]);
  if (!pBuf) {
    I.pfError(I.pContext, "Failed to allocate %d bytes.", (int)VORDER_BLOCK_SIZE);
    return -1;
  }
  const FLASH_ALGO& Algo = *B.pAlgo;
  const ALGO_INFO* pA = Algo.Bank.Info.pAlgoInfo;
  bool PerSector = pA == nullptr || (pA->Flags & kFlagMultiSector) == 0;
  uint8_t Fill = _ErasedValue(Algo);
  // The addresses are 64 bits wide so that a block ending at 0xFFFFFFFF moves Addr past Last
  // instead of wrapping to 0.
  uint64_t Addr = MEMAREA_GetStartAddr(pData);
  uint64_t Last = MEMAREA_GetEndAddr(pData);
  // One byte less than the alignment unit: A = 8 gives 255.
  uint64_t MaxGap = (1ull << A) - 1;
  while (Addr <= Last) {
    uint64_t BlockAddr = 0;
    uint64_t Len = MEMAREA_GetNextBlock(pData, Addr, Last, MaxGap, Fill, pBuf.get(), nullptr, &BlockAddr,
                                        VORDER_BLOCK_SIZE, A, A);
    // Without this exit an empty result would leave Addr where it is and the loop would not end.
    if (Len == 0) {
      break;
    }
    if (PerSector) {
      uint32_t End = _GetSectorEnd(Algo, (uint32_t)BlockAddr);
      // A block that crosses the sector end is fetched again with End as the limit: 0x800 bytes at
      // 0x08003C00 in a sector ending at 0x08003FFF shrink to 0x400. The second condition avoids a
      // request that ends before it starts.
      if (BlockAddr + Len - 1 > End && End >= Addr) {
        Len = MEMAREA_GetNextBlock(pData, Addr, End, MaxGap, Fill, pBuf.get(), nullptr, &BlockAddr, VORDER_BLOCK_SIZE,
                                   A, A);
        if (BlockAddr + Len - 1 > End && End >= BlockAddr) {
          Len = End - BlockAddr + 1;  /* the alignment reached past the sector: cut at its end */
        }
      }
    }
    if (P.Write) {
      I.pfInfo(I.pContext, "Preparing DAT file range: 0x%.8X - 0x%.8X (%d bytes).", (uint32_t)BlockAddr,
               (uint32_t)(BlockAddr + Len - 1), (int)Len);
      if (Algo.AlgoType >= 1 && Algo.AlgoType <= 4 && pA != nullptr && pA->pAPI != nullptr &&
          pA->pAPI->apSlot[1] != nullptr) {
        auto pf = reinterpret_cast<PREPARE_FUNC*>(pA->pAPI->apSlot[1]);
        // Runs before the write and the CRC, so both work on the prepared bytes.
        if (pf((uint32_t)BlockAddr, (uint32_t)Len, pBuf.get()) < 0) {
          I.pfError(I.pContext, "Preparing DAT file failed.");
          return -1;
        }
      }
      // The data follow the table area without gaps, in the order the blocks are found.
      uint32_t Off = P.L + (uint32_t)P.NumBytes;
      if (DYNBUFFER_Write(I.pBuf, Off, pBuf.get(), (uint32_t)Len) != 0) {
        I.pfError(I.pContext, "Failed to write DAT file contents to buffer.");
        return -1;
      }
      // Each record stores the CRC over all block data up to and including its own block, not over
      // that block alone.
      P.Crc = CRC_Calc32(pBuf.get(), (uint32_t)Len, P.Crc);
      uint8_t abRec[16];
      _Put32(abRec, (uint32_t)BlockAddr);
      _Put32(abRec + 4, (uint32_t)Len);
      _Put32(abRec + 8, Off);
      _Put32(abRec + 12, P.Crc);
      if (DYNBUFFER_Write(I.pBuf, kTableOff + 16 * P.NumBlocks, abRec, sizeof(abRec)) != 0) {
        I.pfError(I.pContext, "Failed to write DAT file contents to buffer.");
        return -1;
      }
    }
    P.NumBlocks += 1;
    P.NumBytes += Len;
    // Stops 1 MiB short of 4 GiB, because file offsets are 32 bits wide.
    if (P.NumBytes > 0xFFFFFFFFull - 0x100000) {
      I.pfError(I.pContext, "Failed to write DAT file contents to buffer.");
      return -1;
    }
    // Continues from BlockAddr, not from the old Addr, since the block may have started elsewhere.
    Addr = BlockAddr + Len;
  }
  return 0;
}

int _AddBank(const VORDER_DAT_INFO& I, const VORDER_DAT_BANK& B, PASS& P) {
  // Mask collects the algorithm's sectors, and Data receives the part of the image that lies
  // inside them.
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
  if (MEMAREA_GetNumRanges(Data.p) == 0) {
    return 0;
  }
  uint32_t SNLen = I.SNLen < 64 ? I.SNLen : 64;
  // The serial number must lie completely inside the bank; the 64-bit sum keeps an address near
  // 0xFFFFFFFF from wrapping past the test.
  if (I.ProgramSN != 0 && SNLen != 0 && I.SNAddr >= B.First && I.SNAddr <= B.Last &&
      (uint64_t)I.SNAddr + SNLen - 1 <= B.Last) {
    for (uint32_t a = I.SNAddr; a < I.SNAddr + SNLen; ++a) {
      // Only bytes the image lacks are filled with the erased value, so the blocks cover the
      // serial number without changing existing data.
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
    // Asked before each bank in both passes; a 0 cancels the whole file, not just this bank.
    if (I.pfContinue() == 0) {
      return -1;
    }
    if (B.Disabled != 0) {
      // Reported in the counting pass only, so the warning appears once.
      if (!P.Write) {
        I.pfInfo(I.pContext, "WARNING: Flash bank %d disabled, skipped.", (int)i);
      }
      continue;
    }
    if (B.pAlgo == nullptr || MEMAREA_HasDataInRange(I.pImage, B.First, B.Last) == 0) {
      continue;
    }
    if (_AddBank(I, B, P) < 0) {
      return -1;
    }
  }
  return 0;
}

}  // namespace

int VORDER_DAT_Write(const VORDER_DAT_INFO* pInfo) {
  // A local copy, so the default callbacks do not end up in the caller's structure.
  VORDER_DAT_INFO I = *pInfo;
  I.pfContinue = I.pfContinue != nullptr ? I.pfContinue : _Go;
  I.pfInfo = I.pfInfo != nullptr ? I.pfInfo : _Nothing;
  I.pfError = I.pfError != nullptr ? I.pfError : _Nothing;
  if (I.pBuf == nullptr || I.pImage == nullptr) {
    return -1;
  }
  DYNBUFFER_Reset(I.pBuf);
  PASS Count;
  Count.Write = false;
  if (_AddBanks(I, Count) < 0) {
    return -1;
  }
  // Rounds the table area up to whole blocks: with a block size of 2048, 111 blocks give 4095 /
  // 2048 = 1 and L = 2048, while 112 blocks give 4111 / 2048 = 2 and L = 4096.
  uint32_t L = ((16u * Count.NumBlocks + 2319u) / VORDER_BLOCK_SIZE) * VORDER_BLOCK_SIZE;
  // Zeroes the whole area first, so header and table bytes that are not written later still have a
  // defined value for the CRC.
  if (DYNBUFFER_Fill(I.pBuf, 0, 0, L) != 0) {
    I.pfError(I.pContext, "Failed to write DAT file contents to buffer.");
    return -1;
  }
  SYS_TIME T;
  SYS_GetLocalTime(&T);
  char acHeader[VORDER_OFF_LENGTH];
  int n = PRINTF_Snprintf(acHeader, sizeof(acHeader), "Vorder Data File V1.0 - Generated %.4d-%.2d-%.2d %.2d:%.2d with %s",
                          T.Year, T.Month, T.Day, T.Hour, T.Minute, I.sVersion != nullptr ? I.sVersion : "");
  // Snprintf may return the length it would have needed, so n is cut back to the characters that
  // are really in acHeader.
  n = n < (int)sizeof(acHeader) ? n : (int)sizeof(acHeader) - 1;
  if (DYNBUFFER_Write(I.pBuf, 0, acHeader, (uint32_t)n) != 0) {
    return -1;
  }
  PASS Write;
  Write.Write = true;
  Write.L = L;
  if (_AddBanks(I, Write) < 0) {
    return -1;
  }
  // If the passes differed, L would no longer fit the number of table entries.
  if (Write.NumBlocks != Count.NumBlocks || Write.NumBytes != Count.NumBytes) {
    I.pfError(I.pContext, "Failed to write DAT file contents to buffer.");
    return -1;
  }
  // Must follow the write pass, which fills the table. The CRC covers the header text and then the
  // table area up to L, leaving out the bytes from VORDER_OFF_LENGTH to VORDER_HEADER_SIZE, where
  // length and CRC are written afterwards.
  uint32_t Crc = CRC_Calc32(I.pBuf->pData, VORDER_OFF_LENGTH, 0);
  Crc = CRC_Calc32(I.pBuf->pData + VORDER_HEADER_SIZE, L - VORDER_HEADER_SIZE, Crc);
  uint8_t ab[8];
  _Put32(ab, L);
  _Put32(ab + 4, Crc);
  return DYNBUFFER_Write(I.pBuf, VORDER_OFF_LENGTH, ab, 8) != 0 ? -1 : 0;
}
