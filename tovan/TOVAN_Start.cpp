/* TOVAN_Start: the start-up sequence, the application addresses, the
 * output loop and the one way out (TOVAN_Exit). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "OUT.h"
#include "PRINTF.h"
#include "SYS.h"
#include "TOVAN_Internal.h"
#include "TOVAN_Semihost_Internal.h"
#include "UTIL.h"
#include "ZELVO_API.h"

// Brings a target application from its ELF file to running, then serves its output until something
// calls TOVAN_Exit. TOVAN_Main runs the steps in order: open the ELF file, connect, set up and
// program the target, prepare Quorl and semihosting, work out the start addresses, write the
// registers and go. The steps share TOVAN_Settings, where features are switched on or off along
// the way, and TOVAN__State, which holds the ELF handle, the core family and what has to be undone
// at the end. A dry run takes the steps that need only the ELF file.
TOVAN_STATE TOVAN__State;

void TOVAN__ResetQuorl(void);

namespace {

void _ElfError(const char* s) { TOVAN__Console(1, s, (uint32_t)strlen(s)), TOVAN__Console(1, "\n", 1); }

void _Err(void) { TOVAN_Print(1, "ERR\n"); }
void _Ok(void) { TOVAN_Print(1, "OK\n"); }

/* A text command whose answer text is empty on success: "" or the text. */
void _Command(const char* sCmd, char* acReply, int ReplySize) {
  // Cleared first, so that a command which writes no answer reads as success. The return value is
  // not used; callers judge by the text alone, and ReplySize must be at least 1.
  acReply[0] = 0;
  VEZOREVI_ExecCommand(sCmd, acReply, ReplySize);
}

/* Calls whose failures Tovan names itself: the library's error text is shown, the program goes on. */
struct OWN_REPORT {
  // The flag holds for the lifetime of the object. The destructor sets it to false and does not
  // restore an earlier value, so two of these must not be nested: the inner one would end the
  // effect of the outer one.
  OWN_REPORT() { TOVAN__State.OwnErrorReport = true; }
  ~OWN_REPORT() { TOVAN__State.OwnErrorReport = false; }
};

void _Connect(void) {
  const TOVAN_SETTINGS& S = TOVAN_Settings;
  if (S.NoGui) {
    ZELVO_ExecCommand("SuppressGUI", nullptr, 0);
  }
  TOVAN_Print(1, "Connecting to Zelvo...");
  int r = 0;
  // With none of the three selections r stays 0 and the open call below gets no choice from here.
  // The IP call signals failure by a nonzero low byte, turned into -1 to fit the common test.
  switch (S.Select) {
    case TOVAN_SELECT_USB_SN: r = VEZOREVI_EMU_SelectByUSBSN(S.SerialNo); break;
    case TOVAN_SELECT_NICKNAME: r = ZELVO_EMU_SelectByUSBNickname(S.sNickname); break;
    case TOVAN_SELECT_IP: r = (uint8_t)VEZOREVI_SelectIP(S.sHost, 0) != 0 ? -1 : 0; break;
    default: break;
  }
  if (r < 0) {
    _Err();
    TOVAN_Exit(-1, "could not select Zelvo.");
  }
  // Set before the open call, so that TOVAN_Exit also checks for an open connection when opening
  // fails half-way.
  TOVAN__State.ProbeUsed = true;
  const char* sError;
  {
    // The inner block ends the guard right after the open call; from then on an error reported by
    // the library closes the program again.
    OWN_REPORT Own;
    sError = ZELVO_OpenEx(nullptr, TOVAN_OnDLLError);
  }
  if (sError != nullptr) {
    _Err();
    // Passed through "%s" because the library's text could contain percent signs.
    TOVAN_Exit(-1, "%s", sError);
  }
  _Ok();
  char acFw[256] = "";
  VEZOREVI_GetFirmwareString(acFw, sizeof(acFw));
  // Forces an end on the text in case the firmware string fills the whole buffer.
  acFw[sizeof(acFw) - 1] = 0;
  TOVAN_Print(1, "Connected to %s (S/N %u).\n", acFw, (uint32_t)VEZOREVI_GetSN());
  TOVAN_PrintDLLVersion();
}

// Needs the connection made by _Connect. Script file, device, interface and speed are all set
// before VEZOREVI_Connect, so that the connection is made with them. The guard lasts for the whole
// function, which names its failures itself.
void _SetUpTarget(void) {
  const TOVAN_SETTINGS& S = TOVAN_Settings;
  char acReply[256];
  char acCmd[1024];
  OWN_REPORT Own;
  if (S.sScriptFile != nullptr) {
    TOVAN_Print(1, "Set Zelvo script file to %s...", S.sScriptFile);
    UTIL_Snprintf(acCmd, sizeof(acCmd), "ScriptFile = %s", S.sScriptFile);
    acReply[0] = 0;
    // Here either sign counts as failure, a nonzero return value or an answer text, unlike
    // _Command, which leaves only the text to judge by.
    if (VEZOREVI_ExecCommand(acCmd, acReply, sizeof(acReply)) != 0 || acReply[0] != 0) {
      _Err();
      TOVAN_Exit(-1, "Could not set Zelvo script file");
    }
    _Ok();
  }
  TOVAN_Print(1, "Set target device to %s...", S.sDevice);
  UTIL_Snprintf(acCmd, sizeof(acCmd), "device = %s", S.sDevice);
  _Command(acCmd, acReply, sizeof(acReply));
  if (acReply[0] != 0) {
    _Err();
    TOVAN_Exit(-1, "%s\n", acReply);
  }
  _Ok();
  TOVAN_Print(1, "Select %s interface...", S.Interface == 1 ? "SWD" : "JTAG");
  if (VEZOREVI_TIF_Select(S.Interface) < 0) {
    _Err();
    TOVAN_Exit(-1, "Cannot select interface");
  }
  _Ok();
  TOVAN_Print(1, "Set interface speed to %d kHz...", (int)S.SpeedKHz);
  VEZOREVI_SetSpeed(S.SpeedKHz);
  _Ok();
  if (VEZOREVI_Connect() != 0) {
    TOVAN_Exit(-1, "could not connect to target.");
  }
  int Index = VEZOREVI_DEVICE_GetIndex(S.sDevice);
  if (Index < 0) {
    TOVAN_Exit(-1, "Can't determine device id.");
  }
  ZELVO_DEVICE_INFO Info;
  memset(&Info, 0, sizeof(Info));
  // Must follow the memset, which would wipe it.
  Info.SizeOfStruct = sizeof(Info);
  if (VEZOREVI_DEVICE_GetInfo(Index, &Info) < 0) {
    TOVAN_Exit(-1, "Can't determine device info.");
  }
  // Keeps the top byte only: a Core value of 0x0E0100FF would give 0x0E. _SetUpSemihosting and
  // TOVAN_WriteStartRegisters rely on it, so this function has to run before them.
  TOVAN__State.CoreFamily = Info.Core >> 24;
  TOVAN_Print(1, "Reset target...");
  if (VEZOREVI_Reset() < 0) {
    _Err();
    TOVAN_Exit(-1, "Error resetting target.");
  }
  _Ok();
}

// A negative result is a failure. The known codes get their own text, others are printed as a
// number, and after each of them the program ends.
void _Download(void) {
  const char* sPath = TOVAN_Settings.sElfPath;
  OWN_REPORT Own;
  TOVAN_Print(1, "Downloading file %s...", sPath);
  int r = ZELVO_DownloadFile(sPath, 0);
  if (r < 0) {
    switch (r) {
      case ZELVO_ERR_DL_COMPARE: TOVAN_Print(1, "Error while programming flash: Comparing flash contens failed.\n"); break;
      case ZELVO_ERR_DL_PROGRAM: TOVAN_Print(1, "Error while programming flash: Programming failed.\n"); break;
      case ZELVO_ERR_DL_VERIFY: TOVAN_Print(1, "Error while programming flash: Verify failed.\n"); break;
      case ZELVO_ERR_DL_OPEN_FILE: TOVAN_Print(1, "Failed to open file.\n"); break;
      case ZELVO_ERR_DL_FORMAT: TOVAN_Print(1, "File is of unknown / unsupported format.\n"); break;
      case ZELVO_ERR_DL_WRITE_MEM: TOVAN_Print(1, "Writing target memory failed.\n"); break;
      default: TOVAN_Print(1, "Unspecified error %d\n", r); break;
    }
    TOVAN_Exit(-1, "Error programming target.");
  }
  _Ok();
  // Resets again after programming, so that the target does not go on from its state before the
  // download.
  if (VEZOREVI_Reset() < 0) {
    TOVAN_Exit(-1, "Error resetting target.");
  }
}

void _SetUpQuorl(void) {
  TOVAN_SETTINGS& S = TOVAN_Settings;
  ELFFILE_SYMBOL_INFO Sym = {};
  int r = ELFFILE_FindSymbol(TOVAN__State.pElf, "_KOVREN_QUORL", &Sym);
  if (r != 0) {
    // The symbol is missing or could not be looked up. That is fatal only when Quorl was demanded;
    // otherwise the feature is switched off and TOVAN_RunOutputLoop does not poll for it.
    if (S.Features & TOVAN_FEAT_QUORL_MUST) {
      TOVAN_Exit(-1, r == ELFFILE_ERR_HANDLE ? "Can't determine address of Kovren Quorl control block."
                                             : "Kovren Quorl control block not found in ELF / DWARF information.");
    }
    S.Features &= ~TOVAN_FEAT_QUORL;
    return;
  }
  uint32_t Addr = (uint32_t)Sym.Value;
  TOVAN_Print(1, "Set Quorl control block at 0x%.8X...", Addr);
  OWN_REPORT Own;
  // A dry run has no connection, so it only proves that the control block can be found and still
  // prints OK for both steps.
  if (!S.DryRun) {
    char acCmd[64], acReply[256];
    UTIL_Snprintf(acCmd, sizeof(acCmd), "setquorladdr = 0x%X", Addr);
    _Command(acCmd, acReply, sizeof(acReply));
    if (acReply[0] != 0) {
      _Err();
      TOVAN_Exit(-1, "%s", acReply);
    }
  }
  _Ok();
  TOVAN_Print(1, "Start Quorl...");
  if (!S.DryRun && ZELVO_QUORLTERMINAL_Control(0, nullptr) < 0) {
    _Err();
    TOVAN_Exit(-1, "Error starting Quorl.");
  }
  _Ok();
}

// The debug halt function is optional: without the symbol its breakpoint and feature flag are
// simply left out. The trap flags depend on the core family.
void _SetUpSemihosting(void) {
  TOVAN_SETTINGS& S = TOVAN_Settings;
  ELFFILE_SYMBOL_INFO Sym = {};
  if (ELFFILE_FindSymbol(TOVAN__State.pElf, "KOVREN_SEMIHOST_DebugHalt", &Sym) == 0) {
    // Clears bit 0, which Arm ELF symbols of Thumb functions have set although the code starts at
    // the even address: 0x08000401 becomes 0x08000400.
    uint32_t Addr = (uint32_t)Sym.Value & ~1u;
    TOVAN__State.DebugHaltAddr = Addr;
    TOVAN_Print(1, "KOVREN_SEMIHOST_DebugHalt found at 0x%.8X\n", Addr);
    if (!S.DryRun) {
      OWN_REPORT Own;
      if (VEZOREVI_SetBPEx(Addr, 0xFFFFFFF0u) <= 0) {  /* a handle, 0 or less when refused */
        TOVAN_Exit(-1, "Failed to set breakpoint on KOVREN_SEMIHOST_DebugHalt.");
      }
    }
    S.Features |= TOVAN_FEAT_DEBUGHALT;
  }
  // The rest needs the core family, which a dry run has not read from a device.
  if (S.DryRun) {
    return;
  }
  uint32_t Family = TOVAN__State.CoreFamily;
  if (TOVAN_HasSVCTrap(Family)) {
    VEZOREVI_WriteVectorCatch(4);
    S.Features |= TOVAN_FEAT_TRAP_SVC;
  }
  if (TOVAN_HasBKPTTrap(Family)) {
    S.Features |= TOVAN_FEAT_TRAP_BKPT;
  }
  if (TOVAN_HasRISCVTrap(Family)) {
    S.Features |= TOVAN_FEAT_TRAP_RISCV;
  }
}

}  // namespace

const char* TOVAN_GetProductText(void) {
  static char ac[128];
  // The text is built on the first call and kept; an empty buffer means not built yet. The
  // returned pointer stays valid while the program runs.
  if (ac[0] == 0) {
    PROGINFO_TITLES t;
    PROGINFO_BuildTitles(&t, "Tovan");
    UTIL_Snprintf(ac, sizeof(ac), "%s Command Line Version", t.acFullName);
  }
  return ac;
}

void TOVAN_PrintBanner(void) { TOVAN_Print(1, "%s\n", TOVAN_GetProductText()); }

// The last two decimal digits are the revision, the two before them the minor version, the rest
// the major version. 78003 gives "V7.80c" and 78000 gives "V7.80" with no letter.
void TOVAN_FormatDLLVersion(uint32_t v, char* sBuf, int BufSize) {
  char acSuffix[8] = "";
  uint32_t r = v % 100;
  if (r >= 1 && r <= 26) {
    acSuffix[0] = (char)('a' + r - 1);
    acSuffix[1] = 0;
  } else if (r > 26) {
    // Revisions past 26 go on after z with a number: 78030 leaves 30, minus 26 is 4, giving
    // "V7.80z04".
    UTIL_Snprintf(acSuffix, sizeof(acSuffix), "z%.2u", r - 26);
  }
  UTIL_Snprintf(sBuf, BufSize, "V%d.%.2d%s", (int)(v / 10000), (int)(v / 100 % 100), acSuffix);
}

void TOVAN_PrintDLLVersion(void) {
  char acVer[32];
  TOVAN_FormatDLLVersion(VEZOREVI_GetDLLVersion(), acVer, sizeof(acVer));
  const char* sDate = VEZOREVI_GetCompileDateTime();
  TOVAN_Print(1, "VezorEVI.dll %s (DLL compiled %s)\n", acVer, sDate != nullptr ? sDate : "");
}

// Takes the range with the lowest load address as the home of the vector table, the first one on a
// tie, but returns its VAddr, which is the address ELFFILE_ReadImage is then called with. When it
// fails, *pAddr is left as it was.
void TOVAN_FindVectorTable(uint32_t* pAddr) {
  const TOVAN_SETTINGS& S = TOVAN_Settings;
  ELFFILE_RANGE_INFO a[10];
  for (ELFFILE_RANGE_INFO& r : a) {
    memset(&r, 0, sizeof(r));
    r.SizeOfStruct = sizeof(r);
  }
  int n = ELFFILE_GetImageRanges(TOVAN__State.pElf, a, 10);
  // The count can exceed the array, so it is cut to 10 before the search below; otherwise the loop
  // would read past the end of a.
  if (n > 10) {
    TOVAN_Warning("Only considering %i out of %i segments to determine vector table!\n", 10, n);
    n = 10;
  }
  if (n <= 0) {
    TOVAN_Exit(-1, "Failed to get vector table from elf.");
    // TOVAN_Exit comes back when an exit hook is installed, so the return is needed to keep the
    // code below from using an entry that was not filled.
    return;
  }
  int Low = 0;
  for (int i = 1; i < n; ++i) {
    if (a[i].LoadAddr < a[Low].LoadAddr) {
      Low = i;
    }
  }
  uint64_t Len = a[Low].NumBytes;
  if ((S.PCMode == TOVAN_INIT_VECTOR && Len <= 8) || (S.SPMode == TOVAN_INIT_VECTOR && Len <= 4)) {
    TOVAN_Exit(-1, "Failed to get vector table from segment %i with size %llu.", Low, (unsigned long long)Len);
    return;
  }
  *pAddr = (uint32_t)a[Low].VAddr;
}

// Fills S.SP and S.PC according to their modes and finishes the console line that TOVAN_Main
// began. With a fixed mode the value is already in the settings and stays as it is.
void TOVAN_InitAppAddresses(void) {
  TOVAN_SETTINGS& S = TOVAN_Settings;
  uint32_t Table = TOVAN_ADDR_NONE;
  uint8_t ab[4];
  switch (S.SPMode) {
    case TOVAN_INIT_VECTOR:
      TOVAN_FindVectorTable(&Table);
      if (ELFFILE_ReadImage(TOVAN__State.pElf, Table, 4, ab) != 0) {
        TOVAN_Exit(-1, "Failed to get vector table from elf.");
      }
      S.SP = UTIL_LoadU32LE(ab);
      break;
    case TOVAN_INIT_FIXED: break;
    case TOVAN_INIT_NONE: S.SP = TOVAN_ADDR_NONE; break;
    default: TOVAN_Exit(-1, "Invalid SP init configuration."); break;
  }
  switch (S.PCMode) {
    case TOVAN_INIT_VECTOR:
      // The SP step may have found the table already. Searching only when it has not avoids a
      // second search and a repeated warning.
      if (Table == TOVAN_ADDR_NONE) {
        TOVAN_FindVectorTable(&Table);
      }
      // The stack pointer is the table's first word and the start address its second: for a table
      // at 0x08000000 they are read from 0x08000000 and 0x08000004. The sum is made in 64 bits so
      // that it cannot wrap.
      if (ELFFILE_ReadImage(TOVAN__State.pElf, (uint64_t)Table + 4, 4, ab) != 0) {
        TOVAN_Exit(-1, "Failed to get vector table from elf.");
      }
      S.PC = UTIL_LoadU32LE(ab);
      break;
    case TOVAN_INIT_ENTRY: {
      uint64_t Entry = 0;
      ELFFILE_GetEntryPoint(TOVAN__State.pElf, &Entry);
      // The cut to 32 bits loses nothing, as TOVAN_Main refuses 64-bit files.
      S.PC = (uint32_t)Entry;
      break;
    }
    case TOVAN_INIT_FIXED: break;
    case TOVAN_INIT_NONE: S.PC = TOVAN_ADDR_NONE; break;
    default: TOVAN_Exit(-1, "Invalid PC init configuration."); break;
  }
  if (S.SPMode == TOVAN_INIT_NONE) {
    TOVAN_Print(1, "(SP <noinit>, ");
  } else {
    TOVAN_Print(1, "(SP 0x%.8X, ", S.SP);
  }
  if (S.PCMode == TOVAN_INIT_NONE) {
    TOVAN_Print(1, "PC <noinit>)...");
  } else {
    TOVAN_Print(1, "PC 0x%.8X)...", S.PC);
  }
}

// Has to run after the last reset, which would undo the values, and before VEZOREVI_Go. A register
// whose mode is TOVAN_INIT_NONE keeps what the target has. If no core information is found,
// neither register is written.
void TOVAN_WriteStartRegisters(void) {
  const TOVAN_SETTINGS& S = TOVAN_Settings;
  TOVAN_CORE_INFO Core;
  if (TOVAN_GetCoreInfo(TOVAN__State.CoreFamily, &Core) != 0) {
    return;
  }
  if (S.SPMode != TOVAN_INIT_NONE) {
    VEZOREVI_WriteReg((uint32_t)Core.SP, S.SP);
  }
  if (S.PCMode != TOVAN_INIT_NONE) {
    VEZOREVI_WriteReg((uint32_t)Core.PC, S.PC);
  }
}

void TOVAN_RunOutputLoop(void) {
  TOVAN_Print(1, "Reading output from target until exit command.\n");
  TOVAN_Print(1, TOVAN_SEPARATOR);
  for (;;) {
    // Read anew in each round, so a feature switched off while running is no longer served from
    // the next round on.
    uint32_t f = TOVAN_Settings.Features;
    if (f & TOVAN_FEAT_QUORL) {
      TOVAN_PollQuorl();
    }
    if (f & TOVAN_FEAT_SEMIHOST) {
      char r = VEZOREVI_IsHalted();
      // Where char is unsigned, a result of -1 arrives as 255 and is not below zero; the test of
      // bit 7 catches it. This must come before r > 0, which would take 255 for a halted target.
      if (r < 0 || ((uint8_t)r & 0x80) != 0) {
        TOVAN_Exit(-1, "Failed to get target status.");
      } else if (r > 0) {
        SemihostHandleHalt();
      }
    }
    SYS_Sleep(5);
  }
}

// Callback handed to ZELVO_OpenEx. The text is always printed, but the program ends only when no
// OWN_REPORT object is alive.
void TOVAN_OnDLLError(const char* sText) {
  TOVAN_Print(1, "%s\n", sText != nullptr ? sText : "");
  if (!TOVAN__State.OwnErrorReport) {
    TOVAN_Exit(-1, "Tovan needs to close.");
  }
}

// A null sFormat means leaving without a message, as after the help text. With an exit hook this
// function returns, so callers must not rely on it to stop them.
void TOVAN_Exit(int Code, const char* sFormat, ...) {
  if (sFormat != nullptr) {
    va_list Args;
    va_start(Args, sFormat);
    TOVAN_ErrorV(sFormat, Args);
    va_end(Args);
  }
  TOVAN_FreeLists();
  SH__ResetFiles();  /* what the application left open */
  if (TOVAN__State.pElf != nullptr) {
    ELFFILE_Close(TOVAN__State.pElf);
    // Cleared so that a second call does not close the ELF file again.
    TOVAN__State.pElf = nullptr;
  }
  if (TOVAN__State.ProbeUsed && ZELVO_IsOpen() != 0) {
    // Cleared before closing: an error reported during ZELVO_Close can lead back here through
    // TOVAN_OnDLLError, and must not start another close.
    TOVAN__State.ProbeUsed = false;
    ZELVO_Close();
  }
  // Waits only after files and connection are released, so nothing is held while the user is away.
  if (TOVAN_Settings.WaitKey) {
    TOVAN_Print(1, "\nTovan finished. Press any key to exit.");
    SYS_WaitKey();
  }
  if (TOVAN__Hooks.pfExit != nullptr) {
    TOVAN__Hooks.pfExit(Code);
    return;
  }
  fflush(stdout);
  fflush(stderr);
  exit(Code);
}

// Defaults must be set before the arguments are parsed, and the arguments parsed before anything
// else reads the settings.
int TOVAN_Main(int argc, char** argv) {
  TOVAN_SETTINGS& S = TOVAN_Settings;
  TOVAN_SetDefaults();
  if (argc <= 1) {
    TOVAN_PrintHelp();
    TOVAN_Exit(0, nullptr);
  }
  TOVAN_ParseArgs(argc, argv);
  TOVAN_PrintBanner();
  TOVAN_Print(1, "Open application...");
  ELFFILE_CALLBACKS Cb = {};
  Cb.SizeOfStruct = sizeof(Cb);
  Cb.pfError = _ElfError;
  // Warnings go through the same function as errors, so they are printed but do not end the
  // program by themselves.
  Cb.pfWarning = _ElfError;
  TOVAN__State.pElf = ELFFILE_Open(S.sElfPath, &Cb);
  if (TOVAN__State.pElf == nullptr) {
    _Err();
    TOVAN_Exit(-1, "cannot open '%s' for reading.", S.sElfPath);
  }
  if (ELFFILE_GetClass(TOVAN__State.pElf) == 2) {
    _Err();
    TOVAN_Exit(-1, "64 bit not supported (yet).");
  }
  _Ok();
  if (!S.DryRun) {
    _Connect();
    _SetUpTarget();
    _Download();
  }
  if (S.Features & TOVAN_FEAT_QUORL) {
    _SetUpQuorl();
  }
  if (S.Features & TOVAN_FEAT_SEMIHOST) {
    _SetUpSemihosting();
  }
  if (S.sSend != nullptr) {
    if (TOVAN_AddSend(S.sSend, S.sTrigger) != 0) {
      TOVAN_Exit(-1, "Could not allocate memory for the send text.");
    }
  } else if (S.sTrigger != nullptr) {
    // A trigger only says when to send, so without a text it is refused and not ignored.
    TOVAN_Exit(-1, "--trigger specified, but no --send");
  }
  TOVAN_ConnectRedirects();
  TOVAN_Print(1, "Determine application addresses ");
  TOVAN_InitAppAddresses();
  _Ok();
  // The last point a dry run reaches. Symbols, send options and start addresses have been checked
  // by now, and everything below needs a connected target.
  if (S.DryRun) {
    TOVAN_Print(1, "Dry run passed.\n");
    TOVAN_Exit(0, nullptr);
  }
  TOVAN_Print(1, "Start target application... ");
  TOVAN_WriteStartRegisters();
  VEZOREVI_Go();
  _Ok();
  TOVAN_RunOutputLoop();
  return 0;
}

// Resets the Quorl, text, log and file parts through their own functions. It does not itself
// assign TOVAN_Settings or TOVAN__State.
void TOVAN_TEST_Reset(void) {
  TOVAN__ResetQuorl();
  TOVAN__ResetText();
  TOVAN__ResetLog();
  SH__ResetFiles();
}
