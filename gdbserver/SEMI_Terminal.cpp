/* SEMI_Terminal: the terminal channel, "SEMIThread". One client at a time
 * on the terminal port gets the greeting and then, while semihosting is on
 * or SWO capture runs, the output ring as soon as it is written; every byte
 * it types but Ctrl-C goes to the semihosting input ring. The client socket
 * is non-blocking: what it cannot take now stays in the send buffer and is
 * sent once it is writable again (the ring is not read meanwhile, so it
 * keeps the newest output); only an error or a closed connection ends the
 * client.
 *
 * The thread waits in the kernel on the client socket and on a wake that
 * every write into the ring and every change of the flags it watches (probe
 * open, semihosting, SWO capture) sets, once until the thread took it: so
 * output, typed bytes, a closed probe and output switched on are seen at
 * once, and an idle channel costs nothing but a check every kIdleMs. */
#include <atomic>
#include <cstring>
#include <mutex>

#include "FIFO.h"
#include "GDBSRV.h"
#include "LOG.h"
#include "OUT.h"
#include "SEMI.h"
#include "SYS.h"
#include "SYS_SOCKET.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kSendBufSize = 0x100000u;  /* the most taken from the ring in one cycle */
constexpr uint32_t kChunk = 4096u;            /* output converted at a time by the CR rule */
constexpr int kIdleMs = 100;                  /* the longest wait without news */

std::mutex _TermLock;                /* the output ring, its storage and the wake */
uint8_t* _pTermStorage = nullptr;
FIFO _TermFifo;
SYS_SOCKET_WAKE _Wake = {SYS_SOCKET_INVALID, 0};  /* made once, before the thread starts */
bool _WakePending = false;           /* set and not yet taken by the thread */

std::atomic<int32_t> _Listener{-1};
std::atomic<int32_t> _Client{-1};
SYS_HANDLE _hThread = nullptr;
std::atomic<bool> _Started{false};

/* Send buffer of the terminal thread (its own). */
uint8_t* _pSendBuf = nullptr;
uint32_t _SendPos = 0;
uint32_t _SendLen = 0;

void _CreateTermBufferLocked() {
  if (_pTermStorage == nullptr) {
    _pTermStorage = static_cast<uint8_t*>(SYS_MEM_Alloc(SEMI_TERM_BUFFER_SIZE, "SEMI: Terminal output buffer"));
    if (_pTermStorage != nullptr) {
      FIFO_Init(&_TermFifo, _pTermStorage, (int32_t)SEMI_TERM_BUFFER_SIZE);
    }
  }
}

void _FreeTermBufferLocked() {
  if (_pTermStorage != nullptr) {
    SYS_MEM_Free(_pTermStorage);
    _pTermStorage = nullptr;
    FIFO_Init(&_TermFifo, nullptr, 0);
  }
}

void _CloseSocket(std::atomic<int32_t>* pSocket) {
  int32_t s = pSocket->exchange(-1);
  if (s >= 0) {
    SYS_SOCKET_Close(s);
  }
}

bool _OutputOn() { return TGT_IsSemihostingEnabled() || TGT_IsSWOStarted(); }

/* Under the terminal lock: wakes the thread unless a wake is pending. */
void _WakeLocked() {
  if (!_WakePending) {
    _WakePending = true;
    SYS_SOCKET_WakeSet(&_Wake);
  }
}

/* A flag the thread watches changed. */
void _OnFlagChange() {
  std::lock_guard<std::mutex> Guard(_TermLock);
  _WakeLocked();
}

/* Waits for the client (the Events; -1: no client) or the wake, kIdleMs at
 * most (1 ms without a wake): false on a socket error. A taken wake lets
 * the next one through. */
bool _Wait(int32_t s, int Events) {
  int r = SYS_SOCKET_WaitOrWake(s, Events, &_Wake, _Wake.Socket >= 0 ? kIdleMs : 1);
  if (r > 0 && (r & SYS_SOCKET_WOKEN) != 0) {
    std::lock_guard<std::mutex> Guard(_TermLock);
    _WakePending = false;
  }
  return r >= 0;
}

/* Sends what waits in the send buffer: false on an error or a closed
 * connection; a full socket keeps the rest. */
bool _Flush(int32_t s) {
  while (_SendPos < _SendLen) {
    int n = SYS_SOCKET_Send(s, _pSendBuf + _SendPos, (int)(_SendLen - _SendPos));
    if (n == SYS_SOCKET_ERR_WOULD_BLOCK) {
      return true;
    }
    if (n <= 0) {
      return false;
    }
    _SendPos += (uint32_t)n;
  }
  _SendPos = _SendLen = 0;
  return true;
}

/* Reads the client's bytes: false at Ctrl-C, a closed connection or an error. */
bool _ReadInput(int32_t s) {
  for (;;) {
    uint8_t b;
    int n = SYS_SOCKET_Receive(s, &b, 1);
    if (n == SYS_SOCKET_ERR_WOULD_BLOCK) {
      return true;
    }
    if (n <= 0 || b == 0x03) {
      return false;
    }
    SEMI_PutInputChar(b);
  }
}

/* One client from the accept to its end (steps 1 to 6); the caller closes. */
void _Serve() {
  GDBSRV_SETTINGS& St = *GDBSRV_GetSettings();
  int32_t l = SYS_SOCKET_Create();
  if (l < 0) {
    return;
  }
  _Listener.store(l);
  if (GDBSRV_IsExiting() ||
      SYS_SOCKET_Listen(l, St.LocalhostOnly ? 0x7F000001u : 0u, (int)St.TerminalPort, 1) != 0) {
    return;
  }
  int32_t c;
  for (;;) {
    if (GDBSRV_IsExiting() || SYS_THREAD_IsStopRequested()) {
      return;
    }
    c = SYS_SOCKET_Accept(l, 100);
    if (c >= 0) {
      break;
    }
    if (c != SYS_SOCKET_ERR_WOULD_BLOCK) {
      return;
    }
  }
  _Client.store(c);
  if (GDBSRV_IsExiting()) {
    return;
  }
  SYS_SOCKET_EnableKeepAlive(c);
  SYS_SOCKET_SetNonBlocking(c);
  while (!TGT_IsProbeOpen()) {
    if (GDBSRV_IsExiting() || SYS_THREAD_IsStopRequested()) {
      return;
    }
    SYS_Sleep(10);
  }
  _SendPos = 0;
  char* pEnd = UTIL_Snprintf(reinterpret_cast<char*>(_pSendBuf), kSendBufSize, "%s - Terminal output channel\r\n",
                             PROGINFO_GetFullName());
  _SendLen = (uint32_t)(pEnd - reinterpret_cast<char*>(_pSendBuf));
  if (!_Flush(c)) {
    return;
  }
  for (;;) {
    if (GDBSRV_IsExiting() || SYS_THREAD_IsStopRequested() || !TGT_IsProbeOpen()) {
      return;
    }
    if (!_OutputOn()) {
      if (!_Wait(-1, 0)) {
        SYS_Sleep(1);  /* no wake to wait on */
      }
      continue;
    }
    if (_SendLen == 0) {
      std::lock_guard<std::mutex> Guard(_TermLock);
      int n = FIFO_Read(&_TermFifo, _pSendBuf, (int)kSendBufSize);
      _SendLen = n > 0 ? (uint32_t)n : 0;
    }
    const bool Pending = _SendLen != 0;
    if (!_Flush(c) || !_ReadInput(c)) {
      return;
    }
    if (Pending && _SendLen == 0) {
      continue;  /* all sent: the ring may have been written meanwhile, its wake already taken */
    }
    if (!_Wait(c, _SendLen != 0 ? SYS_SOCKET_WAIT_READ | SYS_SOCKET_WAIT_WRITE : SYS_SOCKET_WAIT_READ)) {
      return;
    }
  }
}

void _TerminalThread() {
  _pSendBuf = static_cast<uint8_t*>(SYS_MEM_Alloc(kSendBufSize, "SEMI: Terminal send buffer"));
  while (_pSendBuf != nullptr && !GDBSRV_IsExiting() && !SYS_THREAD_IsStopRequested()) {
    _Serve();
    _SendPos = _SendLen = 0;
    _CloseSocket(&_Client);
    _CloseSocket(&_Listener);
    SYS_Sleep(10);
  }
  std::lock_guard<std::mutex> Guard(_TermLock);
  _FreeTermBufferLocked();
  SYS_MEM_Free(_pSendBuf);
  _pSendBuf = nullptr;
}

/* Into the ring under the terminal lock, CR rule optional. */
void _Write(const uint8_t* p, uint32_t n, bool AddCR) {
  if (p == nullptr || n == 0) {
    return;
  }
  std::lock_guard<std::mutex> Guard(_TermLock);
  if (_pTermStorage == nullptr) {
    return;
  }
  _WakeLocked();  /* the thread reads the ring only after taking the lock */
  if (!AddCR) {
    for (uint32_t Done = 0; Done < n;) {
      uint32_t Part = n - Done < 0x40000000u ? n - Done : 0x40000000u;
      FIFO_WriteOverwrite(&_TermFifo, p + Done, (int)Part);
      Done += Part;
    }
    return;
  }
  uint8_t ab[2 * kChunk];
  uint32_t Len = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r')) {
      ab[Len++] = '\r';
    }
    ab[Len++] = p[i];
    if (Len >= 2 * kChunk - 1) {
      FIFO_WriteOverwrite(&_TermFifo, ab, (int)Len);
      Len = 0;
    }
  }
  FIFO_WriteOverwrite(&_TermFifo, ab, (int)Len);
}

}  // namespace

void SEMI_OpenTerminalPort(void) {
  if (_Started.exchange(true)) {
    return;
  }
  {
    std::lock_guard<std::mutex> Guard(_TermLock);
    SYS_SOCKET_WakeCreate(&_Wake);  /* without it the thread checks every millisecond */
  }
  TGT_AddFlagListener(_OnFlagChange);
  _hThread = SYS_THREAD_CreateNoArg(_TerminalThread, nullptr, "SEMIThread");
  std::lock_guard<std::mutex> Guard(_TermLock);
  _CreateTermBufferLocked();
}

void SEMI_TermWrite(const void* pData, uint32_t NumBytes) {
  _Write(static_cast<const uint8_t*>(pData), NumBytes, true);
}

void SEMI_TermWriteRaw(const void* pData, uint32_t NumBytes) {
  _Write(static_cast<const uint8_t*>(pData), NumBytes, false);
}

void SEMI_StopTerminalThread(void) {
  if (_hThread == nullptr) {
    return;
  }
  {
    std::lock_guard<std::mutex> Guard(_TermLock);
    SYS_SOCKET_WakeSet(&_Wake);  /* out of its wait at once */
  }
  if (SYS_EVENT_Wait(_hThread, 100) != 0) {
    SYS_Sleep(20);
    SYS_THREAD_Terminate(_hThread, 0);
    static const char sLine[] = "SEMI thread did not close itself correctly.\n";
    LOG_Write(sLine, (int)sizeof(sLine) - 1, LOG_TYPE_MESSAGE);
    std::lock_guard<std::mutex> Guard(_TermLock);
    _FreeTermBufferLocked();  /* the thread takes the lock for each access and finds no ring */
  }
  SYS_CloseHandle(_hThread);
  _hThread = nullptr;
}

void SEMI_CloseTerminalListener(void) { _CloseSocket(&_Listener); }
void SEMI_CloseTerminalClient(void) { _CloseSocket(&_Client); }

int SEMI_TEST_ReadTermOutput(void* pBuffer, uint32_t NumBytes) {
  std::lock_guard<std::mutex> Guard(_TermLock);
  return FIFO_Read(&_TermFifo, pBuffer, (int)NumBytes);
}

void SEMI_TEST_CreateTermBuffer(void) {
  std::lock_guard<std::mutex> Guard(_TermLock);
  _CreateTermBufferLocked();
}
