/* The jobs on the worker: completions run after the job, and stopping the
 * worker waits for a running update to end before the records may go. */
#include <atomic>

#include "DLLUPD_TestSupport.h"

using namespace dllupd_test;

namespace {

std::atomic<int> _NumDone{0};
void _Done(DLLUPD_JOB*) { ++_NumDone; }

using Worker = Root;

TEST_F(Worker, StopWaitsForTheRunningCopy) {
  const std::string sBig(64u << 20, 'N');  /* long enough to be copying when the stop comes */
  WriteAll(sUpd + "libZelvo_x64.so", sBig);
  std::string sTool = sRoot + "/tool";
  WriteAll(sTool + "/Zelvo_x64.dll", "old");
  DLLUPD_INSTALL r{};
  snprintf(r.acName, sizeof(r.acName), "Tool64");
  snprintf(r.acInstallDir, sizeof(r.acInstallDir), "%s", sTool.c_str());
  r.aReplace[DLLUPD_V64] = 1;
  snprintf(r.aacDllDir[DLLUPD_V64], sizeof(r.aacDllDir[0]), "%s", sTool.c_str());
  snprintf(r.aacTargetName[DLLUPD_V64], sizeof(r.aacTargetName[0]), "Zelvo_x64.dll");
  ASSERT_EQ(DLLUPD_AddInstallation(&Job, &r), 0);
  ASSERT_EQ(DLLUPD_StartWorker(), 0);
  ASSERT_EQ(DLLUPD_PostJob(&Job, DLLUPD_JOB_UPDATE, _Done), 0);
  DLLUPD_StopWorker(nullptr);
  EXPECT_EQ(_NumDone.load(), 1);  /* the update and its completion ran to their end */
  EXPECT_EQ(Job.pFirst->Failed, 0);
  DLLUPD_FreeInstallations(&Job);   /* only now: ASan reports a use after free otherwise */
  EXPECT_EQ(ReadAll(sTool + "/Zelvo_x64.dll").size(), sBig.size());
  EXPECT_NE(DLLUPD_PostJob(&Job, DLLUPD_JOB_FIND, _Done), 0);  /* no job after the stop */
}

TEST_F(Worker, FindJobRunsItsCompletion) {
  SetText(SYS_HKEY_LOCAL_MACHINE, "SOFTWARE\\ForthInc\\SwiftX", "InstallDir", sRoot + "/sx");
  MakeLib(sRoot + "/sx/bin/VezorEVI.dll", "9.60");
  ASSERT_EQ(DLLUPD_StartWorker(), 0);
  ASSERT_EQ(DLLUPD_PostJob(&Job, DLLUPD_JOB_FIND, _Done), 0);
  DLLUPD_StopWorker(nullptr);
  EXPECT_EQ(_NumDone.load(), 1);
  ASSERT_NE(Job.pFirst, nullptr);
  EXPECT_STREQ(Job.pFirst->acName, "FORTH, Inc. SwiftX");
}

}  // namespace
