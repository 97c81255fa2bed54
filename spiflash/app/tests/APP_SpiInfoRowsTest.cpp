/* The project information tree's rows over crafted records. */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "APP_SPIAPP.h"
#include "APP_SpiInfoTestRecord.h"

namespace {

using ROWMAP = std::map<std::string, std::string>;

// Turns a project record into a map from row caption to value, so that the tests can ask for rows
// by name. The records are built in memory and adjusted field by field, without a project or a
// programmer. On the way each row number must be greater than the one before, which also rejects a
// row given twice; the map alone would hide that by overwriting.
ROWMAP Rows(const APP_PROJECT_INFO& r) {
  APP_INFO_ROW a[APP_INFO_NUM_ROWS];
  int n = APP_GetProjectInfoRows(&r, a);
  ROWMAP m;
  int Last = -1;
  for (int i = 0; i < n; ++i) {
    EXPECT_GT(a[i].Row, Last) << "rows in table order";
    Last = a[i].Row;
    m[APP_GetInfoRowCaption(a[i].Row)] = a[i].acValue;
  }
  return m;
}

std::unique_ptr<APP_PROJECT_INFO> Nor(bool AutoDetect, bool Connected) { return APP_TestNorInfo(AutoDetect, Connected); }

// A zeroed record has no project and gives no rows. A null record returns 0 even with a null
// array.
TEST(SpiInfoRowsTest, NoProjectShowsNothing) {
  APP_PROJECT_INFO r;
  std::memset(&r, 0, sizeof(r));
  EXPECT_TRUE(Rows(r).empty());
  EXPECT_EQ(APP_GetProjectInfoRows(nullptr, nullptr), 0);
}

// Before the connection the whole map is compared, so one extra row fails the test. Afterwards
// single rows are looked up.
TEST(SpiInfoRowsTest, AnAutoDetectedChipShowsItsRowsOnlyOnceConnected) {
  ROWMAP m = Rows(*Nor(true, false));
  EXPECT_EQ(m, (ROWMAP{{"Project name", "board"},
                       {"Host connection", "USB [SN 123456]"},
                       {"Interface speed", "4000 kHz"},
                       {"Mode", "Auto detection"},
                       {"Data Transfer Mode", "Single"},
                       {"Memory type", "SPI NOR flash"}}));
  m = Rows(*Nor(true, true));
  EXPECT_EQ(m["Device"], "W-Chip");
  EXPECT_EQ(m["Manufacturer"], "Maker");
  EXPECT_EQ(m["Flash ID"], "0xEF 40 18");
  EXPECT_EQ(m["NumPages"], "0x10000");
  EXPECT_EQ(m["EraseBulk"], "0xC7");
  EXPECT_EQ(m["UseQuadMode"], "No");
  // Absence is tested with count, because the index operator would insert an empty entry. For the
  // same reason a missing row above shows up as a mismatch with an empty value.
  EXPECT_EQ(m.count("ReadDataQuad"), 0u);
  EXPECT_EQ(m.count("Enter4ByteMode"), 0u);
  EXPECT_EQ(m.count("EEPROM type"), 0u);
}

// Starts from the NOR record and changes only the flash type and the custom mark, so the rows that
// vanish depend on these and not on missing data.
TEST(SpiInfoRowsTest, ACustomEepromHidesTheRowsAnEepromHasNot) {
  std::unique_ptr<APP_PROJECT_INFO> p = Nor(false, false);
  p->Flash.FlashType = 3;
  p->Flash.CustomDevice = 1;
  ROWMAP m = Rows(*p);
  EXPECT_EQ(m["EEPROM type"], "Custom");
  EXPECT_EQ(m["Memory type"], "SPI EEPROM");
  EXPECT_EQ(m["Mode"], "Manual configuration");
  for (const char* s : {"Manufacturer", "SectorSize", "4ByteAddrMode", "ReadID", "UseQuadMode", "EraseBulk",
                        "EraseSector", "Device", "Flash ID", "Data Transfer Mode"}) {
    EXPECT_EQ(m.count(s), 0u) << s;
  }
}

TEST(SpiInfoRowsTest, ConnectionAndModuleTexts) {
  const struct {
    int         Mode;
    // Module numbers are padded to two characters and the line breaks after the tenth, so 11
    // modules put "11" on a second line.
    std::vector<int> aModule;
    const char* sHost;
    const char* sModules;  /* null: the row is hidden */
  } aCase[] = {
      {0, {}, "USB [Device 2]", nullptr},
      {2, {}, "TCP/IP [Host 'lab-7']", "<None>"},
      {1, {1, 2, 12}, "USB [SN 123456]", " 1,  2, 12"},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "USB [SN 123456]",
       " 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, \n11"},
      {9, {}, "???", nullptr},
  };
  for (const auto& c : aCase) {
    std::unique_ptr<APP_PROJECT_INFO> p = Nor(false, false);
    p->General.ConnectMode = (uint8_t)c.Mode;
    p->General.USBPort = 2;
    std::strcpy(p->General.HostName, "lab-7");
    // Selection on with no module chosen shows "<None>", while selection off hides the row.
    p->General.UseATEModuleSelection = c.sModules != nullptr;
    for (int m : c.aModule) {
      p->General.aATEModuleSel[m - 1] = 1;
    }
    ROWMAP m = Rows(*p);
    EXPECT_EQ(m["Host connection"], c.sHost);
    if (c.sModules != nullptr) {
      EXPECT_EQ(m["Vorder modules"], c.sModules);
    } else {
      EXPECT_EQ(m.count("Vorder modules"), 0u);
    }
  }
}

// Tests the edges of the row groups: 0 to 2 are on page 0, 3 is on page 1, 4 to 31 are on page 4,
// and 32 is past the end and gives -1.
TEST(SpiInfoRowsTest, PagesOfTheRows) {
  EXPECT_EQ(APP_GetInfoRowPage(0), 0);
  EXPECT_EQ(APP_GetInfoRowPage(2), 0);
  EXPECT_EQ(APP_GetInfoRowPage(3), 1);
  EXPECT_EQ(APP_GetInfoRowPage(4), 4);
  EXPECT_EQ(APP_GetInfoRowPage(31), 4);
  EXPECT_EQ(APP_GetInfoRowPage(32), -1);
  EXPECT_STREQ(APP_GetInfoRowCaption(31), "NumDummyCyclesQuad");
  EXPECT_EQ(APP_GetInfoRowCaption(-1), nullptr);
}

}  // namespace
