/*
 * The erase operations: the whole chip (always raw commands, also in
 * download mode), every sector of the usable flash, and the sectors a data
 * image touches; each connects, removes the block protection first and
 * ends with its fixed texts. Sector erases go to download jobs when the
 * download mode is set up, else to raw commands with a ready poll each.
 */
#include <new>
#include <string>
#include <vector>

#include <algorithm>

#include "APP.h"
#include "PRINTF.h"
#include "SETUP_SPI.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SPI_OPS_Internal.h"
#include "TARGET_SPI.h"

namespace {

// Erases NOR flash, either the whole chip or sector by sector. Other flash types are turned away
// before the probe is opened. After the connect, the sector operations mark one byte per sector in
// a selection, and SPI_EraseSelectedSectors walks it and issues one erase per marked sector, as a
// download job or as raw commands. Failures travel mainly through the program's error state, so
// the steps test APP_HasError before going on. The geometry is in the shared connection state and
// the connect may change it by identifying the chip, so the sector counts used for erasing are
// taken after the connect.
bool _IsNor(void) {
  SPI__LoadFlashParams();
  if (SPI__State().Flash.FlashType != SPI_FLASH_TYPE_NOR) {
    APP_LogOut("Selected memory does not support erase. Skipped.");
    return false;
  }
  return true;
}

/* One byte per usable sector, or false after sOutOfMemory. */
bool _AllocSelection(std::vector<uint8_t>* pSel, uint64_t NumSectors, const char* sOutOfMemory) {
  try {
    pSel->assign((size_t)NumSectors, 0);
  } catch (const std::bad_alloc&) {
    APP_ErrorOut(sOutOfMemory);
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 even after a failure; the caller's loop stops because its condition tests
// APP_HasError. Size is ignored and only keeps the arguments the same as those of the download
// variant.
int SPI_EraseSectorByCmds(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Size) {
  (void)Size;
  const SPI_FLASH_PARAMS& f = *pParams;
  // Holds the opcode and the longest address, as the connect refuses more than 4 address bytes.
  // With 3 address bytes, 4 of the 5 bytes are sent.
  uint8_t ab[1 + 4] = {f.CmdEraseSector};
  SPI_StoreAddrBE(ab + 1, Addr, f.NumAddrBytes);
  // A flash chip ignores an erase that no write enable precedes, so the order matters. The chain
  // stops at the first command that fails, and the erase is then not sent.
  if (SPI_SendRawCmd(&f.CmdWriteEnable, 1) != 0 ||
      (f.SendInitCommands != 0 && SPI_SendRawCmd(&f.CmdInitErase, 1) != 0) ||
      SPI_SendRawCmd(ab, 1u + f.NumAddrBytes) != 0) {
    return 0;  /* reported; the error stops the sector loop */
  }
  // Waiting here keeps the next sector's commands from reaching a chip that is still busy. A
  // failed poll that left no error is reported as a timeout.
  if (SPI_PollReady(&f, SPI_GetSectorEraseTimeout()) != 0 && APP_HasError() == 0) {
    APP_ErrorOutf("Erasing failed @ address 0x%.8X (timeout occurred)", Addr);
  }
  return 0;
}

// pSel holds NumSectors bytes, nonzero meaning erase, and NumSelected must be the count of those
// bytes, as it sets the progress range and the "k of n" text. With nothing selected it returns
// before the block protection is touched.
void SPI_EraseSelectedSectors(const uint8_t* pSel, uint64_t NumSectors, uint32_t NumSelected) {
  PROGRESS_INST* pProgress = SPI_GetProgress();
  PROGRESS_SetRange(pProgress, 0, (int)NumSelected);
  if (APP_HasError() != 0 || NumSelected == 0 || SPI_RemoveProtection() != 0) {
    return;
  }
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  const bool Download = SPI_IsDownloadMode() != 0;
  const uint32_t Size = (uint32_t)1 << f.SectorSizeShift;  /* the connect refuses shifts above 31 */
  uint32_t k = 0;
  for (uint64_t j = 0; j < NumSectors && APP_HasError() == 0; ++j) {
    // Tested for unselected sectors too, so a cancel also takes effect inside a long gap. It ends
    // the loop without setting an error, which lets the wait for queued jobs below still run.
    if (SPI__IsCanceled() != 0) {
      APP_LogOutf("Sector erase canceled on sector %d", (int)j);
      break;
    }
    if (pSel[j] == 0) {
      continue;
    }
    // k counts the selected sectors and j all of them. With only sectors 5 and 9 marked, j = 9
    // shows "Sector 2 of 2".
    ++k;
    const uint32_t Addr = (uint32_t)(j << f.SectorSizeShift);  /* inside the usable size: at most 32 bits */
    char acText[64];
    PRINTF_Snprintf(acText, sizeof(acText), "Sector %d of %d selected (0x%llX)", (int)k, (int)NumSelected,
                    (unsigned long long)Addr);
    PROGRESS_SetText(pProgress, acText);
    int r = Download ? SPI_SchedEraseSector(&f, Addr, Size) : SPI_EraseSectorByCmds(&f, Addr, Size);
    if (r < 0) {
      if (APP_HasError() == 0) {
        APP_ErrorOutf("Erase failed @ address 0x%.8X", Addr);
      }
      break;
    }
    PROGRESS_SetValue(pProgress, (int)k);
  }
  // Scheduled jobs may still be running when the loop ends, also after a cancel, and a failed
  // erase may only show up here with its address. Without a scheduled sector there is nothing to
  // wait for.
  if (Download && k > 0 && APP_HasError() == 0) {
    uint32_t FailAddr = 0;
    if (SPI_WaitJobsDone(&FailAddr) == -1 && APP_HasError() == 0) {
      APP_ErrorOutf("Erase failed @ address 0x%.8X", FailAddr);
    }
  }
}

void TARGET_EraseChip(void) {
  APP_BeginOperation("Erasing chip ...");
  // Tested before the connect, so a chip type without erase support never causes the probe to be
  // opened.
  if (!_IsNor()) {
    SPI__CommonEnd(nullptr);
    return;
  }
  if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not erase chip, not connected.");
    SPI__CommonEnd(nullptr);
    return;
  }
  SPI_OP_PROGRESS Op = {};
  if (APP_HasError() == 0) {
    const SPI_FLASH_PARAMS& f = SPI__State().Flash;
    std::vector<uint8_t> Sel;
    // Counts the sectors of the whole chip, not only those the address width reaches, because the
    // bulk erase takes no address. The selection serves just the log line.
    const uint64_t n = SPI_CalcNumSectors(&f);
    if (_AllocSelection(&Sel, n, "Could not erase chip, out of memory.")) {
      std::fill(Sel.begin(), Sel.end(), 1);
      std::string sRuns;
      int NumRuns = SPI__DescribeRuns(Sel, &sRuns);
      APP_LogOutf("Erasing %d sector%s, %d range%s%s", (int)n, SPI__Plural(n), NumRuns, SPI__Plural(NumRuns), sRuns.c_str());
      SPI__OpenProgress(&Op, "Erasing chip ...");
      // A bulk erase is a single step for the progress: it stands at 0 until the poll returns,
      // then goes to 1.
      PROGRESS_SetRange(Op.pProgress, 0, 1);
      SPI_RemoveProtection();
      /* sent also after a failed protection removal: the chip may still take it */
      static const uint8_t abSeq[4] = {0xC7, 0x94, 0x80, 0x9A};
      // Chips with status register format 10 get a fixed four-byte sequence in place of the
      // one-byte CmdEraseBulk.
      const bool Sequence = f.StatusRegFormat == 10;
      bool Sent = SPI_SendRawCmd(&f.CmdWriteEnable, 1) == 0 &&
                  (f.SendInitCommands == 0 || SPI_SendRawCmd(&f.CmdInitErase, 1) == 0) &&
                  (Sequence ? SPI_SendRawCmd(abSeq, sizeof(abSeq)) : SPI_SendRawCmd(&f.CmdEraseBulk, 1)) == 0;
      // The poll uses the chip erase time-out, 400000 unless the production settings override it,
      // against 5000 for a sector. It is skipped when a command could not be sent, as no erase is
      // then under way.
      if (Sent && SPI_PollReady(&f, SPI_GetChipEraseTimeout()) != 0 && APP_HasError() == 0) {
        APP_ErrorOut("Erasing chip failed (timeout occurred)");
      }
      PROGRESS_SetValue(Op.pProgress, 1);
    }
  }
  SPI__ReportOutcome("Failed to erase chip.", "Erase chip canceled by user", "Erase operation completed successfully.");
  SPI__CommonEnd(&Op);
}

/* Erases the selection after the connect; the texts of the operation. */
static void _EraseSelection(std::vector<uint8_t>& Sel, uint32_t NumSelected, SPI_OP_PROGRESS* pOp,
                            const char* sFailed) {
  // The outcome is reported even if an earlier error skips the erase, so the operation still ends
  // with its failure text.
  if (APP_HasError() == 0) {
    SPI__OpenProgress(pOp, "Erasing sectors ...");
    SPI_EraseSelectedSectors(Sel.data(), Sel.size(), NumSelected);
  }
  SPI__ReportOutcome(sFailed, "Erase sectors canceled by user", "Erase operation completed successfully");
}

// A wrong flash type leaves the chain through its empty first branch: _IsNor has logged the skip,
// and no error is set.
void TARGET_EraseSectors(void) {
  SPI__LoadFlashParams();
  APP_BeginOperation("Erasing selected sectors ...");
  SPI_OP_PROGRESS Op = {};
  std::vector<uint8_t> Sel;
  if (!_IsNor()) {
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not erase sectors, not connected.");
  } else if (APP_HasError() != 0) {
    APP_ErrorOut("Failed to erase sectors.");
  } else {
    // Taken only after the connect, which may have identified a chip of another size than the
    // project gave.
    const uint64_t n = SPI__GetUsableSectors(1);  /* the sectors the address width reaches */
    if (_AllocSelection(&Sel, n, "Could not erase sectors, out of memory.")) {
      std::fill(Sel.begin(), Sel.end(), 1);
      std::string sRuns;
      int NumRuns = SPI__DescribeRuns(Sel, &sRuns);
      APP_LogOutf("%d of %d sectors selected, %d range%s%s", (int)n, (int)n, NumRuns, SPI__Plural(NumRuns),
                  sRuns.c_str());
      _EraseSelection(Sel, (uint32_t)n, &Op, "Failed to erase sectors.");
    } else {
      APP_ErrorOut("Failed to erase sectors.");
    }
  }
  SPI__CommonEnd(&Op);
}

// Start and End are byte addresses and End is inclusive.
void SPI_LogAffectedRun(uint64_t First, uint64_t Last, uint64_t Start, uint64_t End) {
  if (First == Last) {
    APP_LogOutf("Affected sector %d (0x%llX - 0x%llX)", (int)First, (unsigned long long)Start,
                (unsigned long long)End);
  } else {
    APP_LogOutf("Affected sectors %d to %d (0x%llX - 0x%llX)", (int)First, (int)Last, (unsigned long long)Start,
                (unsigned long long)End);
  }
}

// Joins neighbouring marked sectors into one log line each. With a shift of 12 and sectors 2 to 4
// marked, it logs 0x2000 - 0x4FFF.
void SPI_LogAffectedSectorRanges(const uint8_t* pSel, uint64_t NumSectors) {
  const uint32_t Shift = SPI__State().Flash.SectorSizeShift;
  for (uint64_t i = 0; i < NumSectors;) {
    if (pSel[i] == 0) {
      ++i;
      continue;
    }
    uint64_t j = i;
    // Stops j on the last marked sector of the run; the bound is tested first so that pSel is not
    // read past its end.
    while (j + 1 < NumSectors && pSel[j + 1] != 0) {
      ++j;
    }
    SPI_LogAffectedRun(i, j, i << Shift, ((j + 1) << Shift) - 1);
    i = j + 1;
  }
}

void TARGET_EraseAffectedSectors(MEMAREA* pImage) {
  APP_BeginOperation("Erasing affected sectors ...");
  SPI_OP_PROGRESS Op = {};
  std::vector<uint8_t> Sel;
  if (!_IsNor()) {
  } else if (pImage == nullptr) {
    APP_ErrorOut("Could not erase affected sectors, no data file opened.");
  } else if (!_AllocSelection(&Sel, SPI_CalcNumSectors(&SPI__State().Flash),
                              "Could not erase affected sectors, not enough memory.")) {
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not erase affected sectors, not connected.");
  } else if (APP_HasError() != 0) {
    APP_ErrorOut("Failed to erase affected sectors.");
  } else {
    // The selection was sized before the connect from the project's description. It is resized to
    // the usable sectors of the chip now known, and the loop below rewrites every entry.
    const uint64_t Usable = SPI__GetUsableSectors(0);
    Sel.resize((size_t)Usable);
    uint32_t NumMarked = 0;
    int NumRuns = 0;
    for (uint64_t i = 0; i < Usable; ++i) {
      Sel[i] = SPI_IsSectorAffected(i, pImage) != 0 ? 1 : 0;
      NumMarked += Sel[i];
      // A run is counted where a marked sector follows an unmarked one or starts the chip: marks 0
      // 1 1 0 1 give 3 sectors in 2 ranges.
      NumRuns += Sel[i] != 0 && (i == 0 || Sel[i - 1] == 0) ? 1 : 0;
    }
    APP_LogOutf("%d of %d sectors affected, %d range%s", (int)NumMarked, (int)Usable, NumRuns, SPI__Plural(NumRuns));
    SPI_LogAffectedSectorRanges(Sel.data(), Sel.size());
    _EraseSelection(Sel, NumMarked, &Op, "Failed to erase affected sectors.");
  }
  SPI__CommonEnd(&Op);
}

// In auto mode the image plays no part and may cover less than what is erased. TARGET_AutoProgram
// relies on this choice: it leaves out its sector comparison in auto mode, since skipped sectors
// would otherwise end up erased.
void SPI_EraseForProgram(MEMAREA* pImage) {
  if (SETUP_GetAutoMode() != 0) {
    APP_LogOut("Auto mode: all sectors are erased");
    TARGET_EraseSectors();
  } else {
    TARGET_EraseAffectedSectors(pImage);
  }
}
