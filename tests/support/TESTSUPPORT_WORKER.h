/*
 * The job side of driving a program's worker from a test. A test job has
 * an id past the program's job table: the worker finds no handler for it
 * and runs only its cleanup, which runs the test's function on the worker
 * thread, waits for the job's gate (when it has one) and then sets the
 * job's event. Jobs run in posting order, so once a test job's event is
 * set, every job posted before it has finished.
 *
 *   auto Done = TestWorkerRun([&] { Open = PROJ_IsOpen(); });   // on the worker
 *   ASSERT_TRUE(TestWorkerWait(Done));                            // Qt-free tests block here
 *
 *   TestWorkerGate Gate;          // posted at once: the jobs behind it stay queued
 *   ... post requests ...; Gate.Open();
 *
 * GUI tests wait without blocking the event loop: guitest::workerRun,
 * workerBarrier and WorkerGate (guikit/tests/guitest/GUITEST.h) are built
 * on these. Header-only: the including tests link foundation and worker.
 */
#ifndef TESTSUPPORT_WORKER_H
#define TESTSUPPORT_WORKER_H

#include <functional>
#include <memory>

#include "SYS.h"
#include "WORKER.h"

#define TESTWORKER_JOB_ID   0xFFFFFF00u  /* past every job table: the worker runs only the cleanup */
#define TESTWORKER_GATE_MS  30000        /* a gate the test never opened lets go after this */

/* A manual-reset event shared by the test and the job that sets it: the
 * last owner closes it, so a test that gave up waiting never leaves the
 * job a closed handle. */
class TestWorkerEvent {
public:
  TestWorkerEvent() : m_h(SYS_EVENT_Create(1, 0)) {}
  ~TestWorkerEvent() { SYS_CloseHandle(m_h); }
  TestWorkerEvent(const TestWorkerEvent&) = delete;
  TestWorkerEvent& operator=(const TestWorkerEvent&) = delete;
  void Set() { SYS_EVENT_Set(m_h); }
  bool IsSet() const { return SYS_EVENT_Wait(m_h, 0) == (int)SYS_WAIT_OBJECT_0; }
  bool Wait(uint32_t Ms) const { return SYS_EVENT_Wait(m_h, Ms) == (int)SYS_WAIT_OBJECT_0; }

private:
  SYS_HANDLE m_h;
};

struct TESTWORKER_JOB {
  WORKER_JOB                       Job;
  std::function<void()>            Fn;
  std::shared_ptr<TestWorkerEvent> pDone;
  std::shared_ptr<TestWorkerEvent> pGate;
};

inline void TestWorkerCleanup(WORKER_JOB* pJob) {
  TESTWORKER_JOB* p = static_cast<TESTWORKER_JOB*>(pJob->pPara);
  if (p->Fn) {
    p->Fn();
  }
  if (p->pGate != nullptr) {
    p->pGate->Wait(TESTWORKER_GATE_MS);
  }
  p->pDone->Set();
  delete p;
}

/* Posts a test job: the event that its cleanup sets, or null when the
 * post failed (the worker has shut down, or its ring stayed full 10 s). */
inline std::shared_ptr<TestWorkerEvent> TestWorkerRun(std::function<void()> Fn,
                                                      std::shared_ptr<TestWorkerEvent> pGate = nullptr) {
  TESTWORKER_JOB* p = new TESTWORKER_JOB;
  p->Job = {};
  p->Job.pfCleanup = TestWorkerCleanup;
  p->Job.pPara = p;
  p->Job.Id = TESTWORKER_JOB_ID;
  p->Fn = std::move(Fn);
  p->pDone = std::make_shared<TestWorkerEvent>();
  p->pGate = std::move(pGate);
  std::shared_ptr<TestWorkerEvent> pDone = p->pDone;
  WORKER_POST Post = {&p->Job, nullptr, nullptr, 10000, 1};
  if (WORKER_PostJobEx(&Post) != WORKER_POST_OK) {
    delete p;
    return nullptr;
  }
  return pDone;
}

/* Blocks until the job ran (Qt-free tests): false on a failed post or time-out. */
inline bool TestWorkerWait(const std::shared_ptr<TestWorkerEvent>& pDone, uint32_t Ms = 10000) {
  return pDone != nullptr && pDone->Wait(Ms);
}

/* Every job posted before it has finished (Qt-free tests). */
inline bool TestWorkerBarrier(uint32_t Ms = 10000) {
  return TestWorkerWait(TestWorkerRun(nullptr), Ms);
}

/* A test job that holds the worker until Open(): requests posted meanwhile
 * stay queued behind it. Opened by the destructor at the latest. */
class TestWorkerGate {
public:
  TestWorkerGate() : m_pGate(std::make_shared<TestWorkerEvent>()) { m_pDone = TestWorkerRun(nullptr, m_pGate); }
  ~TestWorkerGate() { Open(); }
  TestWorkerGate(const TestWorkerGate&) = delete;
  TestWorkerGate& operator=(const TestWorkerGate&) = delete;
  bool Posted() const { return m_pDone != nullptr; }
  void Open() { m_pGate->Set(); }
  /* Set once the gate's job ended (after Open). */
  const std::shared_ptr<TestWorkerEvent>& Done() const { return m_pDone; }

private:
  std::shared_ptr<TestWorkerEvent> m_pGate;
  std::shared_ptr<TestWorkerEvent> m_pDone;
};

#endif
