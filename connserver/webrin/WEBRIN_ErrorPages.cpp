/*
 * WEBRIN error pages: 401, 404, 500, 501 and 503 with their fixed header,
 * the challenge of a 401 and the ten pad comments after the page. Every
 * error page ends the connection.
 */
#include <string.h>

#include "UTIL.h"
#include "WEBRIN_Internal.h"

// Turns a status line and a page text into one finished error answer. The WEBRIN__Send calls pick
// the pair and hand it to WEBRIN_SendErrorPage, which writes status, header lines and page through
// the raw output calls and flushes before it returns. WEBRIN_SendBusy goes the same way with a
// connection built on its stack, so turning a client away needs no memory block. An error page
// hook from the configuration may take over once the header lines are out.
static const char _sPad[] = "<!-- Fill-up to avoid error in Internet explorer -->\n";

static const char _s401[] =
    "<html><head><title>401 Unauthorized</title></head><body><h1>401 Unauthorized</h1>"
    "<p>Browser not authentication-capable or authentication failed.</p></body></html>\n";
static const char _s404[] =
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
    "<p>The requested document was not found on this server.</p></body></html>\n";
static const char _s500[] =
    "<html><head><title>500 Internal Server Error</title></head><body><h1>500 Internal Server Error</h1>"
    "<p>Please check the server logs for more information.</p></body></html>\n";
static const char _s501[] =
    "<html><head><title>501 Not implemented</title></head><body>"
    "<h1>501 Command (method) is not implemented</h1></body></html>\n";
static const char _s503[] =
    "<html><head><title>503 Connection limit reached</title></head><body><h1>503 Connection limit reached</h1>"
    "<p>The max. number of simultaneous connections to this server reached.</p>"
    "<p>Please try again later.</p></body></html>\n";

/* The challenge line of a 401 answer. */
static void _WriteChallenge(WEBRIN_OUTPUT* pOut, const WEBRIN_ACCESS* pAccess) {
  WEBRIN_CONNECTION* pConn = pOut->pConn;
  // A nonce API in the setup selects Digest, otherwise Basic is offered; an output without a
  // connection gets Basic too.
  const WEBRIN_NONCE_API* pNonce = pConn ? pConn->pSetup->pNonce : nullptr;
  const char* sRealm = pAccess && pAccess->sRealm ? pAccess->sRealm : "Enter login data:";
  WEBRIN__OutRawString(pOut, pNonce ? "WWW-Authenticate: Digest realm=\"" : "WWW-Authenticate: Basic realm=\"");
  WEBRIN__OutRawString(pOut, sRealm);
  WEBRIN__OutRawString(pOut, "\"");
  if (pNonce) {
    // Stays empty when WEBRIN__NonceRow finds no row, and the challenge then carries an empty
    // nonce.
    char acNonce[72] = "";
    const WEBRIN_ACCESS* pRow = WEBRIN__NonceRow(pConn);
    if (pRow) {
      int n = pNonce->pfWriteNonce(pRow, pConn->pURI, acNonce, (int)sizeof(acNonce));
      // Ends the text whatever length is reported: -1 gives index 0, 20 gives index 20, and 72 or
      // more gives the last index, 71.
      acNonce[n < 0 ? 0 : (n < (int)sizeof(acNonce) ? n : (int)sizeof(acNonce) - 1)] = 0;
    }
    WEBRIN__OutRawString(pOut, ", nonce=\"");
    WEBRIN__OutRawString(pOut, acNonce);
    WEBRIN__OutRawString(pOut, "\"");
  }
  WEBRIN__OutRawString(pOut, "\r\n");
}

// sStatus must end in CR LF, because the Server line follows it directly. pAccess matters for Code
// 401 only and may be null, which gives the default realm.
void WEBRIN_SendErrorPage(WEBRIN_OUTPUT* pOut, const char* sStatus, const char* sHTML, const WEBRIN_ACCESS* pAccess,
                          int Code) {
  WEBRIN_CONNECTION* pConn = pOut->pConn;
  if (pConn) pConn->CloseAfter = 1;
  // With a header already out, a second status line would land inside the body, so the page is
  // left out and just the buffered bytes leave.
  if (pOut->HeaderSent) {
    WEBRIN__Flush(pOut);
    return;
  }
  // Set before the hook runs, or its first WEBRIN_SendData could trigger an automatic 200 header.
  pOut->HeaderSent = 1;
  WEBRIN_ERROR_PAGE_HOOK* pfHook = WEBRIN_GetConfig()->pfErrorPageHook;
  uint32_t HTMLLen = (uint32_t)strlen(sHTML);
  WEBRIN__OutRawString(pOut, sStatus);
  WEBRIN__OutRawString(pOut, "Server: Webrin\r\nContent-Type: text/html\r\nAccept-Ranges: bytes\r\n");
  // A hook may write a page of another length, so the length is announced only without one. The
  // 501 page has 122 bytes and a pad 53, which gives 122 + 530 = 652.
  if (pfHook == nullptr) {
    char ac[40];
    UTIL_Snprintf(ac, sizeof(ac), "Content-Length: %u\r\n", (unsigned)(HTMLLen + 10 * (sizeof(_sPad) - 1)));
    WEBRIN__OutRawString(pOut, ac);
    WEBRIN__OutRawString(pOut, "X-Pad: avoid browser bug\r\n");
  }
  if (Code == 401) {
    _WriteChallenge(pOut, pAccess);
  } else {
    WEBRIN__OutRawString(pOut, "Connection: close\r\n");
  }
  WEBRIN__Flush(pOut);
  // The empty line that ends the header is still unsent here, so a hook can add header lines. A
  // return of 3 asks for the standard page; after any other value nothing more is added.
  if (pfHook && pfHook(pOut, sStatus, sHTML, Code) != 3) {
    WEBRIN__Flush(pOut);
    return;
  }
  WEBRIN__OutRawString(pOut, "\r\n");
  // Raw output counts as header bytes, so WEBRIN__Flush puts no chunk prefix before the page.
  WEBRIN__OutRaw(pOut, sHTML, HTMLLen);
  for (int i = 0; i < 10; ++i) WEBRIN__OutRawString(pOut, _sPad);
  WEBRIN__Flush(pOut);
}

void WEBRIN__Send401(WEBRIN_CONNECTION* pConn, const WEBRIN_ACCESS* pAccess) {
  WEBRIN_SendErrorPage(&pConn->Out, "HTTP/1.1 401 Unauthorized\r\n", _s401, pAccess, 401);
}
void WEBRIN__Send404(WEBRIN_CONNECTION* pConn) {
  WEBRIN_SendErrorPage(&pConn->Out, "HTTP/1.1 404 Not Found\r\n", _s404, nullptr, 404);
}
void WEBRIN__Send500(WEBRIN_CONNECTION* pConn) {
  WEBRIN_SendErrorPage(&pConn->Out, "HTTP/1.1 500 Internal Server Error\r\n", _s500, nullptr, 500);
}
void WEBRIN__Send501(WEBRIN_CONNECTION* pConn) {
  WEBRIN_SendErrorPage(&pConn->Out, "HTTP/1.1 501 Not Implemented\r\n", _s501, nullptr, 501);
}

/* A connection that is not served: a minimal output on the stack. */
void WEBRIN_SendBusy(int (*pfSend)(const void* pData, int NumBytes, void* pUserContext),
                     int (*pfReceive)(void* pBuf, int NumBytes, void* pUserContext), void* pUserContext) {
  WEBRIN_IO_API IO = {pfSend, pfReceive};
  WEBRIN_SETUP Setup = {&IO, nullptr, nullptr, nullptr, nullptr};
  WEBRIN_CONNECTION Conn;
  memset(&Conn, 0, sizeof(Conn));
  Conn.pSetup = &Setup;
  Conn.pConfig = WEBRIN_GetConfig();
  Conn.pUserContext = pUserContext;
  char acBuf[1024];
  Conn.Out.pConn = &Conn;
  Conn.Out.pBuffer = acBuf;
  // Both pointers may share one buffer, because WEBRIN__Flush copies into pSendBuf in chunk mode
  // only and the memset left that off.
  Conn.Out.pSendBuf = acBuf;
  Conn.Out.Capacity = sizeof(acBuf);
  Conn.Out.ContentLength = -1;
  WEBRIN_SendErrorPage(&Conn.Out, "HTTP/1.1 503 Service unavailable\r\n", _s503, nullptr, 503);
}
