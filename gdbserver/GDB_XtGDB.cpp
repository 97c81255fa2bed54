/* GDB_XtGDB: the extension packets of xt-gdb ("qxt..." queries and
 * "Qxt..." settings) on an Xtensa core: the client's recognition, the
 * spill area, IRAM regions and the TIE register sequences that run
 * instruction lists through the probe's debug registers. Instruction
 * lists hold at most GDB_XT_MAX_INST records of 16 bytes, a TIE value at
 * most 32 bytes; every parse is bounded by them. */
#include <cstring>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "PROBE.h"
#include "SEMI.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

// Sizes the value buffers of both TIE handlers; _ParseTIEText refuses a larger byte count before
// they are used.
constexpr uint32_t kMaxValueBytes = 32;
// DR_INST is the first of a run of registers: word n of an instruction goes to DR_INST + n.
enum { DR_SPILL_START = 2, DR_SPILL_SIZE = 3, DR_BEGIN = 4, DR_END = 5, DR_PREPARE = 6, DR_EXECUTE = 7, DR_INST = 8 };

/* Both the server's probe lock and the library's own, so that no other
 * thread's probe call falls between the steps of a sequence. */
struct SEQUENCE_LOCK {
  // The server's lock is taken first and released last. Keep this order, and let the scope of the
  // object decide how long a sequence holds the probe.
  SEQUENCE_LOCK() {
    TGT_AcquireLock();
    VEZOREVI_Lock();
  }
  ~SEQUENCE_LOCK() {
    VEZOREVI_Unlock();
    TGT_ReleaseLock();
  }
  SEQUENCE_LOCK(const SEQUENCE_LOCK&) = delete;
  SEQUENCE_LOCK& operator=(const SEQUENCE_LOCK&) = delete;
};

// A value above 32 bits fails like unreadable text, and *pValue is then left alone.
bool _Hex32(const char** ps, uint32_t* pValue) {
  uint64_t v = 0;
  if (GDB_ParseHex64(ps, &v) != 0 || v > 0xFFFFFFFFu) {
    return false;
  }
  *pValue = (uint32_t)v;
  return true;
}

const char* _SkipEq(const char* s) { return *s == '=' ? s + 1 : s; }

/* The instructions' words, last to first, into the instruction registers; then execute. */
void _RunInstructions(const GDB_XT_INST* paInst, uint32_t NumInst) {
  for (uint32_t i = 0; i < NumInst; ++i) {
    // Rounds up to whole words: 3 bytes need 1 word, 5 bytes need 2, written to DR_INST + 1 and
    // then DR_INST. The unused bytes of the last word are zero because the parser clears each
    // record.
    uint32_t NumWords = (paInst[i].Len + 3) / 4;
    for (uint32_t n = NumWords; n-- > 0;) {
      const uint8_t* p = paInst[i].ab + 4 * n;
      // The first byte is the lowest: 10 20 30 gives 0x00302010.
      VEZOREVI_WriteDebugReg(DR_INST + n, (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                                             (uint32_t)p[3] << 24);
    }
  }
  VEZOREVI_WriteDebugReg(DR_EXECUTE, 0);
}

uint32_t _ParseTIEText(const char** ps, const char* sPacket, uint32_t* pReg, uint32_t* pNumBytes, GDB_XT_INST* paInst,
                       bool Write);

/* "<reg>:<numbytes>" and the instruction list of a TIE packet: the count
 * of instructions, or 0 after the error line and the reply "ERROR". */
uint32_t _ParseTIE(GDB_CONTEXT* pCtx, const char** ps, uint32_t* pReg, uint32_t* pNumBytes, GDB_XT_INST* paInst,
                   bool Write) {
  // Replies to a failed parse itself, so a caller that gets 0 must return without sending
  // anything. A packet with no instruction at all also ends in 0.
  uint32_t n = _ParseTIEText(ps, Write ? "Qxtreg" : "qxtreg", pReg, pNumBytes, paInst, Write);
  if (n == 0) {
    GDB_SendPacketStr(pCtx, "ERROR");
  }
  return n;
}

uint32_t _ParseTIEText(const char** ps, const char* sPacket, uint32_t* pReg, uint32_t* pNumBytes, GDB_XT_INST* paInst,
                       bool Write) {
  const char* s = *ps;
  if (!_Hex32(&s, pReg) || *s++ != ':' || !_Hex32(&s, pNumBytes)) {
    OUT_Error("Xtensa: Error while parsing xt-gdb command '%s'. Expected <RegNum>:<NumBytesVal>", sPacket);
    return 0;
  }
  OUT_Printf("Xtensa: %s TIE reg 0x%X (%u bytes)\n", Write ? "Writing" : "Reading", *pReg, *pNumBytes);
  // Everything behind this relies on the limit: at 32 bytes the value buffers are full and the hex
  // text has 64 digits.
  if (*pNumBytes > kMaxValueBytes) {
    OUT_Error("Xtensa: Error while parsing xt-gdb command '%s'. <NumBytesVal> (%u) exceeds buffer capabilities",
              sPacket, *pNumBytes);
    return 0;
  }
  uint32_t n = GDB_XtParseInstructions(&s, paInst, GDB_XT_MAX_INST);
  for (uint32_t i = 0; i < n; ++i) {
    // _RunInstructions reads whole words, so the rounded length must fit the record: 5 bytes count
    // as 8.
    uint32_t Rounded = (paInst[i].Len + 3) & ~3u;
    if (Rounded > GDB_XT_INST_BYTES) {
      OUT_Error("Xtensa: Error while parsing xt-gdb command '%s'. Length of instruction %u (%u bytes) exceeds "
                "buffer capabilities", sPacket, i, Rounded);
      return 0;
    }
  }
  *ps = s;
  return n;
}

// Runs the client's instructions on the core and then fetches the value from the start of the
// spill area, which is where they are expected to leave it. "Qxtspill" must therefore have set
// SpillStart before.
void _ReadTIE(GDB_CONTEXT* pCtx, const char* s) {
  uint32_t Reg = 0, NumBytes = 0;
  GDB_XT_INST aInst[GDB_XT_MAX_INST];
  uint32_t n = _ParseTIE(pCtx, &s, &Reg, &NumBytes, aInst, false);
  if (n == 0) {
    return;
  }
  uint8_t abValue[kMaxValueBytes] = {};
  {
    // The inner block releases both locks before the reply is built and sent.
    SEQUENCE_LOCK Lock;
    VEZOREVI_WriteDebugReg(DR_BEGIN, 0);
    VEZOREVI_WriteDebugReg(DR_PREPARE, 0);
    _RunInstructions(aInst, n);
    // The read must follow the instructions, which produce the value, and stay ahead of the end of
    // the sequence.
    TGT_ReadMem(pCtx->SpillStart, abValue, NumBytes);
    VEZOREVI_WriteDebugReg(DR_END, 0);
  }
  uint8_t abReversed[kMaxValueBytes];
  for (uint32_t i = 0; i < NumBytes; ++i) {
    // Memory holds the lowest byte first, while the reply starts with the highest: 01 02 03 04 is
    // sent as 04030201.
    abReversed[i] = abValue[NumBytes - 1 - i];
  }
  char acHex[2 * kMaxValueBytes];
  GDB_EncodeHex(acHex, abReversed, NumBytes);
  GDB_SendPacket(pCtx, acHex, 2 * NumBytes);
}

// Mirror of _ReadTIE: the value is put into the spill area first, and then the instructions run to
// take it from there. All text is checked before the probe is touched, so a malformed packet
// leaves the target unchanged.
void _WriteTIE(GDB_CONTEXT* pCtx, const char* s) {
  uint32_t Reg = 0, NumBytes = 0;
  GDB_XT_INST aInst[GDB_XT_MAX_INST];
  uint32_t n = _ParseTIE(pCtx, &s, &Reg, &NumBytes, aInst, true);
  if (n == 0) {
    return;
  }
  // The parser leaves the cursor behind the last instruction, where the value has to begin with
  // '='.
  if (*s != '=') {
    OUT_Error("Xtensa: Error while parsing xt-gdb command 'Qxtreg'. Expected '=' in command sequence");
    GDB_SendPacketStr(pCtx, "Error");
    return;
  }
  ++s;
  uint8_t abHex[kMaxValueBytes];
  uint8_t abValue[kMaxValueBytes];
  // The exact length is tested first, so decoding stays within the text and the buffer: 4 bytes
  // need 8 digits.
  if (std::strlen(s) != 2 * NumBytes || GDB_DecodeHex(abHex, s, NumBytes) != 0) {
    OUT_Error("Xtensa: Error while parsing xt-gdb command 'Qxtreg'. Illegal value");
    GDB_SendPacketStr(pCtx, "Error");
    return;
  }
  for (uint32_t i = 0; i < NumBytes; ++i) {
    abValue[i] = abHex[NumBytes - 1 - i];  /* the text is most significant first, as reads reply */
  }
  SEQUENCE_LOCK Lock;
  VEZOREVI_WriteDebugReg(DR_BEGIN, 0);
  // Must precede _RunInstructions, which would otherwise work on old contents of the spill area.
  TGT_Download(pCtx->SpillStart, abValue, NumBytes);
  VEZOREVI_WriteDebugReg(DR_PREPARE, 0);
  _RunInstructions(aInst, n);
  GDB_SendOK(pCtx);
  VEZOREVI_WriteDebugReg(DR_END, 0);
}

// Takes "<start>:<size>", both in hex. The area is kept in the context for the TIE handlers and
// also given to the probe's debug registers.
void _Spill(GDB_CONTEXT* pCtx, const char* s) {
  uint32_t Start = 0, Size = 0;
  if (!_Hex32(&s, &Start) || *s++ != ':' || !_Hex32(&s, &Size)) {
    OUT_Error("Error while parsing 'Qxtspill' command");
    GDB_SendPacketStr(pCtx, "Error");
    return;
  }
  // The end shown is inclusive: start 0x3FFE0000 with size 0x80 ends at 0x3FFE007F.
  OUT_Printf("Xtensa: Setting spill area to 0x%.8X - 0x%.8X\n", Start, Start + Size - 1);
  pCtx->SpillStart = Start;
  pCtx->SpillSize = Size;
  VEZOREVI_WriteDebugReg(DR_SPILL_START, Start);
  VEZOREVI_WriteDebugReg(DR_SPILL_SIZE, Size);
  GDB_SendOK(pCtx);
}

/* One group of 13 values (size, address, eleven more): true and the cursor behind it. */
bool _IRAMGroup(const char** ps, uint32_t* pSize, uint32_t* pAddr) {
  // Works on a copy of the cursor, so a malformed group leaves the caller's cursor and results as
  // they were.
  const char* s = *ps;
  uint32_t av[13];
  for (int i = 0; i < 13; ++i) {
    // The comma is expected before every value but the first, so a group has 12 of them; the one
    // between two groups is left for _IRAM.
    if ((i > 0 && *s++ != ',') || !_Hex32(&s, &av[i])) {
      return false;
    }
  }
  *pSize = av[0];
  *pAddr = av[1];
  *ps = s;
  return true;
}

void _IRAM(GDB_CONTEXT* pCtx, const char* s) {
  // Takes one or two groups. A malformed group ends the loop with a warning, but a region set
  // before it stays set and the reply is still OK.
  for (int Region = 0; Region < 2; ++Region) {
    uint32_t Size = 0, Addr = 0;
    if (!_IRAMGroup(&s, &Size, &Addr)) {
      OUT_Warning("Malformatted 'Qxtiram' packet. Ignoring IRAM%d info sent by xt-gdb", Region);
      break;
    }
    {
      SEQUENCE_LOCK Lock;
      OUT_Printf("Setting IRAM%d: Addr=0x%.8X Size=0x%.8X\n", Region, Addr, Size);
      char acCmd[64];
      char acReply[128];
      // The command takes address before size, the reverse of the packet. It is 38 characters long
      // and fits the buffer.
      UTIL_Snprintf(acCmd, sizeof(acCmd), "XTENSA_SetIRAM%d 0x%.8X, 0x%.8X", Region, Addr, Size);
      VEZOREVI_ExecCommand(acCmd, acReply, sizeof(acReply));
    }
    if (*s != ',') {
      break;
    }
    ++s;
  }
  GDB_SendOK(pCtx);
}

void _Ignored(GDB_CONTEXT* pCtx, const char* sName) {
  OUT_Warning("Unsupported set command '%s'. Ignored command", sName);
  GDB_SendOK(pCtx);
}

// A handler gets the text behind the command word and one separator, and has to send the reply
// itself.
typedef void XT_FUNC(GDB_CONTEXT* pCtx, const char* sRest);

struct XT_ROW {
  const char* sName;
  XT_FUNC* pfHandler;
};

const XT_ROW _aQuery[] = {
    {"n", [](GDB_CONTEXT* pCtx, const char*) { GDB_SendPacketStr(pCtx, "XOCD"); }},
    {"ocdversion", [](GDB_CONTEXT* pCtx, const char*) { GDB_SendPacketStr(pCtx, "6000"); }},
    {"gdbversion",
     [](GDB_CONTEXT* pCtx, const char* s) {
       OUT_Printf("Xtensa: xt-gdb client version: %s\n", _SkipEq(s));
       GDB_SendEmpty(pCtx);
     }},
    {"reg", _ReadTIE},
};

const XT_ROW _aSet[] = {
    {"spill", _Spill},
    {"sis", [](GDB_CONTEXT* pCtx, const char*) { _Ignored(pCtx, "Qxtsis"); }},
    {"sds", [](GDB_CONTEXT* pCtx, const char*) { _Ignored(pCtx, "Qxtsds"); }},
    {"iram", _IRAM},
    {"excmlvl", [](GDB_CONTEXT* pCtx, const char*) { _Ignored(pCtx, "excmlvl"); }},
    {"reg", _WriteTIE},
    {"density", [](GDB_CONTEXT* pCtx, const char*) { GDB_SendOK(pCtx); }},
    {"exe",
     [](GDB_CONTEXT* pCtx, const char* s) {
       OUT_Warning("Unsupported packet 'Qxtexe=%s'. Ignored command", _SkipEq(s));
       GDB_SendError(pCtx, 2);
     }},
};

// Returns 0 when a handler ran, and 1 for an unknown word, with nothing sent. The whole word must
// match, ignoring case. "spill=3FFE0000:80" finds "spill" and passes on "3FFE0000:80".
int _Lookup(GDB_CONTEXT* pCtx, const char* sText, const XT_ROW* paRow, size_t NumRows) {
  const char* s = sText;
  char acWord[32];
  GDB_XtReadWord(&s, acWord, sizeof(acWord));
  for (size_t i = 0; i < NumRows; ++i) {
    if (UTIL_CompareNoCase(acWord, paRow[i].sName) == 0) {
      // Without this test a bare command word would move the cursor past the terminator.
      if (*s != '\0') {
        ++s;  /* the separator */
      }
      paRow[i].pfHandler(pCtx, s);
      return 0;
    }
  }
  return 1;
}

}  // namespace

// Copies letters only and leaves the cursor on the first character not taken. At most WordSize - 1
// letters are stored, so the NUL fits; with WordSize 0 nothing is written.
uint32_t GDB_XtReadWord(const char** ppCursor, char* sWord, uint32_t WordSize) {
  const char* s = *ppCursor;
  uint32_t n = 0;
  while (((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z')) && n + 1 < WordSize) {
    sWord[n++] = *s++;
  }
  if (WordSize > 0) {
    sWord[n] = '\0';
  }
  *ppCursor = s;
  return n;
}

// Reads records of the form ":<length>:<byte>:<byte>...", with the length in hex.
// ":3:10:20:30:2:0c:05" gives two records of 3 and 2 bytes. On an error it returns 0 and does not
// move the cursor, though some records may already be filled.
uint32_t GDB_XtParseInstructions(const char** ppCursor, GDB_XT_INST* paInst, uint32_t MaxInst) {
  const char* s = *ppCursor;
  uint32_t n = 0;
  while (*s == ':') {
    ++s;
    uint32_t Len = 0;
    if (!_Hex32(&s, &Len)) {
      OUT_Error("Xtensa: Error while parsing xt-gdb command. Expected <NumBytesInst>");
      return 0;
    }
    if (Len == 0) {
      OUT_Error("Xtensa: Error while parsing xt-gdb command. <NumBytesInst> == 0");
      return 0;
    }
    if (Len > GDB_XT_INST_BYTES) {
      OUT_Error("Xtensa: Error while parsing xt-gdb command. <NumBytesInst> (%u) exceeds buffer capabilities", Len);
      return 0;
    }
    // Must be tested before paInst[n] is touched. It fails only when a further record really
    // follows a full list.
    if (n >= MaxInst) {
      OUT_Error("Xtensa: Error while parsing xt-gdb command. <NumInst> (%u) exceeds buffer capabilities", n + 1);
      return 0;
    }
    GDB_XT_INST& r = paInst[n];
    // Clearing the record provides the zero padding that _RunInstructions sends with the last
    // word.
    std::memset(&r, 0, sizeof(r));
    r.Len = Len;
    for (uint32_t i = 0; i < Len; ++i) {
      if (*s != ':') {
        OUT_Error("Xtensa: Error while parsing xt-gdb command. Expected ':' in stream");
        return 0;
      }
      int h = UTIL_HexCharToVal((unsigned char)s[1]);
      // The second digit is read only when the first is valid, so text that ends early is not read
      // past its terminator.
      int l = h >= 0 ? UTIL_HexCharToVal((unsigned char)s[2]) : -1;
      if (l < 0) {
        OUT_Error("Xtensa: Error while parsing xt-gdb command. Incomplete instruction payload bytes");
        return 0;
      }
      r.ab[i] = (uint8_t)(h * 16 + l);
      s += 3;
    }
    ++n;
  }
  *ppCursor = s;
  return n;
}

int GDB_XtQuery(GDB_CONTEXT* pCtx, const char* sText) {
  return _Lookup(pCtx, sText, _aQuery, sizeof(_aQuery) / sizeof(_aQuery[0]));
}

int GDB_XtSet(GDB_CONTEXT* pCtx, const char* sText) {
  return _Lookup(pCtx, sText, _aSet, sizeof(_aSet) / sizeof(_aSet[0]));
}

void GDB_XtRecognizeClient(GDB_CONTEXT* pCtx) {
  OUT_Printf("Xtensa: xt-gdb client recognized.\n");
  // From now on stop replies without a ready plug-in leave out the thread field, and the thread
  // list is answered empty.
  pCtx->ClientKind = GDB_CLIENT_XTGDB;
  OUT_Printf("Xtensa: Automatically enabling semihosting and setting mode to 'GDB file I/O'.\n");
  SEMI_InstallXtensaTable();
  TGT_EnableSemihosting(1);
  TGT_SetSemihostVector(0);
  TGT_UpdateSemihostTrap();
  // Changes the server's settings, not the connection's context.
  GDBSRV_GetSettings()->SemiTermIOClientMode = 2;
}
