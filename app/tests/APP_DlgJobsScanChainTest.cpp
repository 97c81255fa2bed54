/* The scan-chain jobs against the simulated board's JTAG chain: the
 * verification's verdicts, the detection into the dialog's copy (a chain
 * longer than 32 devices is cut with a box), and the probe closed after
 * every run, also after a refused connection. */
#include "APP_DlgJobsTestSupport.h"
#include "APP_JOBS.h"

namespace {

// Sets up a chain in the simulated board, hands the handlers a private copy of the project, and
// checks after each run what both handlers owe the dialog: one completion with the right owner and
// a closed probe. Chain() comes before Open() in the tests, Info() after it because it copies the
// open project.
class ScanChainTest : public DlgJobsTest {
protected:
  /* A board whose chain has n devices: "TAP<i>", IR length 4 + i % 3, id 0x1000_0001 + 2 i. */
  void Chain(int n) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
      a.push_back({{"name", "TAP" + std::to_string(i)}, {"irlen", 4 + i % 3}, {"idcode", 0x10000001 + 2 * i}});
    }
    // Replaces the board's whole chain, so a test sees exactly the n devices it asked for.
    Sim().Config["targets"]["board1"]["jtag_chain"] = a;
  }
  std::unique_ptr<PROJDLG_INFO> Info() {
    auto p = Zeroed<PROJDLG_INFO>();
    PROJ_GetProject(&p->Project);
    return p;
  }
  void Run(void (*pfHandler)(WORKER_JOB*), PROJDLG_INFO* pInfo) {
    // Boxes and completion count are cleared for each run, so a test that loops can expect exact
    // numbers every time.
    Gui.ClearBoxes();
    APP_PROJDLG_PARA Para = {pInfo, DlgDone::Done};
    DlgDone::Reset();
    RunJob(pfHandler, APP_JOB_VERIFY_JTAG_SCAN_CHAIN, FakeDialog(), &Para);
    EXPECT_EQ(DlgDone::s_Calls, 1);
    EXPECT_EQ(DlgDone::s_pOwner, FakeDialog());
    EXPECT_EQ(VEZOREVI_IsOpen(), 0);  /* always closed again */
  }
};

// The project's copy is made to match the chain or to differ in one point, and the single box must
// name that point. Devices are counted from 0 in the text, so "device 1" is the second one, with
// id 0x10000001 + 2 = 0x10000003.
TEST_F(ScanChainTest, VerificationNamesTheFirstDifference) {
  Chain(3);
  Open();
  struct CASE {
    const char* sHow;
    uint32_t    NumDevices;
    int         Changed;  /* device whose id the project has wrong, -1 none */
    const char* sTitleEnd;
    const char* sText;
    int         Kind;
  } const aCase[] = {
      {"same chain", 3, -1, " - JTAG scan chain verification", "Configuration verified successfully", APP_BOX_INFO},
      {"count differs", 2, -1, " - Error", "Number of devices does not match configuration. (Expected = 2, Found = 3)",
       APP_BOX_ERROR},
      {"second id differs", 3, 1, " - Error",
       "Id of device 1 does not match configuration. (Expected = 0x12345678, Found = 0x10000003)", APP_BOX_ERROR},
  };
  for (const CASE& c : aCase) {
    auto pInfo = Info();
    PROJ_JTAG& j = pInfo->Project.Jtag;
    j.Chain.NumDevices = c.NumDevices;
    // All three ids are filled in even when NumDevices is 2, so in that case the count is the only
    // difference.
    for (uint32_t i = 0; i < 3; ++i) {
      j.Chain.aDevices[i].ID = (int)i == c.Changed ? 0x12345678u : 0x10000001u + 2 * i;
    }
    Run(APP_OnVerifyJTAGScanChain, pInfo.get());
    ASSERT_EQ(Gui.Boxes().size(), 1u) << c.sHow;
    const GUI_HEADLESS::BOX b = Gui.Boxes()[0];
    EXPECT_EQ(b.Title, std::string(APP_GetAppTitle()) + c.sTitleEnd) << c.sHow;
    EXPECT_EQ(b.Text, c.sText) << c.sHow;
    EXPECT_EQ(b.Kind, c.Kind) << c.sHow;
    EXPECT_EQ(b.Btn0, "O.K.");
  }
}

TEST_F(ScanChainTest, DetectionTakesTheChainIntoTheCopy) {
  Chain(2);
  Open();
  auto pInfo = Info();
  // Non-zero position values, which the detection must set back to 0 because they belonged to the
  // old chain.
  pInfo->Project.Jtag.Chain.TAP_Number = 3;
  pInfo->Project.Jtag.Chain.IRLen = 12;
  pInfo->Project.Jtag.Chain.NumDevices = 5;
  // Slot 4 lies beyond the two devices that will be found. Its name must be emptied, so lowering
  // the count alone is not enough.
  UTIL_CopyString(pInfo->Project.Jtag.Chain.aDevices[4].Name, "stale", sizeof(pInfo->Project.Jtag.Chain.aDevices[4].Name));
  Run(APP_OnDetectJTAGScanChain, pInfo.get());
  const PROJ_JTAG& j = pInfo->Project.Jtag;
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_EQ(j.Chain.TAP_Number, 0u);
  EXPECT_EQ(j.Chain.IRLen, 0u);
  ASSERT_EQ(j.Chain.NumDevices, 2u);
  EXPECT_STREQ(j.Chain.aDevices[0].Name, "TAP0");
  EXPECT_EQ(j.Chain.aDevices[1].ID, 0x10000003u);
  // The chain gives device 1 an IR length of 4 + 1 % 3 = 5.
  EXPECT_EQ(j.Chain.aDevices[1].IRLen, 5u);
  EXPECT_STREQ(j.Chain.aDevices[4].Name, "");
}

// Of 40 devices the first 32 are kept and one box tells both numbers. The last slot is checked
// because a wrong limit would show there: index 31 has the id 0x10000001 + 2 * 31 = 0x1000003F.
TEST_F(ScanChainTest, DetectionCutsALongChainAt32) {
  Chain(40);
  Open();
  auto pInfo = Info();
  Run(APP_OnDetectJTAGScanChain, pInfo.get());
  const PROJ_JTAG& j = pInfo->Project.Jtag;
  ASSERT_EQ(j.Chain.NumDevices, 32u);
  EXPECT_STREQ(j.Chain.aDevices[31].Name, "TAP31");
  EXPECT_EQ(j.Chain.aDevices[31].ID, 0x10000001u + 62);
  ASSERT_EQ(Gui.Boxes().size(), 1u);
  EXPECT_EQ(Gui.Boxes()[0].Text, "Too many devices in JTAG chain. Max. supported: 32, found: 40");
  EXPECT_EQ(Gui.Boxes()[0].Title, std::string(APP_GetAppTitle()) + " - Error");
  EXPECT_EQ(Gui.Boxes()[0].Kind, APP_BOX_ERROR);
}

TEST_F(ScanChainTest, RefusedConnectionIsShownAndTheProbeClosed) {
  Chain(1);
  // Makes the library's Connect call fail with -1. It is configured before Open(), which does not
  // need that call to succeed.
  Sim().Config["library"]["faults"] = {{{"call", "Connect"}, {"result", -1}}};
  Open();
  for (auto pf : {APP_OnVerifyJTAGScanChain, APP_OnDetectJTAGScanChain}) {
    auto pInfo = Info();
    // A marker that is neither the chain's real length of 1 nor 0, so any write to the count would
    // be noticed.
    pInfo->Project.Jtag.Chain.NumDevices = 7;
    Run(pf, pInfo.get());
    ASSERT_EQ(Gui.Boxes().size(), 1u);
    EXPECT_EQ(Gui.Boxes()[0].Text, "Could not connect to target.");
    EXPECT_EQ(Gui.Boxes()[0].Kind, APP_BOX_ERROR);
    EXPECT_EQ(pInfo->Project.Jtag.Chain.NumDevices, 7u);  /* nothing read, nothing changed */
  }
}

}  // namespace
