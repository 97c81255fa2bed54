/* The external flash-device list read from "Flash.csv" fixtures: fields,
 * skip flags, sector layouts, quoting, aliases, the queries over a chip's
 * layout and the shipped list. */
#include <gtest/gtest.h>

#include "FLASHDEV.h"
#include "FLASHDEV_Internal.h"
#include "FLASH_TestSupport.h"

using namespace flashtest;

namespace {

// Each case writes a small list file into its own temporary folder, reads it through
// FLASHDEV_ReadFile and queries the result. The chip list lives in the process, not in the
// fixture, and every read appends to it. Cases therefore locate their chips by the count taken
// before the read, or by names that no other case uses, and never by a fixed index.
const char kHeader[] = "Manufacturer;Device;ID16;ID8;Skip;Algo;Variant;Width;B;C;A;D;13;14;15;16;17;18;19;20;21;Layout\r\n";

/* A chip line with the given skip flag and layout. */
std::string Line(const std::string& sManu, const std::string& sName, int Skip, const std::string& sLayout) {
  // The ten semicolons after 0x106 leave columns 13 to 21 empty and put the layout in column 22. A
  // layout with ";" inside must come already quoted, or its groups split into extra columns.
  return sManu + ";" + sName + ";0089;00C9;" + std::to_string(Skip) + ";0x11;2;16;3;4;5;0x106;;;;;;;;;;" + sLayout +
         "\r\n";
}

struct FlashdevList : public ::testing::Test {
  TempDir Tmp;
  /* Reads a file made of the text: the index of its first new entry. */
  int Read(const std::string& sText, int* pAdded = nullptr) {
    WriteText(Tmp.Path("Flash.csv"), sText);
    // Taken before the read, so it is the index the first new chip will get. When the file adds no
    // chip, it equals the count and is not a valid index.
    int First = FLASHDEV_GetNumDevices();
    // Preset to a non-empty text, so the check for "" shows that a successful read clears the
    // buffer.
    char acErr[256] = "x";
    EXPECT_EQ(FLASHDEV_ReadFile(Tmp.Path("Flash.csv").c_str(), acErr, sizeof(acErr)), 0) << acErr;
    EXPECT_STREQ(acErr, "");
    if (pAdded != nullptr) {
      *pAdded = FLASHDEV_GetNumDevices() - First;
    }
    return First;
  }
  std::vector<FLASH_SECTOR_REGION> Layout(int i) {
    FLASHDEV_INFO Info;
    EXPECT_EQ(FLASHDEV_GetDeviceInfo(i, &Info), 0);
    std::vector<FLASH_SECTOR_REGION> v;
    for (const FLASH_SECTOR_REGION& r : Info.aRegions) {
      // A count of 0 ends a short table. A full table of eight has no end mark, so the array bound
      // ends the loop.
      if (r.NumSectors == 0) {
        break;
      }
      v.push_back(r);
    }
    return v;
  }
};

TEST_F(FlashdevList, HeaderOnlyAndSkippedLines) {
  int n = -1;
  Read(kHeader, &n);
  EXPECT_EQ(n, 0);
  // The flag 0x100 is written as decimal 256. The two empty lines between the chips must not add
  // entries.
  Read(std::string(kHeader) + Line("M", "Skipped", 1, "1000;") + "\r\n\r\n" + Line("M", "Kept", 0x100, "1000;"), &n);
  EXPECT_EQ(n, 1);  /* a skip flag of 0x100 is 0 in its low byte */
  EXPECT_EQ(FLASHDEV_FindDevice("Skipped"), -1);
  EXPECT_GE(FLASHDEV_FindDevice("Kept"), 0);
}

TEST_F(FlashdevList, AQuotedLayoutAtTheEndOfALineKeepsTheNextLine) {
  int n = -1;
  int First = Read(std::string(kHeader) + Line("M", "QuotedA", 0, "\"2000[8];10000[15];\"") +
                       Line("M", "QuotedB", 0, "\"\"") + Line("M", "QuotedC", 0, "\"1000[2];\""),
                   &n);
  EXPECT_EQ(n, 3);
  // An empty quoted layout still makes an entry, so QuotedB takes the index between its
  // neighbours.
  EXPECT_EQ(FLASHDEV_FindDevice("QuotedB"), First + 1);
  ASSERT_EQ(Layout(First).size(), 2u);
  EXPECT_EQ(Layout(First)[1].NumSectors, 15u);
  EXPECT_EQ(Layout(First + 2).size(), 1u);
}

TEST_F(FlashdevList, FieldsOfALine) {
  int i = Read(std::string(kHeader) + Line("\"Maker; Inc.\"", "  NOR-1  ", 0, "\"2000[8];10000[31];\""));
  FLASHDEV_INFO Info;
  ASSERT_EQ(FLASHDEV_GetDeviceInfo(i, &Info), 0);
  EXPECT_STREQ(Info.sManu, "Maker; Inc.");  /* quotes protect ";" */
  EXPECT_STREQ(Info.sName, "NOR-1");
  // The ID columns are hexadecimal without a prefix ("0089" gives 0x89), while the width "16" is
  // decimal. The other numbers may carry 0x, and 0x106 is cut to 6.
  EXPECT_EQ(Info.Id16, 0x89u);
  EXPECT_EQ(Info.Id8, 0xC9u);
  EXPECT_EQ(Info.AlgoCode, 0x11);
  EXPECT_EQ(Info.AlgoVariant, 2);
  EXPECT_EQ(Info.DataWidth, 16);
  EXPECT_EQ(Info.FlagB, 3);
  EXPECT_EQ(Info.FlagC, 4);
  EXPECT_EQ(Info.FlagA, 5);
  EXPECT_EQ(Info.FlagD, 6);  /* numbers are kept as bytes */
  EXPECT_STREQ(FLASHDEV_GetManufacturer(i), "Maker; Inc.");
  EXPECT_STREQ(FLASHDEV_GetDeviceName(i), "NOR-1");
  EXPECT_EQ(FLASHDEV_GetDeviceInfo(i, nullptr), -1);
  EXPECT_EQ(FLASHDEV_GetDeviceInfo(FLASHDEV_GetNumDevices(), &Info), -1);
  EXPECT_EQ(FLASHDEV_GetDeviceName(-1), nullptr);

  i = Read(std::string(kHeader) + "Short;Line;12\n");  /* fields missing at the end read as empty */
  ASSERT_EQ(FLASHDEV_GetDeviceInfo(i, &Info), 0);
  EXPECT_EQ(Info.Id16, 0x12u);
  EXPECT_EQ(Info.Id8, 0u);
  EXPECT_EQ(Info.aRegions[0].NumSectors, 0u);
}

// Expected regions read as count, size, offset; sizes and offsets are hexadecimal, counts decimal.
// In "10000[8];20000[4],80000;" the first group ends at 8 * 0x10000 = 0x80000, so that offset
// opens no gap and becomes 0, while 100000 is kept. A count of 0 or an unclosed bracket gives 1,
// since a stored 0 would end the table early.
TEST_F(FlashdevList, SectorLayouts) {
  struct Case {
    const char* sLayout;
    std::vector<FLASH_SECTOR_REGION> aExpect;
  } const aCase[] = {
      {"2000[8];10000[31];", {{8, 0x2000, 0}, {31, 0x10000, 0}}},
      {"2000[8];10000[31]", {{8, 0x2000, 0}}},  /* text behind the last ";" is ignored */
      {"1000;", {{1, 0x1000, 0}}},
      {"10000[8];20000[4],100000;", {{8, 0x10000, 0}, {4, 0x20000, 0x100000}}},
      {"10000[8];20000[4],80000;", {{8, 0x10000, 0}, {4, 0x20000, 0}}},  /* directly behind: no offset */
      {"10000[8],100000;", {{8, 0x10000, 0}}},  /* the first group's offset does not count */
      {"1000[0];1000[3;2000[ 2 ];", {{1, 0x1000, 0}, {1, 0x1000, 0}, {2, 0x2000, 0}}},
      {"FFFFFFFF[2];", {{2, 0x10000000, 0}}},
      {"1;2;3;4;5;6;7;8;9;", {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 0}, {1, 6, 0}, {1, 7, 0}, {1, 8, 0}}},
      {"", {}},
  };
  for (const Case& c : aCase) {
    // Every round adds another chip named "L", so the entry is reached by its index; a search by
    // name could not tell the rounds apart.
    int i = Read(std::string(kHeader) + Line("M", "L", 0, std::string("\"") + c.sLayout + "\""));
    EXPECT_EQ(Layout(i), c.aExpect) << c.sLayout;
  }
}

TEST_F(FlashdevList, QueriesOverAChipsLayout) {
  int i = Read(std::string(kHeader) + Line("M", "Q", 0, "\"2000[8];10000[31];\""));
  EXPECT_EQ(FLASHDEV_GetNumSectors(i), 39u);
  // 8 * 0x2000 + 31 * 0x10000 = 0x200000. Two chips side by side double every sector, which
  // doubles the size but not the number of sectors.
  EXPECT_EQ(FLASHDEV_GetFlashSize(i, 1, 0), 0x200000u);
  EXPECT_EQ(FLASHDEV_GetFlashSize(i, 2, 1), 0x400000u);
  uint32_t Addr = 1, Size = 1;
  EXPECT_EQ(FLASHDEV_GetSectorInfo(i, 0x60000000, 2, 8, &Addr, &Size), 0);
  // Sector 8 is the first of the second group: eight sectors of 0x4000 lie before it, so it starts
  // 0x20000 above the base.
  EXPECT_EQ(Addr, 0x60020000u);
  EXPECT_EQ(Size, 0x20000u);
  // The chip just read is the last entry, so i + 1 is out of range. Both outputs were non-zero
  // before and must be cleared on failure.
  EXPECT_EQ(FLASHDEV_GetSectorInfo(i + 1, 0, 1, 0, &Addr, &Size), -1);
  EXPECT_EQ(Addr, 0u);
  EXPECT_EQ(Size, 0u);
  EXPECT_EQ(FLASHDEV_GetNumSectors(-1), 0u);
  EXPECT_EQ(FLASHDEV_GetFlashSize(-1, 1, 1), 0u);
  MEMAREA* pImg = MEMAREA_Create();
  // A null selection takes all 39 sectors. They adjoin, so the image holds them as one range of
  // the whole chip size.
  EXPECT_EQ(FLASHDEV_AddSectorsToMemArea(i, 0x60000000, 1, pImg, nullptr, 0), 39);
  ASSERT_NE(pImg->pFirst, nullptr);
  EXPECT_EQ(pImg->pFirst->NumBytes, 0x200000u);
  EXPECT_EQ(FLASHDEV_AddSectorsToMemArea(i, 0, 1, nullptr, nullptr, 0), -1);
  EXPECT_EQ(FLASHDEV_AddSectorsToMemArea(-1, 0, 1, pImg, nullptr, 0), -1);
  MEMAREA_Delete(pImg);
}

TEST_F(FlashdevList, NamesAndAliasesIgnoreCase) {
  int i = Read(std::string(kHeader) + Line("NXP", "LPC1111/103 internal", 0, "\"1000[8];\"") +
               Line("Other", "S29GL064N", 0, "\"10000[128];\""));
  // The list holds only the name with "/103"; the shorter name is found through the alias table.
  EXPECT_EQ(FLASHDEV_FindDevice("LPC1111 internal"), i);
  EXPECT_EQ(FLASHDEV_FindDevice("lpc1111 INTERNAL"), i);
  EXPECT_EQ(FLASHDEV_FindDevice("s29gl064n"), i + 1);
  EXPECT_EQ(FLASHDEV_FindDevice("No such chip"), -1);
  EXPECT_EQ(FLASHDEV_FindDevice(nullptr), -1);
}

TEST_F(FlashdevList, UnreadableFilesGiveAMessage) {
  char acErr[256] = "x";
  EXPECT_EQ(FLASHDEV_ReadFile(Tmp.Path("missing.csv").c_str(), acErr, sizeof(acErr)), -1);
  EXPECT_NE(std::string(acErr).find("open flash device list"), std::string::npos) << acErr;
  EXPECT_NE(std::string(acErr).find("missing.csv"), std::string::npos) << acErr;
  WriteText(Tmp.Path("empty.csv"), "");
  EXPECT_EQ(FLASHDEV_ReadFile(Tmp.Path("empty.csv").c_str(), acErr, sizeof(acErr)), -1);
  // An empty file opens but counts as a failed read, and the message names the full path.
  EXPECT_EQ(std::string(acErr), "Could not open flash device list [" + Tmp.Path("empty.csv") + "]\nFailed to read data!");
  EXPECT_EQ(FLASHDEV_ReadFile(Tmp.Dir().c_str(), acErr, sizeof(acErr)), -1);  /* a folder */
  EXPECT_STRNE(acErr, "");
}

TEST_F(FlashdevList, TheShippedListReadsWithEntryZeroFirst) {
  char acErr[256];
  int First = FLASHDEV_GetNumDevices();  /* 0 in a program; other cases of this process may have read files */
  ASSERT_EQ(FLASHDEV_ReadFile((BinDir() + "/ETC/Parvi/Flash.csv").c_str(), acErr, sizeof(acErr)), 0) << acErr;
  ASSERT_GT(FLASHDEV_GetNumDevices(), First);
  EXPECT_STREQ(FLASHDEV_GetDeviceName(First), "Unspecified");  /* entry 0: no particular chip */
  EXPECT_EQ(FLASHDEV_GetNumSectors(First), 0u);
}

}  // namespace
