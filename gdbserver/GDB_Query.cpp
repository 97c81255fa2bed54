/* GDB_Query: the "q" and "Q" packets: capabilities, the target
 * description in chunks, the monitor channel (qRcmd), no-ack mode, thread
 * queries and the maker's own queries. One table of {name, match,
 * handler}, names compared without regard to case; a query without a row
 * falls through to the first-character rules and then to the
 * dispatcher's warning. */
#include <cstring>
#include <vector>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "REGTAB.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

// Answers GDB's query and set packets. GDB_HandleQuery walks _aQuery from the top and gives the
// handler of a matching row the text behind the name; a result of GDB_NOT_HANDLED lets the search
// go on to later rows, then to the Xtensa queries and the first-character rules. Handlers send
// their replies themselves, so a result of 0 means that the packet is finished, not that something
// was sent. What is negotiated with the client, such as HwBreak, SwBreak and NoAckMode, is kept in
// the GDB_CONTEXT. GDB_HandleMonitorPacket turns hex text into a monitor command and its output
// back into hex.
enum MATCH { PREFIX, WHOLE };

/* A row handler gets the text after the name; GDB_NOT_HANDLED passes the
 * query on to the dispatcher's warning. */
typedef int QUERY_FUNC(GDB_CONTEXT* pCtx, const char* sRest);

struct QUERY {
  // Written without the leading q. Its length also tells where the handler's text begins, so a ":"
  // or "," included here is already consumed: for "CRC:" the handler starts at the address, not at
  // the colon.
  const char* sName;
  MATCH       Match;
  // Returns 0 when the query is done, or GDB_NOT_HANDLED to let the search continue.
  QUERY_FUNC* pfHandler;
};

int _Empty(GDB_CONTEXT* pCtx, const char*) { return GDB_SendEmpty(pCtx), 0; }
// Sends nothing but still returns 0, so the query is dropped without a warning.
int _NoReply(GDB_CONTEXT*, const char*) { return 0; }
// "l" tells GDB that a list or transfer has ended. As sThreadInfo is bound to this, the reply to
// fThreadInfo has to carry the complete thread list; there is no second batch.
int _Last(GDB_CONTEXT* pCtx, const char*) { return GDB_SendPacketStr(pCtx, "l"), 0; }
/* A query whose service comes with its own module: the dispatcher's warning. */
int _NotYet(GDB_CONTEXT*, const char*) { return GDB_NOT_HANDLED; }

int _Supported(GDB_CONTEXT* pCtx, const char* sRest) {
  if (sRest[0] != '\0' && sRest[0] != ':') {
    return GDB_NOT_HANDLED;  /* "Supported" must be whole or followed by ":" */
  }
  // Both flags are assigned on every call, so a later Supported query that omits a feature clears
  // it again.
  pCtx->HwBreak = std::strstr(sRest, "hwbreak+") != nullptr;
  pCtx->SwBreak = std::strstr(sRest, "swbreak+") != nullptr;
  char ac[160];
  // The target description is not offered to a GDB_CLIENT_XTGDB client. The packet size goes out
  // in hex, as the protocol expects; even with eight digits the longest form takes 104 characters
  // and fits the buffer.
  UTIL_Snprintf(ac, sizeof(ac), "PacketSize=%x;qXfer:memory-map:read-;QStartNoAckMode+;binary-upload+;hwbreak+%s",
                GDB_PACKET_SIZE, pCtx->ClientKind == GDB_CLIENT_XTGDB ? "" : ";qXfer:features:read+");
  GDB_SendPacketStr(pCtx, ac);
  return 0;
}

/* qXfer:features:read:target.xml:<offset>,<length> */
int _TargetXML(GDB_CONTEXT* pCtx, const char* sRest) {
  const char* s = sRest;
  uint64_t Offset = 0;
  // The default applies again below if the length can't be parsed, so a malformed request still
  // gets a first chunk rather than an error.
  uint64_t Length = 4095;
  if (*s == ':') {
    ++s;
  }
  if (GDB_ParseHex64(&s, &Offset) != 0) {
    OUT_Warning("Failed to parse Offset.");
    Offset = 0;
  }
  if (*s == ',') {
    ++s;
  }
  if (GDB_ParseHex64(&s, &Length) != 0) {
    OUT_Warning("Failed to parse Length.");
    Length = 4095;
  }
  // GDB fetches the description in several requests; testing for offset 0 logs the transfer once
  // instead of once per chunk.
  if (Offset == 0) {
    OUT_Printf("GDB client (conn. %u) requested target.xml from GDB Server\n", (unsigned)pCtx->Socket.load());
  }
  const char* sXML = REGTAB_GetTargetXML();
  uint64_t n = sXML != nullptr ? std::strlen(sXML) : 0;
  // Must come before the subtraction below, which is unsigned and would wrap to a huge remainder
  // for an offset past the end.
  if (Offset > n + 1) {
    return GDB_SendPacketStr(pCtx, "l"), 0;
  }
  /* always progress: a length GDB gives below the header size reads one character */
  uint64_t Chunk = Length > 17 ? Length - 17 : 1;
  // Example with n = 5000 and length fff (4095): Chunk is 4078 and Remain 5001, so More holds and
  // 4078 characters go out with "m". The next request has offset fee (4078): Remain is 923, More
  // is false, and the last 922 characters go out with "l".
  uint64_t Remain = n + 1 - Offset;  /* the NUL counted */
  bool More = Remain > Chunk + 1;
  // An offset of n or n + 1 passes the check above but has no text left; Take becomes 0 instead of
  // wrapping, and the reply is a bare "l".
  uint64_t Take = More ? Chunk : (Offset < n ? n - Offset : 0);
  if (Take > GDB_MAX_TRANSFER) {
    Take = GDB_MAX_TRANSFER;
  }
  // One character for the m or l mark, and two for each byte because escaping can double it.
  uint32_t Cap = 1 + 2 * (uint32_t)Take;
  char* pOut = GDB_GetSendBuffer(pCtx, Cap);
  if (pOut == nullptr) {
    return GDB_SendError(pCtx, 1), 0;
  }
  pOut[0] = More ? 'm' : 'l';
  // Skipping the call for Take = 0 also covers a missing description: n is then 0, and the null
  // sXML is not touched.
  int r = Take != 0 ? UTIL_EscapeBinary(pOut + 1, sXML + Offset, (uint32_t)Take, Cap - 1) : 0;
  GDB_SendPacketBuffer(pCtx, 1 + (uint32_t)(r > 0 ? r : 0));
  return 0;
}

int _Symbol(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleSymbol(pCtx, sRest), 0; }

int _Version(GDB_CONTEXT* pCtx, const char*) {
  char ac[16];
  // The precision pads with zeros to eight digits: 96400 is sent as 00017890.
  UTIL_Snprintf(ac, sizeof(ac), "%.8X", 96400u);
  return GDB_SendPacketStr(pCtx, ac), 0;
}

// The name is only logged; nothing about the client is stored in the context.
int _GDBClient(GDB_CONTEXT* pCtx, const char* sRest) {
  char acName[256];
  const char* s = sRest;
  UTIL_ParseQuotedString(&s, acName, sizeof(acName));
  OUT_Printf("GDB client '%s' registered\n", acName);
  return GDB_SendOK(pCtx), 0;
}

// This wrapper and those after it adapt a helper to QUERY_FUNC. They return 0 whatever happens
// inside, so an error is reported by the helper's own reply and the search does not go on.
int _SWO(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleKovrenSWO(pCtx, sRest), 0; }
int _RawTrace(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleKovrenRawTrace(pCtx, sRest), 0; }
int _STrace(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleKovrenSTrace(pCtx, sRest), 0; }
int _Probe(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleKovrenProbe(pCtx, sRest), 0; }
int _HSS(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleKovrenHSS(pCtx, sRest), 0; }
// The last argument selects the data form: 0 for hex digits, 1 for escaped binary.
int _RdDummy(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleDummyRead(pCtx, sRest, 0), 0; }
int _WrDummy(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleDummyWrite(pCtx, sRest, 0), 0; }
int _RdDummyBin(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleDummyRead(pCtx, sRest, 1), 0; }
int _WrDummyBin(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleDummyWrite(pCtx, sRest, 1), 0; }

int _ThreadList(GDB_CONTEXT* pCtx, const char*) { return GDB_HandleThreadList(pCtx), 0; }
int _ThreadExtra(GDB_CONTEXT* pCtx, const char* sRest) { return GDB_HandleThreadExtraInfo(pCtx, sRest), 0; }

// Rows here take precedence over the first-character rules. Without the "CRC:" row, for instance,
// a checksum query would reach case 'C' and be answered with the current thread.
const QUERY _aQuery[] = {
    {"Supported", PREFIX, _Supported},
    {"Xfer:features:read:target.xml", PREFIX, _TargetXML},
    {"Symbol:", PREFIX, _Symbol},
    {"CRC:", PREFIX, _Empty},
    {"TStatus", WHOLE, _Empty},
    {"Attached", WHOLE, _Empty},
    {"KovrenSWO:", PREFIX, _SWO},
    {"KovrenDisconnect", WHOLE, _NoReply},
    {"KovrenVersion", PREFIX, _Version},
    {"KovrenRAWTRACE:", PREFIX, _RawTrace},
    {"KovrenSTRACE:", PREFIX, _STrace},
    {"KovrenZELVO:", PREFIX, _Probe},
    {"KovrenHSS:", PREFIX, _HSS},
    {"KovrenGDBClient:", PREFIX, _GDBClient},
    {"KovrenRdDummyData:", PREFIX, _RdDummy},
    {"KovrenWrDummyData:", PREFIX, _WrDummy},
    {"KovrenRdDummyBinData:", PREFIX, _RdDummyBin},
    {"KovrenWrDummyBinData:", PREFIX, _WrDummyBin},
    {"fThreadInfo", WHOLE, _ThreadList},
    {"sThreadInfo", WHOLE, _Last},
    {"ThreadExtraInfo,", PREFIX, _ThreadExtra},
    {"Xfer:threads:read", PREFIX, _Last},
    {"Xfer:auxv:read", PREFIX, _Last},
};

}  // namespace

int GDB_HandleQuery(GDB_CONTEXT* pCtx, const char* sText) {
  for (const QUERY& q : _aQuery) {
    bool Hit = q.Match == WHOLE ? GDB_IsWhole(sText, q.sName) != 0 : GDB_HasPrefix(sText, q.sName) != 0;
    if (Hit) {
      int r = q.pfHandler(pCtx, sText + std::strlen(q.sName));
      // A row bound to _NotYet ends the search at once, so that its query gets the warning and not
      // an answer from a first-character rule. For other handlers GDB_NOT_HANDLED means "keep
      // looking".
      if (r != GDB_NOT_HANDLED || q.pfHandler == _NotYet) {
        return r;
      }
    }
  }
  // Runs before the ClientKind test so that a kind set by this call already counts for the same
  // query.
  if (TGT_GetFamily() == 22 && GDB_HasPrefix(sText, "xtn")) {
    GDB_XtRecognizeClient(pCtx);
  }
  // A nonzero result from GDB_XtQuery falls through to the switch, where a text starting with x
  // ends in the default case and so in the warning.
  if (pCtx->ClientKind == GDB_CLIENT_XTGDB && GDB_HasPrefix(sText, "xt") && GDB_XtQuery(pCtx, sText + 2) == 0) {
    return 0;
  }
  switch (sText[0]) {
    case 'C':
      GDB_HandleCurrentThread(pCtx);
      return 0;
    // Accepted silently: neither a reply nor a warning.
    case 'E':
      return 0;
    case 'L':
    case 'O':
    case 'P':
      GDB_SendEmpty(pCtx);
      return 0;
    case 'R':
      // Unlike the table names, this comparison is case-sensitive. The offset 5 skips "Rcmd,",
      // leaving the hex-encoded command.
      if (std::strncmp(sText + 1, "cmd,", 4) == 0) {
        GDB_HandleRcmd(pCtx, sText + 5);
      } else {
        GDB_SendEmpty(pCtx);
      }
      return 0;
    default:
      return GDB_NOT_HANDLED;
  }
}

void GDB_HandleSet(GDB_CONTEXT* pCtx, const char* sText) {
  // Sets the flag and falls through, so the packet is confirmed by the OK at the end.
  if (GDB_IsWhole(sText, "StartNoAckMode")) {
    pCtx->NoAckMode = 1;
  }
  if (pCtx->ClientKind == GDB_CLIENT_XTGDB && GDB_HasPrefix(sText, "xt") && GDB_XtSet(pCtx, sText + 2) == 0) {
    return;
  }
  GDB_SendOK(pCtx);
}

void GDB_HandleMonitorPacket(GDB_CONTEXT* pCtx, const char* sHex) {
  size_t n = std::strlen(sHex);
  // Two hex digits make one character, plus one for the terminator: "676F" needs 3 bytes for "go".
  // An empty text still gets its one byte.
  std::vector<char> Cmd(n / 2 + 1);
  // The odd-length test comes first, so the decoder is called for complete digit pairs only.
  if (n % 2 != 0 || GDB_DecodeHex(reinterpret_cast<uint8_t*>(Cmd.data()), sHex, (uint32_t)(n / 2)) != 0) {
    OUT_Error("Invalid hex-encoded data");
    GDB_SendEmpty(pCtx);
    return;
  }
  Cmd[n / 2] = '\0';
  char acOut[2100];
  // Starts out empty so that a command which writes no output is recognised below and answered
  // with OK.
  acOut[0] = '\0';
  int r = GDB_HandleMonitorCommand(pCtx, Cmd.data(), acOut, sizeof(acOut));
  // The empty reply tells GDB that the command is not supported.
  if (r == -1) {
    GDB_SendEmpty(pCtx);
    return;
  }
  // Guarantees an end for strlen even if the output filled the whole buffer.
  acOut[sizeof(acOut) - 1] = '\0';
  size_t Len = std::strlen(acOut);
  if (Len == 0) {
    GDB_SendOK(pCtx);
    return;
  }
  // Two digits per character, plus four for the line end: 5 characters of output need 14.
  char* pReply = GDB_GetSendBuffer(pCtx, (uint32_t)(2 * Len + 4));
  if (pReply == nullptr) {
    GDB_SendError(pCtx, 1);
    return;
  }
  GDB_EncodeHex(pReply, reinterpret_cast<const uint8_t*>(acOut), (uint32_t)Len);
  // CR LF, already hex-encoded. Exactly four characters are copied, without a terminator, because
  // the packet is sent by length.
  std::memcpy(pReply + 2 * Len, "0D0A", 4);
  GDB_SendPacketBuffer(pCtx, (uint32_t)(2 * Len + 4));
  // Logs the plain text from acOut, since the send buffer holds the hex form.
  OUT_PrintfEx(r <= 0 ? 1 : 0, "%s\n", acOut);
}
