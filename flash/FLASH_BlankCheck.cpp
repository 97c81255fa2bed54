/*
 * Blank checks of address ranges (the algorithm's own function or a read
 * and compare here), reading the target, and reading a range back into a
 * memory image with its blank parts as fills. Blocks of 128 KB; every
 * answer names what was really found: a range that could not be checked
 * is never answered blank.
 */
#include <cstdlib>
#include <vector>

#include "APP.h"
#include "FLASH_ENGINE.h"
#include "PROGRESS.h"
#include "ZELVO_API.h"

namespace {

// Looks up an optional function of the loaded algorithm. Null means that the table has no lookup
// or the algorithm does not offer the function, and callers then take another way. The table
// itself must exist.
template <typename T>
T* _Func(FLASH_ALGO* pAlgo, FLASH_OP_CONTEXT* pCtx, uint32_t Id) {
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  return pOps->pfGetFunc != nullptr ? reinterpret_cast<T*>(pOps->pfGetFunc(pCtx, Id)) : nullptr;
}

/* What every check asks first: -1 with the range's length to go on, else
 * the answer (cancelled before it began; not blank with the error when the
 * range runs past 0xFFFFFFFF). */
int _Begin(uint32_t First, uint32_t Last, uint64_t* pLen) {
  if (PROGRESS_IsCanceled(FLASH_GetProgressInst()) == 1) {
    return FLASH_BLANK_CANCELED;
  }
  // A range that wrapped shows up as Last below First: 0xFFFFFFF0 plus 0x20 bytes ends at
  // 0x0000000F. The length is kept in 64 bits because 0 to 0xFFFFFFFF is 0x100000000 bytes.
  if (Last < First) {
    APP_ErrorOut("Blank check range exceeds the 32-bit address space.");
    return FLASH_BLANK_NO;
  }
  *pLen = (uint64_t)Last - First + 1;
  return -1;
}

/* Blank checks and read back run outside the flash phases: the dialog's value directly. */
void _Advance(uint32_t NumBytes) { PROGRESS_Advance(FLASH_GetProgressInst(), (int)NumBytes); }

}  // namespace

// Chooses the way to check: skipped when the algorithm's flags rule a check out, the algorithm's
// own function when it has one, else read and compare. Callers must treat FLASH_BLANK_SKIPPED as
// unknown, not as blank.
int FLASH_CheckBlank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t First, uint32_t Last, uint8_t Expected,
                     uint32_t* pNonBlankAddr, uint8_t* pValue, int Advance) {
  // Preset to the start of the range, so the address is defined even for answers that find no
  // particular byte.
  if (pNonBlankAddr != nullptr) {
    *pNonBlankAddr = First;
  }
  const ALGO_INFO* pInfo = pAlgo->Bank.Info.pAlgoInfo;
  if (pInfo != nullptr && (pInfo->Flags & FLASH_ALGO_FLAG_NO_BLANK_CHECK) != 0) {
    APP_LogOut("WARNING: Blank check not supported for this flash bank, skipped");
    return FLASH_BLANK_SKIPPED;
  }
  if (_Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_BLANK_CHECK) != nullptr) {
    return FLASH_CheckBlankNative(pCtx, pAlgo, First, Last, Expected, pNonBlankAddr, pValue, Advance);
  }
  return FLASH_CheckBlankByRead(pCtx, pAlgo, First, Last, Expected, pNonBlankAddr, pValue, Advance);
}

// Runs the algorithm's own check block by block and stops at the first block that is not blank. A
// failing call is answered as not blank together with an error.
int FLASH_CheckBlankNative(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t First, uint32_t Last, uint8_t Expected,
                           uint32_t* pNonBlankAddr, uint8_t* pValue, int Advance) {
  uint64_t Len = 0;
  int Early = _Begin(First, Last, &Len);
  if (Early >= 0) {
    return Early;
  }
  FLASH_OPT_FUNC* pf = _Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_BLANK_CHECK);
  uint64_t Addr = First;
  // Kept in 64 bits: for a range that ends at 0xFFFFFFFF this is 0x100000000, which a 32-bit end
  // would turn into 0, and the loop would never run.
  uint64_t End = (uint64_t)First + Len;
  while (Addr < End) {
    uint64_t n = End - Addr < FLASH_CHECK_BLOCK_SIZE ? End - Addr : FLASH_CHECK_BLOCK_SIZE;
    // The function gets whole words, so 5 bytes become 8 and up to three bytes past Last may be
    // checked too. The test below catches a rounded block that runs over the address space.
    uint64_t Rounded = (n + 3) & ~(uint64_t)3;
    if (Addr + Rounded - 1 > 0xFFFFFFFFu) {
      APP_ErrorOut("Blank check range exceeds the 32-bit address space.");
      return FLASH_BLANK_NO;
    }
    APP_LogOutf("Blank checking 0x%.8X - 0x%.8X", (uint32_t)Addr, (uint32_t)(Addr + Rounded - 1));
    if (pf == nullptr) {
      APP_LogOutf("Blank check not available for 0x%.8X (flash bank @ 0x%.8X) - Skipped.", (uint32_t)Addr,
                  pAlgo->Bank.Info.BaseAddr);
      return FLASH_BLANK_SKIPPED;
    }
    uint32_t Rest = 0;
    uint32_t Value = 0;
    FLASH_BLANK_PARA Para = {&Rest, &Value, (uint32_t)Addr, (uint32_t)Rounded, Expected};
    if (pf(pCtx, &Para) < 0) {
      APP_ErrorOut("Error while blank checking.");
      return FLASH_BLANK_NO;
    }
    // Rest counts the bytes from the first one that is not blank to the block's end. With Addr
    // 0x1000, Rounded 0x100 and Rest 0x40 the address is 0x10C0. When Rest is the whole block, the
    // address is the block's start.
    if (Rest != 0) {
      if (pNonBlankAddr != nullptr) {
        *pNonBlankAddr = (uint32_t)(Addr + Rounded - Rest);
      }
      if (pValue != nullptr) {
        *pValue = (uint8_t)Value;
      }
      return FLASH_BLANK_NO;
    }
    if (Advance != 0) {
      _Advance((uint32_t)Rounded);
    }
    Addr += Rounded;
  }
  return FLASH_BLANK_YES;
}

// Reads each block and compares it byte by byte, so unlike the native check it needs no rounding
// and names the exact address and value. Cancellation is asked for only once, before the first
// block.
int FLASH_CheckBlankByRead(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t First, uint32_t Last, uint8_t Expected,
                           uint32_t* pNonBlankAddr, uint8_t* pValue, int Advance) {
  uint64_t Len = 0;
  int Early = _Begin(First, Last, &Len);
  if (Early >= 0) {
    return Early;
  }
  std::vector<uint8_t> aBuf(FLASH_CHECK_BLOCK_SIZE);
  uint64_t Addr = First;
  uint64_t End = (uint64_t)First + Len;
  while (Addr < End) {
    uint32_t n = (uint32_t)(End - Addr < FLASH_CHECK_BLOCK_SIZE ? End - Addr : FLASH_CHECK_BLOCK_SIZE);
    if (FLASH_ReadTarget(pCtx, pAlgo, (uint32_t)Addr, n, aBuf.data()) != 0) {
      /* what was not read is not known to be blank */
      APP_ErrorOutf("Failed to read memory (0x%.2X bytes @ address 0x%.8X)", n, (uint32_t)Addr);
      if (pNonBlankAddr != nullptr) {
        *pNonBlankAddr = (uint32_t)Addr;
      }
      return FLASH_BLANK_NO;
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (aBuf[i] != Expected) {
        if (pNonBlankAddr != nullptr) {
          *pNonBlankAddr = (uint32_t)Addr + i;
        }
        if (pValue != nullptr) {
          *pValue = aBuf[i];
        }
        return FLASH_BLANK_NO;
      }
    }
    if (Advance != 0) {
      _Advance(n);
    }
    Addr += n;
  }
  return FLASH_BLANK_YES;
}

// Reads through the algorithm's read function if there is one, else straight through
// VEZOREVI_ReadMem. Callers take any result other than 0 as failure.
int FLASH_ReadTarget(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t Addr, uint32_t NumBytes, void* pBuffer) {
  FLASH_OPT_FUNC* pf = _Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_READ);
  if (pf != nullptr) {
    FLASH_READ_PARA Para = {pBuffer, Addr, NumBytes};
    return pf(pCtx, &Para);
  }
  uint32_t Type = pAlgo->AlgoType;
  const ALGO_INFO* pInfo = pAlgo->Bank.Info.pAlgoInfo;
  if (Type >= 1 && Type <= 4 && pInfo != nullptr) {
    ALGO_LIB_ADDR_HOOK_FUNC* pfHook = FLASH_ApiLibAddrHook(pInfo->pAPI);
    // The hook receives a pointer to Addr and may change it, so it has to run before the direct
    // read that uses the address.
    if (pfHook != nullptr) {
      pfHook(pAlgo->Bank.Info.BaseAddr, &Addr, nullptr, 0);
    }
  }
  return VEZOREVI_ReadMem(Addr, NumBytes, pBuffer);
}

// Alternates between blank check and read: a blank stretch becomes a fill, then one block from the
// first byte that is not blank is read as data, and the rest is checked again. On an error or
// cancellation it returns early, and pDest keeps what was added so far.
void FLASH_ReadBackRange(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pDest, uint32_t First, uint32_t Last) {
  // Both ends are widened to whole words: 0x1002 to 0x1005 is read as 0x1000 to 0x1007, with End
  // at 0x1008.
  uint64_t Addr = First & ~3u;
  uint64_t End = ((uint64_t)Last | 3u) + 1;  /* one past the last byte */
  const FLASH_FLASH_INFO& Info = pAlgo->Bank.Info;
  std::vector<uint8_t> aBuf(FLASH_CHECK_BLOCK_SIZE);
  while (Addr < End && TARGET_CheckContinue() != 0) {
    // Stays at Addr when the erased value is unknown or the check was skipped. No fill is then
    // made and the block is read as plain data.
    uint64_t Next = Addr;  /* where data that is not blank may begin */
    if (Info.ErasedValueValid != 0) {
      uint32_t NonBlank = (uint32_t)Addr;
      int b = FLASH_CheckBlank(pCtx, pAlgo, (uint32_t)Addr, (uint32_t)(End - 1), (uint8_t)Info.ErasedValue,
                               &NonBlank, nullptr, 1);
      if (APP_HasError() != 0 || b == FLASH_BLANK_CANCELED) {
        return;
      }
      // The check covered everything up to End, so one fill completes the range.
      if (b == FLASH_BLANK_YES) {
        MEMAREA_AddFill(pDest, Addr, End - Addr, (uint8_t)Info.ErasedValue);
        return;
      }
      if (b == FLASH_BLANK_NO) {
        Next = NonBlank;
      }
    }
    // Everything before Next was found blank. With Addr 0x1000 and Next 0x2340 this fills 0x1340
    // bytes, and reading starts at 0x2340.
    if (Next > Addr) {
      MEMAREA_AddFill(pDest, Addr, Next - Addr, (uint8_t)Info.ErasedValue);
      Addr = Next;
      if (Addr >= End) {
        return;
      }
    }
    uint64_t n = End - Addr < FLASH_CHECK_BLOCK_SIZE ? End - Addr : FLASH_CHECK_BLOCK_SIZE;
    // After a fill Addr can sit inside a word. From 0x1003 a 128 KB block would end at 0x21003; it
    // is cut to 0x21000, n becomes 0x1FFFD, and the next pass starts on a word.
    if (Addr + n < End) {
      n = ((Addr + n) & ~(uint64_t)3) - Addr;  /* a block before the end ends on a word */
      if (n == 0) {
        n = End - Addr < 4 ? End - Addr : 4;
      }
    }
    if (FLASH_ReadTarget(pCtx, pAlgo, (uint32_t)Addr, (uint32_t)n, aBuf.data()) != 0) {
      APP_ErrorOutf("Failed to read memory (0x%.2X bytes @ address 0x%.8X)", (uint32_t)n, (uint32_t)Addr);
      return;
    }
    MEMAREA_AddData(pDest, Addr, n, aBuf.data());
    _Advance((uint32_t)n);
    Addr += n;
  }
}
