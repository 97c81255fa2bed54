/*
 * Parvi's blocks of the stand-alone programmer's configuration file: the
 * general, device, flash and production blocks between the container's
 * header and its end (VORDER.h).
 *
 * Two things differ from a byte copy of the host's records: block 300 holds
 * the number of bank descriptors actually written (a skipped bank is not
 * counted, so the programmer never waits for a descriptor that does not
 * follow), and block 321 holds the algorithm description with every pointer
 * field set to 0 (host addresses mean nothing on the programmer; the images
 * travel in blocks 303, 305 and 306).
 */
#include <cstring>
#include <string>

#include "APP.h"
#include "FLASHDEV.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "VORDER_PARVI.h"

namespace {

// When this flag is set, _RAMCode takes the images straight from the description's own pointers,
// and _AddBank writes 0xFFFF for both Id and Variant instead of asking FLASH_GetAlgoId.
constexpr uint16_t kFlagCopy = 0x2000;   /* a description the program built itself */
// The whole flag word of an auto-detected bank; no chip is looked up for it, so there are no chip
// flags to merge in.
constexpr uint32_t kCfiFlags = 0x200;

// The value goes out as its four bytes in host memory order, while _Put32 fixes the low byte
// first. The result is non-zero on failure, so callers OR the results of many blocks together.
int _Para32(DYNBUFFER* pBuf, uint32_t Id, uint32_t v) { return VORDER_CFG_AddPara(pBuf, &v, 4, Id); }
// Only the low 8 bits survive: 0x101 would be stored as 1.
int _Para8(DYNBUFFER* pBuf, uint32_t Id, uint32_t v) {
  uint8_t b = (uint8_t)v;
  return VORDER_CFG_AddPara(pBuf, &b, 1, Id);
}

void _Put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
// Builds on _Put16, which ignores the upper half of its argument: 0x12345678 becomes the bytes 78
// 56 34 12.
void _Put32(uint8_t* p, uint32_t v) {
  _Put16(p, v);
  _Put16(p + 2, v >> 16);
}

// The settings are checked before anything is written, so a refused project adds none of the
// blocks 100 to 114. Only the first reason found is reported, with the speed check ahead of the
// scan chain checks.
int _AddGeneral(DYNBUFFER* pBuf, const VORDER_CFG_INFO& I) {
  const PROJ_JTAG& J = *I.pJtag;
  const char* sRefuse = nullptr;
  if (J.UseMaxSpeed0 != 0 || J.UseMaxSpeed1 != 0) {
    sRefuse = "Auto speed is not supported by Vorder. You have to select a fixed speed.";
  } else if (J.TargetIF == 0 || J.TargetIF == 7) {
    if (J.Chain.MultipleTargets == 0) {
      sRefuse = "Auto detection of JTAG scan chain is not supported by Vorder. Please use detailed configuration.";
    } else if (J.Chain.MultipleTargets == 1) {
      sRefuse = "Simple configuration of JTAG scan chain is not supported by Vorder. Please use detailed "
                "configuration.";
    } else if (J.Chain.NumDevices == 0) {
      sRefuse = "The JTAG scan chain is not configured. Please configure the JTAG scan chain.";
    }
  }
  // Returning -1 does not stop the file at once: VORDER_CFG_Write still runs the other block
  // groups, so that their messages appear too.
  if (sRefuse != nullptr) {
    I.pfError(I.pContext, "%s", sRefuse);
    return -1;
  }
  // The clamp keeps both the loop and the lookup of the selected TAP inside aDevices.
  uint32_t NumDevices = J.Chain.NumDevices < PROJ_MAX_JTAG_DEVICES ? J.Chain.NumDevices : PROJ_MAX_JTAG_DEVICES;
  uint32_t SumIR = 0;
  for (uint32_t i = 0; i < NumDevices; ++i) {
    SumIR += J.Chain.aDevices[i].IRLen;
  }
  uint32_t Tap = (uint32_t)J.Chain.TAP_Number;
  // A negative TAP number turns into a huge unsigned value and so also ends up as 0. With IRLen 4
  // and 5 and TAP 1, block 112 holds 9 and block 114 holds 5.
  uint32_t TapIR = Tap < NumDevices ? J.Chain.aDevices[Tap].IRLen : 0;
  int r = _Para8(pBuf, 100, J.TargetIF);
  // 0xFFFFFFFF stands for adaptive clocking; otherwise the project's speed is multiplied by 1000,
  // so 4000 is written as 4000000.
  r |= _Para32(pBuf, 101, J.UseAdaptive0 != 0 ? 0xFFFFFFFFu : J.Speed0 * 1000u);
  r |= _Para32(pBuf, 102, J.UseAdaptive1 != 0 ? 0xFFFFFFFFu : J.Speed1 * 1000u);
  r |= _Para32(pBuf, 110, J.Chain.IRLen);
  r |= _Para32(pBuf, 111, Tap);
  r |= _Para32(pBuf, 112, SumIR);
  r |= _Para32(pBuf, 113, J.Chain.NumDevices);
  r |= _Para32(pBuf, 114, TapIR);
  return r != 0 ? -1 : 0;
}

/* The translated script of the device block: the project's script file, else the device's. */
int _TranslateDeviceScript(const VORDER_CFG_INFO& I, const ZELVO_DEVICE_INFO& Dev, void** ppCode, uint32_t* pSize) {
  // If the path stays empty, the function returns 0 and leaves *ppCode and *pSize untouched, so
  // the caller must preset them to null and 0.
  std::string sPath;
  // The project's setting takes precedence: once UseScriptFile is set, the device's own script is
  // not considered, even if the project's file name turns out to be empty.
  if (I.pCpu->UseScriptFile != 0) {
    // One byte longer than the project field, because the field may be filled to its last byte
    // without a terminator.
    char acRel[sizeof(I.pCpu->ScriptFile) + 1];
    std::memcpy(acRel, I.pCpu->ScriptFile, sizeof(I.pCpu->ScriptFile));
    acRel[sizeof(I.pCpu->ScriptFile)] = 0;
    char acAbs[SYS_MAX_PATH];
    SYS_MakeAbsPath(I.sProjectFile != nullptr && I.sProjectFile[0] != 0 ? I.sProjectFile : nullptr, acRel, acAbs,
                    sizeof(acAbs));
    sPath = acAbs;
  } else if (Dev.sScriptFile != nullptr && Dev.sScriptFile[0] != 0) {
    sPath = Dev.sScriptFile;
  }
  if (sPath.empty()) {
    return 0;
  }
  // After success the translated code belongs to the caller, which releases it with SYS_MEM_Free.
  if (VORDER_TranslateScript(sPath.c_str(), ppCode, pSize) < 0) {
    I.pfError(I.pContext, "Failed to translate Zelvo script file: %s", sPath.c_str());
    return -1;
  }
  return 0;
}

int _AddCPU(DYNBUFFER* pBuf, const VORDER_CFG_INFO& I) {
  const PROJ_CPU& C = *I.pCpu;
  uint32_t Core = I.pDevice->Lib.Core;
  // The top byte of the core value must be neither 0 nor 255: 0x00FFFFFF and 0xFFFFFFFF are
  // refused, 0x060000FF passes.
  if ((Core >> 24) == 0 || (Core >> 24) == 255) {
    I.pfError(I.pContext, "%s", "Auto detection of CPU core is not supported by Vorder. Please select the CPU core.");
    return -1;
  }
  int r = _Para32(pBuf, 200, Core);
  // The ID and its mask are written as a pair or not at all.
  if (C.CheckCoreID != 0) {
    r |= _Para32(pBuf, 201, C.CoreID);
    r |= _Para32(pBuf, 210, C.CoreIDMask);
  }
  r |= _Para32(pBuf, 202, C.ClockSpeed);
  r |= _Para32(pBuf, 203, C.RAMAddr);
  r |= _Para32(pBuf, 204, C.RAMSize);
  r |= _Para8(pBuf, 205, C.EndianMode);
  // Init and exit steps share one loop; the table's order puts block 206 and its steps ahead of
  // block 208 and its steps.
  const struct {
    uint32_t IdCount, IdStep, Num;
    const PROJ_STEP* paStep;
  } aList[] = {{206, 207, C.NumInitSteps, C.aInitSteps}, {208, 209, C.NumExitSteps, C.aExitSteps}};
  for (const auto& L : aList) {
    uint32_t n = L.Num < PROJ_MAX_STEPS ? L.Num : PROJ_MAX_STEPS;
    // The clamped count is written, even when it is 0, so it matches the number of step blocks
    // behind it: two init steps give one block 206 holding 2, then two blocks 207.
    r |= _Para32(pBuf, L.IdCount, n);
    for (uint32_t i = 0; i < n; ++i) {
      // Each step is laid out by hand as three little-endian words, which keeps the 12 bytes
      // independent of PROJ_STEP's layout.
      uint8_t ab[12];
      _Put32(ab, L.paStep[i].Action);
      _Put32(ab + 4, L.paStep[i].Value0);
      _Put32(ab + 8, L.paStep[i].Value1);
      r |= VORDER_CFG_AddPara(pBuf, ab, sizeof(ab), L.IdStep);
    }
  }
  ZELVO_DEVICE_INFO* pDev = static_cast<ZELVO_DEVICE_INFO*>(SYS_MEM_Alloc(sizeof(ZELVO_DEVICE_INFO), "Vorder device"));
  if (pDev == nullptr) {
    return -1;
  }
  std::memset(pDev, 0, sizeof(*pDev));
  // Has to come after the memset, which would wipe it, and before the call that receives the
  // structure.
  pDev->SizeOfStruct = sizeof(ZELVO_DEVICE_INFO);
  // A failed lookup is not an error. Clearing the structure again drops anything half filled in,
  // so only a script named by the project can still be written.
  if (VEZOREVI_DEVICE_GetInfo((int32_t)C.DllDeviceIndex, pDev) < 0) {
    std::memset(pDev, 0, sizeof(*pDev));
  }
  void* pScript = nullptr;
  uint32_t ScriptSize = 0;
  // The failure is only noted in r, so control still reaches the two frees below.
  if (_TranslateDeviceScript(I, *pDev, &pScript, &ScriptSize) < 0) {
    r = -1;
  }
  // Entry k goes to block 211 + k, so entry 0 lands in block 211. The bound is inclusive because
  // the last slot is the one a translated script replaces.
  for (uint32_t k = 0; k <= ZELVO_DEVICE_SCRIPT_DEVICEUSER; ++k) {
    const void* pData = pDev->aScript[k].pData;
    // A null pointer forces the size to 0, so the entry is left out whatever size it claims.
    uint32_t Size = pData != nullptr ? pDev->aScript[k].Size : 0;
    if (k == ZELVO_DEVICE_SCRIPT_DEVICEUSER && pScript != nullptr) {
      pData = pScript;
      Size = ScriptSize;
    }
    if (Size != 0) {
      r |= VORDER_CFG_AddPara(pBuf, pData, Size, 211 + k);
    }
  }
  // Must stay behind the loop, since pData may point into this buffer or to data reached through
  // pDev.
  SYS_MEM_Free(pScript);
  SYS_MEM_Free(pDev);
  return r != 0 ? -1 : 0;
}

/* The 96 bytes of a descriptor's eight regions. */
void _PutRegions(uint8_t* p, const FLASH_SECTOR_REGION* paSrc, uint32_t BaseAddr, uint32_t NumChips,
                 uint32_t BankSize) {
  // Without a region table the bank is described as one sector of BankSize bytes at BaseAddr. The
  // other seven slots are not touched here, so the caller must have zeroed the descriptor.
  if (paSrc == nullptr || paSrc[0].NumSectors == 0) {
    _Put32(p, 1);
    _Put32(p + 4, BankSize);
    _Put32(p + 8, BaseAddr);
    return;
  }
  // Kept in 64 bits so that a region ending at the top of the 32-bit address space does not wrap
  // to 0.
  uint64_t End = 0;
  for (int i = 0; i < FLASH_MAX_REGIONS && i < 8 && paSrc[i].NumSectors != 0; ++i) {
    uint64_t Start = (uint64_t)NumChips * paSrc[i].Offset;
    // A region starts at its scaled offset or at the end of the previous one, whichever is higher,
    // so regions do not overlap. With two chips, 8 sectors of 0x2000 at offset 0 end at 0x20000; a
    // next region with offset 0 is moved there, while one with offset 0x18000 starts at 0x30000.
    Start = Start > End ? Start : End;
    _Put32(p + 12 * i, paSrc[i].NumSectors);
    _Put32(p + 12 * i + 4, paSrc[i].SectorSize * NumChips);
    _Put32(p + 12 * i + 8, (uint32_t)(BaseAddr + Start));
    End = Start + (uint64_t)paSrc[i].NumSectors * paSrc[i].SectorSize * NumChips;
  }
}

/* RAM code for the project's byte order (a program-built description by EndianMode). */
const void* _RAMCode(const ALGO_INFO* pA, bool Large, uint8_t BigEndian, uint32_t* pSize) {
  // Only this branch looks at BigEndian; for other descriptions the FLASH_ functions pick the
  // image and set the size.
  if ((pA->Flags & kFlagCopy) != 0) {
    *pSize = Large ? (BigEndian ? pA->SizeImageBE2 : pA->SizeImageLE2) : (BigEndian ? pA->SizeImageBE : pA->SizeImageLE);
    // The conditions must mirror those of the size above, or the pointer and the size would belong
    // to different images.
    return Large ? (BigEndian ? pA->pImageBE2 : pA->pImageLE2) : (BigEndian ? pA->pImageBE : pA->pImageLE);
  }
  return Large ? FLASH_GetRAMCodeLarge(pA, pSize) : FLASH_GetRAMCode(pA, pSize);
}

// A missing or empty image counts as success and leaves no block.
int _AddImage(DYNBUFFER* pBuf, const void* p, uint32_t Size, uint32_t Id) {
  return p != nullptr && Size != 0 ? VORDER_CFG_AddPara(pBuf, p, Size, Id) : 0;
}

/* Blocks 306..335 of a loader with a loader description. */
int _AddLoaderBlocks(DYNBUFFER* pBuf, const VORDER_CFG_INFO& I, const MCUDB_CMSIS_INFO& L, uint32_t BaseAddr) {
  int r = _AddImage(pBuf, L.pImage, L.ImageSize, 306);
  r |= _Para32(pBuf, 307, L.PageSize);
  r |= _Para8(pBuf, 308, 0);
  r |= _Para32(pBuf, 309, L.ErasedValue);
  // An offset of 0xFFFFFFFF is treated below as "the loader has no such entry".
  auto Off = [&](FLASH_LDR_ENTRY e) { return (uint32_t)MCUDB_GetEntryOffset(&L, e); };
  // These blocks are written in table order, not by number, and also for absent entries, which
  // then carry 0xFFFFFFFF.
  const struct {
    uint32_t Id;
    FLASH_LDR_ENTRY Entry;
  } aAlways[] = {{310, FLASH_LDR_INIT},         {311, FLASH_LDR_UNINIT},    {312, FLASH_LDR_ERASE_SECTOR},
                 {322, FLASH_LDR_KFL_ERASE},    {313, FLASH_LDR_PROGRAM_PAGE}, {323, FLASH_LDR_KFL_PROGRAM},
                 {314, FLASH_LDR_ERASE_CHIP},   {315, FLASH_LDR_BLANK_CHECK}, {324, FLASH_LDR_KFL_CALC_CRC},
                 {316, FLASH_LDR_VERIFY},       {320, FLASH_LDR_KFL_READ},  {325, FLASH_LDR_KFL_START}};
  for (const auto& e : aAlways) {
    r |= _Para32(pBuf, e.Id, Off(e.Entry));
  }
  const struct {
    uint32_t Id;
    FLASH_LDR_ENTRY Entry;
  } aPresent[] = {{326, FLASH_LDR_KFL_GET_FLASH_INFO}, {328, FLASH_LDR_KFL_VERIFY}, {329, FLASH_LDR_KFL_CHECK_BLANK}};
  for (const auto& e : aPresent) {
    if (Off(e.Entry) != 0xFFFFFFFFu) {
      r |= _Para32(pBuf, e.Id, Off(e.Entry));
    }
  }
  // Prepare and restore go out together: if the loader has just one of them, the other's block is
  // still written, with 0xFFFFFFFF.
  if (Off(FLASH_LDR_KFL_PREPARE) != 0xFFFFFFFFu || Off(FLASH_LDR_KFL_RESTORE) != 0xFFFFFFFFu) {
    r |= _Para32(pBuf, 330, Off(FLASH_LDR_KFL_PREPARE));
    r |= _Para32(pBuf, 331, Off(FLASH_LDR_KFL_RESTORE));
  }
  if (Off(FLASH_LDR_KFL_ERASE_CHIP) != 0xFFFFFFFFu) {
    r |= _Para32(pBuf, 332, Off(FLASH_LDR_KFL_ERASE_CHIP));
  }
  r |= _Para32(pBuf, 317, L.DataAddr);
  r |= _Para32(pBuf, 318, L.ProgramTimeout);
  r |= _Para32(pBuf, 319, L.EraseTimeout);
  // Blocks 333 to 335 exist only for non-zero fields; 333 and 334 then hold 1 whatever the field's
  // value was.
  if (L.IsAArch64 != 0) {
    r |= _Para8(pBuf, 333, 1);
  }
  if (L.GoIntEn != 0) {
    r |= _Para8(pBuf, 334, 1);
  }
  if (L.Flags != 0) {
    r |= _Para32(pBuf, 335, L.Flags);
  }
  // A script that cannot be translated fails the loader after its other blocks are already in the
  // buffer. The -1 travels up to VORDER_CFG_Write, which then does not finish the file.
  if (L.sScriptRef != nullptr && L.sScriptRef[0] != 0) {
    void* pCode = nullptr;
    uint32_t Size = 0;
    if (VORDER_TranslateScript(L.sScriptRef, &pCode, &Size) < 0) {
      I.pfError(I.pContext,
                "Flash bank @ 0x%.8X: Failed to translate Zelvo script file associated with flash loader. Zelvo "
                "script file: %s",
                BaseAddr, L.sScriptRef);
      return -1;
    }
    r |= VORDER_CFG_AddPara(pBuf, pCode, Size, 327);
    SYS_MEM_Free(pCode);
  }
  return r != 0 ? -1 : 0;
}

/* Block 321: the description's values with every pointer field 0. */
int _AddAlgoInfoImage(DYNBUFFER* pBuf, const ALGO_INFO* pA) {
  // Work on a copy, because the caller goes on using the description. The block is the raw host
  // structure, padding included, so any change to ALGO_INFO's layout changes the file.
  ALGO_INFO Copy;
  std::memcpy(&Copy, pA, sizeof(Copy));
  // A pointer field added to ALGO_INFO must be cleared here as well.
  Copy.pImageLE = Copy.pImageBE = Copy.pImageLE2 = Copy.pImageBE2 = nullptr;
  Copy.pAPI = nullptr;
  return VORDER_CFG_AddPara(pBuf, &Copy, sizeof(Copy), 321);
}

// Only reports; the caller skips the bank and the file can still succeed. The %.64s limit stops
// the read after 64 characters if the name has no terminator.
void _NoAlgorithm(const VORDER_CFG_INFO& I, int Bank, const PROJ_FLASH_BANK& B) {
  if (B.BankName[0] != 0) {
    I.pfError(I.pContext, "Could not find an algorithm for programming flash bank %d (%.64s). %s", Bank, B.BankName,
              APP_HELP_TEXT);
  } else {
    I.pfError(I.pContext, "Could not find an algorithm for programming flash bank %d. %s", Bank, APP_HELP_TEXT);
  }
}

/* One enabled bank: 1 when its descriptor was written, 0 when it is skipped, -1 on failure. */
int _AddBank(DYNBUFFER* pBuf, const VORDER_CFG_INFO& I, int i) {
  const PROJ_FLASH_BANK& B = I.pFlash->aBanks[i];
  // aBankLast is inclusive: 0x08000000 to 0x0807FFFF gives 0x80000.
  uint32_t BankSize = I.aBankLast[i] - I.aBankFirst[i] + 1;
  // A chip count outside 1 to 4 is calculated as one chip, while byte 7 of the descriptor keeps
  // the project's value.
  uint32_t NumChips = B.OrgNumChips >= 1 && B.OrgNumChips <= 4 ? B.OrgNumChips : 1;
  uint8_t abDesc[VORDER_DESC_SIZE];
  std::memset(abDesc, 0, sizeof(abDesc));
  const ALGO_INFO* pA = nullptr;
  const FLASH_SECTOR_REGION* paRegions = nullptr;
  uint32_t Type = 0, Flags = 0, DevId = 0;
  MCUDB_LOADER_INFO Loader;
  MCUDB_CMSIS_INFO Cmsis;
  // Both are cleared up front because the shared cleanup at the end also passes Cmsis on for banks
  // that are not internal.
  std::memset(&Loader, 0, sizeof(Loader));
  std::memset(&Cmsis, 0, sizeof(Cmsis));
  bool HasCmsis = false;
  FLASHDEV_INFO Chip;
  std::memset(&Chip, 0, sizeof(Chip));
  int r = 1;
  if (B.IsInternal != 0) {
    const char* sLoader = B.LoaderName[0] != 0 ? B.LoaderName : "Default";
    int a = MCUDB_GetAlgoInfo((int)B.DeviceIndex, (uint32_t)i, sLoader, &Loader, &Cmsis, nullptr, nullptr);
    // A failed lookup ends here only if no algorithm type was delivered either; otherwise the
    // finer test below decides.
    if (a < 0 && Loader.AlgoType == 0) {
      _NoAlgorithm(I, i, B);
      FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(Loader.pAlgoInfo));
      return 0;
    }
    uint32_t T = Loader.AlgoType;
    // Types 8 and 12 become 8, 4 becomes 3, 2 becomes 1, and other values pass unchanged.
    Type = (T == 8 || T == 12) ? 8 : T == 4 ? 3 : T == 2 ? 1 : T;
    HasCmsis = Type == 8 && Cmsis.pImage != nullptr;
    pA = Loader.pAlgoInfo;
    // Type 8 needs a loader image, and the original types 1 to 4 need a description. The test uses
    // T as well as Type because Type has already been folded.
    if ((Type == 8 && !HasCmsis) || (Type != 8 && pA == nullptr && T >= 1 && T <= 4)) {
      _NoAlgorithm(I, i, B);
      MCUDB_FreeCMSISInfo(&Cmsis);
      FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(Loader.pAlgoInfo));
      return 0;
    }
    // The regions are borrowed from Cmsis or Loader, so neither may be released before the
    // descriptor has been built.
    paRegions = Type == 8 ? Cmsis.aRegions : Loader.paRegions;
    // Bit 0 is set for every internal bank; 0x0008 in the description adds 4 and 0x0010 adds 8, so
    // both together give 13.
    Flags = 1u | ((pA != nullptr && (pA->Flags & 0x0008) != 0) ? 4u : 0u) |
            ((pA != nullptr && (pA->Flags & 0x0010) != 0) ? 8u : 0u);
  } else if (B.AutoDetect != 0) {
    Type = 5;
    Flags = kCfiFlags;
  } else {
    Type = 5;
    // If the chip is unknown, pA stays null and the bank is skipped just like one without an
    // algorithm.
    if (FLASHDEV_GetDeviceInfo((int)B.DeviceIndex, &Chip) == 0) {
      pA = FLASH_GetExtAlgoInfo(Chip.AlgoCode, Chip.AlgoVariant, NumChips, B.OrgNumBits, I.CoreFamily);
    }
    if (pA == nullptr) {
      _NoAlgorithm(I, i, B);
      return 0;
    }
    paRegions = Chip.aRegions;
    DevId = B.OrgNumBits == 8 ? Chip.Id8 : Chip.Id16;
    // The lowest bits of FlagA to FlagD go to bits 1 to 4 and CheckId to bits 26 and 27: FlagA 1
    // and CheckId 2 alone give 0x08000002.
    Flags = ((Chip.FlagA & 1u) << 1) | ((Chip.FlagB & 1u) << 2) | ((Chip.FlagC & 1u) << 3) | ((Chip.FlagD & 1u) << 4) |
            ((uint32_t)(B.CheckId & 3u) << 26);
  }
  // Id 1 with variant 0 remains for a bank without a description, such as an auto-detected one; a
  // description that FLASH_GetAlgoId does not know gets 0 and 0.
  uint32_t Id = 1, Variant = 0;
  if (pA != nullptr) {
    if ((pA->Flags & kFlagCopy) != 0) {
      Id = Variant = 0xFFFF;
    } else if (FLASH_GetAlgoId(pA, &Id, &Variant) < 0) {
      Id = Variant = 0;
    }
  }
  // The bank is refused but does not fail the file: r = 0 leads past the writing to the common
  // cleanup.
  if ((Type == 1 || Type == 2) && Id == 0) {
    I.pfError(I.pContext, "Flash bank @ 0x%.8X is not supported in stand-alone mode", B.BaseAddr);
    r = 0;
  }
  if (r == 1) {
    _Put16(abDesc, Type);
    _Put16(abDesc + 2, Id);
    _Put16(abDesc + 4, Variant);
    abDesc[6] = B.OrgNumBits;
    abDesc[7] = B.OrgNumChips;
    _Put32(abDesc + 8, DevId);
    _Put32(abDesc + 12, Flags);
    _PutRegions(abDesc + 16, Type == 5 && B.AutoDetect != 0 ? nullptr : paRegions, B.BaseAddr, NumChips, BankSize);
    int w = VORDER_CFG_AddPara(pBuf, abDesc, sizeof(abDesc), 301);
    if (HasCmsis) {
      w |= _AddLoaderBlocks(pBuf, I, Cmsis, B.BaseAddr);
    } else if (B.IsInternal != 0 && pA != nullptr) {
      uint32_t n = 0;
      const void* p = _RAMCode(pA, false, I.pCpu->EndianMode, &n);
      w |= _AddImage(pBuf, p, n, 303);
      // Exactly 2048 bytes of RAM is not enough for the large image to be included.
      if (I.pCpu->RAMSize > 2048) {
        p = _RAMCode(pA, true, I.pCpu->EndianMode, &n);
        w |= _AddImage(pBuf, p, n, 305);
      }
    } else if (B.AutoDetect != 0) {
      // The chip is not known yet, so code for every available combination is sent: 4 families, 10
      // variants and 2 sizes, at most 80 images.
      static const uint32_t s_aFamily[] = {1, 16, 2, 10};
      for (uint32_t Family : s_aFamily) {
        for (uint32_t v = 0; v <= 9; ++v) {
          const ALGO_INFO* pCfi = FLASH_GetExtAlgoInfo(Family, v, NumChips, B.OrgNumBits, I.CoreFamily);
          if (pCfi == nullptr) {
            continue;
          }
          for (int Large = 0; Large <= 1; ++Large) {
            uint32_t n = 0;
            const void* p = _RAMCode(pCfi, Large != 0, I.pCpu->EndianMode, &n);
            if (p == nullptr || n == 0) {
              continue;
            }
            // The 8-byte key in block 304 names the image that directly follows it, so the two
            // writes must stay adjacent and in this order.
            uint8_t ab[8];
            _Put16(ab, Large != 0 ? 6 : 5);
            _Put16(ab + 2, Family);
            _Put16(ab + 4, v);
            ab[6] = B.OrgNumBits;
            ab[7] = B.OrgNumChips;
            w |= VORDER_CFG_AddPara(pBuf, ab, sizeof(ab), 304);
            w |= VORDER_CFG_AddPara(pBuf, p, n, Large != 0 ? 305 : 303);
          }
        }
      }
    }
    if (B.IsInternal != 0 && Loader.pAlgoInfo != nullptr) {
      w |= _AddAlgoInfoImage(pBuf, Loader.pAlgoInfo);
    }
    r = w != 0 ? -1 : 1;
  }
  // Every path that gets past the lookups ends here; the early returns above release what they
  // hold themselves.
  MCUDB_FreeCMSISInfo(&Cmsis);
  if (B.IsInternal != 0) {
    FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(Loader.pAlgoInfo));
  }
  return r;
}

int _AddFlashBanks(DYNBUFFER* pBuf, const VORDER_CFG_INFO& I) {
  // Must be read before block 300 is appended: its data start 8 bytes past the current end, so at
  // a size of 0x200 the count lies at 0x208.
  uint32_t CountOff = VORDER_GetContentSize(pBuf) + 8;  /* the data of block 300 */
  if (_Para32(pBuf, 300, 0) != 0) {
    return -1;
  }
  uint32_t NumWritten = 0;
  int r = 0;
  uint32_t n = I.pFlash->NumBanks < PROJ_MAX_BANKS ? I.pFlash->NumBanks : PROJ_MAX_BANKS;
  for (uint32_t i = 0; i < n; ++i) {
    if (I.pFlash->aBanks[i].Disabled != 0) {
      continue;
    }
    int b = _AddBank(pBuf, I, (int)i);
    // A failed bank does not end the loop, so the remaining banks can still report their own
    // problems.
    if (b < 0) {
      r = -1;
    }
    // Results of 1, 0 and 1 for three banks give a count of 2.
    NumWritten += b > 0 ? 1 : 0;
  }
  uint8_t ab[4];
  _Put32(ab, NumWritten);
  // Overwrites the 0 written as a placeholder, now that the number of descriptors is known.
  if (DYNBUFFER_Write(pBuf, CountOff, ab, 4) != 0) {
    r = -1;
  }
  return r;
}

int _AddProduction(DYNBUFFER* pBuf, const VORDER_CFG_INFO& I) {
  const PROJ_PRODUCTION& P = *I.pProduction;
  // Stays 0 when auto mode does not erase. Otherwise types 1 and 2 become 1, or 2 with a blank
  // check first; types 3 and 4 become 3; other values are kept.
  uint32_t Erase = 0;
  if (P.AutoPerformsErase != 0) {
    if (P.EraseType == 1 || P.EraseType == 2) {
      Erase = I.pPerformance->PerfromBlankCheckPriorEraseSelectedSectors != 0 ? 2 : 1;
    } else if (P.EraseType == 3 || P.EraseType == 4) {
      Erase = 3;
    } else {
      Erase = P.EraseType;
    }
  }
  int r = _Para8(pBuf, 403, Erase);
  // The verify type is sent only if auto mode verifies, so a leftover setting cannot switch it on.
  r |= _Para8(pBuf, 404, P.AutoPerformsVerify != 0 ? I.pPerformance->VerifyType : 0);
  r |= _Para8(pBuf, 410, P.AutoPerformsProgram);
  r |= _Para8(pBuf, 415, P.AutoPerformsSecure);
  r |= _Para8(pBuf, 417, P.AutoPerformsStartApp);
  r |= _Para8(pBuf, 418, P.StartAppType);
  r |= _Para8(pBuf, 420, P.ProgramSN);
  r |= _Para32(pBuf, 421, P.SNAddr);
  r |= _Para32(pBuf, 423, P.SNLen);
  r |= _Para32(pBuf, 422, P.SNInc);
  r |= _Para8(pBuf, 440, P.OverrideTimeouts);
  r |= _Para32(pBuf, 441, P.TimeoutErase);
  r |= _Para32(pBuf, 442, P.TimeoutProgram);
  r |= _Para32(pBuf, 443, P.TimeoutVerify);
  r |= _Para8(pBuf, 450, P.MonitorVTref);
  r |= _Para32(pBuf, 451, P.MonitorVTrefMin);
  r |= _Para32(pBuf, 452, P.MonitorVTrefMax);
  r |= _Para8(pBuf, 453, P.EnableTargetPower);
  // Like the fixed reference voltage below, the delay is sent as 0 while its switch is off,
  // whatever the project still stores.
  r |= _Para32(pBuf, 430, P.EnableTargetPower != 0 ? P.TargetPowerDelay : 0);
  r |= _Para32(pBuf, 454, P.EnableFixedVTref != 0 ? P.FixedVTref : 0);
  return r != 0 ? -1 : 0;
}

}  // namespace

int VORDER_CFG_Write(DYNBUFFER* pBuf, const VORDER_CFG_INFO* pInfo) {
  const VORDER_CFG_INFO& I = *pInfo;
  if (VORDER_CFG_Begin(pBuf, I.sVersion) != 0) {
    return -1;
  }
  /* every block is written even after an earlier one failed, so all refusals are reported */
  int r = _AddGeneral(pBuf, I);
  r |= _AddCPU(pBuf, I);
  r |= _AddFlashBanks(pBuf, I);
  r |= _AddProduction(pBuf, I);
  // On failure the buffer keeps the blocks written so far but is not closed by VORDER_CFG_End, so
  // its content must not be used.
  if (r != 0) {
    return -1;
  }
  return VORDER_CFG_End(pBuf);
}
