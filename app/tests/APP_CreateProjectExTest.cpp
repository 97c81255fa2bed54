/*
 * Job 2 with the new-project dialog's record: applied only to a project
 * it created. A cancelled question about the modified open project keeps
 * that project as it was; "No" creates the new one with the record; a
 * submit without memory posts nothing and says so.
 */
#include "APP_JobTestSupport.h"

#include <memory>

#include "APP_DLGJOBS.h"
#include "SYS_MEM.h"

namespace {

class CreateProjectExTest : public JobTest {
protected:
  /* SIM-DUAL, the other interface and speed, bank 1 off, a loader for bank 0 */
  APP_NEWPROJ_SETTINGS Record() {
    APP_NEWPROJ_SETTINGS s;
    memset(&s, 0, sizeof(s));
    s.DeviceIndex = MCUDB_FindDevice("SIM-DUAL");
    s.EndianMode = 0;
    s.TargetIF = 0;
    s.Speed = 1234;
    s.EnabledBanks = 0x1;
    s.aLoaderIndex[0] = 1;  /* "KFLC" */
    return s;
  }
  std::unique_ptr<PROJ_DATA> Project() {
    std::unique_ptr<PROJ_DATA> p(new PROJ_DATA);
    PROJ_GetProject(p.get());
    return p;
  }
};

TEST_F(CreateProjectExTest, CancelledSaveQuestionKeepsTheOpenProjectAndAppliesNothing) {
  Open();
  PROJ_SetModified(3);
  std::unique_ptr<PROJ_DATA> pBefore = Project();
  Gui.QueueBoxAnswer("has been modified", GUI_BOX_CANCELLED);
  APP_NEWPROJ_SETTINGS s = Record();
  ASSERT_EQ(APP_CreateProjectEx(nullptr, &s), 0);
  Sync();
  EXPECT_EQ(PROJ_IsOpen(), 1);
  EXPECT_EQ(PROJ_GetModifiedCount(), 3u);
  std::unique_ptr<PROJ_DATA> pAfter = Project();
  EXPECT_EQ(pAfter->Cpu.DeviceIndex, pBefore->Cpu.DeviceIndex);
  EXPECT_EQ(pAfter->Flash.NumBanks, pBefore->Flash.NumBanks);
  EXPECT_EQ(pAfter->Jtag.Speed0, pBefore->Jtag.Speed0);
  EXPECT_EQ(memcmp(&pAfter->Flash, &pBefore->Flash, sizeof(PROJ_FLASH)), 0);
  EXPECT_EQ(memcmp(&pAfter->Jtag, &pBefore->Jtag, sizeof(PROJ_JTAG)), 0);
}

TEST_F(CreateProjectExTest, DeclinedSaveCreatesTheNewProjectWithTheRecord) {
  Open();
  PROJ_SetModified(1);
  Gui.QueueBoxAnswer("has been modified", 1);  /* "No" */
  APP_NEWPROJ_SETTINGS s = Record();
  ASSERT_EQ(APP_CreateProjectEx(nullptr, &s), 0);
  Sync();
  ASSERT_EQ(PROJ_IsOpen(), 1);
  std::unique_ptr<PROJ_DATA> p = Project();
  EXPECT_EQ(p->Cpu.DeviceIndex, (uint32_t)MCUDB_FindDevice("SIM-DUAL"));
  EXPECT_EQ(p->Jtag.TargetIF, 0);
  EXPECT_EQ(p->Jtag.Speed0, 1234u);
  ASSERT_EQ(p->Flash.NumBanks, 2u);
  EXPECT_EQ(p->Flash.aBanks[0].Disabled, 0);
  EXPECT_EQ(p->Flash.aBanks[1].Disabled, 1);
  EXPECT_STREQ(p->Flash.aBanks[0].LoaderName, "KFLC");
  EXPECT_TRUE(Gui.HasMenuState());
  /* the plain submitter still makes a project without the record */
  Gui.QueueBoxAnswer("has been modified", 1);
  ASSERT_EQ(APP_CreateProject(nullptr), 0);
  Sync();
  EXPECT_EQ(PROJ_IsOpen(), 1);
}

TEST_F(CreateProjectExTest, FailedSubmitSaysInsufficientMemoryAndPostsNothing) {
  StartSim();
  APP_NEWPROJ_SETTINGS s = Record();
  EXPECT_EQ(APP_CreateProjectEx(nullptr, nullptr), APP_JOB_ERR_ARGUMENT);
  SYS_TEST_FailAllocations(1000);
  int r = APP_CreateProjectEx(nullptr, &s);
  SYS_TEST_FailAllocations(0);
  EXPECT_EQ(r, APP_JOB_ERR_MEMORY);
  Sync();
  EXPECT_EQ(PROJ_IsOpen(), 0);
  bool Said = false;
  for (const GUI_HEADLESS::BOX& b : Gui.Boxes()) {
    Said = Said || b.Text.find("Insufficient memory!") != std::string::npos;
  }
  EXPECT_TRUE(Said);
}

}  // namespace
