/*
 * WEBRIN: a small embeddable HTTP/1.1 server library without threads.
 *
 * The application owns sockets and threads: it accepts a connection, starts
 * a thread for it and hands the connection to WEBRIN_ProcessClient together
 * with its send/receive functions, memory functions, a read-only file system
 * and tables of CGI functions, protected paths and virtual files. The library
 * reads requests, serves files (HTML files with include expansion), passes
 * form parameters to CGI functions and answers kept-alive HTTP/1.1 requests
 * with chunked transfer encoding.
 *
 *   WEBRIN_SETUP Setup = {0};
 *   WEBRIN_ConfigInit(&Setup, &IO, &Mem, &FS, &Tables);
 *   WEBRIN_ProcessClient(&Setup, pMySocketContext);
 *
 * The process-wide configuration (WEBRIN_GetConfig) and its lists are set up
 * before connections are served and only read afterwards; each connection is
 * served entirely on the thread that calls WEBRIN_ProcessClient. Basic and
 * Digest authorization are a capability, not a security boundary (README).
 */
#ifndef WEBRIN_H
#define WEBRIN_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WEBRIN_OUTPUT WEBRIN_OUTPUT;  /* output context of one request (opaque) */

/*********************************************************************
 * Application functions
 */
typedef struct WEBRIN_IO_API {
  int (*pfSend)(const void* pData, int NumBytes, void* pUserContext);  /* count sent, or < 0 */
  int (*pfReceive)(void* pBuf, int NumBytes, void* pUserContext);      /* count, 0 = closed, < 0 error */
} WEBRIN_IO_API;

typedef struct WEBRIN_MEM_API {
  void* (*pfAlloc)(uint32_t NumBytes);  /* null on failure */
  void  (*pfFree)(void* p);
} WEBRIN_MEM_API;

/* The read-only file system. Names are the document-root-prefixed paths. */
typedef struct WEBRIN_FS_API {
  void*    (*pfOpen)(const char* sName);                                      /* handle or null */
  void     (*pfClose)(void* hFile);
  uint32_t (*pfRead)(void* hFile, void* pBuf, uint32_t Off, uint32_t NumBytes);/* count read */
  uint32_t (*pfGetSize)(void* hFile);
  void     (*pfForEach)(const char* sPrefix, void (*pfCallback)(const char* sName, void* p), void* p);
  void     (*pfGetName)(void* hFile, char* pBuf, uint32_t BufSize);            /* name without its first character */
} WEBRIN_FS_API;

typedef void WEBRIN_CGI_FUNC(WEBRIN_OUTPUT* pOutput, const char* sParam);
/* The default function of a CGI table: also gets the name it was asked for. */
typedef int  WEBRIN_CGI_DEFAULT_FUNC(WEBRIN_OUTPUT* pOutput, const char* sName, const char* sParam);
typedef void WEBRIN_VFILE_FUNC(WEBRIN_OUTPUT* pOutput, const char* sParam);
typedef void WEBRIN_PARAM_FUNC(WEBRIN_OUTPUT* pOutput, const char* sName, const char* sValue);

typedef struct WEBRIN_CGI {
  const char*      sName;  /* null ends the table; that row's pfFunc... */
  WEBRIN_CGI_FUNC* pfFunc;
  WEBRIN_CGI_DEFAULT_FUNC* pfDefault;  /* ...is unused: the end row's pfDefault handles unknown names (may be null) */
} WEBRIN_CGI;

/* Protected path prefixes, in table order, ending with a null path. */
typedef struct WEBRIN_ACCESS {
  const char* sPath;         /* path prefix */
  const char* sRealm;        /* null: "Enter login data:" */
  const char* sCredentials;  /* Basic: "user:password"; Digest: the user name; null: public */
  const char* sHA1;          /* Digest: lower-case hex MD5 of "user:realm:password" */
} WEBRIN_ACCESS;

typedef struct WEBRIN_VFILE {
  const char*        sPath;  /* null ends the table */
  WEBRIN_VFILE_FUNC* pfFunc;
} WEBRIN_VFILE;

typedef struct WEBRIN_APP_TABLES {
  const WEBRIN_CGI*    paCGI;      /* may be null */
  const WEBRIN_ACCESS* paAccess;   /* may be null */
  WEBRIN_PARAM_FUNC*   pfParam;    /* form parameters no CGI function takes; may be null */
  const WEBRIN_VFILE*  paVFiles;   /* may be null */
} WEBRIN_APP_TABLES;

/* Digest nonce: writes the nonce text for a request whose path pAccess
 * covers (pAccess null: no row covers it, write nothing); returns its length. */
typedef struct WEBRIN_NONCE_API {
  int (*pfWriteNonce)(const WEBRIN_ACCESS* pAccess, const char* sPath, char* pBuf, int BufSize);
} WEBRIN_NONCE_API;

/* The per-connection set-up record (filled by WEBRIN_ConfigInit). */
typedef struct WEBRIN_SETUP {
  const WEBRIN_IO_API*     pIO;
  const WEBRIN_MEM_API*    pMem;
  const WEBRIN_FS_API*     pFS;
  const WEBRIN_APP_TABLES* pTables;
  const WEBRIN_NONCE_API*  pNonce;  /* set by WEBRIN_EnableDigestAuth; null: Basic */
} WEBRIN_SETUP;

/*********************************************************************
 * Hooks and lists of the configuration
 */
/* Request info handed to the per-request hook. Stamps are DOS date-times (UTC). */
typedef struct WEBRIN_REQUEST_INFO {
  int                  IsCGI;         /* path is served by a virtual file */
  int                  IsHTM;         /* file is scanned for include tags, not cached */
  uint32_t             LastModified;  /* 0: no header */
  uint32_t             Expires;       /* 0: no header */
  const WEBRIN_FS_API* pFS;           /* file system for this request */
} WEBRIN_REQUEST_INFO;
typedef void WEBRIN_REQUEST_HOOK(const char* sPath, WEBRIN_REQUEST_INFO* pInfo);

typedef struct WEBRIN_REQUEST_START_HOOK {
  struct WEBRIN_REQUEST_START_HOOK* pNext;
  void (*pfHook)(const char* sPath, WEBRIN_OUTPUT* pOutput, const char* sMethod);
} WEBRIN_REQUEST_START_HOOK;

typedef struct WEBRIN_PRE_OUTPUT_HOOK {
  struct WEBRIN_PRE_OUTPUT_HOOK* pNext;
  int (*pfHook)(WEBRIN_OUTPUT* pOutput);  /* 1: the hook took the request */
} WEBRIN_PRE_OUTPUT_HOOK;

/* Events: 0 before a request, 1 after its request line, 2 after its headers,
 * 3 after a successful authorization, 4 after the request. */
typedef struct WEBRIN_EVENT_HOOK {
  struct WEBRIN_EVENT_HOOK* pNext;
  void (*pfHook)(WEBRIN_OUTPUT* pOutput, int Event);
} WEBRIN_EVENT_HOOK;

/* Pre-compressed variants: row i is bit i of a request's encoding bits. */
typedef struct WEBRIN_ENCODING {
  const char* sName;      /* "gzip"; null ends the table (at most 8 rows) */
  const char* sAddition;  /* ".gz" */
  int         Replace;    /* replace the path's last character by the addition's first */
} WEBRIN_ENCODING;

typedef struct WEBRIN_WEBSOCKET {
  const char* sPath;
  const char* sProtocol;  /* null: no protocol header needed */
  /* Turns the client's key into the accept text; returns its length (<= 28). */
  int  (*pfAcceptKey)(const char* sKey, char* pAccept, int AcceptSize);
  /* Serves the session after the 101 answer, until it returns. */
  void (*pfSession)(WEBRIN_OUTPUT* pOutput, void* pUserContext, const struct WEBRIN_WEBSOCKET* pEntry);
} WEBRIN_WEBSOCKET;

/* Method handlers: the longest path (equal, or followed by "/") wins. */
typedef struct WEBRIN_METHOD_HANDLER {
  const char* sPath;
  const char* sMethod;  /* null: any method */
  /* The library drops a body afterwards; returns 0 to let the library end the response. */
  int (*pfHandler)(WEBRIN_OUTPUT* pOutput, const char* sMethod, const char* sAccept, const char* sContentType,
                   const char* sPath, uint32_t ContentLength);
} WEBRIN_METHOD_HANDLER;

typedef struct WEBRIN_PROVIDER {
  int  (*pfMatch)(const char* sPath, void** ppArg);  /* non-zero: this provider serves the path */
  void (*pfOutput)(WEBRIN_OUTPUT* pOutput, void* pArg, const char* sPath);
} WEBRIN_PROVIDER;

typedef struct WEBRIN_MIME {
  const char* sExt;   /* without the dot; null ends the list */
  const char* sType;
} WEBRIN_MIME;

/* Header handlers of one request: a header line that starts with sName
 * (ignoring case) goes to pfHandler, which returns WEBRIN_HEADER_AS_USUAL to
 * let the library treat the line as usual, 0 when it took the line, or -1 to
 * fail the request (the connection ends without an answer). */
#define WEBRIN_HEADER_AS_USUAL 2
typedef struct WEBRIN_HEADER_HANDLER {
  const char* sName;  /* "X-Token:"; null ends the list */
  int (*pfHandler)(WEBRIN_OUTPUT* pOutput, const char* sLine);
} WEBRIN_HEADER_HANDLER;

/* Error-page hook: writes the body itself unless it returns 3. */
typedef int WEBRIN_ERROR_PAGE_HOOK(WEBRIN_OUTPUT* pOutput, const char* sStatus, const char* sHTML, int Code);

typedef struct WEBRIN_CONFIG {
  uint32_t RecvBufSize;    /* 256 */
  uint32_t OutBufSize;     /* 1460 */
  uint32_t URIBufSize;     /* 64, at least 11 */
  uint32_t PrefixBufSize;  /* 12 */
  uint32_t ParamBufSize;   /* 256 */
  uint32_t TargetBufSize;  /* 512 */
  const char* sDocPrefix;  /* prefix of every file name; null: none */
  const WEBRIN_ENCODING*        paEncodings;      /* null ends; may be null */
  const WEBRIN_WEBSOCKET*       paWebSockets;     /* null path ends; may be null */
  const WEBRIN_METHOD_HANDLER*  paHandlers;       /* null path ends; may be null */
  const WEBRIN_PROVIDER*        paProviders;      /* null pfMatch ends; may be null */
  const WEBRIN_MIME*            paMimeTypes;      /* searched before the built-in table */
  WEBRIN_REQUEST_HOOK*          pfRequestHook;
  WEBRIN_REQUEST_START_HOOK*    pRequestStartHooks;
  WEBRIN_PRE_OUTPUT_HOOK*       pPreOutputHooks;
  WEBRIN_EVENT_HOOK*            pEventHooks;
  void (*pfRewriteURI)(char* sPath, uint32_t BufSize);  /* null: "/" becomes "/index.htm" */
  WEBRIN_ERROR_PAGE_HOOK*       pfErrorPageHook;
  const char* sCacheControl;   /* replaces "no-cache" */
  uint8_t NoAutoHeader;        /* send no automatic header before CGI output */
  uint8_t ProviderHeader;      /* always send the header before a provider's output */
} WEBRIN_CONFIG;

/*********************************************************************
 * Interfaces
 */
WEBRIN_CONFIG* WEBRIN_GetConfig(void);  /* the process-wide configuration */
/* Gives the buffer sizes still 0 their defaults and fills *pSetup. */
void WEBRIN_ConfigInit(WEBRIN_SETUP* pSetup, const WEBRIN_IO_API* pIO, const WEBRIN_MEM_API* pMem,
                       const WEBRIN_FS_API* pFS, const WEBRIN_APP_TABLES* pTables);
/* From now on connections served with pSetup check Digest, and every challenge
 * is Digest. The application has installed MD5 before
 * (CRYPTO_Init, CRYPTO_InstallAll). */
void WEBRIN_EnableDigestAuth(WEBRIN_SETUP* pSetup, const WEBRIN_NONCE_API* pNonce);
void WEBRIN_SetRequestHook(WEBRIN_REQUEST_HOOK* pfHook);
void WEBRIN_AddRequestStartHook(WEBRIN_REQUEST_START_HOOK* pEntry,
                                void (*pfHook)(const char* sPath, WEBRIN_OUTPUT* pOutput, const char* sMethod));
void WEBRIN_AddPreOutputHook(WEBRIN_PRE_OUTPUT_HOOK* pEntry, int (*pfHook)(WEBRIN_OUTPUT* pOutput));

/* Serve one connection until it ends: 0, 1 after a WebSocket session, -1
 * when it ended with an error. The Close form serves exactly one request. */
int WEBRIN_ProcessClient(const WEBRIN_SETUP* pSetup, void* pUserContext);
int WEBRIN_ProcessClientClose(const WEBRIN_SETUP* pSetup, void* pUserContext);
/* The 503 page on a connection that is not served. */
void WEBRIN_SendBusy(int (*pfSend)(const void* pData, int NumBytes, void* pUserContext),
                     int (*pfReceive)(void* pBuf, int NumBytes, void* pUserContext), void* pUserContext);

/* Output of CGI functions and virtual files. */
void  WEBRIN_SendString(WEBRIN_OUTPUT* pOutput, const char* s);
void  WEBRIN_SendData(WEBRIN_OUTPUT* pOutput, const void* pData, uint32_t NumBytes);
void  WEBRIN_Printf(WEBRIN_OUTPUT* pOutput, const char* sFormat, ...);
/* Writes the response header now (null status: "HTTP/1.1 200 OK", null type:
 * from the path). KeepOpen: the response has no known length. */
void  WEBRIN_SendHeader(WEBRIN_OUTPUT* pOutput, const char* sStatus, const char* sType, int KeepOpen);
/* Sends what is collected: -1 connection failed, 1 closes after this response, else 0. */
int   WEBRIN_FlushAndCheck(WEBRIN_OUTPUT* pOutput);
void* WEBRIN_GetAppContext(WEBRIN_OUTPUT* pOutput);
/* The header handlers of the request being served (set from a request-start
 * hook; the list lives until the request ends, null: none). A request that a
 * method handler or a dynamic provider takes passes no line to them. */
void  WEBRIN_SetHeaderHandlers(WEBRIN_OUTPUT* pOutput, const WEBRIN_HEADER_HANDLER* paHandlers);
/* An extra header text for this response (must live until it is sent). */
void  WEBRIN_SetExtraHeader(WEBRIN_OUTPUT* pOutput, const char* sText);
void  WEBRIN_SendErrorPage(WEBRIN_OUTPUT* pOutput, const char* sStatus, const char* sHTML,
                           const WEBRIN_ACCESS* pAccess, int Code);

/* Helpers (also used by the application). */
const char* WEBRIN_GetMimeType(const char* sName);  /* null when none */
/* The standard HTTP date "Thu, 01 Jan 2099 00:00:00 GMT" of a DOS date-time; 29 characters. */
void     WEBRIN_FormatDate(uint32_t DosTime, char* pBuf /* >= 30 */);
uint32_t WEBRIN_MakeDosTime(int Year, int Month, int Day, int Hour, int Minute, int Second);
uint32_t WEBRIN_GetDosTimeUTC(void);
/* URL decoding in place-safe form: returns the decoded length (a NUL may be inside). */
int WEBRIN_URLDecode(const char* sIn, char* pOut, int OutSize);
/* URL encoding; stops when the buffer is full; returns the length. */
int WEBRIN_URLEncode(const void* pIn, int InLen, char* pOut, int OutSize);

#ifdef __cplusplus
}
#endif

#endif
