/*
 * TARGET_Connect: the connection sequence, disconnecting, starting the
 * target application and the settings the sequence takes from the project
 * (RX ID code, target power, fixed VTref).
 */
#include "TARGET.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_PROGRAM.h"
#include "FLASH_ENGINE.h"
#include "GUI_SERVICES.h"
#include "INITSTEP_RUN.h"
#include "MCUDB.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// Settings and connection state shared by the functions below. The setters only store values. They
// reach the probe when TARGET_DoConnect runs, or, for the power settings, also TARGET_StartApp, so
// a change made while connected waits for the next connection. Connected is the one atomic member;
// the others have no protection between threads.
struct TARGET_STATE {
  std::atomic<bool> Connected{false};  /* read by the voltage monitor's thread too */
  std::string RXIDCode;
  bool        HasRXIDCode = false;
  uint32_t    PowerSwitch = 0;
  uint32_t    PowerDelayMs = 0;
  // Millivolts; 0 means no fixed value, and the sequence then sends no SetVTrefTmp.
  uint32_t    FixedVTref = 0;
  uint32_t    CPUClock = 0;
};

TARGET_STATE _S;

// Either of the two lowest bits of the switch turns target power on; higher bits are ignored here.
bool _Powered(void) { return (_S.PowerSwitch & 3u) != 0; }

void _LibError(const char* sText) { APP_ErrorOut(sText); }

/* Sends a command; a negative result copies the reply into sFailure. */
bool _Command(const char* sCmd, char* sReply, int32_t ReplySize) {
  // Emptied first because _Fail shows the reply as the error text: if the command leaves no reply,
  // the user gets an empty text instead of uninitialised stack bytes.
  if (sReply != nullptr && ReplySize > 0) {
    sReply[0] = 0;
  }
  return VEZOREVI_ExecCommand(sCmd, sReply, ReplySize) >= 0;
}

template <typename T>
std::unique_ptr<T> _New(void) {
  std::unique_ptr<T> p(new T);
  // Sets the pointers to null, which the later tests of sName and sGuideText rely on. T must stay
  // plain data: a member with a constructor, such as std::string, would be destroyed by this.
  std::memset(p.get(), 0, sizeof(T));
  return p;
}

/* The failure ends of the sequence: F1 (power off on close) then F2. */
int _Fail(bool PowerOff, const char* sText, const char* sGuide) {
  // PowerOff is false only for the failure to open the probe, when there is no link to send a
  // command over. The command has to go out before APP_PROG_CloseProbe.
  if (PowerOff && _Powered()) {
    char acReply[256];
    _Command("DisablePowerSupplyOnClose", acReply, sizeof(acReply));
  }
  APP_PROG_CloseProbe();
  GUI_SetStatusText(APP_GetMainWindow(), sText, 0);
  std::string s = sText;
  s += "\nGeneral troubleshooting guide: ";
  s += APP_HELP_TEXT;
  if (sGuide != nullptr && sGuide[0] != 0) {
    char ac[256];
    PRINTF_Snprintf(ac, sizeof(ac), " \nDevice specific guide: %s", sGuide);
    s += ac;
  }
  // Limits the whole message to 512 characters. The cut is at the end, so the device guide is lost
  // before the failure text.
  if (s.size() > 512) {
    s.resize(512);
  }
  APP_ErrorOut(s.c_str());
  // The fixed 1 lets TARGET_DoConnect end with "return _Fail(...)" at each failing step.
  return 1;
}

/* Without a code of its own an RX device takes its ID code from the open
 * data image: the 16 bytes at the device's ID-code address as four
 * little-endian words, each printed most significant byte first. True
 * with the command in sCmd when the image holds all 16 bytes. */
bool _GetImageRXIDCode(uint32_t Core, char* sCmd, uint32_t Size) {
  // The top byte of the core value selects the RX family; the full value then picks the address,
  // and an RX core not listed here gets no code from the image.
  if ((Core >> 24) != 0x0D) {
    return false;
  }
  uint64_t Addr;
  if (Core == 0x0D09FFFFu) {
    Addr = 0xFE7F5D50u;
  } else if (Core == 0x0D30FFFFu || Core == 0x0D31FFFFu) {
    Addr = 0x00120050u;
  } else {
    return false;
  }
  MEMAREA* pImg = APP_GetActiveDataImage();
  if (pImg == nullptr) {
    return false;
  }
  uint8_t ab[16];
  for (int i = 0; i < 16; ++i) {
    // One byte missing from the image is enough to give up, so a partly filled code is not sent.
    if (MEMAREA_API_ReadU8(pImg, Addr + (uint64_t)i, &ab[i]) < 0) {
      return false;
    }
  }
  // n is the write position and grows with each print. The command takes 14 characters plus 32 hex
  // digits and the terminator, 47 bytes in all, so sCmd must hold at least that.
  int n = PRINTF_Snprintf(sCmd, Size, "SetRXIDCode = ");
  for (int w = 0; w < 4; ++w) {
    // Counts down to put the highest byte of the word first: image bytes 01 02 03 04 come out as
    // 04030201.
    for (int b = 3; b >= 0; --b) {
      n += PRINTF_Snprintf(sCmd + n, Size - (uint32_t)n, "%.2X", ab[4 * w + b]);
    }
  }
  return true;
}

}  // namespace

int TARGET_IsConnected(void) { return _S.Connected ? 1 : 0; }

uint32_t TARGET_GetCPUClock(void) { return _S.CPUClock; }

int TARGET_SetCurBank(int Index) { return PROJ_SetCurBank(Index); }

void TARGET_SetTargetPower(uint32_t Switch, uint32_t DelayMs) {
  _S.PowerSwitch = Switch;
  _S.PowerDelayMs = DelayMs;
}

void TARGET_SetFixedVTref(int On, uint32_t mV) { _S.FixedVTref = On ? mV : 0; }

void TARGET_SetRXIDCode(const char* sCode) {
  // The old code goes first, so a null or too long argument also removes it, and the next connect
  // falls back to the data image. HasRXIDCode is kept apart from the string so that an empty code
  // still counts as set.
  _S.RXIDCode.clear();
  _S.HasRXIDCode = false;
  if (sCode == nullptr) {
    return;
  }
  if (UTIL_StrLen(sCode) > TARGET_RXID_MAX_LEN) {
    char ac[256];
    PRINTF_Snprintf(ac, sizeof(ac), "Set RXIDcode: \"%s\" is not a valid RX IDCode (too long).", sCode);
    APP_ErrorOut(ac);
    return;
  }
  _S.RXIDCode = sCode;
  _S.HasRXIDCode = true;
}

int TARGET_Connect(void) {
  // Callers may connect before each operation: with a connection open this returns 0 without
  // logging an operation or touching the target.
  if (_S.Connected) {
    APP_PROG_UpdateMenuState();
    return 0;
  }
  APP_BeginOperation("Connecting ...");
  // The sequence runs with bank 0 as the current bank. The previous index is put back before the
  // result is looked at, so a failed connect does not change the user's selection.
  int Old = TARGET_SetCurBank(0);
  int r = TARGET_DoConnect();
  TARGET_SetCurBank(Old);
  APP_PROG_UpdateProjectInfo();
  if (r == 0) {
    APP_EndOperationEx("Connected successfully");
    APP_PROG_OnTargetConnected();
    APP_PROG_UpdateMenuState();
    return 0;
  }
  APP_ErrorOut("Connect failed");
  APP_EndOperation();
  APP_PROG_UpdateMenuState();
  return 1;
}

int TARGET_DoConnect(void) {
  // Cleared at the start and set only as the last step, so a failure anywhere in between leaves
  // the state as not connected.
  _S.Connected = false;
  if (!APP_PROG_OpenProbe(1, 1)) {
    return _Fail(false, "Failed to connect.\nCould not establish a connection to the Zelvo.", nullptr);
  }
  char acReply[128], acCmd[320];
  if (_S.FixedVTref != 0) {
    PRINTF_Snprintf(acCmd, sizeof(acCmd), "SetVTrefTmp %d", (int)_S.FixedVTref);
    if (!_Command(acCmd, acReply, sizeof(acReply))) {
      return _Fail(true, acReply, nullptr);
    }
  }
  auto pCpu = _New<PROJ_CPU>();
  PROJ_GetCpuSettings(pCpu.get());
  auto pDev = _New<MCUDB_DEVICE_INFO>();
  MCUDB_GetDeviceInfo((int)pCpu->DeviceIndex, pDev.get(), APP_Report, nullptr);
  // A missing guide becomes an empty string, for which _Fail leaves the guide line out.
  std::string sGuide = pDev->Lib.sGuideText != nullptr ? pDev->Lib.sGuideText : "";
  const char* sGuideText = sGuide.c_str();
  VEZOREVI_CORE_Select(pDev->Lib.Core);
  PRINTF_Snprintf(acCmd, sizeof(acCmd), "Device = %s", pDev->Lib.sName != nullptr ? pDev->Lib.sName : "");
  if (!_Command(acCmd, acReply, sizeof(acReply))) {
    return _Fail(true, acReply, sGuideText);
  }
  // Power must be on and the delay over before the steps below talk to the target.
  if (_Powered()) {
    VEZOREVI_ExecCommand("SupplyPower = 1", nullptr, 0);
    SYS_Sleep(_S.PowerDelayMs);
  }
  // These three commands take the full 32-bit range out of flash caching and turn the memory cache
  // off, so that later reads are meant to come from the target and not from a stale copy. Their
  // results are ignored.
  VEZOREVI_ExecCommand("ExcludeFlashCacheRange 0x0-0xFFFFFFFF", nullptr, 0);
  VEZOREVI_ExecCommand("SetEnableMemCache  0", nullptr, 0);
  VEZOREVI_ExecCommand("SetAllowFlashCache 0", nullptr, 0);
  // A code set by the project wins over one found in the data image. Either way it is sent before
  // VEZOREVI_Connect, which needs it to get access.
  if (_S.HasRXIDCode) {
    PRINTF_Snprintf(acCmd, sizeof(acCmd), "SetRXIDCode = %s", _S.RXIDCode.c_str());
    VEZOREVI_ExecCommand(acCmd, nullptr, 0);
  } else if (_GetImageRXIDCode(pDev->Lib.Core, acCmd, sizeof(acCmd))) {
    VEZOREVI_ExecCommand(acCmd, nullptr, 0);
  }
  TARGET_ConfigJTAG();
  VEZOREVI_SetEndian(pCpu->EndianMode == 1 ? 1 : 0);
  TARGET_SetInterfaceSpeed(0);
  ZELVO_HW_STATUS Hw;
  std::memset(&Hw, 0, sizeof(Hw));
  // For the log only; a failed status read does not stop the sequence. VTarget is in millivolts:
  // 3050 is split into 3 and 50 and logged as 3.050V.
  if (VEZOREVI_GetHWStatus(&Hw) == 0) {
    APP_LogOutf("VTarget = %d.%.3dV", (int)(Hw.VTarget / 1000), (int)(Hw.VTarget % 1000));
  }
  if (VEZOREVI_Connect() < 0) {
    return _Fail(true, "Failed to connect.\nCould not establish a connection to target.", sGuideText);
  }
  // An error may have been reported along the way although the connect call itself returned
  // success, so the collected errors are checked as well.
  if (APP_HasError()) {
    return _Fail(true, "", sGuideText);
  }
  // The halt is left out when the init sequence itself begins with a reset or halt. With no init
  // steps the placeholder matches neither action and the core is halted here.
  uint32_t First = pCpu->NumInitSteps > 0 ? pCpu->aInitSteps[0].Action : 0xFFFFFFFFu;
  if (First != INITSTEP_ACTION_RESET && First != INITSTEP_ACTION_HALT) {
    VEZOREVI_Halt();
  }
  if (INITSTEP_RunSequence(PROJ_LIST_INIT) != 0) {
    return _Fail(true, "Failed to connect.\nCould not perform custom init sequence.", sGuideText);
  }
  // Speed setting 0 was used up to here; setting 1 applies only once the init sequence has run.
  // The clock is determined after that too, so it reflects what the init steps set up.
  TARGET_SetInterfaceSpeed(1);
  _S.CPUClock = TARGET_DetermineCPUClock();
  FLASH_SetCPUClock(_S.CPUClock);  /* the flash steps size their blocks by it */
  if (APP_HasError()) {
    return _Fail(true, "Failed to connect.\nCould not determine CPU clock frequency.", sGuideText);
  }
  if (TARGET_CheckCoreId() != 0) {
    return _Fail(true, "Failed to connect.\nFailed to verify core Id.", sGuideText);
  }
  if (APP_HasError()) {
    return _Fail(true, "", sGuideText);
  }
  uint32_t Id = VEZOREVI_GetId();
  uint16_t Speed = VEZOREVI_GetSpeed();
  MainWindow* pWin = APP_GetMainWindow();
  GUI_SetStatusText(pWin, "Connected", 1);
  char ac[64];
  PRINTF_Snprintf(ac, sizeof(ac), "Core Id: 0x%.8X", Id);
  GUI_SetStatusText(pWin, ac, 2);
  // 0xFFFF stands for adaptive clocking and is not a speed in kHz.
  if (Speed == 0xFFFF) {
    GUI_SetStatusText(pWin, "Adaptive clocking", 3);
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "Speed: %d kHz", (int)Speed);
    GUI_SetStatusText(pWin, ac, 3);
  }
  GUI_SetStatusText(pWin, "Ready", 0);
  _S.Connected = true;
  return 0;
}

void TARGET_Disconnect(void) {
  if (!_S.Connected) {
    return;
  }
  APP_BeginOperation("Disconnecting ...");
  // Has to be sent while the probe is still open, as in _Fail.
  if (_Powered()) {
    char acReply[256];
    _Command("DisablePowerSupplyOnClose", acReply, sizeof(acReply));
  }
  // With no handler installed, errors the library raises while closing are not reported to the
  // user. _LibError is put back afterwards for the next connection.
  VEZOREVI_SetErrorOutHandler(nullptr);
  APP_PROG_CloseProbe();
  VEZOREVI_SetErrorOutHandler(_LibError);
  _S.Connected = false;
  MainWindow* pWin = APP_GetMainWindow();
  GUI_SetStatusText(pWin, "Not connected", 1);
  GUI_SetStatusText(pWin, "", 2);
  GUI_SetStatusText(pWin, "", 3);
  APP_PROG_UpdateProjectInfo();
  APP_EndOperationEx("Disconnected");
  APP_PROG_UpdateMenuState();
}

void TARGET_StartApp(int StartType) {
  APP_BeginOperation("Starting application ...");
  // Ends a running debug session first; without one it returns at once. The probe is then opened
  // anew without the full connect sequence, and Connected stays false.
  TARGET_Disconnect();
  if (APP_PROG_OpenProbe(1, 1)) {
    if (_Powered()) {
      char acReply[1024];
      _Command("SupplyPower = 1", acReply, sizeof(acReply));
      SYS_Sleep(_S.PowerDelayMs);
    }
    // A non-zero type starts the application with a 20 ms pulse on the reset line, which needs no
    // device or core settings. Type 0 resets through the debug interface and therefore selects
    // core, device and JTAG settings first.
    if (StartType != 0) {
      VEZOREVI_ClrRESET();
      SYS_Sleep(20);
      VEZOREVI_SetRESET();
      SYS_Sleep(20);
    } else {
      auto pCpu = _New<PROJ_CPU>();
      PROJ_GetCpuSettings(pCpu.get());
      auto pDev = _New<MCUDB_DEVICE_INFO>();
      MCUDB_GetDeviceInfo((int)pCpu->DeviceIndex, pDev.get(), APP_Report, nullptr);
      VEZOREVI_CORE_Select(pDev->Lib.Core);
      char acCmd[320];
      PRINTF_Snprintf(acCmd, sizeof(acCmd), "Device = %s", pDev->Lib.sName != nullptr ? pDev->Lib.sName : "");
      VEZOREVI_ExecCommand(acCmd, nullptr, 0);
      TARGET_ConfigJTAG();
      // The family comes from the top byte of the core value. ARM7_9 cores get the reset without
      // halt, the other families the normal one.
      if (FLASH_GetCoreFamily(pDev->Lib.Core >> 24) != FLASH_FAMILY_ARM7_9) {
        VEZOREVI_Reset();
      } else {
        VEZOREVI_ResetNoHalt();
      }
    }
    APP_PROG_CloseProbe();  /* the target runs on */
  }
  APP_EndOperationEx("Target application started");
}
