/* GDB_MonDebugPort: the monitor commands on the CoreSight debug port and
 * access ports (ReadDP, ReadAP, WriteDP, WriteAP, ReadAPEx, ReadMemAP) and
 * on RISC-V CSRs (ReadCSR, WriteCSR). Replies "O.K.[:...]" or "ERROR:...". */
#include "MON_Internal.h"
#include "TGT.h"
#include "ZELVO_API.h"

namespace {

/* A 32-bit monitor number and an optional "," behind it: true when read. */
bool _Arg32(const char** ps, uint32_t* pValue) {
  // MON_ParseNumber reports failure through acErr, so an empty acErr is the sign that v may be
  // used. The caller's cursor is handed over directly and moves on as text is consumed, which lets
  // callers chain several _Arg32 calls over one argument string.
  char acErr[128];
  uint64_t v = MON_ParseNumber(ps, acErr, sizeof(acErr));
  // Numbers wider than 32 bits are refused instead of cut, so 0x100000000 fails and cannot turn
  // into register 0.
  if (acErr[0] != '\0' || v > 0xFFFFFFFFull) {
    return false;
  }
  *pValue = (uint32_t)v;
  *ps = MON_SkipSep(*ps, ',');
  return true;
}

/* <DataHex>: hexadecimal with or without "0x". */
bool _DataHex(const char** ps, uint32_t* pValue) {
  const char* s = MON_SkipSep(*ps, 0);
  // s[1] is looked at only behind a '0', so an empty string is not read past its terminator.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
  }
  // 64 bits leave room for the digit that overflows: 0xFFFFFFFF followed by one more F becomes
  // 0xFFFFFFFFF and is caught. The check is on the value, not the digit count, so leading zeros do
  // no harm.
  uint64_t v = 0;
  const char* sStart = s;
  for (int d; (d = UTIL_HexCharToVal((unsigned char)*s)) >= 0; ++s) {
    v = (v << 4) | (uint64_t)d;
    if (v > 0xFFFFFFFFull) {
      return false;
    }
  }
  // No digits at all, or a bare "0x", is an error and not the value 0. On each failure path *ps
  // and *pValue stay as they were.
  if (s == sStart) {
    return false;
  }
  *pValue = (uint32_t)v;
  *ps = s;
  return true;
}

// The order of the else-if chain matters: the target is accessed only once the index has parsed,
// and exactly one reply is written whichever branch is taken.
void _ReadDAP(const char* s, char* sOut, uint32_t OutSize, uint32_t APnDP) {
  uint32_t Index = 0, v = 0;
  if (!_Arg32(&s, &Index)) {
    MON_Reply(sOut, OutSize, "ERROR:Invalid input parameter <RegIndex>");
  } else if (TGT_ReadDAPReg(Index, APnDP, &v) < 0) {
    MON_Reply(sOut, OutSize, "ERROR:Reading DAP register failed");
  } else {
    MON_Reply(sOut, OutSize, "O.K.:0x%.8X", v);
  }
}

// The two arguments follow different rules: the index goes through MON_ParseNumber, while the data
// is hexadecimal even without a prefix. "10" as data therefore writes 0x10, that is 16.
void _WriteDAP(const char* s, char* sOut, uint32_t OutSize, uint32_t APnDP) {
  uint32_t Index = 0, v = 0;
  if (!_Arg32(&s, &Index)) {
    MON_Reply(sOut, OutSize, "ERROR:Invalid input parameter <RegIndex>");
  } else if (!_DataHex(&s, &v)) {
    MON_Reply(sOut, OutSize, "ERROR:Invalid input parameter <Data>");
  } else if (TGT_WriteDAPReg(Index, APnDP, v) < 0) {
    MON_Reply(sOut, OutSize, "ERROR:Writing DAP register failed");
  } else {
    MON_Reply(sOut, OutSize, "O.K.");
  }
}

}  // namespace

// The last argument picks the register bank: 0 for the debug port, 1 for an access port. The two
// write commands below use the same values.
void MON_ReadDP(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) { _ReadDAP(s, sOut, OutSize, 0); }
void MON_ReadAP(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) { _ReadDAP(s, sOut, OutSize, 1); }
void MON_WriteDP(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) { _WriteDAP(s, sOut, OutSize, 0); }
void MON_WriteAP(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) { _WriteDAP(s, sOut, OutSize, 1); }

void MON_ReadAPEx(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  uint32_t Base = 0, Off = 0, v = 0;
  if (!_Arg32(&s, &Base)) {
    MON_Reply(sOut, OutSize, "ERROR:Error while parsing <APBaseAddr>");
  } else if (!_Arg32(&s, &Off)) {
    MON_Reply(sOut, OutSize, "ERROR:Error while parsing <RegOff>");
  } else if (TGT_ReadAPEx(Base, Off, &v) < 0) {
    MON_Reply(sOut, OutSize, "ERROR:Reading DAP register failed");
  } else {
    MON_Reply(sOut, OutSize, "O.K.:0x%08X", v);
  }
}

// Expects <APBaseAddr>, <Addr>, <NumItems> and <Flags> in this order. Each bad argument ends the
// command with its own error text before the target is accessed.
void MON_ReadMemAP(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  uint32_t Base = 0, Num = 0, Flags = 0;
  char acErr[128];
  if (!_Arg32(&s, &Base)) {
    MON_Reply(sOut, OutSize, "ERROR:Error while parsing <APBaseAddr>");
    return;
  }
  // The address may have 64 bits, so it cannot go through _Arg32. That is why acErr is checked and
  // the comma behind the number is skipped by hand here.
  uint64_t Addr = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(sOut, OutSize, "ERROR:Error while parsing <Addr>");
    return;
  }
  s = MON_SkipSep(s, ',');
  if (!_Arg32(&s, &Num)) {
    MON_Reply(sOut, OutSize, "ERROR:Error while parsing <NumItems>");
    return;
  }
  if (!_Arg32(&s, &Flags)) {
    MON_Reply(sOut, OutSize, "ERROR:Error while parsing <Flags>");
    return;
  }
  if (Flags != 0) {
    MON_Reply(sOut, OutSize, "ERROR:Invalid settings for <Flags>");
    return;
  }
  // This limit must match the size of aData below, because Num is passed to the read as the item
  // count and also bounds the output loop.
  if (Num > 64) {
    MON_Reply(sOut, OutSize, "ERROR:Invalid <NumItems>. Must be <= 64.");
    return;
  }
  uint32_t aData[64] = {};
  if (TGT_ReadMemAP(Base, Addr, Num, Flags, aData) < 0) {
    MON_Reply(sOut, OutSize, "ERROR:Error while reading memory");
    return;
  }
  // Starts the text that the loop extends. With Num = 0 the reply stays "O.K.:" without items.
  MON_Reply(sOut, OutSize, "O.K.:");
  char acItem[16];
  for (uint32_t i = 0; i < Num; ++i) {
    // The comma goes in front of each item but the first, as in "O.K.:0x00000001,0x00000002". The
    // longest item has 11 characters plus the terminator and fits acItem.
    snprintf(acItem, sizeof(acItem), i == 0 ? "0x%08X" : ",0x%08X", aData[i]);
    UTIL_AppendString(sOut, acItem, OutSize);
  }
}

void MON_ReadCSR(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  uint32_t Index = 0, Size = 0;
  if (!_Arg32(&s, &Index)) {
    MON_Reply(sOut, OutSize, "ERROR: %s", "ReadCSR: Error while parsing <RegIndex>. Syntax: ReadCSR <RegIndex>[,<RegSize>]\n");
    return;
  }
  // <RegSize> may be left out, and Size then stays 0 for TGT_ReadCSR. If text is present it has to
  // parse.
  if (*s != '\0' && !_Arg32(&s, &Size)) {
    MON_Reply(sOut, OutSize, "ERROR: %s", "ReadCSR: Error while parsing <RegSize>. Syntax: ReadCSR <RegIndex>[,<RegSize>]\n");
    return;
  }
  uint64_t v = 0;
  int r = TGT_ReadCSR(Index, &v, Size);
  // Checked ahead of the general r < 0 branch so that this code keeps its own message.
  if (r == ZELVO_ERR_NOT_SUPPORTED) {
    MON_Reply(sOut, OutSize, "ERROR: %s", "ReadCSR is not implemented for this version of the Zelvo software\n");
  } else if (r < 0) {
    MON_Reply(sOut, OutSize, "ERROR: ReadCSR: Failed to read CSR. Error code: %d\n", r);
  } else if (v > 0xFFFFFFFFull) {
    // The width of the reply follows the value, not <RegSize>: 0x100000002 is printed as
    // 0x0000000100000002, but 2 is printed as 0x00000002 even when 64 bits were asked for.
    MON_Reply(sOut, OutSize, "O.K.:0x%.8X%.8X\n", (uint32_t)(v >> 32), (uint32_t)v);
  } else {
    MON_Reply(sOut, OutSize, "O.K.:0x%.8X\n", (uint32_t)v);
  }
}

void MON_WriteCSR(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  uint32_t Index = 0, Value = 0, Size = 0;
  // Holds the text of the first argument that fails. The chain stops there, and with sErr set the
  // function returns before any write.
  const char* sErr = nullptr;
  if (!_Arg32(&s, &Index)) {
    sErr = "WriteCSR: Error while parsing <RegIndex>. Syntax: WriteCSR <RegIndex>,<Value>[,<RegSize>]\n";
  } else if (!_Arg32(&s, &Value)) {
    // <Value> is read by _Arg32, so a value above 0xFFFFFFFF ends up here as a parse error.
    sErr = "WriteCSR: Error while parsing <Value>. Syntax: WriteCSR <RegIndex>,<Value>[,<RegSize>]\n";
  } else if (*s != '\0' && !_Arg32(&s, &Size)) {
    sErr = "WriteCSR: Error while parsing <RegSize>. Syntax: WriteCSR <RegIndex>,<Value>[,<RegSize>]\n";
  }
  if (sErr != nullptr) {
    MON_Reply(sOut, OutSize, "ERROR:%s", sErr);
    return;
  }
  int r = TGT_WriteCSR(Index, Value, Size);
  if (r == ZELVO_ERR_NOT_SUPPORTED) {
    MON_Reply(sOut, OutSize, "ERROR:%s", "WriteCSR is not implemented for this version of the Zelvo software\n");
  } else if (r < 0) {
    char acErr[128];
    snprintf(acErr, sizeof(acErr), "WriteCSR: Failed to write CSR. Error code: %d\n", r);
    MON_Reply(sOut, OutSize, "ERROR:%s", acErr);
  } else {
    MON_Reply(sOut, OutSize, "O.K.");
  }
}
