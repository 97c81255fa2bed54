/*
 * The Qt program bin/Parvi runs the command line as the command-line
 * edition does, offscreen: program and verify, the same hidden (no window
 * anyone must answer), and an unknown option ends with 1.
 */
#include <sys/stat.h>

#include "PARVICL_TestSupport.h"

namespace {

class ParviQtRun : public ParviRunTest {
protected:
  void SetUp() override {
    ParviRunTest::SetUp();
    Program = ZELVO_BIN_DIR "/Parvi";
    struct stat St;
    if (stat(Program.c_str(), &St) != 0) {
      GTEST_SKIP() << "built without the Qt programs";
    }
    Env["QT_QPA_PLATFORM"] = "offscreen";
  }
};

TEST_F(ParviQtRun, ProgramsAndVerifiesFromTheCommandLine) {
  for (bool Hidden : {false, true}) {
    SCOPED_TRACE(Hidden ? "-hide" : "shown");
    TestRunCommand("rm -rf " + Quote(P("state")));
    std::vector<std::string> a = {"-openprj", Project(), "-open", Firmware(), "-programverify", "-exit"};
    if (Hidden) {
      a.insert(a.begin(), "-hide");
    }
    RUN r = Run(a, 60);
    EXPECT_EQ(r.Exit, 0) << r.Out;
    std::string Bin = FirmwareBin();
    EXPECT_EQ(Flash().substr(0, Bin.size()), Bin);
  }
}

TEST_F(ParviQtRun, AnUnknownOptionEndsWithOne) {
  RUN r = Run({"-foo", "-exit"}, 60);
  EXPECT_EQ(r.Exit, 1) << r.Out;
}

}  // namespace
