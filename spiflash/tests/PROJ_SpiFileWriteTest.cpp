/* The writer of the SPI project file against hand-written files: the NOR
 * fixture built field by field, every fixture read and written back, the
 * keys written only under their condition, the step groups, and the texts
 * the store refuses. */
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "SPI_TestSupport.h"

namespace {

// The two EEPROMs are added in the order that the device names below depend on: index 0 is written
// as "M95512" and index 1 as "M95M02". The helpers change the open project through its setters and
// pick lines out of the text that a save has put into the store.
struct SpiWriter : public SpiTest {
  void SetUp() override {
    SpiTest::SetUp();
    AddEeprom("M95512");
    AddEeprom("M95M02");
  }
  static void SetStep(SPI_STEP& s, uint32_t Action, const char* sComment, uint32_t v0, uint32_t v1) {
    // Clearing the whole step first also clears abData and the bytes behind the comment's end.
    // SameRecord compares raw bytes, so leftovers there would count as a difference.
    std::memset(&s, 0, sizeof(s));
    s.Action = Action;
    // There is no length check, so the comment must fit acComment together with its terminating
    // zero.
    std::strcpy(s.acComment, sComment);
    s.Value0 = v0;
    s.Value1 = v1;
  }
  /* Changes the live record through its setters. */
  template <typename F>
  static void Edit(F&& Change) {
    // The record from Live() belongs to the caller, so a change reaches the project through the
    // setters below. They also do the counting that makes PROJ_IsModified report it.
    std::unique_ptr<SPI_PROJ_DATA> p = Live();
    Change(*p);
    PROJ_SetGeneralSettings(&p->General);
    PROJ_SetCpuSettings(&p->Cpu);
    PROJ_SetFlashParams(&p->Flash);
    PROJ_SetProductionSettings(&p->Production);
    PROJ_SetPerformanceSettings(&p->DisableSkipBlankDataOnProgram);
  }
  static bool SameRecord(const SPI_PROJ_DATA& a, const SPI_PROJ_DATA& b) {
    // This is stricter than comparing field by field: padding and the bytes behind the end of a
    // text must match too.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
  }
  /* The lines of the written text that contain s. */
  static std::string Lines(const std::string& s) {
    // The line ends stay in the result, so expected texts carry their "\r\n" and a wrong line end
    // shows up as a failure.
    std::string t = StoreText(), Out;
    size_t Pos = 0;
    while (Pos < t.size()) {
      size_t End = t.find('\n', Pos);
      // The length includes the '\n'. A last line without one is handled separately, because npos
      // + 1 wraps to 0 and would give a wrong length here and an endless loop below.
      std::string Line = t.substr(Pos, End == std::string::npos ? std::string::npos : End + 1 - Pos);
      if (Line.find(s) != std::string::npos) {
        Out += Line;
      }
      Pos = End == std::string::npos ? t.size() : End + 1;
    }
    return Out;
  }
};

TEST_F(SpiWriter, TheNorProjectBuiltFieldByFieldIsTheHandWrittenFile) {
  // The edit below sets some fields and leaves the others at the new-project defaults. The fixture
  // text therefore depends on those defaults as well.
  ASSERT_EQ(PROJ_Create(P("nor16m.parvi").c_str()), 0);
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), "<missing>");  /* not on disk before it is saved */
  Edit([](SPI_PROJ_DATA& d) {
    d.General.ConnectMode = 1;
    d.General.USBSerialNo = 123456789;
    d.Cpu.Speed0 = 4000;
    d.Cpu.NumInitSteps = 4;
    SetStep(d.Cpu.InitSteps[0], SPI_STEP_ACTIVATE_CS, "", 0, 0);
    SetStep(d.Cpu.InitSteps[1], SPI_STEP_WRITE_DATA, "Reset enable", 1, 0);
    // The data byte must be set after SetStep, which clears the whole step.
    d.Cpu.InitSteps[1].abData[0] = 0x66;
    SetStep(d.Cpu.InitSteps[2], SPI_STEP_DEACTIVATE_CS, "", 0, 0);
    SetStep(d.Cpu.InitSteps[3], SPI_STEP_DELAY, "Wait for the reset", 10, 0);
    d.Cpu.NumExitSteps = 1;
    SetStep(d.Cpu.ExitSteps[0], SPI_STEP_COMMENT, "Leave the chip as it is", 0, 0);
    d.Flash.AutoDetect = 0;
    d.Flash.abID[0] = 0xEF;
    d.Flash.abID[1] = 0x40;
    d.Flash.abID[2] = 0x18;
    d.Flash.NumPages = 0x10000;
    d.Flash.PageSizeShift = 8;
    d.Flash.SectorSizeShift = 16;
  });
  // Taken before the save, so that the file read back is measured against what was in memory and
  // not against another reading.
  std::unique_ptr<SPI_PROJ_DATA> pBuilt = Live();
  ASSERT_EQ(PROJ_SaveProject(), 0);
  // The comparison is byte for byte, so it fixes the order of the keys, the number formats and the
  // line ends, too.
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), TestReadFile(Source("nor16m.parvi")));
  EXPECT_EQ(PROJ_IsModified(), 0);

  /* read back: the same record, CmdInitPageProg and CmdInitErase excepted (not written, they read 0) */
  ASSERT_EQ(PROJ_Open(P("nor16m.parvi").c_str()), 0);
  std::unique_ptr<SPI_PROJ_DATA> pRead = Live();
  EXPECT_EQ(pRead->Flash.CmdInitPageProg, 0);
  EXPECT_EQ(pRead->Flash.CmdInitErase, 0);
  // A new project starts with 0x41 in both fields. They are cleared in the built record so that
  // the comparison can cover everything else.
  pBuilt->Flash.CmdInitPageProg = pBuilt->Flash.CmdInitErase = 0;
  EXPECT_TRUE(SameRecord(*pBuilt, *pRead));
}

TEST_F(SpiWriter, EveryFixtureIsWrittenBackAsItStands) {
  for (const char* sName : {"nor16m.parvi", "autodetect.parvi", "quad_gd25q128e.parvi", "eeprom.parvi", "fram.parvi"}) {
    SCOPED_TRACE(sName);
    ASSERT_EQ(PROJ_Open(Fixture(sName).c_str()), 0);
    std::unique_ptr<SPI_PROJ_DATA> pFirst = Live();
    ASSERT_EQ(PROJ_SaveSpi(), 0);
    // Two paths are checked for each fixture: the text PROJ_SaveSpi leaves in the store, and below
    // it the file PROJ_SaveProjectAs puts on disk. Both must equal the hand-written source.
    EXPECT_EQ(StoreText(), TestReadFile(Source(sName)));
    std::string sCopy = P(std::string("copy_") + sName);
    ASSERT_EQ(PROJ_SaveProjectAs(sCopy.c_str()), 0);
    EXPECT_EQ(TestReadFile(sCopy), TestReadFile(Source(sName)));
    ASSERT_EQ(PROJ_Open(sCopy.c_str()), 0);
    // Opening the copy and comparing the records shows that the written text also carries the same
    // meaning for the reader.
    EXPECT_TRUE(SameRecord(*pFirst, *Live()));
  }
}

// A round trip alone would still pass if reader and writer shared the same mistake. These literal
// values tie the records to what the hand-written files say.
TEST_F(SpiWriter, WhatTheFixturesHold) {
  ASSERT_EQ(PROJ_Open(Fixture("eeprom.parvi").c_str()), 0);
  std::unique_ptr<SPI_PROJ_DATA> p = Live();
  EXPECT_EQ(p->Flash.FlashType, 3u);
  EXPECT_EQ(p->Flash.DeviceIndex, 1);  /* "M95M02", the second EEPROM of the list */
  EXPECT_EQ(p->Flash.CustomDevice, 0);
  ASSERT_EQ(PROJ_Open(Fixture("quad_gd25q128e.parvi").c_str()), 0);
  p = Live();
  EXPECT_EQ(p->Flash.UseQuadMode, 1);
  EXPECT_EQ(p->Flash.CmdReadDataQuad, 0x6B);
  EXPECT_EQ(p->Flash.NumQuadEnableInitSteps, 16u);
  EXPECT_EQ(p->Flash.QuadEnableInitSteps[2].Action, (uint32_t)SPI_STEP_WRITE_DATA);
  EXPECT_EQ(p->Flash.QuadEnableInitSteps[2].abData[0], 0x35);
  EXPECT_EQ(p->Flash.QuadEnableInitSteps[6].Action, (uint32_t)SPI_STEP_VAR_OR);
  // 2 is 1 << 1, the bit that the comment of this step names.
  EXPECT_EQ(p->Flash.QuadEnableInitSteps[6].Value1, 2u);
  EXPECT_STREQ(p->Flash.QuadEnableInitSteps[6].acComment,
               "TmpBuf[0] |= (1 << 1) Set QE bit, enabling usage of quad command");
  EXPECT_EQ(p->Flash.QuadEnableInitSteps[15].Action, (uint32_t)SPI_STEP_DEACTIVATE_CS);
  ASSERT_EQ(PROJ_Open(Fixture("autodetect.parvi").c_str()), 0);
  p = Live();
  EXPECT_EQ(p->Flash.AutoDetect, 1u);
  EXPECT_EQ(p->General.ConnectMode, 2);
  EXPECT_STREQ(p->General.HostName, "192.168.1.20");
  EXPECT_EQ(p->Flash.CmdInitPageProg, 0x41);
  EXPECT_EQ(p->Production.SNValue, 100u);
}

TEST_F(SpiWriter, KeysWrittenOnlyUnderTheirCondition) {
  // An unnamed project is enough, because PROJ_SaveSpi writes into the store and the cases look at
  // that text, not at a file.
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  struct CASE {
    const char* sWhat;
    // A plain function pointer suffices, since the lambdas in the table capture nothing.
    void (*pfChange)(SPI_PROJ_DATA&);
    const char* sMatch;
    // The exact lines expected to contain sMatch, in their order. An empty text means that no such
    // line may be written.
    const char* sLines;
  } const aCase[] = {
      {"an auto-detected chip has no ID", [](SPI_PROJ_DATA& d) { d.Flash.AutoDetect = 1; }, "abID", ""},
      {"a checked ID", [](SPI_PROJ_DATA& d) { d.Flash.AutoDetect = 0; }, "abID", "  abID[3] = 0x00,0x00,0x00\r\n"},
      {"no init commands", [](SPI_PROJ_DATA& d) { d.Flash.SendInitCommands = 0; }, "CmdInit", ""},
      {"init commands", [](SPI_PROJ_DATA& d) { d.Flash.SendInitCommands = 1; }, "CmdInit",
       "  CmdInitErase = 0x41\r\n  CmdInitPageProg = 0x41\r\n"},
      {"a NOR flash names no device", [](SPI_PROJ_DATA& d) { d.Flash.DeviceIndex = 1; }, "DeviceName", ""},
      {"an EEPROM of the list",
       [](SPI_PROJ_DATA& d) {
         // The type must be set as well as the index. The row above sets an index on a NOR flash
         // and gets no DeviceName.
         d.Flash.FlashType = 3;
         d.Flash.DeviceIndex = 0;
       },
       "DeviceName", "  DeviceName = \"M95512\"\r\n"},
      {"a custom EEPROM",
       [](SPI_PROJ_DATA& d) {
         d.Flash.FlashType = 3;
         d.Flash.CustomDevice = 1;
       },
       "DeviceName", "  DeviceName = \"Custom\"\r\n"},
      {"an EEPROM the list does not know",
       [](SPI_PROJ_DATA& d) {
         d.Flash.FlashType = 3;
         // Leaving the key out loses nothing: an EEPROM without a DeviceName reads as -1 again.
         d.Flash.DeviceIndex = -1;
       },
       "DeviceName", ""},
      {"Write Data lists its bytes",
       [](SPI_PROJ_DATA& d) {
         d.Cpu.NumInitSteps = 1;
         // The 0x77 is there to show that Value1 is not written for this action. Its key carries
         // the byte list instead, with Value0 as the number of items.
         SetStep(d.Cpu.InitSteps[0], SPI_STEP_WRITE_DATA, "Read ID", 3, 0x77);
         d.Cpu.InitSteps[0].abData[0] = 0x9F;
         d.Cpu.InitSteps[0].abData[1] = 0x01;
         d.Cpu.InitSteps[0].abData[2] = 0x02;
       },
       "InitStep0", "  InitStep0_Action = \"Write Data\"\r\n  InitStep0_Comment = \"Read ID\"\r\n"
                    "  InitStep0_Value0 = 0x00000003\r\n  InitStep0_Value1[3] = 0x9F,0x01,0x02\r\n"},
      {"Write Data of no bytes has no list",
       [](SPI_PROJ_DATA& d) {
         d.Cpu.NumInitSteps = 1;
         // With a length of 0 the whole Value1 key is absent, so neither an empty list nor the 5
         // appears.
         SetStep(d.Cpu.InitSteps[0], SPI_STEP_WRITE_DATA, "", 0, 5);
       },
       "InitStep0_Value", "  InitStep0_Value0 = 0x00000000\r\n"},
      {"Write Data never lists more than its 16 bytes",
       [](SPI_PROJ_DATA& d) {
         d.Cpu.NumInitSteps = 1;
         // Value0 says 100, but abData has 16 bytes. The list must end with the array, or the
         // writer would print whatever follows it in the record.
         SetStep(d.Cpu.InitSteps[0], SPI_STEP_WRITE_DATA, "", 100, 0);
         std::memset(d.Cpu.InitSteps[0].abData, 0xAB, sizeof(d.Cpu.InitSteps[0].abData));
       },
       "InitStep0_Value1",
       "  InitStep0_Value1[16] = 0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB\r\n"},
      {"a step of no row has no action",
       [](SPI_PROJ_DATA& d) {
         d.Cpu.NumExitSteps = 1;
         // No action has the number 20, so the Action key is left out while values and comment are
         // kept. The comment comes after the values here, whereas Write Data has it before them.
         // The reader makes a Delay of a step without an action.
         SetStep(d.Cpu.ExitSteps[0], 20, "x", 1, 2);
       },
       "ExitStep0", "  ExitStep0_Value0 = 0x00000001\r\n  ExitStep0_Value1 = 0x00000002\r\n  ExitStep0_Comment = \"x\"\r\n"},
      {"a count beyond the steps is written as 256",
       [](SPI_PROJ_DATA& d) { d.Cpu.NumExitSteps = 300; }, "NumExitSteps", "  NumExitSteps = 256\r\n"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    // The same project stays open for the whole table, so every case first goes back to the
    // defaults. Without this, the FlashType 3 or the steps of one case would still be there in the
    // next.
    PROJ_SetDefaultsSpi();
    Edit([](SPI_PROJ_DATA& d) {
      PROJ_DefaultFlashParams(&d.Flash);
      PROJ_DefaultCpu(&d.Cpu);
    });
    Edit(c.pfChange);
    ASSERT_EQ(PROJ_SaveSpi(), 0);
    EXPECT_EQ(Lines(c.sMatch), c.sLines);
  }
}

TEST_F(SpiWriter, ASaveDropsTheKeysOfOtherProgramsAndVersions) {
  ASSERT_EQ(PROJ_Open(Fixture("oldspelling.parvi").c_str()), 0);
  ASSERT_EQ(PROJ_SaveSpi(), 0);
  std::string t = StoreText();
  // "Device =" is searched with its equals sign so that a longer key beginning with the same word,
  // such as DeviceName, does not match.
  for (const char* sGone : {"FileVersion", "ConnectIP", "UseAdaptive0", "Device =", "NumBanks", "AddrBytesReadFast"}) {
    EXPECT_EQ(t.find(sGone), std::string::npos) << sGone;
  }
  // rfind with position 0 can match only at the very start, so this is a test for the beginning of
  // the text: AppVersion comes first, ahead of any section.
  EXPECT_EQ(t.rfind("  AppVersion = 96400\r\n[GENERAL]\r\n", 0), 0u) << t.substr(0, 80);
  // The old keys are gone but their meaning is not. It comes back under ConnectMode and
  // NumAddrBytes, the current names.
  EXPECT_NE(t.find("  ConnectMode = 2\r\n"), std::string::npos);
  EXPECT_NE(t.find("  NumAddrBytes = 0x04\r\n"), std::string::npos);
}

TEST_F(SpiWriter, ATextTheFileCannotHoldLeavesTheFileAsItWas) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("nor16m.parvi"));
  // Texts stand between quotes in the file, so a quote inside one would end it early.
  Edit([](SPI_PROJ_DATA& d) { std::strcpy(d.Cpu.InitSteps[1].acComment, "say \"hi\""); });
  EXPECT_EQ(PROJ_SaveProject(), -1);
  EXPECT_TRUE(Logged("Failed to save project file"));
  ASSERT_FALSE(BoxesWith("InitStep1_Comment").empty());
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), sBefore);
  // After a failed save the project must still count as modified, or closing it would drop the
  // changes without asking.
  EXPECT_EQ(PROJ_IsModified(), 1);
  // A line break would split the key's line in two. The step comment is put right next, so that
  // CurrentFile is the one text left to refuse.
  Edit([](SPI_PROJ_DATA& d) { std::strcpy(d.General.CurrentFile, "a\r\nb.bin"); });
  Edit([](SPI_PROJ_DATA& d) { std::strcpy(d.Cpu.InitSteps[1].acComment, "fine"); });
  EXPECT_EQ(PROJ_SaveProject(), -1);
  ASSERT_FALSE(BoxesWith("CurrentFile").empty());
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), sBefore);
}

TEST_F(SpiWriter, SavingAnUnchangedProjectWritesNothing) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  // The contents could not show the difference, since a needless save would write the same bytes.
  // An unchanged inode number does.
  struct stat Before, After;
  ASSERT_EQ(stat(P("nor16m.parvi").c_str(), &Before), 0);
  EXPECT_EQ(PROJ_SaveProject(), 0);
  ASSERT_EQ(stat(P("nor16m.parvi").c_str(), &After), 0);
  EXPECT_EQ(Before.st_ino, After.st_ino);  /* a save replaces the file through a new one */
  EXPECT_FALSE(Logged("Saving project file"));
}

}  // namespace
