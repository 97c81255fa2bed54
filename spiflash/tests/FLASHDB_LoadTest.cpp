/* The flash-device database from its XML files: the custom-folder walk and
 * overrides, the attribute parsers with their exact texts, lookups by ID,
 * applying a device to the open project, the built-in file, and the
 * selected index shared by two threads. */
#include "SPI_TestSupport.h"

#include "FLASHDB.h"
#include "SYS.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Every database text of the fixture's helpers is set between these two, so a test writes only its
// Nor, Fram or Eeprom sections.
const char* const kHead = "<?xml version=\"1.0\"?>\n<DeviceList><Flash>\n";
const char* const kTail = "</Flash></DeviceList>\n";

/* A DeviceInfo line with the NORMAL set and the given changes appended (a later attribute overrides). */
std::string Info(const std::string& sAttrs, const std::string& sDevices = "<Device Name=\"D\" Vendor=\"V\"/>") {
  // Without a second argument the entry holds one device named D of vendor V, which is why several
  // tests expect the name list "D " or the text "V D".
  return "<DeviceInfo " + sAttrs + ">" + sDevices + "</DeviceInfo>\n";
}

// Sizes and IDs are hexadecimal without a prefix: a page of 0x100 is 256 bytes, a sector of
// 0x10000 is 64 KiB and the device of 0x1000000 is 16 MiB. Tests append attributes to this text to
// change single values.
const char* const kNor16 =
    "Id3B=\"1840EF\" PageSize=\"100\" SectSize=\"10000\" DevSize=\"1000000\" StatRegFormat=\"WINBOND_3BP\" "
    "Type4BMode=\"NONE\" SpiApi=\"NORMAL\"";

// Helpers that turn sections into a file, load it and read the result back. Loading adds to the
// database's lists, so a test that loads repeatedly and wants a fresh start has to call
// FLASHDB_Free itself.
class FlashDb : public SpiTest {
 protected:
  // Tests that need a second file beside db.xml pass a name of their own.
  std::string DbFile(const std::string& sName, const std::string& sSections) {
    std::string Path = P(sName);
    TestWriteFile(Path, kHead + sSections + kTail);
    return Path;
  }
  // Rewrites db.xml on each call, but devices of earlier loads stay in the lists. Custom is passed
  // on and decides whether the devices count as custom entries.
  int Load(const std::string& sSections, int Custom = 0) {
    return FLASHDB_LoadXml(DbFile("db.xml", sSections).c_str(), Custom);
  }
  // The directory is joined without a separator, so the text from SYS_GetExeDir has to end in one.
  // The tests using this need the ETC folder beside the executable.
  static std::string BuiltIn() {
    char ac[512];
    SYS_GetExeDir(ac, sizeof(ac));
    return std::string(ac) + "ETC/ParviSPI/Flash.xml";
  }
  // Walks the NOR/FRAM list until the first index that fails, so the result shows order as well as
  // content. Each name is followed by a blank, the last one too; EEPROM devices do not appear.
  static std::string Names() {
    std::string s;
    FLASHDB_DEVICE d;
    for (int i = 0; FLASHDB_GetDevice(i, &d) == 0; ++i) {
      s += std::string(d.sName) + " ";
    }
    return s;
  }
  std::vector<std::string> Lines() const { return Gui.LogLines(); }
};

/*********************************************************************
 * Loading
 */

TEST_F(FlashDb, WithoutCustomFolderOnlyTheBuiltInFileLoadsSilently) {
  EXPECT_EQ(FLASHDB_Init(BuiltIn().c_str()), 0);
  EXPECT_EQ(Gui.LogText(), "");
  FLASHDB_DEVICE d;
  EXPECT_EQ(FLASHDB_GetDevice(0, &d), 0);
  EXPECT_EQ(FLASHDB__GetNumCustom(1), 0);
}

// A file that cannot be found gives the same line as a document without a usable root, and -1
// instead of 0.
TEST_F(FlashDb, MissingBuiltInFileIsAnEmptyDatabase) {
  EXPECT_EQ(FLASHDB_Init(P("none.xml").c_str()), -1);
  EXPECT_TRUE(Logged("Flash device XML database is empty. Expected root tag DeviceList.")) << Gui.LogText();
  FLASHDB_DEVICE d;
  EXPECT_EQ(FLASHDB_GetDevice(0, &d), -1);
}

TEST_F(FlashDb, CustomFilesFourLevelsDownAreLoadedFiveAreNot) {
  // Both custom files and the built-in one use the same ID. Only the names differ, so no device
  // replaces another and the order of the result shows where each came from.
  const std::string sDev = "<Nor>" + Info(kNor16, "<Device Name=\"Deep4\" Vendor=\"V\"/>") + "</Nor>";
  std::string       sRoot = P("config/Kovren/FlashDevices");
  ASSERT_EQ(SYS_DIR_Create((sRoot + "/a/b/c/d/e/").c_str()), 0);
  // The root itself is level 0, so d is the fourth folder down and e the fifth. The upper-case
  // extension is accepted as well, and notes.txt must be passed over without a line.
  TestWriteFile(sRoot + "/a/b/c/d/DEV.XML", kHead + sDev + kTail);
  std::string s5 = kHead + sDev + kTail;
  s5.replace(s5.find("Deep4"), 5, "Deep5");
  TestWriteFile(sRoot + "/a/b/c/d/e/DEV.XML", s5);
  TestWriteFile(sRoot + "/notes.txt", "not a device file");
  std::string sBuiltIn = DbFile("builtin.xml", "<Nor>" + Info(kNor16, "<Device Name=\"Internal\" Vendor=\"V\"/>") + "</Nor>");
  EXPECT_EQ(FLASHDB_Init(sBuiltIn.c_str()), 0);
  // The custom device stands before the built-in one, and Deep5 is missing.
  EXPECT_EQ(Names(), "Deep4 Internal ");
  EXPECT_TRUE(Logged("XML file found at: " + sRoot + "/a/b/c/d/DEV.XML")) << Gui.LogText();
  EXPECT_FALSE(Logged("Deep5"));
  EXPECT_EQ(FLASHDB__GetNumCustom(1), 1);
}

// A built-in device is replaced only when ID, name and list all agree, the name without regard to
// case. Here sim25q128 meets all three; SIMFRAM256 agrees in ID and name but is custom in the
// EEPROM list and built in in the NOR/FRAM list.
TEST_F(FlashDb, CustomDevicesOverrideOnlyTheirOwnNameAndList) {
  std::string sRoot = P("config/Kovren/FlashDevices");
  ASSERT_EQ(SYS_DIR_Create((sRoot + "/").c_str()), 0);
  TestWriteFile(sRoot + "/custom.xml",
                std::string(kHead) + "<Nor>" +
                    Info(kNor16, "<Device Name=\"sim25q128\" Vendor=\"Mine\"/><Device Name=\"Other\" Vendor=\"Mine\"/>") +
                    "</Nor><Eeprom>" + Info(std::string(kNor16) + " Id3B=\"034804\"", "<Device Name=\"SIMFRAM256\" Vendor=\"Mine\"/>") +
                    "</Eeprom>" + kTail);
  std::string sBuiltIn = DbFile("builtin.xml", "<Nor>" + Info(kNor16, "<Device Name=\"SIM25Q128\" Vendor=\"Sim\"/>") +
                                                   "</Nor><Fram>" +
                                                   Info(std::string(kNor16) + " Id3B=\"034804\" SpiApi=\"FRAM\"",
                                                        "<Device Name=\"SIMFRAM256\" Vendor=\"Sim\"/>") +
                                                   "</Fram>");
  EXPECT_EQ(FLASHDB_Init(sBuiltIn.c_str()), 0);
  EXPECT_EQ(Names(), "sim25q128 Other SIMFRAM256 ");  // the built-in SIM25Q128 is replaced, the FRAM is not
  EXPECT_TRUE(Logged("Custom device sim25q128 with ID 0x1840EF will override internal device SIM25Q128.")) << Gui.LogText();
  // The custom entry answers for the ID, since it is first in the list and the built-in one was
  // not added. No ID bytes are passed, so the number alone decides.
  EXPECT_EQ(FLASHDB_FindById(0x1840EF, nullptr, 0), 0);
  FLASHDB_DEVICE d;
  // Index 2 is the built-in FRAM, behind the two custom NOR devices.
  ASSERT_EQ(FLASHDB_GetDevice(2, &d), 0);
  EXPECT_EQ(d.FlashType, 2u);
  EXPECT_STREQ(FLASHDB_GetEepromName(0), "SIMFRAM256");
}

// The custom file has to be loaded first, as custom entries lead the list. Both devices have the
// same ID and stay, and a lookup returns the first match, so the custom one wins without replacing
// anything.
TEST_F(FlashDb, CustomDeviceWithAnotherNameComesFirst) {
  ASSERT_EQ(Load("<Nor>" + Info(kNor16, "<Device Name=\"Mine\" Vendor=\"V\"/>") + "</Nor>", 1), 0);
  ASSERT_EQ(Load("<Nor>" + Info(kNor16, "<Device Name=\"Theirs\" Vendor=\"V\"/>") + "</Nor>", 0), 0);
  EXPECT_EQ(Names(), "Mine Theirs ");
  EXPECT_EQ(FLASHDB_FindById(0xAA1840EF, nullptr, 0), 0);  // the upper byte is not compared
}

// Faults in the tags above the devices end the load with -1 and one line. Tag names are compared
// without case, and a file that breaks off inside an open section still loads with 0.
TEST_F(FlashDb, StructureFaultsStopTheFile) {
  struct {
    const char* sText;
    const char* sLine;
    int         Result;
  } aCase[] = {
      {"<DeviceList><Flash><Nor>", "", 0},
      {"<A/>", "Invalid XML tag: A. Expected DeviceList.", -1},
      {"<DeviceList/>", "DeviceList tag is empty.", -1},
      {"<DeviceList><Flashes/></DeviceList>", "Invalid XML tag: Flashes. Expected Flash.", -1},
      {"<deviceLIST><flash><Nor/></flash><Ignored/></deviceLIST>", "", 0},
      {"<DeviceList><Flash></DeviceList>", "Flash device XML database is empty. Expected root tag DeviceList.", -1},
  };
  for (const auto& c : aCase) {
    Gui.ClearLog();
    TestWriteFile(P("s.xml"), c.sText);
    EXPECT_EQ(FLASHDB_LoadXml(P("s.xml").c_str(), 0), c.Result) << c.sText;
    // An empty expected line means that the log has to stay empty, not that it is left unchecked.
    if (*c.sLine != 0) {
      EXPECT_TRUE(Logged(c.sLine)) << c.sText << "\n" << Gui.LogText();
    } else {
      EXPECT_EQ(Gui.LogText(), "") << c.sText;
    }
  }
  Gui.ClearLog();
  // The unknown section stops the reading but does not undo it. The first Nor section leaves one
  // D; had the second been read as well, the names would be "D D ". None of the cases above
  // contains a device, so the list was empty before.
  EXPECT_EQ(Load("<Nor>" + Info(kNor16) + "</Nor><Foo/><Nor>" + Info(kNor16) + "</Nor>"), -1);
  EXPECT_TRUE(Logged("Invalid flash type: Foo.")) << Gui.LogText();
  EXPECT_EQ(Names(), "D ");  // the Nor devices before it stay
}

/*********************************************************************
 * Attributes: each a one-device file, the devices loaded and the lines
 */

TEST_F(FlashDb, AttributeTable) {
  // A std::string, so that the cases can append literals with +. Limits worth knowing: 300 is
  // 0x300 with two bits set, hence no power of two; Id3B 1000000 is 2^24 and reaches the fourth
  // byte; 4294967297 is 2^32 + 1, which cut to 32 bits would pass as 1; DevSize 80 is 128 bytes,
  // less than the 256-byte page.
  const std::string kBase = kNor16;
  struct {
    std::string Attrs;
    std::string Devices;
    int         Loaded;
    std::vector<std::string> Lines;
  } aCase[] = {
      {kBase + " PageSize=\"0x100\"", "", 1, {}},
      {kBase + " PageSize=\"300\"", "", 0,
       {"Error while parsing PageSize attribute: 300 is not a power of two.",
        "Error while parsing attributes for NOR DeviceInfo 0."}},
      {kBase + " Id3B=\"1000000\"", "", 0, {"Error while parsing Id3B attribute: 4th byte should not be set."}},
      {kBase + " Id3B=\"FFFFFF\"", "", 1, {}},
      {kBase + " Id3B=\"100000000\"", "", 0, {"Error while parsing Id3B attribute: 100000000 is not a valid number."}},
      {kBase + " Id3B=\"\"", "", 0, {"Error while parsing Id3B attribute:  is not a valid number."}},
      {kBase + " Ignore2ndIdByte=\"2\"", "", 0,
       {"Error while parsing Ignore2ndIdByte attribute: Only 1 or 0 allowed. Configured: 2."}},
      {kBase + " Ignore2ndIdByte=\"0x1\"", "", 1, {}},
      {kBase + " Ignore2ndIdByte=\"4294967297\"", "", 0,
       {"Error while parsing Ignore2ndIdByte attribute: 4294967297 is not a valid number."}},
      {"Id3B=\"1\" PageSize=\"1\" SectSize=\"1\" DevSize=\"1\" StatRegFormat=\"MICRON\" Type4BMode=\"NONE\"", "", 0,
       {"SpiApi attribute for NOR DeviceInfo 0 has not been set."}},
      {"SpiApi=\"NORMAL\"", "", 0, {"Id3B attribute for NOR DeviceInfo 0 has not been set."}},
      {kBase + " QspiInfo=\"S25FL512S\"", "", 0, {"Error while parsing QspiInfo attribute: S25FL512S is not a valid value."}},
      {kBase + " StatRegFormat=\"xmc_4bp\" Type4BMode=\"4bcmd\" SpiApi=\"adesto_pe\" IdInfo=\"s25fs512s\"", "", 1, {}},
      {kBase + " Type4BMode=\"SIX\"", "", 0, {"Error while parsing Type4BMode attribute: SIX is not a valid value."}},
      {kBase + " Colour=\"red\"", "", 0,
       {"Invalid attribute for DeviceInfo tag: Colour.", "Error while parsing attributes for NOR DeviceInfo 0."}},
      {kBase + " SpiApi=\"" + std::string(32, 'N') + "\"", "", 0, {}},  // too long a value: silently invalid
      {kBase, "<Device Name=\"OnlyName\"/>", 0, {"Vendor attribute for NOR Device 0 has not been set."}},
      {kBase, "<Device Vendor=\"V\" Name=\"\"/>", 0, {"Name attribute for NOR Device 0 has not been set."}},
      {kBase, "<Device Name=\"D\" Vendor=\"V\" MeasuredSpeedKbS=\"fast\"/>", 1, {}},
      {kBase, "<Device Name=\"D\" Vendor=\"V\" Speed=\"1\"/><Device Name=\"E\" Vendor=\"V\"/>", 1,
       {"Invalid attribute for Device tag: Speed.", "Error while parsing attributes for NOR Device 0."}},
      {kBase, "<Chip/><Device Name=\"D\" Vendor=\"V\" Speed=\"1\"/>", 0,
       {"Invalid XML tag: Chip.", "Error while parsing attributes for NOR Device 1."}},
      {kBase + " DevSize=\"80\"", "", 0, {"Error while parsing attributes for NOR DeviceInfo 0."}},  // below its page
      {kBase + " DevSize=\"100000000\"", "", 0, {"Error while parsing DevSize attribute: 100000000 is not a valid number."}},
      {kBase + " DevSize=\"80000000\"", "", 1, {}},  // 2 GiB
  };
  for (const auto& c : aCase) {
    Gui.ClearLog();
    // Without this the devices of earlier cases would be counted again, because a load only adds.
    FLASHDB_Free();
    std::string sDev = c.Devices.empty() ? "<Device Name=\"D\" Vendor=\"V\"/>" : c.Devices;
    // A bad attribute is no structure fault: the load still returns 0, and only the entry or
    // device concerned is missing. The count below is therefore what tells the cases apart.
    EXPECT_EQ(Load("<Nor>" + Info(c.Attrs, sDev) + "</Nor>"), 0) << c.Attrs;
    int n = 0;
    FLASHDB_DEVICE d;
    while (FLASHDB_GetDevice(n, &d) == 0) {
      ++n;
    }
    EXPECT_EQ(n, c.Loaded) << c.Attrs << c.Devices << "\n" << Gui.LogText();
    // Each listed line must be present; further lines are allowed. Only a case with no listed
    // lines demands an empty log.
    for (const std::string& sLine : c.Lines) {
      EXPECT_TRUE(Logged(sLine)) << c.Attrs << c.Devices << "\nwanted: " << sLine << "\n" << Gui.LogText();
    }
    // This also covers the value of 32 characters, which loads nothing and yet logs nothing.
    if (c.Lines.empty()) {
      EXPECT_EQ(Gui.LogText(), "") << c.Attrs << c.Devices;
    }
  }
}

TEST_F(FlashDb, FieldsOfALoadedDevice) {
  // Attributes given twice take the last value. The sector size " -0" is read as zero despite
  // blank and sign, and is stored as shift 0 instead of being refused.
  ASSERT_EQ(Load("<Nor>" + Info(std::string(kNor16) + " PageSize=\"100\" Ignore2ndIdByte=\"1\" SectSize=\" -0\"") +
                 "</Nor><Eeprom>" + Info(std::string(kNor16) + " SpiApi=\"EEPROM_2BADDR\"") + "</Eeprom>"),
            0);
  FLASHDB_DEVICE d;
  ASSERT_EQ(FLASHDB_GetDevice(0, &d), 0);
  EXPECT_EQ(d.Id, 0x1840EFu);
  EXPECT_EQ(d.Ignore2ndIdByte, 1u);
  // Sizes are kept as powers of two: 0x100 becomes 8 and 0x1000000 becomes 24.
  EXPECT_EQ(d.PageSizeShift, 8u);
  EXPECT_EQ(d.SectSizeShift, 0u);
  EXPECT_EQ(d.DevSizeShift, 24u);
  EXPECT_EQ(d.StatRegFormat, 3u);
  EXPECT_EQ(d.FlashType, 1u);
  EXPECT_STREQ(d.sVendor, "V");
  // Index 0 again, because the EEPROM list counts separately from the NOR/FRAM list.
  ASSERT_EQ(FLASHDB_GetEepromDevice(0, &d), 0);
  EXPECT_EQ(d.FlashType, 3u);
  EXPECT_EQ(FLASHDB_GetEepromDevice(-1, &d), -1);  // the "no EEPROM" index of projects
  EXPECT_EQ(FLASHDB_GetEepromDevice(1, &d), -1);
  EXPECT_EQ(FLASHDB_GetDevice(-1, &d), -1);
  EXPECT_EQ(FLASHDB_GetEepromName(-1), nullptr);
}

/*********************************************************************
 * Lookups
 */

TEST_F(FlashDb, LookupsById) {
  // The appended Id3B replaces the one in the base text. Two devices under this entry make a pair
  // with the same ID at neighbouring indexes.
  std::string sPair = std::string(kNor16) + " Id3B=\"192B34\"";
  ASSERT_EQ(Load("<Nor>" + Info(std::string(kNor16) + " Id3B=\"200201\" IdInfo=\"S25FL512S\"", "<Device Name=\"FL\" Vendor=\"V\"/>") +
                 Info(std::string(kNor16) + " Id3B=\"200201\" IdInfo=\"S25FS512S\"", "<Device Name=\"FS\" Vendor=\"V\"/>") +
                 Info(std::string(kNor16) + " Ignore2ndIdByte=\"1\"", "<Device Name=\"Any2nd\" Vendor=\"V\"/>") +
                 Info(sPair, "<Device Name=\"P1\" Vendor=\"V\"/><Device Name=\"P2\" Vendor=\"V\"/>") +
                 Info(std::string(kNor16) + " Id3B=\"AB0001\"", "<Device Name=\"Lone\" Vendor=\"V\"/>") + "</Nor><Eeprom>" +
                 Info(std::string(kNor16) + " Id3B=\"123456\" SpiApi=\"EEPROM_3BADDR\"") + "</Eeprom>"),
            0);
  // Pins the indexes used below: FL 0, FS 1, Any2nd 2, P1 3, P2 4 and Lone 5. The EEPROM entry
  // must not appear here.
  ASSERT_EQ(Names(), "FL FS Any2nd P1 P2 Lone ");
  // The bytes stand in the order of reading, with the first one lowest in the ID number: 01 02 20
  // belongs to 0x200201. Bytes four to six are the extended part that separates FL from FS.
  const uint8_t abFl[] = {0x01, 0x02, 0x20, 0x4D, 0x00, 0x80};
  const uint8_t abFs[] = {0x01, 0x02, 0x20, 0x00, 0x00, 0x81};
  const uint8_t abNone[] = {0x01, 0x02, 0x20, 0x00, 0x00, 0x82};
  const uint8_t abEf[] = {0xEF, 0x60, 0x18};
  const uint8_t abPair[] = {0x34, 0x2B, 0x19};
  const uint8_t abEeprom[] = {0x56, 0x34, 0x12};
  struct {
    uint32_t       Id;
    const uint8_t* abId;
    uint32_t       NumBytes;
    int            Index;
  } aCase[] = {
      {0x200201, abFl, 6, 0},    // byte 4 is masked
      {0x200201, abFs, 6, 1},    // told apart by the sixth byte
      {0x200201, abNone, 6, -1},
      {0x200201, abFs, 3, 0},    // three bytes read: the first extended entry matches
      {0x1860EF, abEf, 3, 2},    // second byte ignored
      {0x1840EF, abEf, 3, 2},
      {0x1841EE, abEf, 3, -1},
      {0x192B34, abPair, 3, 3},
      {0x123456, abEeprom, 3, -1},  // only an EEPROM has it
  };
  // With three bytes the Id argument decides: abEf goes with three different IDs, and 0x1841EE
  // fails because its lowest byte is EE, which ignoring the second byte cannot mend.
  for (const auto& c : aCase) {
    EXPECT_EQ(FLASHDB_FindById(c.Id, c.abId, c.NumBytes), c.Index) << std::hex << c.Id << " " << c.NumBytes;
  }
  // The function looks one entry ahead and returns that index if the ID is the same, else the
  // index it was given. An index outside the list gives -1, so a caller can tell "no partner" from
  // "no such entry".
  EXPECT_EQ(FLASHDB_GetFollowingSameId(3), 4);   // P1 is followed by its partner
  EXPECT_EQ(FLASHDB_GetFollowingSameId(4), 4);   // the partner is followed by another ID
  EXPECT_EQ(FLASHDB_GetFollowingSameId(5), 5);   // the last entry: itself
  EXPECT_EQ(FLASHDB_GetFollowingSameId(6), -1);
  EXPECT_EQ(FLASHDB_GetFollowingSameId(-1), -1);
}

/*********************************************************************
 * Applying a device to the open project
 */

TEST_F(FlashDb, ApplyingDevices) {
  // Only the fifth entry uses this text, so index 4 is the one device with a quad configuration.
  // Each entry holds one device, which makes the order of entries the device index.
  const std::string kQuad = std::string(kNor16) + " QspiInfo=\"GD25Q128E\"";
  ASSERT_EQ(Load("<Nor>" + Info(std::string(kNor16) + " Type4BMode=\"ENTER_EXIT\" DevSize=\"2000000\"") +
                 Info(std::string(kNor16) + " Type4BMode=\"EXTRA_CMDS\" SpiApi=\"MICRON\"") +
                 Info(std::string(kNor16) + " Type4BMode=\"4BCMD\"") + Info(std::string(kNor16) + " SpiApi=\"ADESTO_PE\"") +
                 Info(kQuad) + "</Nor>"),
            0);
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  // Returns a fresh heap copy on each call, so copies taken before and after a step can be
  // compared.
  auto Params = []() {
    std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
    PROJ_GetFlashParams(p.get());
    return p;
  };

  // The 17 command bytes each device leaves, in the parameters' order:
  // WREN WRDI RDID RDSR WRSR READ PP SE BE EN4B EX4B Addr 4BMode ReadyBit BitPos InitPP InitErase.
  const struct {
    const char* sWhat;
    // Compared as one block of memory, so these rows depend on the order and the gapless layout of
    // the byte fields from CmdWriteEnable on. Moving or inserting a field there breaks the test.
    uint8_t     abCmd[SPI_NUM_COMMAND_BYTES];
  } aApply[] = {
      {"NORMAL, ENTER_EXIT", {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0xD8, 0xC7, 0xB7, 0xE9, 4, 1, 0, 0, 0, 0}},
      {"MICRON, EXTRA_CMDS", {0x06, 0x04, 0x9F, 0x70, 0x01, 0x13, 0x12, 0xDC, 0xC7, 0x00, 0x00, 4, 0, 1, 7, 0, 0}},
      {"NORMAL, 4BCMD", {0x06, 0x04, 0x9F, 0x05, 0x01, 0x0B, 0x02, 0xD8, 0xC7, 0xB7, 0xE9, 4, 0, 0, 0, 0, 0}},
      {"ADESTO_PE, NONE", {0x00, 0x00, 0x9F, 0xD7, 0x00, 0x03, 0x02, 0x50, 0x00, 0x00, 0x00, 3, 0, 1, 7, 0, 0}},
      {"NORMAL, NONE, quad", {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0xD8, 0xC7, 0x00, 0x00, 3, 0, 0, 0, 0, 0}},
  };
  uint32_t Count = PROJ_GetModified();
  // The devices are applied one after another to the same project, so values of the previous one
  // must be overwritten. ENTER_EXIT leaves 0xB7 and 0xE9, for instance, and the EXTRA_CMDS device
  // after it has to set both back to 0.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(FLASHDB_SelectDevice(i, 1), 0) << aApply[i].sWhat;
    auto p = Params();
    EXPECT_EQ(std::memcmp(&p->CmdWriteEnable, aApply[i].abCmd, SPI_NUM_COMMAND_BYTES), 0) << aApply[i].sWhat;
    EXPECT_EQ(p->UseQuadMode, i == 4 ? 1 : 0) << aApply[i].sWhat;
    EXPECT_EQ(FLASHDB_GetSelectedIndex(), i);
    // The counter has to rise on every change of device; it is not expected to rise by exactly
    // one.
    EXPECT_GT(PROJ_GetModified(), Count) << aApply[i].sWhat;
    Count = PROJ_GetModified();
    if (i == 0) {  // 32 MiB of 256-byte pages, 64 KiB sectors; applied again, nothing changes
      // The page count follows from the shifts: 0x2000000 bytes is 2^25, less 8 for the page, so
      // 2^17 or 0x20000 pages.
      EXPECT_EQ(p->NumPages, 0x20000u);
      EXPECT_EQ(p->PageSizeShift, 8u);
      EXPECT_EQ(p->SectorSizeShift, 16u);
      EXPECT_EQ(p->StatusRegFormat, 3);
      ASSERT_EQ(FLASHDB_SelectDevice(0, 1), 0);
      EXPECT_EQ(PROJ_GetModified(), Count);
    }
  }

  // The quad device on a project with AutoDetect 0: its configuration and steps.
  auto p = Params();
  // Device 4 was applied last in the loop, so these are its quad values: separate read and write
  // commands, with mode 1 for command and address in both directions.
  EXPECT_EQ(p->CmdReadDataQuad, 0x6B);
  EXPECT_EQ(p->CmdWritePageQuad, 0x32);
  EXPECT_EQ(p->NumDummyCyclesQuad, 8);
  EXPECT_EQ(p->RdCmdTransferMode, 1);
  EXPECT_EQ(p->WrCmdTransferMode, 1);
  EXPECT_EQ(p->RdAddrTransferMode, 1);
  EXPECT_EQ(p->WrAddrTransferMode, 1);
  // Has to stop the test on a wrong count, because the loop below reads 16 steps.
  ASSERT_EQ(p->NumQuadEnableInitSteps, 16u);
  const struct {
    // For a write step Value0 is 1 and Data holds the command byte. For the OR step Value0 is the
    // buffer index and Value1 the mask: 1 << 1 gives the 2 in the table.
    uint32_t    Action, Value0, Value1;
    int         Data;
    const char* sComment;
  } aStep[] = {
      {SPI_STEP_COMMENT, 0, 0, 0, "-- Read Stat2 --"},
      {SPI_STEP_ACTIVATE_CS, 0, 0, 0, ""},
      {SPI_STEP_WRITE_DATA, 1, 0, 0x35, "Cmd"},
      {SPI_STEP_VAR_READ_DATA, 0, 1, 0, "TmpBuf[0] = Stat2"},
      {SPI_STEP_DEACTIVATE_CS, 0, 0, 0, ""},
      {SPI_STEP_COMMENT, 0, 0, 0, "-- Set QE bit in read value --"},
      {SPI_STEP_VAR_OR, 0, 2, 0, "TmpBuf[0] |= (1 << 1) Set QE bit, enabling usage of quad command"},
      {SPI_STEP_COMMENT, 0, 0, 0, "-- Make sure we write to volatile Stat bits --"},
      {SPI_STEP_ACTIVATE_CS, 0, 0, 0, ""},
      {SPI_STEP_WRITE_DATA, 1, 0, 0x50, "Cmd"},
      {SPI_STEP_DEACTIVATE_CS, 0, 0, 0, ""},
      {SPI_STEP_COMMENT, 0, 0, 0, "-- Write Stat2 --"},
      {SPI_STEP_ACTIVATE_CS, 0, 0, 0, ""},
      {SPI_STEP_WRITE_DATA, 1, 0, 0x31, "Cmd"},
      {SPI_STEP_VAR_WRITE_DATA, 0, 1, 0, "Stat2 = TmpBuf[0]"},
      {SPI_STEP_DEACTIVATE_CS, 0, 0, 0, ""},
  };
  for (int i = 0; i < 16; ++i) {
    const SPI_STEP& s = p->QuadEnableInitSteps[i];
    EXPECT_EQ(s.Action, aStep[i].Action) << i;
    EXPECT_EQ(s.Value0, aStep[i].Value0) << i;
    EXPECT_EQ(s.Value1, aStep[i].Value1) << i;
    // Only the first data byte is compared; in the rows without data it has to be 0.
    EXPECT_EQ(s.abData[0], aStep[i].Data) << i;
    EXPECT_STREQ(s.acComment, aStep[i].sComment) << i;
  }

  // A device without a quad configuration on the quad project: refused, nothing stored.
  Count = PROJ_GetModified();
  auto pQuad = Params();
  // The project has quad mode on since device 4, and device 2 brings no quad configuration. The
  // call must fail as a whole: parameters and counter stay as they were, but the selection goes
  // from 4 to -1.
  EXPECT_EQ(FLASHDB_SelectDevice(2, 1), -1);
  EXPECT_TRUE(Logged("Failed to auto-detect quad mode configuration for V D.")) << Gui.LogText();
  EXPECT_EQ(std::memcmp(Params().get(), pQuad.get(), sizeof(SPI_FLASH_PARAMS)), 0);
  EXPECT_EQ(PROJ_GetModified(), Count);
  EXPECT_EQ(FLASHDB_GetSelectedIndex(), -1);

  // Apply 0 only records the index.
  EXPECT_EQ(FLASHDB_SelectDevice(0, 0), 0);
  EXPECT_EQ(FLASHDB_GetSelectedIndex(), 0);
  EXPECT_EQ(std::memcmp(Params().get(), pQuad.get(), sizeof(SPI_FLASH_PARAMS)), 0);
  // An index outside the list is refused and also clears the selection that the call before had
  // recorded.
  EXPECT_EQ(FLASHDB_SelectDevice(-1, 0), -1);
  EXPECT_EQ(FLASHDB_GetSelectedIndex(), -1);
  // The last valid index is 4, so 5 is one past the end. The counter below shows that none of the
  // calls since the refusal has changed the project.
  EXPECT_EQ(FLASHDB_SelectDevice(5, 1), -1);
  EXPECT_EQ(PROJ_GetModified(), Count);
}

// On this project the quad device is applied without its quad part: mode off and no steps. That is
// why the plain device can be applied after it, which the project with quad mode on refuses.
TEST_F(FlashDb, QuadDeviceOnAnAutoDetectedProjectKeepsQuadOff) {
  ASSERT_EQ(Load("<Nor>" + Info(std::string(kNor16) + " QspiInfo=\"GD25Q128E\"") + Info(kNor16) + "</Nor>"), 0);
  ASSERT_EQ(PROJ_Open(Fixture("autodetect.parvi").c_str()), 0);
  ASSERT_EQ(FLASHDB_SelectDevice(0, 1), 0);
  std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(p.get());
  EXPECT_EQ(p->UseQuadMode, 0);
  EXPECT_EQ(p->NumQuadEnableInitSteps, 0u);
  EXPECT_EQ(FLASHDB_SelectDevice(1, 1), 0);
}

/*********************************************************************
 * The built-in file
 */

TEST_F(FlashDb, BuiltInFileLoadsCleanAndKnowsTheSimulatedChips) {
  ASSERT_EQ(FLASHDB_LoadXml(BuiltIn().c_str(), 0), 0);
  EXPECT_EQ(Gui.LogText(), "");
  const uint32_t aId[] = {0x1840EF, 0x1940EF, 0x4326BF, 0x00261F, 0x1720C2, 0x034804, 0x18BA20, 0x1840C8, 0x192B34};
  for (uint32_t Id : aId) {
    // Splits the number into the three bytes a chip would send, lowest first: 0x1840EF becomes EF
    // 40 18.
    const uint8_t ab[] = {(uint8_t)Id, (uint8_t)(Id >> 8), (uint8_t)(Id >> 16)};
    // Only a match is asked for, not a certain index, since the position depends on the order of
    // the built-in file.
    EXPECT_GE(FLASHDB_FindById(Id, ab, 3), 0) << std::hex << Id;
  }
  const uint8_t abFs[] = {0x01, 0x02, 0x20, 0x4D, 0x00, 0x81};
  int           i = FLASHDB_FindById(0x200201, abFs, 6);
  FLASHDB_DEVICE d;
  // Also catches a failed lookup, as index -1 makes FLASHDB_GetDevice fail.
  ASSERT_EQ(FLASHDB_GetDevice(i, &d), 0);
  EXPECT_STREQ(d.sName, "SIM25FS512");
  const uint8_t abPair[] = {0x34, 0x2B, 0x19};
  i = FLASHDB_FindById(0x192B34, abPair, 3);
  // Both devices of the pair must stand next to each other in the built-in file, because only the
  // next entry is looked at.
  EXPECT_EQ(FLASHDB_GetFollowingSameId(i), i + 1);
  // EEPROMs are looked up by name, as the search by ID does not cover their list.
  EXPECT_GE(FLASHDB_FindEepromByName("SIM95M02"), 0);
  EXPECT_GE(FLASHDB_FindEepromByName("SIM95640"), 0);
}

/*********************************************************************
 * Threads: the GUI thread reads while the worker applies devices
 */

TEST_F(FlashDb, ReadersAndAnApplyingWorkerShareTheSelection) {
  ASSERT_EQ(FLASHDB_LoadXml(BuiltIn().c_str(), 0), 0);
  ASSERT_EQ(PROJ_Open(Fixture("autodetect.parvi").c_str()), 0);
  std::atomic<bool> Done{false};
  // Captures Done by reference, so the thread has to be joined before the test returns.
  std::thread       Worker([&] {
    // Goes through indexes 0 to 3 fifty times. The results are not checked here; a refused device
    // would only leave the selection at -1, which the reader allows.
    for (int k = 0; k < 200; ++k) {
      FLASHDB_SelectDevice(k % 4, 1);
    }
    Done = true;
  });
  int Seen = 0;
  while (!Done) {
    FLASHDB_DEVICE d;
    // Walks the whole list and reads the names while the other thread applies devices, so entries
    // and their texts have to stay valid throughout.
    for (int i = 0; FLASHDB_GetDevice(i, &d) == 0; ++i) {
      Seen += d.sName[0] != 0;
    }
    int Sel = FLASHDB_GetSelectedIndex();
    // Neither thread selects an index above 3: the worker stays below 4, and this one writes back
    // what it has read, or 0. Any other value would mean a torn or stray selection.
    EXPECT_TRUE(Sel >= -1 && Sel < 4) << Sel;
    // Records the index without touching the project, so both threads write the selection and only
    // the worker changes flash parameters.
    FLASHDB_SelectDevice(Sel < 0 ? 0 : Sel, 0);
  }
  Worker.join();
  // Which thread wrote last is open, so no exact index can be expected.
  EXPECT_GE(FLASHDB_GetSelectedIndex(), -1);
  EXPECT_GT(Seen, 0);
}

}  // namespace
