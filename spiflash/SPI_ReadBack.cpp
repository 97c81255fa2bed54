/*
 * Reading the chip back: one descriptor list per block of at most 128 KiB
 * (single lane or the quad form), the read of an address range into an
 * image (optionally leaving long 0xFF runs out), and the read operations
 * of the whole chip, the sectors an image touches and an address range.
 * The fast reads 0x0B and 0x0C both clock 8 dummy bits after the address.
 */
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "APP.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "SETUP_SPI.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SPI_OPS_Internal.h"
#include "TARGET_SPI.h"
#include "ZELVO_API_TYPES.h"

namespace {

// Shortest run of 0xFF that SPI_ReadRangeIntoMemArea leaves out between data; a shorter run stays
// in the image as data, so its ranges don't break up at every few blank bytes.
constexpr uint32_t kSkipBlankRun = 64;

/* The result after the outcome text: kept, or deleted (null) after an error. */
MEMAREA* _KeepOrDelete(MEMAREA* pResult, bool Keep) {
  if (!Keep) {
    MEMAREA_Delete(pResult);
    return nullptr;
  }
  return pResult;
}

}  // namespace

// Stores the pieces between runs of at least MinRun fill bytes. With MinRun 4, the bytes 01 02 FF
// FF FF FF FF 03 give two pieces: 01 02 at Addr and 03 at Addr + 7. False isn't only a failed add:
// it is also the answer for empty data and for data that ends in a dropped run.
bool MEMAREA_AddDataSkipBlank(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const uint8_t* pData, uint32_t MinRun,
                              uint8_t Fill) {
  // A MinRun of 0 would match at the first data byte, where Run is 0, and store the data byte by
  // byte.
  MinRun = MinRun == 0 ? 1 : MinRun;
  while (NumBytes > 0) {
    // Fill at the start of a piece is dropped whatever its length; this also swallows the rest of
    // a run whose first MinRun bytes ended the previous piece.
    while (NumBytes > 0 && *pData == Fill) {
      ++pData;
      ++Addr;
      --NumBytes;
    }
    if (NumBytes == 0) {
      return false;
    }
    uint64_t Run = 0, i = 0;
    for (; i < NumBytes; ++i) {
      // Run counts the fill bytes that end at index i; one other byte sets it back to 0.
      Run = pData[i] == Fill ? Run + 1 : 0;
      if (Run == MinRun) {
        break;
      }
    }
    // No long run is left, so the whole rest goes in, with a shorter run of fill at its end if
    // there is one.
    if (i == NumBytes) {
      return MEMAREA_AddData(pImg, Addr, NumBytes, pData) >= 0;
    }
    // The run occupies the last MinRun bytes up to and including i. In the example i is 5, so Keep
    // is 5 + 1 - 4 = 2. Keep is at least 1, because pData[0] is not fill here.
    const uint64_t Keep = i + 1 - MinRun;
    if (MEMAREA_AddData(pImg, Addr, Keep, pData) < 0) {
      return false;
    }
    pData += i + 1;
    Addr += i + 1;
    NumBytes -= i + 1;
  }
  return false;
}

// Builds up to four descriptors (command, address, optional dummy, data) and runs them as one
// list. NumBytes * 8 is computed in 32 bits, so a block must stay below 512 MiB. The failure is
// reported here; the caller only gets -1.
int SPI_ReadBlock(uint32_t Addr, uint32_t NumBytes, uint8_t* pBuf) {
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  const uint32_t NumAddr = f.NumAddrBytes < 4 ? f.NumAddrBytes : 4;
  uint8_t abAddr[4] = {};
  SPI_StoreAddrBE(abAddr, Addr, NumAddr);
  // Source of the dummy bits in both forms; its 64 bytes are the reason for the limit of 512 bits
  // further down.
  static const uint8_t abDummy[64] = {};
  SPI_CMD_DESC aDesc[4];
  uint32_t n = 0;
  if (f.UseQuadMode == 0) {
    SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, &f.CmdReadData, nullptr, 8, SPI_FLAGS_CMD_1LANE);
    SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, abAddr, nullptr, NumAddr * 8, SPI_FLAGS_NONE);
    if (f.CmdReadData == 0x0B || f.CmdReadData == 0x0C) {
      SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, abDummy, nullptr, 8, SPI_FLAGS_NONE);
    }
    SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, nullptr, pBuf, NumBytes * 8, SPI_FLAGS_END);
  } else {
    const bool CmdQuad = f.RdCmdTransferMode == 2, AddrQuad = f.RdAddrTransferMode == 2;
    SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, &f.CmdReadDataQuad, nullptr, 8,
                    CmdQuad ? 0x202u : 0x102u);
    SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, abAddr, nullptr, NumAddr * 8,
                    AddrQuad ? 0x200u : 0x100u);
    if (f.NumDummyCyclesQuad != 0) {
      // The setting counts clock cycles while a descriptor counts bits: 6 cycles make 24 bits when
      // the address goes over four lanes, but 6 bits on a single lane.
      uint32_t Bits = (uint32_t)f.NumDummyCyclesQuad * (AddrQuad ? 4u : 1u);
      Bits = Bits < 512 ? Bits : 512;
      SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, abDummy, nullptr, Bits, AddrQuad ? 0xA00u : 0x900u);
    }
    SPI_InitCmdDesc(&aDesc[n++], SPI_DESC_TRANSFER, nullptr, 0, nullptr, pBuf, NumBytes * 8, 0x60Cu);
  }
  // A reason for the list as a whole goes first; the result of the first descriptor is looked at
  // only when there is none, and there 1 means success.
  const char* sReason = SPI_ListFailReason(SPI_RunCmdList(aDesc, n));
  if (sReason != nullptr) {
  } else if (aDesc[0].Result == ZELVO_ERR_OUT_OF_MEMORY) {
    sReason = "not enough memory";
  } else if (aDesc[0].Result != 1) {
    sReason = "read error";
  }
  if (sReason != nullptr) {
    APP_ErrorOutf("Failed to read @ address 0x%.8X (%s)", Addr, sReason);
    return -1;
  }
  return 0;
}

// Appends First to Last, both inclusive, to pTarget block by block. It returns nothing: callers
// learn of a failure from the error state of the running operation, and blocks read before an
// error or a cancel stay in pTarget.
void SPI_ReadRangeIntoMemArea(MEMAREA* pTarget, uint32_t First, uint32_t Last) {
  std::unique_ptr<uint8_t[]> pBuf(new (std::nothrow) uint8_t[SPI_READ_BLOCK_SIZE]);
  if (!pBuf) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)SPI_READ_BLOCK_SIZE);
    return;
  }
  // The range is widened to whole 32-bit words: 0x1001 to 0x1005 becomes 0x1000 to 0x1007, so the
  // image can hold up to three bytes more on either side.
  uint64_t Addr = First & ~3u;
  // Addr and End are 64 bits wide so that the loop also ends when Last is 0xFFFFFFFF; a 32-bit
  // Addr would wrap to 0 after the last block.
  const uint64_t End = (uint64_t)(Last | 3u);
  const bool SkipBlank = SETUP_GetSkipBlankAreas() != 0;
  while (Addr <= End && TARGET_CheckContinue() != 0) {
    uint64_t Left = End - Addr + 1;
    const uint32_t Size = (uint32_t)(Left < SPI_READ_BLOCK_SIZE ? Left : SPI_READ_BLOCK_SIZE);
    if (SPI_ReadBlock((uint32_t)Addr, Size, pBuf.get()) != 0) {
      APP_ErrorOutf("Failed to read memory (0x%02X bytes @ address 0x%08X)", Size, (uint32_t)Addr);
      return;
    }
    if (SkipBlank) {
      // Runs are counted anew for each block, so a run across a block boundary is judged as two
      // separate parts.
      MEMAREA_AddDataSkipBlank(pTarget, Addr, Size, pBuf.get(), kSkipBlankRun, 0xFF);
    } else if (MEMAREA_AddData(pTarget, Addr, Size, pBuf.get()) < 0) {
      APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)Size);
      return;
    }
    PROGRESS_Advance(SPI_GetProgress(), (int)Size);
    Addr += Size;
  }
}

/* Reads the ranges of an address-only image (the usable size at most). */
static void _ReadRanges(MEMAREA* pRanges, MEMAREA* pTarget) {
  const uint64_t Usable = SPI__GetUsableSize();
  const int NumRanges = MEMAREA_GetNumRanges(pRanges);
  PROGRESS_SetRange(SPI_GetProgress(), 0, (int)MEMAREA_GetNumBytes(pRanges));
  for (int i = 0; i < NumRanges && TARGET_CheckContinue() != 0; ++i) {
    uint64_t Start = 0, Len = 0;
    MEMAREA_GetRange(pRanges, i, &Start, &Len);
    // An empty range must be skipped before Last is computed, since Start + Len - 1 would wrap for
    // a Start of 0.
    if (Len == 0 || Start >= Usable) {
      continue;
    }
    uint64_t Last = Start + Len - 1;
    // With 0x100000 usable bytes, a range of 0x2000 bytes from 0xFF000 is cut to end at 0xFFFFF.
    Last = Last < Usable ? Last : Usable - 1;
    char ac[96];
    PRINTF_Snprintf(ac, sizeof(ac), "Range %d/%d, 0x%llX - 0x%llX", i + 1, NumRanges, (unsigned long long)Start,
                    (unsigned long long)Last);
    PROGRESS_SetText(SPI_GetProgress(), ac);
    SPI_ReadRangeIntoMemArea(pTarget, (uint32_t)Start, (uint32_t)Last);
  }
}

/* The beginning of the three reads: the operation, its (empty) result and
 * the connection; the failure texts reported. */
static MEMAREA* _BeginRead(const char* sBegin) {
  APP_BeginOperation(sBegin);
  MEMAREA* pResult = MEMAREA_Create();
  if (pResult == nullptr) {
    APP_ErrorOut("Could not read target memory, out of memory.");
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not read target memory, not connected.");
  }
  return pResult;
}

/* The ending of the three reads: the result, or none (freed) after an error or a cancel. */
static MEMAREA* _EndRead(MEMAREA* pResult, SPI_OP_PROGRESS* pOp) {
  SPI__ReportOutcome("Failed to read back target memory.", "Read target memory canceled by user", SPI__ImageText("Target memory read successfully.", pResult).c_str());
  // Taken after the outcome is reported and before the operation is closed, so closing cannot
  // change whether the result is kept.
  const bool Keep = APP_HasError() == 0;
  SPI__CommonEnd(pOp);
  return _KeepOrDelete(pResult, Keep);
}

MEMAREA* TARGET_ReadChip(void) {
  // Zeroed because _EndRead receives it even when no progress was opened.
  SPI_OP_PROGRESS Op = {};
  MEMAREA* pResult = _BeginRead("Reading entire flash chip ...");
  if (APP_HasError() == 0) {
    const uint64_t n = SPI__GetUsableSectors(1);
    std::vector<uint8_t> Sel;
    try {
      // One mark per usable sector, needed only for the run text in the log; the ranges that are
      // read come from SPI_BuildSectorMemArea.
      Sel.assign((size_t)n, 1);
    } catch (const std::bad_alloc&) {
      APP_ErrorOut("Could not read target memory, out of memory.");
    }
    if (APP_HasError() == 0) {
      std::string sRuns;
      const int NumRuns = SPI__DescribeRuns(Sel, &sRuns);
      APP_LogOutf("%d sector%s, %d range%s%s", (int)n, SPI__Plural(n), NumRuns, SPI__Plural(NumRuns), sRuns.c_str());
      std::unique_ptr<MEMAREA, void (*)(MEMAREA*)> pRanges(SPI_BuildSectorMemArea(nullptr, nullptr), MEMAREA_Delete);
      SPI__OpenProgress(&Op, "Reading target memory ...");
      if (pRanges) {
        _ReadRanges(pRanges.get(), pResult);
      } else {
        APP_ErrorOut("Could not read target memory, out of memory.");
      }
    }
  }
  return _EndRead(pResult, &Op);
}

// Reads the whole sectors that pData touches, so the result also covers bytes next to its data. A
// null pData gives no ranges and ends in the error branch.
MEMAREA* TARGET_ReadAffectedSectors(MEMAREA* pData) {
  SPI_OP_PROGRESS Op = {};
  MEMAREA* pResult = _BeginRead("Reading affected sectors ...");
  if (APP_HasError() == 0) {
    uint64_t NumTaken = 0;
    std::unique_ptr<MEMAREA, void (*)(MEMAREA*)> pRanges(
        pData != nullptr ? SPI_BuildSectorMemArea(pData, &NumTaken) : nullptr, MEMAREA_Delete);
    uint64_t SectorSize = 0;
    SPI_GetSectorInfo(0, nullptr, &SectorSize);
    if (!pRanges) {
      APP_ErrorOutf("Failed to allocate %llu bytes of memory", (unsigned long long)SectorSize);
    } else {
      const int NumRanges = MEMAREA_GetNumRanges(pRanges.get());
      std::string sRuns;
      for (int i = 0; i < NumRanges; ++i) {
        uint64_t Start = 0, Len = 0;
        MEMAREA_GetRange(pRanges.get(), i, &Start, &Len);
        // The run text takes an inclusive end address, hence the - 1.
        SPI__AppendRunText(&sRuns, Start, Start + Len - 1);
      }
      APP_LogOutf("%d of %d sectors affected, %d range%s%s", (int)NumTaken, (int)SPI_GetNumSectors(), NumRanges,
                  SPI__Plural(NumRanges), sRuns.c_str());
      SPI__OpenProgress(&Op, "Reading target memory ...");
      _ReadRanges(pRanges.get(), pResult);
    }
  }
  return _EndRead(pResult, &Op);
}

// Both ends are inclusive. With First above Last nothing is read and the image stays empty.
MEMAREA* TARGET_ReadRange(uint32_t First, uint32_t Last) {
  char acBegin[96];
  PRINTF_Snprintf(acBegin, sizeof(acBegin), "Reading target memory (0x%08X - 0x%08X) ...", First, Last);
  SPI_OP_PROGRESS Op = {};
  MEMAREA* pResult = _BeginRead(acBegin);
  if (APP_HasError() == 0 && First <= Last) {
    SPI__OpenProgress(&Op, "Reading target memory ...");
    PROGRESS_SetRange(Op.pProgress, 0, (int)(Last - First + 1));
    char ac[64];
    PRINTF_Snprintf(ac, sizeof(ac), "Range 0x%X - 0x%X", First, Last);
    PROGRESS_SetText(Op.pProgress, ac);
    SPI_ReadRangeIntoMemArea(pResult, First, Last);
  }
  return _EndRead(pResult, &Op);
}

// Fills an image from address 0 with a pattern in which each aligned 32-bit word holds its own
// index, low byte first, so data that ends up at a wrong address can be recognised.
MEMAREA* TARGET_GenerateTestData(uint32_t Size) {
  APP_BeginOperation("Generating test data ...");
  SPI_OP_PROGRESS Op = {};
  MEMAREA* pResult = MEMAREA_Create();
  if (pResult == nullptr) {
    APP_ErrorOut("Could not generate test data, out of memory.");
  } else {
    SPI__OpenProgress(&Op, "Generating test data ...");
    PROGRESS_SetRange(Op.pProgress, 0, (int)Size);
    char ac[64];
    PRINTF_Snprintf(ac, sizeof(ac), "Range %d/%d, 0x%X - 0x%X", 1, 1, 0u, Size - 1);
    PROGRESS_SetText(Op.pProgress, ac);
    std::vector<uint8_t> Chunk(0x10000);
    for (uint32_t Addr = 0; Addr < Size && TARGET_CheckContinue() != 0;) {
      // Comparing the remaining size rather than Addr + 0x10000 avoids a 32-bit overflow for sizes
      // near 4 GiB.
      const uint32_t n = Size - Addr < 0x10000u ? Size - Addr : 0x10000u;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = Addr + i, Word = a / 4;
        // Address 0x1235 lies in word 0x48D at byte 1, so it gets 0x48D >> 8 = 0x04; the four
        // bytes from 0x1234 are 8D 04 00 00.
        Chunk[i] = (uint8_t)(Word >> (8 * (a & 3)));
      }
      if (MEMAREA_AddData(pResult, Addr, n, Chunk.data()) < 0) {
        APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)n);
        break;
      }
      PROGRESS_Advance(Op.pProgress, (int)n);
      Addr += n;
    }
  }
  SPI__ReportOutcome("Failed to generate test data.", "Generation of test data canceled by user", SPI__ImageText("Test data generated successfully.", pResult).c_str());
  const bool Keep = APP_HasError() == 0;
  // Still null when the image could not be created, as the progress is opened only after that.
  if (Op.pProgress != nullptr) {
    GUI_CloseProgress(APP_GetMainWindow(), &Op.pProgress);
  }
  SPI_SetProgress(Op.pOuter);
  APP_EndOperation();  /* no disconnect: nothing was connected */
  return _KeepOrDelete(pResult, Keep);
}
