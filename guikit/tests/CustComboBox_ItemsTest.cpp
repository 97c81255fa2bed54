/*
 * CustComboBox: the entry array, selection by name and value, the silent
 * clear.
 */
#include <string.h>

#include <QSignalSpy>

#include "CustComboBox.h"
#include "GUITEST.h"
#include "SYS.h"

namespace {

// Checks a combo box that keeps its own entry array beside the items of QComboBox, so many checks
// compare GetCount with count(). Entries go in through three add calls, are selected by name or by
// 64-bit value, each with a fallback, and are read back with GetCurrentText and GetCurrentValue.
// The add calls that are checked return 0 on success, -1 when 128 entries would be exceeded and -2
// when memory runs out; a refused call leaves the entries as they were.
class CustComboBoxTest : public GuiTest {};

TEST_F(CustComboBoxTest, ArrayGrowsBySixteenUpTo128) {
  CustComboBox Box;
  EXPECT_EQ(16u, Box.GetCapacity());
  for (int i = 0; i < 16; i++) {
    ASSERT_EQ(0, Box.AddItem(QByteArray::number(i).constData(), i));
  }
  EXPECT_EQ(16u, Box.GetCapacity());
  // The 17th entry no longer fits the first 16 places, so this call grows the array to 32.
  ASSERT_EQ(0, Box.AddItem("16", 16));
  EXPECT_EQ(32u, Box.GetCapacity());
  for (int i = 17; i < 128; i++) {
    ASSERT_EQ(0, Box.AddItem(QByteArray::number(i).constData(), i));
  }
  EXPECT_EQ(128u, Box.GetCapacity());
  // The 129th entry is refused, and both the array and the visible list stay at 128.
  EXPECT_EQ(-1, Box.AddItem("128", 128));
  EXPECT_EQ(128u, Box.GetCount());
  EXPECT_EQ(128, Box.count());
  EXPECT_EQ(QStringLiteral("127"), Box.itemText(127));
  QTUTIL_COMBO_ITEM aItem[] = {{"x", 1}};
  EXPECT_EQ(-1, Box.AddItems(aItem, 1));
  EXPECT_EQ(128, Box.count());
}

TEST_F(CustComboBoxTest, AddItemsReservesForAllOrNone) {
  CustComboBox Box;
  std::vector<QTUTIL_COMBO_ITEM> aItem(100, QTUTIL_COMBO_ITEM{"n", 5});
  EXPECT_EQ(0, Box.AddItems(aItem.data(), 100));
  // Reserving for a block is not rounded to a multiple of 16: 100 entries on top of the initial 16
  // places give 116.
  EXPECT_EQ(116u, Box.GetCapacity());
  // 100 + 29 = 129 is one above the limit, so not even the 28 that would fit are added.
  EXPECT_EQ(-1, Box.AddItems(aItem.data(), 29));
  EXPECT_EQ(100, Box.count());
  SYS_TEST_FailAllocations(1);
  // 120 entries need more than the 116 places, so the array must grow and meets the failing
  // allocation. The 16 entries added at the end fill the 116 places exactly and need no growth.
  EXPECT_EQ(-2, Box.AddItems(aItem.data(), 20));
  SYS_TEST_FailAllocations(0);
  EXPECT_EQ(100u, Box.GetCount());
  EXPECT_EQ(0, Box.AddItems(aItem.data(), 16));
}

TEST_F(CustComboBoxTest, SelectionRules) {
  CustComboBox Box;
  Box.AddItem("JTAG", 0);
  Box.AddItem("ABC", 7);
  int Target = 42;
  Box.AddItemWithData("Ptr", &Target);
  struct {
    const char* sName;
    const char* sFallback;
    int         Index;
  } aCase[] = {
    {"abc", nullptr, 1}, {"ptr", "jtag", 2}, {"none", "JTAG", 0}, {"none", "ABC", 1}, {"none", nullptr, 0},
    {nullptr, "abc", 1}, {"ab", nullptr, 0},
  };
  for (const auto& c : aCase) {
    // Starting at index 2 shows that a search without a match moves to the first entry instead of
    // keeping the selection. The cases also show that case is ignored, that "ab" does not match
    // "ABC", and that a null name goes on to the fallback.
    Box.setCurrentIndex(2);
    Box.SelectByName(c.sName, c.sFallback);
    EXPECT_EQ(c.Index, Box.currentIndex()) << (c.sName ? c.sName : "-") << " " << (c.sFallback ? c.sFallback : "-");
  }
  // An entry added with a pointer is found by its address, widened to 64 bits.
  uint64_t Seven = 7, Missing = 99, Pointer = (uint64_t)(uintptr_t)&Target;
  Box.SelectByValue(&Seven, nullptr);
  EXPECT_EQ(1, Box.currentIndex());
  Box.SelectByValue(&Missing, &Pointer);
  EXPECT_EQ(2, Box.currentIndex());
  EXPECT_EQ(&Target, *(int**)Box.GetCurrentValue());
  Box.SelectByValue(&Missing, &Missing);
  EXPECT_EQ(0, Box.currentIndex());
  char ac[4];
  Box.SelectByName("ABC", nullptr);
  Box.GetCurrentText(ac, sizeof(ac));
  EXPECT_STREQ("ABC", ac);
  EXPECT_EQ(7u, *(uint64_t*)Box.GetCurrentValue());
}

TEST_F(CustComboBoxTest, ClearIsSilentAndEmptyBoxHasNoCurrent) {
  CustComboBox Box;
  Box.AddItem("a", 1);
  Box.AddItem("b", 2);
  Box.setCurrentIndex(1);
  // The spy is created after setCurrentIndex(1), so it counts only what Clear emits.
  QSignalSpy Spy(&Box, &QComboBox::currentIndexChanged);
  Box.Clear();
  EXPECT_EQ(0, Spy.count());
  EXPECT_EQ(0u, Box.GetCount());
  EXPECT_EQ(0, Box.count());
  EXPECT_EQ(nullptr, Box.GetCurrentValue());
  // The buffer starts non-empty, so the check proves that GetCurrentText writes an empty string
  // when nothing is selected.
  char ac[8] = "x";
  Box.GetCurrentText(ac, sizeof(ac));
  EXPECT_STREQ("", ac);
  Box.SelectByValue(nullptr, nullptr);
  EXPECT_EQ(-1, Box.currentIndex());
}

TEST_F(CustComboBoxTest, LongNamesAreCutToTheBoxsNameLength) {
  struct {
    uint32_t MaxNameLen;  /* constructor argument, 0 = the default */
    size_t   NameLen;
    size_t   Kept;
  } aCase[] = {
    {0, 700, 575},     // the kit's default
    {323, 400, 323},   // the GDB server's loader lists
    {323, 323, 323},
    {323, 12, 12},
    {5000, 700, 575},  // never beyond the record's field
  };
  for (const auto& c : aCase) {
    // A 0 in the table selects the default limit here; it is not passed to the constructor.
    CustComboBox Box(nullptr, c.MaxNameLen == 0 ? CUSTCOMBO_MAX_NAME_LEN : c.MaxNameLen);
    std::string Long(c.NameLen, 'n');
    Box.AddItem(Long.c_str(), 1);
    QTUTIL_COMBO_ITEM aItem[] = {{Long.c_str(), 2}};
    Box.AddItems(aItem, 1);
    Box.AddItemWithData(Long.c_str(), nullptr);
    for (int i = 0; i < 3; i++) {
      Box.setCurrentIndex(i);
      char ac[1024];
      Box.GetCurrentText(ac, sizeof(ac));
      EXPECT_EQ(c.Kept, strlen(ac)) << c.MaxNameLen << " item " << i;
      EXPECT_EQ((int)c.Kept, Box.itemText(i).size()) << c.MaxNameLen << " item " << i;
    }
  }
  CustComboBox Box;
  // 0xE9 is one character in Latin-1 but C3 A9 in UTF-8, so names must be converted byte by byte
  // to match.
  Box.AddItem("\xe9t\xe9", 2);  /* Latin-1 */
  EXPECT_EQ(QString::fromUtf8("\xc3\xa9t\xc3\xa9"), Box.itemText(0));
}

TEST_F(CustComboBoxTest, ShortNamesKeepTheLimitsAndSelectionOfTheKitsBox) {
  CustComboBox Box(nullptr, 323);
  uint64_t Seven = 7;
  Box.SelectByValue(&Seven, &Seven);  // empty: nothing to select, no failure
  EXPECT_EQ(-1, Box.currentIndex());
  EXPECT_EQ(nullptr, Box.GetCurrentValue());
  // A plain QComboBox makes its first added entry current and signals that; a count of 1 at the
  // end shows that this box does not.
  QSignalSpy Spy(&Box, &QComboBox::currentIndexChanged);
  for (int i = 0; i < 128; i++) {
    ASSERT_EQ(0, Box.AddItem(QByteArray::number(i).constData(), i));
  }
  EXPECT_EQ(-1, Box.AddItem("128", 128));
  EXPECT_EQ(128, Box.count());
  Box.SelectByValue(&Seven, nullptr);
  EXPECT_EQ(7, Box.currentIndex());
  EXPECT_EQ(7, *(int32_t*)Box.GetCurrentValue());
  EXPECT_EQ(1, Spy.count());  // adding emitted nothing, the selection once
}

}  // namespace
