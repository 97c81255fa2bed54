/*
 * The Flash page: the bank list with " + ", " x " and Rename, the bank
 * widget of an internal bank (loaders, read-only base, the Info line, the
 * sector table of its loader) and of an external one (automatic detection,
 * a chip chosen through the flash device dialog and job 11), the sector
 * table's rows, keys and buttons, and the loader list's growth (job 53
 * posted again, the warning once per bank). The devices come from the
 * simulated library; a few made for these cases are added to the test's
 * copy (PROJDLG_FlashRows.h).
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest/QTest>

#include "CustComboBox.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "DIALOG_CustMsgBox.h"
#include "FLASHDEV.h"
#include "FlashBankWidget.h"
#include "FlashDeviceSelectionDialog.h"
#include "PROJDLG_FlashRows.h"
#include "PROJDLG_TestSupport.h"
#include "ProjInfoTree.h"
#include "SectorTableWidget.h"

namespace {

using guitest::ModalAnswerer;

class FlashPageTest : public ProjDlgTest {
 protected:
  void SetUp() override {
    ProjDlgTest::SetUp();
    PROJDLG_AddFlashPageDevices(pSim->Config["devices"]);
  }
  template <class T>
  T* B(uint32_t Bank, const char* sName) const {
    FlashBankWidget* w = pDlg->GetBankWidget(Bank);
    T* p = w != nullptr ? w->findChild<T*>(QString::fromLatin1(sName)) : nullptr;
    EXPECT_NE(p, nullptr) << sName;
    return p;
  }
  QComboBox* List() const { return W<QComboBox>("FLASH.BankList"); }
  QStringList Items(QComboBox* p) const {
    QStringList l;
    for (int i = 0; i < p->count(); ++i) {
      l << p->itemText(i);
    }
    return l;
  }
  const PROJ_FLASH& Flash() const { return pDlg->GetEditInfo().Project.Flash; }
  /* Bank list entry Index made current by the user. */
  void Pick(int Index) {
    List()->setCurrentIndex(Index);
    Settle();
  }
  void Click(const char* sName) {
    W<QPushButton>(sName)->click();
    Settle();
  }
  void Rename(const QString& Name) {
    ModalAnswerer Answer(
      [&](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("RENAME.Name"))->setText(Name);
        guitest::clickButtonByText(w, QStringLiteral("OK"));
      },
      ModalAnswerer::ByObjectName(QStringLiteral("RenameFlashBankDialog")));
    W<QPushButton>("FLASH.Rename")->click();
    EXPECT_TRUE(Answer.answered());
    Settle();
  }
  static QString PaneText(CustTextView* v) {
    QString s;
    CustTextArea* a = v->GetArea();
    for (uint32_t i = 0; i < a->GetLineCount(); ++i) {
      std::string t;
      std::vector<LINE_ATTR> Runs;
      if (a->GetLineForTest(i, &t, &Runs)) {
        s += QString::fromStdString(t) + QLatin1Char('\n');
      }
    }
    return s;
  }
  int CountLogged(const std::string& s) const {
    int n = 0;
    for (const std::string& l : LogLines()) {
      n += l.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
  }
};

/*********************************************************************
 * Internal bank
 */
TEST_F(FlashPageTest, AnInternalBankShowsItsLoadersAndTheSectorsOfTheChosenOne) {
  BeginOn("SIM-LAYOUT");
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH);
  FlashBankWidget* w = p->GetBankWidget(0);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(Items(B<QComboBox>(0, "BANK.Loader")), QStringList({"Default", "Alt1"}));
  EXPECT_EQ(B<QComboBox>(0, "BANK.Loader")->currentText(), QStringLiteral("Default"));
  QLineEdit* pBase = B<QLineEdit>(0, "BANK.BaseAddr");
  EXPECT_TRUE(pBase->isReadOnly());
  EXPECT_EQ(pBase->text(), QStringLiteral("08000000"));
  EXPECT_TRUE(B<QLineEdit>(0, "BANK.Info")->text().startsWith(QStringLiteral("Internal flash bank 0 (")))
    << B<QLineEdit>(0, "BANK.Info")->text().toStdString();
  EXPECT_EQ(Items(B<QComboBox>(0, "BANK.NumBits")), QStringList({"32 Bits"}));
  EXPECT_FALSE(B<QComboBox>(0, "BANK.NumBits")->isVisible()) << "the organisation row is an external bank's";
  EXPECT_FALSE(B<QCheckBox>(0, "BANK.AutoDetect")->isVisible());
  EXPECT_FALSE(B<QCheckBox>(0, "BANK.CheckManu")->isVisible());
  EXPECT_EQ(B<QLineEdit>(0, "BANK.Manufacturer")->text(), QStringLiteral("SimChip"));
  EXPECT_EQ(B<QLineEdit>(0, "BANK.Sectors")->text(), QStringLiteral("12"));
  /* the rows of 4 x 16 KB, 1 x 64 KB, 7 x 128 KB at 0x08000000 */
  SectorTblModel* m = w->GetSectorTable()->GetModel();
  ASSERT_EQ(m->rowCount(), 12);
  EXPECT_EQ(m->data(m->index(4, 1), Qt::DisplayRole).toString(), QStringLiteral("0x08010000 - 0x0801FFFF"));
  EXPECT_EQ(m->data(m->index(5, 1), Qt::DisplayRole).toString(), QStringLiteral("0x08020000 - 0x0803FFFF"));
  EXPECT_EQ(m->data(m->index(11, 1), Qt::DisplayRole).toString(), QStringLiteral("0x080E0000 - 0x080FFFFF"));
  /* another loader selects every sector */
  PROJ_FLASH_BANK& b = p->EditInfo().Project.Flash.aBanks[0];
  std::memset(b.aSectorSel, 0, sizeof(b.aSectorSel));
  b.aSectorSel[0] = 0x05;
  B<QComboBox>(0, "BANK.Loader")->setCurrentIndex(1);
  Settle();
  EXPECT_STREQ(b.LoaderName, "Alt1");
  EXPECT_EQ(b.aSectorSel[0], 0xFF);
  EXPECT_EQ(b.aSectorSel[sizeof(b.aSectorSel) - 1], 0xFF);
  EXPECT_TRUE(p->GetOKButton()->isEnabled());
  /* the same name in other letter case keeps the selection */
  std::memset(b.aSectorSel, 0, sizeof(b.aSectorSel));
  b.aSectorSel[0] = 0x05;
  UTIL_CopyString(b.LoaderName, "ALT1", sizeof(b.LoaderName));
  emit B<QComboBox>(0, "BANK.Loader")->currentIndexChanged(1);
  Settle();
  EXPECT_STREQ(b.LoaderName, "Alt1");
  EXPECT_EQ(b.aSectorSel[0], 0x05);
  EXPECT_EQ(b.aSectorSel[1], 0x00);
  ClickOK();
  EXPECT_STREQ(Saved()->Flash.aBanks[0].LoaderName, "Alt1");
}

/* Space toggles the selected rows; every change asks job 10 for the summary. */
TEST_F(FlashPageTest, SpaceTogglesTheSelectedRowsAndTheSummaryFollows) {
  BeginOn("SIM-LAYOUT");
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH);
  PROJ_FLASH_BANK& b = p->EditInfo().Project.Flash.aBanks[0];
  std::memset(b.aSectorSel, 0, sizeof(b.aSectorSel));
  QTableView* v = p->GetBankWidget(0)->GetSectorTable()->GetView();
  SectorTblModel* m = p->GetBankWidget(0)->GetSectorTable()->GetModel();
  for (int r : {3, 7, 5}) {
    v->selectionModel()->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QTest::keyClick(v, Qt::Key_Space);
  EXPECT_EQ(b.aSectorSel[0], (1u << 3) | (1u << 5) | (1u << 7));
  EXPECT_EQ(b.aSectorSel[1], 0u);
  EXPECT_EQ(p->GetPendingRequests(), 1u) << "job 10";
  Settle();
  EXPECT_TRUE(PaneText(B<CustTextView>(0, "BANK.Summary")).startsWith(QStringLiteral("3 Sectors, 3 Ranges:")))
    << PaneText(B<CustTextView>(0, "BANK.Summary")).toStdString();
  /* the buttons */
  W<QPushButton>("SECTORS.All")->click();
  Settle();
  EXPECT_EQ(b.aSectorSel[0], 0xFF);
  EXPECT_EQ(b.aSectorSel[1] & 0x0F, 0x0F);
  EXPECT_TRUE(PaneText(B<CustTextView>(0, "BANK.Summary")).startsWith(QStringLiteral("12 Sectors, 1 Range:")))
    << PaneText(B<CustTextView>(0, "BANK.Summary")).toStdString();
}

/* The model alone: layouts with an offset, the end of the layout, the
 * buttons' bits, and a check state whatever it carries. */
TEST(SectorTable, RangesBitsAndCheckStates) {
  SectorTableWidget t(nullptr);
  SectorTblModel* m = t.GetModel();
  FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS] = {{2, 0x1000, 0}, {3, 0x2000, 0x100000}};
  uint8_t abSel[4] = {0x02 | 0xF0, 0xAA, 0, 0};
  t.SetSectors(3, abSel, a, 0x10000000);
  const struct {
    uint32_t Row;
    const char* sRange;
  } aCase[] = {
    {1, "0x10001000 - 0x10001FFF"}, {2, "0x10100000 - 0x10101FFF"}, /* the offset, whatever the first region's size */
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(m->RangeText(c.Row), QString::fromLatin1(c.sRange)) << c.Row;
  }
  EXPECT_EQ(m->RangeText(5), QString()) << "beyond the layout";
  /* "Invert" on 3 sectors with sector 1 selected: 0 and 2, bits beyond untouched */
  t._SlotOnBtnSel(2);
  EXPECT_EQ(abSel[0], 0x05 | 0xF0);
  EXPECT_EQ(abSel[1], 0xAA);
  t._SlotOnBtnSel(1);
  EXPECT_EQ(abSel[0], 0xF0);
  /* the default delegate's value is not looked at: the bit toggles */
  for (Qt::CheckState s : {Qt::Unchecked, Qt::Unchecked, Qt::Checked}) {
    uint8_t Before = abSel[0];
    EXPECT_TRUE(m->setData(m->index(0, 0), s, Qt::CheckStateRole));
    EXPECT_EQ(abSel[0], Before ^ 1);
  }
  EXPECT_FALSE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
  /* the walk stops after the layout's eight regions */
  FLASH_SECTOR_REGION Eight[FLASH_MAX_REGIONS];
  for (FLASH_SECTOR_REGION& g : Eight) {
    g = {1, 0x100, 0};
  }
  std::vector<uint8_t> Big(SECTORTBL_MAX_ROWS / 8 + 16, 0);
  t.SetSectors(70000, Big.data(), Eight, 0);
  EXPECT_EQ(m->rowCount(), (int)SECTORTBL_MAX_ROWS);
  EXPECT_EQ(m->RangeText(7), QStringLiteral("0x00000700 - 0x000007FF"));
  EXPECT_EQ(m->RangeText(8), QString());
}

/* GD4: a loader reporting more sectors than the bitmap holds. */
TEST_F(FlashPageTest, ALoaderReportingMoreSectorsThanTheBitmapShowsItsRowsAndLogsOnce) {
  BeginOn("SIM-HUGE");
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH);
  SectorTblModel* m = p->GetBankWidget(0)->GetSectorTable()->GetModel();
  EXPECT_EQ(m->rowCount(), 65536);
  EXPECT_EQ(m->RangeText(65535), QStringLiteral("0x083FFFC0 - 0x083FFFFF"));
  const std::string Line = "Flash bank 0: 70000 sectors reported, 65536 shown.";
  EXPECT_TRUE(guitest::tryUntil([&] { return CountLogged(Line) == 1; }, 10000));
  for (int i = 0; i < 3; ++i) {
    emit List()->currentIndexChanged(0);
    Settle();
  }
  guitest::settle();
  EXPECT_EQ(CountLogged(Line), 1);
}

/*********************************************************************
 * The bank list
 */
TEST_F(FlashPageTest, AddDeleteAndRenameFollowTheBankRules) {
  Begin();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH);
  ASSERT_EQ(Flash().NumBanks, 1u);
  ASSERT_EQ(Flash().aBanks[0].IsInternal, 1u);
  EXPECT_FALSE(W<QPushButton>("FLASH.Add")->isHidden());
  EXPECT_TRUE(W<QPushButton>("FLASH.Del")->isHidden()) << "bank 0 is internal";
  for (int i = 0; i < 3; ++i) {
    Click("FLASH.Add");
  }
  ASSERT_EQ(Flash().NumBanks, 4u);
  EXPECT_EQ(List()->currentIndex(), 3);
  EXPECT_EQ(Flash().aBanks[3].IsInternal, 0u);
  EXPECT_FALSE(W<QPushButton>("FLASH.Del")->isHidden());
  EXPECT_TRUE(p->GetBankWidget(3)->isVisible());
  EXPECT_FALSE(p->GetBankWidget(0)->isVisible());
  /* an auto-detecting bank shows no device facts, ID checks or sectors */
  EXPECT_TRUE(B<QCheckBox>(3, "BANK.AutoDetect")->isChecked());
  EXPECT_FALSE(B<QLineEdit>(3, "BANK.Manufacturer")->isVisible());
  EXPECT_FALSE(B<QCheckBox>(3, "BANK.CheckManu")->isVisible());
  EXPECT_FALSE(B<QGroupBox>(3, "BANK.SectorGroup")->isVisible());
  EXPECT_FALSE(B<QLineEdit>(3, "BANK.BaseAddr")->isReadOnly());
  EXPECT_EQ(Items(B<QComboBox>(3, "BANK.NumBits")), QStringList({"8 Bits", "16 Bits", "32 Bits"}));
  Pick(2);
  Rename(QStringLiteral("Two"));
  EXPECT_EQ(List()->currentText(), QStringLiteral("Bank 2 (Two)"));
  /* the last bank: the new last one is selected */
  Pick(3);
  Click("FLASH.Del");
  EXPECT_EQ(Flash().NumBanks, 3u);
  EXPECT_EQ(List()->currentIndex(), 2);
  /* a middle bank: the one that moved into its place */
  Pick(1);
  Click("FLASH.Del");
  EXPECT_EQ(Flash().NumBanks, 2u);
  EXPECT_EQ(List()->currentIndex(), 1);
  EXPECT_EQ(List()->currentText(), QStringLiteral("Bank 1 (Two)"));
  EXPECT_TRUE(p->GetBankWidget(1)->isVisible());
  EXPECT_EQ(p->GetPendingRequests(), 0u);
  /* Rename: a name, none, and one longer than the record */
  Rename(QStringLiteral("Boot"));
  EXPECT_EQ(Items(List()),
            QStringList({"Bank 0 (" + QString::fromLatin1(Flash().aBanks[0].BankName) + ")", "Bank 1 (Boot)"}));
  Rename(QString());
  EXPECT_EQ(List()->currentText(), QStringLiteral("Bank 1"));
  Rename(QString(100, QLatin1Char('n')));
  EXPECT_EQ(UTIL_StrNLen(Flash().aBanks[1].BankName, 64), 63u);
  /* " + " while fewer than 8 banks are external */
  for (int i = 0; i < 7; ++i) {
    ASSERT_FALSE(W<QPushButton>("FLASH.Add")->isHidden()) << i;
    Click("FLASH.Add");
  }
  EXPECT_EQ(Flash().NumBanks, 9u);
  EXPECT_TRUE(W<QPushButton>("FLASH.Add")->isHidden()) << "8 external banks";
  Pick(0);
  EXPECT_TRUE(W<QPushButton>("FLASH.Del")->isHidden());
  Click("FLASH.Del");
  EXPECT_EQ(Flash().NumBanks, 9u) << "bank 0 stays";
}

/* The window's tree: a double click on bank 1's "Loader" row opens the Flash page on bank 1. */
TEST_F(FlashPageTest, TheTreesSecondBankOpensTheFlashPageOnIt) {
  BeginOn("SIM-CM4-EXT");
  ProjInfoTree* pTree = pWin->GetProjInfoTree();
  QTreeWidgetItem* pLoader = nullptr;
  ASSERT_TRUE(guitest::tryUntil([&] {
    guitest::workerBarrier();
    pLoader = pTree->FindRow(pTree->GetFirstBankGroup() + 1, "Loader");
    return pLoader != nullptr && !pLoader->isHidden();
  }));
  QString Entry;
  int Bank = -1;
  ModalAnswerer Answer(
      [&](QWidget* w) {
        ProjSettingsDialog* p = qobject_cast<ProjSettingsDialog*>(w);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(guitest::tryUntil([&] { return p->IsLoaded(); }));
        Entry = p->GetTree()->currentItem()->text(0);
        Bank = p->findChild<QComboBox*>(QStringLiteral("FLASH.BankList"))->currentIndex();
        p->reject();
      },
      ModalAnswerer::ByClass("ProjSettingsDialog"));
  emit pTree->itemDoubleClicked(pLoader, 1);
  EXPECT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  EXPECT_EQ(Entry, QStringLiteral("Flash"));
  EXPECT_EQ(Bank, 1);
  ASSERT_TRUE(guitest::workerBarrier());
}

/* Internal banks fill the record: " + " goes at 16 banks whatever the external count. */
TEST_F(FlashPageTest, AddIsHiddenAtSixteenBanks) {
  Begin([](PROJ_DATA& d) {
    for (uint32_t i = 1; i < 9; ++i) {
      d.Flash.aBanks[i] = d.Flash.aBanks[0];
      d.Flash.aBanks[i].BankName[0] = 0;
    }
    d.Flash.NumBanks = 9;
  });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH, 2);
  EXPECT_EQ(List()->currentIndex(), 2) << "opened on bank 2";
  ASSERT_EQ(Flash().NumBanks, 9u);
  for (int i = 0; i < 7; ++i) {
    ASSERT_FALSE(W<QPushButton>("FLASH.Add")->isHidden()) << i;
    Click("FLASH.Add");
  }
  EXPECT_EQ(Flash().NumBanks, 16u);
  EXPECT_TRUE(W<QPushButton>("FLASH.Add")->isHidden());
  EXPECT_NE(p->GetBankWidget(15), nullptr);
  Pick(4);
  EXPECT_TRUE(W<QPushButton>("FLASH.Del")->isHidden()) << "an internal bank";
}

/*********************************************************************
 * External bank with a chosen chip
 */
TEST_F(FlashPageTest, AChipChosenThroughTheDeviceDialogSetsTheBank) {
  Begin();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH);
  Click("FLASH.Add");
  ASSERT_EQ(Flash().NumBanks, 2u);
  B<QCheckBox>(1, "BANK.AutoDetect")->click(); /* job 11 with the bank's chip: its defaults */
  Settle();
  EXPECT_EQ(Flash().aBanks[1].AutoDetect, 0u);
  QPushButton* pSel = B<QPushButton>(1, "BANK.SelDevice");
  ASSERT_TRUE(pSel->isVisible());
  int Chip = -1;
  ASSERT_TRUE(guitest::workerRun([&] { Chip = FLASHDEV_FindDevice("SIM-NOR16-1M"); }));
  ASSERT_GT(Chip, 0);
  {
    ModalAnswerer Answer(
      [&](QWidget* w) {
        FlashDeviceSelectionDialog* d = qobject_cast<FlashDeviceSelectionDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->GetTable()->setCurrentCell(Chip, 0);
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      ModalAnswerer::ByClass("FlashDeviceSelectionDialog"));
    pSel->click();
    EXPECT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  }
  Settle();
  const PROJ_FLASH_BANK& b = Flash().aBanks[1];
  EXPECT_EQ(b.DeviceIndex, (uint32_t)Chip);
  EXPECT_EQ(b.HasSectorInfo, 1u);
  EXPECT_EQ(b.CheckId, 3u);
  EXPECT_EQ(B<QLineEdit>(1, "BANK.Device")->text(), QStringLiteral("SIM-NOR16-1M"));
  EXPECT_TRUE(B<QCheckBox>(1, "BANK.CheckManu")->isVisible());
  EXPECT_TRUE(B<QCheckBox>(1, "BANK.CheckProd")->isChecked());
  EXPECT_EQ(B<QLineEdit>(1, "BANK.BusWidth")->text(), QStringLiteral("16"));
  EXPECT_EQ(Items(B<QComboBox>(1, "BANK.NumBits")), QStringList({"8 Bits", "16 Bits"}));
  EXPECT_TRUE(B<QGroupBox>(1, "BANK.SectorGroup")->isVisible());
  EXPECT_GT(p->GetBankWidget(1)->GetSectorTable()->GetModel()->rowCount(), 0);
  EXPECT_NE(p->GetFlashDeviceDialog(), nullptr) << "made once, kept";
  /* unchecking an ID box clears its bit */
  B<QCheckBox>(1, "BANK.CheckProd")->click();
  EXPECT_EQ(b.CheckId, 1u);
  EXPECT_FALSE(B<QCheckBox>(1, "BANK.CheckProd")->isChecked());
  /* a stored 32 on a 16-bit chip shows "16 Bits" */
  p->EditInfo().Project.Flash.aBanks[1].OrgNumBits = 32;
  emit List()->currentIndexChanged(1);
  Settle();
  EXPECT_EQ(B<QComboBox>(1, "BANK.NumBits")->currentText(), QStringLiteral("16 Bits"));
  /* a cancelled selection changes nothing and posts nothing */
  std::unique_ptr<PROJ_FLASH_BANK> pBefore(new PROJ_FLASH_BANK(b));
  {
    ModalAnswerer Answer([](QWidget* w) { static_cast<QDialog*>(w)->reject(); },
                         ModalAnswerer::ByClass("FlashDeviceSelectionDialog"));
    pSel->click();
    EXPECT_TRUE(Answer.answered());
  }
  EXPECT_EQ(p->GetPendingRequests(), 0u);
  EXPECT_EQ(std::memcmp(pBefore.get(), &b, sizeof(b)), 0);
}

/*********************************************************************
 * The loader list
 */
/* GC11: 40 loaders warn once in the dialog's life, however often the page refreshes. */
TEST_F(FlashPageTest, FortyLoadersWarnOnceAndOfferThirtyTwo) {
  BeginOn("SIM-LOADERS");
  QString Text;
  ModalAnswerer Answer(
    [&](QWidget* w) {
      Text = static_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
      guitest::clickButtonByText(w, QStringLiteral("O.K."));
    },
    ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH);
  EXPECT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  EXPECT_EQ(Text.replace(QStringLiteral("&apos;"), QStringLiteral("'")).toStdString(),
            "Failed to store all loaders for flash bank 0 ('SIM-LOADERS Flash'). 40 loaders are "
            "available for this bank but max. 32 could be stored.");
  EXPECT_EQ(p->GetBankWidget(0)->GetLoaderCapacity(), 32u);
  EXPECT_EQ(B<QComboBox>(0, "BANK.Loader")->count(), 32);
  {
    ModalAnswerer Again(ModalAnswerer::ClickButton(QStringLiteral("O.K.")),
                        ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    Again.onFail = [](const std::string&) {}; /* none is expected (the dialog itself is modal) */
    for (int i = 0; i < 3; ++i) {
      emit List()->currentIndexChanged(0);
      Settle();
    }
    guitest::settle();
    EXPECT_FALSE(Again.answered()) << "warned once";
  }
  EXPECT_TRUE(
    guitest::tryUntil([&] { return CountLogged("WARNING: Failed to store all loaders for flash bank 0") == 1; }));
}

/* GD8: two jobs 53 of one widget queued with the first capacity; each
 * posts again with its own block, none writes what the other freed. */
TEST_F(FlashPageTest, ALoaderListPostedAgainWhileASecondIsQueuedCompletesCleanly) {
  BeginOn("SIM-LOADERS");
  ModalAnswerer Answer(ModalAnswerer::ClickButton(QStringLiteral("O.K.")), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  std::unique_ptr<guitest::WorkerGate> pFirst(new guitest::WorkerGate);
  ASSERT_TRUE(guitest::tryUntil([&] { return pFirst->Posted(); }));
  pDlg = new ProjSettingsDialog(pWin, PROJDLG_PAGE_FLASH, 0); /* job 4 waits behind the first gate */
  pDlg->show();
  std::unique_ptr<guitest::WorkerGate> pSecond(new guitest::WorkerGate);
  pFirst->Open();
  ASSERT_TRUE(guitest::tryUntil([&] { return pDlg->IsLoaded(); }));
  FlashBankWidget* w = pDlg->GetBankWidget(0);
  EXPECT_EQ(w->GetNumDeviceJobs(), 1u) << "the first job 53, behind the second gate";
  EXPECT_FALSE(B<QComboBox>(0, "BANK.Loader")->isEnabled()) << "untouchable while job 53 is out";
  emit List()->currentIndexChanged(0);
  EXPECT_EQ(w->GetNumDeviceJobs(), 2u);
  EXPECT_EQ(w->GetLoaderCapacity(), (uint32_t)FLASHBANK_START_LOADERS);
  pSecond->Open();
  Settle();
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(w->GetNumDeviceJobs(), 0u);
  EXPECT_EQ(w->GetLoaderCapacity(), 32u);
  EXPECT_EQ(B<QComboBox>(0, "BANK.Loader")->count(), 32);
  EXPECT_TRUE(B<QComboBox>(0, "BANK.Loader")->isEnabled());
  EXPECT_EQ(pDlg->GetPendingRequests(), 0u);
}

/* A bank deleted while its request is out: the block is dropped unread. */
TEST_F(FlashPageTest, ARequestForADeletedBankIsDroppedUnread) {
  Begin();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_FLASH);
  Click("FLASH.Add");
  Click("FLASH.Add");
  Pick(1);
  Rename(QStringLiteral("Gone"));
  {
    guitest::WorkerGate Gate;
    ASSERT_TRUE(guitest::tryUntil([&] { return Gate.Posted(); }));
    emit List()->currentIndexChanged(1); /* job 9 for "Gone", held */
    EXPECT_GT(p->GetPendingRequests(), 0u);
    W<QPushButton>("FLASH.Del")->click();
    Gate.Open();
  }
  Settle();
  EXPECT_EQ(Flash().NumBanks, 2u);
  EXPECT_EQ(List()->currentIndex(), 1);
  EXPECT_EQ(p->GetPendingRequests(), 0u);
  EXPECT_TRUE(p->GetBankWidget(1)->isVisible());
  EXPECT_TRUE(B<QCheckBox>(1, "BANK.AutoDetect")->isChecked());
}

}  // namespace
