/* GDB_QueryProbe: the maker's extension queries that lead straight to the
 * probe library: probe information and disassembly ("KovrenZELVO:"), raw
 * trace ("KovrenRAWTRACE:") and high-speed sampling ("KovrenHSS:").
 * Sub-commands are prefixes of the text, compared without regard to case;
 * numbers are hexadecimal. Every library call holds the probe lock. */
#include <cstring>
#include <mutex>
#include <vector>

#include "GDB.h"
#include "GDB_Internal.h"
#include "PROBE.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

// Capability number that the HSS "Supported" query passes to ZELVO_EMU_HasCapEx.
constexpr uint32_t kCapHSS = 53;
constexpr uint32_t kMaxHssVars = 1024;              /* variables of one sampling */
constexpr uint64_t kMaxHssRead = 16ull << 20;       /* bytes of one read */

// Scope guard for the probe lock, released on every way out of a block. Most handlers put it in
// inner braces so that the lock is gone before the reply is sent; the raw trace "start" keeps it
// across both of its control calls and the reply.
struct LOCK {
  LOCK() { TGT_AcquireLock(); }
  ~LOCK() { TGT_ReleaseLock(); }
  LOCK(const LOCK&) = delete;
  LOCK& operator=(const LOCK&) = delete;
};

/* A hex number at the cursor: true and the cursor behind it. */
bool _Hex(const char** ps, uint64_t* pValue) { return GDB_ParseHex64(ps, pValue) == 0; }

// sFormat must hold exactly one conversion for a 64-bit value. The 32 bytes are enough for "OK,"
// with the longest decimal number: 3 + 20 digits + the NUL = 24.
void _Reply(GDB_CONTEXT* pCtx, const char* sFormat, uint64_t v) {
  char ac[32];
  UTIL_Snprintf(ac, sizeof(ac), sFormat, v);
  GDB_SendPacketStr(pCtx, ac);
}

/* What the running sampling remembers (process-wide). */
std::mutex _HssLock;
uint32_t _HssNumVars = 0;
// Set by a successful _HssStart and used by _HssRead to turn bytes into samples. Zero means that
// the last start did not succeed or that there was none. Stop leaves it alone, so a read after a
// stop still divides by the same size.
uint64_t _HssBytesPerSample = 0;

}  // namespace

// Collects name, serial number and hardware version under one lock, then sends the text in escaped
// binary form. A negative serial number, a hardware version of 0 or a text of 256 characters or
// more gets the empty reply.
void GDB_HandleKovrenProbeInfo(GDB_CONTEXT* pCtx) {
  char acName[128] = "";
  int SN;
  uint32_t HW;
  {
    LOCK Lock;
    VEZOREVI_EMU_GetProductName(acName, sizeof(acName));
    SN = VEZOREVI_GetSN();
    HW = VEZOREVI_GetHardwareVersion();
  }
  acName[sizeof(acName) - 1] = '\0';
  char acText[260];
  // UTIL_Snprintf returns the end of the text, so subtracting the start gives its length. The
  // version is taken from decimal digit pairs: HW = 110300 gives 110300 / 10000 = 11 and 1103 %
  // 100 = 3, printed as "11.03".
  int n = UTIL_Snprintf(acText, sizeof(acText), "ProdName=%s;HWVer=%u.%.2u;SN=%u", acName, (HW / 10000) % 100,
                        (HW / 100) % 100, (unsigned)SN) - acText;
  if (SN < 0 || HW == 0 || n >= 256) {
    GDB_SendEmpty(pCtx);
    return;
  }
  // Escaping can turn one byte into two, so the worst case is twice the text with its NUL.
  uint32_t Cap = 2 * (uint32_t)(n + 1);
  char* pOut = GDB_GetSendBuffer(pCtx, Cap);
  int r = pOut != nullptr ? UTIL_EscapeBinary(pOut, acText, (uint32_t)n + 1, Cap) : -1;  /* the NUL too */
  if (r < 0) {
    GDB_SendEmpty(pCtx);
    return;
  }
  GDB_SendPacketBuffer(pCtx, (uint32_t)r);
}

void GDB_HandleKovrenDisassemble(GDB_CONTEXT* pCtx, const char* sText) {
  const char* s = sText;
  uint64_t Addr = 0;
  // The cast to 32 bits further down would silently cut a larger address, so it is refused here.
  if (!_Hex(&s, &Addr) || Addr > 0xFFFFFFFFu) {
    GDB_SendEmpty(pCtx);
    return;
  }
  char acInst[64] = "";
  int r;
  {
    LOCK Lock;
    r = VEZOREVI_DisassembleInst(acInst, sizeof(acInst), (uint32_t)Addr);
  }
  acInst[sizeof(acInst) - 1] = '\0';
  if (r < 0) {
    GDB_SendEmpty(pCtx);
    return;
  }
  char ac[96];
  // The library's non-negative result goes in front of the text: 2 and "NOP" give "2,NOP". At most
  // 11 + 1 + 63 characters and the NUL fit into the 96 bytes.
  UTIL_Snprintf(ac, sizeof(ac), "%d,%s", r, acInst);
  GDB_SendPacketStr(pCtx, ac);
}

void GDB_HandleKovrenProbe(GDB_CONTEXT* pCtx, const char* sText) {
  if (GDB_HasPrefix(sText, "disassemble:")) {
    GDB_HandleKovrenDisassemble(pCtx, sText + 12);
  } else if (GDB_HasPrefix(sText, "GetProbeInfo")) {
    GDB_HandleKovrenProbeInfo(pCtx);
  } else {
    GDB_SendEmpty(pCtx);
  }
}

void GDB_HandleKovrenRawTrace(GDB_CONTEXT* pCtx, const char* sText) {
  if (GDB_HasPrefix(sText, "Supported")) {
    GDB_SendOK(pCtx);
  } else if (GDB_HasPrefix(sText, "start")) {
    LOCK Lock;
    // Command 2 yields the trace frequency, and command 0 starts the trace only if that is
    // positive. One lock spans both calls, so no other holder of the probe lock gets in between.
    int Hz = VEZOREVI_RAWTRACE_Control(2, 0);
    if (Hz <= 0) {
      GDB_SendPacketStr(pCtx, "Error:Not trace frequency measured");
    } else if (VEZOREVI_RAWTRACE_Control(0, 0) < 0) {
      GDB_SendEmpty(pCtx);
    } else {
      // The frequency goes out in decimal, while the "stop" answer below uses eight hexadecimal
      // digits: 0x1F40 becomes "OK,00001F40".
      _Reply(pCtx, "OK,%llu", (uint64_t)Hz);
    }
  } else if (GDB_HasPrefix(sText, "stop")) {
    int r;
    {
      LOCK Lock;
      r = VEZOREVI_RAWTRACE_Control(1, 0);
    }
    if (r < 0) {
      GDB_SendPacketStr(pCtx, "Error: Could not stop trace");
    } else {
      _Reply(pCtx, "OK,%.8llX", (uint32_t)r);
    }
  } else if (GDB_HasPrefix(sText, "read:")) {
    const char* s = sText + 5;
    uint64_t n = 0;
    // The limit is checked before the buffer is allocated, because the client chooses the count.
    if (!_Hex(&s, &n) || n > GDB_MAX_TRANSFER) {
      GDB_SendEmpty(pCtx);
      return;
    }
    std::vector<uint8_t> Data((size_t)n);
    int r;
    {
      LOCK Lock;
      r = VEZOREVI_RAWTRACE_Read(Data.data(), (uint32_t)n);
    }
    // A short read counts as a failure: the client gets either all n bytes or the error text.
    if (r < 0 || (uint64_t)r != n) {
      GDB_SendPacketStr(pCtx, "Error: Could not read trace data");
      return;
    }
    if (GDB_SendHexPacket(pCtx, Data.data(), (uint32_t)n) < 0) {
      GDB_SendEmpty(pCtx);
    }
  } else {
    GDB_SendEmpty(pCtx);
  }
}

namespace {

// Parses "Flags,Period,NumVars" and then ",Addr,NumBytes,Flags" for each variable. Example:
// "0,3E8,2,20000000,4,0,20000010,2,0" asks for period 1000 and two variables of 4 and 2 bytes.
void _HssStart(GDB_CONTEXT* pCtx, const char* s) {
  // Held to the end, so a read on another connection waits until the new sample size is known. The
  // probe lock is taken inside this one; code that needs both must keep that order.
  std::lock_guard<std::mutex> Guard(_HssLock);
  // Cleared before parsing, so that a start that fails anywhere below leaves no stale sample size
  // for _HssRead.
  _HssNumVars = 0;
  _HssBytesPerSample = 0;
  uint64_t Flags = 0, Period = 0, NumVars = 0;
  if (!_Hex(&s, &Flags) || Flags > 0xFFFFFFFFu || *s++ != ',') {
    GDB_SendPacketStr(pCtx, "Error:Invalid <HSSFlags>");
    return;
  }
  if (!_Hex(&s, &Period) || Period > 0xFFFFFFFFu || *s++ != ',') {
    GDB_SendPacketStr(pCtx, "Error:Invalid <PeriodUs>");
    return;
  }
  // No comma is consumed after the count, since each variable's entry below begins with its own.
  if (!_Hex(&s, &NumVars) || NumVars == 0 || NumVars > kMaxHssVars) {
    GDB_SendPacketStr(pCtx, "Error:Invalid <NumVar>");
    return;
  }
  std::vector<ZELVO_HSS_MEM_BLOCK_DESC> Desc;
  try {
    Desc.resize((size_t)NumVars);
  } catch (const std::bad_alloc&) {
    GDB_SendPacketStr(pCtx, "Error:Failed to allocate memory for <NumVar> * ZELVO_HSS_MEM_BLOCK_DESC");
    return;
  }
  // A sample takes four bytes on top of its variables: sizes 4 and 2 give 4 + 4 + 2 = 10.
  uint64_t Bytes = 4;
  for (ZELVO_HSS_MEM_BLOCK_DESC& d : Desc) {
    uint64_t Addr = 0, NumBytes = 0, VarFlags = 0;
    // The order matters, as each part moves the cursor. At the end of the text the comma test
    // fails and the chain stops, so nothing behind the NUL is read.
    bool Ok = *s++ == ',' && _Hex(&s, &Addr) && *s++ == ',' && _Hex(&s, &NumBytes) && NumBytes <= 0xFFFFFFFFu &&
              *s++ == ',' && _Hex(&s, &VarFlags) && VarFlags <= 0xFFFFFFFFu;
    if (!Ok) {
      GDB_SendPacketStr(pCtx, "Error:Invalid <Addr>/<NumBytes>/<Flags>");
      return;
    }
    d = {(uint32_t)Addr, (uint32_t)NumBytes, (uint32_t)VarFlags, 0};
    Bytes += NumBytes;
  }
  int r;
  {
    LOCK Lock;
    r = ZELVO_HSS_Start(Desc.data(), (int32_t)NumVars, (int32_t)Period, (int32_t)Flags);
  }
  if (r < 0) {
    GDB_SendPacketStr(pCtx, "Error:Failed to start HSS");
    return;
  }
  _HssNumVars = (uint32_t)NumVars;
  _HssBytesPerSample = Bytes;
  GDB_SendOK(pCtx);
}

void _HssRead(GDB_CONTEXT* pCtx, const char* s) {
  uint64_t Max = 0;
  uint64_t PerSample;
  {
    // The size is copied and this lock dropped before the probe lock is taken, so a slow read does
    // not hold up others on _HssLock.
    std::lock_guard<std::mutex> Guard(_HssLock);
    PerSample = _HssBytesPerSample;
  }
  if (!_Hex(&s, &Max) || Max == 0 || Max > kMaxHssRead || Max * PerSample > kMaxHssRead) {
    GDB_SendPacketStr(pCtx, "Error:Invalid <MaxNumSamples>");
    return;
  }
  std::vector<uint8_t> Data((size_t)(Max * PerSample));
  int r;
  {
    LOCK Lock;
    r = ZELVO_HSS_Read(Data.data(), (uint32_t)Data.size());
  }
  if (r < 0) {
    GDB_SendPacketStr(pCtx, "Error:Failed to read HSS data from probe");
    return;
  }
  // Rounds down to whole samples: with 10 bytes per sample, 255 bytes read make 25 samples, and
  // the last 5 bytes are not sent. A sample size of 0 gives 0 samples instead of a division by
  // zero.
  uint64_t NumSamples = PerSample != 0 ? (uint64_t)r / PerSample : 0;
  // The count must go out before the raw bytes: these have no frame, and the count tells the
  // client how many follow. 25 samples are announced as "OK,00000019".
  _Reply(pCtx, "OK,%.8llx", NumSamples);
  if (NumSamples != 0) {
    GDB_SendRawData(pCtx, Data.data(), (uint32_t)(NumSamples * PerSample));  /* unframed, as the debuggers expect */
  }
}

}  // namespace

void GDB_HandleKovrenHSS(GDB_CONTEXT* pCtx, const char* sText) {
  const char* pColon = std::strchr(sText, ':');
  size_t WordLen = pColon != nullptr ? (size_t)(pColon - sText) : std::strlen(sText);
  // Compares the whole word up to the colon, not a prefix: "Start:0,..." matches "Start", but
  // "Started" does not.
  auto Is = [&](const char* sWord) {
    return WordLen == std::strlen(sWord) && UTIL_CompareNoCaseN(sText, sWord, (uint32_t)WordLen) == 0;
  };
  if (Is("Supported")) {
    int Has;
    {
      LOCK Lock;
      Has = ZELVO_EMU_HasCapEx(kCapHSS);
    }
    GDB_SendPacketStr(pCtx, Has ? "OK" : "Error:Supported by GDBServer but not by connected probe");
  } else if (Is("Stop")) {
    int r;
    {
      LOCK Lock;
      r = ZELVO_HSS_Stop();
    }
    GDB_SendPacketStr(pCtx, r < 0 ? "Error:Failed to stop HSS" : "OK");
  } else if (Is("Start") || Is("Read")) {
    // Both commands need parameters, so a word without a colon is answered here and the parsers
    // get a valid pointer behind it.
    if (pColon == nullptr) {
      GDB_SendPacketStr(pCtx, "Error:Invalid packet");
    } else if (Is("Start")) {
      _HssStart(pCtx, pColon + 1);
    } else {
      _HssRead(pCtx, pColon + 1);
    }
  } else {
    GDB_SendEmpty(pCtx);
  }
}
