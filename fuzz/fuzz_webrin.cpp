// Webrin over an in-memory connection: the input is what a client sends,
// received in pieces whose sizes come from the first byte; the answer is
// dropped. The first byte also chooses Basic or Digest authorization.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "CRYPTO.h"
#include "WEBRIN.h"

namespace {

// One client's unread input. Receive advances p and lowers n together, so p + n stays at the end
// of the fuzzer's bytes.
struct Peer {
  const uint8_t* p;
  size_t n;
  // Largest count handed over per call, 1 to 128. It is never 0, so Receive returns 0 only when
  // the input is used up or no room is offered.
  size_t Piece;
};

struct File {
  const char* sName;
  const char* sData;
};

// The page holds a known CGI name, an unknown one with a parameter, and a directive cut off by the
// end of the file. Lengths come from strlen, so contents must not hold a NUL.
const File aFiles[] = {
  {"/index.htm", "<p><!--#exec cgi=\"Hello\"--> <!--#exec cgi=\"Nope?x\"--> <!--#exec cgi=\"Hello"},
  {"/a.js", "var a = 1;"},
  {"/a.js.gz", "\x1f\x8b"},
  {"/basic/x.txt", "b"},
};

// The handle is a pointer into the static table, so Close has nothing to release and Read and Size
// can cast it back.
void* Open(const char* s) {
  for (const File& f : aFiles) {
    if (strcmp(f.sName, s) == 0) return const_cast<File*>(&f);
  }
  return nullptr;
}
void Close(void*) {}
uint32_t Read(void* h, void* pBuf, uint32_t Off, uint32_t n) {
  const char* s = static_cast<File*>(h)->sData;
  uint32_t Len = static_cast<uint32_t>(strlen(s));
  // Tested before the subtraction below, which would otherwise wrap for an offset past the end.
  if (Off >= Len) return 0;
  if (n > Len - Off) n = Len - Off;
  memcpy(pBuf, s + Off, n);
  return n;
}
uint32_t Size(void* h) {
  return static_cast<uint32_t>(strlen(static_cast<File*>(h)->sData));
}
// Claims the full length was sent, so output never comes up short.
int Send(const void*, int n, void*) {
  return n;
}
// Hands over the smallest of n, Piece and what is left. With Piece 3, seven bytes arrive as 3, 3
// and 1, then 0.
int Receive(void* pBuf, int n, void* pCtx) {
  Peer* p = static_cast<Peer*>(pCtx);
  size_t k = p->n < p->Piece ? p->n : p->Piece;
  if (k > static_cast<size_t>(n)) k = static_cast<size_t>(n);
  if (k == 0) return 0;
  memcpy(pBuf, p->p, k);
  p->p += k;
  p->n -= k;
  return static_cast<int>(k);
}
void* Alloc(uint32_t n) {
  return malloc(n);
}

void Hello(WEBRIN_OUTPUT* pOut, const char* sParam) {
  WEBRIN_Printf(pOut, "hello %s", sParam ? sParam : "");
}
int Default(WEBRIN_OUTPUT* pOut, const char* sName, const char*) {
  WEBRIN_Printf(pOut, "Unknown CGI: %s", sName);
  return 0;
}
void VFile(WEBRIN_OUTPUT* pOut, const char* sParam) {
  WEBRIN_SendString(pOut, sParam);
  WEBRIN_FlushAndCheck(pOut);
}
void Param(WEBRIN_OUTPUT*, const char*, const char*) {}
// A constant nonce keeps runs repeatable, so the same input gives the same result.
int Nonce(const WEBRIN_ACCESS* pAccess, const char*, char* pBuf, int Size) {
  if (pAccess == nullptr || Size < 5) return 0;
  memcpy(pBuf, "abcd", 4);
  return 4;
}
int AcceptKey(const char* sKey, char* pAccept, int Size) {
  int n = static_cast<int>(strlen(sKey));
  if (n >= Size) n = Size - 1;
  memcpy(pAccept, sKey, static_cast<size_t>(n));
  return n;
}
// The length test keeps the suffix pointer from falling before the start of a path shorter than
// four characters.
void RequestHook(const char* sPath, WEBRIN_REQUEST_INFO* pInfo) {
  size_t n = strlen(sPath);
  pInfo->IsCGI = n >= 4 && strcmp(sPath + n - 4, ".cgi") == 0;
  pInfo->IsHTM = n >= 4 && strcmp(sPath + n - 4, ".htm") == 0;
}

const WEBRIN_CGI aCGI[] = {{"Hello", Hello, nullptr}, {nullptr, nullptr, Default}};
const WEBRIN_VFILE aVFiles[] = {{"/v.cgi", VFile}, {nullptr, nullptr}};
const WEBRIN_ACCESS aAccess[] = {
  {"/basic/", "R", "user:pw", nullptr},
  {"/digest/", nullptr, "user", "0123456789abcdef0123456789abcdef"},
  {"/open/", nullptr, nullptr, nullptr},
  {nullptr, nullptr, nullptr, nullptr},
};
const WEBRIN_ENCODING aEnc[] = {{"gzip", ".gz", 0}, {"br", "b", 1}, {nullptr, nullptr, 0}};
const WEBRIN_WEBSOCKET aWS[] = {{"/ws", nullptr, AcceptKey, nullptr}, {"/ws", "chat", AcceptKey, nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};
const WEBRIN_IO_API IO = {Send, Receive};
const WEBRIN_MEM_API Mem = {Alloc, free};
const WEBRIN_FS_API FS = {Open, Close, Read, Size, nullptr, nullptr};
const WEBRIN_APP_TABLES Tables = {aCGI, aAccess, Param, aVFiles};
const WEBRIN_NONCE_API NonceAPI = {Nonce};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  static WEBRIN_SETUP Basic, Digest;
  static bool Ready = false;
  // Set-up runs once per process; both configurations are static and serve every later input.
  if (!Ready) {
    CRYPTO_Init();
    CRYPTO_InstallAll();
    WEBRIN_CONFIG* pCfg = WEBRIN_GetConfig();
    pCfg->paEncodings = aEnc;
    pCfg->paWebSockets = aWS;
    WEBRIN_SetRequestHook(RequestHook);
    WEBRIN_ConfigInit(&Basic, &IO, &Mem, &FS, &Tables);
    WEBRIN_ConfigInit(&Digest, &IO, &Mem, &FS, &Tables);
    WEBRIN_EnableDigestAuth(&Digest, &NonceAPI);
    Ready = true;
  }
  if (Size < 1) return 0;
  // A first byte of 0x85 gives pieces of up to 6 bytes and, by its top bit, the Digest set-up.
  Peer Client = {pData + 1, Size - 1, static_cast<size_t>(pData[0] & 0x7F) + 1};
  WEBRIN_ProcessClient(pData[0] & 0x80 ? &Digest : &Basic, &Client);
  return 0;
}
