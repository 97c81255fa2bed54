/*
 * The target operations of the flash programmer: blank check, erase (chip
 * or selected sectors), program, program and verify, verify, read back,
 * secure. Each is one logged operation with one frame: preconditions,
 * connect, the data-fit check, the selection summary, the project's
 * "HandleBeforeFlashProg", the per-bank loop behind a progress dialog, one
 * of three outcomes (failed, cancelled, succeeded) decided by the collected
 * errors, and "HandleAfterFlashProg". Worker thread only.
 */
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "APP.h"
#include "APP_PROJECT.h"
#include "FLASH_ENGINE.h"
#include "GUI_SERVICES.h"
#include "PROGRESS.h"
#include "PROJ.h"
#include "TARGET.h"
#include "TARGET_OPS_Internal.h"

namespace {

const char* _Plural(uint64_t n) { return n == 1 ? "" : "s"; }

/* The texts of one operation's flash work. */
struct FLASH_WORK {
  const char* sTitle;    /* null: the program title */
  const char* sText;     /* dialog text */
  const char* sFailure;
  const char* sCancel;
};

/* Selection image of the project's sectors (all or selected): the image
 * and the number of sectors, null when it cannot be made. */
MEMAREA* _Selection(int SelectedOnly, int* pNumSectors) {
  // The caller owns the returned image and deletes it. An empty selection is not a failure: it
  // gives an image without ranges and a count of 0.
  MEMAREA* p = MEMAREA_Create();
  if (p == nullptr) {
    return nullptr;
  }
  int n = PROJ_AddBankSectorsToMemArea(p, SelectedOnly);
  if (n < 0) {
    MEMAREA_Delete(p);
    return nullptr;
  }
  *pNumSectors = n;
  return p;
}

/* Appends ", 0x%llX - 0x%llX" per range of the selection and logs the line. */
void _LogSummary(char* sLine, MEMAREA* pSel) {
  size_t Len = std::strlen(sLine);
  int n = MEMAREA_GetNumRanges(pSel);
  // sLine must be a buffer of APP_FORMAT_SIZE bytes, since the remaining room is worked out from
  // that constant. Ranges that no longer fit are cut off or left out of the log.
  for (int i = 0; i < n && Len + 1 < APP_FORMAT_SIZE; ++i) {
    uint64_t Addr = 0;
    uint64_t Size = 0;
    MEMAREA_GetRange(pSel, i, &Addr, &Size);
    // The end shown is the last address inside the range: address 0x8000 with size 0x4000 prints
    // as 0x8000 - 0xBFFF.
    std::snprintf(sLine + Len, APP_FORMAT_SIZE - Len, ", 0x%llX - 0x%llX", (unsigned long long)Addr,
                  (unsigned long long)(Addr + Size - 1));
    // Measured again because snprintf returns the length it wanted to write, which after a cut
    // would put Len beyond the buffer.
    Len = std::strlen(sLine);
  }
  APP_LogOut(sLine);
}

// Gives a line such as "3 of 128 sectors selected, 1 range", to which _LogSummary adds the address
// ranges.
void _LogSelectedSummary(MEMAREA* pSel, int NumSectors) {
  char ac[APP_FORMAT_SIZE];
  int r = MEMAREA_GetNumRanges(pSel);
  std::snprintf(ac, sizeof(ac), "%d of %d sectors selected, %d range%s", NumSectors, PROJ_GetNumSectors(-1), r,
                _Plural((uint64_t)r));
  _LogSummary(ac, pSel);
}

void _LogAllSummary(MEMAREA* pSel, int NumSectors) {
  char ac[APP_FORMAT_SIZE];
  int r = MEMAREA_GetNumRanges(pSel);
  std::snprintf(ac, sizeof(ac), "%d sector%s, %d range%s", NumSectors, _Plural((uint64_t)NumSectors), r,
                _Plural((uint64_t)r));
  _LogSummary(ac, pSel);
}

/* Connects; reports the operation's failure text when that fails. */
bool _Connect(const char* sNotConnected) {
  // On failure the caller still has to close its operation; this only adds the operation's own
  // text to what TARGET_Connect reported.
  if (TARGET_Connect() != 0) {
    APP_ErrorOut(sNotConnected);
    return false;
  }
  return true;
}

}  // namespace

// A negative result stops the operation before any flash work. The callers then skip the
// HandleAfterFlashProg hook too, so the two hooks run as a pair.
int TARGET_OPS_RunBeforeScript(void) {
  if (TARGET_RunProjectScriptFunc(TARGET_HOOK_BEFORE_PROG) < 0) {
    APP_ErrorOutf("Failed to execute %s() function", "HandleBeforeFlashProg");
    return -1;
  }
  return 0;
}

// A failure is only reported, as the flash work is already over. It comes after the operation's
// outcome text and still counts among its errors.
void TARGET_OPS_RunAfterScript(void) {
  if (TARGET_RunProjectScriptFunc(TARGET_HOOK_AFTER_PROG) < 0) {
    APP_ErrorOutf("Failed to execute %s() function", "HandleAfterFlashProg");
  }
}

PROGRESS_INST* TARGET_OPS_OpenProgress(const char* sTitle, const char* sText) {
  PROGRESS_INST* p = GUI_CreateProgress(APP_GetMainWindow(), sTitle != nullptr ? sTitle : APP_GetAppTitle(), sText, 16);
  // The flash engine reports to the instance registered here, one at a time. Each open therefore
  // needs its TARGET_OPS_CloseProgress before another dialog is opened.
  FLASH_SetProgressInst(p);
  return p;
}

void TARGET_OPS_CloseProgress(PROGRESS_INST** ppProgress) {
  // Works on the caller's pointer. If that is already null, only the engine's registration is
  // cleared.
  if (*ppProgress != nullptr) {
    GUI_CloseProgress(APP_GetMainWindow(), ppProgress);
  }
  FLASH_SetProgressInst(nullptr);
}

int TARGET_OPS_IsCanceled(PROGRESS_INST* pProgress) { return PROGRESS_IsCanceled(pProgress) == 1 ? 1 : 0; }

int TARGET_OPS_CheckBytesDone(MEMAREA* pImg, const FLASH_OP_PARAMS* pReq, PROGRESS_INST* pProgress) {
  uint64_t Total = MEMAREA_GetNumBytes(pImg);
  // After an error or a cancel a shortfall is expected and already has its own message, so 0 is
  // returned. Otherwise the counts must match exactly: 4096 bytes in the image and 4000 done
  // reports 96 bytes.
  if (APP_HasError() != 0 || TARGET_OPS_IsCanceled(pProgress) != 0 || Total == pReq->BytesDone) {
    return 0;
  }
  /* bytes the loop did not program (a disabled bank, a chip smaller than
   * its bank) are a failure, never part of a success */
  APP_ErrorOutf("%d bytes could not be programmed.", (int)(Total - pReq->BytesDone));
  return -1;
}

namespace {

/* Steps 6 to 10 of the frame: script, dialog, driver, outcome, script.
 * Success gives the success text (null: none). */
void _FlashWork(const FLASH_WORK& w, const std::function<void(PROGRESS_INST*)>& Driver,
                const std::function<std::string()>& Success) {
  // Returning here skips the dialog and the after hook; the script error is already reported.
  if (TARGET_OPS_RunBeforeScript() != 0) {
    return;
  }
  PROGRESS_INST* pProgress = TARGET_OPS_OpenProgress(w.sTitle, w.sText);
  Driver(pProgress);
  // Errors are tested before the cancel state, so an operation that failed and was also cancelled
  // is reported as failed.
  if (APP_HasError() != 0) {
    APP_ErrorOut(w.sFailure);
  } else if (TARGET_OPS_IsCanceled(pProgress) != 0) {
    APP_ErrorOut(w.sCancel);
  } else {
    // Success is called only now, after Driver, so its text can use results the driver left in the
    // request or image, such as the CRC.
    APP_ReportCompleted(Success().c_str());
  }
  // The dialog is gone before the after hook runs. Both steps follow all three outcomes.
  TARGET_OPS_CloseProgress(&pProgress);
  TARGET_OPS_RunAfterScript();
}

FLASH_OP_PARAMS _Request(MEMAREA* pImage, MEMAREA* pData) {
  FLASH_OP_PARAMS Req;
  // Clears all action flags, so a request does nothing until the caller sets Erase, Program or
  // Verify. The images are only borrowed and must outlive the request.
  std::memset(&Req, 0, sizeof(Req));
  Req.pImage = pImage;
  Req.pData = pData;
  // Starts at the highest 32-bit address and not at 0, since 0 can be a real flash address.
  Req.MismatchAddr = 0xFFFFFFFFu;
  return Req;
}

/* Erase of all (chip) or the selected sectors. */
void _Erase(bool Chip) {
  // Follows the same order as _FlashWork but has its own copy of it, because the summary for
  // selected sectors is logged between the before hook and the dialog. A change to the outcome
  // handling there has to be repeated here.
  const char* sWhat = Chip ? "chip" : "sectors";
  char acMem[64], acConn[64];
  std::snprintf(acMem, sizeof(acMem), "Could not erase %s, out of memory", sWhat);
  std::snprintf(acConn, sizeof(acConn), "Could not erase %s, not connected", sWhat);
  APP_BeginOperation(Chip ? "Erasing chip ..." : "Erasing selected sectors ...");
  int NumSectors = 0;
  MEMAREA* pSel = _Selection(Chip ? 0 : 1, &NumSectors);
  if (pSel == nullptr) {
    APP_ErrorOut(acMem);
  } else if (_Connect(acConn)) {
    PROJ_PERFORMANCE Perf;
    PROJ_GetPerformanceSettings(&Perf);
    FLASH_OP_PARAMS Req = _Request(pSel, nullptr);
    Req.Erase = 1;
    // 3 erases the whole chip, 1 the selected sectors; production programming uses the same two
    // values. Each kind has its own setting for the blank check beforehand.
    Req.EraseType = Chip ? 3 : 1;
    Req.BlankCheckBeforeErase =
        Chip ? Perf.PerfromBlankCheckPriorEraseChip : Perf.PerfromBlankCheckPriorEraseSelectedSectors;
    if (Chip) {
      _LogAllSummary(pSel, NumSectors);
    }
    if (TARGET_OPS_RunBeforeScript() == 0) {
      if (!Chip) {
        _LogSelectedSummary(pSel, NumSectors);
      }
      PROGRESS_INST* pProgress = TARGET_OPS_OpenProgress(nullptr, Chip ? "Erasing chip ..." : "Erasing sectors ...");
      FLASH_RunErase(&Req);
      if (APP_HasError() != 0) {
        APP_ErrorOut(Chip ? "Failed to erase chip" : "Failed to erase sectors");
      } else if (TARGET_OPS_IsCanceled(pProgress) != 0) {
        APP_ErrorOut(Chip ? "Erase chip canceled by user" : "Erase sectors canceled by user");
      } else {
        APP_ReportCompleted("Erase operation completed successfully");
      }
      TARGET_OPS_CloseProgress(&pProgress);
      TARGET_OPS_RunAfterScript();
    }
  }
  // Reached on all paths, including those where the selection failed or no connection was made.
  MEMAREA_Delete(pSel);
  APP_EndOperation();
}

/* Program, or program and verify. */
void _Program(MEMAREA* pImg, bool Verify) {
  const char* sWhat = Verify ? "program and verify" : "program";
  char acBegin[160], acNoData[96], acEmpty[96], acConn[96], acFailed[64];
  // A missing image counts as 0 bytes and 0 ranges, so the opening log line can be built before
  // the null test below reports it.
  uint64_t Bytes = pImg != nullptr ? MEMAREA_GetNumBytes(pImg) : 0;
  int Ranges = pImg != nullptr ? MEMAREA_GetNumRanges(pImg) : 0;
  std::snprintf(acBegin, sizeof(acBegin), "%s target (%d bytes, %d range%s) ...",
                Verify ? "Programming and verifying" : "Programming", (int)Bytes, Ranges, _Plural((uint64_t)Ranges));
  std::snprintf(acNoData, sizeof(acNoData), "Could not %s target, no data file opened", sWhat);
  std::snprintf(acEmpty, sizeof(acEmpty), "Could not %s target, no data in data file.", sWhat);
  std::snprintf(acConn, sizeof(acConn), "Could not %s target, not connected", sWhat);
  std::snprintf(acFailed, sizeof(acFailed), "Failed to %s target", sWhat);
  APP_BeginOperation(acBegin);
  if (pImg == nullptr) {
    APP_ErrorOut(acNoData);
  } else if (MEMAREA_GetNumBytes(pImg) == 0) {
    APP_ErrorOut(acEmpty);
  } else if (_Connect(acConn)) {
    if (APP_CheckDataFitsSectors(pImg) != 0) {
      // For program and verify no extra line is added here; the operation ends with what the
      // data-fit check reported.
      if (!Verify) {
        APP_ErrorOut("Could not program target");
      }
    } else {
      PROJ_PERFORMANCE Perf;
      PROJ_GetPerformanceSettings(&Perf);
      // The same image gives both the area to work on and the data to write.
      FLASH_OP_PARAMS Req = _Request(pImg, pImg);
      Req.Program = 1;
      Req.Verify = Verify ? 1 : 0;
      Req.VerifyType = Verify ? Perf.VerifyType : 0;
      _FlashWork({nullptr, "Programming ...", acFailed, "Programming canceled by user"},
                 [&](PROGRESS_INST* pProgress) {
                   // Req is captured by reference: the engine counts BytesDone in it, which the
                   // next line compares with the image, and the success text reads CRCTarget from
                   // it. This holds because _FlashWork calls both functions before it returns.
                   FLASH_RunProgram(&Req);
                   TARGET_OPS_CheckBytesDone(pImg, &Req, pProgress);
                 },
                 [&]() -> std::string {
                   if (!Verify) {
                     return "Target programmed successfully";
                   }
                   // Only verify type 1 yields a CRC to show; the other types get the plain text.
                   if (Req.VerifyType != 1) {
                     return "Target programmed and verified successfully";
                   }
                   char ac[96];
                   std::snprintf(ac, sizeof(ac), "Target programmed and verified successfully (CRC = 0x%.8X)",
                                 Req.CRCTarget);
                   return ac;
                 });
    }
  }
  APP_EndOperation();
}

/* Read back of the selection: the result image, null on failure. */
MEMAREA* _Read(const char* sBegin, int Kind, uint32_t First, uint32_t Last) {
  // Kind 0 reads all sectors, 1 the selected ones and 2 the range First to Last, both ends
  // included. First and Last are ignored for 0 and 1. The caller owns the returned image.
  APP_BeginOperation(sBegin);
  int NumSectors = 0;
  MEMAREA* pSel = nullptr;
  if (Kind == 2) {
    pSel = MEMAREA_Create();
    // Widened to 64 bits before subtracting and adding, so the full range 0 to 0xFFFFFFFF gives
    // 0x100000000 bytes; in 32 bits it would wrap to 0.
    if (pSel != nullptr && MEMAREA_AddData(pSel, First, (uint64_t)Last - First + 1, nullptr) != 0) {
      MEMAREA_DeleteAndClear(&pSel);
    }
  } else {
    pSel = _Selection(Kind == 1 ? 1 : 0, &NumSectors);
  }
  // Made only if the selection exists, so one null test below covers a failure of either image.
  MEMAREA* pResult = pSel != nullptr ? MEMAREA_Create() : nullptr;
  if (pResult == nullptr) {
    APP_ErrorOut("Could not read target memory, out of memory");
  } else if (_Connect("Could not read target memory, not connected")) {
    if (Kind == 0) {
      _LogAllSummary(pSel, NumSectors);
    } else if (Kind == 1) {
      _LogSelectedSummary(pSel, NumSectors);
    }
    FLASH_OP_PARAMS Req = _Request(pSel, nullptr);
    Req.pReadBack = pResult;
    // Kept in a local variable because FLASH_WORK stores just the pointer, which must stay valid
    // until _FlashWork returns.
    std::string sTitle = std::string(" ") + APP_GetProductName();
    _FlashWork({sTitle.c_str(), "Reading target memory ...", "Failed to read back target memory",
                "Read target memory canceled by user"},
               [&](PROGRESS_INST*) { FLASH_RunReadBack(&Req); },
               [&]() -> std::string {
                 char ac[128];
                 int r = MEMAREA_GetNumRanges(pResult);
                 std::snprintf(ac, sizeof(ac), "Target memory read successfully. (%d bytes, %d range%s)",
                               (int)MEMAREA_GetNumBytes(pResult), r, _Plural((uint64_t)r));
                 return ac;
               });
  }
  MEMAREA_Delete(pSel);
  // A failed or cancelled read must not hand out a partly filled image. Cancelling reports through
  // APP_ErrorOut as well, so this one test is meant to cover both, along with a failed connect or
  // script.
  if (pResult != nullptr && APP_HasError() != 0) {
    MEMAREA_DeleteAndClear(&pResult);
  }
  APP_EndOperation();
  return pResult;
}

}  // namespace

void TARGET_CheckBlank(void) {
  APP_BeginOperation("Blank checking target ...");
  int NumSectors = 0;
  MEMAREA* pSel = _Selection(1, &NumSectors);
  if (pSel == nullptr) {
    APP_ErrorOut("Could not check blank, out of memory");
  } else if (_Connect("Could not check blank, not connected")) {
    _LogSelectedSummary(pSel, NumSectors);
    FLASH_OP_PARAMS Req = _Request(pSel, nullptr);
    _FlashWork({nullptr, "Blank checking ...", "Failed to check blank target", "Blank check canceled by user"},
               [&](PROGRESS_INST* pProgress) {
                 // The engine calls the blank check for the banks that pSel touches; the request
                 // carries no data image, as there is nothing to compare or write.
                 FLASH_ProcessBanks(FLASH_OnBankBlankCheck, &Req, pSel, nullptr, 1, 1);
                 PROGRESS_Close(pProgress);
               },
               []() -> std::string { return "Target is blank"; });
  }
  MEMAREA_Delete(pSel);
  APP_EndOperation();
}

void TARGET_EraseChip(void) { _Erase(true); }

void TARGET_EraseSectors(void) { _Erase(false); }

void TARGET_Program(MEMAREA* pImg) { _Program(pImg, false); }

void TARGET_ProgramVerify(MEMAREA* pImg) { _Program(pImg, true); }

void TARGET_Verify(MEMAREA* pImg) {
  APP_BeginOperation("Verifying target ...");
  if (pImg == nullptr) {
    APP_ErrorOut("Could not verify target, no data file opened to verify");
  } else if (MEMAREA_GetNumBytes(pImg) == 0) {
    APP_ErrorOut("Could not verify target, no data in data file.");
  } else if (_Connect("Could not verify target, not connected")) {
    char ac[APP_FORMAT_SIZE];
    int r = MEMAREA_GetNumRanges(pImg);
    std::snprintf(ac, sizeof(ac), "%d bytes, %d range%s", (int)MEMAREA_GetNumBytes(pImg), r, _Plural((uint64_t)r));
    _LogSummary(ac, pImg);
    // A misfit adds no message of its own here; the operation just ends.
    if (APP_CheckDataFitsSectors(pImg) == 0) {
      PROJ_PERFORMANCE Perf;
      PROJ_GetPerformanceSettings(&Perf);
      FLASH_OP_PARAMS Req = _Request(pImg, pImg);
      Req.Verify = 1;
      Req.VerifyType = Perf.VerifyType;
      _FlashWork({nullptr, "Verifying target ...", "Failed to verify target", "Verify canceled by user"},
                 [&](PROGRESS_INST* pProgress) {
                   // Indicator 0 is on for the length of the bank loop only. The two calls belong
                   // together: an early exit added between them would leave it on.
                   TARGET_SetIndicator(0, 1, 0, 100, 100);
                   // Uses the same bank function as programming. Since Program is still 0 in this
                   // request and only Verify is set, flash contents are compared and not written.
                   FLASH_ProcessBanks(FLASH_OnBankProgram, &Req, pImg, nullptr, 1, 1);
                   TARGET_SetIndicator(0, 0, 0, 0, 0);
                   PROGRESS_Close(pProgress);
                 },
                 []() -> std::string { return "Target verified successfully"; });
    }
  }
  APP_EndOperation();
}

MEMAREA* TARGET_ReadChip(void) { return _Read("Reading entire flash chip ...", 0, 0, 0); }

MEMAREA* TARGET_ReadSectors(void) { return _Read("Reading selected sectors ...", 1, 0, 0); }

MEMAREA* TARGET_ReadRange(uint32_t First, uint32_t Last) {
  char ac[96];
  std::snprintf(ac, sizeof(ac), "Reading target memory (0x%.8X - 0x%.8X) ...", First, Last);
  // Caught before _Read, where Last - First + 1 would wrap to a huge size: First 0x10 with Last
  // 0x0E gives 2^64 - 1. First equal to Last is valid and reads one byte.
  if (Last < First) {
    APP_BeginOperation(ac);
    APP_ErrorOutf("Invalid address range 0x%.8X - 0x%.8X", First, Last);
    APP_EndOperation();
    return nullptr;
  }
  return _Read(ac, 2, First, Last);
}

void TARGET_SecureChip(void) {
  APP_BeginOperation("Secure chip ...");
  if (_Connect("Could not secure chip, not connected")) {
    _FlashWork({nullptr, "Securing chip ...", "Failed to secure chip", "Securing chip canceled by user"},
               [](PROGRESS_INST* pProgress) {
                 // Securing works on banks and not on data, so there is no request, image or
                 // selection summary.
                 FLASH_ProcessBanks(FLASH_OnBankSecure, nullptr, nullptr, nullptr, 1, 0);
                 PROGRESS_Close(pProgress);
               },
               []() -> std::string { return "Chip secured successfully"; });
  }
  APP_EndOperation();
}

void TARGET_SecureChipIfSupported(void) {
  PROJ_CPU Cpu;
  PROJ_GetCpuSettings(&Cpu);
  // Looks up the project's device before connecting, so an unsupported device gets the error
  // without any access to the target. Production programming calls this as well, with its own
  // connection already open.
  if (MCUDB_HasSecureFunc((int)Cpu.DeviceIndex) == 1) {
    TARGET_SecureChip();
  } else {
    APP_ErrorOut("Could not secure chip. No secure function implemented.");
  }
}
