/* SWO_Threads: "ThreadSWOFetch" (probe -> SWO buffer and ITM output) and
 * "ThreadSWORaw" (SWO buffer -> one client of the SWO port).
 *
 * The fetch thread reads every 10 ms while capture is on and the probe is
 * open; while capture is off it waits until one of the flags it watches
 * changes (or kIdleMs passed), so an idle connection does not wake it a
 * hundred times a second. When the probe closes it frees its buffers and
 * waits for the next probe connection, so capture works again after the
 * server restarted.
 * The raw port takes what the buffer holds under the SWO lock and sends it
 * after releasing the lock: a client that stops reading blocks only its own
 * send, never the capture, the terminal's ITM output or the SWO queries.
 * Its sockets are closed by this thread; SWO_CloseSockets only shuts them
 * down (under the socket lock, so never after their close) to wake it. */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "GDBSRV.h"
#include "LOG.h"
#include "SWO.h"
#include "SWO_Internal.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "SYS_SOCKET.h"
#include "TGT.h"

namespace {

constexpr int kIdleMs = 100;          /* the longest wait of the idle fetch thread */

SYS_HANDLE _hFetch = nullptr;
SYS_HANDLE _hRaw = nullptr;
std::atomic<bool> _Started{false};

std::mutex _SockLock;                 /* shut-down against close */
std::atomic<int32_t> _RawListener{-1};
std::atomic<int32_t> _RawClient{-1};

std::mutex _FlagLock;                 /* a change of a watched flag, for the fetch thread */
std::condition_variable _FlagCond;
bool _FlagChanged = false;

bool _Exiting() { return GDBSRV_IsExiting() != 0; }

/* The probe-open, semihosting or SWO capture flag changed, or the threads stop. */
void _OnFlagChange() {
  {
    std::lock_guard<std::mutex> Guard(_FlagLock);
    _FlagChanged = true;
  }
  _FlagCond.notify_all();
}

/* Waits up to kIdleMs for the next flag change (one that came since the
 * last wait ends it at once). */
void _WaitFlagChange() {
  std::unique_lock<std::mutex> Lock(_FlagLock);
  _FlagCond.wait_for(Lock, std::chrono::milliseconds(kIdleMs), [] { return _FlagChanged; });
  _FlagChanged = false;
}

/* Sleeps in 10 ms steps until the probe is open: false at the exit flag. */
bool _WaitProbeOpen() {
  while (!TGT_IsProbeOpen()) {
    if (_Exiting()) {
      return false;
    }
    SYS_Sleep(10);
  }
  return !_Exiting();
}

/* One fetch cycle: reads what the probe has (up to the free room of the
 * work buffer), appends it to the SWO buffer and walks the complete ITM
 * packets; the unfinished rest moves to the start. False when a buffer
 * cannot be allocated. */
bool _FetchOnce(uint8_t** ppWork, uint32_t* pHave) {
  if (*ppWork == nullptr) {
    *ppWork = static_cast<uint8_t*>(SYS_MEM_Alloc(SWO_WORK_BYTES, "SWO work buffer"));
    if (*ppWork == nullptr) {
      return false;
    }
    *pHave = 0;
  }
  if (!SWO_EnsureBuffer()) {
    return false;
  }
  uint8_t* pWork = *ppWork;
  int n = TGT_SWORead(pWork + *pHave, SWO_WORK_BYTES - *pHave);
  if (n <= 0) {
    return true;
  }
  SWO_Lock();
  SWO_Append(pWork + *pHave, (uint32_t)n);
  uint32_t Have = *pHave + (uint32_t)n;
  uint32_t Used = SWO_ConsumeITMPackets(pWork, Have);
  std::memmove(pWork, pWork + Used, Have - Used);
  *pHave = Have - Used;
  SWO_Unlock();
  return true;
}

uint32_t _FetchThread(void*) {
  uint8_t* pWork = nullptr;
  uint32_t Have = 0;
  while (_WaitProbeOpen()) {
    while (TGT_IsProbeOpen() && !_Exiting()) {
      if (TGT_IsSWOStarted()) {
        _FetchOnce(&pWork, &Have);  /* a failed allocation pauses until the next cycle */
        SYS_Sleep(10);
      } else {
        _WaitFlagChange();
      }
    }
    SYS_MEM_Free(pWork);
    pWork = nullptr;
    Have = 0;
    SWO_FreeBuffer();
  }
  SYS_MEM_Free(pWork);
  SWO_FreeBuffer();
  return 0;
}

/* Sends every byte (a blocking socket may take a block in parts): false on
 * an error or a closed connection. */
bool _SendAll(SYS_SOCKET s, const uint8_t* p, int n) {
  while (n > 0) {
    int r = SYS_SOCKET_Send(s, p, n);
    if (r <= 0) {
      return false;
    }
    p += r;
    n -= r;
  }
  return true;
}

/* Serves one client until the probe closes, the client goes or the server
 * ends. */
void _ServeClient(SYS_SOCKET c, uint8_t* pSend) {
  if (!_WaitProbeOpen()) {
    return;
  }
  while (TGT_IsProbeOpen() && !_Exiting()) {
    int w = SYS_SOCKET_WaitReadable(c, 10);  /* the 10 ms cycle, in the kernel */
    if (w < 0) {
      return;
    }
    if (w > 0) {
      uint8_t abDrop[256];
      int r = SYS_SOCKET_Receive(c, abDrop, sizeof(abDrop));
      if (r == 0 || r == SYS_SOCKET_ERR_GENERAL || r == SYS_SOCKET_ERR_RESET) {
        return;  /* closed or reset */
      }
    }
    int n = SWO_Read(pSend, SWO_RAW_SEND_BYTES);
    if (n > 0 && !_SendAll(c, pSend, n)) {
      return;
    }
  }
}

void _CloseSocket(std::atomic<int32_t>* pSocket) {
  int32_t s;
  {
    std::lock_guard<std::mutex> Guard(_SockLock);
    s = pSocket->exchange(-1);
  }
  SYS_SOCKET_Close(s);
}

uint32_t _RawThread(void*) {
  uint8_t* pSend = nullptr;
  while (!_Exiting()) {
    GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
    SYS_SOCKET l = SYS_SOCKET_Create();
    _RawListener.store(l);
    if (l >= 0 && SYS_SOCKET_Listen(l, S.LocalhostOnly ? 0x7F000001u : 0u, (int)S.SWOPort, 1) == 0) {
      SYS_SOCKET c = -2;
      while (!_Exiting() && c < 0) {
        c = SYS_SOCKET_Accept(l, 100);
        if (c == SYS_SOCKET_ERR_GENERAL) {
          break;
        }
      }
      if (c >= 0) {
        _RawClient.store(c);
        if (_Exiting()) {
          /* the shut-down may have missed it */
        } else {
          static const char sLine[] = "SWOThread: GDB client connected";
          LOG_Write(sLine, (int)sizeof(sLine) - 1, LOG_TYPE_MESSAGE);
          SYS_SOCKET_EnableKeepAlive(c);
          if (pSend == nullptr) {
            pSend = static_cast<uint8_t*>(SYS_MEM_Alloc(SWO_RAW_SEND_BYTES, "SWO raw send buffer"));
          }
          if (pSend != nullptr) {
            _ServeClient(c, pSend);
          }
        }
      }
    }
    _CloseSocket(&_RawClient);
    _CloseSocket(&_RawListener);
    SYS_Sleep(10);
  }
  SYS_MEM_Free(pSend);
  return 0;
}

void _StopThread(SYS_HANDLE* phThread) {
  if (*phThread == nullptr) {
    return;
  }
  if (SYS_EVENT_Wait(*phThread, 100) != 0) {
    SYS_Sleep(20);
    SYS_THREAD_Terminate(*phThread, 0);
  }
  SYS_CloseHandle(*phThread);
  *phThread = nullptr;
}

}  // namespace

int SWO_StartThreads(void) {
  if (_Started.exchange(true)) {
    return 0;
  }
  TGT_AddFlagListener(_OnFlagChange);
  _hFetch = SYS_THREAD_Create(_FetchThread, nullptr, nullptr, "ThreadSWOFetch", 0);
  _hRaw = SYS_THREAD_Create(_RawThread, nullptr, nullptr, "ThreadSWORaw", 0);
  return (_hFetch != nullptr && _hRaw != nullptr) ? 0 : -1;
}

void SWO_CloseSockets(void) {
  std::lock_guard<std::mutex> Guard(_SockLock);
  for (std::atomic<int32_t>* p : {&_RawClient, &_RawListener}) {
    int32_t s = p->load();
    if (s >= 0) {
      WS2_shutdown(s, SHUT_RDWR);
    }
  }
}

void SWO_StopThreads(void) {
  _OnFlagChange();  /* the idle fetch thread sees the exit flag at once */
  _StopThread(&_hFetch);
  _StopThread(&_hRaw);
}
