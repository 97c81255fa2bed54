/*
 * The SPI engine's connection: its state (one instance, worker thread only,
 * no lock), the connect with its checks of the chip description, the chip's
 * identification and 4-byte entry, the quad-enable steps and the download
 * set-up, the disconnect, and the stand-alone detection. The probe is
 * opened and closed by the program (APP_PROG_OpenProbe / CloseProbe of its
 * table), never here. A failed connect always ends not connected with the
 * probe closed.
 */
#include <cstring>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "PROJ_SPI.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "TARGET_SPI.h"
#include "ZELVO_API.h"

namespace {

SPI_CONN_STATE _S;

const char* const kInitName = "init sequence";
const char* const kQuadName = "quad enable init sequence";

constexpr uint32_t kMaxPageSizeShift = 16;   /* pages the lists and jobs can carry */
constexpr uint32_t kMaxSectorSizeShift = 31;
constexpr uint32_t kMaxAddrBytes = 4;

void _Status(const char* sText, int Field) { GUI_SetStatusText(APP_GetMainWindow(), sText, Field); }

uint32_t _NumSteps(uint32_t n) { return n < SPI_MAX_STEPS ? n : SPI_MAX_STEPS; }

/* The chip description the command builders can honour: 0, or -1 with
 * "Invalid flash parameters: <key> is <value>." */
int _CheckParams(const SPI_FLASH_PARAMS& f) {
  const char* sKey = nullptr;
  uint32_t v = 0;
  if (f.PageSizeShift > kMaxPageSizeShift) {
    sKey = "PageSizeShift", v = f.PageSizeShift;
  } else if (f.SectorSizeShift > kMaxSectorSizeShift || f.SectorSizeShift < f.PageSizeShift) {
    sKey = "SectorSizeShift", v = f.SectorSizeShift;
  } else if (f.NumAddrBytes > kMaxAddrBytes) {
    sKey = "NumAddrBytes", v = f.NumAddrBytes;
  }
  if (sKey != nullptr) {
    APP_ErrorOutf("Invalid flash parameters: %s is %u.", sKey, v);
    return -1;
  }
  return 0;
}

int _Fail(void) {
  _S.Connected = false;
  APP_PROG_CloseProbe();
  return -1;
}

/* Open, init steps, chip, quad steps, download mode (not connected yet). */
int _Connect(void) {
  _S.DownloadMode = false;
  APP_BeginOperation("Connecting to probe/ programmer...");
  SPI__LoadFlashParams();
  bool Ok = _CheckParams(_S.Flash) == 0 && APP_PROG_OpenProbe(1, 1) != 0;
  if (Ok && APP_IsGangProgrammer()) {
    APP_ErrorOut("Cannot connect to target flash through a gang programmer.");
    Ok = false;
  }
  APP_EndOperationEx(Ok ? "Connected successfully" : "Failed to connect");
  if (!Ok) {
    return _Fail();
  }
  SPI_HoldTargetInReset();
  std::memset(&_S.Cpu, 0, sizeof(_S.Cpu));
  if (PROJ_IsOpen() == 1) {
    PROJ_GetCpuSettings(&_S.Cpu);
  }
  if (SPI_RunSteps(_S.Cpu.InitSteps, _NumSteps(_S.Cpu.NumInitSteps), kInitName) != 0) {
    APP_LogOutf("Could not perform custom %s.", kInitName);
    return _Fail();
  }
  APP_BeginOperation("Connecting to SPI Flash...");
  Ok = SPI_ConnectFlash() == 0;
  if (Ok) {
    SPI__LoadFlashParams();
    const SPI_FLASH_PARAMS& f = _S.Flash;
    if (f.UseQuadMode != 0 && f.FlashType == SPI_FLASH_TYPE_NOR &&
        SPI_RunSteps(f.QuadEnableInitSteps, _NumSteps(f.NumQuadEnableInitSteps), kQuadName) != 0) {
      APP_LogOutf("Could not perform custom %s.", kQuadName);
      Ok = false;
    }
  }
  APP_EndOperationEx(Ok ? "Connected successfully" : "Failed to connect");
  if (!Ok) {
    return _Fail();
  }
  SPI_InitFlashApi();
  _S.ProtectionRemoved = false;
  _S.Connected = true;
  return 0;
}

/* Runs the ID list, with "Failed to connect" in status field 0 on failure:
 * 0, or 1 (reported). */
int _RunIdList(SPI_CMD_DESC* paDesc, uint32_t NumDesc) {
  int r = SPI_RunCmdList(paDesc, NumDesc);
  if (r >= 0) {
    return 0;
  }
  APP_ErrorOut(r == SPI_LIST_NO_ENTRY ? "Cannot connect to target flash (API function not found)."
                                      : "Failed to connect to target flash.");
  _Status("Failed to connect", 0);
  return 1;
}

/* Write enable and the command that enters 4-byte addressing, when the
 * chip takes 4-byte addresses after that switch; true when added. */
bool _Add4ByteEntry(SPI_CMD_DESC** pp, const SPI_FLASH_PARAMS& f) {
  if (f.Dedicated4BAddrMode == 0 || f.NumAddrBytes != 4) {
    return false;
  }
  SPI_InitCmdDesc((*pp)++, SPI_DESC_TRANSFER, nullptr, 0, &f.CmdWriteEnable, nullptr, 8, SPI_FLAGS_WHOLE);
  SPI_InitCmdDesc((*pp)++, SPI_DESC_TRANSFER, nullptr, 0, &f.CmdEnter4ByteMode, nullptr, 8, SPI_FLAGS_WHOLE);
  return true;
}

}  // namespace

SPI_CONN_STATE& SPI__State(void) { return _S; }

void SPI__LoadFlashParams(void) {
  std::memset(&_S.Flash, 0, sizeof(_S.Flash));
  if (PROJ_IsOpen() == 1) {
    PROJ_GetFlashParams(&_S.Flash);
  }
}

int TARGET_IsConnected(void) { return _S.Connected ? 1 : 0; }

int TARGET_Connect(void) {
  const bool Was = _S.Connected;
  _S.StatusWriteTimeout = 5000;
  std::memset(&_S.Production, 0, sizeof(_S.Production));
  if (PROJ_IsOpen() == 1) {
    PROJ_GetProductionSettings(&_S.Production);
  }
  const bool Override = _S.Production.OverrideTimeouts != 0;
  _S.SectorEraseTimeout = Override ? _S.Production.TimeoutEraseSect : 5000;
  _S.ChipEraseTimeout = Override ? _S.Production.TimeoutEraseChip : 400000;
  int r = TARGET_IsConnected() ? 0 : _Connect();
  if (_S.Connected != Was) {
    APP_PROG_UpdateProjectInfo();
    APP_PROG_UpdateMenuState();
  }
  return r;
}

int TARGET_EnsureConnected(void) { return TARGET_Connect(); }

void TARGET_Disconnect(void) {
  if (!_S.Connected) {
    return;
  }
  APP_BeginOperation("Disconnecting ...");
  if (_S.DownloadMode) {
    auto pf = reinterpret_cast<ZELVO_ENTRY_FLASHDL_FREE_RESOURCES*>(ZELVO_GetpFunc(SPI_ENTRY_FLASHDL_FREE));
    if (pf != nullptr) {
      pf();
    }
    _S.DownloadMode = false;
  }
  APP_PROG_CloseProbe();  /* leaves 4-byte mode first where the chip needs it */
  _S.Connected = false;
  _S.ProtectionRemoved = false;
  _Status("Not connected", 1);
  _Status("", 2);
  APP_PROG_UpdateProjectInfo();
  APP_PROG_UpdateMenuState();
  APP_EndOperationEx("Disconnected");
}

int TARGET_CheckContinue(void) {
  if (APP_HasError() != 0) {
    return 0;
  }
  return _S.pProgress != nullptr && PROGRESS_IsCanceled(_S.pProgress) == 1 ? 0 : 1;
}

int SPI_ConnectFlash(void) {
  ZELVO_HW_STATUS Hw;
  std::memset(&Hw, 0, sizeof(Hw));
  if (VEZOREVI_GetHWStatus(&Hw) == 0) {
    APP_LogOutf("VTarget = %d.%03dV", Hw.VTarget / 1000, Hw.VTarget % 1000);
  }
  SPI__LoadFlashParams();
  const SPI_FLASH_PARAMS& f = _S.Flash;
  const uint32_t IdLen = f.AutoDetect != 0 ? SPI_ID_LEN_AUTODETECT : SPI_ID_LEN_VERIFY;
  const uint8_t CmdId = f.AutoDetect != 0 ? 0x9F : f.CmdReadID;
  uint8_t abRaw[SPI_ID_LEN_AUTODETECT] = {};
  SPI_CMD_DESC aDesc[4];
  SPI_CMD_DESC* p = aDesc;
  const bool ReadId = f.FlashType != SPI_FLASH_TYPE_EEPROM;
  if (ReadId) {
    SPI_AddCmdAndRead(&p, 4, &CmdId, abRaw, IdLen);
  }
  const bool Entered4Byte = _Add4ByteEntry(&p, f);
  const uint32_t NumDesc = (uint32_t)(p - aDesc);
  if (NumDesc > 0 && _RunIdList(aDesc, NumDesc) != 0) {
    return 1;
  }
  if (ReadId) {
    uint8_t abExpected[3];
    std::memcpy(abExpected, f.abID, sizeof(abExpected));
    int r = f.AutoDetect != 0 ? SPI_IdentifyFlash(abRaw, IdLen)
                              : SPI_VerifyFlashId(abExpected, 3, abRaw, IdLen, f.Ignore2ndIdByte);
    if (r != 0) {
      _Status("Failed to connect", 0);
      return r;
    }
    SPI__LoadFlashParams();  /* identification may have applied a device */
    /* a device found by its ID may need 4-byte addresses the project did not give */
    SPI_CMD_DESC aEnter[2];
    SPI_CMD_DESC* pEnter = aEnter;
    if (!Entered4Byte && _Add4ByteEntry(&pEnter, f) && _RunIdList(aEnter, 2) != 0) {
      return 1;
    }
  }
  if (f.UseQuadMode != 0 && f.FlashType == SPI_FLASH_TYPE_NOR &&
      (f.CmdReadDataQuad == 0 || f.CmdWritePageQuad == 0 || f.NumDummyCyclesQuad == 0)) {
    APP_ErrorOut("Cannot use Quad Mode. ReadDataQuad, WritePageQuad or NumDummyCyclesQuad are unknown!");
    _Status("Failed to connect", 0);
    return 1;
  }
  char ac[64];
  PRINTF_Snprintf(ac, sizeof(ac), "Speed: %d kHz", (int)VEZOREVI_GetSpeed());
  _Status("Connected", 1);
  _Status("Ready", 0);
  _Status(ac, 2);
  return 0;
}

int SPI_DetectFlash(void) {
  APP_BeginOperation("Detecting SPI flash ...");
  int r = -1;
  if (PROJ_CheckOpen() == 1) {  /* "No project file opened." otherwise; nothing is opened */
    TARGET_Disconnect();
    if (APP_PROG_OpenProbe(1, 1) == 0) {
      r = SPI_ERR_PROBE_NOT_OPEN;
    } else {
      const uint8_t Cmd = 0x9F;
      uint8_t abRaw[SPI_ID_LEN_AUTODETECT] = {};
      SPI_CMD_DESC aDesc[2];
      SPI_CMD_DESC* p = aDesc;
      SPI_AddCmdAndRead(&p, 2, &Cmd, abRaw, sizeof(abRaw));
      r = _RunIdList(aDesc, 2) != 0 ? -1 : SPI_IdentifyFlash(abRaw, sizeof(abRaw));
    }
    APP_PROG_CloseProbe();
  }
  APP_EndOperationEx(r == 0 ? "SPI flash detected successfully." : "Failed to detect SPI flash.");
  return r;
}

void SPI_SetProgress(PROGRESS_INST* pProgress) { _S.pProgress = pProgress; }

PROGRESS_INST* SPI_GetProgress(void) { return _S.pProgress; }

uint32_t SPI_GetStatusWriteTimeout(void) { return _S.StatusWriteTimeout; }
uint32_t SPI_GetSectorEraseTimeout(void) { return _S.SectorEraseTimeout; }
uint32_t SPI_GetChipEraseTimeout(void) { return _S.ChipEraseTimeout; }

int  SPI_IsProtectionRemoved(void) { return _S.ProtectionRemoved ? 1 : 0; }
void SPI_SetProtectionRemoved(int On) { _S.ProtectionRemoved = On != 0; }
