/* Each action option runs its operation on the open project and data
 * window (one table of the log line each gives), the stand-alone
 * programmer's files are accepted by the independent checker, and a merge
 * and the edits change the active image. */
#include <string>
#include <vector>

#include "CMDLINE_TestSupport.h"

namespace {

// Runs the action options in the command pass on a project and an image that the fixture has
// already opened through the command line. Results are checked through log lines, the simulated
// target's memory, the active image and the saved files. The options of one run work in order on
// the same project and window, so later steps build on what earlier ones left. The error flag
// stays set until it is cleared, which is why tests reset it after an expected failure.
const char kImage[] = "-generate 0x100 0x1100 -repeat-string Ops -generate 0x9000 0x9100 -constant 0xA5";

}  // namespace

// Gives each test an open project and a non-null active image; the ASSERTs stop a test whose
// starting state is not there.
class CmdLineOps : public CmdLineTest {
protected:
  void SetUp() override {
    CmdLineTest::SetUp();
    ASSERT_EQ(SETUP_SetLogLevel(9), 0);
    ASSERT_EQ(RunBoth({"-openprj", Project(), "-open", Hex(kImage)}), 0) << Gui.LogText();
    ASSERT_EQ(APP_GetCmdLineError(), 0);
    ASSERT_NE(ActiveImage(), nullptr);
  }
};

TEST_F(CmdLineOps, EachActionGivesItsOperationsLines) {
  // 0x2000 lies in the gap between the two blocks of kImage, so this merge overlaps nothing.
  const std::string sMerge = Hex("-generate 0x2000 0x2010 -constant 0x77", "merge.hex");
  // The blank in the name checks that a path given as one argument is not split.
  const std::string sPrjAs = P("saved as.parvi");
  static const char* kDeprecated = "Deprecated function \"-unsecurechip\" skipped. " APP_HELP_TEXT;
  // The rows share one project and image, and their effects add up from row to row. "-disconnect"
  // is given together with "-connect" so that there is a connection to close.
  const struct {
    std::vector<std::string> aArg;
    std::string              sLine;
  } aCase[] = {
      {{"-connect"}, "Connecting ..."},
      {{"-connect", "-disconnect"}, "Disconnecting ..."},
      {{"-checkblank"}, "Blank checking target ..."},
      {{"-erasesectors"}, "Erase operation completed successfully - Completed after "},
      {{"-erasechip"}, "Erasing chip ..."},
      {{"-program"}, "Target programmed successfully - Completed after "},
      {{"-verify"}, "Target verified successfully - Completed after "},
      {{"-auto"}, "Target erased, programmed and verified successfully - Completed after "},
      {{"-production"}, "Target erased, programmed and verified successfully - Completed after "},
      {{"-readchip"}, "Reading entire flash chip ..."},
      {{"-readsectors"}, "Reading selected sectors ..."},
      {{"-readrange", "0x100,0x1FF"}, "Reading target memory (0x00000100 - 0x000001FF) ..."},
      {{"-startapp"}, "Starting application ..."},
      {{"-eliminate"}, "Eliminating blank areas ..."},
      {{"-merge", sMerge}, "Merging data file [" + sMerge + "] ..."},
      {{"-saveprj"}, "Saving project file [" + P("cm4f.parvi") + "] ..."},
      {{"-saveprjas", sPrjAs}, "Saving project file [" + sPrjAs + "] ..."},
      {{"-unsecurechip"}, kDeprecated},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.aArg[0]);
    // Some rows expect the same line, such as "-auto" and "-production", so the text of the row
    // before must not be left to match.
    Gui.ClearLog();
    // The deprecated option is skipped with a message but still counts as success: result 0 and no
    // error flag.
    EXPECT_EQ(Run(c.aArg, CMDLINE_PASS_COMMAND), 0);
    EXPECT_EQ(APP_GetCmdLineError(), 0);
    EXPECT_TRUE(Logged(c.sLine)) << Gui.LogText();
    // Keeps a failure in one row from showing up as an error in the next.
    APP_SetCmdLineError(0);
  }
  // The log line only tells that saving began; this shows that the file exists.
  EXPECT_TRUE(SYS_FILE_Exists(sPrjAs.c_str()));
}

/* The two questions of the chip-wide operations become log lines on the
 * command line, and their default "Yes" runs the operation: "-erasechip"
 * also erases a sector left out, "-securechip" secures. */
TEST_F(CmdLineOps, EraseChipAndSecureChipTakeTheirDefaultYes) {
  ASSERT_EQ(Run({"-program"}, CMDLINE_PASS_COMMAND), 0) << Gui.LogText();
  // Without programmed data here, the check for 0xFF after the erase would pass even if nothing
  // had been erased.
  ASSERT_NE(Peek(0x100, 16), std::string(16, '\xFF'));
  // Clears bit 0 of the first selection byte and keeps the other bits: 0xFF would become 0xFE.
  Banks([](PROJ_FLASH& f) { f.aBanks[0].aSectorSel[0] &= (uint8_t)~1u; });  /* sector 0 left out */
  Gui.ClearLog();
  EXPECT_EQ(Run({"-erasechip"}, CMDLINE_PASS_COMMAND), 0);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  EXPECT_TRUE(Logged("Do you really want to erase chip?")) << Gui.LogText();
  EXPECT_TRUE(Logged("Erasing chip ...")) << Gui.LogText();
  EXPECT_EQ(Peek(0x100, 16), std::string(16, '\xFF')) << "the sector left out is erased too";
  Gui.ClearLog();
  EXPECT_EQ(Run({"-securechip"}, CMDLINE_PASS_COMMAND), 0);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  EXPECT_TRUE(Logged("Do you really want to secure chip?")) << Gui.LogText();
  EXPECT_TRUE(Logged("Chip secured successfully")) << Gui.LogText();
  EXPECT_TRUE(BoxesWith("Do you really want").empty()) << "no box is shown on the command line";
}

TEST_F(CmdLineOps, EditsChangeTheActiveImage) {
  int n = APP_GetNumDataWindows();
  EXPECT_EQ(Run({"-relocate", "0x1000"}, CMDLINE_PASS_COMMAND), 0);
  // The start moves from 0x100 by 0x1000 to 0x1100.
  EXPECT_EQ(MEMAREA_GetStartAddr(ActiveImage()), 0x1100u);
  // Two options in one run, with their arguments joined on. The relocation brings the start back
  // to 0x100, then the range 0x100 to 0x10F, both ends included, is removed and 0x110 is left as
  // the start. In the other order the range would hold no data and the start would end at 0x100.
  EXPECT_EQ(Run({"-relocate-0x1000", "-delrange0x100,0x10F"}, CMDLINE_PASS_COMMAND), 0);
  EXPECT_EQ(MEMAREA_GetStartAddr(ActiveImage()), 0x110u);
  // The merged block lies below the image, so the start drops to 0.
  EXPECT_EQ(Run({"-merge", Hex("-generate 0 0x10 -constant 0x11", "low.hex")}, CMDLINE_PASS_COMMAND), 0);
  EXPECT_EQ(MEMAREA_GetStartAddr(ActiveImage()), 0u);
  TestWriteFile(P("patch.bin"), std::string(8, '\x22'));
  // A binary file carries no address, so one follows the comma. Eight bytes from 0x20000000 end at
  // 0x20000007, the end address being the last byte itself.
  EXPECT_EQ(Run({"-merge", P("patch.bin") + ",0x20000000"}, CMDLINE_PASS_COMMAND), 0);
  EXPECT_EQ(MEMAREA_GetEndAddr(ActiveImage()), 0x20000007u);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  /* a binary file without its address */
  EXPECT_EQ(Run({"-merge", P("patch.bin")}, CMDLINE_PASS_COMMAND), -1);
  EXPECT_TRUE(Logged("Separator has to be ','"));
  // The failure was expected; left set, the flag would break the last check of this test.
  APP_SetCmdLineError(0);
  /* test data of the selected sectors in a window of its own */
  EXPECT_EQ(Run({"-generatetestdata", "0x0,0x400"}, CMDLINE_PASS_COMMAND), 0);
  // Exactly one window more than at the start: the merges and edits worked in place, and only the
  // test data opened a new one, which is now the active image.
  EXPECT_EQ(APP_GetNumDataWindows(), n + 1);
  EXPECT_EQ(MEMAREA_GetNumBytes(ActiveImage()), 0x400u);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
}

TEST_F(CmdLineOps, StandAloneProgrammerFilesPassTheChecker) {
  EXPECT_EQ(Run({"-savecfg", P("v.cfg"), "-savedat", P("v.dat")}, CMDLINE_PASS_COMMAND), 0);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  for (const char* sKind : {"cfg", "dat"}) {
    SCOPED_TRACE(sKind);
    std::string sOut;
    // Standard error is folded into the output, so that the checker's complaint appears in the
    // failure message when its exit status is not 0.
    EXPECT_EQ(TestRunCommand("python3 " ZELVO_SOURCE_DIR "/app/tests/vorder_check.py " + std::string(sKind) + " " +
                                 P(std::string("v.") + sKind) + " 2>&1",
                             &sOut),
              0)
        << sOut;
  }
}
