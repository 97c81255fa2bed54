/* A test RTOS plug-in for the GDB server. The test firmware keeps its
 * threads in rtos_threads: records {u32 id, u32 saved sp, const char* name}
 * ended by id 0, and the running thread's id in rtos_current. A thread
 * that does not run has saved its registers at its saved sp: r0-r12, lr,
 * pc, xpsr (16 words); its sp is the saved sp + 64. The running thread's
 * registers are the core's own, so the plug-in does not supply them.
 *
 * Variants (compile definitions): FAKE_VERSION (API version, default 102),
 * FAKE_MISSING (asks for a mandatory symbol the firmware lacks),
 * FAKE_LONG_DISPLAY (fills the whole display buffer and claims 300). */
#include <stdio.h>
#include <string.h>

#include "RTOS_PLUGIN.h"

#ifndef FAKE_VERSION
#define FAKE_VERSION 102
#endif

#define FAKE_MAX_THREADS 8

static const RTOS_SERVER_API* _pAPI;

static RTOS_SYMBOLS _aSymbols[] = {
    {"rtos_threads", 0, 0},
    {"rtos_current", 1, 0},
#ifdef FAKE_MISSING
    {"rtos_no_such_symbol", 0, 0},
#endif
    {NULL, 0, 0},
};

typedef struct {
  uint32_t Id, SavedSP;
  char acName[32];
} FAKE_THREAD;

static FAKE_THREAD _aThread[FAKE_MAX_THREADS];
static uint32_t _NumThreads;
static uint32_t _Current;

static uint32_t _U32(uint32_t Addr) {
  uint32_t v = 0;
  if (_pAPI->pfReadU32(Addr, &v) != 0) {
    return 0;
  }
  return v;
}

static const FAKE_THREAD* _Find(uint32_t Id) {
  for (uint32_t i = 0; i < _NumThreads; ++i) {
    if (_aThread[i].Id == Id) {
      return &_aThread[i];
    }
  }
  return NULL;
}

RTOS_PLUGIN_EXPORT int RTOS_Init(const RTOS_SERVER_API* pAPI, uint32_t CoreId) {
  (void)CoreId;
  _pAPI = pAPI;
  return 1;
}

RTOS_PLUGIN_EXPORT uint32_t RTOS_GetVersion(void) { return FAKE_VERSION; }

RTOS_PLUGIN_EXPORT RTOS_SYMBOLS* RTOS_GetSymbols(void) { return _aSymbols; }

RTOS_PLUGIN_EXPORT void RTOS_Configure(const char* sConfig) { _pAPI->pfLogOutf("RTOS conf: %s\n", sConfig); }

RTOS_PLUGIN_EXPORT int RTOS_UpdateThreads(void) {
  uint32_t Table = _aSymbols[0].address;
  _NumThreads = 0;
  for (uint32_t i = 0; Table != 0 && i < FAKE_MAX_THREADS; ++i) {
    uint32_t Rec = Table + 12 * i;
    FAKE_THREAD* t = &_aThread[_NumThreads];
    t->Id = _U32(Rec);
    if (t->Id == 0) {
      break;
    }
    t->SavedSP = _U32(Rec + 4);
    memset(t->acName, 0, sizeof(t->acName));
    _pAPI->pfReadMem(_U32(Rec + 8), t->acName, sizeof(t->acName) - 1);
    ++_NumThreads;
  }
  _Current = _aSymbols[1].address != 0 ? _U32(_aSymbols[1].address) : (_NumThreads > 0 ? _aThread[0].Id : 0);
  return 0;
}

RTOS_PLUGIN_EXPORT uint32_t RTOS_GetNumThreads(void) {
  if (_NumThreads == 0) {
    RTOS_UpdateThreads();
  }
  return _NumThreads;
}

RTOS_PLUGIN_EXPORT uint32_t RTOS_GetThreadId(uint32_t Index) { return Index < _NumThreads ? _aThread[Index].Id : 0; }

RTOS_PLUGIN_EXPORT uint32_t RTOS_GetCurrentThreadId(void) { return _Current; }

RTOS_PLUGIN_EXPORT int RTOS_GetThreadDisplay(char* pDisplay, uint32_t ThreadId) {
  const FAKE_THREAD* t = _Find(ThreadId);
  if (t == NULL) {
    return -1;
  }
#ifdef FAKE_LONG_DISPLAY
  memset(pDisplay, 'x', RTOS_PLUGIN_TEXT_SIZE);  /* no terminating NUL in the buffer */
  memcpy(pDisplay, t->acName, strlen(t->acName));
  return 300;
#else
  return snprintf(pDisplay, RTOS_PLUGIN_TEXT_SIZE, "%s: State: %s, Prio: %u", t->acName,
                  ThreadId == _Current ? "Running" : "Ready", (unsigned)ThreadId);
#endif
}

/* RTOS register numbers: r0-r12 0-12, sp 13, lr 14, pc 15, xpsr 16. */
RTOS_PLUGIN_EXPORT int RTOS_GetThreadReg(char* pHexRegVal, uint32_t RegIndex, uint32_t ThreadId) {
  const FAKE_THREAD* t = _Find(ThreadId);
  if (t == NULL || ThreadId == _Current || RegIndex > 16) {
    return -1;
  }
  uint32_t v;
  if (RegIndex == 13) {
    v = t->SavedSP + 64;
  } else {
    v = _U32(t->SavedSP + 4 * (RegIndex < 13 ? RegIndex : RegIndex - 1));
  }
  uint8_t ab[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  snprintf(pHexRegVal, RTOS_PLUGIN_TEXT_SIZE, "%02x%02x%02x%02x", ab[0], ab[1], ab[2], ab[3]);
  return 0;
}

RTOS_PLUGIN_EXPORT int RTOS_SetThreadReg(char* pHexRegVal, uint32_t RegIndex, uint32_t ThreadId) {
  (void)pHexRegVal;
  (void)RegIndex;
  (void)ThreadId;
  return -1;
}
