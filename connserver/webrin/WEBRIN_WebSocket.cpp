/*
 * WEBRIN WebSocket upgrade: a GET of a registered path with the upgrade
 * headers gets "101 Switching Protocols" and the entry's session function
 * serves the connection from then on. Any missing condition fails the
 * request without an answer.
 */
#include <string.h>

#include "UTIL.h"
#include "WEBRIN_Internal.h"

// Gathers the conditions of an upgrade as bits in WSBits while header lines come in one by one,
// then tests them together when the answer is due. The URI must be set before the first header
// line, because table rows are chosen by path. A protocol header can fix pWSEntry early; otherwise
// the answer looks for a row without a protocol. The session function runs inside the answer call,
// which returns only after it.
static int _PathMatches(const WEBRIN_CONNECTION* pConn, const WEBRIN_WEBSOCKET* p) {
  return strlen(p->sPath) == strlen(pConn->pURI) && UTIL_CompareNoCase(p->sPath, pConn->pURI) == 0;
}

int WEBRIN__IsWebSocketPath(const WEBRIN_CONNECTION* pConn) {
  for (const WEBRIN_WEBSOCKET* p = pConn->pConfig->paWebSockets; p && p->sPath; ++p) {
    if (_PathMatches(pConn, p)) return 1;
  }
  return 0;
}

/* Is sItem one of the comma-separated entries of sList? */
static int _InList(const char* sList, const char* sItem) {
  uint32_t n = (uint32_t)strlen(sItem);
  while (*sList) {
    while (*sList == ' ' || *sList == ',') ++sList;
    const char* s = sList;
    while (*sList && *sList != ',') ++sList;
    const char* e = sList;
    while (e > s && e[-1] == ' ') --e;
    // Whole entries are compared, case included: "chat" is found in "chat, superchat" by its first
    // entry, while "superchat" alone fails on length, 9 against 4.
    if ((uint32_t)(e - s) == n && memcmp(s, sItem, n) == 0) return 1;
  }
  return 0;
}

int WEBRIN__WebSocketHeader(WEBRIN_CONNECTION* pConn, const char* sLine) {
  const char* v;
  if ((v = WEBRIN__HeaderValue(sLine, "Connection:")) != nullptr) {
    if (!WEBRIN__FindNoCase(v, "Upgrade")) return -1;
    pConn->WSBits |= WEBRIN_WS_CONNECTION;
  } else if ((v = WEBRIN__HeaderValue(sLine, "Upgrade:")) != nullptr) {
    // Another value is still taken, but the bit stays clear and the answer refuses later.
    if (UTIL_CompareNoCase(v, "websocket") == 0) pConn->WSBits |= WEBRIN_WS_UPGRADE;
  } else if ((v = WEBRIN__HeaderValue(sLine, "Sec-WebSocket-Version:")) != nullptr) {
    uint32_t n = 0;
    if (*v < '0' || *v > '9') return -1;
    // The limit stops the loop at six significant digits, so a long run of digits cannot overflow
    // n.
    for (; *v >= '0' && *v <= '9' && n < 100000; ++v) n = n * 10 + (uint32_t)(*v - '0');
    if (n < 13) return -1;
    pConn->WSBits |= WEBRIN_WS_VERSION;
  } else if ((v = WEBRIN__HeaderValue(sLine, "Sec-WebSocket-Key:")) != nullptr) {
    uint32_t n = (uint32_t)strlen(v);
    // 24 characters and the NUL fill the 25 bytes of acWSKey.
    if (n > 24 || n == 0) return -1;
    memcpy(pConn->acWSKey, v, n + 1);
    pConn->WSBits |= WEBRIN_WS_KEY;
  } else if ((v = WEBRIN__HeaderValue(sLine, "Sec-WebSocket-Protocol:")) != nullptr) {
    for (const WEBRIN_WEBSOCKET* p = pConn->pConfig->paWebSockets; p && p->sPath; ++p) {
      // No match is not a refusal here: pWSEntry stays null and a row without a protocol may still
      // serve the path.
      if (_PathMatches(pConn, p) && p->sProtocol && _InList(v, p->sProtocol)) {
        pConn->pWSEntry = p;
        pConn->WSBits |= WEBRIN_WS_PROTOCOL;
        break;
      }
    }
  } else {
    return 0;
  }
  return 1;
}

int WEBRIN__WebSocketAnswer(WEBRIN_CONNECTION* pConn) {
  const uint32_t Need = WEBRIN_WS_CONNECTION | WEBRIN_WS_UPGRADE | WEBRIN_WS_VERSION | WEBRIN_WS_KEY;
  if ((pConn->WSBits & Need) != Need || pConn->HttpVersion != 110) return -1;
  if (pConn->pWSEntry == nullptr) {
    for (const WEBRIN_WEBSOCKET* p = pConn->pConfig->paWebSockets; p && p->sPath; ++p) {
      // Rows that name a protocol are passed over, since the client offered none that matched.
      if (_PathMatches(pConn, p) && p->sProtocol == nullptr) {
        pConn->pWSEntry = p;
        break;
      }
    }
  }
  const WEBRIN_WEBSOCKET* pEntry = pConn->pWSEntry;
  if (pEntry == nullptr || pEntry->pfAcceptKey == nullptr) return -1;
  char acAccept[32];
  // A SHA-1 digest of 20 bytes is 28 Base64 characters; 29 leaves room for a NUL, which is set
  // below in any case.
  int n = pEntry->pfAcceptKey(pConn->acWSKey, acAccept, 29);
  if (n <= 0 || n > 28) return -1;
  acAccept[n] = 0;
  WEBRIN_OUTPUT* pOut = &pConn->Out;
  pOut->HeaderSent = 1;
  pOut->ChunkMode = 0;
  WEBRIN__OutRawString(pOut, "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                             "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Accept: ");
  WEBRIN__OutRawString(pOut, acAccept);
  if (pEntry->sProtocol) {
    WEBRIN__OutRawString(pOut, "\r\nSec-WebSocket-Protocol: ");
    WEBRIN__OutRawString(pOut, pEntry->sProtocol);
  }
  WEBRIN__OutRawString(pOut, "\r\n\r\n");
  // The 101 header must leave before the session starts, and a failed send keeps the session from
  // starting at all.
  WEBRIN__Flush(pOut);
  if (pOut->Failed) return -1;
  if (pEntry->pfSession) pEntry->pfSession(pOut, pConn->pUserContext, pEntry);
  return 1;
}
