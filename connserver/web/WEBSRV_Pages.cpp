/*
 * WEBSRV pages: the built-in file system, the CGI functions of the page,
 * the page table with its CGI table and event function, the event stream
 * and the Webrin hooks (per request, request start, pre-output).
 */
#include <string.h>

#include "CRYPTO_MD5.h"
#include "SYS.h"
#include "WEBSRV.h"
#include "WEBSRV_Internal.h"

#ifndef ZELVO_VENDOR_URL
// A build may define its own address. It must be a quoted string literal, because the footer joins
// it with its neighbours at compile time.
#define ZELVO_VENDOR_URL "https://www.kovren.invalid/"
#endif

/*********************************************************************
 * File system over the built-in table: exact, case-sensitive names
 */
static void* _Open(const char* sName) {
  // The handle is the table row itself, so opening allocates nothing. The const_cast only fits the
  // void* type; the other functions read the row as const.
  for (const WEBSRV_FILE* p = WEBSRV_aFiles; p->sPath; ++p) {
    if (strcmp(p->sPath, sName) == 0) return const_cast<WEBSRV_FILE*>(p);
  }
  return nullptr;
}
// Nothing to release, as the row is static.
static void _Close(void*) {}
static uint32_t _Read(void* h, void* pBuf, uint32_t Off, uint32_t n) {
  const WEBSRV_FILE* p = static_cast<const WEBSRV_FILE*>(h);
  // This check must come first, or the unsigned Size - Off could wrap. With Size 100, Off 90 and n
  // 20, the next line cuts n to 10.
  if (Off >= p->Size) return 0;
  if (n > p->Size - Off) n = p->Size - Off;
  memcpy(pBuf, p->pData + Off, n);
  return n;
}
static uint32_t _Size(void* h) {
  return static_cast<const WEBSRV_FILE*>(h)->Size;
}
static void _ForEach(const char* sPrefix, void (*pf)(const char*, void*), void* pArg) {
  for (const WEBSRV_FILE* p = WEBSRV_aFiles; p->sPath; ++p) {
    // An empty prefix matches each file.
    if (strncmp(p->sPath, sPrefix, strlen(sPrefix)) == 0) pf(p->sPath, pArg);
  }
}
static void _Name(void* h, char* pBuf, uint32_t Size) {
  // Skips the leading slash: "/index.htm" gives "index.htm".
  const char* s = static_cast<const WEBSRV_FILE*>(h)->sPath + 1;
  uint32_t n = (uint32_t)strlen(s);
  // Must precede Size - 1, which would wrap for 0. A name that is too long is cut and still
  // terminated.
  if (Size == 0) return;
  if (n >= Size) n = Size - 1;
  memcpy(pBuf, s, n);
  pBuf[n] = 0;
}
// Filled by position, so the order must match the members of WEBRIN_FS_API.
static const WEBRIN_FS_API _FS = {_Open, _Close, _Read, _Size, _ForEach, _Name};

/*********************************************************************
 * Pages
 */
typedef struct {
  const char*       sTitle;
  // Without the leading slash, as _RequestStart compares it with the path after its first
  // character.
  const char*       sFile;
  // May be null; the event stream then ends right after its opening lines.
  void (*pfEvent)(WEBRIN_OUTPUT* pOut);
  // The page's own functions, ended by a row with a null name.
  const WEBRIN_CGI* paCGI;
} PAGE;

// Writes nothing to the page; it only gives the list its first capacity and leaves one that has
// already grown.
static void _LoadPage(WEBRIN_OUTPUT*, const char*) {
  WEBSRV_STATE* s = WEBSRV__GetState();
  SYS_MUTEX_Lock(s->pPageMutex, SYS_INFINITE);
  if (s->ListCapacity == 0) s->ListCapacity = 8;
  SYS_MUTEX_Unlock(s->pPageMutex);
}
// Empty on purpose of the table: without this row _PageCGI would write "Unknown CGI" into the
// page.
static void _GetPageDefaultData(WEBRIN_OUTPUT*, const char*) {}

static const WEBRIN_CGI _aIndexCGI[] = {
  {"INDEX_LoadPage", _LoadPage, nullptr}, {"INDEX_GetPageDefaultData", _GetPageDefaultData, nullptr},
  {nullptr, nullptr, nullptr},
};
// Row 0 is also the fallback for a connection without a valid page index, so it must exist.
static const PAGE _aPages[] = {{"Home", "index.htm", WEBSRV_WriteIndexEvent, _aIndexCGI}};
static const int _NumPages = (int)(sizeof(_aPages) / sizeof(_aPages[0]));

// Never returns null: a missing connection record or an index out of range gives the first page.
static const PAGE* _CurPage(WEBRIN_OUTPUT* pOut) {
  const WEBSRV_CONN* pConn = static_cast<const WEBSRV_CONN*>(WEBRIN_GetAppContext(pOut));
  int i = pConn ? pConn->PageIndex : 0;
  return &_aPages[i >= 0 && i < _NumPages ? i : 0];
}

static void _GetServername(WEBRIN_OUTPUT* pOut, const char*) {
  WEBRIN_SendString(pOut, "Zelvo Connection Server");
}
static void _GetDisconBanner(WEBRIN_OUTPUT* pOut, const char*) {
  WEBRIN_SendString(pOut, "Connection lost.<br>Reconnecting to Zelvo Connection Server web interface");
}
static void _GetHeader(WEBRIN_OUTPUT* pOut, const char* sParam) {
  // Only the call without a parameter writes the title.
  if (sParam == nullptr) WEBRIN_SendString(pOut, _CurPage(pOut)->sTitle);
}
static void _GetFooter(WEBRIN_OUTPUT* pOut, const char* sParam) {
  if (sParam) return;
  WEBRIN_SendString(pOut, "<div class=\"footer\"><a href=\"" ZELVO_VENDOR_URL "\" target=\"_blank\" rel=\"noopener\">"
                          "<img src=\"Kovren.svg\" width=\"100\" alt=\"Kovren\"></a><br>Kovren</div>");
}
static void _GetCheckFile(WEBRIN_OUTPUT* pOut, const char* sParam) {
  if (sParam == nullptr) WEBRIN_SendString(pOut, "Kovren.svg");
}
static void _GetSSEOutput(WEBRIN_OUTPUT* pOut, const char*) {
  WEBRIN_SendString(pOut, "\"TabX_SSEOutput.cgi\"");
}
// Looks the name up in the table of the current page, so the same name can mean different things
// on different pages. It returns 0 for an unknown name too, after writing it escaped so that it
// cannot act as markup.
static int _PageCGI(WEBRIN_OUTPUT* pOut, const char* sName, const char* sParam) {
  for (const WEBRIN_CGI* p = _CurPage(pOut)->paCGI; p->sName; ++p) {
    if (strcmp(p->sName, sName) == 0) {
      p->pfFunc(pOut, sParam);
      return 0;
    }
  }
  WEBRIN_SendString(pOut, "Unknown CGI: ");
  WEBSRV_SendEscaped(pOut, sName);
  return 0;
}

// The last row has no name and carries _PageCGI, which leads on to the current page's own table.
static const WEBRIN_CGI _aCGI[] = {
  {"GetServername", _GetServername, nullptr}, {"GetDisconBanner", _GetDisconBanner, nullptr},
  {"GetHeader", _GetHeader, nullptr},         {"GetFooter", _GetFooter, nullptr},
  {"GetCheckFile", _GetCheckFile, nullptr},   {"CGIGetSSEOutput", _GetSSEOutput, nullptr},
  {nullptr, nullptr, _PageCGI},
};

/* The event stream: one event at once, then every 500 ms until the browser goes. */
static void _SSEOutput(WEBRIN_OUTPUT* pOut, const char*) {
  WEBSRV_STATE* s = WEBSRV__GetState();
  WEBRIN_SendHeader(pOut, nullptr, "text/event-stream", 1);
  WEBRIN_SendString(pOut, "retry: 1000\n");
  // Chosen once, so a stream keeps its page's event function until it ends.
  void (*pfEvent)(WEBRIN_OUTPUT*) = _CurPage(pOut)->pfEvent;
  if (pfEvent == nullptr) return;
  while (!s->Stop) {
    pfEvent(pOut);
    // A nonzero result means the browser has gone, which ends the stream and frees its thread.
    if (WEBRIN_FlushAndCheck(pOut) != 0) break;
    // The 500 ms are split into ten sleeps of 50 ms, so a stop is noticed within about 50 ms.
    for (int i = 0; i < 10 && !s->Stop; ++i) SYS_Sleep(50);
  }
}

static const WEBRIN_VFILE _aVFiles[] = {{"TabX_SSEOutput.cgi", _SSEOutput}, {nullptr, nullptr}};
static const WEBRIN_ACCESS _aAccess[] = {{nullptr, nullptr, nullptr, nullptr}};
static void _OnParam(WEBRIN_OUTPUT*, const char*, const char*) {}
// Also filled by position: CGI functions, access rows, parameter handler, virtual files.
static const WEBRIN_APP_TABLES _Tables = {_aCGI, _aAccess, _OnParam, _aVFiles};

const WEBRIN_FS_API* WEBSRV__GetFS(void) {
  return &_FS;
}
const WEBRIN_APP_TABLES* WEBSRV__GetTables(void) {
  return &_Tables;
}

/*********************************************************************
 * Hooks
 */
static int _EndsWith(const char* s, const char* sEnd) {
  size_t n = strlen(s), k = strlen(sEnd);
  // The length test comes first, or a short path would make the pointer start before the string.
  return n >= k && strcmp(s + n - k, sEnd) == 0;
}

/* Stamps from the UTC clock: pages and the event stream expire at once,
 * scripts, styles and the logo in 2099. */
static void _RequestHook(const char* sPath, WEBRIN_REQUEST_INFO* pInfo) {
  pInfo->IsCGI = _EndsWith(sPath, ".cgi");
  pInfo->IsHTM = _EndsWith(sPath, ".htm");
  uint32_t Now = WEBRIN_GetDosTimeUTC();
  pInfo->LastModified = Now;
  // The condition covers both flags: "/index.htm" expires now, "/Kovren.svg" in 2099.
  pInfo->Expires = pInfo->IsCGI || pInfo->IsHTM ? Now : WEBRIN_MakeDosTime(2099, 1, 1, 0, 0, 0);
}

// Remembers in the connection which page is being asked for; _CurPage reads it later. A path that
// names no page leaves the index alone, so the event stream keeps the page last set on its
// connection.
static void _RequestStart(const char* sPath, WEBRIN_OUTPUT* pOut, const char*) {
  WEBSRV_CONN* pConn = static_cast<WEBSRV_CONN*>(WEBRIN_GetAppContext(pOut));
  if (pConn == nullptr) return;
  if (strcmp(sPath, "/") == 0) {
    pConn->PageIndex = 0;
    return;
  }
  size_t Len = strlen(sPath);
  for (int i = 0; i < _NumPages; ++i) {
    size_t n = strlen(_aPages[i].sFile);
    // The path must be longer than the file name because of its slash: "/index.htm" has 10
    // characters, "index.htm" 9. Only the first n characters after the slash are compared.
    if (Len > 0 && n < Len && strncmp(sPath + 1, _aPages[i].sFile, n) == 0) pConn->PageIndex = i;
  }
}

static int _PreOutput(WEBRIN_OUTPUT*) {
  return 0;
}

void WEBSRV__InstallHooks(void) {
  // The hook records are static because Webrin is given their addresses and uses them after this
  // function returns.
  static WEBRIN_PRE_OUTPUT_HOOK PreOutput;
  static WEBRIN_REQUEST_START_HOOK RequestStart;
  static int Installed = 0;
  // Keeps a second call from adding the same records again.
  if (Installed) return;
  Installed = 1;
  WEBRIN_SetRequestHook(_RequestHook);
  WEBRIN_AddPreOutputHook(&PreOutput, _PreOutput);
  WEBRIN_AddRequestStartHook(&RequestStart, _RequestStart);
}

/* The nonce of a protected path: the hex MD5 of its access row's path. */
int WEBSRV__WriteNonce(const WEBRIN_ACCESS* pAccess, const char*, char* pBuf, int BufSize) {
  static const char acHex[] = "0123456789abcdef";
  // 32 digits and the NUL need 33 bytes; with less room, or no access row, nothing is written and
  // 0 is returned.
  if (pAccess == nullptr || BufSize < 33) return 0;
  uint8_t ab[16];
  CRYPTO_MD5_Calc(ab, 16, reinterpret_cast<const uint8_t*>(pAccess->sPath), (uint32_t)strlen(pAccess->sPath));
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte comes first: 0xA7 gives "a" and then "7".
    pBuf[2 * i] = acHex[ab[i] >> 4];
    pBuf[2 * i + 1] = acHex[ab[i] & 15];
  }
  pBuf[32] = 0;
  return 32;
}
