/*
 * Finding a chip by the ID it answers with, and applying a device of the
 * NOR/FRAM list to the open project's chip description. The selected
 * index is shared by the GUI thread and the worker.
 */
#include "FLASHDB_Internal.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "APP.h"
#include "PROJ_SPI.h"
#include "SPI_FLASH.h"

namespace {

// -1 means that nothing is selected. FLASHDB_SelectDevice resets it at its start and stores the
// new index as its last step, so a reader never sees an index whose parameters are still being
// applied.
std::atomic<int> _SelectedIndex{-1};

// A device with an extended ID check is judged by that alone, and its three-byte ID is not
// compared.
bool _Matches(const FLASHDB_DEVICE& d, uint32_t Id, const uint8_t* abId, uint32_t NumBytes) {
  if (d.pIdInfo != nullptr) {
    const FLASHDB_ID_INFO& Info = *d.pIdInfo;
    // Limited to the shorter of the two lengths, so neither the tables nor the caller's bytes are
    // read past their end.
    uint32_t               n = Info.NumBytes < NumBytes ? Info.NumBytes : NumBytes;
    if (abId == nullptr) {
      n = 0;
    }
    for (uint32_t k = 0; k < n; ++k) {
      // The mask is applied to both sides, so a zero mask byte accepts any value at that position.
      if ((Info.pMask[k] & abId[k]) != (Info.pMask[k] & Info.pExpected[k])) {
        return false;
      }
    }
    return true;
  }
  // The short mask drops the middle byte: 0xC84018 and 0xC86018 differ by 0x002000, which 0xFF00FF
  // clears, so they match.
  uint32_t Mask = d.Ignore2ndIdByte ? 0xFF00FFu : 0xFFFFFFu;
  return ((Id ^ d.Id) & Mask) == 0;
}

/* The 17 command bytes of a set into the parameters, in their order. */
void _ApplyCommands(SPI_FLASH_PARAMS* p, const FLASHDB_SPI_API& a) {
  // Only the size is checked. Fields swapped in one of the two structures would pass and put
  // command bytes in the wrong places.
  static_assert(sizeof(FLASHDB_SPI_API) == SPI_NUM_COMMAND_BYTES, "a command set is the parameters' first bytes");
  std::memcpy(&p->CmdWriteEnable, &a, SPI_NUM_COMMAND_BYTES);
}

// Must run after _ApplyCommands because it overrides bytes of the set: EXTRA_CMDS turns the NORMAL
// read command 0x03 with three address bytes into 0x13 with four.
void _Apply4ByteMode(SPI_FLASH_PARAMS* p, uint32_t Mode) {
  switch (Mode) {
    case FLASHDB_4B_ENTER_EXIT:
      p->CmdEnter4ByteMode = 0xB7;
      p->CmdExit4ByteMode = 0xE9;
      p->NumAddrBytes = 4;
      p->Dedicated4BAddrMode = 1;
      break;
    case FLASHDB_4B_EXTRA_CMDS:
      p->CmdReadData = 0x13;
      p->CmdWritePage = 0x12;
      p->CmdEraseSector = 0xDC;
      p->CmdEnter4ByteMode = 0;
      p->CmdExit4ByteMode = 0;
      p->NumAddrBytes = 4;
      p->Dedicated4BAddrMode = 0;
      break;
    case FLASHDB_4B_4BCMD:
      p->CmdReadData = 0x0B;
      p->NumAddrBytes = 4;
      break;
    default:  // NONE: the set's address width
      p->CmdEnter4ByteMode = 0;
      p->CmdExit4ByteMode = 0;
      p->Dedicated4BAddrMode = 0;
      break;
  }
}

}  // namespace

void FLASHDB__ClearSelection(void) { _SelectedIndex.store(-1); }

// The first match in list order wins; -1 means none.
int FLASHDB_FindById(uint32_t Id, const uint8_t* abId, uint32_t NumBytes) {
  int n = FLASHDB__GetNumNorDevices();
  for (int i = 0; i < n; ++i) {
    if (_Matches(*FLASHDB__GetNorDevice(i), Id, abId, NumBytes)) {
      return i;
    }
  }
  return -1;
}

// Looks at the direct neighbour only and returns Index itself when that has another ID, so a
// caller can tell the end of a run by the unchanged index.
int FLASHDB_GetFollowingSameId(int Index) {
  const FLASHDB_DEVICE* p = FLASHDB__GetNorDevice(Index);
  if (p == nullptr) {
    return -1;
  }
  const FLASHDB_DEVICE* pNext = FLASHDB__GetNorDevice(Index + 1);
  return pNext != nullptr && pNext->Id == p->Id ? Index + 1 : Index;
}

int FLASHDB_SelectDevice(int Index, int Apply) {
  _SelectedIndex.store(-1);
  FLASHDB_DEVICE d;
  if (Index < 0 || FLASHDB_GetDevice(Index, &d) != 0) {
    return -1;
  }
  if (Apply) {
    std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
    // Starting from the project's current parameters keeps every field that is not assigned below.
    PROJ_GetFlashParams(p.get());
    p->PageSizeShift = d.PageSizeShift;
    p->NumPages = (uint32_t)(1ull << (d.DevSizeShift - d.PageSizeShift));  // the loader keeps DevSize >= PageSize
    p->Ignore2ndIdByte = (uint8_t)d.Ignore2ndIdByte;
    p->SectorSizeShift = d.SectSizeShift;
    p->StatusRegFormat = (uint8_t)d.StatRegFormat;
    _ApplyCommands(p.get(), *d.pSpiApi);
    _Apply4ByteMode(p.get(), d.Type4BMode);
    if (p->AutoDetect == 0 || p->DataTransferMode == 2) {
      if (d.pQspiInfo != nullptr) {
        const FLASHDB_QSPI_INFO& q = *d.pQspiInfo;
        p->UseQuadMode = 1;
        p->CmdReadDataQuad = q.pCmds->CmdReadDataQuad;
        p->CmdWritePageQuad = q.pCmds->CmdWritePageQuad;
        p->NumDummyCyclesQuad = q.pCmds->NumDummyCyclesQuad;
        // Limits the copy to the size of the step array; slots beyond the stored count keep their
        // old contents.
        uint32_t n = q.NumSteps < SPI_MAX_STEPS ? q.NumSteps : SPI_MAX_STEPS;
        std::memcpy(p->QuadEnableInitSteps, q.paSteps, n * sizeof(SPI_STEP));
        p->NumQuadEnableInitSteps = n;
        p->RdCmdTransferMode = q.RdCmdTransferMode;
        p->WrCmdTransferMode = q.WrCmdTransferMode;
        p->RdAddrTransferMode = q.RdAddrTransferMode;
        p->WrAddrTransferMode = q.WrAddrTransferMode;
      } else {
        bool WasQuad = p->UseQuadMode == 1;
        p->UseQuadMode = 0;
        if (WasQuad) {
          APP_ErrorOutf("Failed to auto-detect quad mode configuration for %s %s.", d.sVendor, d.sName);
          // Leaves before PROJ_SetFlashParams, so the project keeps all its old parameters and
          // nothing stays selected. A project that was not in quad mode carries on without it.
          return -1;
        }
      }
    }
    PROJ_SetFlashParams(p.get());
  }
  _SelectedIndex.store(Index);
  return 0;
}

int FLASHDB_GetSelectedIndex(void) { return _SelectedIndex.load(); }

// Changes the caller's record in place, without touching the project or the selection.
void SPI_ApplyEepromDevice(SPI_FLASH_PARAMS* pParams) {
  FLASHDB_DEVICE d;
  if (pParams == nullptr || FLASHDB_GetEepromDevice(pParams->DeviceIndex, &d) != 0 || d.pSpiApi == nullptr) {
    return;  /* no such EEPROM: the record stays as it is */
  }
  _ApplyCommands(pParams, *d.pSpiApi);
  pParams->SectorSizeShift = d.SectSizeShift;
  pParams->PageSizeShift = d.PageSizeShift;
  // A 128 KiB device with 256-byte pages gives 1 << (17 - 8) = 512 pages; the mask keeps the shift
  // count within 0 to 31.
  pParams->NumPages = (uint32_t)(1ull << ((d.DevSizeShift - d.PageSizeShift) & 31u));
}
