/* QVIEW_JobRead: the read loop of channel 0 and the demultiplexer that
 * splits the stream into the 16 terminals. 0xFF and the next byte switch
 * the terminal ("0"-"9", "A"-"F"; any other byte leaves it as it is) and
 * are dropped. A switch byte that ends a read keeps the switch pending:
 * its digit, the first byte of the next read, is taken as the switch, not
 * as text. Each run of text is copied once: into a stack buffer up to
 * 2047 bytes, else into a heap buffer kept for the rest of the chunk. */
#include <stdlib.h>
#include <string.h>

#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"

namespace {

constexpr uint8_t kSwitch = 0xFF;
constexpr uint32_t kStackRun = 2047;

void _Switch(uint8_t c) {
  int& Cur = QVIEW_State.CurrentTerminal;
  if (c >= '0' && c <= '9') {
    Cur = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    Cur = c - 'A' + 10;
  }
}

/* The run [p, p + n) to the current terminal's view; false when no memory was left. */
bool _Flush(const uint8_t* p, uint32_t n, char* acStack, char** ppHeap, uint32_t* pHeapSize) {
  if (n == 0) {
    return true;
  }
  char* pCopy = acStack;
  if (n > kStackRun) {
    if (*pHeapSize < n + 1) {
      char* pNew = static_cast<char*>(realloc(*ppHeap, (size_t)n + 1));
      if (pNew == nullptr) {
        QVIEW_GuiWarning("Insufficient memory.");
        return false;
      }
      *ppHeap = pNew;
      *pHeapSize = n + 1;
    }
    pCopy = *ppHeap;
  }
  memcpy(pCopy, p, n);
  pCopy[n] = '\0';
  CUSTTEXTVIEW_AddTextAsyncLen(QVIEW_State.apView[QVIEW_State.CurrentTerminal], pCopy, n);
  return true;
}

}  // namespace

void QVIEW_SplitTerminals(const uint8_t* p, uint32_t n) {
  char acStack[kStackRun + 1];
  char* pHeap = nullptr;
  uint32_t HeapSize = 0;
  uint32_t i = 0;
  if (QVIEW_State.PendingSwitch && n > 0) {
    QVIEW_State.PendingSwitch = 0;
    _Switch(p[0]);
    i = 1;
  }
  uint32_t Start = i;
  bool Ok = true;
  while (i < n && Ok) {
    if (p[i] != kSwitch) {
      ++i;
      continue;
    }
    Ok = _Flush(p + Start, i - Start, acStack, &pHeap, &HeapSize);
    if (i + 1 == n) {
      QVIEW_State.PendingSwitch = 1;  /* its digit comes with the next read */
      Start = i = n;
      break;
    }
    _Switch(p[i + 1]);
    i += 2;
    Start = i;
  }
  if (Ok) {
    _Flush(p + Start, n - Start, acStack, &pHeap, &HeapSize);
  }
  free(pHeap);
}

void QVIEW_JobRead(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  /* the session of the slot, not one remembered at the connect: a disconnect
   * that ran before this read freed that one */
  QuorlSession* s = *p->ppSession;
  if (s == nullptr) {
    p->Head.Result = QVIEW_State.Connected ? (uint32_t)-1 : 0;  /* disconnected meanwhile: the loop ends */
    return;
  }
  int n = s->pfRead(s, p->pBuffer, p->BufferSize - 1, 0);
  p->Head.Result = (uint32_t)n;
  if (n <= 0) {
    return;
  }
  p->pBuffer[n] = 0;
  QVIEW_SplitTerminals(p->pBuffer, (uint32_t)n);
}

void QVIEW__ReadDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = (int)p->Head.Result;
  if (r < 0) {
    QVIEW_State.Connected = 0;
    if (r != -3) {
      QVIEW_GuiError("Failed to read Quorl data. Disconnecting.");
    }
    QVIEW_JOB* pDis = QVIEW_NewJob(QVIEW_JOB_DISCONNECT);
    if (pDis != nullptr) {
      pDis->WasConnected = 1;
      QVIEW_PostJob(pDis);
    }
    if (r == -3) {
      QVIEW_OnConnectionLost(*p->ppSession);
    }
    return;
  }
  if (r > 0) {
    QVIEW_GuiAddBytes((uint32_t)r);
    CUSTTEXTVIEW_AddTextAsyncLen(p->pAllView, reinterpret_cast<const char*>(p->pBuffer), (uint32_t)r);
  }
  if (QVIEW_State.Connected) {
    if (r == 0) {
      SYS_Sleep(50);
    }
    QVIEW_PostJob(p);
  }
}
