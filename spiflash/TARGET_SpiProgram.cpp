/*
 * Programming: the fit check against the usable flash, the blank check
 * with its question (an early stop is never "blank"), the erase it may ask
 * for, and the page programming through descriptor lists (single lane or
 * the quad form, blank NOR pages left out) or download jobs.
 */
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "APP.h"
#include "PRINTF.h"
#include "PROJ_SPI.h"
#include "SETUP_SPI.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SPI_OPS_Internal.h"
#include "TARGET_SPI.h"
#include "UTIL.h"

namespace {

// Writes a data image to the flash. An image is first checked against the usable size, then the
// chip is connected, an optional blank check may lead to an erase, and _ProgramImage cuts the
// image into page-aligned blocks of at most 64 KiB. Each block goes to download jobs or to
// _ProgramPages, which packs several pages into one command list. The blank check runs once per
// operation: callers that have dealt with erasing themselves pass SkipBlankCheck to
// TARGET_Program. Errors are kept in the program's error state, which is tested between the steps
// together with the cancel flag.
constexpr uint32_t kProgBufferSize = 0x80000;
// Also the largest page the connect accepts (shift 16), so a block can always hold one whole page.
constexpr uint32_t kMaxBlock = 0x10000;
constexpr uint32_t kMaxPagesPerList = 32;

// Programming NOR flash only clears bits, so writing 0xFF changes nothing and such a page can be
// left out. Other types, such as EEPROM, are overwritten without an erase, so their 0xFF pages
// must be sent.
bool _SkipBlankPages(const SPI_FLASH_PARAMS& f) {
  uint8_t Disable = 0;
  PROJ_GetPerformanceSettings(&Disable);
  return f.FlashType == SPI_FLASH_TYPE_NOR && Disable == 0;
}

/* The page lists of one block; Quad: the separate phases of the quad form. */
int _ProgramPages(const SPI_FLASH_PARAMS& f, uint32_t Addr, uint32_t Len, const uint8_t* pData, bool Quad) {
  const uint32_t PageSize = 1u << f.PageSizeShift;
  // Aims at about 8 KiB of data per list, within 1 to 32 pages: 256-byte pages give 32, 512-byte
  // pages give 16, and 128-byte pages would give 64 but are capped at 32. Pages above 8 KiB divide
  // to 0 and are sent one per list.
  uint32_t PerList = 8192u / PageSize;
  PerList = PerList == 0 ? 1 : (PerList > kMaxPagesPerList ? kMaxPagesPerList : PerList);
  const uint32_t Init = f.SendInitCommands != 0 ? 1 : 0;
  // Must match the number of SPI_InitCmdDesc calls per page below. Single lane has write enable,
  // page write, status read and poll; the quad form splits the page write into command, address
  // and data. A wrong count would leave gaps or overlaps between the pages' descriptors.
  const uint32_t DescPerPage = (Quad ? 6 : 4) + Init;
  const uint32_t NumAddr = f.NumAddrBytes < 4 ? f.NumAddrBytes : 4;
  // Single lane puts opcode and address in front of the data in one buffer: 3 address bytes and a
  // 256-byte page make 260 bytes, or 2080 bits. The quad form keeps the address in AddrBuf, so its
  // page buffer holds data only.
  const uint32_t Head = Quad ? 0 : 1 + NumAddr;
  std::vector<SPI_CMD_DESC> aDesc;
  std::vector<uint8_t> Buf, Status(PerList), AddrBuf(PerList * 4);
  std::vector<uint32_t> PageAddrs(PerList);  /* blank pages left out, a list's pages may have gaps */
  try {
    aDesc.resize((size_t)PerList * DescPerPage);
    Buf.resize((size_t)PerList * (Head + PageSize));
  } catch (const std::bad_alloc&) {
    APP_ErrorOutf("Programming failed @ address 0x%08X (not enough memory)", Addr);
    return -1;
  }
  // Builds a mask for the ready bit and the value it must have. Bit 0 with ready meaning 0 gives
  // mask 0x01 and value 0x00; bit 7 with ready meaning 1 gives 0x80 for both.
  const SPI_POLL_PARAMS Poll = {0, 1u << (f.StatusBitPos & 7u), (uint32_t)(f.StatusIsReadyBit != 0) << (f.StatusBitPos & 7u),
                                SPI_POLL_TIMEOUT};
  const bool Skip = _SkipBlankPages(f);
  uint8_t CmdWrite = f.CmdWritePage;
  uint32_t CmdFlags = 0x102, AddrFlags = 0, DataFlags = 0x0C;
  // Called in quad form without UseQuadMode, the phases stay separate but keep the plain write
  // opcode and the flags set above.
  if (Quad && f.UseQuadMode != 0) {
    CmdWrite = f.CmdWritePageQuad;
    CmdFlags = f.WrCmdTransferMode == 2 ? 0x202 : 0x102;
    AddrFlags = f.WrAddrTransferMode == 2 ? 0x200 : 0x100;
    DataFlags = 0x60C;
  }
  uint32_t NumInList = 0, Sent = 0;
  // Each turn takes a full page from pData, so Addr must be page-aligned and Len a multiple of the
  // page size. A Len of 300 with 256-byte pages would read up to byte 511.
  for (uint32_t Off = 0; Off < Len; Off += PageSize) {
    const uint32_t PageAddr = Addr + Off;
    // A skipped page takes no slot in the list and is not added to Sent.
    if (Skip && UTIL_IsFilled(pData + Off, 0xFF, PageSize) != 0) {
      continue;
    }
    PageAddrs[NumInList] = PageAddr;
    // Nothing is sent until the list runs, so each page of a list needs its own data, address and
    // status slot.
    uint8_t* p = &Buf[(size_t)NumInList * (Head + PageSize)];
    SPI_CMD_DESC* d = &aDesc[(size_t)NumInList * DescPerPage];
    // Repeated for every page, because the chip clears its write enable after each page program.
    SPI_InitCmdDesc(d++, SPI_DESC_TRANSFER, nullptr, 0, &f.CmdWriteEnable, nullptr, 8, SPI_FLAGS_WHOLE_1LANE);
    if (Init != 0) {
      SPI_InitCmdDesc(d++, SPI_DESC_TRANSFER, nullptr, 0, &f.CmdInitPageProg, nullptr, 8, SPI_FLAGS_WHOLE_1LANE);
    }
    if (Quad) {
      uint8_t* pA = &AddrBuf[(size_t)NumInList * 4];
      SPI_StoreAddrBE(pA, PageAddr, NumAddr);
      std::memcpy(p, pData + Off, PageSize);
      SPI_InitCmdDesc(d++, SPI_DESC_TRANSFER, nullptr, 0, &CmdWrite, nullptr, 8, CmdFlags);
      SPI_InitCmdDesc(d++, SPI_DESC_TRANSFER, nullptr, 0, pA, nullptr, NumAddr * 8, AddrFlags);
      SPI_InitCmdDesc(d++, SPI_DESC_TRANSFER, nullptr, 0, p, nullptr, PageSize * 8, DataFlags);
    } else {
      p[0] = f.CmdWritePage;
      SPI_StoreAddrBE(p + 1, PageAddr, NumAddr);
      std::memcpy(p + Head, pData + Off, PageSize);
      SPI_InitCmdDesc(d++, SPI_DESC_TRANSFER, nullptr, 0, p, nullptr, (Head + PageSize) * 8, SPI_FLAGS_WHOLE_1LANE);
    }
    // The status read and poll close each page, so that the next write enable does not reach a
    // chip still busy programming.
    SPI_InitCmdDesc(d++, SPI_DESC_TRANSFER, nullptr, 0, &f.CmdReadStatus, nullptr, 8, SPI_FLAGS_CMD_1LANE);
    SPI_InitCmdDesc(d++, SPI_DESC_POLL, &Poll, sizeof(Poll), nullptr, &Status[NumInList], 8, SPI_FLAGS_END);
    Sent += PageSize;
    // A full list is run at once, and its slots are reused from 0 only after that. Forty non-blank
    // pages at 32 per list give one full list here and a last one of 8 after the loop.
    if (++NumInList == PerList) {
      if (SPI_ExecProgCmdListAt(aDesc.data(), NumInList, DescPerPage, PageAddrs.data()) != 0) {
        return -1;
      }
      NumInList = 0;
    }
  }
  if (NumInList > 0 && SPI_ExecProgCmdListAt(aDesc.data(), NumInList, DescPerPage, PageAddrs.data()) != 0) {
    return -1;
  }
  // Can be less than Len, and is 0 for a block of blank pages only; callers must take just
  // negative values as failure.
  return (int)Sent;
}

}  // namespace

int SPI_ProgramPages(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Len, const uint8_t* pData) {
  return _ProgramPages(*pParams, Addr, Len, pData, false);
}

int SPI_ProgramPagesQuad(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Len, const uint8_t* pData) {
  return _ProgramPages(*pParams, Addr, Len, pData, true);
}

// Reads the shared flash parameters, so it needs a connect first. For NOR chips that connect has
// refused quad mode with unknown quad commands.
int SPI_ProgramRangeByCmds(uint32_t Addr, uint32_t Len, const uint8_t* pData) {
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  return f.UseQuadMode != 0 ? SPI_ProgramPagesQuad(&f, Addr, Len, pData) : SPI_ProgramPages(&f, Addr, Len, pData);
}

// Needs no connection and works on the project's current chip description, so TARGET_Program can
// refuse an image before the probe is opened.
int SPI_CheckDataFits(MEMAREA* pImage) {
  if (pImage == nullptr) {
    APP_ErrorOut("Could not program target, no data file opened");
    return -1;
  }
  SPI__LoadFlashParams();
  const uint64_t Usable = SPI__GetUsableSize();
  for (int i = 0; i < MEMAREA_GetNumRanges(pImage); ++i) {
    uint64_t a = 0, n = 0;
    MEMAREA_GetRange(pImage, i, &a, &n);
    // Compares with the space left instead of adding a and n, which could overflow. With 0x100000
    // usable bytes, a range at 0xFF000 may hold 0x1000 bytes, and one byte more is refused. Empty
    // ranges are ignored wherever they lie.
    if (n > 0 && (a >= Usable || n > Usable - a)) {
      APP_ErrorOutf("Program (0x%llX - 0x%llX) does not fit into flash chip.", (unsigned long long)a,
                    (unsigned long long)(a + n - 1));
      return -1;
    }
  }
  return 0;
}

// Returns 1 only when all the image's data was seen to be 0xFF. A 0 can also mean no memory, an
// error or a cancel, so the caller must rule those out before taking the flash as not blank. An
// image without bytes counts as blank.
int SPI_IsMemAreaBlank(MEMAREA* pImage) {
  std::unique_ptr<uint8_t[]> pBuf(new (std::nothrow) uint8_t[SPI_READ_BLOCK_SIZE]);
  if (!pBuf) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)SPI_READ_BLOCK_SIZE);
    return 0;
  }
  const uint64_t End = MEMAREA_GetEndAddr(pImage);
  uint64_t Addr = MEMAREA_GetStartAddr(pImage), BlockAddr = 0, n = 0;
  while (MEMAREA_GetNumBytes(pImage) > 0 &&
         (n = MEMAREA_GetNextBlock(pImage, Addr, End, 0, 0xFF, pBuf.get(), nullptr, &BlockAddr, SPI_READ_BLOCK_SIZE,
                                   2, 2)) != 0) {
    if (TARGET_CheckContinue() == 0) {
      return 0;  /* stopped early: not known to be blank */
    }
    if (UTIL_IsFilled(pBuf.get(), 0xFF, (uint32_t)n) == 0) {
      return 0;
    }
    Addr = BlockAddr + n;
    // End is the last address itself, not one past it. The test for 0 catches an address that
    // wrapped after a block at the very top of the 64-bit range.
    if (Addr == 0 || Addr > End) {
      break;
    }
  }
  return TARGET_CheckContinue() != 0 ? 1 : 0;
}

// Returns 0 to go on without an erase, 1 when the affected sectors are to be erased first, and -1
// to stop; with -1 an error or a cancel is set.
int SPI_CheckBlankBeforeProgram(MEMAREA* pImage) {
  if (SETUP_GetAutoBlankCheck() == 0) {
    return 0;
  }
  MEMAREA* pRead = TARGET_ReadAffectedSectors(pImage);
  if (pRead == nullptr) {
    // The cancelled read is turned into an error, because the callers program the image unless
    // they see an error or a cancel.
    if (SPI__State().LastCanceled) {
      APP_ErrorOut("Programming canceled by user");  /* nothing is programmed after a cancel */
    } else if (APP_HasError() == 0 && SPI__IsCanceled() == 0) {
      APP_ErrorOut("Could not create memarea.");
    }
    return -1;
  }
  int r = 0;
  if (SPI_IsMemAreaBlank(pRead) == 0) {
    // The blank test also gives 0 when it was stopped early, so this is sorted out before the user
    // is asked about an erase.
    if (APP_HasError() != 0 || SPI__IsCanceled() != 0) {
      r = -1;
    } else if (APP_ShowMsgBox("The programming area is not completely empty.\nYou can erase or overwrite the affected "
                              "area.\n\nDo you want to erase the affected area before program ?",
                              "Yes", "No", 1, 0x200, 0) == 0) {
      r = 1;
    } else {
      APP_ErrorOut("Programming canceled by user");
      r = -1;
    }
  }
  MEMAREA_Delete(pRead);
  return r;
}

/* Programs the image; the blank check and its erase are the caller's. */
static void _ProgramImage(MEMAREA* pImage, SPI_OP_PROGRESS* pOp) {
  SPI__OpenProgress(pOp, "Programming ...");
  SPI__LoadFlashParams();
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  std::unique_ptr<uint8_t[]> pBuf(new (std::nothrow) uint8_t[kProgBufferSize]);
  if (!pBuf) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)kProgBufferSize);
    return;
  }
  // Leaves before the start and end addresses are read; as no error is set, an empty image ends as
  // a success.
  if (MEMAREA_GetNumBytes(pImage) == 0) {
    return;
  }
  const uint64_t First = MEMAREA_GetStartAddr(pImage), Last = MEMAREA_GetEndAddr(pImage);
  const unsigned Align = f.PageSizeShift;
  uint64_t Sum = 0;
  // A first pass without a buffer only adds up the block sizes. It uses the same limit, fill value
  // and alignment as the loop below, so both passes cut the same blocks and the progress ends
  // exactly at Sum.
  for (uint64_t a = First, b = 0, n;
       (n = MEMAREA_GetNextBlock(pImage, a, Last, 3, 0xFF, nullptr, nullptr, &b, kMaxBlock, Align, Align)) != 0;
       a = b + n) {
    Sum += n;
  }
  PROGRESS_SetRange(pOp->pProgress, 0, (int)Sum);
  // Done once before the first block, and left out when there is nothing to write.
  if (Sum != 0 && SPI_RemoveProtection() != 0) {
    return;
  }
  PROGRESS_SetInfo(pOp->pProgress, "Programming in fast mode\n(With use of RAM)");
  const bool Download = SPI_IsDownloadMode() != 0;
  uint64_t Addr = First, Done = 0;
  while (APP_HasError() == 0) {
    if (SPI__IsCanceled() != 0) {
      APP_LogOutf(Addr > 0xFFFFFFFFull ? "Programming canceled @ addr 0x%.16llX" : "Programming canceled @ addr 0x%.8llX",
                  (unsigned long long)Addr);
      break;
    }
    uint64_t BlockAddr = 0;
    const uint64_t n =
        MEMAREA_GetNextBlock(pImage, Addr, Last, 3, 0xFF, pBuf.get(), nullptr, &BlockAddr, kMaxBlock, Align, Align);
    if (n == 0) {
      break;
    }
    char ac[80];
    PRINTF_Snprintf(ac, sizeof(ac), "Programming range 0x%.8llX - 0x%.8llX", (unsigned long long)BlockAddr,
                    (unsigned long long)(BlockAddr + n - 1));
    PROGRESS_SetText(pOp->pProgress, ac);
    // The casts to 32 bits keep the address whole because callers have run SPI_CheckDataFits, and
    // the usable size ends where at most 4 address bytes reach.
    const int r = Download ? SPI_SchedProgJobs((uint32_t)BlockAddr, (uint32_t)n, pBuf.get())
                           : SPI_ProgramRangeByCmds((uint32_t)BlockAddr, (uint32_t)n, pBuf.get());
    if (r < 0) {
      if (APP_HasError() == 0) {
        APP_ErrorOutf("Programming failed @ address 0x%.8X", (uint32_t)BlockAddr);
      }
      break;
    }
    // Adds the block size rather than r, so blank pages left out still move the progress on.
    Done += n;
    PROGRESS_SetValue(pOp->pProgress, (int)Done);
    // Continues after the block returned, not after the address asked for, since a block may start
    // later when the image has a gap.
    Addr = BlockAddr + n;
    if (Addr > Last) {
      break;
    }
  }
  // Jobs handed over may not have finished yet, also when a cancel ended the loop, and a failure
  // may only be known now.
  if (Download && APP_HasError() == 0) {
    uint32_t FailAddr = 0;
    if (SPI_WaitProgJobsDone(&FailAddr) == -1 && APP_HasError() == 0) {
      APP_ErrorOutf("Programming failed @ address 0x%.8X", FailAddr);
    }
  }
}

/* The blank check and the erase it may ask for (NOR flash only). */
static void _BlankCheckAndErase(MEMAREA* pImage) {
  if (SPI__State().Flash.FlashType != SPI_FLASH_TYPE_NOR || APP_HasError() != 0) {
    return;
  }
  // Both 1 and -1 come through the first test, but -1 is always paired with an error or a cancel,
  // so only the wish to erase reaches the call.
  if (SPI_CheckBlankBeforeProgram(pImage) != 0 && APP_HasError() == 0 && SPI__IsCanceled() == 0) {
    SPI_EraseForProgram(pImage);
  }
}

void TARGET_Program(MEMAREA* pImage, int SkipBlankCheck) {
  APP_BeginOperation((SPI__ImageText("Programming target", pImage) + " ...").c_str());
  SPI_OP_PROGRESS Op = {};
  if (pImage == nullptr) {
    APP_ErrorOut("Could not program target, no data file opened.");
  } else if (SPI_CheckDataFits(pImage) != 0) {
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not program target, not connected.");
  } else {
    SPI__LoadFlashParams();
    if (SkipBlankCheck == 0) {
      _BlankCheckAndErase(pImage);
    }
    // Tested again because the blank check or its erase may have failed or been cancelled, and
    // programming must not follow then.
    if (APP_HasError() == 0 && SPI__IsCanceled() == 0) {
      _ProgramImage(pImage, &Op);
    }
  }
  SPI__ReportOutcome("Failed to program target.", "Programming canceled by user", "Target programmed successfully");
  SPI__CommonEnd(&Op);
}

void TARGET_ProgramVerify(MEMAREA* pImage) {
  APP_BeginOperation((SPI__ImageText("Programming and verifying target", pImage) + " ...").c_str());
  if (pImage == nullptr) {
    APP_ErrorOut("Could not program and verify target, no data file opened.");
  } else if (SPI_CheckDataFits(pImage) != 0) {
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not program and verify target, not connected.");
  } else {
    _BlankCheckAndErase(pImage);
    if (APP_HasError() == 0 && SPI__IsCanceled() == 0) {
      // Passes 1 because the blank check has just run above; with 0 the chip would be read and the
      // user asked a second time. The connect inside finds the probe open and only recomputes the
      // time-outs.
      TARGET_Program(pImage, 1);
    }
    if (APP_HasError() == 0) {
      TARGET_Verify(pImage);
    }
  }
  if (APP_HasError() != 0) {
    APP_ErrorOut("Failed to program and verify target.");
  } else {
    APP_ReportCompleted("Target programmed and verified successfully.");
  }
  SPI__CommonEnd(nullptr);
}
