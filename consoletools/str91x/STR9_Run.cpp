/* STR9_Run: ZelvoSTR91x's main sequence: options, script file, connect
 * (with retries on request), the script, the prompt, the release of the
 * target. Exits 0 whatever happens. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CONSOLE.h"
#include "STR9.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kFlashId = 0x04570041, kFlashIdTurbo = 0x14570041;
// Indexed by position in the chain, the flash TAP first.
const uint32_t _aExpectedId[3] = {0x04570041, 0x05966041, 0x0457F041};

// Allocated by _ReadScript and freed by STR9_Run once the script has run; null means there is no
// script.
char* _pScript = nullptr;    /* whole script text, NUL-terminated */
bool  _Preselected = false;  /* the script's first line selected the probe */

void _ErrorOut(const char* s) { printf("\n ERROR: %s\n\n", s); fflush(stdout); }

int _ReadScript(const char* sPath) {
  FILE* f = fopen(sPath, "rb");
  if (f == nullptr) {
    printf("\nERROR: Could not open script file '%s'\n", sPath);
    return -1;
  }
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  // A negative size from ftell takes the same way out as a failed allocation.
  _pScript = n >= 0 ? (char*)malloc((size_t)n + 1) : nullptr;
  if (_pScript == nullptr) {
    fclose(f);
    printf("\nERROR: Could not alloc buffer for script file\n");
    return -1;
  }
  if (fread(_pScript, 1, (size_t)n, f) != (size_t)n) {
    fclose(f);
    free(_pScript);
    _pScript = nullptr;
    printf("\nERROR: Failed to reading script file\n");
    return -1;
  }
  fclose(f);
  _pScript[n] = '\0';
  printf("\nScript file read successfully.\n");
  return 0;
}

/* The next line of the script from *pp (blanks and comments skipped), at
 * most 511 characters kept: false at the end of the text. */
bool _NextLine(const char** pp, char* acLine) {
  const char* p = *pp;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      ++p;
    }
    if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
      while (*p != '\0' && *p != '\n') {
        ++p;
      }
    } else if (p[0] == '/' && p[1] == '*') {
      // A block comment may span lines. One that is never closed swallows the rest of the text.
      const char* e = strstr(p + 2, "*/");
      p = e != nullptr ? e + 2 : p + strlen(p);
    } else {
      break;
    }
  }
  if (*p == '\0') {
    *pp = p;
    return false;
  }
  size_t n = 0;
  while (*p != '\0' && *p != '\r' && *p != '\n') {
    // A longer line is cut but still consumed to its end, so its tail is not taken for the next
    // command. acLine needs 512 bytes.
    if (n < 511) {
      acLine[n++] = *p;
    }
    ++p;
  }
  acLine[n] = '\0';
  *pp = p;
  return true;
}

/* A first script line of usb, ip or SelectEmuBySN selects the probe. */
int _Preselect(void) {
  // Works on its own position: _RunScript starts at the top again and skips this line when
  // _Preselected is set.
  const char* p = _pScript;
  char acLine[512];
  if (!_NextLine(&p, acLine)) {
    return 0;
  }
  const char* sArg;
  char* argv[3] = {const_cast<char*>("ZelvoSTR91x"), nullptr, nullptr};
  // The longest name, SelectEmuBySN, takes 14 bytes with its NUL.
  char acName[16];
  if ((sArg = STR9_MatchWord(acLine, "usb")) != nullptr) {
    strcpy(acName, "usb");
  } else if ((sArg = STR9_MatchWord(acLine, "ip")) != nullptr) {
    strcpy(acName, "ip");
  } else if ((sArg = STR9_MatchWord(acLine, "SelectEmuBySN")) != nullptr) {
    strcpy(acName, "SelectEmuBySN");
  } else {
    return 0;
  }
  while (*sArg == ' ') {
    ++sArg;
  }
  argv[1] = acName;
  argv[2] = const_cast<char*>(sArg);
  // The line goes through the command-line parser as a name and a value. A bad or absent value
  // makes STR9_Run return before any connect.
  if (STR9_ParseOptions(3, argv) < 0) {
    return -1;
  }
  _Preselected = true;
  return 0;
}

int _SelectAndOpen(void) {
  STR9_SETTINGS& S = STR9_Settings;
  // An IP host wins over a USB number given as well.
  if (S.SelectKind == STR9_SELECT_IP) {
    if ((VEZOREVI_SelectIP(S.acHost, 0) & 0xFF) != 0) {
      printf("Can not connect via TCP/IP.\n");
      return -1;
    }
  } else if (S.SelectKind == STR9_SELECT_USB || S.USBNumber != 0) {
    // Numbers 0 to 3 go to the USB selection call, larger ones are looked up as serial numbers.
    int r = S.USBNumber < 4 ? VEZOREVI_SelectUSB(S.USBNumber) : VEZOREVI_EMU_SelectByUSBSN(S.USBNumber);
    if (r < 0) {
      printf("Could not find emulator with USB serial number %d.\n", (int)S.USBNumber);
      return -1;
    }
    printf("Emulator with USB serial number %d selected.\n", (int)S.USBNumber);
  }
  const char* sErr = VEZOREVI_OpenEx(nullptr, _ErrorOut);
  if (sErr != nullptr) {
    printf("%s", sErr);
    return -1;
  }
  return 0;
}

// Repeats the question until an answer starts with a digit.
int _AskNumber(const char* sQuestion, uint32_t* pValue) {
  char ac[512];
  for (;;) {
    if (CONSOLE_ReadLine(sQuestion, ac, sizeof(ac)) < 0) {
      return -1;  /* the end of input fails the connect */
    }
    const char* s = ac;
    while (*s == ' ' || *s == '\t') {
      ++s;
    }
    if (*s >= '0' && *s <= '9') {
      *pValue = (uint32_t)strtoul(s, nullptr, 10);
      return 0;
    }
  }
}

// Fewer than three devices fail, exactly three must match the expected IDs, and with more the user
// is asked where the STR9 sits.
int _DetectChain(void) {
  ZELVO_ID_DATA Id;
  memset(&Id, 0, sizeof(Id));
  VEZOREVI_GetIdData(&Id);
  if (Id.NumDevices < 3) {
    printf("Too few devices on JTAG chain. Expected 3, found %d.\n", (int)Id.NumDevices);
    return -1;
  }
  if (Id.NumDevices == 3) {
    uint32_t a[3];
    bool Match = true;
    for (uint32_t i = 0; i < 3; ++i) {
      a[i] = VEZOREVI_JTAG_GetDeviceId(i);
      // The top four bits of an IDCODE are the version and do not take part in the match.
      Match = Match && (a[i] & 0x0FFFFFFF) == (_aExpectedId[i] & 0x0FFFFFFF);
    }
    if (!Match) {
      if (a[0] == 0x04570041 && a[1] == 0x0457F041) {
        printf("Turbo Mode is enabled.\n\nIds okay, found STR9x\n\n");
      } else {
        printf("Ids should be:\n");
        for (int i = 0; i < 3; ++i) {
          printf("Id of Device #%d= 0x%.8X\n", i, _aExpectedId[i]);
        }
        printf("Found:\n");
        for (int i = 0; i < 3; ++i) {
          printf("Id of Device #%d= 0x%.8X\n", i, a[i]);
        }
        printf("Error: Ids do not match.\nSTR9 not found\n\n");
        return -1;
      }
    }
    // Replaces whatever an incomplete set of chain options stored. A retry needs this as well,
    // since STR9_ReduceChain lowers both Post values after detection.
    STR9_IRPre = 0;
    STR9_DRPre = 0;
    STR9_DRPost = 2;
    STR9_IRPost = 9;
    return 0;
  }
  printf("Auto-detection of JTAG chain failed.\nPlease configure the JTAG chain.\n");
  fflush(stdout);
  if (_AskNumber("IRPre (IRLen of all devices closer to TDO than the STR9): ", &STR9_IRPre) < 0 ||
      _AskNumber("DRPre (Number of devices closer to TDO than the STR9): ", &STR9_DRPre) < 0) {
    return -1;
  }
  // What is left after the devices in front and the flash TAP itself: 5 devices with DRPre 2 leave
  // 2. The same holds for the instruction bits, where 8 belong to the flash TAP: a ScanLen of 25
  // with IRPre 8 leaves 9.
  STR9_DRPost = (uint32_t)Id.NumDevices - STR9_DRPre - 1;
  STR9_IRPost = Id.ScanLen - STR9_IRPre - 8;
  return 0;
}

bool _ResetLineHigh(void) {
  ZELVO_HW_STATUS St;
  if (VEZOREVI_GetHWStatus(&St) == 0 && St.TRES != 0) {
    printf("Reset pin is high but should be low.\nPlease ensure that jumper RST-TRST is not set.\n");
    return true;
  }
  return false;
}

int _Connect(void) {
  if (!_Preselected && _SelectAndOpen() < 0) {
    return -1;
  }
  // With a preselected probe, a retry keeps a connection that is already open.
  if (_Preselected && VEZOREVI_IsOpen() == 0 && _SelectAndOpen() < 0) {
    return -1;
  }
  VEZOREVI_ExecCommand("device = ARM9", nullptr, 0);
  VEZOREVI_TIF_Select(0);
  VEZOREVI_SetSpeed(100);
  STR9_SpeedKHz = 100;
  VEZOREVI_JTAG_SyncBits();
  // RESET is pulled low and stays there for the session, while TRST only gets a pulse.
  // _ResetLineHigh then finds the two lines tied together if RESET reads high.
  VEZOREVI_ClrRESET();
  VEZOREVI_ClrTRST();
  VEZOREVI_SetTRST();
  // Detection is skipped only with all four chain values given.
  if (STR9_Settings.NumChainOptions == 4) {
    if (_ResetLineHigh()) {
      return -1;
    }
  } else {
    if (STR9_Settings.NumChainOptions > 0) {
      printf("ERROR: Incomplete config scan-chain config received, trying auto-detection.\n");
    }
    if (_ResetLineHigh() || _DetectChain() < 0) {
      return -1;
    }
  }
  printf("Connecting to STR9: O.K.\n");
  fflush(stdout);
  // The reset brings the chain to Run-Test/Idle, where the reduction has to start. Scans from here
  // on use the shortened Post lengths.
  STR9_TapReset();
  STR9_ReduceChain();
  STR9_IrScan(254, 0);
  uint32_t Id = STR9_DrScan32(0, 1, 1);
  // Without the version bits kFlashIdTurbo equals kFlashId, so this one test accepts both.
  if ((Id & 0x0FFFFFFF) == kFlashId) {
    if (STR9_IdentifySize() == 0) {
      printf("Found %dK flash device\n", (int)(STR9_GetLayout()->Bank0Sectors * STR9_GetLayout()->Bank0SectorSize / 1024));
    } else {
      // 256K is layout 0, which STR9_IdentifySize sets when it fails: 4 sectors of 64K.
      printf("Could not identify size of main flash.\nAssume %dK flash device\n", 256);
    }
    fflush(stdout);
    return 0;
  }
  printf("ERROR: Found flash with id-code = 0x%.8X\nExpected: 0x%.8X or 0x%.8X", Id, kFlashId, kFlashIdTurbo);
  fflush(stdout);
  return -1;
}

/* Runs the script: 0 to go on to the prompt, 1 when it ended with "q". */
int _RunScript(void) {
  const char* p = _pScript;
  const char* pLoop = nullptr;
  char acLine[512];
  bool First = true;
  while (_NextLine(&p, acLine)) {
    printf("\n");
    fflush(stdout);
    if (First && _Preselected) {
      First = false;
      continue;  /* the selection line is not a command */
    }
    First = false;
    if (STR9_MatchWord(acLine, ":Loop") != nullptr) {
      // Points behind the :Loop line, so a jump repeats only the lines after it. A later :Loop
      // replaces it, and without one BEQ and BNE do nothing.
      pLoop = p;
      continue;
    }
    bool Beq = STR9_MatchWord(acLine, "BEQ") != nullptr, Bne = STR9_MatchWord(acLine, "BNE") != nullptr;
    if (Beq || Bne) {
      /* BEQ loops while the last command succeeded, BNE while it failed; a key ends the loop */
      bool Jump = pLoop != nullptr && (Beq ? STR9_LastFailed == 0 : STR9_LastFailed != 0);
      if (Jump && SYS_KEYS_Poll(0) < 0) {  /* no key (or no more input) */
        p = pLoop;
      }
      continue;
    }
    // Only a result of 0 ends the script. Failed commands show in STR9_LastFailed, which BEQ and
    // BNE test.
    if (STR9_ExecCommand(acLine) == 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

int STR9_Run(int argc, char** argv) {
  printf("Kovren Zelvo STR9 commander. ('?' for help)\n");
  printf("Compiled %s %s\n", __DATE__, __TIME__);
  fflush(stdout);
  if (STR9_ParseOptions(argc, argv) < 0) {
    return 0;
  }
  if (STR9_Settings.HasScript) {
    // The script is read before connecting because its first line may choose the probe.
    if (_ReadScript(STR9_Settings.acScript) < 0 || _Preselect() < 0) {
      return 0;
    }
  }
  SYS_KEYS_Begin();
  bool Quit = false;
  while (_Connect() < 0) {
    char ac[512];
    printf("(R) for retry, anything else for quit\n");
    fflush(stdout);
    if (CONSOLE_ReadLine("Zelvo>", ac, sizeof(ac)) < 0 || (ac[0] != 'R' && ac[0] != 'r')) {
      Quit = true;
      break;
    }
  }
  // Quitting at the retry question skips script and prompt but still runs the release below.
  if (!Quit && _pScript != nullptr) {
    printf("Processing script file...\n");
    fflush(stdout);
    Quit = _RunScript() == 1;
    printf("\nScript processing completed.\n\n");
    fflush(stdout);
  }
  free(_pScript);
  _pScript = nullptr;
  while (!Quit) {
    char ac[512];
    if (CONSOLE_ReadLine("Zelvo>", ac, sizeof(ac)) < 0) {
      break;  /* the end of input ends the loop as "q" does */
    }
    Quit = STR9_ExecCommand(ac) == 0;
  }
  SYS_KEYS_End();
  if (VEZOREVI_IsOpen()) {
    // Pulses RESET and then TRST, leaving both high, so the target restarts and is no longer held
    // in reset when the probe closes.
    VEZOREVI_ClrRESET();
    VEZOREVI_SetRESET();
    VEZOREVI_ClrTRST();
    VEZOREVI_SetTRST();
    VEZOREVI_Close();
  }
  return 0;
}
