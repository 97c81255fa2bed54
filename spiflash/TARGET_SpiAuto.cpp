/*
 * Production ("auto") programming: the erase, program and verify steps the
 * production settings select, with PerformCompare only for the sectors
 * whose content differs, the serial number written into a copy of the
 * image (the caller's image, the data window's, stays as it is), the exit
 * steps after a clean run and the S/N advance. Worker thread only.
 */
#include <memory>

#include "APP.h"
#include "PRINTF.h"
#include "PROJ_SPI.h"
#include "SETUP_SPI.h"
#include "SNFILE.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SPI_OPS_Internal.h"
#include "SYS.h"
#include "TARGET_SPI.h"

namespace {

constexpr uint8_t kEraseChip = 3;
constexpr uint8_t kEraseIfNotBlank = 2;
const char* const kExitName = "exit sequence";

using IMAGE_PTR = std::unique_ptr<MEMAREA, void (*)(MEMAREA*)>;

IMAGE_PTR _Own(MEMAREA* p) { return IMAGE_PTR(p, MEMAREA_Delete); }

/* A copy of an image (null after a failure, reported). */
IMAGE_PTR _Copy(MEMAREA* pImg) {
  IMAGE_PTR p = _Own(MEMAREA_Create());
  if (!p || MEMAREA_Merge(p.get(), pImg) != 0) {
    APP_ErrorOut("Could not create memarea.");
    return _Own(nullptr);
  }
  return p;
}

/* Runs f and returns its milliseconds. */
template <typename F>
uint32_t _Timed(F f) {
  const int64_t t0 = SYS_GetTicks();
  f();
  return (uint32_t)(SYS_GetElapsedUs(t0) / 1000);
}

/* ", <name> %d.%03ds", or nothing for 0 ms. */
std::string _TimeText(const char* sName, uint32_t Ms) {
  if (Ms == 0) {
    return std::string();
  }
  char ac[48];
  PRINTF_Snprintf(ac, sizeof(ac), ", %s %d.%03ds", sName, (int)(Ms / 1000), (int)(Ms % 1000));
  return ac;
}

/* The erase step: the chip, or the sectors of the work image (with
 * EraseType 2 only those whose content is not blank). */
void _Erase(const SPI_PROJ_PRODUCTION& Prod, MEMAREA* pWork, MEMAREA* pKnown, bool Compared) {
  if (Prod.EraseType == kEraseChip) {
    TARGET_EraseChip();
    return;
  }
  IMAGE_PTR pErase = _Copy(pWork);
  if (!pErase) {
    return;
  }
  if (Prod.EraseType == kEraseIfNotBlank) {
    IMAGE_PTR pRead = _Own(Compared ? nullptr : TARGET_ReadAffectedSectors(pWork));
    if (APP_HasError() != 0) {
      return;
    }
    IMAGE_PTR pNonBlank = _Own(SPI_FilterNonBlankSectors(pErase.get(), Compared ? pKnown : pRead.get()));
    if (!pNonBlank || APP_HasError() != 0) {
      return;
    }
    pErase = std::move(pNonBlank);
  }
  SPI_EraseForProgram(pErase.get());
}

}  // namespace

void TARGET_AutoProgram(MEMAREA* pImage) {
  APP_BeginOperation((SPI__ImageText("Auto programming target", pImage) + " ...").c_str());
  const int64_t t0 = SYS_GetTicks();
  SPI_CONN_STATE& S = SPI__State();
  IMAGE_PTR pWork = _Own(nullptr), pKnown = _Own(nullptr);
  uint32_t EraseMs = 0, ProgMs = 0, VerifyMs = 0;
  if (pImage == nullptr) {
    APP_ErrorOut("Could not auto program target, no data file opened.");
  } else if (TARGET_EnsureConnected() != 0) {
    APP_ErrorOut("Could not auto program target, not connected.");
  } else if (SPI_CheckDataFits(pImage) != 0) {
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not auto program target, not connected.");
  } else {
    PROJ_GetProductionSettings(&S.Production);
    const SPI_PROJ_PRODUCTION& Prod = S.Production;
    /* the serial number goes into a copy: the caller's image is the data window's */
    pWork = _Copy(pImage);
    if (pWork && SNFILE_PrepareSNData(pWork.get()) != 0) {
      APP_ErrorOut("Could not prepare data for serial number programming");
    }
    /* with AutoMode every sector is erased, so the whole image is programmed */
    const bool Compare = Prod.PerformCompare != 0 && Prod.AutoPerformsErase != 0 && Prod.EraseType != kEraseChip &&
                         SETUP_GetAutoMode() == 0;
    if (APP_HasError() == 0 && Compare) {
      IMAGE_PTR pRead = _Own(TARGET_ReadAffectedSectors(pWork.get()));
      if (APP_HasError() == 0 && pRead) {
        IMAGE_PTR pDiff = _Own(SPI_DiffSectors(pWork.get(), pRead.get()));
        if (pDiff) {
          pKnown = _Own(SPI_DiffFlashSectors(pRead.get(), pDiff.get()));
          pWork = std::move(pDiff);
        }
      }
    }
    if (APP_HasError() == 0 && Prod.AutoPerformsErase != 0) {
      EraseMs = _Timed([&] { _Erase(Prod, pWork.get(), pKnown.get(), Compare); });
    }
    if (APP_HasError() == 0 && Prod.AutoPerformsProgram != 0) {
      ProgMs = _Timed([&] { TARGET_Program(pWork.get(), 1); });
    }
    if (APP_HasError() == 0 && Prod.AutoPerformsVerify != 0) {
      VerifyMs = _Timed([&] { TARGET_Verify(pWork.get()); });
    }
    pWork.reset();
    if (APP_HasError() == 0) {
      PROJ_GetCpuSettings(&S.Cpu);
      const uint32_t n = S.Cpu.NumExitSteps < SPI_MAX_STEPS ? S.Cpu.NumExitSteps : SPI_MAX_STEPS;
      if (SPI_RunSteps(S.Cpu.ExitSteps, n, kExitName) != 0) {
        APP_LogOutf("Could not perform custom %s.", kExitName);
      }
    }
  }
  if (APP_HasError() != 0) {
    APP_ErrorOut("Failed to auto program target.");
  } else if (SNFILE_AdvanceSN() < 0) {
    APP_ErrorOut("Failed to increment S/N.");
  } else {
    const uint32_t TotalMs = (uint32_t)(SYS_GetElapsedUs(t0) / 1000);
    char acTotal[48];
    PRINTF_Snprintf(acTotal, sizeof(acTotal), "Total %d.%03ds", (int)(TotalMs / 1000), (int)(TotalMs % 1000));
    APP_ReportCompleted("Target erased, programmed and verified successfully.");
    APP_LogOutf("OK (%s%s%s%s)", acTotal, _TimeText("Erase", EraseMs).c_str(), _TimeText("Prog", ProgMs).c_str(),
                _TimeText("Verify", VerifyMs).c_str());
  }
  pKnown.reset();
  SPI__CommonEnd(nullptr);
}
