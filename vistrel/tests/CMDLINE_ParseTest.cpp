/*
 * The command line, one row per case, through job 0's two passes on the
 * worker: the warning and error boxes, the kept values and the start mode.
 */
#include "CMDLINE.h"
#include "VIZ_TestSupport.h"

// Feeds argument lists to the worker's start and checks what the parser leaves behind: the start
// mode, the message boxes and the state returned by CMDLINE_GetState. The table case starts the
// simulation once and then the worker once per row, clearing the boxes and marking the trace in
// between so that a row sees only its own output. The second case looks at single fields of the
// state and also calls the parser directly on the worker.
class VizCmdLine : public VizTest {};

TEST_F(VizCmdLine, OptionRows) {
  struct Row {
    std::vector<std::string> Args;
    int StartMode;
    std::vector<std::string> Boxes;  /* texts of the boxes, in order (project opening aside) */
    std::string Ranges;
  };
  // Too long for a nickname, so -USB fails. The start mode stays 2, because the -openprj before it
  // was accepted.
  const std::string sNick200(200, 'n');
  const Row aRows[] = {
      {{"x.vistrel"}, 2, {}, ""},
      {{"x.txt"}, 0, {"CMDLINE: Unknown command line option \"x.txt\" detected!"}, ""},
      {{"-foo"}, 0, {"CMDLINE: Unknown command line option \"-foo\" detected!"}, ""},
      {{"-USB", "123456"}, 0,
       {"-USB should only be used in combination with -openprj.", "CMDLINE: Failed to execute command line option \"-USB\"!"},
       ""},
      {{"-openprjfoo.vistrel"}, 2, {}, ""},
      {{"-QuorlSearchRanges", "0x20000000,0x1000"}, 0, {}, "SetQuorlSearchRanges 0x20000000 0x1000"},
      {{"-openprj", "a.vistrel", "-USB", sNick200}, 2,
       {"CMDLINE: Failed to execute command line option \"-USB\"!"}, ""},
      {{"-openprj", "a.vistrel", "-USB", "99999999999"}, 2,
       {"Error while parsing USB S/N", "CMDLINE: Failed to execute command line option \"-USB\"!"}, ""},
      {{"-openprj", "a.vistrel", "-IP", std::string(128, 'h')}, 2,
       {"CMDLINE: Failed to execute command line option \"-IP\"!"}, ""},
  };
  // Rows after the one with search ranges expect an empty string again, so values must not carry
  // over from one start to the next.
  StartSim();
  for (const Row& r : aRows) {
    SCOPED_TRACE(::testing::PrintToString(r.Args));
    Gui.Clear();
    Sim.MarkTrace();
    StartWorker(r.Args);
    EXPECT_EQ(Options.StartMode, r.StartMode);
    std::vector<std::string> Boxes;
    for (const std::string& s : Gui.BoxTexts()) {
      // A search from position 0 that must match at 0 is a prefix test.
      if (s.rfind("Failed to open project file", 0) != 0) {  /* the projects named do not exist */
        Boxes.push_back(s);
      }
    }
    EXPECT_EQ(Boxes, r.Boxes);
    EXPECT_EQ(CMDLINE_GetState()->acSearchRanges, r.Ranges);
    std::vector<std::string> Trace = Sim.Trace();
    // Calling back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(Trace.empty());
    EXPECT_NE(Trace.back().find("SuppressGUI = 0"), std::string::npos) << Trace.back();
  }
}

TEST_F(VizCmdLine, KeptValuesAndJoinedValues) {
  StartSim();
  StartWorker({"-openprj", "/home/u/p.vistrel", "-USB", "123456", "-IPlab-host"});
  const CMDLINE_STATE* p = CMDLINE_GetState();
  EXPECT_STREQ(p->acProjectPath, "/home/u/p.vistrel");  /* an absolute path is a value, not an option */
  EXPECT_EQ(p->SerialNo, 123456u);
  // The later option decides the kind of connection, but the serial number given before it is
  // kept.
  EXPECT_EQ(p->ConnKind, CMDLINE_CONN_IP);
  EXPECT_STREQ(p->acHost, "lab-host");
  CMDLINE_Reset();
  // The parser takes argv as main does, as writable strings with a closing null that the count of
  // 5 leaves out.
  char a0[] = "Vistrel", a1[] = "-openprj", a2[] = "q.vistrel", a3[] = "-USB", a4[] = "probe-7";
  char* argv[] = {a0, a1, a2, a3, a4, nullptr};
  ASSERT_TRUE(TestWorkerWait(TestWorkerRun([&] {
    // The pass numbered 2 runs before the pass numbered 1. "probe-7" is no number, so it ends up
    // as the nickname and the serial number stays 0.
    EXPECT_EQ(CMDLINE_Parse(5, argv, 2), 0);
    EXPECT_EQ(CMDLINE_Parse(5, argv, 1), 0);
  })));
  EXPECT_STREQ(p->acNickname, "probe-7");
  EXPECT_EQ(p->SerialNo, 0u);
  EXPECT_EQ(p->ConnKind, CMDLINE_CONN_USB);
}
