/* The texts of every target operation as one table: its begin text, its
 * success text on the simulated two-bank device, and its failure when the
 * probe cannot be reached or no data file is open. */
#include "TARGET_OpsTestSupport.h"

namespace {

struct OP_TEXTS {
  const char* sName;
  // The caller takes over the image a read returns and passes it to Own, so that TearDown deletes
  // it.
  std::function<MEMAREA*(MEMAREA* pImg)> Run;  /* a read's result, else null */
  const char* sBegin;
  const char* sSuccess;       /* the start of the completion line */
  const char* sNotConnected;
  const char* sNoData;        /* null: the operation takes no data */
  bool        SucceedsHere;   /* the two-bank device can do it (it cannot be secured) */
};

// Gives an operation without arguments or result the signature the table needs; the null says that
// there is no image to own.
MEMAREA* _Void(void (*pf)(void)) {
  pf();
  return nullptr;
}
MEMAREA* _WithData(void (*pf)(MEMAREA*), MEMAREA* p) {
  pf(p);
  return nullptr;
}

// The order matters, because the flash keeps its content from one row to the next: the blank check
// follows the chip erase, the sectors are erased before programming, and Verify finds what Program
// wrote. The full read is 8 * 16 KB + 128 KB + 16 * 2 KB = 294912 bytes, one range per bank.
// ReadSectors gives the same figure because all sectors are selected.
const OP_TEXTS kOps[] = {
    {"EraseChip", [](MEMAREA*) { return _Void(TARGET_EraseChip); }, "Erasing chip ...",
     "Erase operation completed successfully", "Could not erase chip, not connected", nullptr, true},
    {"CheckBlank", [](MEMAREA*) { return _Void(TARGET_CheckBlank); }, "Blank checking target ...", "Target is blank",
     "Could not check blank, not connected", nullptr, true},
    {"EraseSectors", [](MEMAREA*) { return _Void(TARGET_EraseSectors); }, "Erasing selected sectors ...",
     "Erase operation completed successfully", "Could not erase sectors, not connected", nullptr, true},
    {"ProgramVerify", [](MEMAREA* p) { return _WithData(TARGET_ProgramVerify, p); },
     "Programming and verifying target (256 bytes, 1 range) ...",
     "Target programmed and verified successfully (CRC = 0x", "Could not program and verify target, not connected",
     "Could not program and verify target, no data file opened", true},
    {"Program", [](MEMAREA* p) { return _WithData(TARGET_Program, p); },
     "Programming target (256 bytes, 1 range) ...", "Target programmed successfully",
     "Could not program target, not connected", "Could not program target, no data file opened", true},
    {"Verify", [](MEMAREA* p) { return _WithData(TARGET_Verify, p); }, "Verifying target ...",
     "Target verified successfully", "Could not verify target, not connected",
     "Could not verify target, no data file opened to verify", true},
    {"ReadChip", [](MEMAREA*) { return TARGET_ReadChip(); }, "Reading entire flash chip ...",
     "Target memory read successfully. (294912 bytes, 2 ranges)", "Could not read target memory, not connected",
     nullptr, true},
    {"ReadRange", [](MEMAREA*) { return TARGET_ReadRange(0x4000, 0x40FF); },
     "Reading target memory (0x00004000 - 0x000040FF) ...", "Target memory read successfully. (256 bytes, 1 range)",
     "Could not read target memory, not connected", nullptr, true},
    {"ReadSectors", [](MEMAREA*) { return TARGET_ReadSectors(); }, "Reading selected sectors ...",
     "Target memory read successfully. (294912 bytes, 2 ranges)", "Could not read target memory, not connected",
     nullptr, true},
    {"SecureChip", [](MEMAREA*) { return _Void(TARGET_SecureChip); }, "Secure chip ...", "Chip secured successfully",
     "Could not secure chip, not connected", nullptr, false},
    {"AutoProgram", [](MEMAREA* p) { return _WithData(TARGET_AutoProgram, p); },
     "Auto programming target (256 bytes, 1 range) ...", "Target erased, programmed and verified successfully",
     "Could not auto program target, not connected", "Could not auto program target, no data file opened", true},
};

class OperationTextsTest : public OpsTest {
protected:
  void SetUp() override {
    OpsTest::SetUp();
    // The success text of AutoProgram names the steps it performed, so exactly erase, program and
    // verify are switched on. Securing has to stay off, as this device has no secure function.
    Production([](PROJ_PRODUCTION& p) {
      p.EraseType = 1;
      p.AutoPerformsErase = p.AutoPerformsProgram = p.AutoPerformsVerify = 1;
      p.AutoPerformsSecure = p.AutoPerformsStartApp = p.AutoPerformsDisconnect = p.ProgramSN = 0;
    });
    Cpu([](PROJ_CPU& c) { c.NumExitSteps = 0; });
  }
};

}  // namespace

TEST_F(OperationTextsTest, EachOperationBeginsAndSucceedsWithItsTexts) {
  MEMAREA* pImg = Generate("-generate 0x4100 0x4200 -constant 0x42");
  for (const OP_TEXTS& o : kOps) {
    SCOPED_TRACE(o.sName);
    // NextCase connects first and clears the log afterwards, so the first line in the log is the
    // operation's begin text. It also restores the connection that the failing SecureChip row
    // drops before AutoProgram runs.
    NextCase();
    // Own accepts the null of the operations that read nothing.
    MEMAREA* pResult = Own(o.Run(pImg));
    EXPECT_EQ(Gui.LogLines().front(), std::string(o.sBegin) + "\n");
    if (!o.SucceedsHere) {
      std::vector<std::string> Want = {"Could not secure chip. No secure function implemented.",
                                       "Failed to secure chip"};
      EXPECT_EQ(Errors(), Want) << Gui.LogText();
      continue;
    }
    EXPECT_TRUE(Errors().empty()) << Gui.LogText();
    EXPECT_TRUE(Logged(o.sSuccess)) << Gui.LogText();
    EXPECT_TRUE(Logged(" - Completed after ")) << Gui.LogText();
    // A name that starts with "Read" marks the rows that must return an image: ReadChip, ReadRange
    // and ReadSectors.
    if (std::string(o.sName).rfind("Read", 0) == 0) {
      EXPECT_NE(pResult, nullptr);
    }
  }
}

TEST_F(OperationTextsTest, EachOperationFailsWithItsTextsAndNoSuccess) {
  MEMAREA* pImg = Generate("-generate 0x4100 0x4200 -constant 0x42");
  // The open probe has to be closed as well, so that each operation must look for one and finds
  // none with this serial number.
  TARGET_Disconnect();
  APP_CloseProbe();
  General([](PROJ_GENERAL& g) {
    g.ConnectMode = 1;
    g.USBSerialNo = 999;  /* no such probe */
  });
  for (const OP_TEXTS& o : kOps) {
    SCOPED_TRACE(o.sName);
    // NextCase cannot be used here: it would try to connect and fail its own assertion.
    APP_ResetReporting();
    Gui.ClearLog();
    MEMAREA* pResult = Own(o.Run(pImg));
    EXPECT_EQ(pResult, nullptr);
    std::vector<std::string> e = Errors();
    ASSERT_FALSE(e.empty()) << Gui.LogText();
    // The connection attempt may log errors of its own first; the operation's text has to be the
    // last.
    EXPECT_EQ(e.back(), o.sNotConnected) << Gui.LogText();
    EXPECT_FALSE(Logged(" - Completed after "));
    if (o.sNoData != nullptr) {
      APP_ResetReporting();
      Gui.ClearLog();
      // Without an image the missing data is the only error, although the probe is still
      // unreachable. This shows that the data is checked before any attempt to connect.
      o.Run(nullptr);
      std::vector<std::string> Want = {o.sNoData};
      EXPECT_EQ(Errors(), Want) << Gui.LogText();
    }
  }
}
