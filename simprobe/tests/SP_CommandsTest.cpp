/* Text commands: syntax, replies, and the commands with effects. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SP_TestLib.h"

namespace {

const char kConfig[] = R"({
  "probes": [{"serial": 5, "modules": [{}, {}]}],
  "devices": [{"name": "SIM-CM4F", "banks": [{"name": "Flash", "base": 0, "regions": [[4, "0x1000", 0]],
              "loaders": [{"name": "Default", "type": 12}, {"name": "RAMCode", "type": 1}]}]},
              {"name": "Other-Chip"}]
})";

struct Commands : public ::testing::Test {
  SimLib Lib{kConfig};
  std::string sReply;
  int Exec(const char* sCmd) {
    char ac[256];
    std::memset(ac, 'x', sizeof(ac));
    ac[255] = '\0';
    int r = SIM_FN(Lib, ExecCommand)(sCmd, ac, sizeof(ac));
    sReply = ac;
    return r;
  }
};

TEST_F(Commands, TableOfCommandsAndReplies) {
  struct CASE {
    const char* sCmd;
    int Result;        /* 0 ok, ZELVO_ERR_GENERAL failed */
    const char* sReply;
  };
  const CASE aCase[] = {
      {"SuppressGUI = 1", 0, ""},
      {"SuppressGUI", 0, ""},
      {"suppressgui=0", 0, ""},
      {"SetEnableMemCache  0", 0, ""},
      {"SetCheckModeAfterRead = 1", 0, ""},
      {"SetAllowRemoteRead = x", ZELVO_ERR_GENERAL, "Invalid value \"x\" for SetAllowRemoteRead"},
      {"Device = SIM-CM4F", 0, ""},
      {"device = sim-cm4f", 0, ""},
      {"device=Other-Chip", 0, ""},
      {"Device = Unspecified", 0, ""},
      {"device = ARM9", 0, ""},
      {"Device = ", 0, ""},
      {"Device = NoSuchChip", ZELVO_ERR_GENERAL, "Unknown device"},
      {"ExcludeFlashCacheRange 0x0-0xFFFFFFFF", 0, ""},
      {"SelectModule = 1", 0, ""},
      {"SelectModule=2", 0, ""},
      {"SelectModule=3", ZELVO_ERR_GENERAL, "Module 3 does not exist"},
      {"SetQuorlSearchRanges 0x20000000 0x1000, 20010000 4096", 0, ""},
      {"SetQuorlSearchRanges 0x20000000", ZELVO_ERR_GENERAL, "Invalid search ranges \"0x20000000\""},
      {"SetQuorlSearchRanges 20000000 010", 0, ""},
      {"SetQuorlSearchRanges 2000000g 16", ZELVO_ERR_GENERAL, "Invalid search ranges \"2000000g 16\""},
      {"SetQuorlSearchRanges 0 1,1 1,2 1,3 1,4 1,5 1,6 1,7 1,8 1,9 1,10 1", ZELVO_ERR_GENERAL,
       "Invalid search ranges \"0 1,1 1,2 1,3 1,4 1,5 1,6 1,7 1,8 1,9 1,10 1\""},
      {"SetVTrefTmp 3300", 0, ""},
      {"SetEnableFlashbank 0x00000000=0", 0, ""},
      {"SetEnableFlashbank 0x00000000", ZELVO_ERR_GENERAL, "Syntax: SetEnableFlashbank <addr>=<0|1>"},
      {"scriptfile = \"/no/such/file.zs\"", ZELVO_ERR_GENERAL, "Could not open script file \"/no/such/file.zs\""},
      {"DisHDTest", 0, ""},
      {"dishdAnyFeature = 1", 0, ""},
      {"DisHD", 0, ""},
      {"DisH", ZELVO_ERR_GENERAL, "Unknown command"},
      {"NoSuchCommand 1", ZELVO_ERR_GENERAL, "Unknown command"},
      {"", ZELVO_ERR_GENERAL, "Unknown command"},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(Exec(c.sCmd), c.Result) << c.sCmd;
    EXPECT_EQ(sReply, c.sReply) << c.sCmd;
  }
}

TEST_F(Commands, NullReplyAndTinyReplyBuffers) {
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)("SetIsParvi", nullptr, 0), 0);
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)("Bogus", nullptr, 0), ZELVO_ERR_GENERAL);
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)(nullptr, nullptr, 0), ZELVO_ERR_GENERAL);
  char ac[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)("Bogus", ac, sizeof(ac)), ZELVO_ERR_GENERAL);
  EXPECT_STREQ(ac, "Unk");
}

TEST_F(Commands, SelectLoaderNeedsAKnownBankAndLoader) {
  EXPECT_EQ(Exec("Device = SIM-CM4F"), 0);
  EXPECT_EQ(Exec("DEVICE_SelectLoader BankAddr=0x0 Loader=RAMCode"), 0);
  EXPECT_EQ(sReply, "");
  EXPECT_EQ(Exec("DEVICE_SelectLoader BankAddr=0x10000000 Loader=RAMCode"), ZELVO_ERR_GENERAL);
  EXPECT_EQ(Exec("DEVICE_SelectLoader BankAddr=0x0 Loader=Nope"), ZELVO_ERR_GENERAL);
}

TEST_F(Commands, ScriptFileAcceptsAnExistingFileQuotedOrNot) {
  Lib.WriteFile("lib.zs", "int OnConnect() { return 0; }\n");
  std::string sQuoted = "scriptfile = \"" + Lib.Path("lib.zs") + "\"";
  EXPECT_EQ(Exec(sQuoted.c_str()), 0);
  std::string sPlain = "ScriptFile=" + Lib.Path("lib.zs");
  EXPECT_EQ(Exec(sPlain.c_str()), 0);
}

TEST_F(Commands, UnknownCommandsAreAcceptedWhenConfigured) {
  SimLib Lax(R"({"library": {"unknown_command": "accept"}})");
  char ac[32] = "x";
  EXPECT_EQ(SIM_FN(Lax, ExecCommand)("DisHDWhatever", ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "");
}

TEST_F(Commands, HideDeviceSelectionMakesTheDialogRefuse) {
  EXPECT_EQ(Exec("Device = Other-Chip"), 0);
  EXPECT_EQ(SIM_FN(Lib, DEVICE_SelectDialog)(nullptr, 0, nullptr), 1);
  EXPECT_EQ(Exec("HideDeviceSelection=1"), 0);
  EXPECT_EQ(SIM_FN(Lib, DEVICE_SelectDialog)(nullptr, 0, nullptr), ZELVO_ERR_GENERAL);
}

}  // namespace

namespace {

TEST(SimprobeSecureArea, StateFromConfigChangedByCommandOrRefused) {
  SimLib Lib(R"({"probes": [{"serial": 1, "secure_area": false}, {"serial": 2, "secure_area_refuse": true}]})");
  char ac[96];
  auto Exec = SIM_FN(Lib, ExecCommand);
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_EQ(Exec("GetEmuSecureArea", ac, sizeof(ac)), 0);
  EXPECT_EQ(Exec("SetEmuSecureArea 0x4000000", ac, sizeof(ac)), 0);
  EXPECT_EQ(Exec("GetEmuSecureArea", ac, sizeof(ac)), 1);
  EXPECT_STREQ(ac, "");
  SIM_FN(Lib, Close)();
  ASSERT_EQ(SIM_FN(Lib, EMU_SelectByUSBSN)(2), 0);
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_LT(Exec("GetEmuSecureArea", ac, sizeof(ac)), 0);  /* cannot tell */
  EXPECT_LT(Exec("SetEmuSecureArea 0", ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "The probe refused to change its secure area");
}

TEST(SimprobeSelectDialog, AnswersTheConfiguredChoice) {
  SimLib Lib(R"({"library": {"select_dialog": "B-Chip"}, "devices": [{"name": "A-Chip"}, {"name": "B-Chip"}]})");
  EXPECT_EQ(SIM_FN(Lib, DEVICE_SelectDialog)(nullptr, 0, nullptr), 1);
  SimLib Cancel(R"({"devices": [{"name": "A-Chip"}]})");
  EXPECT_EQ(SIM_FN(Cancel, DEVICE_SelectDialog)(nullptr, 0, nullptr), ZELVO_ERR_GENERAL);
}

}  // namespace
