/*
 * WEBRIN internals: the connection block and the helpers the files of the
 * module share. One allocation holds the connection record and all its
 * buffers; nothing here is shared between connections.
 */
#ifndef WEBRIN_INTERNAL_H
#define WEBRIN_INTERNAL_H

#include "WEBRIN.h"

typedef struct WEBRIN_CONNECTION WEBRIN_CONNECTION;

struct WEBRIN_OUTPUT {
  WEBRIN_CONNECTION* pConn;
  char*       pBuffer;        /* collected bytes: header text first, then content */
  char*       pSendBuf;       /* one send is assembled here in chunk mode */
  uint32_t    Capacity;
  uint32_t    NumBytes;       /* bytes held */
  uint32_t    HeaderBytes;    /* of them, raw header bytes at the start */
  int         HeaderSent;
  int         ChunkMode;
  int32_t     ContentLength;  /* -1 unknown */
  const char* sExtraHeader;
  const WEBRIN_HEADER_HANDLER* paHeaderHandlers;  /* of this request; null: none */
  char*       pParam;         /* parameter buffer */
  uint32_t    ParamLen;
  int         Failed;
};

#define WEBRIN_MAX_METHOD 8   /* 7 characters and the NUL */
#define WEBRIN_WS_KEY_SIZE 25
#define WEBRIN_AUTH_SIZE 384  /* an Authorization value is kept up to this size */

struct WEBRIN_CONNECTION {
  const WEBRIN_SETUP*  pSetup;
  const WEBRIN_CONFIG* pConfig;
  void*                pUserContext;
  /* receive buffer */
  char*    pRecv;
  uint32_t RecvCap;
  uint32_t RecvHeld;  /* bytes in [RecvPos, RecvPos + RecvHeld) */
  uint32_t RecvPos;
  WEBRIN_OUTPUT Out;
  int  HttpVersion;   /* 100 or 110 */
  int  CloseAfter;
  int  ParseError;
  char acMethod[WEBRIN_MAX_METHOD];
  int  MethodKnown;
  char* pURI;          /* path without the query */
  uint32_t URICap;
  char* pPath;         /* document-root-prefixed path */
  uint32_t PathCap;
  char* pTarget;       /* the whole target with its query */
  uint32_t TargetCap;
  WEBRIN_REQUEST_INFO Info;
  uint32_t EncodingBits;
  int      EncodingUsed;  /* row whose variant was opened, -1 none */
  char acWSKey[WEBRIN_WS_KEY_SIZE];
  char acAuth[WEBRIN_AUTH_SIZE];  /* the Authorization value, "" when none */
  int  HasAuth;
  uint32_t ContentLength;
  int  BodyURLEncoded;
  char* pLine;         /* the current line, NUL-terminated (RecvCap + 1 bytes) */
  char  acAccept[64];  /* "Accept:" of a handler request */
  char  acContentType[64];
  /* WebSocket request state */
  int   IsWebSocket;
  uint32_t WSBits;
  const WEBRIN_WEBSOCKET* pWSEntry;
  const WEBRIN_METHOD_HANDLER* pHandler;
  const WEBRIN_PROVIDER* pProvider;
  void* pProviderArg;
};

#define WEBRIN_WS_CONNECTION 1u
#define WEBRIN_WS_UPGRADE    2u
#define WEBRIN_WS_VERSION    4u
#define WEBRIN_WS_KEY        8u
#define WEBRIN_WS_PROTOCOL   16u

/* Output (WEBRIN_Output.cpp) */
void WEBRIN__OutRaw(WEBRIN_OUTPUT* pOut, const void* pData, uint32_t NumBytes);  /* header bytes */
void WEBRIN__OutRawString(WEBRIN_OUTPUT* pOut, const char* s);
void WEBRIN__Flush(WEBRIN_OUTPUT* pOut);
void WEBRIN__EnsureHeader(WEBRIN_OUTPUT* pOut);
void WEBRIN__EndResponse(WEBRIN_OUTPUT* pOut);
int  WEBRIN__SendAll(WEBRIN_CONNECTION* pConn, const void* pData, uint32_t NumBytes);

/* Error pages (WEBRIN_ErrorPages.cpp) */
void WEBRIN__Send401(WEBRIN_CONNECTION* pConn, const WEBRIN_ACCESS* pAccess);
void WEBRIN__Send404(WEBRIN_CONNECTION* pConn);
void WEBRIN__Send500(WEBRIN_CONNECTION* pConn);
void WEBRIN__Send501(WEBRIN_CONNECTION* pConn);

/* Forms and CGI (WEBRIN_Form.cpp) */
int  WEBRIN__CallCGI(WEBRIN_CONNECTION* pConn, const char* sName, uint32_t NameLen, const char* sParam);
void WEBRIN__ParseForm(WEBRIN_CONNECTION* pConn, const char* pText, uint32_t Len, int Decode);

/* Files (WEBRIN_Files.cpp) */
void WEBRIN__SendFile(WEBRIN_CONNECTION* pConn, const WEBRIN_FS_API* pFS, void* hFile, int Expand);
int  WEBRIN__PathIsSafe(const char* pPath, int Len);

/* Authorization (WEBRIN_Auth.cpp): the covering row, or null for a public path. */
const WEBRIN_ACCESS* WEBRIN__FindAccess(const WEBRIN_CONNECTION* pConn);
int  WEBRIN__CheckBasic(const WEBRIN_CONNECTION* pConn, const char* sValue);
int  WEBRIN__CheckDigest(const WEBRIN_CONNECTION* pConn, const char* sValue);
const WEBRIN_ACCESS* WEBRIN__NonceRow(const WEBRIN_CONNECTION* pConn);
int  WEBRIN__Base64Decode(const char* s, uint32_t Len, uint8_t* pOut, uint32_t OutMax);

/* WebSocket (WEBRIN_WebSocket.cpp) */
int  WEBRIN__IsWebSocketPath(const WEBRIN_CONNECTION* pConn);
int  WEBRIN__WebSocketHeader(WEBRIN_CONNECTION* pConn, const char* sLine);  /* 1 taken, 0 not, -1 refuses */
int  WEBRIN__WebSocketAnswer(WEBRIN_CONNECTION* pConn);                    /* 1 served, -1 refused */

/* Events */
void WEBRIN__Events(WEBRIN_CONNECTION* pConn, int Event);

/* Text helpers */
int  WEBRIN__StartsNoCase(const char* s, const char* sPrefix);
const char* WEBRIN__FindNoCase(const char* s, const char* sWord);
/* The value of a header line "Name: value" (blanks skipped), or null for another name. */
const char* WEBRIN__HeaderValue(const char* sLine, const char* sName);

#endif
