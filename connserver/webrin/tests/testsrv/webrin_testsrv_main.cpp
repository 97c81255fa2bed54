/*
 * webrin_testsrv: Webrin over an in-memory copy of a folder, for the
 * library's tests (never installed). Each connection runs on a thread of
 * its own. Prints "PORT <n>" once it listens on 127.0.0.1.
 *
 *   webrin_testsrv <folder> [--digest] [--port N]
 *
 * CGI functions: Hello, Echo (its parameter in brackets), LastParam (the
 * last pair the parameter function got). Virtual files: /OpenCount.cgi
 * (opens of the file system so far), /form.cgi (the parameter buffer).
 * Access rows: /basic/ (Basic user:pw), /digest/ (Digest user/pw),
 * /long/ (a credential text of 31 bytes). Encoding row gzip/".gz".
 * WebSocket path /ws (accept key: SHA-1 and Base64 of the key and GUID).
 * Method handler /api (any method), dynamic provider for paths below /dyn/.
 * Header handlers on every request but those below /nohdr/: "X-Note:" is
 * kept for /note.cgi (and /nohdr/note.cgi), "X-Refuse:" fails the request,
 * "Content-Length:" is noted and left to the library.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "CRYPTO_MD5.h"
#include "CRYPTO_SHA.h"
#include "SYS_SOCKET.h"
#include "WEBRIN.h"

// Serves files from a map that main fills before it listens; later the map is only read, so
// connection threads share it without a lock. main then registers the callback tables and hands
// each accepted socket to a thread running WEBRIN_ProcessClient, which gets the socket as its
// context. What a request leaves behind for a later callback is kept per thread, hence per
// connection. The open counter is shared by the threads and therefore atomic.
static std::map<std::string, std::string> _Files;
static std::atomic<int> _NumOpens{0};
static thread_local std::string _LastParam;

// Keys are paths relative to the folder with a leading slash: the first call passes an empty
// Prefix, so a.htm in sub becomes "/sub/a.htm". A folder that cannot be opened adds nothing and
// reports nothing.
static void _Load(const std::string& Dir, const std::string& Prefix) {
  DIR* d = opendir(Dir.c_str());
  if (d == nullptr) return;
  while (struct dirent* e = readdir(d)) {
    std::string Name = e->d_name;
    if (Name == "." || Name == "..") continue;
    std::string Full = Dir + "/" + Name;
    struct stat st;
    if (stat(Full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      _Load(Full, Prefix + "/" + Name);
    } else if (FILE* f = fopen(Full.c_str(), "rb")) {
      std::string Data(static_cast<size_t>(st.st_size), '\0');
      size_t n = fread(&Data[0], 1, Data.size(), f);
      fclose(f);
      // A short read keeps just the bytes that arrived, not the zero padding.
      Data.resize(n);
      _Files[Prefix + "/" + Name] = Data;
    }
  }
  closedir(d);
}

// File system: exact names, handles point at the map's entries.
static void* _Open(const char* sName) {
  // Failed lookups count too, so the number shows attempts to open.
  _NumOpens++;
  auto it = _Files.find(sName);
  // Map nodes do not move, so the entry's address serves as the handle and _Close has nothing to
  // release.
  return it == _Files.end() ? nullptr : &*it;
}
static void _Close(void*) {}
static uint32_t _Read(void* h, void* pBuf, uint32_t Off, uint32_t n) {
  const std::string& s = static_cast<std::pair<const std::string, std::string>*>(h)->second;
  if (Off >= s.size()) return 0;
  // Subtracting from the size avoids an overflow of Off + n. With 10 bytes, Off 8 and n 5, 2 bytes
  // are returned.
  if (n > s.size() - Off) n = static_cast<uint32_t>(s.size() - Off);
  memcpy(pBuf, s.data() + Off, n);
  return n;
}
static uint32_t _Size(void* h) {
  return static_cast<uint32_t>(static_cast<std::pair<const std::string, std::string>*>(h)->second.size());
}
static void _ForEach(const char* sPrefix, void (*pf)(const char*, void*), void* p) {
  for (auto& f : _Files) {
    if (f.first.compare(0, strlen(sPrefix), sPrefix) == 0) pf(f.first.c_str(), p);
  }
}
static void _Name(void* h, char* pBuf, uint32_t Size) {
  const std::string& s = static_cast<std::pair<const std::string, std::string>*>(h)->first;
  // Skips the leading slash that _Load puts on every key, so "/sub/a.htm" is reported as
  // "sub/a.htm".
  snprintf(pBuf, Size, "%s", s.c_str() + 1);
}

// The context pointer is the socket number itself, cast in main, and must never be dereferenced.
static int _Send(const void* p, int n, void* pCtx) {
  return SYS_SOCKET_Send(static_cast<SYS_SOCKET>(reinterpret_cast<intptr_t>(pCtx)), p, n);
}
static int _Receive(void* p, int n, void* pCtx) {
  return SYS_SOCKET_Receive(static_cast<SYS_SOCKET>(reinterpret_cast<intptr_t>(pCtx)), p, n);
}
static void* _Alloc(uint32_t n) {
  return malloc(n);
}

static void _Hello(WEBRIN_OUTPUT* pOut, const char*) {
  WEBRIN_SendString(pOut, "Hello from CGI");
}
static void _Echo(WEBRIN_OUTPUT* pOut, const char* sParam) {
  WEBRIN_Printf(pOut, "[Echo=%s]", sParam ? sParam : "(none)");
}
static void _ShowLastParam(WEBRIN_OUTPUT* pOut, const char*) {
  WEBRIN_Printf(pOut, "[Param %s]", _LastParam.c_str());
}
// Each pair replaces the one before. The text is not reset between requests, so it can still be
// read by a later request on the same connection.
static void _OnParam(WEBRIN_OUTPUT*, const char* sName, const char* sValue) {
  _LastParam = std::string(sName) + "=" + sValue;
}
static void _OpenCount(WEBRIN_OUTPUT* pOut, const char*) {
  WEBRIN_Printf(pOut, "%d", _NumOpens.load());
}
static void _FormFile(WEBRIN_OUTPUT* pOut, const char* sParam) {
  WEBRIN_Printf(pOut, "param=%s", sParam ? sParam : "(none)");
}

static thread_local std::string _Note, _NotedLength;
static void _NoteFile(WEBRIN_OUTPUT* pOut, const char* sParam) {
  WEBRIN_Printf(pOut, "note=%s length=%s param=%s", _Note.c_str(), _NotedLength.c_str(), sParam ? sParam : "");
}
static const char* _HeaderValue(const char* sLine) {
  // The line must hold a colon; every name in _aHeaderHandlers ends with one.
  const char* v = strchr(sLine, ':') + 1;
  while (*v == ' ') ++v;
  return v;
}
static int _OnNote(WEBRIN_OUTPUT*, const char* sLine) {
  _Note = _HeaderValue(sLine);
  return 0;
}
static int _OnRefuse(WEBRIN_OUTPUT*, const char*) {
  return -1;
}
static int _OnLength(WEBRIN_OUTPUT*, const char* sLine) {
  _NotedLength = _HeaderValue(sLine);
  return WEBRIN_HEADER_AS_USUAL;
}
static const WEBRIN_HEADER_HANDLER _aHeaderHandlers[] = {
  {"X-Note:", _OnNote}, {"X-Refuse:", _OnRefuse}, {"Content-Length:", _OnLength}, {nullptr, nullptr},
};
// Clears the notes first, since a thread may serve several requests and would otherwise show
// values of an earlier one. Below /nohdr/ no handlers are set, so the notes stay "(none)".
static void _RequestStart(const char* sPath, WEBRIN_OUTPUT* pOut, const char*) {
  _Note = "(none)";
  _NotedLength = "(none)";
  if (strncmp(sPath, "/nohdr/", 7) != 0) WEBRIN_SetHeaderHandlers(pOut, _aHeaderHandlers);
}

static const WEBRIN_CGI _aCGI[] = {
  {"Hello", _Hello, nullptr}, {"Echo", _Echo, nullptr}, {"LastParam", _ShowLastParam, nullptr}, {nullptr, nullptr, nullptr},
};
static const WEBRIN_VFILE _aVFiles[] = {{"/OpenCount.cgi", _OpenCount}, {"form.cgi", _FormFile},
                                        {"/note.cgi", _NoteFile},           {"/nohdr/note.cgi", _NoteFile},
                                        {nullptr, nullptr}};
// 32 hex digits and the NUL. The access row below points here, and main fills the array before any
// connection thread starts.
static char _acDigestHA1[33];
static WEBRIN_ACCESS _aAccess[] = {
  {"/basic/", "BasicRealm", "user:pw", nullptr},
  {"/digest/", "DigestRealm", "user", _acDigestHA1},
  {"/long/", nullptr, "user:abcdefghijklmnopqrstuvwxyz", nullptr},
  {nullptr, nullptr, nullptr, nullptr},
};

// pOut needs 2 * n + 1 bytes, 33 for an MD5 digest.
static void _Hex(const uint8_t* p, int n, char* pOut) {
  static const char ac[] = "0123456789abcdef";
  for (int i = 0; i < n; ++i) {
    pOut[2 * i] = ac[p[i] >> 4];
    pOut[2 * i + 1] = ac[p[i] & 15];
  }
  pOut[2 * n] = 0;
}

// The nonce is the MD5 of the row's path in hex, so a row gets the same text on each call and
// nothing has to be stored. Without a row, or with less than 33 bytes, it returns 0.
static int _WriteNonce(const WEBRIN_ACCESS* pAccess, const char*, char* pBuf, int Size) {
  if (pAccess == nullptr || Size < 33) return 0;
  uint8_t ab[16];
  CRYPTO_MD5_Calc(ab, 16, reinterpret_cast<const uint8_t*>(pAccess->sPath), static_cast<uint32_t>(strlen(pAccess->sPath)));
  _Hex(ab, 16, pBuf);
  return 32;
}

// Returns the length without writing a NUL; WEBRIN__WebSocketAnswer adds it. Twenty bytes make six
// full groups and one of two bytes, so the text is 28 characters with a single "=" at the end.
static int _AcceptKey(const char* sKey, char* pAccept, int Size) {
  static const char acB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s = std::string(sKey) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  uint8_t ab[21] = {0};
  CRYPTO_SHA1_Calc(ab, 20, reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size()));
  int n = 0;
  for (int i = 0; i < 20; i += 3) {
    uint32_t w = (uint32_t)ab[i] << 16 | (i + 1 < 20 ? (uint32_t)ab[i + 1] << 8 : 0) | (i + 2 < 20 ? ab[i + 2] : 0);
    // With Size 29 the last group passes, as 24 + 4 is below 29; with 28 it would fail.
    if (n + 4 >= Size) return -1;
    pAccept[n++] = acB64[(w >> 18) & 63];
    pAccept[n++] = acB64[(w >> 12) & 63];
    pAccept[n++] = i + 1 < 20 ? acB64[(w >> 6) & 63] : '=';
    pAccept[n++] = i + 2 < 20 ? acB64[w & 63] : '=';
  }
  return n;
}

// The length test keeps the suffix pointer inside short paths. CGI and HTM pages expire at once,
// while other files get a date in 2099 so that clients may cache them.
static void _RequestHook(const char* sPath, WEBRIN_REQUEST_INFO* pInfo) {
  size_t n = strlen(sPath);
  pInfo->IsCGI = n >= 4 && strcmp(sPath + n - 4, ".cgi") == 0;
  pInfo->IsHTM = n >= 4 && strcmp(sPath + n - 4, ".htm") == 0;
  uint32_t Now = WEBRIN_GetDosTimeUTC();
  pInfo->LastModified = Now;
  pInfo->Expires = pInfo->IsCGI || pInfo->IsHTM ? Now : WEBRIN_MakeDosTime(2099, 1, 1, 0, 0, 0);
}

// Reports its arguments back so that a test can see what the library passed. The body itself is
// not read, just its length.
static int _ApiHandler(WEBRIN_OUTPUT* pOut, const char* sMethod, const char* sAccept, const char*, const char* sPath,
                       uint32_t Len) {
  WEBRIN_SendHeader(pOut, nullptr, "text/plain", 0);
  WEBRIN_Printf(pOut, "handler %s %s accept=%s length=%u", sMethod, sPath, sAccept, Len);
  return 0;
}
static int _DynMatch(const char* sPath, void** ppArg) {
  *ppArg = const_cast<char*>("dyn");
  // The argument is set even without a match. _DynOutput prints it as a string and does not write
  // to it, which the const_cast depends on.
  return strncmp(sPath, "/dyn/", 5) == 0;
}
static void _DynOutput(WEBRIN_OUTPUT* pOut, void* pArg, const char* sPath) {
  WEBRIN_Printf(pOut, "provided %s for %s", static_cast<const char*>(pArg), sPath);
}
static const WEBRIN_METHOD_HANDLER _aHandlers[] = {{"/api", nullptr, _ApiHandler}, {nullptr, nullptr, nullptr}};
static const WEBRIN_PROVIDER _aProviders[] = {{_DynMatch, _DynOutput}, {nullptr, nullptr}};

static const WEBRIN_ENCODING _aEncodings[] = {{"gzip", ".gz", 0}, {nullptr, nullptr, 0}};
// With neither a protocol nor a session function, the row is picked by path alone and
// WEBRIN__WebSocketAnswer returns 1 right after the 101 header.
static const WEBRIN_WEBSOCKET _aWebSockets[] = {{"/ws", nullptr, _AcceptKey, nullptr}, {nullptr, nullptr, nullptr, nullptr}};

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: webrin_testsrv <folder> [--digest] [--port N]\n");
    return 2;
  }
  int Digest = 0;
  int Port = 0;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--digest") == 0) Digest = 1;
    // The inner ++i consumes the number; a final --port without one is ignored.
    if (strcmp(argv[i], "--port") == 0 && i + 1 < argc) Port = atoi(argv[++i]);
  }
  CRYPTO_Init();
  CRYPTO_InstallAll();  // MD5 for Digest
  _Load(argv[1], "");
  // Digest authentication keeps MD5(user:realm:password). User and realm must equal those of the
  // /digest/ row, or no client response would match.
  std::string Text = "user:DigestRealm:pw";
  uint8_t ab[16];
  CRYPTO_MD5_Calc(ab, 16, reinterpret_cast<const uint8_t*>(Text.data()), static_cast<uint32_t>(Text.size()));
  _Hex(ab, 16, _acDigestHA1);

  WEBRIN_CONFIG* pCfg = WEBRIN_GetConfig();
  pCfg->paEncodings = _aEncodings;
  pCfg->paWebSockets = _aWebSockets;
  pCfg->paHandlers = _aHandlers;
  pCfg->paProviders = _aProviders;
  WEBRIN_SetRequestHook(_RequestHook);
  // Static, like the setup and tables below, so that detached threads can use them independently
  // of main's stack frame.
  static WEBRIN_REQUEST_START_HOOK Start;
  WEBRIN_AddRequestStartHook(&Start, _RequestStart);
  static const WEBRIN_IO_API IO = {_Send, _Receive};
  static const WEBRIN_MEM_API Mem = {_Alloc, free};
  static const WEBRIN_FS_API FS = {_Open, _Close, _Read, _Size, _ForEach, _Name};
  static const WEBRIN_APP_TABLES Tables = {_aCGI, _aAccess, _OnParam, _aVFiles};
  static WEBRIN_SETUP Setup;
  WEBRIN_ConfigInit(&Setup, &IO, &Mem, &FS, &Tables);
  static const WEBRIN_NONCE_API Nonce = {_WriteNonce};
  if (Digest) WEBRIN_EnableDigestAuth(&Setup, &Nonce);

  SYS_SOCKET Listener = SYS_SOCKET_Create();
  if (Listener < 0 || SYS_SOCKET_Listen(Listener, 0x7F000001u, Port, 64) < 0) {
    fprintf(stderr, "webrin_testsrv: cannot listen\n");
    return 1;
  }
  struct sockaddr_in Addr;
  int Len = sizeof(Addr);
  // Reads back the bound port, which is needed when Port was 0 and the system chose one.
  WS2_getsockname(Listener, reinterpret_cast<struct sockaddr*>(&Addr), &Len);
  printf("PORT %d\n", ntohs(Addr.sin_port));
  // Output to a pipe is buffered, so without the flush a waiting parent process would not see the
  // port.
  fflush(stdout);
  for (;;) {
    SYS_SOCKET s = SYS_SOCKET_Accept(Listener, -1);
    // -2 is the one negative result that tries again; the others end the server.
    if (s == -2) continue;
    if (s < 0) break;
    // The socket is captured by value because s ends with this pass of the loop. The thread owns
    // it from here and closes it once the client has been served.
    std::thread([s] {
      WEBRIN_ProcessClient(&Setup, reinterpret_cast<void*>(static_cast<intptr_t>(s)));
      SYS_SOCKET_Close(s);
    }).detach();
  }
  return 0;
}
