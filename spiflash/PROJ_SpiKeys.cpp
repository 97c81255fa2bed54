/*
 * The keys of the SPI project file, section by section in the order the
 * writer sets them, each with its form, the field it holds, and the
 * reader's range and default of a missing key (which differ from a new
 * project's defaults: a file without CmdInitPageProg reads 0, without
 * SNLen 8). Ranges are compared as unsigned 32-bit numbers.
 */
#include "PROJ_SPI_Internal.h"

#include "PRINTF.h"

namespace {

// Gives the Size and Offset initialisers of a row together, so both come from the record itself.
// The null pointer is never read, since sizeof does not evaluate its operand. Size also picks the
// access width for numbers: 1 byte when it is 1, otherwise a full uint32_t. A number field must
// therefore be 1 or 4 bytes wide, or its neighbours are read and overwritten too.
#define FIELD(path) (uint16_t)sizeof(((SPI_PROJ_DATA*)nullptr)->path), offsetof(SPI_PROJ_DATA, path)
// The member name is also the key text in the file, so renaming a member changes the file format.
// Rows whose key differs from the member, or whose member lies directly in SPI_PROJ_DATA, are
// written out by hand.
#define KEY(sec, form, when, rec, name, min, max, def) \
  {sec, #name, PROJ_KEY_##form, PROJ_WHEN_##when, PROJ_OLD_NONE, FIELD(rec.name), min, max, def}
// A row with an older spelling to fall back on. When the key itself is not found, the reader takes
// the value from the old keys and not from def: ConnectMode becomes 2 if ConnectIP is 1, else 0,
// and NumAddrBytes becomes 4 if one of the four old keys reads 4, else 3. A new def here needs the
// same change in the reader.
#define OLD(sec, form, old, rec, name, min, max, def) \
  {sec, #name, PROJ_KEY_##form, PROJ_WHEN_ALWAYS, PROJ_OLD_##old, FIELD(rec.name), min, max, def}

// No upper limit. The rows using it are HEX ones; a DEC row is written through int32_t, so values
// above 0x7FFFFFFF would come out negative.
const uint32_t kAny = 0xFFFFFFFFu;
const char kGeneral[] = "GENERAL", kJtag[] = "JTAG", kFlash[] = "FLASH", kCpu[] = "CPU", kSpi[] = "SPI",
           kQspi[] = "QSPI", kProduction[] = "PRODUCTION";

// Row order matters to the reader as well: FlashType must come before DeviceName, which is skipped
// unless the staged type is already the EEPROM one. The WHEN column restrains only the writer;
// abID, for instance, is read even with AutoDetect set. Text, byte and device name rows make no
// use of their range and default. In the Speed0 row, a missing key gives 50000 and 200000 is
// clamped to 100000.
const PROJ_KEY _aKey[] = {
    KEY(kGeneral, TEXT, ALWAYS, General, CurrentFile, 0, 0, 0),
    KEY(kGeneral, HEX, ALWAYS, General, DataFileSAddr, 0, kAny, 0),
    KEY(kGeneral, TEXT, ALWAYS, General, HostName, 0, 0, 0),
    OLD(kGeneral, DEC, CONNECT_IP, General, ConnectMode, 0, 2, 0),
    KEY(kGeneral, DEC, ALWAYS, General, USBPort, 0, 3, 0),
    KEY(kGeneral, HEX, ALWAYS, General, USBSerialNo, 0, kAny, 0),
    KEY(kGeneral, DEC, ALWAYS, General, GUIMode, 0, 1, 0),
    KEY(kGeneral, DEC, ALWAYS, General, UseATEModuleSelection, 0, 1, 0),
    KEY(kGeneral, BYTES, ALWAYS, General, aATEModuleSel, 0, 0, 0),

    KEY(kJtag, DEC, ALWAYS, Cpu, Speed0, 1, 100000, 50000),

    KEY(kFlash, HEX, ALWAYS, Flash, FlashType, 1, 3, 1),
    KEY(kFlash, HEX_BYTE, ALWAYS, Flash, Ignore2ndIdByte, 0, 1, 0),
    KEY(kFlash, HEX, ALWAYS, Flash, AutoDetect, 0, 1, 1),
    KEY(kFlash, HEX, ALWAYS, Flash, DataTransferMode, 1, 2, 1),
    KEY(kFlash, HEX_BYTES, NO_AUTODETECT, Flash, abID, 0, 0, 0),
    {kFlash, "DeviceName", PROJ_KEY_DEVICE_NAME, PROJ_WHEN_ALWAYS, PROJ_OLD_NONE, FIELD(Flash.DeviceIndex), 0, 0, 0},
    KEY(kFlash, HEX, ALWAYS, Flash, NumPages, 0, kAny, 0x10000),
    KEY(kFlash, HEX, ALWAYS, Flash, PageSizeShift, 0, 32, 8),
    KEY(kFlash, HEX, ALWAYS, Flash, SectorSizeShift, 0, 32, 16),

    KEY(kCpu, STEPS, ALWAYS, Cpu, NumInitSteps, 0, SPI_MAX_STEPS, 0),
    KEY(kCpu, STEPS, ALWAYS, Cpu, NumExitSteps, 0, SPI_MAX_STEPS, 0),

    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdWriteEnable, 0, 0xFF, 0x06),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdWriteDisable, 0, 0xFF, 0x04),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdReadID, 0, 0xFF, 0x9F),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdReadStatus, 0, 0xFF, 0x05),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdWriteStatus, 0, 0xFF, 0x01),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdReadData, 0, 0xFF, 0x03),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdWritePage, 0, 0xFF, 0x02),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdEraseSector, 0, 0xFF, 0xD8),
    KEY(kSpi, HEX_BYTE, INIT_COMMANDS, Flash, CmdInitPageProg, 0, 0xFF, 0),
    KEY(kSpi, HEX_BYTE, INIT_COMMANDS, Flash, CmdInitErase, 0, 0xFF, 0),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdEraseBulk, 0, 0xFF, 0xC7),
    OLD(kSpi, HEX_BYTE, ADDR_BYTES, Flash, NumAddrBytes, 0, 32, 3),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdEnter4ByteMode, 0, 0xFF, 0xB7),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, CmdExit4ByteMode, 0, 0xFF, 0xE9),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, Dedicated4BAddrMode, 0, 0xFF, 0),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, StatusIsReadyBit, 0, 1, 0),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, StatusBitPos, 0, 7, 0),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, StatusRegFormat, 0, 0xFF, 3),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, UseQuadMode, 0, 1, 0),
    KEY(kSpi, HEX_BYTE, ALWAYS, Flash, SendInitCommands, 0, 1, 0),

    KEY(kQspi, HEX_BYTE, ALWAYS, Flash, CmdReadDataQuad, 0, 0xFF, 0),
    KEY(kQspi, HEX_BYTE, ALWAYS, Flash, CmdWritePageQuad, 0, 0xFF, 0),
    KEY(kQspi, HEX, ALWAYS, Flash, RdCmdTransferMode, 1, 2, 1),
    KEY(kQspi, HEX, ALWAYS, Flash, WrCmdTransferMode, 1, 2, 1),
    KEY(kQspi, HEX, ALWAYS, Flash, RdAddrTransferMode, 1, 2, 1),
    KEY(kQspi, HEX, ALWAYS, Flash, WrAddrTransferMode, 1, 2, 1),
    KEY(kQspi, HEX_BYTE, ALWAYS, Flash, NumDummyCyclesQuad, 0, 0xFF, 0),
    KEY(kQspi, STEPS, ALWAYS, Flash, NumQuadEnableInitSteps, 0, SPI_MAX_STEPS, 0),

    KEY(kProduction, DEC, ALWAYS, Production, EraseType, 0, 4, 1),
    KEY(kProduction, DEC, ALWAYS, Production, PerformCompare, 0, 4, 1),
    KEY(kProduction, DEC, ALWAYS, Production, AutoPerformsErase, 0, 1, 1),
    KEY(kProduction, DEC, ALWAYS, Production, AutoPerformsProgram, 0, 1, 1),
    KEY(kProduction, DEC, ALWAYS, Production, AutoPerformsVerify, 0, 1, 1),
    KEY(kProduction, DEC, ALWAYS, Production, EnableTargetPower, 0, 1, 0),
    KEY(kProduction, HEX, ALWAYS, Production, TargetPowerDelay, 0, 10000, 0),
    KEY(kProduction, DEC, ALWAYS, Production, ProgramSN, 0, 1, 0),
    KEY(kProduction, HEX, ALWAYS, Production, SNAddr, 0, kAny, 0),
    KEY(kProduction, HEX, ALWAYS, Production, SNLen, 0, 32, 8),
    KEY(kProduction, HEX, ALWAYS, Production, SNValue, 0, kAny, 1),
    KEY(kProduction, HEX, ALWAYS, Production, SNInc, 0, kAny, 1),
    KEY(kProduction, DEC, ALWAYS, Production, OverrideTimeouts, 0, 1, 0),
    KEY(kProduction, HEX, ALWAYS, Production, TimeoutEraseSect, 0, kAny, 5000),
    KEY(kProduction, HEX, ALWAYS, Production, TimeoutEraseChip, 0, kAny, 400000),
    KEY(kProduction, HEX, ALWAYS, Production, TimeoutProgPage, 0, kAny, 1000),
    KEY(kProduction, HEX, ALWAYS, Production, TimeoutVerify, 0, kAny, 10000),
    KEY(kProduction, DEC, ALWAYS, Production, MonitorVTref, 0, 1, 0),
    KEY(kProduction, HEX, ALWAYS, Production, MonitorVTrefMin, 0, kAny, 1000),
    KEY(kProduction, HEX, ALWAYS, Production, MonitorVTrefMax, 0, kAny, 5500),
    KEY(kProduction, DEC, ALWAYS, Production, EnableFixedVTref, 0, 1, 0),
    KEY(kProduction, HEX, ALWAYS, Production, FixedVTref, 0, kAny, 3300),
    KEY(kProduction, TEXT, ALWAYS, Production, SerialFile, 0, 0, 0),
    KEY(kProduction, TEXT, ALWAYS, Production, SNListFile, 0, 0, 0),

    {"PERFORMANCE", "DisableSkipBlankDataOnProgram", PROJ_KEY_HEX, PROJ_WHEN_ALWAYS, PROJ_OLD_NONE,
     FIELD(DisableSkipBlankDataOnProgram), 0, 1, 0},
};

// The order of parts is the order the writer sets them in; the reader fetches each part by its
// key, so it does not depend on it.
const PROJ_STEP_SEQ _aSeq[] = {
    {"InitStep", offsetof(SPI_PROJ_DATA, Cpu.InitSteps),
     {PROJ_STEP_ACTION, PROJ_STEP_COMMENT, PROJ_STEP_VALUE0, PROJ_STEP_VALUE1}},
    {"ExitStep", offsetof(SPI_PROJ_DATA, Cpu.ExitSteps),
     {PROJ_STEP_ACTION, PROJ_STEP_VALUE0, PROJ_STEP_VALUE1, PROJ_STEP_COMMENT}},
    {"QuadEnableInitStep", offsetof(SPI_PROJ_DATA, Flash.QuadEnableInitSteps),
     {PROJ_STEP_ACTION, PROJ_STEP_COMMENT, PROJ_STEP_VALUE0, PROJ_STEP_VALUE1}},
};
// Runs parallel to _aSeq: entry i is the count field of sequence i, so both arrays must grow
// together and in the same order.
const size_t _aSeqCount[] = {offsetof(SPI_PROJ_DATA, Cpu.NumInitSteps), offsetof(SPI_PROJ_DATA, Cpu.NumExitSteps),
                             offsetof(SPI_PROJ_DATA, Flash.NumQuadEnableInitSteps)};

}  // namespace

const PROJ_KEY* PROJ__GetKeys(uint32_t* pNumKeys) {
  *pNumKeys = (uint32_t)(sizeof(_aKey) / sizeof(_aKey[0]));
  return _aKey;
}

const PROJ_STEP_SEQ* PROJ__GetStepSeq(size_t CountOffset) {
  for (size_t i = 0; i < sizeof(_aSeq) / sizeof(_aSeq[0]); ++i) {
    if (_aSeqCount[i] == CountOffset) {
      return &_aSeq[i];
    }
  }
  // Reader and writer use the result without a null test, so every STEPS row needs its count field
  // in _aSeqCount.
  return nullptr;
}

// Reader and writer both build step keys here, which keeps their names identical. Steps count from
// 0, so the first init step's action is InitStep0_Action. The longest possible key, a
// QuadEnableInitStep comment with a ten-digit number, takes 37 bytes with its terminator and fits
// the callers' 64.
void PROJ__StepKey(const PROJ_STEP_SEQ& Seq, uint32_t n, PROJ_STEP_PART Part, char* sBuf, uint32_t BufSize) {
  // Indexed by the value of Part, so the strings must stay in the order of the PROJ_STEP_PART
  // values.
  static const char* const s_aPart[] = {"Action", "Comment", "Value0", "Value1"};
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s%u_%s", Seq.sPrefix, n, s_aPart[Part]);
}
