/* The reader of the SPI project file, one small file per behaviour: the
 * defaults of missing keys, the older spellings, ranges and clamping, the
 * step sequences, malformed values, texts too long for their field, byte
 * lists with a bad item, device names, and the serial file beside the
 * project. */
#include <cstring>
#include <functional>
#include <string>

#include "SPI_TestSupport.h"
#include "TARGET_SPI.h"

namespace {

// Both parts are added in a fixed order that the DeviceIndex checks rely on: M95512 becomes index
// 0 and M95M02 index 1. Adding a part before them, or swapping the two, shifts the expected
// numbers.
struct SpiReader : public SpiTest {
  void SetUp() override {
    SpiTest::SetUp();
    AddEeprom("M95512");
    AddEeprom("M95M02");
  }
};

/* "[S]\r\n  a\r\n  b\r\n" from "[S]", "a", "b". */
std::string Text(std::initializer_list<const char*> aLine) {
  std::string s;
  for (const char* sLine : aLine) {
    // The first character alone decides the indent, so a key standing before the first section,
    // such as "AppVersion = 999999", gets the two blanks as well.
    s += (sLine[0] == '[' ? "" : "  ") + std::string(sLine) + "\r\n";
  }
  return s;
}

// One row is a project file, the serial file that may lie beside it, and what the record and the
// boxes must look like after opening. sFile owns its text because Text returns a temporary, while
// the loop uses the row later.
struct READ_CASE {
  const char*                               sWhat;
  std::string                               sFile;
  const char*                               sSerial;  /* the serial file beside the project, or null */
  std::function<void(const SPI_PROJ_DATA&)> Check;
  // With null the loop accepts no box at all. With a text it wants exactly one box containing it.
  const char*                               sBox;     /* a box this text appears in, or null for none */
};

TEST_F(SpiReader, OneFilePerBehaviour) {
  // 600 characters are too many for CurrentFile, and the first 511 of them are the longest text
  // tried for SerialFile.
  const std::string sLong(600, 'x');
  const READ_CASE aCase[] = {
      {"a FLASH section alone: an EEPROM with the defaults of missing keys",
       Text({"[FLASH]", "FlashType = 0x00000003"}), nullptr,
       [](const SPI_PROJ_DATA& d) {
         const SPI_FLASH_PARAMS& f = d.Flash;
         EXPECT_EQ(f.FlashType, 3u);
         // Without a DeviceName nothing is selected. The value must be -1 and not 0, because 0 is
         // the first EEPROM of the list.
         EXPECT_EQ(f.DeviceIndex, -1);
         EXPECT_EQ(f.CustomDevice, 0);
         EXPECT_EQ(f.AutoDetect, 1u);
         EXPECT_EQ(f.NumPages, 0x10000u);
         EXPECT_EQ(f.PageSizeShift, 8u);
         EXPECT_EQ(f.SectorSizeShift, 16u);
         EXPECT_EQ(f.DataTransferMode, 1u);
         // The comparison covers the first 17 bytes of SPI_FLASH_PARAMS, so it also pins their
         // order and that no gap lies between them. A field inserted among them breaks this check.
         const uint8_t abCmd[] = {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0xD8, 0xC7, 0xB7, 0xE9, 3, 0, 0, 0, 0, 0};
         EXPECT_EQ(std::memcmp(&f, abCmd, sizeof(abCmd)), 0);  /* CmdInitPageProg and CmdInitErase read 0 */
         EXPECT_EQ(f.StatusRegFormat, 3);
         EXPECT_EQ(f.RdCmdTransferMode + f.WrCmdTransferMode + f.RdAddrTransferMode + f.WrAddrTransferMode, 4);
         // The counts are small and unsigned, so a sum of 0 means that none of the three step
         // groups holds a step.
         EXPECT_EQ(f.NumQuadEnableInitSteps + d.Cpu.NumInitSteps + d.Cpu.NumExitSteps, 0u);
         EXPECT_EQ(d.Cpu.Speed0, 50000u);
         // What a missing key reads as differs from what a new project starts with: SNLen is 8
         // here and 0 there, EraseType 1 and 2, TargetPowerDelay 0 and 200. The two sets of
         // defaults must stay apart.
         EXPECT_EQ(d.Production.SNLen, 8u);
         EXPECT_EQ(d.Production.SNValue, 1u);
         EXPECT_EQ(d.Production.SNInc, 1u);
         EXPECT_EQ(d.Production.EraseType, 1);
         EXPECT_EQ(d.Production.PerformCompare, 1);
         EXPECT_EQ(d.Production.TimeoutEraseChip, 400000u);
         EXPECT_EQ(d.Production.MonitorVTrefMax, 5500u);
         EXPECT_EQ(d.Production.FixedVTref, 3300u);
         EXPECT_EQ(d.Production.TargetPowerDelay, 0u);
       },
       nullptr},
      {"ConnectIP without ConnectMode", Text({"[GENERAL]", "ConnectIP = 1"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.General.ConnectMode, 2); }, nullptr},
      {"ConnectMode before ConnectIP", Text({"[GENERAL]", "ConnectIP = 1", "ConnectMode = 1"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.General.ConnectMode, 1); }, nullptr},
      {"ConnectIP 0", Text({"[GENERAL]", "ConnectIP = 0"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.General.ConnectMode, 0); }, nullptr},
      {"AddrBytesReadFast 4 alone", Text({"[SPI]", "AddrBytesReadFast = 0x04"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Flash.NumAddrBytes, 4); }, nullptr},
      {"no address-byte key at all", Text({"[SPI]", "CmdReadID = 0x9E"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Flash.NumAddrBytes, 3); }, nullptr},
      {"NumAddrBytes before the old keys", Text({"[SPI]", "AddrBytesReadFast = 0x04", "NumAddrBytes = 0x20"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Flash.NumAddrBytes, 32); }, nullptr},
      {"NumInitSteps 300 reads 256 steps", Text({"[CPU]", "NumInitSteps = 300", "InitStep255_Action = \"Var BNE\""}),
       nullptr,
       [](const SPI_PROJ_DATA& d) {
         // The count 300 is cut to 256, the size of the step array, and step 255 is still read, so
         // the limit is not one too low.
         EXPECT_EQ(d.Cpu.NumInitSteps, 256u);
         EXPECT_EQ(d.Cpu.InitSteps[255].Action, (uint32_t)SPI_STEP_VAR_BNE);
         EXPECT_EQ(d.Cpu.InitSteps[0].Action, (uint32_t)SPI_STEP_DELAY);  /* a step without an action */
       },
       nullptr},
      {"\"write DATA\" with a list of three bytes",
       Text({"[CPU]", "NumInitSteps = 2", "InitStep0_Action = \"write DATA\"", "InitStep0_Value0 = 3",
             "InitStep0_Value1[3] = 0x9F, 0x01, 0x02", "InitStep0_Comment = \"ID\"",
             "InitStep1_Action = \"Write Data\"", "InitStep1_Value0 = 0x2", "InitStep1_Value1[2] = 159 0x10"}),
       nullptr,
       [](const SPI_PROJ_DATA& d) {
         const SPI_STEP& s = d.Cpu.InitSteps[0];
         // Both spellings, "write DATA" and "Write Data", lead to the same action because case is
         // ignored.
         EXPECT_EQ(s.Action, (uint32_t)SPI_STEP_WRITE_DATA);
         EXPECT_EQ(s.Value0, 3u);
         // The bracketed list under Value1 goes to abData, and the number Value1 stays 0.
         EXPECT_EQ(s.Value1, 0u);
         // The initialiser fills the 13 bytes after the list with 0, so comparing all 16 also
         // proves that nothing is left behind the three bytes read.
         const uint8_t ab[16] = {0x9F, 0x01, 0x02};
         EXPECT_EQ(std::memcmp(s.abData, ab, 16), 0);
         EXPECT_STREQ(s.acComment, "ID");
         // 159 is 0x9F, so this step starts with the same byte as the one above although it is
         // written in decimal.
         EXPECT_EQ(d.Cpu.InitSteps[1].abData[0], 0x9F);  /* decimal and blanks alone between items */
         EXPECT_EQ(d.Cpu.InitSteps[1].abData[1], 0x10);
       },
       nullptr},
      {"an action no row names", Text({"[CPU]", "NumExitSteps = 1", "ExitStep0_Action = \"Foo\"", "ExitStep0_Value0 = 5",
                                       "ExitStep0_Value1 = 6", "ExitStep0_Comment = \"kept\""}),
       nullptr,
       [](const SPI_PROJ_DATA& d) {
         const SPI_STEP& s = d.Cpu.ExitSteps[0];
         // An unknown name turns the step into a Delay. Its values 5 and 6 are dropped, since they
         // belonged to another action and would otherwise become a waiting time, while the comment
         // survives.
         EXPECT_EQ(s.Action, (uint32_t)SPI_STEP_DELAY);
         EXPECT_EQ(s.Value0 + s.Value1, 0u);
         EXPECT_STREQ(s.acComment, "kept");
       },
       nullptr},
      {"a Write Data step of 100 bytes has its 16",
       Text({"[QSPI]", "NumQuadEnableInitSteps = 1", "QuadEnableInitStep0_Action = \"Write Data\"",
             "QuadEnableInitStep0_Value0 = 100"}),
       nullptr,
       [](const SPI_PROJ_DATA& d) {
         EXPECT_EQ(d.Flash.NumQuadEnableInitSteps, 1u);
         // Value0 is the number of bytes in abData for this action. Cutting 100 to 16 keeps a loop
         // that runs up to Value0 inside the array.
         EXPECT_EQ(d.Flash.QuadEnableInitSteps[0].Value0, 16u);
       },
       nullptr},
      {"numbers clamped to their range, compared unsigned",
       Text({"[SPI]", "StatusBitPos = 9", "CmdWriteEnable = 300", "CmdReadID = -1", "StatusIsReadyBit = 0x106", "[JTAG]",
             "Speed0 = 0", "[GENERAL]", "USBPort = 7", "[FLASH]", "FlashType = 0"}),
       nullptr,
       [](const SPI_PROJ_DATA& d) {
         EXPECT_EQ(d.Flash.StatusBitPos, 7);
         EXPECT_EQ(d.Flash.CmdWriteEnable, 0xFF);
         // As an unsigned number -1 is 0xFFFFFFFF, which lies above the range and ends at its top,
         // 0xFF. A signed comparison would have put it at the bottom, 0.
         EXPECT_EQ(d.Flash.CmdReadID, 0xFF);
         // 0x106 is 262 and is clamped to the upper limit 1. Keeping just the lowest bit would
         // have given 0.
         EXPECT_EQ(d.Flash.StatusIsReadyBit, 1);
         // Clamping works at the lower end too: a speed of 0 becomes 1, and so does the FlashType
         // 0 below.
         EXPECT_EQ(d.Cpu.Speed0, 1u);
         EXPECT_EQ(d.General.USBPort, 3);
         EXPECT_EQ(d.Flash.FlashType, 1u);
       },
       nullptr},
      {"a number without digits reads 0", Text({"[PRODUCTION]", "SNLen = ", "SNValue = x"}), nullptr,
       [](const SPI_PROJ_DATA& d) {
         // A key that is present without digits counts as 0. That is different from a missing key
         // or a number too large for 32 bits, both of which give the default 8.
         EXPECT_EQ(d.Production.SNLen, 0u);
         EXPECT_EQ(d.Production.SNValue, 0u);
       },
       nullptr},
      {"a number beyond 32 bits takes the default", Text({"[PRODUCTION]", "SNLen = 8589934591"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Production.SNLen, 8u); }, "Expected a value <= 4294967295"},
      {"a text too long for its field", Text({"[GENERAL]", ("CurrentFile = \"" + sLong + "\"").c_str(), "USBPort = 2"}),
       nullptr,
       [](const SPI_PROJ_DATA& d) {
         EXPECT_STREQ(d.General.CurrentFile, "");
         // One bad text does not end the reading. The field stays empty, a box is shown, and the
         // key after it is still taken.
         EXPECT_EQ(d.General.USBPort, 2);
       },
       "Failed to read 'CurrentFile' in section 'GENERAL'."},
      {"a text of 511 characters fits", Text({"[PRODUCTION]", ("SerialFile = \"" + sLong.substr(0, 511) + "\"").c_str()}),
       nullptr, [](const SPI_PROJ_DATA& d) { EXPECT_EQ(std::strlen(d.Production.SerialFile), 511u); }, nullptr},
      {"a decimal list keeps the items before a bad one", Text({"[GENERAL]", "aATEModuleSel[4] = 1,2 3,4"}), nullptr,
       [](const SPI_PROJ_DATA& d) {
         // Reading stops after the 2, where a comma has to follow, so 3 and 4 are lost and the
         // rest of the field stays 0. The byte list of a step is more lenient and accepts blanks
         // alone between items.
         EXPECT_EQ(d.General.aATEModuleSel[0], 1);
         EXPECT_EQ(d.General.aATEModuleSel[1], 2);
         EXPECT_EQ(d.General.aATEModuleSel[2], 0);
       },
       "Expected ','"},
      {"a hex list keeps the items before one above 255", Text({"[FLASH]", "AutoDetect = 0", "abID[3] = 0x12,0x300,0x34"}),
       nullptr,
       [](const SPI_PROJ_DATA& d) {
         EXPECT_EQ(d.Flash.abID[0], 0x12);
         // 0x300 is 768 and does not fit a byte. It is neither cut to 0x00 and skipped nor
         // clamped: the list ends there, so 0x34 does not arrive at either remaining place.
         EXPECT_EQ(d.Flash.abID[1], 0);
         EXPECT_EQ(d.Flash.abID[2], 0);
       },
       "Expected a value <= 255"},
      {"a hex list longer than its field", Text({"[FLASH]", "abID[5] = 1,2,3,4,5"}), nullptr,
       [](const SPI_PROJ_DATA& d) {
         // The field holds three bytes, so 4 and 5 are dropped without a box. The ID is read even
         // though the file has no AutoDetect key, which then defaults to 1.
         EXPECT_EQ(d.Flash.abID[2], 3);
         EXPECT_EQ(d.Flash.Ignore2ndIdByte, 0);  /* the field after it */
       },
       nullptr},
      {"an EEPROM of the list by name, case ignored", Text({"[FLASH]", "FlashType = 3", "DeviceName = \"m95m02\""}),
       nullptr, [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Flash.DeviceIndex, 1); }, nullptr},
      {"a custom EEPROM", Text({"[FLASH]", "FlashType = 3", "DeviceName = \"custom\""}), nullptr,
       [](const SPI_PROJ_DATA& d) {
         EXPECT_EQ(d.Flash.CustomDevice, 1);
         // A custom part has the index 0 here, which is also the index of M95512. Code that needs
         // the part has to look at CustomDevice before it uses DeviceIndex.
         EXPECT_EQ(d.Flash.DeviceIndex, 0);
       },
       nullptr},
      {"a NOR flash ignores a device name", Text({"[FLASH]", "FlashType = 1", "DeviceName = \"M95M02\""}), nullptr,
       [](const SPI_PROJ_DATA& d) {
         // The name is in the list, yet for this type it is passed over without a box. The index
         // is then 0, not the -1 of an EEPROM without a name.
         EXPECT_EQ(d.Flash.DeviceIndex, 0);
         EXPECT_EQ(d.Flash.CustomDevice, 0);
       },
       nullptr},
      {"the serial file's number over SNValue", Text({"[PRODUCTION]", "SNValue = 0x00000005"}), "0x10\r\n",
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Production.SNValue, 16u); }, nullptr},
      {"a serial file without digits", Text({"[PRODUCTION]", "SNValue = 0x00000005"}), "none",
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Production.SNValue, 0u); }, nullptr},
      {"no serial file", Text({"[PRODUCTION]", "SNValue = 0x00000005"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Production.SNValue, 5u); }, nullptr},
      {"files of every version are read alike", Text({"AppVersion = 999999", "[JTAG]", "Speed0 = 12"}), nullptr,
       [](const SPI_PROJ_DATA& d) { EXPECT_EQ(d.Cpu.Speed0, 12u); }, nullptr},
  };
  // The running number gives each case its own file name. With a shared name, the serial file of
  // one case would lie beside the project of the next and replace its SNValue.
  int n = 0;
  for (const READ_CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    std::string sName = "case" + std::to_string(n++);
    if (c.sSerial != nullptr) {
      // The serial file has to exist before the open, because its number is taken over while the
      // project is read.
      WriteText(P(sName + "_Serial.txt"), c.sSerial);
    }
    Gui.ClearBoxes();
    // Even the cases with malformed values expect 0: a bad value costs its key and perhaps a box,
    // not the whole file. If the open does fail, the test stops, since the record would not be
    // that of this case.
    ASSERT_EQ(PROJ_Open(ProjectFile(sName + ".parvi", c.sFile).c_str()), 0);
    EXPECT_EQ(PROJ_IsModified(), 0);  /* reading is no change */
    // The record returned by Live() lives until the end of this statement, which is long enough
    // for the check that gets the reference.
    c.Check(*Live());
    if (c.sBox != nullptr) {
      EXPECT_EQ(BoxesWith(c.sBox).size(), 1u);
    } else {
      // The text after << is evaluated only when the expectation fails, so Boxes()[0] is not
      // touched while the list is empty.
      EXPECT_TRUE(Gui.Boxes().empty()) << Gui.Boxes()[0].Text;
    }
  }
}

// A whole file in the older spelling must give the current fields without a single box. The write
// test for dropped keys saves the same fixture and shows what becomes of it.
TEST_F(SpiReader, TheOldSpellingFixture) {
  ASSERT_EQ(PROJ_Open(Fixture("oldspelling.parvi").c_str()), 0);
  std::unique_ptr<SPI_PROJ_DATA> p = Live();
  EXPECT_EQ(p->General.ConnectMode, 2);
  EXPECT_STREQ(p->General.HostName, "probe.example");
  EXPECT_EQ(p->Flash.NumAddrBytes, 4);
  EXPECT_EQ(p->Cpu.Speed0, 4000u);
  EXPECT_EQ(p->Flash.FlashType, 1u);
  EXPECT_TRUE(Gui.Boxes().empty());
}

TEST_F(SpiReader, TargetPowerAndVTrefReachTheConnectionOnEveryRead) {
  const std::string sFile = Text({"[PRODUCTION]", "EnableTargetPower = 1", "TargetPowerDelay = 0x1F4",
                                  "EnableFixedVTref = 1", "FixedVTref = 0xCE4"});
  ASSERT_EQ(PROJ_Open(ProjectFile("power.parvi", sFile).c_str()), 0);
  TARGET_POWER_SETTINGS s;
  TARGET_GetPowerSettings(&s);
  EXPECT_EQ(s.PowerOn, 1);
  // The hex values of the file in decimal: 0x1F4 is 500 ms, and 0xCE4 below is 3300 mV.
  EXPECT_EQ(s.PowerDelayMs, 500u);
  EXPECT_EQ(s.FixedVTrefOn, 1);
  EXPECT_EQ(s.FixedVTrefMV, 3300u);
  TARGET_SetTargetPower(0, 0);  /* the same file again: the record is unchanged, the values are handed over anyway */
  TARGET_SetFixedVTref(0, 0);
  // The settings were zeroed just before. Otherwise the values left from the first open would
  // satisfy the checks even if this open handed over nothing.
  ASSERT_EQ(PROJ_Open(P("power.parvi").c_str()), 0);
  TARGET_GetPowerSettings(&s);
  EXPECT_EQ(s.PowerOn, 1);
  EXPECT_EQ(s.FixedVTrefMV, 3300u);
}

}  // namespace
