/*
 * Test data over the selected flash sectors: 32-bit counter values in the
 * target's byte order, running on across blocks and ranges, and at bank 0's
 * base a small endless-loop program for the device's core family, so that
 * a target programmed with it starts into something harmless.
 */
#include "TARGET.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "APP.h"
#include "FLASH.h"
#include "FLASH_ENGINE.h"
#include "GUI_SERVICES.h"
#include "MEMAREA.h"
#include "PROGRESS.h"
#include "PROJ.h"
#include "UTIL.h"

namespace {

const uint32_t kBlockSize = 0x10000;
const uint32_t kCortexMSize = 3072;

struct IMAGE_DELETER {
  void operator()(MEMAREA* p) const { MEMAREA_Delete(p); }
};
typedef std::unique_ptr<MEMAREA, IMAGE_DELETER> IMAGE_PTR;

/* Exception vectors that branch to 0x20 (the others to themselves; the
 * reserved word makes the vectors sum to 0), then R6 = 0 and a loop adding
 * 1 to R7 and R6. */
const uint32_t kArmProgram[12] = {0xEA000006, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0x94000006,
                                  0xEAFFFFFE, 0xEAFFFFFE, 0xE3A06000, 0xE2877001, 0xE2866001, 0xEAFFFFFD};
/* The same loop in 16-bit VLE instructions. */
const uint8_t kPowerPCProgram[8] = {0x48, 0x06, 0x20, 0x07, 0x20, 0x06, 0xE8, 0xFF};
/* One Cortex-M handler: R6 = 0, then a loop adding 1 to R7 and R6. */
const uint16_t kCortexMHandler[8] = {0x2600, 0x3701, 0x3601, 0xE7FD, 0x4770, 0xBF00, 0xBF00, 0xBF00};

void _StoreU16(uint8_t* p, uint16_t v, int BigEndian) {
  p[BigEndian ? 0 : 1] = (uint8_t)(v >> 8);
  p[BigEndian ? 1 : 0] = (uint8_t)v;
}

/* The stack pointer, 255 vectors (two in turn to each of the 128
 * handlers, starting with vectors 1 and 2), then the handlers. */
std::vector<uint8_t> _CortexMProgram(uint32_t Addr, int BigEndian) {
  std::vector<uint8_t> v(kCortexMSize);
  UTIL_StoreU32(&v[0], 0x20000800, BigEndian);
  for (uint32_t k = 1; k < 256; ++k) {
    UTIL_StoreU32(&v[4 * k], (Addr + 1024 + 16 * ((k - 1) / 2)) | 1, BigEndian);
  }
  for (uint32_t h = 0; h < 128; ++h) {
    for (uint32_t i = 0; i < 8; ++i) {
      _StoreU16(&v[1024 + 16 * h + 2 * i], kCortexMHandler[i], BigEndian);
    }
  }
  return v;
}

std::vector<uint8_t> _TestProgram(uint32_t Addr) {
  int BigEndian = PROJ_GetEndianMode() == 1 ? 1 : 0;
  switch (PROJ_GetCoreFamily()) {
  case FLASH_FAMILY_ARM7_9: {
    std::vector<uint8_t> v(sizeof(kArmProgram));
    for (uint32_t i = 0; i < 12; ++i) {
      UTIL_StoreU32(&v[4 * i], kArmProgram[i], BigEndian);
    }
    return v;
  }
  case FLASH_FAMILY_CORTEX_M:
    return _CortexMProgram(Addr, BigEndian);
  case FLASH_FAMILY_POWERPC:
    if (BigEndian) {
      return std::vector<uint8_t>(kPowerPCProgram, kPowerPCProgram + sizeof(kPowerPCProgram));
    }
    return {};
  default:
    return {};
  }
}

/* "<head>, 0x.. - 0x.." for every range, cut at 1024 characters. */
void _LogSelectionSummary(const char* sHead, MEMAREA* pSel) {
  std::string s = sHead;
  int NumRanges = MEMAREA_GetNumRanges(pSel);
  for (int i = 0; i < NumRanges; ++i) {
    uint64_t Addr = 0, Len = 0;
    MEMAREA_GetRange(pSel, i, &Addr, &Len);
    char ac[64];
    std::snprintf(ac, sizeof(ac), ", 0x%" PRIX64 " - 0x%" PRIX64, Addr, Addr + Len - 1);
    s += ac;
  }
  if (s.size() > 1023) {
    s.resize(1023);
  }
  APP_LogOut(s.c_str());
}

/* Cuts the selection to Size bytes in address order: the bytes that did
 * not find room. */
uint64_t _CutToSize(MEMAREA* pSel, uint32_t Size) {
  uint64_t Remaining = Size;
  int NumRanges = MEMAREA_GetNumRanges(pSel);
  for (int i = 0; i < NumRanges; ++i) {
    uint64_t Addr = 0, Len = 0;
    MEMAREA_GetRange(pSel, i, &Addr, &Len);
    if (Len <= Remaining) {
      Remaining -= Len;
      continue;
    }
    MEMAREA_DelRange(pSel, Addr + Remaining, UINT64_MAX);
    return 0;
  }
  return Remaining;
}

/* Builds the test data of the selection behind a progress dialog; the
 * result stays null after an error or a cancel. */
IMAGE_PTR _Generate(MEMAREA* pSel) {
  IMAGE_PTR pResult(MEMAREA_Create());
  if (!pResult) {
    APP_ErrorOut("Could not generate test data, out of memory");
    return nullptr;
  }
  PROGRESS_INST* pProgress = GUI_CreateProgress(APP_GetMainWindow(), " Parvi", "Generating test data ...", 16);
  FLASH_SetProgressInst(pProgress);
  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
  PROJ_GetFlashSettings(pFlash.get());
  uint32_t Bank0Base = pFlash->NumBanks > 0 ? pFlash->aBanks[0].BaseAddr : 0;
  PROGRESS_SetRange(pProgress, 0, (int)MEMAREA_GetNumBytes(pSel));
  uint32_t Counter = 0;
  int NumRanges = MEMAREA_GetNumRanges(pSel);
  for (int j = 0; j < NumRanges && TARGET_CheckContinue(); ++j) {
    uint64_t Addr = 0, Len = 0;
    MEMAREA_GetRange(pSel, j, &Addr, &Len);
    char ac[128];
    std::snprintf(ac, sizeof(ac), "Range %d/%d, 0x%" PRIX64 " - 0x%" PRIX64, j + 1, NumRanges, Addr, Addr + Len - 1);
    PROGRESS_SetText(pProgress, ac);
    TARGET_FillTestData(pResult.get(), (uint32_t)Addr, (uint32_t)(Addr + Len - 1), &Counter);
    if ((uint32_t)Addr == Bank0Base) {
      TARGET_AddTestProgram(pResult.get(), (uint32_t)Addr, (uint32_t)Len);
    }
  }
  PROGRESS_Close(pProgress);
  if (APP_HasError() != 0) {
    APP_ErrorOut("Failed to generate test data");
  } else if (PROGRESS_IsCanceled(pProgress) == 1) {
    APP_ErrorOut("Generation of test data canceled by user");
  } else {
    int n = MEMAREA_GetNumRanges(pResult.get());
    char ac[128];
    std::snprintf(ac, sizeof(ac), "Test data generated successfully. (%" PRIu64 " bytes, %d range%s)",
                  MEMAREA_GetNumBytes(pResult.get()), n, n == 1 ? "" : "s");
    APP_ReportCompleted(ac);
  }
  FLASH_SetProgressInst(nullptr);
  GUI_CloseProgress(APP_GetMainWindow(), &pProgress);
  if (APP_HasError() != 0) {
    pResult.reset();
  }
  return pResult;
}

}  // namespace

void TARGET_FillTestData(MEMAREA* pImg, uint32_t First, uint32_t Last, uint32_t* pCounter) {
  if (Last < First || pCounter == nullptr) {
    return;
  }
  int BigEndian = PROJ_GetEndianMode() == 1 ? 1 : 0;
  std::vector<uint8_t> aBlock(kBlockSize);
  uint32_t Counter = *pCounter;
  uint64_t Addr = First;
  while (TARGET_CheckContinue()) {
    uint32_t n = (uint32_t)std::min<uint64_t>((uint64_t)Last - Addr + 1, kBlockSize);
    for (uint32_t Off = 0; Off < n; Off += 4) {
      UTIL_StoreU32(&aBlock[Off], Counter++, BigEndian);
    }
    if (MEMAREA_AddData(pImg, Addr, n, aBlock.data()) != 0) {
      APP_ErrorOut("Could not generate test data, out of memory");
      break;
    }
    PROGRESS_Advance(FLASH_GetProgressInst(), (int)n);
    Addr += n;
    if (Addr > Last) {
      break;
    }
  }
  *pCounter = Counter;
}

void TARGET_AddTestProgram(MEMAREA* pImg, uint32_t Addr, uint32_t Size) {
  std::vector<uint8_t> v = _TestProgram(Addr);
  if (!v.empty() && Size >= v.size()) {
    MEMAREA_WriteData(pImg, Addr, v.size(), v.data());
  }
}

MEMAREA* TARGET_GenerateTestData(uint64_t Start, uint32_t Size) {
  APP_BeginOperation("Generating test data ...");
  if (Size == 0) {
    APP_ErrorOut("Requested test data size (0) is invalid.");
    APP_EndOperation();
    return nullptr;
  }
  IMAGE_PTR pSel(MEMAREA_Create());
  IMAGE_PTR pResult;
  if (!pSel) {
    APP_ErrorOut("Could not generate test data, out of memory");
  } else {
    int NumAdded = PROJ_AddBankSectorsToMemArea(pSel.get(), 1);
    int NumAll = PROJ_GetNumSectors(-1);
    if (NumAdded < 0) {
      APP_ErrorOut("Failed to generate test data");
    } else {
      if (Start != 0) {
        MEMAREA_DelRange(pSel.get(), 0, Start - 1);
      }
      uint64_t Left = _CutToSize(pSel.get(), Size);
      if (Left == Size) {
        APP_ErrorOut("Failed to generate test data. No space available.");
      } else {
        if (Left != 0) {
          APP_LogOut("Requested size does not fit in available space. Truncating...");
        }
        int n = MEMAREA_GetNumRanges(pSel.get());
        char ac[128];
        std::snprintf(ac, sizeof(ac), "%d of %d sectors selected, %d range%s", NumAdded, NumAll, n, n == 1 ? "" : "s");
        _LogSelectionSummary(ac, pSel.get());
        pResult = _Generate(pSel.get());
      }
    }
  }
  APP_EndOperation();
  return pResult.release();
}
