/*
 * WEBRIN request loop: one connection block per served connection, the
 * request line, the header lines, the access check and the dispatch to
 * virtual files, handlers, providers and files. A request that fails marks
 * the connection failed: nothing more is sent and the connection ends.
 */
#include <string.h>

#include "UTIL.h"
#include "WEBRIN_Internal.h"

// Serves requests one after another until an answer closes the connection, an error occurs or a
// WebSocket takes over. Received bytes sit in pRecv as a window of RecvHeld bytes from RecvPos;
// _GetLine copies lines out of it, and the bodies and following requests are taken from the same
// window. _ProcessRequest resets the request state, reads the request line, runs the hooks, reads
// the header lines and then picks who answers. CloseAfter and Out.Failed carry the outcome back to
// the loop in _Serve.
enum { LINE_OK = 0, LINE_CLOSED = -1, LINE_TOO_LONG = -2 };

// Compared without regard to case. A method not listed here gets a 501 unless a method handler
// matches it.
static const char* const _asMethods[] = {"get", "head", "post", "put", "patch", "delete"};

/* Receives more bytes behind those held; LINE_TOO_LONG when the buffer is full. */
static int _ReceiveMore(WEBRIN_CONNECTION* pConn) {
  // Moves the held bytes to the front so that the free room lies behind them. Pointers into pRecv
  // are stale after this call.
  if (pConn->RecvPos > 0) {
    memmove(pConn->pRecv, pConn->pRecv + pConn->RecvPos, pConn->RecvHeld);
    pConn->RecvPos = 0;
  }
  if (pConn->RecvHeld >= pConn->RecvCap) return LINE_TOO_LONG;
  int r = pConn->pSetup->pIO->pfReceive(pConn->pRecv + pConn->RecvHeld, (int)(pConn->RecvCap - pConn->RecvHeld),
                                        pConn->pUserContext);
  // An orderly close and a receive error are treated alike.
  if (r <= 0) return LINE_CLOSED;
  pConn->RecvHeld += (uint32_t)r;
  return LINE_OK;
}

static int _FindLineEnd(const WEBRIN_CONNECTION* pConn) {
  const char* p = pConn->pRecv + pConn->RecvPos;
  // A CR that is the last byte held is not a line end yet; its LF may come with the next receive.
  for (uint32_t i = 0; i + 1 < pConn->RecvHeld; ++i) {
    if (p[i] == '\r' && p[i + 1] == '\n') return (int)i;
  }
  return -1;
}

// n must not exceed RecvHeld, or the unsigned count wraps.
static void _Consume(WEBRIN_CONNECTION* pConn, uint32_t n) {
  pConn->RecvPos += n;
  pConn->RecvHeld -= n;
  if (pConn->RecvHeld == 0) pConn->RecvPos = 0;
}

/* The next line into pLine (without CR LF). Drop: a line too long for the
 * buffer is dropped piece by piece and the following one returned. */
static int _GetLine(WEBRIN_CONNECTION* pConn, int Drop) {
  int Skipping = 0;
  for (;;) {
    int n = _FindLineEnd(pConn);
    if (n >= 0) {
      // This line end belongs to the line being dropped, so the search starts over behind it.
      if (Skipping) {
        _Consume(pConn, (uint32_t)n + 2);
        Skipping = 0;
        continue;
      }
      // Fits with its null, because pLine has one byte more than the receive buffer.
      memcpy(pConn->pLine, pConn->pRecv + pConn->RecvPos, (uint32_t)n);
      pConn->pLine[n] = 0;
      _Consume(pConn, (uint32_t)n + 2);
      return LINE_OK;
    }
    int r = _ReceiveMore(pConn);
    if (r == LINE_TOO_LONG) {
      // The request line is read without Drop, so that the caller can answer with an error page.
      if (!Drop) return r;
      // With 1000 bytes held 999 are dropped. If the last one is a CR, its LF can still be matched
      // after the next receive.
      _Consume(pConn, pConn->RecvHeld - 1);  // keep a last byte that may be the CR
      Skipping = 1;
      continue;
    }
    if (r < 0) return r;
  }
}

/* Reads until NumBytes of body are held (they must fit into the buffer). */
static int _ReceiveBody(WEBRIN_CONNECTION* pConn, uint32_t NumBytes) {
  // The body must lie in the buffer in one piece, so RecvCap is the upper limit for a POST body
  // that is read.
  if (NumBytes > pConn->RecvCap) return -1;
  while (pConn->RecvHeld < NumBytes) {
    if (_ReceiveMore(pConn) != LINE_OK) return -1;
  }
  return 0;
}

/* Receives and drops a body nobody reads, so the next request starts right. */
static int _SkipBody(WEBRIN_CONNECTION* pConn, uint32_t NumBytes) {
  // Works piece by piece, so the body may be larger than the receive buffer.
  while (NumBytes > 0) {
    if (pConn->RecvHeld == 0 && _ReceiveMore(pConn) != LINE_OK) return -1;
    uint32_t n = pConn->RecvHeld < NumBytes ? pConn->RecvHeld : NumBytes;
    _Consume(pConn, n);
    NumBytes -= n;
  }
  return 0;
}

static void _CopyText(char* pDest, uint32_t Size, const char* s) {
  uint32_t n = (uint32_t)strlen(s);
  // Longer text is cut to Size - 1 characters; Size must be at least 1.
  if (n >= Size) n = Size - 1;
  memcpy(pDest, s, n);
  pDest[n] = 0;
}

/* Handler matching: the entry path equals the request path or is followed in it by "/". */
static const WEBRIN_METHOD_HANDLER* _FindHandler(const WEBRIN_CONNECTION* pConn) {
  const WEBRIN_METHOD_HANDLER* pBest = nullptr;
  uint32_t BestLen = 0;
  // The longest matching path wins, and of two equally long ones the earlier row. "/api" takes
  // "/api" and "/api/x" but not "/apix". A row without sMethod takes any method.
  for (const WEBRIN_METHOD_HANDLER* p = pConn->pConfig->paHandlers; p && p->sPath; ++p) {
    uint32_t n = (uint32_t)strlen(p->sPath);
    if (UTIL_CompareNoCaseN(pConn->pURI, p->sPath, n) != 0 || strlen(pConn->pURI) < n) continue;
    char c = pConn->pURI[n];
    if (c != 0 && c != '/') continue;
    if (p->sMethod && UTIL_CompareNoCase(p->sMethod, pConn->acMethod) != 0) continue;
    if (pBest == nullptr || n > BestLen) {
      pBest = p;
      BestLen = n;
    }
  }
  return pBest;
}

static void _SelectEncodings(WEBRIN_CONNECTION* pConn, const char* sValue) {
  const WEBRIN_CONFIG* pCfg = pConn->pConfig;
  // _ResetRequest sets IsHTM, so encodings come into play only after a request hook has cleared
  // it.
  if (pCfg->pfRequestHook == nullptr || pCfg->paEncodings == nullptr || pConn->Info.IsHTM || pConn->Info.IsCGI) return;
  for (int i = 0; i < 8 && pCfg->paEncodings[i].sName; ++i) {
    // Bit i stands for row i of paEncodings, up to 8 rows; _OpenFile tests the bits in the same
    // order.
    if (WEBRIN__FindNoCase(sValue, pCfg->paEncodings[i].sName)) pConn->EncodingBits |= 1u << i;
  }
}

/* The request's header handler for the line: WEBRIN_HEADER_AS_USUAL when
 * none takes it (or the request went to a method handler or provider). */
static int _HeaderHandler(WEBRIN_CONNECTION* pConn, const char* sLine) {
  if (pConn->pHandler || pConn->pProvider) return WEBRIN_HEADER_AS_USUAL;
  for (const WEBRIN_HEADER_HANDLER* p = pConn->Out.paHeaderHandlers; p && p->sName; ++p) {
    // The first handler whose name starts the line decides: a negative result fails the request,
    // WEBRIN_HEADER_AS_USUAL goes on with the standard treatment, and anything else means the line
    // is done.
    if (WEBRIN__StartsNoCase(sLine, p->sName)) return p->pfHandler(&pConn->Out, sLine);
  }
  return WEBRIN_HEADER_AS_USUAL;
}

/* One header line; -1 fails the request. */
static int _Header(WEBRIN_CONNECTION* pConn, const char* sLine) {
  const char* v;
  int rHandler = _HeaderHandler(pConn, sLine);
  if (rHandler != WEBRIN_HEADER_AS_USUAL) return rHandler < 0 ? -1 : 0;
  if (pConn->IsWebSocket) {
    int r = WEBRIN__WebSocketHeader(pConn, sLine);
    // 0 means that the line does not concern the WebSocket handshake and is treated like the
    // others.
    if (r != 0) return r < 0 ? -1 : 0;
  }
  if ((v = WEBRIN__HeaderValue(sLine, "Content-Length:")) != nullptr) {
    uint32_t Len = 0;
    if (*v < '0' || *v > '9') return -1;
    for (; *v >= '0' && *v <= '9'; ++v) {
      // Checked before multiplying: the largest value let through gives 100000000 * 10 + 9 =
      // 1000000009, which still fits into 32 bits.
      if (Len > 100000000u) return -1;
      Len = Len * 10 + (uint32_t)(*v - '0');
    }
    while (*v == ' ' || *v == '\t') ++v;
    // Anything but blanks behind the digits fails the request, such as "12a".
    if (*v) return -1;
    pConn->ContentLength = Len;
  } else if ((v = WEBRIN__HeaderValue(sLine, "Authorization:")) != nullptr) {
    _CopyText(pConn->acAuth, sizeof(pConn->acAuth), v);
    pConn->HasAuth = 1;
  } else if ((v = WEBRIN__HeaderValue(sLine, "Accept-Encoding:")) != nullptr) {
    _SelectEncodings(pConn, v);
  } else if ((v = WEBRIN__HeaderValue(sLine, "Content-Type:")) != nullptr) {
    // Only the start is compared, so parameters behind the type do no harm.
    if (WEBRIN__StartsNoCase(v, "application/x-www-form-urlencoded")) pConn->BodyURLEncoded = 1;
    // Kept for method handlers alone, which receive the type as an argument.
    if (pConn->pHandler) _CopyText(pConn->acContentType, sizeof(pConn->acContentType), v);
  } else if (pConn->pHandler && (v = WEBRIN__HeaderValue(sLine, "Accept:")) != nullptr) {
    _CopyText(pConn->acAccept, sizeof(pConn->acAccept), v);
  }
  return 0;
}

static const WEBRIN_VFILE* _FindVFile(const WEBRIN_CONNECTION* pConn) {
  const WEBRIN_APP_TABLES* pT = pConn->pSetup->pTables;
  for (const WEBRIN_VFILE* p = pT ? pT->paVFiles : nullptr; p && p->sPath; ++p) {
    const char* sReq = pConn->pURI;
    // An entry may omit the leading slash: "info.cgi" matches the request "/info.cgi". Upper and
    // lower case differ here.
    if (p->sPath[0] != '/' && sReq[0] == '/') ++sReq;
    if (strcmp(p->sPath, sReq) == 0) return p;
  }
  return nullptr;
}

static int _PreOutput(WEBRIN_CONNECTION* pConn) {
  for (WEBRIN_PRE_OUTPUT_HOOK* p = pConn->pConfig->pPreOutputHooks; p; p = p->pNext) {
    // A hook that returns 1 ends the chain, and the caller then leaves out its own output.
    if (p->pfHook(&pConn->Out) == 1) return 1;
  }
  return 0;
}

static void _ServeVFile(WEBRIN_CONNECTION* pConn) {
  if (_PreOutput(pConn)) return;
  const WEBRIN_VFILE* p = _FindVFile(pConn);
  if (p == nullptr) {
    WEBRIN__Send404(pConn);
    return;
  }
  p->pfFunc(&pConn->Out, pConn->Out.ParamLen ? pConn->Out.pParam : nullptr);
}

/* Opens the decoded file name, a pre-compressed variant first. */
static void* _OpenFile(WEBRIN_CONNECTION* pConn, const WEBRIN_FS_API* pFS, char* pName, int Len, int Cap) {
  const WEBRIN_ENCODING* paEnc = pConn->pConfig->paEncodings;
  for (int i = 0; i < 8 && paEnc && paEnc[i].sName; ++i) {
    if ((pConn->EncodingBits & (1u << i)) == 0) continue;
    const char* sAdd = paEnc[i].sAddition;
    int AddLen = (int)strlen(sAdd);
    char acSaved[16];
    // Replace swaps the last character of the name for the first of the addition, so "app.js" with
    // "_" becomes "app.j_"; otherwise the addition is appended, as in "app.js.gz". The name is
    // restored after either try, so the next row and the plain open see it unchanged.
    if (paEnc[i].Replace) {
      if (Len == 0 || AddLen == 0) continue;
      char c = pName[Len - 1];
      pName[Len - 1] = sAdd[0];
      void* h = pFS->pfOpen(pName);
      pName[Len - 1] = c;
      if (h) {
        pConn->EncodingUsed = i;
        return h;
      }
    } else if (Len + AddLen < Cap && AddLen < (int)sizeof(acSaved)) {
      memcpy(pName + Len, sAdd, (uint32_t)AddLen + 1);
      void* h = pFS->pfOpen(pName);
      pName[Len] = 0;
      if (h) {
        pConn->EncodingUsed = i;
        return h;
      }
    }
  }
  return pFS->pfOpen(pName);
}

static void _ServeFile(WEBRIN_CONNECTION* pConn) {
  const WEBRIN_FS_API* pFS = pConn->Info.pFS;
  int Cap = (int)pConn->PathCap + 16;
  char* pName = pConn->pLine;  // the line is free by now and larger than the path
  // pLine has RecvCap + 1 bytes, which bounds the name. With a PathCap of 300 and a large receive
  // buffer, Cap is 316: 300 for the decoded path and 16 for an addition.
  if ((uint32_t)Cap > pConn->RecvCap + 1) Cap = (int)pConn->RecvCap + 1;
  int Len = WEBRIN_URLDecode(pConn->pPath, pName, Cap - 16 > 0 ? Cap - 16 : 1);
  // Tested after decoding, so that "%2e%2e" is seen as "..".
  if (pFS == nullptr || !WEBRIN__PathIsSafe(pName, Len)) {
    WEBRIN__Send404(pConn);
    return;
  }
  void* hFile = _OpenFile(pConn, pFS, pName, Len, Cap);
  if (hFile == nullptr) {
    WEBRIN__Send404(pConn);
    return;
  }
  int IsGetOrPost = UTIL_CompareNoCase(pConn->acMethod, "get") == 0 || UTIL_CompareNoCase(pConn->acMethod, "post") == 0;
  if (IsGetOrPost && pConn->Info.IsHTM) {
    // HTML is expanded, and a pre-output hook may answer in its place. Other files skip the hooks.
    if (!_PreOutput(pConn)) WEBRIN__SendFile(pConn, pFS, hFile, 1);
  } else if (IsGetOrPost) {
    WEBRIN__SendFile(pConn, pFS, hFile, 0);
  } else {
    // Other methods get the header alone. The length of an HTML page is unknown before its tags
    // are expanded, so none is set for it.
    if (!pConn->Info.IsHTM) pConn->Out.ContentLength = (int32_t)pFS->pfGetSize(hFile);
    WEBRIN_SendHeader(&pConn->Out, nullptr, nullptr, 0);
  }
  pFS->pfClose(hFile);
}

/* The access check; 0 when the request may go on. */
static int _CheckAccess(WEBRIN_CONNECTION* pConn) {
  const WEBRIN_ACCESS* pRow = WEBRIN__FindAccess(pConn);
  int Digest = pConn->pSetup->pNonce != nullptr;
  int Protected = pRow && pRow->sCredentials;
  // Paths without credentials pass freely. With Digest, an Authorization header is checked even
  // there; with Basic it is ignored.
  if (!Protected && !(Digest && pConn->HasAuth)) return 0;
  int Ok = pConn->HasAuth && (Digest ? WEBRIN__CheckDigest(pConn, pConn->acAuth) : WEBRIN__CheckBasic(pConn, pConn->acAuth));
  if (!Ok) {
    WEBRIN__Send401(pConn, pRow);
    return -1;
  }
  // Signalled only after a check that passed, not for requests that needed none.
  WEBRIN__Events(pConn, 3);
  return 0;
}

static int _IsMethod(const WEBRIN_CONNECTION* pConn, const char* s) {
  return UTIL_CompareNoCase(pConn->acMethod, s) == 0;
}

// Clears what belongs to one request. The receive window stays, as it may already hold the next
// request, and so do CloseAfter and Out.Failed, which last for the whole connection.
static void _ResetRequest(WEBRIN_CONNECTION* pConn) {
  WEBRIN_OUTPUT* pOut = &pConn->Out;
  pConn->HttpVersion = 100;
  pConn->Info.IsHTM = 1;
  pConn->Info.IsCGI = 0;
  pConn->Info.LastModified = 0;
  // A date in the past makes the answer stale at once unless the request hook sets another.
  pConn->Info.Expires = WEBRIN_MakeDosTime(1995, 1, 1, 0, 0, 0);
  pConn->Info.pFS = pConn->pSetup->pFS;
  pConn->EncodingBits = 0;
  pConn->EncodingUsed = -1;
  pConn->acWSKey[0] = 0;
  pConn->acAuth[0] = 0;
  pConn->HasAuth = 0;
  pConn->ContentLength = 0;
  pConn->BodyURLEncoded = 0;
  pConn->acAccept[0] = pConn->acContentType[0] = 0;
  pConn->IsWebSocket = 0;
  pConn->WSBits = 0;
  pConn->pWSEntry = nullptr;
  pConn->pHandler = nullptr;
  pConn->pProvider = nullptr;
  pConn->pProviderArg = nullptr;
  pOut->HeaderSent = 0;
  pOut->ChunkMode = 0;
  pOut->ContentLength = -1;
  pOut->sExtraHeader = nullptr;
  pOut->paHeaderHandlers = nullptr;
  pOut->ParamLen = 0;
  pOut->pParam[0] = 0;
}

// REQ_NONE is a peer that closed between two requests, which is no error. REQ_FAILED ends the loop
// whether or not an error page went out.
enum { REQ_DONE = 0, REQ_FAILED = -1, REQ_WEBSOCKET = 1, REQ_NONE = 2 };

static int _Fail(WEBRIN_CONNECTION* pConn) {
  // Makes the output drop whatever follows, and makes _Serve return -1.
  pConn->Out.Failed = 1;
  pConn->ParseError = 1;
  return REQ_FAILED;
}

/* The request line up to the version; fills method, target and path. */
static int _ParseRequestLine(WEBRIN_CONNECTION* pConn, const char** ppRest) {
  const char* sLine = pConn->pLine;
  uint32_t n = 0;
  while (sLine[n] && sLine[n] != ' ' && n < WEBRIN_MAX_METHOD) ++n;
  // The method needs 1 to WEBRIN_MAX_METHOD - 1 characters and a space behind it.
  if (n >= WEBRIN_MAX_METHOD || sLine[n] != ' ' || n == 0) {
    WEBRIN__Send500(pConn);
    return REQ_FAILED;
  }
  memcpy(pConn->acMethod, sLine, n);
  pConn->acMethod[n] = 0;
  pConn->MethodKnown = 0;
  for (const char* s : _asMethods) {
    if (UTIL_CompareNoCase(pConn->acMethod, s) == 0) pConn->MethodKnown = 1;
  }
  const char* p = sLine + n + 1;
  uint32_t t = 0;
  // The target ends at the first blank, control or non-ASCII character; the caller then insists
  // that the HTTP version follows exactly there.
  while (p[t] >= '!' && p[t] <= '~') {
    if (t + 1 >= pConn->TargetCap) return _Fail(pConn);
    pConn->pTarget[t] = p[t];
    ++t;
  }
  pConn->pTarget[t] = 0;
  // pURI gets the part before "?", while pTarget keeps the whole text, because the query is read
  // from it after the header lines.
  uint32_t u = 0;
  while (u < t && pConn->pTarget[u] != '?') ++u;
  if (u + 1 > pConn->URICap) return _Fail(pConn);
  memcpy(pConn->pURI, pConn->pTarget, u);
  pConn->pURI[u] = 0;
  *ppRest = p + t;
  return REQ_DONE;
}

static int _ProcessRequest(WEBRIN_CONNECTION* pConn) {
  WEBRIN_OUTPUT* pOut = &pConn->Out;
  const WEBRIN_CONFIG* pCfg = pConn->pConfig;
  _ResetRequest(pConn);
  WEBRIN__Events(pConn, 0);
  int r = _GetLine(pConn, 0);
  if (r == LINE_TOO_LONG) {
    WEBRIN__Send500(pConn);
    return REQ_FAILED;
  }
  // A close with nothing held is the normal end; with part of a line held, the request was cut
  // off.
  if (r != LINE_OK) return pConn->RecvHeld == 0 ? REQ_NONE : _Fail(pConn);
  const char* sRest = nullptr;
  if (_ParseRequestLine(pConn, &sRest) != REQ_DONE) return REQ_FAILED;
  // A WebSocket path takes precedence over the method handlers, but for GET only.
  pConn->IsWebSocket = _IsMethod(pConn, "get") && WEBRIN__IsWebSocketPath(pConn);
  if (!pConn->IsWebSocket) pConn->pHandler = _FindHandler(pConn);
  if (!pConn->MethodKnown && pConn->pHandler == nullptr) {
    WEBRIN__Send501(pConn);
    return REQ_FAILED;
  }
  WEBRIN__Events(pConn, 1);
  // These hooks see the path as the client sent it, before any rewriting.
  for (WEBRIN_REQUEST_START_HOOK* p = pCfg->pRequestStartHooks; p; p = p->pNext) {
    p->pfHook(pConn->pURI, pOut, pConn->acMethod);
  }
  // A method handler gets the path unchanged. A rewrite function replaces the standard step from
  // "/" to "/index.htm" altogether.
  if (pConn->pHandler == nullptr) {
    if (pCfg->pfRewriteURI) {
      pCfg->pfRewriteURI(pConn->pURI, pConn->URICap);
    } else if (strcmp(pConn->pURI, "/") == 0) {
      _CopyText(pConn->pURI, pConn->URICap, "/index.htm");
    }
  }
  // sRest points into pLine, which the next _GetLine overwrites, so the version has to be checked
  // before the header lines are read.
  if (strncmp(sRest, " HTTP/1.", 8) != 0 || (sRest[8] != '1' && sRest[8] != '0') || sRest[9] != 0) return _Fail(pConn);
  if (sRest[8] == '1') {
    pConn->HttpVersion = 110;
  } else {
    pConn->CloseAfter = 1;
  }
  UTIL_Snprintf(pConn->pPath, (int32_t)pConn->PathCap, "%s%s", pCfg->sDocPrefix ? pCfg->sDocPrefix : "", pConn->pURI);
  // May set the file kind, dates and file system in Info, so it has to run before the encodings,
  // the query and the dispatch use them.
  if (pCfg->pfRequestHook) pCfg->pfRequestHook(pConn->pPath, &pConn->Info);
  for (const WEBRIN_PROVIDER* p = pCfg->paProviders; p && p->pfMatch && !pConn->pHandler; ++p) {
    if (p->pfMatch(pConn->pPath, &pConn->pProviderArg)) {
      pConn->pProvider = p;
      break;
    }
  }
  // Chunks mark the end of an answer on a connection that stays open. HTTP/1.0 and closing
  // connections do without them.
  pOut->ChunkMode = !pConn->CloseAfter && pConn->HttpVersion == 110;
  const char* sQuery = strchr(pConn->pTarget, '?');
  // For a CGI request the query is handed over whole as the parameter; otherwise it is parsed into
  // pairs after the header lines.
  if (sQuery && pConn->Info.IsCGI) {
    uint32_t q = (uint32_t)strlen(sQuery + 1);
    if (q + 1 >= pCfg->ParamBufSize) return _Fail(pConn);
    memcpy(pOut->pParam, sQuery + 1, q + 1);
    pOut->ParamLen = q;
  }
  for (;;) {
    if (_GetLine(pConn, 1) != LINE_OK) return _Fail(pConn);
    if (pConn->pLine[0] == 0) break;
    if (_Header(pConn, pConn->pLine) < 0) return _Fail(pConn);
  }
  WEBRIN__Events(pConn, 2);
  if (pConn->pHandler) {
    int r = pConn->pHandler->pfHandler(pOut, pConn->acMethod, pConn->acAccept, pConn->acContentType, pConn->pURI,
                                       pConn->ContentLength);
    // Whatever the handler did, ContentLength bytes are dropped so that the next request line is
    // found.
    if (pConn->ContentLength && _SkipBody(pConn, pConn->ContentLength) < 0) return _Fail(pConn);
    if (r == 0) WEBRIN__EndResponse(pOut);  // a kept-alive answer needs its last chunk
    return pOut->Failed ? REQ_FAILED : REQ_DONE;
  }
  if (pConn->pProvider) {
    if (pCfg->ProviderHeader) WEBRIN_SendHeader(pOut, nullptr, nullptr, 0);
    pConn->pProvider->pfOutput(pOut, pConn->pProviderArg, pConn->pPath);
    WEBRIN__EndResponse(pOut);
    return pOut->Failed ? REQ_FAILED : REQ_DONE;
  }
  // Done once the header lines are in, since the credentials come with them, and before a form
  // value can take effect.
  if (_CheckAccess(pConn) < 0) return REQ_FAILED;
  if (pConn->IsWebSocket) return WEBRIN__WebSocketAnswer(pConn) > 0 ? REQ_WEBSOCKET : _Fail(pConn);
  if (_IsMethod(pConn, "post")) {
    if (_ReceiveBody(pConn, pConn->ContentLength) < 0) return _Fail(pConn);
    // Taken after _ReceiveBody, which may have moved the held bytes.
    const char* pBody = pConn->pRecv + pConn->RecvPos;
    uint32_t Len = pConn->ContentLength;
    if (pConn->Info.IsCGI) {
      if (Len + 1 >= pCfg->ParamBufSize) return _Fail(pConn);
      if (pConn->BodyURLEncoded) {
        memcpy(pOut->pParam, pBody, Len);
        pOut->pParam[Len] = 0;
        pOut->ParamLen = Len;
      } else {
        // A body of another type is encoded here, so the CGI function finds URL-encoded text in
        // pParam either way.
        pOut->ParamLen = (uint32_t)WEBRIN_URLEncode(pBody, (int)Len, pOut->pParam, (int)pCfg->ParamBufSize);
      }
      _Consume(pConn, Len);
      _ServeVFile(pConn);
    } else {
      // Form values are handled before the file goes out, so include tags in the page can already
      // show their effect. The body comes first, then the query.
      WEBRIN__ParseForm(pConn, pBody, Len, pConn->BodyURLEncoded);
      _Consume(pConn, Len);
      if (sQuery) WEBRIN__ParseForm(pConn, sQuery + 1, (uint32_t)strlen(sQuery + 1), 1);
      _ServeFile(pConn);
    }
  } else {
    if (pConn->ContentLength && _SkipBody(pConn, pConn->ContentLength) < 0) return _Fail(pConn);
    if (sQuery && !pConn->Info.IsCGI) WEBRIN__ParseForm(pConn, sQuery + 1, (uint32_t)strlen(sQuery + 1), 1);
    if (pConn->Info.IsCGI && _IsMethod(pConn, "get")) {
      _ServeVFile(pConn);
    } else {
      _ServeFile(pConn);
    }
  }
  WEBRIN__EndResponse(pOut);
  WEBRIN__Events(pConn, 4);
  return pOut->Failed ? REQ_FAILED : REQ_DONE;
}

static int _Serve(const WEBRIN_SETUP* pSetup, void* pUserContext, int CloseAfter) {
  const WEBRIN_CONFIG* pCfg = WEBRIN_GetConfig();
  uint32_t PathCap = pCfg->PrefixBufSize + pCfg->URIBufSize;
  // This sum must match the slices handed out below. The output buffer counts twice, for pBuffer
  // and pSendBuf, and the second RecvBufSize + 1 is pLine.
  uint32_t Size = (uint32_t)sizeof(WEBRIN_CONNECTION) + pCfg->RecvBufSize + 2 * pCfg->OutBufSize + pCfg->URIBufSize +
                  PathCap + pCfg->TargetBufSize + pCfg->ParamBufSize + pCfg->RecvBufSize + 1 + 64;
  char* pBlock = (char*)pSetup->pMem->pfAlloc(Size);
  if (pBlock == nullptr) return -1;
  memset(pBlock, 0, Size);
  WEBRIN_CONNECTION* pConn = (WEBRIN_CONNECTION*)pBlock;
  char* p = pBlock + sizeof(WEBRIN_CONNECTION);
  pConn->pSetup = pSetup;
  pConn->pConfig = pCfg;
  pConn->pUserContext = pUserContext;
  pConn->pRecv = p, pConn->RecvCap = pCfg->RecvBufSize, p += pCfg->RecvBufSize;
  pConn->Out.pConn = pConn;
  pConn->Out.pBuffer = p, pConn->Out.Capacity = pCfg->OutBufSize, p += pCfg->OutBufSize;
  pConn->Out.pSendBuf = p, p += pCfg->OutBufSize;
  pConn->pURI = p, pConn->URICap = pCfg->URIBufSize, p += pCfg->URIBufSize;
  pConn->pPath = p, pConn->PathCap = PathCap, p += PathCap;
  pConn->pTarget = p, pConn->TargetCap = pCfg->TargetBufSize, p += pCfg->TargetBufSize;
  pConn->Out.pParam = p, p += pCfg->ParamBufSize;
  pConn->pLine = p;
  // Set once, not per request; a value of 1 makes the first answer the last and keeps chunk mode
  // off.
  pConn->CloseAfter = CloseAfter;
  int Result = 0;
  for (;;) {
    int r = _ProcessRequest(pConn);
    if (r == REQ_WEBSOCKET) {
      // Tells the caller that the connection now speaks WebSocket; the block is released all the
      // same.
      Result = 1;
      break;
    }
    if (r == REQ_FAILED || pConn->Out.Failed) {
      // An error page that was sent completely is a regular end with 0; a failed output gives -1.
      Result = pConn->Out.Failed ? -1 : 0;
      break;
    }
    if (r == REQ_NONE || pConn->CloseAfter) break;
  }
  pSetup->pMem->pfFree(pBlock);
  return Result;
}

// Returns 1 after a switch to WebSocket, 0 at a regular end and -1 after a failure or when no
// memory block was available.
int WEBRIN_ProcessClient(const WEBRIN_SETUP* pSetup, void* pUserContext) {
  return _Serve(pSetup, pUserContext, 0);
}

int WEBRIN_ProcessClientClose(const WEBRIN_SETUP* pSetup, void* pUserContext) {
  return _Serve(pSetup, pUserContext, 1);
}
