/* GDB_MonSettings: the monitor commands that configure the probe
 * connection and the probe library: switches sent as library commands,
 * device, flash settings and erase, exec, interface, speed, select,
 * jtagconf, endian, remoteport, VerifyDownload. Library commands go out
 * under the probe lock (TGT_ExecCommand). */
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "MON_Internal.h"
#include "OUT.h"
#include "TGT.h"

namespace {

// The library's answer is collected and dropped, so the replies of the commands built on this
// state what was requested, not what the library said.
void _Command(const char* sCmd) {
  char acReply[128];
  acReply[0] = '\0';
  TGT_ExecCommand(sCmd, acReply, sizeof(acReply));
}

/* A monitor number (after an optional "="); false after the parser's text. */
bool _Value(const char* s, uint64_t* pValue, char* sOut, uint32_t OutSize) {
  s = MON_SkipSep(s, '=');
  return MON_Number(&s, pValue, sOut, OutSize);
}

/* A switch: reply "<name> ON/OFF" and the library command with the flag. */
void _Switch(const char* s, char* sOut, uint32_t OutSize, const char* sReply, const char* sCmdFmt) {
  // Any nonzero number is sent as 1: "2" for AllowRemoteRead sends "SetAllowRemoteRead = 1" and
  // replies "AllowRemoteRead ON". sCmdFmt is used as a format and must hold exactly one %d. A
  // number that does not parse sends nothing.
  uint64_t v = 0;
  if (!_Value(s, &v, sOut, OutSize)) {
    return;
  }
  char acCmd[64];
  snprintf(acCmd, sizeof(acCmd), sCmdFmt, v != 0 ? 1 : 0);
  _Command(acCmd);
  MON_Reply(sOut, OutSize, "%s %s", sReply, v != 0 ? "ON" : "OFF");
}

void _Clocks(const char* s, char* sOut, uint32_t OutSize, const char* sReplyFmt, const char* sCmdFmt) {
  // Both format texts must take exactly one int, the same number for the command and the reply.
  // Nothing is sent unless the number has passed the range check.
  uint64_t v = 0;
  s = MON_SkipSep(s, '=');
  if (!MON_NumberUpTo(&s, 0x7FFFFFFF, &v, sOut, OutSize)) {
    return;  /* the library takes a signed number: a larger one would turn negative */
  }
  char acCmd[64];
  snprintf(acCmd, sizeof(acCmd), sCmdFmt, (int)(uint32_t)v);
  _Command(acCmd);
  MON_Reply(sOut, OutSize, sReplyFmt, (int)(uint32_t)v);
}

void _EnableDisable(const char* s, char* sOut, uint32_t OutSize, const char* sWhat, const char* sOn, const char* sOff) {
  uint64_t v = 0;
  if (!_Value(s, &v, sOut, OutSize)) {
    return;
  }
  // Here the library has two separate commands instead of one with a flag, so the number only
  // chooses between the two texts.
  _Command(v != 0 ? sOn : sOff);
  MON_Reply(sOut, OutSize, "%s %s", sWhat, v != 0 ? "enabled" : "disabled");
}

/* <SAddr>[-<EAddr>] into two address texts: true when both parsed. */
bool _Range(const char** ps, char* sStart, char* sEnd, uint32_t Size, char* sOut, uint32_t OutSize) {
  // Size is the capacity of each of the two text buffers. The caller's cursor moves only when both
  // addresses have parsed, which lets MON_FlashCFI go on reading behind the range; on failure the
  // error reply is already written.
  char acErr[128];
  const char* s = MON_SkipSep(*ps, '=');
  uint64_t Start = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(sOut, OutSize, "ERROR: Cannot parse parameter <SAddr>");
    return false;
  }
  s = MON_SkipSep(s, '-');
  uint64_t End = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(sOut, OutSize, "ERROR: Cannot parse parameter <EAddr>");
    return false;
  }
  GDB_FormatAddr(sStart, Size, Start);
  GDB_FormatAddr(sEnd, Size, End);
  *ps = s;
  return true;
}

/* The whole word w at the cursor (case ignored). */
bool _Word(const char** ps, const char* w) { return SCRIPT_EatKeyword(ps, w) != 0; }

}  // namespace

void MON_AllowRemoteRead(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _Switch(s, o, n, "AllowRemoteRead", "SetAllowRemoteRead = %d");
}
void MON_AllowRemoteWrite(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _Switch(s, o, n, "AllowRemoteWrite", "SetAllowRemoteWrite = %d");
}
void MON_AllowSimulation(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _Switch(s, o, n, "AllowSimulation", "SetAllowSimulation %d");
}
void MON_ReadClocks(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _Clocks(s, o, n, "ReadClocks = %d", "SetReadClocks = %d");
}
void MON_WriteClocks(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _Clocks(s, o, n, "WriteClocks = %d", "SetWriteClocks = %d");
}
void MON_FlashCPUClock(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _Clocks(s, o, n, "CPU clock frequency set to %d Hz", "CPUClockFreq = %d");
}
// This and MON_EnableChecks write the same library setting, so the later of the two commands
// decides. Arguments are ignored.
void MON_DisableChecks(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  _Command("SetCheckModeAfterRead = 0");
  MON_Reply(o, n, "DisableChecks");
}
void MON_EnableChecks(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  _Command("SetCheckModeAfterRead = 1");
  MON_Reply(o, n, "EnableChecks");
}
void MON_FlashDownload(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _EnableDisable(s, o, n, "Flash download", "EnableFlashDL", "DisableFlashDL");
}
void MON_FlashBreakpoints(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  _EnableDisable(s, o, n, "Flash breakpoints", "EnableFlashBPs", "DisableFlashBPs");
}

void MON_VerifyDownload(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint64_t v = 0;
  if (!_Value(s, &v, o, n)) {
    return;
  }
  // Unlike the switches above, this is a setting of the server itself, so no library command is
  // sent.
  GDBSRV_SetVerifyDownload(v != 0);
  MON_Reply(o, n, "VerifyDownload %s", v != 0 ? "ON" : "OFF");
  GDBSRV_RequestGUIUpdate();  /* the GUI edition's "Verify download" follows */
}

// The name goes to three places: the library as a command, the target settings, and the server's
// stored device name. All three must get the same text, or a later connect could use a different
// device than the one announced.
void MON_Device(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  s = MON_SkipSep(s, '=');
  char acName[64];
  MON_ParseString(&s, acName, sizeof(acName));
  MON_Reply(o, n, "Selecting device: %s", acName);
  // Large enough for the longest name: 9 characters of "Device = ", up to 63 of the name and the
  // terminator make 73.
  char acCmd[80];
  snprintf(acCmd, sizeof(acCmd), "Device = %s", acName);
  _Command(acCmd);
  TGT_AcquireLock();  /* the next probe connect reads it */
  UTIL_CopyString(TGT_GetSettings()->acDevice, acName, sizeof(TGT_GetSettings()->acDevice));
  TGT_ReleaseLock();
  GDBSRV_StoreDeviceName(acName);
  GDBSRV_RequestGUIUpdate();  /* the GUI edition's Device row follows */
}

void MON_FlashErase(GDB_CONTEXT* pCtx, const char*, char* o, uint32_t n) {
  OUT_Printf("Erasing flash (may take a while)...\n");
  // The begin and end calls must stay paired around the erase, so do not add a return between
  // them. Without a connection both are skipped and the erase still runs.
  if (pCtx != nullptr) {
    GDB_BeginLongOperation(pCtx);
  }
  TGT_AcquireLock();  /* the whole erase: other threads' probe calls wait */
  int r = TGT_EraseChip();
  TGT_ReleaseLock();
  MON_Reply(o, n, "%s", r < 0 ? "Flash erase: Failed" : "Flash erase: O.K.");
  // Prints the reply just written, so it has to follow MON_Reply.
  OUT_Printf("%s\n", o);
  if (pCtx != nullptr) {
    GDB_EndLongOperation(pCtx);
  }
}

void MON_FlashCFI(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  char acStart[24], acEnd[24];
  if (!_Range(&s, acStart, acEnd, sizeof(acStart), o, n)) {
    return;
  }
  // Chip count and bus width are optional and count only as a pair. If one is absent, zero or does
  // not parse, the short form with the range alone is sent.
  uint64_t Chips = 0, Bits = 0;
  char acErr[128];
  const char* p = MON_SkipSep(s, 0);
  if (*p == ',') {
    p = MON_SkipSep(p, ',');
    Chips = MON_ParseNumber(&p, acErr, sizeof(acErr));
    p = MON_SkipSep(p, ',');
    // The second number is read only after a good first one, because another parse would overwrite
    // acErr and hide the first error.
    Bits = acErr[0] == '\0' ? MON_ParseNumber(&p, acErr, sizeof(acErr)) : 0;
  }
  // The longest command fits: 12 characters of prefix, two addresses of up to 23 with a dash, and
  // two numbers of up to 11 with their separators make 85 and the terminator.
  char acCmd[96];
  if (Chips != 0 && Bits != 0) {
    MON_Reply(o, n, "Selecting CFI flash area (%s-%s) %d Chips x %d Bits", acStart, acEnd, (int)Chips, (int)Bits);
    snprintf(acCmd, sizeof(acCmd), "SetCFIFlash %s-%s, %d, %d", acStart, acEnd, (int)Chips, (int)Bits);
  } else {
    MON_Reply(o, n, "Selecting CFI flash area (%s-%s)", acStart, acEnd);
    snprintf(acCmd, sizeof(acCmd), "SetCFIFlash %s-%s", acStart, acEnd);
  }
  _Command(acCmd);
}

void MON_WorkRAM(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  char acStart[24], acEnd[24];
  // Nothing is sent to the library unless both ends of the range have parsed; _Range has then
  // already written the error.
  if (!_Range(&s, acStart, acEnd, sizeof(acStart), o, n)) {
    return;
  }
  MON_Reply(o, n, "Selecting work RAM area (%s-%s)", acStart, acEnd);
  char acCmd[96];
  snprintf(acCmd, sizeof(acCmd), "SetWorkRAM %s-%s", acStart, acEnd);
  _Command(acCmd);
}

void MON_ExcludeFlashCacheRange(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  char acErr[128];
  uint64_t Addr = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(o, n, "ERROR: Cannot parse parameter <Addr>");
    return;
  }
  s = MON_SkipSep(s, 0);
  // The comma is required here, while the range and CFI commands treat their separators as
  // optional. The second number is a size and not an end address.
  if (*s != ',') {
    MON_Reply(o, n, "Expected ','. Syntax: ExcludeFlashCacheRange <Addr>,<Size>");
    return;
  }
  ++s;
  uint64_t Size = 0;
  if (!MON_Number(&s, &Size, o, n)) {
    return;
  }
  char acAddr[24], acSize[24], acLast[24];
  GDB_FormatAddr(acAddr, sizeof(acAddr), Addr);
  GDB_FormatAddr(acSize, sizeof(acSize), Size);
  // The command carries start and size, but the reply shows the last address included: 0x08000000
  // with size 0x1000 is reported as ending at 0x08000FFF, with 4096 bytes.
  GDB_FormatAddr(acLast, sizeof(acLast), Addr + Size - 1);
  char acCmd[96];
  snprintf(acCmd, sizeof(acCmd), "ExcludeFlashCacheRange %s,%s", acAddr, acSize);
  TGT_ExecCommand(acCmd, nullptr, 0);
  MON_Reply(o, n, "Excluded range %s - %s (%llu bytes) from flash cache", acAddr, acLast, (unsigned long long)Size);
}

/* exec <command>: the text goes to the library as it stands. Served for
 * loopback peers and scripts only: "ScriptFile = ..." and "ProjectFile =
 * ..." make the library run host files. */
void MON_Exec(GDB_CONTEXT* pCtx, const char* s, char* o, uint32_t n) {
  // This check has to stay ahead of everything else, since the text below reaches the library
  // without any filtering.
  if (!MON_AllowedForPeer(pCtx, "exec", o, n)) {
    return;
  }
  s = MON_SkipSep(s, 0);
  char acReply[128];
  acReply[0] = '\0';
  TGT_ExecCommand(s, acReply, sizeof(acReply));
  // The terminator is forced so the buffer can be read as a string however much the library wrote.
  acReply[sizeof(acReply) - 1] = '\0';
  if (acReply[0] != '\0') {
    // The library's text is passed as an argument and not as the format, so a percent sign in it
    // is printed as it is. An empty answer is replaced by an echo of the command.
    MON_Reply(o, n, "%s", acReply);
  } else {
    MON_Reply(o, n, "Executed %s", s);
  }
}

void MON_Interface(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  // Ties the word typed to the call that selects the interface and the number stored for it, so a
  // new interface needs only a row here. The reply uses the table's spelling, whatever case was
  // typed.
  struct IF { const char* sWord; int (*pfSelect)(void); int32_t Interface; };
  static const IF aIF[] = {{"JTAG", TGT_SelectJTAG, UTIL_TIF_JTAG},
                           {"cJTAG", TGT_SelectCJTAG, UTIL_TIF_CJTAG},
                           {"SWD", TGT_SelectSWD, UTIL_TIF_SWD},
                           {"FINE", TGT_SelectFINE, UTIL_TIF_FINE},
                           {"2-wire-JTAG-PIC32", TGT_SelectICSP, UTIL_TIF_ICSP}};
  o[0] = '\0';
  for (const IF& i : aIF) {
    // Each word is tried from the start of the argument with a fresh cursor.
    const char* p = s;
    if (_Word(&p, i.sWord)) {
      i.pfSelect();
      GDBSRV_StoreTargetInterface(i.Interface);
      MON_Reply(o, n, "Select %s as target interface", i.sWord);
      return;
    }
  }
  MON_SyntaxReply("interface", o, n);
}

void MON_Speed(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  const char* p = s;
  if (_Word(&p, "auto")) {
    // The figure shown is the one TGT_SetMaxSpeed returns; the fixed-speed replies below likewise
    // print the result of TGT_SetSpeed and not the number typed.
    MON_Reply(o, n, "Select auto target interface speed (%d kHz)", (int)TGT_SetMaxSpeed());
    return;
  }
  p = s;
  if (_Word(&p, "adaptive")) {
    // 0xFFFF is the value that requests adaptive clocking. Typing 65535 does not get here: it is
    // above 50000 and ends up as 65 kHz.
    TGT_SetSpeed(0xFFFF);
    MON_Reply(o, n, "Select adaptive clocking instead of fixed JTAG speed");
    return;
  }
  uint64_t v = 0;
  if (!MON_Number(&s, &v, o, n)) {
    return;
  }
  if (v <= 50000) {
    MON_Reply(o, n, "Target interface speed set to %d kHz", (int)TGT_SetSpeed((uint32_t)v));
  } else {
    // A number above 50000 is taken as Hz and divided by 1000, so 4000000 sets 4000 kHz along with
    // the error text. The quotient is capped at 32 bits before the cast, so a huge number cannot
    // wrap round to a small speed.
    uint64_t k = v / 1000 > 0xFFFFFFFFull ? 0xFFFFFFFFull : v / 1000;
    MON_Reply(o, n, "ERROR: Target interface speed too high. Unit is kHz, not Hz. Target interface speed set to %d kHz",
              (int)TGT_SetSpeed((uint32_t)k));
  }
}

void MON_Select(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  o[0] = '\0';
  const char* p = s;
  if (_Word(&p, "USB")) {
    p = MON_SkipSep(p, '=');
    if (*p == '\0') {
      // "USB" without a value passes serial number 0.
      TGT_SelectUSBBySN(0);
      MON_Reply(o, n, "Select connection via USB");
      return;
    }
    char acText[64];
    MON_ParseString(&p, acText, sizeof(acText));
    // An empty text does not count as digits, so it cannot be read as serial number 0.
    bool Digits = acText[0] != '\0';
    for (const char* c = acText; *c != '\0'; ++c) {
      Digits = Digits && std::isdigit((unsigned char)*c);
    }
    // Ten digits is the length of the largest 32-bit number, 4294967295. A longer run of digits is
    // treated as a nickname, as is text with any other character in it.
    if (Digits && std::strlen(acText) <= 10) {
      uint32_t Sn = (uint32_t)std::strtoul(acText, nullptr, 10);
      MON_Reply(o, n, "Select connection via USB (+ serial number of Zelvo) %d", (int)Sn);
      TGT_SelectUSBBySN(Sn);
    } else {
      MON_Reply(o, n, "Select connection via USB (+ nickname of Zelvo) %s", acText);
      TGT_SelectUSBByNickname(acText);
    }
    return;
  }
  p = s;
  if (_Word(&p, "IP")) {
    p = MON_SkipSep(p, 0);
    // For IP the "=" and what follows are required, whereas "USB" may stand alone.
    if (*p != '=') {
      MON_SyntaxReply("select", o, n);
      return;
    }
    ++p;
    char acHost[128];
    MON_ParseString(&p, acHost, sizeof(acHost));
    TGT_SelectIP(acHost);
    MON_Reply(o, n, "Select connection via TCP/IP");
    return;
  }
  MON_SyntaxReply("select", o, n);
}

void MON_JTAGConf(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  char acErr[128];
  uint64_t IRPre = MON_ParseNumber(&s, acErr, sizeof(acErr));
  uint64_t DRPre = 0;
  // The second number is parsed only if the first was good, so the single test of acErr below
  // covers both.
  if (acErr[0] == '\0') {
    s = MON_SkipSep(s, ',');
    DRPre = MON_ParseNumber(&s, acErr, sizeof(acErr));
  }
  if (acErr[0] != '\0') {
    MON_Reply(o, n, "Expected an digit (0-9)");
    return;
  }
  if (IRPre > 0x7FFFFFFF || DRPre > 0x7FFFFFFF) {
    MON_Reply(o, n, "ERROR: Value out of range");  /* -1 (automatic) is not a number one can give */
    return;
  }
  TGT_ConfigJTAG((int32_t)(uint32_t)IRPre, (int32_t)(uint32_t)DRPre);
  MON_Reply(o, n, "JTAG configuration changed: IRPre = %d, DRPre = %d", (int)(uint32_t)IRPre, (int)(uint32_t)DRPre);
}

void MON_Endian(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  o[0] = '\0';
  const char* p = s;
  if (_Word(&p, "big")) {
    // 1 is big and 0 is little. The target layer and the server's stored setting are changed
    // together and have to agree.
    TGT_SetEndian(1);
    GDBSRV_StoreEndian(1);
    MON_Reply(o, n, "Target endianess set to \"big endian\"");
    return;
  }
  p = s;
  if (_Word(&p, "little")) {
    TGT_SetEndian(0);
    GDBSRV_StoreEndian(0);
    MON_Reply(o, n, "Target endianess set to \"little endian\"");
    return;
  }
  MON_SyntaxReply("endian", o, n);
}

void MON_RemotePort(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint64_t v = 0;
  if (!_Value(s, &v, o, n)) {
    return;
  }
  // Success answers with empty text; only the range error replies. The limit is checked in 64
  // bits, so 65536 is refused and not cut down to 0.
  o[0] = '\0';
  if (v >= 0x10000) {
    MON_Reply(o, n, "ERROR: Value out of range");
    return;
  }
  GDBSRV_GetSettings()->GDBPort = (uint32_t)v;
}
