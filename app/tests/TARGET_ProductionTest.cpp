/* Production programming: the serial number goes into the flash from a
 * copy of the image, the serial file advances, the exit steps run, the
 * stand-alone programmer's BUSY and OK indicators switch in their order,
 * and a wrong erase type is refused before anything touches the target. */
#include <sys/stat.h>
#include <unistd.h>

#include "SNFILE.h"
#include "TARGET_OpsTestSupport.h"

namespace {

// Lies inside the range 0x4100 to 0x4300 that most tests generate, so the serial number replaces
// bytes for which the image has its own value, 0x77.
const uint32_t kSNAddr = 0x4200;

// Every test starts from a project that erases, programs and verifies, patches in a 4-byte serial
// number and ends with one exit step. A test then changes single fields through the Production,
// Cpu or General helpers and relies on the other fields keeping the values from SetUp, so a
// changed default here reaches all of them.
class ProductionTest : public OpsTest {
protected:
  void SetUp() override {
    OpsTest::SetUp();
    Production([](PROJ_PRODUCTION& p) {
      p.EraseType = 1;
      p.AutoPerformsErase = 1;
      p.AutoPerformsProgram = 1;
      p.AutoPerformsVerify = 1;
      p.AutoPerformsSecure = 0;
      p.AutoPerformsStartApp = 0;
      p.AutoPerformsDisconnect = 0;
      p.ProgramSN = 1;
      p.SNAddr = kSNAddr;
      p.SNLen = 4;
      p.SNInc = 1;
    });
    /* the exit sequence leaves a witness in the work RAM */
    Cpu([](PROJ_CPU& c) {
      // The whole step table is cleared first, so step 0 has no leftovers in the fields that are
      // not set here.
      std::memset(c.aExitSteps, 0, sizeof(c.aExitSteps));
      c.NumExitSteps = 1;
      c.aExitSteps[0].Action = 17;  /* "Write 32bit" */
      c.aExitSteps[0].Value0 = 0x20000100;
      // Read back bytewise from the little-endian target this is 78 56 34 12, the pattern the
      // tests look for at 0x20000100.
      c.aExitSteps[0].Value1 = 0x12345678;
    });
  }
  std::string SNFile(const char* sSuffix) {
    char ac[1024];
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(PROJ_MakeSNFilePath(sSuffix, ac, sizeof(ac)), 0);
    return ac;
  }
  void Serial(const std::string& sValue) {
    TestWriteFile(SNFile("_Serial"), sValue);
    // The number is also held in memory, so writing the file is not enough; it has to be read in
    // again before a run uses it.
    SNFILE_ReadSerialFile(nullptr);
  }
};

}  // namespace

TEST_F(ProductionTest, TheSerialNumberIsProgrammedFromACopyOfTheImage) {
  Serial("1000");
  MEMAREA* pImg = Generate("-generate 0x4100 0x4300 -constant 0x77");
  // Taken before the run. An equal count afterwards shows that the image was not even patched and
  // restored, which comparing the bytes alone would miss.
  uint32_t Changes = MEMAREA_GetChangeCnt(pImg);
  TARGET_AutoProgram(pImg);
  EXPECT_TRUE(Completed("Target erased, programmed and verified successfully")) << Gui.LogText();
  // 1000 is 0x3E8, stored with the low byte first in SNLen = 4 bytes.
  EXPECT_EQ(Peek(kSNAddr, 4), (std::vector<uint8_t>{0xE8, 0x03, 0x00, 0x00}));
  // The image data resumes right behind the four serial bytes, so no more than SNLen bytes were
  // replaced.
  EXPECT_EQ(Peek(kSNAddr + 4, 4), std::vector<uint8_t>(4, 0x77));
  EXPECT_EQ(TestReadFile(SNFile("_Serial")), "1001");
  EXPECT_EQ(Bytes(pImg, kSNAddr, 4), std::vector<uint8_t>(4, 0x77)) << "the user's image is unchanged";
  EXPECT_EQ(MEMAREA_GetChangeCnt(pImg), Changes);
  EXPECT_EQ(Peek(0x20000100, 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12})) << "the exit steps ran";
}

TEST_F(ProductionTest, AListFileLineIsProgrammedAsItsBytes) {
  TestWriteFile(SNFile("_SNList"), "00112233\nA1B2C3D4\n");
  // SNValue counts the list's lines from 0, so 1 picks A1B2C3D4. Its bytes land in the order they
  // are written, unlike the numeric serial number, which is stored low byte first.
  Production([](PROJ_PRODUCTION& p) { p.SNValue = 1; });
  MEMAREA* pImg = Generate("-generate 0x4100 0x4300 -constant 0x77");
  TARGET_AutoProgram(pImg);
  EXPECT_TRUE(Completed("Target erased, programmed and verified successfully")) << Gui.LogText();
  EXPECT_EQ(Peek(kSNAddr, 4), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST_F(ProductionTest, AStandAloneProgrammerShowsBusyThenOK) {
  // The connection and the probe are closed before the connect mode changes, so the run has to
  // connect again with the new settings.
  TARGET_Disconnect();
  APP_CloseProbe();
  General([](PROJ_GENERAL& g) {
    g.ConnectMode = 1;
    g.USBSerialNo = 100010;  /* product id 10 */
  });
  NextCase();
  Serial("7");
  MEMAREA* pImg = Generate("-generate 0x4100 0x4300 -constant 0x77");
  TARGET_AutoProgram(pImg);
  EXPECT_TRUE(Completed("Target erased, programmed and verified successfully")) << Gui.LogText();
  std::vector<std::string> Want = {"[3,1,0,0,1]",     /* OK off */
                                   "[2,1,0,1,0]",     /* BUSY on */
                                   "[0,1,0,300,300]", /* activity during the flash work */
                                   "[0,0,0,0,0]",
                                   "[3,1,0,1,0]",     /* OK on */
                                   "[2,1,0,0,1]"};    /* BUSY off */
  // The whole list is compared, so an extra, missing or swapped switch fails the test, not just a
  // wrong final state.
  EXPECT_EQ(IndicatorStates(), Want);
}

TEST_F(ProductionTest, AFailedRunLeavesOKOffAndTheSerialNumber) {
  TARGET_Disconnect();
  APP_CloseProbe();
  General([](PROJ_GENERAL& g) {
    g.ConnectMode = 1;
    g.USBSerialNo = 100010;
  });
  NextCase();
  Serial("7");
  // Together with the erase step turned off below this forces the failure: 0x77 needs bits that go
  // from 0 to 1, which flash programming cannot do without an erase.
  Fill(0x4000, 0x10, 0x00);
  Production([](PROJ_PRODUCTION& p) { p.AutoPerformsErase = 0; });
  MEMAREA* pImg = Generate("-generate 0x4000 0x4010 -constant 0x77");
  TARGET_AutoProgram(pImg);
  std::vector<std::string> e = Errors();
  ASSERT_FALSE(e.empty());
  // The summary comes last; the errors before it name the cause and are left open here.
  EXPECT_EQ(e.back(), "Failed to auto program target") << Gui.LogText();
  EXPECT_FALSE(Logged("successfully"));
  EXPECT_EQ(TestReadFile(SNFile("_Serial")), "7");
  // Compared with a good run only the entry that switches OK on is gone; BUSY still goes off.
  std::vector<std::string> Want = {"[3,1,0,0,1]", "[2,1,0,1,0]", "[0,1,0,300,300]", "[0,0,0,0,0]", "[2,1,0,0,1]"};
  EXPECT_EQ(IndicatorStates(), Want);
}

TEST_F(ProductionTest, AnInvalidEraseTypeIsRefusedBeforeConnecting) {
  // If the refusal came too late, this hook would leave both a trace entry and a log line.
  TestWriteFile(P("project.pcs"), "int HandleBeforeFlashProg() { Report(\"hook ran\"); return 0; }\n");
  Cpu([](PROJ_CPU& c) {
    c.UseScriptFile = 1;
    UTIL_CopyString(c.ScriptFile, "project.pcs", sizeof(c.ScriptFile));
  });
  TARGET_Disconnect();
  for (uint8_t Type : {0, 5}) {
    NextCase();
    // Repeated in the loop so that the second type also starts without a connection; otherwise a
    // missing connect call would prove nothing.
    TARGET_Disconnect();
    Sim().MarkTrace();
    Production([&](PROJ_PRODUCTION& p) { p.EraseType = Type; });
    MEMAREA* pImg = Generate("-generate 0x4100 0x4300 -constant 0x77");
    TARGET_AutoProgram(pImg);
    std::vector<std::string> Want = {"Invalid erase type selected"};
    EXPECT_EQ(Errors(), Want) << Gui.LogText();
    EXPECT_EQ(TraceCount("VEZOREVI_Connect"), 0u) << "nothing connected";
    EXPECT_EQ(TraceCount("HandleBeforeFlashProg"), 0u) << "no script run";
    EXPECT_FALSE(Logged("hook ran"));
  }
}

TEST_F(ProductionTest, AFailingSecureStepIsNoSuccess) {
  Production([](PROJ_PRODUCTION& p) {
    // Without a serial number the failing secure step is the only thing that sets this run apart
    // from a good one.
    p.ProgramSN = 0;
    p.AutoPerformsSecure = 1;
  });
  MEMAREA* pImg = Generate("-generate 0x4100 0x4300 -constant 0x77");
  TARGET_AutoProgram(pImg);
  // The list holds exactly this text: a failing secure step adds no general auto program error
  // behind it.
  std::vector<std::string> Want = {"Could not secure chip. No secure function implemented."};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
  EXPECT_FALSE(Logged("Target erased, programmed and verified successfully"));
  EXPECT_EQ(Peek(0x20000100, 4) == (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}), false) << "no exit steps";
}

/* A serial file that cannot be replaced fails the run and keeps its number
 * (a read-only file: root writes into read-only folders, so the folder is
 * made read-only only where that holds). */
TEST_F(ProductionTest, AnUnwritableSerialFileFailsTheRunAndKeepsItsNumber) {
  Serial("41");
  std::string sSerial = SNFile("_Serial");
  std::string sDir = sSerial.substr(0, sSerial.rfind('/'));
  ASSERT_EQ(chmod(sSerial.c_str(), 0444), 0);
  // Replacing a file by renaming another one over it needs write permission on the folder, not on
  // the file, so the folder is locked as well. Root is not held back by these bits.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(sDir.c_str(), 0555), 0);
  }
  // The step is first tried alone to see its own result and text, then as part of a full run.
  EXPECT_EQ(SNFILE_AdvanceSN(), -1);
  EXPECT_TRUE(HasError("Could not write file [" + sSerial + "]")) << Gui.LogText();
  SNFILE_ReadSerialFile(nullptr);  /* the failed step advanced the number in memory only */
  MEMAREA* pImg = Generate("-generate 0x4100 0x4300 -constant 0x77");
  TARGET_AutoProgram(pImg);
  // The permissions are restored before the checks, because a failing ASSERT leaves the test at
  // once and would leave a locked folder behind.
  chmod(sDir.c_str(), 0755);
  chmod(sSerial.c_str(), 0644);
  EXPECT_EQ(TestReadFile(sSerial), "41");
  std::vector<std::string> e = Errors();
  ASSERT_FALSE(e.empty());
  // The increment comes late in the run, so it is the last error reported, and the run may not
  // count as completed although the flash work is behind it.
  EXPECT_EQ(e.back(), "Failed to increment S/N") << Gui.LogText();
  EXPECT_FALSE(Completed("Target erased, programmed and verified successfully"));
}

/* A link planted at the old fixed temporary name is not followed. */
TEST_F(ProductionTest, ALinkPlantedBesideTheSerialFileIsNotFollowed) {
  Serial("5");
  std::string sSerial = SNFile("_Serial");
  std::string sVictim = sSerial + ".victim";
  TestWriteFile(sVictim, "keep me");
  // Writing through this link would replace the text of the victim file; the serial file must
  // still advance from 5 to 6.
  ASSERT_EQ(symlink(sVictim.c_str(), (sSerial + ".tmp").c_str()), 0);
  MEMAREA* pImg = Generate("-generate 0x4100 0x4300 -constant 0x77");
  TARGET_AutoProgram(pImg);
  EXPECT_TRUE(Completed("Target erased, programmed and verified successfully")) << Gui.LogText();
  EXPECT_EQ(TestReadFile(sSerial), "6");
  EXPECT_EQ(TestReadFile(sVictim), "keep me");
}
