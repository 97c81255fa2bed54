/*
 * WEBRIN output: bytes collect in the connection's output buffer and leave
 * in sends of at most its capacity. In chunk mode every send of content is
 * one chunk: CR LF, the length in hex, CR LF and the data, so the first
 * chunk's CR LF ends the header. After a send error the output is marked
 * failed and everything later is dropped.
 */
#include <string.h>

#include "PRINTF.h"
#include "UTIL.h"
#include "WEBRIN_Internal.h"

// Sorts outgoing bytes into header and content within one buffer. The first HeaderBytes of pBuffer
// are raw header text and the rest up to NumBytes is content; _Append keeps that order and
// WEBRIN__Flush relies on it to place the chunk prefix between the two. WEBRIN_SendData and
// WEBRIN_Printf first make sure a header exists, then append content. WEBRIN__EndResponse closes
// the answer and must follow the last content.
#define CHUNK_PREFIX 12  /* "\r\n" + 8 hex digits + "\r\n" */

// pfSend may take fewer bytes than offered, so the loop goes on behind the part taken; 0 or a
// negative result counts as an error.
int WEBRIN__SendAll(WEBRIN_CONNECTION* pConn, const void* pData, uint32_t NumBytes) {
  const char* p = (const char*)pData;
  while (NumBytes > 0) {
    int r = pConn->pSetup->pIO->pfSend(p, (int)NumBytes, pConn->pUserContext);
    if (r <= 0) return -1;
    p += r;
    NumBytes -= (uint32_t)r;
  }
  return 0;
}

void WEBRIN__Flush(WEBRIN_OUTPUT* pOut) {
  // The counters are cleared after a failure too, so the buffer never stays full.
  if (pOut->Failed || pOut->NumBytes == 0) {
    pOut->NumBytes = pOut->HeaderBytes = 0;
    return;
  }
  const char* pData = pOut->pBuffer;
  uint32_t Len = pOut->NumBytes;
  uint32_t Content = pOut->NumBytes - pOut->HeaderBytes;
  // Header bytes alone leave without a prefix. A chunk of length 0 would tell the client that the
  // body is over.
  if (pOut->ChunkMode && Content > 0) {
    char* q = pOut->pSendBuf;
    memcpy(q, pOut->pBuffer, pOut->HeaderBytes);
    char acPrefix[16];
    // 1448 content bytes give CR LF, "5A8", CR LF, which is a prefix of 7 bytes.
    char* pEnd = UTIL_Snprintf(acPrefix, sizeof(acPrefix), "\r\n%X\r\n", (unsigned)Content);
    uint32_t n = (uint32_t)(pEnd - acPrefix);
    memcpy(q + pOut->HeaderBytes, acPrefix, n);
    memcpy(q + pOut->HeaderBytes + n, pOut->pBuffer + pOut->HeaderBytes, Content);
    pData = q;
    Len = pOut->HeaderBytes + n + Content;
  }
  if (WEBRIN__SendAll(pOut->pConn, pData, Len) < 0) pOut->Failed = 1;
  pOut->NumBytes = pOut->HeaderBytes = 0;
}

/* Room for content before a flush is due. */
static uint32_t _ContentRoom(const WEBRIN_OUTPUT* pOut) {
  // The prefix reserve makes header, prefix and content fit into pSendBuf together: a capacity of
  // 1460 takes 1448 bytes. In chunk mode the capacity must be greater than CHUNK_PREFIX, or the
  // subtraction leaves no usable room.
  uint32_t Cap = pOut->ChunkMode ? pOut->Capacity - CHUNK_PREFIX : pOut->Capacity;
  return pOut->NumBytes >= Cap ? 0 : Cap - pOut->NumBytes;
}

/* Appends header bytes (Raw) or content; flushes whenever the room is used up. */
static void _Append(WEBRIN_OUTPUT* pOut, const void* pData, uint32_t NumBytes, int Raw) {
  const char* p = (const char*)pData;
  while (NumBytes > 0 && !pOut->Failed) {
    // Raw bytes behind content would break the header-then-content order of the buffer.
    if (Raw && pOut->NumBytes > pOut->HeaderBytes) WEBRIN__Flush(pOut);  // content first
    uint32_t Room = Raw ? pOut->Capacity - pOut->NumBytes : _ContentRoom(pOut);
    if (Room == 0) {
      WEBRIN__Flush(pOut);
      continue;
    }
    uint32_t n = NumBytes < Room ? NumBytes : Room;
    memcpy(pOut->pBuffer + pOut->NumBytes, p, n);
    pOut->NumBytes += n;
    if (Raw) pOut->HeaderBytes += n;
    p += n;
    NumBytes -= n;
  }
}

void WEBRIN__OutRaw(WEBRIN_OUTPUT* pOut, const void* pData, uint32_t NumBytes) {
  _Append(pOut, pData, NumBytes, 1);
}

void WEBRIN__OutRawString(WEBRIN_OUTPUT* pOut, const char* s) {
  _Append(pOut, s, (uint32_t)strlen(s), 1);
}

static void _OutContent(WEBRIN_OUTPUT* pOut, const void* pData, uint32_t NumBytes) {
  _Append(pOut, pData, NumBytes, 0);
}

void WEBRIN_SendHeader(WEBRIN_OUTPUT* pOut, const char* sStatus, const char* sType, int KeepOpen) {
  WEBRIN_CONNECTION* pConn = pOut->pConn;
  // The first header wins; later calls for the same request do nothing.
  if (pOut->HeaderSent) return;
  pOut->HeaderSent = 1;
  if (KeepOpen) pOut->ContentLength = -1;
  const WEBRIN_CONFIG* pCfg = pConn->pConfig;
  WEBRIN__OutRawString(pOut, sStatus ? sStatus : "HTTP/1.1 200 OK");
  if (sStatus) {  // a given status line may end in CR LF already
    uint32_t n = (uint32_t)strlen(sStatus);
    // The next piece written starts with its own CR LF, so the given one is taken back from both
    // counters.
    if (n >= 2 && sStatus[n - 2] == '\r' && sStatus[n - 1] == '\n') pOut->NumBytes -= 2, pOut->HeaderBytes -= 2;
  }
  // Without a type from the caller the request path decides; if that gives none, the Content-Type
  // line is left out.
  if (sType == nullptr) sType = WEBRIN_GetMimeType(pConn->pURI);
  if (sType) {
    WEBRIN__OutRawString(pOut, "\r\nContent-Type: ");
    WEBRIN__OutRawString(pOut, sType);
  }
  WEBRIN__OutRawString(pOut, "\r\nServer: Webrin\r\n");
  char acDate[32];
  if (pConn->Info.Expires) {
    WEBRIN_FormatDate(pConn->Info.Expires, acDate);
    WEBRIN__OutRawString(pOut, "Expires: ");
    WEBRIN__OutRawString(pOut, acDate);
    WEBRIN__OutRawString(pOut, "\r\n");
  }
  if (pConn->Info.LastModified) {
    WEBRIN_FormatDate(pConn->Info.LastModified, acDate);
    WEBRIN__OutRawString(pOut, "Last-Modified: ");
    WEBRIN__OutRawString(pOut, acDate);
    WEBRIN__OutRawString(pOut, "\r\n");
  }
  if (pConn->Info.IsCGI || pConn->Info.IsHTM) {
    WEBRIN__OutRawString(pOut, "Cache-Control: ");
    WEBRIN__OutRawString(pOut, pCfg->sCacheControl ? pCfg->sCacheControl : "no-cache");
    WEBRIN__OutRawString(pOut, "\r\n");
  }
  // -1 means the file was opened under its plain name; otherwise this is the row of paEncodings
  // that _OpenFile used.
  if (pConn->EncodingUsed >= 0) {
    WEBRIN__OutRawString(pOut, "Content-Encoding: ");
    WEBRIN__OutRawString(pOut, pCfg->paEncodings[pConn->EncodingUsed].sName);
    WEBRIN__OutRawString(pOut, "\r\n");
  }
  int HasConnection = 0;
  if (pOut->sExtraHeader) {
    // Goes out as it stands, so the text must consist of whole lines ending in CR LF. A
    // "Connection:" in it, spelled exactly so, suppresses the one below.
    WEBRIN__OutRawString(pOut, pOut->sExtraHeader);
    HasConnection = strstr(pOut->sExtraHeader, "Connection:") != nullptr;
  }
  if (pConn->CloseAfter && !HasConnection) WEBRIN__OutRawString(pOut, "Connection: close\r\n");
  // A known ContentLength is not announced in chunk mode, and the empty line is left to the first
  // chunk or to WEBRIN__EndResponse.
  if (pOut->ChunkMode) {
    WEBRIN__OutRawString(pOut, "Transfer-Encoding: chunked\r\n");
  } else {
    if (pOut->ContentLength >= 0) {
      char ac[24];
      UTIL_Snprintf(ac, sizeof(ac), "Content-Length: %u\r\n", (unsigned)pOut->ContentLength);
      WEBRIN__OutRawString(pOut, ac);
    }
    WEBRIN__OutRawString(pOut, "\r\n");
  }
}

void WEBRIN__EnsureHeader(WEBRIN_OUTPUT* pOut) {
  // With NoAutoHeader the content goes out without a header unless the application sends one.
  if (!pOut->HeaderSent && !pOut->pConn->pConfig->NoAutoHeader) WEBRIN_SendHeader(pOut, nullptr, nullptr, 0);
}

void WEBRIN__EndResponse(WEBRIN_OUTPUT* pOut) {
  if (pOut->ChunkMode) {
    if (!pOut->HeaderSent) WEBRIN_SendHeader(pOut, nullptr, nullptr, 0);
    WEBRIN__Flush(pOut);
    // Content has to be flushed first, as this is the closing chunk. With an empty body its first
    // CR LF ends the header and "0" with two CR LF ends the body.
    WEBRIN__OutRawString(pOut, "\r\n0\r\n\r\n");
  } else if (!pOut->HeaderSent) {
    WEBRIN_SendHeader(pOut, nullptr, nullptr, 0);
  }
  WEBRIN__Flush(pOut);
}

void WEBRIN_SendData(WEBRIN_OUTPUT* pOut, const void* pData, uint32_t NumBytes) {
  if (pOut->Failed) return;
  WEBRIN__EnsureHeader(pOut);
  _OutContent(pOut, pData, NumBytes);
}

void WEBRIN_SendString(WEBRIN_OUTPUT* pOut, const char* s) {
  if (s) WEBRIN_SendData(pOut, s, (uint32_t)strlen(s));
}

/* The printf engine writes straight into a piece of the output buffer; its
 * flush descriptor moves that piece into the output whenever it fills. */
static void _PrintfFlush(PRINTF_FLUSH_DESC* pDesc) {
  PRINTF_BUF* pBuf = (PRINTF_BUF*)pDesc->pContext0;
  WEBRIN_OUTPUT* pOut = (WEBRIN_OUTPUT*)pDesc->pContext1;
  // Emptying the piece buffer afterwards lets the engine go on writing from its start.
  _OutContent(pOut, pBuf->pBuffer, (uint32_t)pBuf->Count);
  pBuf->Count = 0;
}

void WEBRIN_Printf(WEBRIN_OUTPUT* pOut, const char* sFormat, ...) {
  if (pOut->Failed) return;
  WEBRIN__EnsureHeader(pOut);
  char ac[128];
  PRINTF_BUF Buf = {ac, (int32_t)sizeof(ac), 0};
  PRINTF_FLUSH_DESC Desc = {&Buf, pOut, _PrintfFlush};
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Format(&Buf, &Desc, sFormat, Args);
  va_end(Args);
  // Collects what the engine left in the buffer; a count of 128 or more is cut to 127.
  int32_t n = Buf.Count < Buf.Size ? Buf.Count : Buf.Size - 1;
  if (n > 0) _OutContent(pOut, ac, (uint32_t)n);
}

// Returns -1 after a send error, 1 when the connection will close after this answer and 0 when it
// stays open.
int WEBRIN_FlushAndCheck(WEBRIN_OUTPUT* pOut) {
  WEBRIN__Flush(pOut);
  if (pOut->Failed) return -1;
  return pOut->pConn->CloseAfter ? 1 : 0;
}

void* WEBRIN_GetAppContext(WEBRIN_OUTPUT* pOut) {
  return pOut->pConn->pUserContext;
}

void WEBRIN_SetHeaderHandlers(WEBRIN_OUTPUT* pOut, const WEBRIN_HEADER_HANDLER* paHandlers) {
  // Just the pointer is kept, so the table must stay valid while the header lines are read.
  // _ResetRequest clears it for the next request.
  pOut->paHeaderHandlers = paHandlers;
}

void WEBRIN_SetExtraHeader(WEBRIN_OUTPUT* pOut, const char* sText) {
  // Must be set before the header goes out, and the text must live until then, since it is not
  // copied.
  pOut->sExtraHeader = sText;
}
