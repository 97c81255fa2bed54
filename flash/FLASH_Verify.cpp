/*
 * Verifying the sector runs of one bank: by the algorithm's native verify
 * function, or by CRC (the algorithm's CRC function or a read back). The
 * CRCs of the target and of the expected data run across all blocks and
 * banks of one request; the first block whose CRCs differ records the
 * first differing byte.
 */
#include <cstdlib>
#include <cstring>

#include "APP.h"
#include "CRC.h"
#include "FLASH_ENGINE.h"
#include "PRINTF.h"

namespace {

// Compares flash contents with the expected data and tells where they first differ.
// FLASH_VerifyRuns hands each run to FLASH_VerifyRange, which picks the native function or
// FLASH_VerifyCRC; the latter works block by block through FLASH_CompareCRC and asks
// FLASH_FindMismatch for the address. The request record carries both running CRCs and the
// mismatch between calls and is not reset here, so the caller must set it up before the first
// bank. Differing CRCs do not stop the work; they are judged once all runs are through.
const uint32_t kPolynomial = 0xEDB88320u;

// Null when the algorithm has no lookup function or does not offer the Id. T must be the type that
// belongs to the Id, as the cast is unchecked.
template <typename T>
T* _Func(FLASH_ALGO* pAlgo, FLASH_OP_CONTEXT* pCtx, uint32_t Id) {
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  return pOps->pfGetFunc != nullptr ? reinterpret_cast<T*>(pOps->pfGetFunc(pCtx, Id)) : nullptr;
}

// Called before flash is read back, so that an algorithm offering a wait function can finish what
// it has running.
void _Wait(FLASH_ALGO* pAlgo, FLASH_OP_CONTEXT* pCtx) {
  FLASH_OPT_FUNC* pf = _Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_WAIT);
  if (pf != nullptr) {
    pf(pCtx, nullptr);
  }
}

void _ReadError(uint32_t NumBytes, uint32_t Addr) {
  APP_ErrorOutf("Failed to read memory (0x%.2X bytes @ address 0x%.8X)", NumBytes, Addr);
}

bool _IsAll(const uint8_t* p, uint32_t n, uint8_t v) {
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i] != v) {
      return false;
    }
  }
  return true;
}

/* A range the algorithm's own verify found equal to the expected data holds
 * exactly that data: both running CRCs continue over it, so the request's
 * CRC covers this range as it covers the ranges verified by CRC. */
void _ContinueCRCs(FLASH_OP_PARAMS* pReq, MEMAREA* pData, uint32_t Addr, uint32_t NumBytes, uint8_t Fill) {
  // Works in pieces of at most 4096 bytes, so 10000 bytes are taken as 4096, 4096 and 1808. Gaps
  // in the expected data read as Fill.
  uint8_t ac[4096];
  for (uint32_t Done = 0; Done < NumBytes;) {
    uint32_t n = NumBytes - Done < sizeof(ac) ? NumBytes - Done : (uint32_t)sizeof(ac);
    MEMAREA_Read(pData, Addr + Done, n, ac, Fill);
    // Both CRCs take in the same bytes, so equal values stay equal, and values that already differ
    // from an earlier range stay different.
    pReq->CRCTarget = CRC_Calc(ac, n, pReq->CRCTarget, kPolynomial);
    pReq->CRCExpected = CRC_Calc(ac, n, pReq->CRCExpected, kPolynomial);
    Done += n;
  }
}

}  // namespace

int FLASH_VerifyRuns(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pData,
                     FLASH_SECTOR_RUN_LIST* pList, int VerifyType) {
  APP_LogOut("Start of verifying flash");
  pCtx->Kind = FLASH_KIND_VERIFY;
  FLASH_SetPhaseRange(FLASH_STAGE_VERIFY, 0, (int)FLASH_GetSectorRunsSize(pList));
  FLASH_StartProgress("Verifying target memory...", 1, 0);
  for (uint32_t i = 0; i < pList->NumRuns && TARGET_CheckContinue() != 0; ++i) {
    const FLASH_SECTOR_RUN& Run = pList->paRuns[i];
    // A nonzero result means that the check failed or could not be carried out. Differing CRCs
    // still return 0 here and are found by the comparison after the loop.
    if (FLASH_VerifyRange(pCtx, pAlgo, pReq, pData, Run.Addr, Run.SectorSize * Run.NumSectors, VerifyType) != 0) {
      APP_LogOut("End of verifying flash");
      return -4;
    }
  }
  int r = 0;
  // MismatchAddr was recorded at the first differing block, while the CRCs printed for type 1
  // cover everything verified so far in the request.
  if (pReq->CRCTarget != pReq->CRCExpected) {
    if (VerifyType == 1) {
      APP_ErrorOutf("Verification failed @ address 0x%.8X (CRC: 0x%.8X, Expected: 0x%.8X)", pReq->MismatchAddr,
                    pReq->CRCTarget, pReq->CRCExpected);
    } else {
      APP_ErrorOutf("Verification failed @ address 0x%.8X", pReq->MismatchAddr);
    }
    r = -4;
  }
  APP_LogOut("End of verifying flash");
  return r;
}

int FLASH_VerifyRange(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pData, uint32_t Addr,
                      uint32_t NumBytes, int VerifyType) {
  // The native function takes precedence whatever VerifyType says. It yields no CRC, so the
  // running CRCs are continued by hand after a success.
  if (_Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_VERIFY) != nullptr) {
    APP_LogOut("Using the native verify function of the flash algorithm");
    int r = FLASH_VerifyNative(pCtx, pAlgo, pData, Addr, NumBytes);
    if (r == 0) {
      _ContinueCRCs(pReq, pData, Addr, NumBytes, (uint8_t)pAlgo->Bank.Info.ErasedValue);
    }
    return r;
  }
  return FLASH_VerifyCRC(pCtx, pAlgo, pReq, pData, Addr, NumBytes, VerifyType);
}

int FLASH_VerifyNative(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pData, uint32_t Addr, uint32_t NumBytes) {
  uint32_t BlockSize = FLASH_GetVerifyBlockSize();
  uint8_t* pBuf = static_cast<uint8_t*>(std::malloc(BlockSize));
  if (pBuf == nullptr) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)BlockSize);
    return -1;
  }
  FLASH_OPT_FUNC* pf = _Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_VERIFY);
  int r = 0;
  uint32_t Done = 0;
  while (Done < NumBytes && r == 0) {
    uint32_t n = NumBytes - Done < BlockSize ? NumBytes - Done : BlockSize;
    // Addresses without data are expected to be erased, so the buffer is filled with the bank's
    // erased value there.
    MEMAREA_Read(pData, Addr + Done, n, pBuf, (uint8_t)pAlgo->Bank.Info.ErasedValue);
    // The record points into pBuf, which the next block overwrites; the verify function must be
    // done with it on return.
    FLASH_VERIFY_PARA Para = {pBuf, Addr + Done, n};
    if (pf(pCtx, &Para) != 0) {
      APP_ErrorOutf("Failed to verify @ address 0x%.8X", Para.Addr);
      r = -1;
    }
    Done += n;
    if (TARGET_CheckContinue() == 0) {
      break;
    }
  }
  std::free(pBuf);
  return r;
}

int FLASH_VerifyCRC(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pData, uint32_t Addr,
                    uint32_t NumBytes, int VerifyType) {
  uint32_t BlockSize = FLASH_GetVerifyBlockSize();
  uint8_t* pBuf = static_cast<uint8_t*>(std::malloc(BlockSize));
  if (pBuf == nullptr) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)BlockSize);
    return -1;
  }
  bool HasAlgoCRC = _Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_CRC) != nullptr;
  // The request's running CRCs enter as start values, which chains this range to those before it.
  FLASH_CRC_ITEM Target = {0, 0, pReq->CRCTarget};
  FLASH_CRC_ITEM Expected = {0, 0, pReq->CRCExpected};
  int r = 0;
  uint32_t Done = 0;
  while (Done < NumBytes) {
    uint32_t a = Addr + Done;
    uint32_t n = NumBytes - Done < BlockSize ? NumBytes - Done : BlockSize;
    MEMAREA_Read(pData, a, n, pBuf, (uint8_t)pAlgo->Bank.Info.ErasedValue);
    // The algorithm's CRC function is used for blocks of at least 16 bytes with even address and
    // even length. A 10-byte tail or a block at an odd address is read back instead, as is
    // everything for type 2.
    bool ReadBack = n < 16 || (a & 1) != 0 || (n & 1) != 0 || VerifyType == 2 || !HasAlgoCRC;
    int Mode = ReadBack ? FLASH_CMP_READ_BACK : FLASH_CMP_ALGO_CRC;
    if (FLASH_CompareCRC(pCtx, pAlgo, &Target, &Expected, pBuf, a, n, 1, Mode, kPolynomial) != 0) {
      APP_ErrorOutf("Failed to verify @ address 0x%.8X", a);
      r = -1;
      break;
    }
    // Once the CRCs differ, the following blocks normally differ too because they are chained; the
    // flag keeps the first address and avoids searching again.
    if (Target.CRC != Expected.CRC && pReq->Mismatch == 0) {
      pReq->Mismatch = -1;
      uint32_t At = 0;
      int m = FLASH_FindMismatch(pCtx, pAlgo, pBuf, a, n, &At);
      // 0xFFFFFFFF records that the CRCs differed although the read back matched; 0 records that
      // the read back itself failed.
      pReq->MismatchAddr = m == 1 ? At : (m == 0 ? 0xFFFFFFFFu : 0);
    }
    // Each block's CRC is the start value of the next, so the result equals one CRC over the whole
    // range.
    Target.StartValue = Target.CRC;
    Expected.StartValue = Expected.CRC;
    Done += n;
    if (TARGET_CheckContinue() == 0) {
      break;
    }
  }
  // The start values are written back, not the CRC fields: after a failed compare they still hold
  // the state of the last completed block.
  pReq->CRCTarget = Target.StartValue;
  pReq->CRCExpected = Expected.StartValue;
  std::free(pBuf);
  return r;
}

// The flag FLASH_CRC_SIZE_ITEMS in Size selects Count separate items, each with a CRC starting at
// 0; without it there is a single block that continues from StartValue. Returns 0 when CRCs were
// delivered, even if they differ, so callers must compare them.
int FLASH_CompareCRC(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_CRC_ITEM* pTarget, FLASH_CRC_ITEM* pExpected,
                     const void* pExpectedData, uint32_t Addr, uint32_t Size, uint32_t Count, int Mode,
                     uint32_t Polynomial) {
  if ((Size & FLASH_CRC_SIZE_ITEMS) == 0) {
    Count = 1;
  }
  uint32_t BlockSize = Size & ~FLASH_CRC_SIZE_ITEMS;
  if ((Mode & (FLASH_CMP_ALGO_CRC | FLASH_CMP_MULTI)) != 0) {
    // Size is passed with its flag still set, so the algorithm can tell separate items from one
    // chained block.
    FLASH_CRC_PARA Para = {pTarget, pExpected, pExpectedData, Addr, Size, Count, Polynomial};
    FLASH_OPT_FUNC* pf = nullptr;
    if ((Mode & FLASH_CMP_MULTI) != 0) {
      pf = _Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_CHECKSUM);
    }
    // A multi request falls back to the plain CRC function when there is no checksum function. A
    // negative result from either one leads on to the read back, if Mode allows it.
    if (pf == nullptr) {
      pf = _Func<FLASH_OPT_FUNC>(pAlgo, pCtx, FLASH_FUNC_CRC);
    }
    if (pf != nullptr && pf(pCtx, &Para) >= 0) {
      return 0;
    }
  }
  if ((Mode & FLASH_CMP_READ_BACK) == 0) {
    // Without a read back there is nothing to compare, so each pair gets two values that cannot
    // match. The caller then treats the block as different and looks for the address.
    for (uint32_t i = 0; i < Count; ++i) {
      pTarget[i].CRC = 0;
      pExpected[i].CRC = 0xFFFFFFFFu;
    }
    return 0;
  }
  uint8_t* pBuf = static_cast<uint8_t*>(std::malloc(BlockSize != 0 ? BlockSize : 1));
  if (pBuf == nullptr) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)BlockSize);
    return -1;
  }
  _Wait(pAlgo, pCtx);
  const FLASH_FLASH_INFO& Info = pAlgo->Bank.Info;
  bool Items = (Size & FLASH_CRC_SIZE_ITEMS) != 0;
  const uint8_t* pExp = static_cast<const uint8_t*>(pExpectedData);
  int r = 0;
  for (uint32_t i = 0; i < Count; ++i) {
    uint32_t a = Addr + i * BlockSize;
    char acSize[32], ac[96];
    if (BlockSize > 1024) {
      PRINTF_Snprintf(acSize, sizeof(acSize), "%d KB", (int)(BlockSize / 1024));
    } else {
      PRINTF_Snprintf(acSize, sizeof(acSize), "%d Bytes", (int)BlockSize);
    }
    PRINTF_Snprintf(ac, sizeof(ac), "Verifying range 0x%.8X - 0x%.8X (%s)", a, a + BlockSize - 1, acSize);
    FLASH_OnProgress(FLASH_STAGE_VERIFY, ac, a, 0, 0);
    if (FLASH_ReadTarget(pCtx, pAlgo, a, BlockSize, pBuf) != 0) {
      _ReadError(BlockSize, a);
      r = -1;
      break;
    }
    // Marks a block that reads as erased throughout. This needs a valid erased value for the bank;
    // otherwise the state stays 0.
    pTarget[i].State = (Info.ErasedValueValid != 0 && _IsAll(pBuf, BlockSize, (uint8_t)Info.ErasedValue)) ? 1 : 0;
    pTarget[i].CRC = CRC_Calc(pBuf, BlockSize, Items ? 0 : pTarget[i].StartValue, Polynomial);
    pExpected[i].CRC =
        CRC_Calc(pExp + (size_t)i * BlockSize, BlockSize, Items ? 0 : pExpected[i].StartValue, Polynomial);
    // Progress is counted after the block has been read and its CRCs are ready; the call before
    // the read announces the range with 0 bytes.
    FLASH_OnProgress(FLASH_STAGE_VERIFY, nullptr, a, BlockSize, 0);
    if (TARGET_CheckContinue() == 0) {
      break;
    }
  }
  std::free(pBuf);
  return r;
}

// Returns 1 with the address of the first differing byte, 0 when all bytes match, or -1 when the
// read or the allocation fails. *pMismatchAddr is written just for 1, so the caller presets it.
int FLASH_FindMismatch(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, const void* pExpected, uint32_t Addr,
                       uint32_t NumBytes, uint32_t* pMismatchAddr) {
  uint8_t* pBuf = static_cast<uint8_t*>(std::malloc(NumBytes != 0 ? NumBytes : 1));
  if (pBuf == nullptr) {
    return -1;
  }
  _Wait(pAlgo, pCtx);
  if (FLASH_ReadTarget(pCtx, pAlgo, Addr, NumBytes, pBuf) != 0) {
    _ReadError(NumBytes, Addr);
    std::free(pBuf);
    return -1;
  }
  const uint8_t* pExp = static_cast<const uint8_t*>(pExpected);
  int r = 0;
  for (uint32_t i = 0; i < NumBytes; ++i) {
    if (pBuf[i] != pExp[i]) {
      *pMismatchAddr = Addr + i;
      r = 1;
      break;
    }
  }
  std::free(pBuf);
  return r;
}
