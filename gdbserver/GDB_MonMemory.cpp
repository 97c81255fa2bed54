/* GDB_MonMemory: the monitor commands on target memory and registers:
 * MemU8/16/32, loadbin, reg, cp15 and wice. */
#include <cstring>
#include <vector>

#include "MON_Internal.h"
#include "OUT.h"
#include "SYS.h"
#include "TGT.h"

namespace {

/* Address, optional "=", optional value: a read or a write of one item. */
template <typename T>
void _MemItem(const char* s, char* sOut, uint32_t OutSize, int (*pfRead)(uint64_t, T*), int (*pfWrite)(uint64_t, T),
              int Digits) {
  // T fixes the item width for the whole command: the accessor signatures, the largest value
  // accepted and the cast before the write all come from it. Digits has to be given to match, two
  // per byte.
  char acErr[128];
  uint64_t Addr = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(sOut, OutSize, "ERROR: Cannot parse parameter <Addr>");
    return;
  }
  char acAddr[24];
  GDB_FormatAddr(acAddr, sizeof(acAddr), Addr);
  s = MON_SkipSep(s, '=');
  // Whatever follows the address turns the command into a write; nothing behind it means a read.
  if (*s != '\0') {
    uint64_t v = 0;
    // The inner ~ works on a promoted int, so the cast back to T is what gives the limit, 0xFF for
    // uint8_t. sOut is passed along, hence no reply is written here on failure.
    if (!MON_NumberUpTo(&s, (T)~(T)0, &v, sOut, OutSize)) {
      return;  /* a value wider than the item is refused, never cut */
    }
    T Value = (T)v;
    // Any nonzero result counts as a failure here, unlike the debug port commands, which test for
    // negative results.
    if (pfWrite(Addr, Value) != 0) {
      MON_Reply(sOut, OutSize, "ERROR: Could not write memory @ address %s", acAddr);
    } else {
      // Digits is the precision of %.*X, so the 8-bit value 5 is shown as 0x05.
      MON_Reply(sOut, OutSize, "Writing 0x%.*X @ address %s", Digits, (unsigned)Value, acAddr);
    }
    return;
  }
  T Value = 0;
  if (pfRead(Addr, &Value) != 0) {
    MON_Reply(sOut, OutSize, "Reading from address %s (Failed)", acAddr);
  } else {
    MON_Reply(sOut, OutSize, "Reading from address %s (Data = 0x%.*X)", acAddr, Digits, (unsigned)Value);
  }
}

}  // namespace

void MON_MemU8(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  _MemItem<uint8_t>(s, sOut, OutSize, TGT_ReadU8, TGT_WriteU8, 2);
}
void MON_MemU16(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  _MemItem<uint16_t>(s, sOut, OutSize, TGT_ReadU16, TGT_WriteU16, 4);
}
void MON_MemU32(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  _MemItem<uint32_t>(s, sOut, OutSize, TGT_ReadU32, TGT_WriteU32, 8);
}

/* loadbin <file> [<addr>]: the file is read whole before anything is
 * written. Served for loopback peers and scripts only: a remote peer would
 * otherwise read any file of the server's user into target memory. */
void MON_LoadBin(GDB_CONTEXT* pCtx, const char* s, char* sOut, uint32_t OutSize) {
  // The check comes before any parsing, so a refused peer cannot reach the file system.
  // MON_AllowedForPeer has already written the error reply when it returns false.
  if (!MON_AllowedForPeer(pCtx, "loadbin", sOut, OutSize)) {
    return;
  }
  char acPath[260];
  MON_ParseString(&s, acPath, sizeof(acPath));
  // Used as it is when <addr> is omitted, so the file then goes to address 0.
  uint64_t Addr = 0;
  s = MON_SkipSep(s, ',');
  if (*s != '\0') {
    char acErr[128];
    Addr = MON_ParseNumber(&s, acErr, sizeof(acErr));
    if (acErr[0] != '\0') {
      MON_Reply(sOut, OutSize, "ERROR: Cannot parse parameter <Addr>");
      return;
    }
  }
  // In parse-only mode the command ends here, with its arguments checked but no file opened and no
  // target memory written.
  if (MON_TEST_IsParseOnly()) {
    return;
  }
  OUT_Printf("Loading binary file [%s] ...\n", acPath);
  SYS_HANDLE h = SYS_FILE_Open(acPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  if (h == SYS_INVALID_HANDLE || h == nullptr) {
    /* the reason is the second line of the file text: not found, denied, not a regular file, ... */
    char acText[600];
    UTIL_GetFileErrorText(acPath, "open", acText, sizeof(acText));
    const char* sWhy = std::strchr(acText, '\n');
    MON_Reply(sOut, OutSize, "ERROR: Could not open file (%s)", sWhy != nullptr ? sWhy + 1 : "unknown reason");
    return;
  }
  uint32_t Size = SYS_FILE_GetSize(h);
  std::vector<uint8_t> Data;
  // 0xFFFFFFFF is the size query's failure value. It must be sorted out before resize, which would
  // otherwise ask for almost 4 GB.
  bool Read = Size != 0xFFFFFFFFu;
  if (Read) {
    // The exception is caught here because the file handle is still open and has to be closed by
    // hand before leaving.
    try {
      Data.resize(Size);
    } catch (const std::bad_alloc&) {
      SYS_FILE_Close(h);
      MON_Reply(sOut, OutSize, "ERROR: Could not allocate file buffer");
      return;
    }
    // An empty file skips the read and counts as read, since 0 equals Size. A short read is a
    // failure, so a partly filled buffer is never downloaded.
    int n = Size > 0 ? SYS_FILE_Read(h, Data.data(), Size) : 0;
    Read = n >= 0 && (uint32_t)n == Size;
  }
  // Closed before Read is tested, so success and failure share this one call.
  SYS_FILE_Close(h);
  if (!Read) {
    MON_Reply(sOut, OutSize, "ERROR: Could not read file");
    return;
  }
  // An empty file does not reach the target and is reported as loaded with 0 bytes.
  uint32_t Done = Size > 0 ? TGT_Download(Addr, Data.data(), Size) : 0;
  // When the download stops early, the reply gives the count reported as written; nothing is
  // rolled back.
  if (Done != Size) {
    MON_Reply(sOut, OutSize, "ERROR: Could not download file (%u of %u bytes written)", Done, Size);
    return;
  }
  MON_Reply(sOut, OutSize, "Binary file loaded successfully (%d bytes downloaded)", (int)Done);
}

/* reg <name> [= <value> | = (<addr>]: names and aliases, case ignored. */
void MON_Reg(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  s = MON_SkipSep(s, 0);
  char acName[32];
  uint32_t n = 0;
  // '=' ends the name as blanks do, so "r0=5" and "r0 = 5" give the same name.
  for (; *s != '\0' && *s != '=' && *s != ' ' && *s != '\t' && *s != '\r' && *s != '\n'; ++s) {
    // Characters beyond the 31st are dropped, but the loop runs on so that s still ends up behind
    // the whole name.
    if (n + 1 < sizeof(acName)) {
      acName[n++] = *s;
    }
  }
  acName[n] = '\0';
  uint32_t Index = 0;
  REGTAB_GREG Info;
  // The index is valid only if the name was found, so the || order matters. Replies print
  // Info.sName from the register table, not the name as typed.
  if (TGT_FindRegByName(acName, &Index) != 0 || TGT_GetRegInfo(Index, &Info) != 0) {
    MON_Reply(sOut, OutSize, "Unsupported register !");
    return;
  }
  // Size is in bytes. Registers of any other size take the 32-bit path.
  bool Is64 = Info.Size == 8;
  s = MON_SkipSep(s, '=');
  if (*s == '\0') {
    if (Is64) {
      uint64_t v = 0;
      TGT_ReadReg64ByIndex(Index, &v);
      MON_Reply(sOut, OutSize, "Reading register (%s = 0x%.16llX)", Info.sName, (unsigned long long)v);
    } else {
      uint32_t v = 0;
      TGT_ReadReg32ByIndex(Index, &v);
      MON_Reply(sOut, OutSize, "Reading register (%s = 0x%.8X)", Info.sName, v);
    }
    return;
  }
  char acErr[128];
  uint64_t Value = 0;
  // "= (<addr>" loads the register from target memory, while a plain number is the value itself.
  // Both forms leave their result in Value for the shared write below.
  if (*s == '(') {
    ++s;
    uint64_t Addr = MON_ParseNumber(&s, acErr, sizeof(acErr));
    if (acErr[0] != '\0') {
      MON_Reply(sOut, OutSize, "ERROR: Cannot parse parameter <Addr>");
      return;
    }
    uint32_t v32 = 0;
    // The access width follows the register: 8 bytes straight into Value, or 4 bytes into v32,
    // which is widened afterwards.
    int r = Is64 ? TGT_ReadU64(Addr, &Value) : TGT_ReadU32(Addr, &v32);
    if (r != 0) {
      char acAddr[24];
      GDB_FormatAddr(acAddr, sizeof(acAddr), Addr);
      MON_Reply(sOut, OutSize, "Failed to read memory from address %s", acAddr);
      return;
    }
    if (!Is64) {
      Value = v32;
    }
  } else {
    Value = MON_ParseNumber(&s, acErr, sizeof(acErr));
    if (acErr[0] != '\0') {
      MON_Reply(sOut, OutSize, "ERROR: Cannot parse parameter <Data>");
      return;
    }
  }
  // Only a typed number can fail here, for example 0x100000000 for a 32-bit register; a value
  // loaded through v32 always fits.
  if (!Is64 && Value > 0xFFFFFFFFu) {
    MON_Reply(sOut, OutSize, "ERROR: Value out of range");  /* never cut to the register's width */
    return;
  }
  if (Is64) {
    TGT_WriteReg64ByIndex(Index, Value);
    MON_Reply(sOut, OutSize, "Writing register (%s = 0x%.16llX)", Info.sName, (unsigned long long)Value);
  } else {
    TGT_WriteReg32ByIndex(Index, (uint32_t)Value);
    MON_Reply(sOut, OutSize, "Writing register (%s = 0x%.8X)", Info.sName, (uint32_t)Value);
  }
}

// Takes CRn, CRm, op1, op2 in this order, which differs from the MRC/MCR instructions, where op1
// comes first. A value behind the four numbers makes it a write.
void MON_CP15(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  uint64_t a[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!MON_Number(&s, &a[i], sOut, OutSize)) {
      return;
    }
    s = MON_SkipSep(s, ',');
  }
  s = MON_SkipSep(s, '=');
  uint32_t CRn = (uint32_t)a[0], CRm = (uint32_t)a[1], op1 = (uint32_t)a[2], op2 = (uint32_t)a[3];
  if (*s != '\0') {
    uint64_t v = 0;
    if (!MON_Number(&s, &v, sOut, OutSize)) {
      return;
    }
    TGT_WriteCP15(CRn, CRm, op1, op2, (uint32_t)v);
    // The masks with 0xFF affect only the reply text; TGT_WriteCP15 was given the unmasked
    // numbers.
    MON_Reply(sOut, OutSize, "Writing CP15 register (%d,%d,%d,%d = 0x%.8X)", (int)(CRn & 0xFF), (int)(CRm & 0xFF),
              (int)(op1 & 0xFF), (int)(op2 & 0xFF), (uint32_t)v);
    return;
  }
  uint32_t v = 0;
  // A failed read is shown as 0x00000000, in the same text as a successful one.
  if (TGT_ReadCP15(CRn, CRm, op1, op2, &v) < 0) {
    v = 0;
  }
  MON_Reply(sOut, OutSize, "Reading CP15 register (%d,%d,%d,%d = 0x%.8X)", (int)(CRn & 0xFF), (int)(CRm & 0xFF),
            (int)(op1 & 0xFF), (int)(op2 & 0xFF), v);
}

// There is no read form: index and value are both required. Either ',' or '=' may stand between
// them, because both separators are skipped in turn.
void MON_WICE(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  uint64_t Index = 0, Value = 0;
  if (!MON_Number(&s, &Index, sOut, OutSize)) {
    return;
  }
  s = MON_SkipSep(s, ',');
  s = MON_SkipSep(s, '=');
  if (!MON_Number(&s, &Value, sOut, OutSize)) {
    return;
  }
  MON_Reply(sOut, OutSize, "Writing ICE register #0x%.2X (Value = 0x%.8X)", (uint32_t)Index, (uint32_t)Value);
  TGT_WriteICEReg((uint32_t)Index, (uint32_t)Value);
}
