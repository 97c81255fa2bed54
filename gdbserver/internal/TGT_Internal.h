/* TGT_Internal: the state shared by the files of the target control layer.
 * Everything here is touched only while the probe lock is held, except the
 * fields marked atomic, which other threads read without it. */
#ifndef TGT_INTERNAL_H
#define TGT_INTERNAL_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "TGT.h"

/* A watchpoint the layer set (newest first). */
struct TGT_WP_NODE {
  TGT_WP_NODE* pNext;
  uint32_t     Handle;
  uint64_t     Addr;          /* the aligned address that was set */
  uint8_t      SetByMonitor;  /* a data watchpoint of the monitor commands: GDB knows nothing of it */
};

struct TGT_STATE {
  std::atomic<uint32_t> RunState{TGT_RUNSTATE_NO_CONNECTION};
  std::atomic<int>      ProbeOpen{0};     /* 2 open, 0 closed */
  std::atomic<uint32_t> VTarget{0};       /* mV, last reading */
  std::atomic<uint32_t> VTargetPrev{0};   /* mV, the reading before */
  std::atomic<uint32_t> SpeedInEffect{0}; /* kHz */
  std::atomic<uint32_t> ResumeTimeMs{0};  /* time stamp of the last resume */
  std::atomic<bool>     SWOStarted{false};
  int32_t  NumJTAGDevices = 0;            /* chain read back at connect */
  int32_t  TotalIRLen = 0;
  TGT_STOP_INFO Stop = {TGT_SIGNAL_TRAP, TGT_KIND_HALT, 0, 0};
  std::atomic<bool> SemihostingOn{false}; /* read by the terminal thread */
  const TGT_SEMIHOSTING_HOOKS* pSemihosting = nullptr;
  uint64_t SemiVectorAddr = 0;            /* address of the semihosting trap breakpoint; 0 = none */
  uint32_t SemiTrapBPHandle = 0;          /* its handle in the library; 0 = none set */
  TGT_WP_NODE* pWPs = nullptr;
};

TGT_STATE& TGT_State();
std::recursive_mutex& TGT_ProbeLock();

/* Holds the probe lock for a scope. */
class TGT_LOCK_GUARD {
 public:
  TGT_LOCK_GUARD() { TGT_ProbeLock().lock(); }
  ~TGT_LOCK_GUARD() { TGT_ProbeLock().unlock(); }
  TGT_LOCK_GUARD(const TGT_LOCK_GUARD&) = delete;
  TGT_LOCK_GUARD& operator=(const TGT_LOCK_GUARD&) = delete;
};

/* Runs the flag listeners (after a change of ProbeOpen, SemihostingOn, SWOStarted). */
void TGT_NotifyFlagListeners(void);
/* Signal and Kind of the stop record together (WatchAddr kept). */
void TGT_SetStop(uint32_t Signal, uint32_t Kind);
/* "0x" and 8, or above 4 GB 16, hex digits. */
void TGT_FormatAddr(char* sBuf, uint32_t BufSize, uint64_t Addr);
/* 1 when register bytes travel big-endian (the endianness setting). */
int  TGT_IsBigEndian(void);
/* The PC by the table's PC entry (64-bit probe read); 0 without a PC entry. */
uint64_t TGT_ReadPC(void);
/* Works out why the core halted at PC and fills the stop record. */
void TGT_AnalyseHalt(uint64_t PC);
/* Whether the breakpoint list holds PC: 1 set by GDB, 0 set by the
 * monitor, -1 not listed. */
int  TGT_FindListedBP(uint64_t PC);
/* Empties both lists as at disconnect (core halted first when it runs). */
void TGT_ClearAllPoints(void);

#endif
