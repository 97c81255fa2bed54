/*
 * What the dialog jobs' tests share: the connection fixture (simulated
 * library, SIM-CM4F project open) and a job record built by the test, so a
 * handler runs on the test's thread as it would on the worker, with a
 * completion that counts its calls and keeps the owner it got.
 */
#ifndef APP_DLGJOBSTESTSUPPORT_H
#define APP_DLGJOBSTESTSUPPORT_H

#include <cstring>
#include <memory>

#include "APP_ConnTestSupport.h"
#include "APP_DLGJOBS.h"

struct DlgDone {
  static int   s_Calls;
  static void* s_pOwner;
  static void Reset() {
    s_Calls = 0;
    s_pOwner = nullptr;
  }
  static void Done(void* pOwner) {
    ++s_Calls;
    s_pOwner = pOwner;
  }
};
inline int   DlgDone::s_Calls = 0;
inline void* DlgDone::s_pOwner = nullptr;

/* Runs a handler on a job record of the test's (the parameter block stays the test's). */
template <typename P>
void RunJob(void (*pfHandler)(WORKER_JOB*), uint32_t Id, void* pOwner, P* pPara) {
  WORKER_JOB Job;
  std::memset(&Job, 0, sizeof(Job));
  Job.pPara = pPara;
  Job.pOwner = pOwner;
  Job.Id = Id;
  pfHandler(&Job);
}

/* A zeroed record on the heap (the project-sized ones do not fit a stack). */
template <typename T>
std::unique_ptr<T> Zeroed() {
  std::unique_ptr<T> p(new T);
  std::memset(p.get(), 0, sizeof(T));
  return p;
}

/* An opaque dialog handle: the headless services only pass it on. */
inline ProjSettingsDialog* FakeDialog() {
  static int s_Dialog;
  return reinterpret_cast<ProjSettingsDialog*>(&s_Dialog);
}

class DlgJobsTest : public ConnTest {
protected:
  void SetUp() override {
    ConnTest::SetUp();
    DlgDone::Reset();
  }
};

#endif
