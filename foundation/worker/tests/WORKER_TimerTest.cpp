/*
 * Timers: a callback that returns 0 runs again after its interval, one that
 * returns non-zero is removed and freed (with its context), and timers keep
 * firing across the wrap of the 32-bit millisecond counter.
 */
#include "WORKER_TestSupport.h"

namespace {

struct TIMER_LOG {
  std::mutex            Lock;
  std::vector<uint32_t> Ticks;  // SYS_GetTickMs at every run
  int                   EndAfter = 0;  // runs after which the callback returns 1; 0 = never

  size_t Count() { std::lock_guard<std::mutex> g(Lock); return Ticks.size(); }
  std::vector<uint32_t> Get() { std::lock_guard<std::mutex> g(Lock); return Ticks; }
};

TIMER_LOG _aLog[2];

int _TimerCallback(WORKER_TIMER* pTimer) {
  TIMER_LOG* pLog = &_aLog[*(int*)pTimer->pContext];
  std::lock_guard<std::mutex> g(pLog->Lock);
  pLog->Ticks.push_back(SYS_GetTickMs());
  return (pLog->EndAfter != 0 && (int)pLog->Ticks.size() >= pLog->EndAfter) ? 1 : 0;
}

/* Job handler: adds the timer in pPara (timers are added on the worker). */
void _AddTimerHandler(WORKER_JOB* pJob) {
  WORKER_AddTimer((WORKER_TIMER*)pJob->pPara);
}

const WORKER_JOB_DESC _aTable[] = {{_AddTimerHandler, "Add timer"}, {NULL, NULL}};

/* A timer node from the heap with a heap context holding its log index. */
WORKER_TIMER* _NewTimer(int LogIndex, uint32_t IntervalMs) {
  WORKER_TIMER* pTimer = (WORKER_TIMER*)SYS_MEM_Alloc(sizeof(WORKER_TIMER), "test timer");
  int*          pIndex = (int*)SYS_MEM_Alloc(sizeof(int), "test timer context");
  CHILD_CHECK(pTimer != NULL && pIndex != NULL);
  memset(pTimer, 0, sizeof(*pTimer));
  *pIndex            = LogIndex;
  pTimer->pfCallback = _TimerCallback;
  pTimer->pContext   = pIndex;
  pTimer->IntervalMs = IntervalMs;
  return pTimer;
}

void _PostAddTimer(WORKER_TIMER* pTimer) {
  WORKER_JOB Job = {};
  static std::atomic<int> _Done;
  Job.pPara = pTimer;
  Job.Id    = 0;
  Job.pfCleanup = [](WORKER_JOB*) { _Done++; };
  int Before = _Done.load();
  CHILD_CHECK(WORKER_PostJob(&Job) == 0);
  CHILD_CHECK(WaitUntil([=] { return _Done.load() > Before; }));  // Job lives on this stack
}

}  // namespace

TEST(WORKER_Timer, ZeroRepeatsAfterTheIntervalAndNonZeroEndsTheTimer) {
  RunInChild([] {
    CHILD_CHECK(WORKER_SetJobTable(_aTable, 2) == 0);
    _aLog[0].EndAfter = 4;  // ends on its 4th run
    _aLog[1].EndAfter = 0;  // runs until the test ends
    _PostAddTimer(_NewTimer(0, 15));
    _PostAddTimer(_NewTimer(1, 5));
    CHILD_CHECK(WaitUntil([] { return _aLog[0].Count() >= 4 && _aLog[1].Count() >= 10; }));
    SYS_Sleep(60);
    std::vector<uint32_t> Ticks = _aLog[0].Get();
    CHILD_CHECK(Ticks.size() == 4);  // removed after returning 1
    for (size_t i = 1; i < Ticks.size(); i++) {
      CHILD_CHECK(Ticks[i] - Ticks[i - 1] >= 15);  // never before its interval
    }
    Ticks = _aLog[1].Get();
    for (size_t i = 1; i < Ticks.size(); i++) {
      CHILD_CHECK(Ticks[i] - Ticks[i - 1] >= 5);
    }
    // The ended timer's node and context were freed: the leak check of the
    // child finds only the running timer, which the list still holds.
  });
}

TEST(WORKER_Timer, TimersKeepFiringAcrossTheMillisecondWrap) {
  RunInChild([] {
    uint32_t Now = SYS_GetTickMs();
    SYS_TEST_SetTickOffset(0xFFFFFFFFu - 150u - Now);  // about 150 ms before the wrap
    CHILD_CHECK(SYS_GetTickMs() > 0xFFFFFF00u);
    CHILD_CHECK(WORKER_SetJobTable(_aTable, 2) == 0);
    _PostAddTimer(_NewTimer(0, 10));
    _PostAddTimer(_NewTimer(1, 37));
    auto RunsAfterWrap = [](int i) {
      int n = 0;
      for (uint32_t t : _aLog[i].Get()) {
        n += t < 0x80000000u;
      }
      return n;
    };
    CHILD_CHECK(WaitUntil([&] { return RunsAfterWrap(0) >= 5 && RunsAfterWrap(1) >= 3; }));
    for (int i = 0; i < 2; i++) {
      std::vector<uint32_t> Ticks = _aLog[i].Get();
      CHILD_CHECK(Ticks.front() > 0xFFFFFF00u);  // started before the wrap
      for (size_t k = 1; k < Ticks.size(); k++) {
        CHILD_CHECK((int32_t)(Ticks[k] - Ticks[k - 1]) >= (int32_t)(i == 0 ? 10 : 37));
      }
    }
  });
}

TEST(WORKER_Timer, UnlinkingKeepsTheListIntact) {
  RunInChild([] {
    WORKER_TIMER a = {}, b = {}, c = {};
    // Only this thread touches the list: the worker is never started here.
    WORKER_AddTimer(&a);
    WORKER_AddTimer(&b);
    WORKER_AddTimer(&c);  // list: c b a
    WORKER_UnlinkTimer(&b);
    CHILD_CHECK(c.pNext == &a && a.pPrev == &c && c.pPrev == NULL);
    WORKER_UnlinkTimer(&b);  // a second unlink changes nothing
    CHILD_CHECK(c.pNext == &a && a.pPrev == &c);
    WORKER_UnlinkTimer(&c);  // the head
    CHILD_CHECK(a.pPrev == NULL);
    WORKER_UnlinkTimer(&a);
    WORKER_AddTimer(&b);
    CHILD_CHECK(b.pNext == NULL && b.pPrev == NULL);
    WORKER_UnlinkTimer(&b);
  });
}
