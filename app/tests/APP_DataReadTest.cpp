/* Target memory read into new data windows: a range (with its title and
 * the 32-bit check), the selected sectors and the whole flash. */
#include "APP_DATA.h"
#include "TARGET_OpsTestSupport.h"

namespace {

class DataReadTest : public OpsTest {
protected:
  void SetUp() override {
    APP_ExitDataWindows();
    OpsTest::SetUp();
  }
  void TearDown() override {
    OpsTest::TearDown();
    APP_ExitDataWindows();
  }
};

TEST_F(DataReadTest, TargetMemoryIntoNewWindows) {
  APP_ReadRangeIntoWindow("0x100,0x1FF");
  ASSERT_EQ(APP_GetNumDataWindows(), 1) << Gui.LogText();
  EXPECT_EQ(Gui.DataWindows().back().Title, "Target memory (0x100 - 0x1FF)");
  MEMAREA* pImg = APP_GetActiveDataImage();
  EXPECT_EQ(MEMAREA_GetStartAddr(pImg), 0x100u);
  EXPECT_EQ(MEMAREA_GetEndAddr(pImg), 0x1FFu);
  // A range beyond 32 bits reads nothing.
  APP_ReadRangeIntoWindow("0x100,0x1000001FF");
  EXPECT_EQ(APP_GetNumDataWindows(), 1);
  APP_ReadSectorsIntoWindow();
  ASSERT_EQ(APP_GetNumDataWindows(), 2) << Gui.LogText();
  EXPECT_EQ(Gui.DataWindows().back().Title, "Target memory (Selected sectors)");
  APP_ReadChipIntoWindow();
  ASSERT_EQ(APP_GetNumDataWindows(), 3) << Gui.LogText();
  EXPECT_EQ(Gui.DataWindows().back().Title, "Target memory (Entire flash chip)");
  EXPECT_GT(MEMAREA_GetNumBytes(APP_GetActiveDataImage()), 0u);
}

}  // namespace
