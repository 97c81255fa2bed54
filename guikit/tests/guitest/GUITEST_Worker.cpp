/*
 * GUITEST: the GUI side of waiting for the program's worker. The test job
 * (TESTSUPPORT_WORKER.h) sets its event on the worker; the GUI thread keeps
 * delivering events until it is set, so queued signals of the jobs before
 * it reach their slots, and a job that waits for the GUI cannot deadlock.
 */
#include <QCoreApplication>

#include "GUITEST.h"

namespace guitest {

bool workerRun(const std::function<void()>& Fn, int Ms) {
  std::shared_ptr<TestWorkerEvent> pDone = TestWorkerRun(Fn);
  if (pDone == nullptr) {
    return false;
  }
  bool Ran = tryUntil([&] { return pDone->IsSet(); }, Ms);
  settle();
  return Ran;
}

bool workerBarrier(int Ms) { return workerRun(std::function<void()>(), Ms); }

}  // namespace guitest
