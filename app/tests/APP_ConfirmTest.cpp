/* The confirmations before erasing or securing the whole chip: no question
 * when every sector is selected anyway, the answer decides otherwise, and
 * the command line takes the default "Yes". */
#include "TARGET_OpsTestSupport.h"

namespace {

const char* const kEraseQuestion = "This operation will also erase not selected sectors.\nDo you really want to erase chip?";
const char* const kSecureQuestion = "This operation will secure the entire chip.\nDo you really want to secure chip?";

class ConfirmTest : public OpsTest {};

}  // namespace

TEST_F(ConfirmTest, EraseChipAsksOnlyWhenSectorsAreLeftOut) {
  struct Case {
    bool AllSelected;
    bool CmdLine;
    int  Answer;  /* -1: the default */
    bool Asked;
    bool Erased;
  };
  const Case aCases[] = {
      {true, false, -1, false, true},
      {false, false, 1, true, false},
      {false, false, -1, true, true},
      {false, true, -1, false, true},  /* logged instead of shown, default "Yes" */
  };
  for (const Case& c : aCases) {
    Banks([&](PROJ_FLASH& f) { f.aBanks[0].aSectorSel[1] = c.AllSelected ? 0x01 : 0x00; });
    Fill(0x20000, 0x10, 0x00);  /* sector 8, selected only when all are */
    NextCase();
    APP_SetCmdLinePass(c.CmdLine ? 1 : 0);
    if (c.Answer >= 0) {
      Gui.QueueBoxAnswer("Do you really want to erase chip?", c.Answer);
    }
    APP_EraseChipConfirmed();
    APP_SetCmdLinePass(0);
    std::vector<GUI_HEADLESS::BOX> Asked = BoxesWith("Do you really want to erase chip?");
    EXPECT_EQ(Asked.size(), c.Asked ? 1u : 0u);
    if (c.Asked) {
      EXPECT_EQ(Asked[0].Text, kEraseQuestion);
      EXPECT_EQ(Asked[0].Kind, APP_BOX_QUESTION);
      EXPECT_EQ(Asked[0].DefaultAnswer, 0);
    }
    if (c.CmdLine) {
      EXPECT_TRUE(Logged(kEraseQuestion)) << "the question becomes a log line";
    }
    EXPECT_EQ(Peek(0x20000, 0x10), std::vector<uint8_t>(0x10, c.Erased ? 0xFF : 0x00));
    EXPECT_EQ(Completed("Erase operation completed successfully"), c.Erased) << Gui.LogText();
  }
}

TEST_F(ConfirmTest, SecureChipRunsOnlyAfterYes) {
  for (int Answer : {1, 0}) {
    NextCase();
    Gui.QueueBoxAnswer("Do you really want to secure chip?", Answer);
    APP_SecureChipConfirmed();
    std::vector<GUI_HEADLESS::BOX> Asked = BoxesWith("Do you really want to secure chip?");
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, kSecureQuestion);
    EXPECT_EQ(Logged("Secure chip ..."), Answer == 0);
  }
}
