/*
 * The stand-alone programmer's configuration file of an SPI project: the
 * framework's header and parameter blocks, the SPI programmer's block
 * identifiers in file order, and the end that pads the file to exactly its
 * stored length. A step entry that cannot be stored fails the file: a
 * configuration whose step count disagrees with its entries would make the
 * programmer run a wrong sequence.
 */
#include "VORDER_SPI.h"

#include <cstring>

#include "SPI_FLASH.h"
#include "SYS_MEM.h"

namespace {

const char kAutoDetect[] =
    "Auto detection of SPI Flash is not supported by Vorder. Please configure the SPI flash information.";

// Writes the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void _Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = (uint8_t)(v >> (8 * i));
  }
}

// The text travels as an argument to "%s", so a percent sign in it is never read as a format.
void _Message(const VORDER_SPI_CFG* pCfg, const char* sText) {
  if (pCfg->pfMessage != nullptr) {
    pCfg->pfMessage(pCfg->pUserData, "%s", sText);
  }
}

/* Appends one block of a byte or a word; every helper keeps going only
 * while the appends before it were stored. */
struct BLOCKS {
  // Collects the result of a run of appends, so callers can list their blocks without testing each
  // one. r starts at 0 and turns to -1 at the first failure; from then on Add does nothing, and no
  // later block can land behind a gap.
  DYNBUFFER* pBuf;
  int r;
  void Add(const void* pData, uint32_t Size, uint32_t Id) {
    if (r == 0 && VORDER_CFG_AddPara(pBuf, pData, Size, Id) != 0) {
      r = -1;
    }
  }
  // The data pointer refers to a local value here and in U32, valid only until Add returns.
  void U8(uint32_t Id, uint8_t v) { Add(&v, 1, Id); }
  void U32(uint32_t Id, uint32_t v) {
    uint8_t ab[4];
    _Put32(ab, v);
    Add(ab, 4, Id);
  }
};

// Appends directly to the buffer and knows nothing of BLOCKS::r, which is why callers test r
// before calling it.
int _AddSteps(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg, const SPI_STEP* paStep, uint32_t NumSteps, uint32_t Id) {
  for (uint32_t i = 0; i < NumSteps && i < SPI_MAX_STEPS; ++i) {
    if (VORDER_CFG_AddSpiStep(pBuf, pCfg, &paStep[i], Id) != 0) {
      return -1;
    }
  }
  return 0;
}

// Limits the stored count to the same bound at which _AddSteps stops, so the count block and the
// number of entries agree even if the project's count is too large.
uint32_t _Count(uint32_t n) { return n < SPI_MAX_STEPS ? n : SPI_MAX_STEPS; }

}  // namespace

// An entry is 12 bytes, except for write data longer than 4 bytes, which gets 8 bytes of header
// plus its data. All entries of one list share the same Id, so their order in the file is the
// order of execution.
int VORDER_CFG_AddSpiStep(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg, const SPI_STEP* pStep, uint32_t Id) {
  uint8_t ab[12] = {};
  _Put32(ab, pStep->Action);
  if (pStep->Action != SPI_STEP_WRITE_DATA) {
    _Put32(ab + 4, pStep->Value0);
    _Put32(ab + 8, pStep->Value1);
    return VORDER_CFG_AddPara(pBuf, ab, sizeof(ab), Id);
  }
  // The stored length is cut to the size of abData, which also keeps the copies below from reading
  // past it.
  uint32_t n = pStep->Value0 < SPI_STEP_DATA_SIZE ? pStep->Value0 : SPI_STEP_DATA_SIZE;
  _Put32(ab + 4, n);
  // The bytes not copied stay 0 from the initialisation. With n = 3 the entry is the action, the
  // number 3, three data bytes and one zero, 12 bytes in all. With n = 5 the path below makes a
  // block of 13 bytes, unpadded.
  if (n <= 4) {
    std::memcpy(ab + 8, pStep->abData, n);
    return VORDER_CFG_AddPara(pBuf, ab, sizeof(ab), Id);
  }
  uint8_t* p = (uint8_t*)SYS_MEM_Alloc(n + 8, "Custom step <WriteData> data stream");
  if (p == nullptr) {
    _Message(pCfg, "Insufficient memory.");
    return -1;
  }
  std::memcpy(p, ab, 8);
  std::memcpy(p + 8, pStep->abData, n);
  int r = VORDER_CFG_AddPara(pBuf, p, n + 8, Id);
  // Freed before the result is looked at, so a refused block does not leak it.
  SYS_MEM_Free(p);
  return r;
}

// Each list is written as its count followed by its entries. The test of r keeps entries from
// being added when the count before them was not stored.
int VORDER_CFG_AddSpiSteps(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg) {
  BLOCKS b = {pBuf, 0};
  // Converts kHz to Hz: 4000 is stored as 4000000. The product has to fit 32 bits, which holds up
  // to 4294967 kHz.
  b.U32(100, pCfg->Speed0 * 1000u);
  b.U32(101, _Count(pCfg->NumInitSteps));
  if (b.r == 0 && _AddSteps(pBuf, pCfg, pCfg->InitSteps, pCfg->NumInitSteps, 102) != 0) {
    return -1;
  }
  b.U32(103, _Count(pCfg->NumExitSteps));
  if (b.r == 0 && _AddSteps(pBuf, pCfg, pCfg->ExitSteps, pCfg->NumExitSteps, 104) != 0) {
    return -1;
  }
  return b.r;
}

// Auto detection is refused before any chip block is added, but the step blocks are in the buffer
// by then, so the caller must drop it on -1.
int VORDER_CFG_AddSpiFlash(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg) {
  if (pCfg->AutoDetect != 0) {
    _Message(pCfg, kAutoDetect);
    return -1;
  }
  BLOCKS b = {pBuf, 0};
  b.U32(201, 0);  /* AutoDetect, always off here */
  b.U32(201, pCfg->FlashType);
  b.Add(pCfg->Cmd, sizeof(pCfg->Cmd), 216);
  b.Add(pCfg->abID, sizeof(pCfg->abID), 202);
  // Written only when set; otherwise the block is absent from the file rather than stored as 0.
  if (pCfg->Ignore2ndIdByte != 0) {
    b.U8(219, pCfg->Ignore2ndIdByte);
  }
  // Sizes are stored as shifts in one byte each: a page of 256 bytes is stored as 8.
  b.U8(205, (uint8_t)pCfg->PageSizeShift);
  b.U8(206, (uint8_t)pCfg->SectorSizeShift);
  b.U32(204, pCfg->NumPages);
  b.U8(207, pCfg->StatusRegFormat);
  b.U8(217, pCfg->SendInitCommands);
  b.U8(218, pCfg->SendInitCommands);
  // Quad blocks exist only for a NOR chip with quad mode on. Their step entries (211) follow the
  // transfer modes, apart from their count (210), so the file is not in numeric order here.
  if (pCfg->UseQuadMode != 0 && pCfg->FlashType == SPI_FLASH_TYPE_NOR) {
    b.U8(208, pCfg->UseQuadMode);
    b.Add(pCfg->QuadCmd, sizeof(pCfg->QuadCmd), 209);
    b.U32(210, _Count(pCfg->NumQuadEnableInitSteps));
    b.U8(212, pCfg->RdCmdTransferMode);
    b.U8(213, pCfg->RdAddrTransferMode);
    b.U8(214, pCfg->WrCmdTransferMode);
    b.U8(215, pCfg->WrAddrTransferMode);
    if (b.r == 0 && _AddSteps(pBuf, pCfg, pCfg->QuadEnableInitSteps, pCfg->NumQuadEnableInitSteps, 211) != 0) {
      return -1;
    }
  }
  return b.r;
}

// Some values depend on a switch and are stored as 0 when it is off: a power delay of 50 with
// target power disabled gives 0 in block 301. The erase type and the fixed reference voltage
// follow the same pattern, while the timeouts are written whether or not they override anything.
int VORDER_CFG_AddSpiProduction(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg) {
  BLOCKS b = {pBuf, 0};
  b.U8(300, pCfg->EnableTargetPower);
  b.U32(301, pCfg->EnableTargetPower != 0 ? pCfg->TargetPowerDelay : 0);
  b.U8(302, pCfg->PerformCompare);
  b.U8(304, pCfg->AutoPerformsProgram);
  b.U8(305, pCfg->AutoPerformsVerify);
  b.U8(306, pCfg->AutoPerformsErase != 0 ? pCfg->EraseType : 0);
  b.U8(307, pCfg->ProgramSN);
  b.U32(308, pCfg->SNAddr);
  b.U32(309, pCfg->SNLen);
  b.U32(310, pCfg->SNInc);
  b.U8(311, pCfg->OverrideTimeouts);
  b.U32(312, pCfg->TimeoutEraseSect);
  b.U32(313, pCfg->TimeoutEraseChip);
  b.U32(314, pCfg->TimeoutProgPage);
  b.U32(315, pCfg->TimeoutVerify);
  b.U8(316, pCfg->MonitorVTref);
  b.U32(317, pCfg->MonitorVTrefMin);
  b.U32(318, pCfg->MonitorVTrefMax);
  b.U32(319, pCfg->EnableFixedVTref != 0 ? pCfg->FixedVTref : 0);
  return b.r;
}

int VORDER_CFG_AddSpiPerformance(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg) {
  BLOCKS b = {pBuf, 0};
  b.U8(400, pCfg->DisableSkipBlankDataOnProgram == 0 ? 1 : 0);  /* 1: blank data is skipped */
  return b.r;
}

// The buffer is started before Kind is checked, so even a wrong kind loses its earlier content.
// After any -1 it may hold part of a file and must not be saved.
int VORDER_CFG_WriteSpi(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg) {
  if (pBuf == nullptr || pCfg == nullptr) {
    return -1;
  }
  if (VORDER_CFG_Begin(pBuf, pCfg->sProductText) != 0 || pCfg->Kind != VORDER_SPI_KIND) {
    return -1;
  }
  // The order of the calls is the order of the blocks in the file, and the first group that fails
  // stops the rest.
  if (VORDER_CFG_AddSpiSteps(pBuf, pCfg) != 0 || VORDER_CFG_AddSpiFlash(pBuf, pCfg) != 0 ||
      VORDER_CFG_AddSpiProduction(pBuf, pCfg) != 0 || VORDER_CFG_AddSpiPerformance(pBuf, pCfg) != 0) {
    return -1;
  }
  return VORDER_CFG_EndAligned(pBuf);
}
