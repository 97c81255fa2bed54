/*
 * The project information tree over crafted records: which rows it shows,
 * their groups and values, and the rows' settings requests.
 */
#include <cstring>
#include <memory>

#include <QPushButton>
#include <QSignalSpy>

#include "APP_SpiInfoTestRecord.h"
#include "CustItemWidget.h"
#include "GUITEST.h"
#include "ProjInfoTree.h"

namespace {

// Feeds project records to a ProjInfoTree and reads back its rows, values and signals, with
// neither the main window nor the worker involved. A case takes a record from Nor, changes fields
// where it needs to, hands it over with SetProjectInfo and asks VisibleRows, ValueOf or FindRow
// for the outcome. Several cases pass one record after another to the same tree, so a row left
// over from an earlier record makes them fail.
std::unique_ptr<APP_PROJECT_INFO> Nor(bool AutoDetect, bool Connected) { return APP_TestNorInfo(AutoDetect, Connected); }

class SpiTreeTest : public GuiTest {
protected:
  std::unique_ptr<ProjInfoTree> pTree;
  void SetUp() override {
    GuiTest::SetUp();
    // The tree has no parent, so the fixture owns it. It is shown because isVisible() on a row's
    // button is true only while the widgets above it are visible too.
    pTree.reset(new ProjInfoTree(nullptr));
    pTree->resize(400, 800);
    pTree->show();
  }
  void TearDown() override {
    // The widget is destroyed before the base class takes down its part of the fixture.
    pTree.reset();
    GuiTest::TearDown();
  }
  QString V(int Group, const char* s) const { return pTree->ValueOf(Group, s); }
};

TEST_F(SpiTreeTest, NoProjectLeavesTheTreeDisabledAndEmpty) {
  EXPECT_FALSE(pTree->isEnabled());
  EXPECT_TRUE(pTree->VisibleRows().isEmpty());
  // The record is a temporary that dies at the end of this statement, before the rows are read, so
  // the tree must not depend on the pointer afterwards.
  pTree->SetProjectInfo(Nor(false, true).get());
  EXPECT_TRUE(pTree->isEnabled());
  APP_PROJECT_INFO Closed;
  // An all-zero record stands for a closed project and must empty a filled tree and hide its
  // groups; a null pointer is then accepted with the same empty result.
  std::memset(&Closed, 0, sizeof(Closed));
  pTree->SetProjectInfo(&Closed);
  EXPECT_FALSE(pTree->isEnabled());
  EXPECT_TRUE(pTree->VisibleRows().isEmpty());
  for (int g = 0; g < 3; ++g) {
    EXPECT_TRUE(pTree->GetGroup(g)->isHidden());
  }
  pTree->SetProjectInfo(nullptr);
  EXPECT_TRUE(pTree->VisibleRows().isEmpty());
}

// Takes one tree from unconnected to connected and back. The chip's details, such as device, ID
// and sizes, are required only in the middle step.
TEST_F(SpiTreeTest, AnAutoDetectedChipGainsItsRowsOnceConnected) {
  pTree->SetProjectInfo(Nor(true, false).get());
  EXPECT_EQ(pTree->VisibleRows(), (QStringList{"Project name", "Host connection", "Interface speed", "Mode",
                                               "Memory type", "Data Transfer Mode"}));
  EXPECT_EQ(V(PROJINFO_GROUP_GENERAL, "Host connection"), QStringLiteral("USB [SN 123456]"));
  EXPECT_EQ(V(PROJINFO_GROUP_SETUP, "Interface speed"), QStringLiteral("4000 kHz"));
  EXPECT_EQ(V(PROJINFO_GROUP_FLASH, "Mode"), QStringLiteral("Auto detection"));
  EXPECT_EQ(pTree->GetGroup(PROJINFO_GROUP_GENERAL)->text(0), QStringLiteral("General"));
  EXPECT_EQ(pTree->GetGroup(PROJINFO_GROUP_SETUP)->text(0), QStringLiteral("Setup"));
  EXPECT_EQ(pTree->GetGroup(PROJINFO_GROUP_FLASH)->text(0), QStringLiteral("Flash"));
  EXPECT_TRUE(pTree->GetGroup(PROJINFO_GROUP_FLASH)->isExpanded());
  pTree->SetProjectInfo(Nor(true, true).get());
  QStringList l = pTree->VisibleRows();
  for (const char* s : {"Device", "Manufacturer", "Flash ID", "FlashSize", "SectorSize", "ReadID", "UseQuadMode",
                        "EraseBulk"}) {
    EXPECT_TRUE(l.contains(QString::fromLatin1(s))) << s;
  }
  EXPECT_EQ(V(PROJINFO_GROUP_FLASH, "Device"), QStringLiteral("W-Chip"));
  EXPECT_EQ(V(PROJINFO_GROUP_FLASH, "Flash ID"), QStringLiteral("0xEF 40 18"));
  /* a refresh drops what no longer applies */
  pTree->SetProjectInfo(Nor(true, false).get());
  // Six is the length of the full list checked at the start, so the chip's rows must all have gone
  // again.
  EXPECT_EQ(pTree->VisibleRows().size(), 6);
}

// Starts from the NOR record and changes just the type and the custom flag: type 3 must read "SPI
// EEPROM" and the device "Custom", and the rows that belong to a NOR chip must be absent.
TEST_F(SpiTreeTest, ACustomEepromHidesWhatAnEepromHasNot) {
  auto p = Nor(false, false);
  p->Flash.FlashType = 3;
  p->Flash.CustomDevice = 1;
  pTree->SetProjectInfo(p.get());
  EXPECT_EQ(V(PROJINFO_GROUP_FLASH, "EEPROM type"), QStringLiteral("Custom"));
  EXPECT_EQ(V(PROJINFO_GROUP_FLASH, "Memory type"), QStringLiteral("SPI EEPROM"));
  QStringList l = pTree->VisibleRows();
  for (const char* s : {"Manufacturer", "SectorSize", "4ByteAddrMode", "ReadID", "UseQuadMode", "EraseBulk",
                        "EraseSector", "Device", "Flash ID"}) {
    EXPECT_FALSE(l.contains(QString::fromLatin1(s))) << s;
  }
}

TEST_F(SpiTreeTest, GangModulesAreListedAndBrokenAfterTheTenthSeparator) {
  auto p = Nor(true, false);
  p->General.UseATEModuleSelection = 1;
  // The array counts from 0 and the display from 1: entries 0, 1 and 11 show as " 1,  2, 12", with
  // one-digit numbers padded to two places.
  p->General.aATEModuleSel[0] = p->General.aATEModuleSel[1] = p->General.aATEModuleSel[11] = 1;
  pTree->SetProjectInfo(p.get());
  EXPECT_EQ(V(PROJINFO_GROUP_GENERAL, "Vorder modules"), QStringLiteral(" 1,  2, 12"));
  // Sets entries 0 to 10, which are modules 1 to 11. Eleven numbers need ten separators, and the
  // break comes after the tenth: the first line ends in "10, " and the second holds "11".
  for (int i = 0; i < 11; ++i) {
    p->General.aATEModuleSel[i] = 1;
  }
  p->General.aATEModuleSel[11] = 0;
  pTree->SetProjectInfo(p.get());
  QStringList Lines = V(PROJINFO_GROUP_GENERAL, "Vorder modules").split(QLatin1Char('\n'));
  ASSERT_EQ(Lines.size(), 2);
  EXPECT_TRUE(Lines[0].endsWith(QStringLiteral("10, "))) << Lines[0].toStdString();
  EXPECT_EQ(Lines[1], QStringLiteral("11"));
  // The entries stay set; switching the selection off must be enough to remove the row.
  p->General.UseATEModuleSelection = 0;
  pTree->SetProjectInfo(p.get());
  EXPECT_FALSE(pTree->VisibleRows().contains(QStringLiteral("Vorder modules")));
}

TEST_F(SpiTreeTest, ARowAsksForItsSettingsPageAndAGroupForNothing) {
  pTree->SetProjectInfo(Nor(false, true).get());
  QSignalSpy Spy(pTree.get(), SIGNAL(SignalOpenSettings(int)));
  struct { const char* sRow; int Group; int Page; } aCase[] = {
      {"Host connection", PROJINFO_GROUP_GENERAL, 0},
      {"Interface speed", PROJINFO_GROUP_SETUP, 1},
      {"EraseBulk", PROJINFO_GROUP_FLASH, 4}};
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.sRow);
    // Cleared on each pass, so the count of 1 belongs to this row alone.
    Spy.clear();
    // Emits the tree's own signal in place of a mouse double click, which spares the test from
    // working out where the row lies on screen.
    emit pTree->itemDoubleClicked(pTree->FindRow(c.Group, c.sRow), 0);
    ASSERT_EQ(Spy.count(), 1);
    EXPECT_EQ(Spy[0][0].toInt(), c.Page);
  }
  Spy.clear();
  // A group heading has no settings page, so a double click on it must stay without a request.
  emit pTree->itemDoubleClicked(pTree->GetGroup(PROJINFO_GROUP_FLASH), 0);
  EXPECT_EQ(Spy.count(), 0);
  /* the selected row shows its button; pressing it asks the same */
  QTreeWidgetItem* pRow = pTree->FindRow(PROJINFO_GROUP_FLASH, "Device");
  // The button is expected on the current row, so the row has to be selected before the button is
  // checked and clicked.
  pTree->setCurrentItem(pRow);
  CustItemWidget* w = qobject_cast<CustItemWidget*>(pTree->itemWidget(pRow, 1));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->GetButton()->isVisible());
  w->GetButton()->click();
  // The button must lead to the same single request as a double click: page 4, as for "EraseBulk"
  // in the same group.
  ASSERT_EQ(Spy.count(), 1);
  EXPECT_EQ(Spy[0][0].toInt(), 4);
}

}  // namespace
