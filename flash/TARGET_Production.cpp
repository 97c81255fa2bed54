/*
 * Production ("auto") programming: erase, program and verify as the
 * project's production settings choose, with the serial number patched
 * into a copy of the image (the user's image never changes), the BUSY and
 * OK indicators of stand-alone programmers, the exit steps and the next
 * serial number; and reading the CFI information of an auto-detected bank.
 * Worker thread only.
 */
#include <cstdio>
#include <cstring>

#include "APP.h"
#include "APP_PROJECT.h"
#include "FLASH_ENGINE.h"
#include "INITSTEP_RUN.h"
#include "PROGRESS.h"
#include "PROJ.h"
#include "SNFILE.h"
#include "TARGET.h"
#include "TARGET_OPS_Internal.h"

namespace {

// One static instance, so the caller must not free it, and the next read overwrites it.
FLASH_ALGO _CFIAlgo;  /* what TARGET_ReadCFIInfo hands its caller */

/* The production run after connect and the data-fit check. */
void _Run(MEMAREA* pImg, const PROJ_PRODUCTION& Prod) {
  // Called with the target connected and an EraseType already checked to be 1 to 4. It reports its
  // outcome through the collected errors, which TARGET_AutoProgram tests afterwards.
  PROJ_PERFORMANCE Perf;
  PROJ_GetPerformanceSettings(&Perf);
  int Indicators = TARGET_HasIndicators();
  if (Indicators != 0) {
    // The OK left over from the previous target is cleared before BUSY comes on, so the two are
    // not shown together.
    TARGET_SetIndicator(3, 1, 0, 0, 1);  /* OK off */
    TARGET_SetIndicator(2, 1, 0, 1, 0);  /* BUSY on */
  }
  MEMAREA* pCopy = MEMAREA_Create();
  if (pCopy == nullptr || MEMAREA_Merge(pCopy, pImg) != 0) {
    APP_ErrorOut("Could not auto program target, out of memory");
  } else if (SNFILE_PrepareSNData(pCopy) != 0) {
    APP_ErrorOut("Could not prepare data for serial number programming");
  } else if (TARGET_OPS_RunBeforeScript() == 0) {
    FLASH_OP_PARAMS Req;
    std::memset(&Req, 0, sizeof(Req));
    Req.pImage = pCopy;
    Req.pData = pCopy;
    Req.MismatchAddr = 0xFFFFFFFFu;
    Req.Erase = Prod.AutoPerformsErase;
    Req.Program = Prod.AutoPerformsProgram;
    Req.Verify = Prod.AutoPerformsVerify;
    // Types 3 and 4 become a chip erase (3), types 1 and 2 an erase of the affected sectors (1).
    bool Chip = Prod.EraseType >= 3;
    Req.EraseType = Chip ? 3 : 1;
    Req.BlankCheckBeforeErase =
        Chip ? Perf.PerfromBlankCheckPriorEraseChip : Perf.PerfromBlankCheckPriorEraseSelectedSectors;
    Req.VerifyType = Perf.VerifyType;
    PROGRESS_INST* pProgress = TARGET_OPS_OpenProgress(nullptr, "");
    // One call covers erase, program and verify; the flags set above decide which of them take
    // place.
    FLASH_RunProgram(&Req);
    if (APP_HasError() != 0) {
      APP_ErrorOut("Failed to auto program target");
    } else if (Req.Program != 0 && TARGET_OPS_CheckBytesDone(pCopy, &Req, pProgress) != 0) {
      APP_ErrorOut("Failed to auto program target");
    } else if (TARGET_OPS_IsCanceled(pProgress) != 0) {
      APP_ErrorOut("Programming canceled by user");
    } else {
      if (Prod.AutoPerformsSecure != 0) {
        // Securing opens its own dialog and registers it with the engine, so this one has to be
        // closed first. It also runs both project hooks again, nested inside the pair of this run.
        TARGET_OPS_CloseProgress(&pProgress);
        TARGET_SecureChipIfSupported();
      }
      if (APP_HasError() == 0) {
        INITSTEP_RunSequence(1);
        if (APP_HasError() != 0) {
          APP_ErrorOut("Failed to perform exit steps");
        }
      }
      // Advanced only once flashing, securing and the exit steps have passed, so a failed target
      // does not use up its serial number.
      if (APP_HasError() == 0 && SNFILE_AdvanceSN() < 0) {
        APP_ErrorOut("Failed to increment S/N");
      }
      if (APP_HasError() == 0) {
        APP_ReportCompleted("Target erased, programmed and verified successfully");
        if (Indicators != 0) {
          TARGET_SetIndicator(3, 1, 0, 1, 0);  /* OK on */
        }
      }
    }
    // Here the after hook runs while the dialog is still registered, unless securing closed it
    // earlier; _FlashWork does it the other way round.
    TARGET_OPS_RunAfterScript();
    TARGET_OPS_CloseProgress(&pProgress);
  }
  MEMAREA_Delete(pCopy);
  // Outside the branches above, so BUSY also goes off after a failure or cancel, while OK stays
  // off.
  if (Indicators != 0) {
    TARGET_SetIndicator(2, 1, 0, 0, 1);  /* BUSY off */
  }
}

}  // namespace

void TARGET_AutoProgram(MEMAREA* pImg) {
  char ac[160];
  uint64_t Bytes = pImg != nullptr ? MEMAREA_GetNumBytes(pImg) : 0;
  int Ranges = pImg != nullptr ? MEMAREA_GetNumRanges(pImg) : 0;
  std::snprintf(ac, sizeof(ac), "Auto programming target (%d bytes, %d range%s) ...", (int)Bytes, Ranges,
                Ranges == 1 ? "" : "s");
  APP_BeginOperation(ac);
  PROJ_PRODUCTION Prod;
  PROJ_GetProductionSettings(&Prod);
  if (pImg == nullptr) {
    APP_ErrorOut("Could not auto program target, no data file opened");
  } else if (MEMAREA_GetNumBytes(pImg) == 0) {
    APP_ErrorOut("Could not auto program target, no data in data file.");
  } else if (Prod.EraseType < 1 || Prod.EraseType > 4) {
    /* before anything touches the target or runs a script */
    APP_ErrorOut("Invalid erase type selected");
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not auto program target, not connected");
  } else if (APP_CheckDataFitsSectors(pImg) == 0) {
    _Run(pImg, Prod);
    // Starting the application comes first and already ends the connection, so a disconnect chosen
    // as well finds nothing left to do.
    if (APP_HasError() == 0 && Prod.AutoPerformsStartApp != 0) {
      TARGET_StartApp(Prod.StartAppType);
    }
    if (APP_HasError() == 0 && Prod.AutoPerformsDisconnect != 0) {
      TARGET_Disconnect();
    }
  }
  APP_EndOperation();
}

int TARGET_ReadCFIInfo(FLASH_ALGO** ppAlgo) {
  APP_BeginOperation("Reading CFI info ...");
  if (ppAlgo != nullptr) {
    *ppAlgo = nullptr;
  }
  // Stays -1 when the connect fails or no bank qualifies; the second case logs no error of its
  // own.
  int r = -1;
  if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not read CFI info, not connected");
  } else {
    PROJ_FLASH* pFlash = new PROJ_FLASH;
    PROJ_GetFlashSettings(pFlash);
    int Bank = -1;
    // Takes the first bank that has no device chosen (index 0) and auto-detection on; later ones
    // are not read.
    for (uint32_t i = 0; i < pFlash->NumBanks && Bank < 0; ++i) {
      if (pFlash->aBanks[i].DeviceIndex == 0 && pFlash->aBanks[i].AutoDetect != 0) {
        Bank = (int)i;
      }
    }
    delete pFlash;
    if (Bank >= 0) {
      r = FLASH_LoadAlgo(&_CFIAlgo, Bank, 0, 1);
      if (r == 0) {
        APP_LogOutf("Successfully read CFI info for flash bank %d", Bank);
      } else {
        APP_ErrorOut("Error reading CFI info");
      }
      // Set after a failed load too, so callers must go by the return value and not by the
      // pointer.
      if (ppAlgo != nullptr) {
        *ppAlgo = &_CFIAlgo;
      }
    }
  }
  APP_EndOperation();
  return r;
}
