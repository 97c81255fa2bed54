/*
 * The flash selection dialog on the built-in device list (and, for the
 * filter and sort cases, a list of several makers and sizes loaded before
 * it): which devices each type lists, what a double click, OK without a
 * row and Cancel hand back, the filter rules typed into the header, and
 * the sort with its tie-break on the column sorted before.
 */
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "APP.h"
#include "APP_SPIAPP.h"
#include "FLASHDB.h"
#include "FlashSelectionDialog.h"
#include "GUITEST.h"
#include "SPI_FLASH.h"
#include "TESTSUPPORT.h"
#include "UtilFilterHeader.h"

namespace {

// The cases load the global device list from XML files in the source tree, build the dialog for
// one flash type, and compare its table with the list or with known names. The list has to be
// loaded before Open(). Two models are involved: Rows() is what the view shows, filtered and
// sorted, while GetModel() holds the devices under row ids that do not move with the sort. Filters
// are typed through the header's editors and sorts go through the view, so both take the path a
// user's input takes.
std::string _Data(const char* sName) { return std::string(ZELVO_SOURCE_DIR) + "/spiflash/" + sName; }

class FlashSelectionTest : public GuiTest {
protected:
  QWidget* pParent = nullptr;
  QPointer<CFlashSelectionDialog> pDlg;

  void SetUp() override {
    GuiTest::SetUp();
    APP_UseParviSPIApp();
    APP_ResetReporting();
    pParent = new QWidget();
    pParent->resize(800, 600);
  }
  // The dialog goes before its parent. The device list is global, so it is freed here; the case
  // with an empty list depends on that.
  void TearDown() override {
    delete pDlg.data();
    delete pParent;
    FLASHDB_Free();
    APP_SetProgram(nullptr);
    GuiTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, not the calling case, which then goes on without the
  // list.
  void LoadBuiltIn() { ASSERT_EQ(FLASHDB_LoadXml(_Data("data/Flash.xml").c_str(), 0), 0); }
  void LoadMakers() {
    // Loaded first, so that the built-in list is added to it and both sets are present.
    ASSERT_EQ(FLASHDB_LoadXml(_Data("gui/tests/data/choosers.xml").c_str(), 1), 0);
    LoadBuiltIn();
  }
  void Open(int Type, bool Show = false) {
    pDlg = new CFlashSelectionDialog(pParent, Type);
    // Showing is needed for cases that click into the table or check visibility; sorting and
    // reading the models work on a hidden dialog.
    if (Show) {
      pParent->show();
      pDlg->show();
      guitest::settle();
    }
  }
  QAbstractItemModel* Rows() const { return pDlg->GetTableView()->model(); }
  /* The shown texts of a column, top to bottom. */
  QStringList Column(int c) const {
    QStringList a;
    for (int r = 0; r < Rows()->rowCount(); r++) {
      a.append(Rows()->index(r, c).data().toString());
    }
    return a;
  }
  int RowOf(const QString& sName) const { return (int)Column(FLASHSEL_COL_DEVICE).indexOf(sName); }
  void Filter(int c, const QString& Text) {
    QLineEdit* p = qobject_cast<QLineEdit*>(pDlg->GetFilterHeader()->GetFilterEditor(c));
    ASSERT_NE(p, nullptr);
    p->setText(Text);
    // setText() does not raise editingFinished, the signal that ends a user's typing, so it is
    // sent by hand.
    emit p->editingFinished();
    guitest::settle();
  }
  void Sort(int c, Qt::SortOrder Order = Qt::AscendingOrder) { pDlg->GetTableView()->sortByColumn(c, Order); }
  /* The names of the list's devices of that type, in the database's order, with their index. */
  static std::vector<std::pair<QString, int>> Listed(int Type) {
    std::vector<std::pair<QString, int>> v;
    FLASHDB_DEVICE d;
    // EEPROMs have a list of their own, while NOR and FRAM share one, so the index kept is the
    // position in the whole list and not among the matching devices. A non-zero return marks the
    // end.
    for (int i = 0; (Type == SPI_FLASH_TYPE_EEPROM ? FLASHDB_GetEepromDevice(i, &d) : FLASHDB_GetDevice(i, &d)) == 0; i++) {
      if (d.FlashType == (uint32_t)Type) {
        v.push_back({QString::fromLatin1(d.sName), i});
      }
    }
    return v;
  }
};

TEST_F(FlashSelectionTest, EachTypeListsItsOwnDevicesWithTheirDatabaseIndex) {
  LoadBuiltIn();
  for (int Type : {SPI_FLASH_TYPE_NOR, SPI_FLASH_TYPE_FRAM, SPI_FLASH_TYPE_EEPROM}) {
    SCOPED_TRACE(Type);
    std::vector<std::pair<QString, int>> Want = Listed(Type);
    ASSERT_FALSE(Want.empty());
    Open(Type);
    CFlashDataModel* m = pDlg->GetModel();
    ASSERT_EQ(m->rowCount(), (int)Want.size());
    for (int32_t r = 0; r < (int32_t)Want.size(); r++) {  /* row ids count the shown devices in list order */
      EXPECT_EQ(m->GetDeviceName(r), Want[(size_t)r].first);
      EXPECT_EQ(m->GetDbIndex(r), Want[(size_t)r].second);
    }
    // The next pass overwrites pDlg, so the dialog of this type is deleted first.
    delete pDlg.data();
  }
  Open(SPI_FLASH_TYPE_EEPROM);
  EXPECT_EQ(pDlg->GetModel()->GetDbIndex(0), 0);  /* counted in the EEPROM list, not the NOR/FRAM list */
  EXPECT_EQ(pDlg->GetModel()->GetDbIndex(1), 1);
  // Row ids outside the list must give neutral answers: an empty name for 5, and 0xFFFFFFFF as the
  // id for -1.
  EXPECT_EQ(pDlg->GetModel()->GetDeviceName(5), QString());
  EXPECT_EQ(pDlg->GetModel()->GetDeviceId(-1), 0xFFFFFFFFu);
  EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Select device"));
  EXPECT_EQ(Rows()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Size"));
}

TEST_F(FlashSelectionTest, DoubleClickChoosesTheRowOkWithoutARowAndCancelChooseNothing) {
  LoadBuiltIn();
  Open(SPI_FLASH_TYPE_FRAM, true);
  ASSERT_EQ(Rows()->rowCount(), 1);
  QTableView* v = pDlg->GetTableView();
  // The cell's rectangle comes from the laid-out view, so the dialog had to be shown.
  QRect Cell = v->visualRect(Rows()->index(0, FLASHSEL_COL_DEVICE));
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, Cell.center());
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, Cell.center());
  // Polls, because the dialog need not be closed by the time the double click returns.
  ASSERT_TRUE(guitest::tryUntil([&] { return !pDlg->isVisible(); }, 5000));
  FLASHSEL_RESULT r = pDlg->GetResult();
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
  EXPECT_EQ(r.Accepted, 1);
  EXPECT_EQ(r.RowId, 0);
  EXPECT_EQ(r.Name, QStringLiteral("SIMFRAM256"));
  // The three id bytes as one number, the first in the lowest place: 04, 48, 03 give 0x034804.
  EXPECT_EQ(r.Id, 0x034804u);
  // The two numbers differ in meaning: RowId 0 is the first FRAM shown, DbIndex its place in the
  // list shared with NOR.
  EXPECT_EQ(r.DbIndex, Listed(SPI_FLASH_TYPE_FRAM)[0].second);

  for (const char* sButton : {"OK", "Cancel"}) {
    SCOPED_TRACE(sButton);
    delete pDlg.data();
    Open(SPI_FLASH_TYPE_NOR, true);
    // Drops the current row as well as the selection, so that OK has nothing to choose.
    pDlg->GetTableView()->selectionModel()->clear();
    QPushButton* b = sButton[0] == 'O' ? pDlg->GetOKButton() : pDlg->findChild<QPushButton*>(QStringLiteral("buttonCancel"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QString::fromLatin1(sButton));
    b->click();
    r = pDlg->GetResult();
    EXPECT_FALSE(pDlg->isVisible());
    // OK without a row closes the dialog just as Cancel does, and in both cases nothing is
    // reported as chosen.
    EXPECT_EQ(r.Accepted, 0);
    EXPECT_EQ(r.RowId, -1);
    EXPECT_TRUE(r.Name.isEmpty());
  }
  // r still holds the result of the last pass, the one with Cancel.
  EXPECT_EQ(r.DbIndex, -1);
  EXPECT_EQ(r.Id, 0xFFFFFFFFu);
}

TEST_F(FlashSelectionTest, AnEmptyListGivesAnEmptyTableAndOkAcceptsNothing) {
  Open(SPI_FLASH_TYPE_EEPROM, true);  /* nothing loaded */
  EXPECT_EQ(Rows()->rowCount(), 0);
  // Filtering and sorting must also cope with a model that has no rows.
  Filter(FLASHSEL_COL_DEVICE, QStringLiteral("*"));
  Sort(FLASHSEL_COL_SIZE);
  pDlg->accept();
  EXPECT_EQ(pDlg->GetResult().Accepted, 0);
  EXPECT_EQ(pDlg->GetResult().RowId, -1);
}

TEST_F(FlashSelectionTest, FiltersKeepTheRowsTheirRuleMatches) {
  LoadMakers();
  Open(SPI_FLASH_TYPE_NOR, true);
  const int All = Rows()->rowCount();
  ASSERT_EQ(All, (int)Listed(SPI_FLASH_TYPE_NOR).size());
  struct CASE {
    const char* sText;
    QStringList Want;  /* empty with Everything */
    bool        Everything;
  };
  // A star at the end asks for a beginning, one at the front for an ending, and no star for a part
  // of the text. "**" is thus a leading star followed by the literal "*", which no name ends with.
  // A lone star or an empty text filters nothing.
  const CASE aCase[] = {
      {"x25Q", {"ZX25Q16", "ZX25Q80"}, false},           /* contained, case ignored */
      {"ab25*", {"AB25X128", "AB25X64"}, false},         /* beginning */
      {"*K40", {"CD25K40"}, false},                      /* ending */
      {"25X*", {}, false},                               /* no name begins with it */
      {"**", {}, false},                                 /* a name ending with "*" */
      {"*", {}, true},
      {"", {}, true},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    Filter(FLASHSEL_COL_DEVICE, QString::fromLatin1(c.sText));
    if (c.Everything) {
      EXPECT_EQ(Rows()->rowCount(), All);
      continue;
    }
    QStringList Got = Column(FLASHSEL_COL_DEVICE);
    // The expected names are written alphabetically; the order of the rows is not tested here.
    Got.sort();
    EXPECT_EQ(Got, c.Want);
  }
  // The manufacturer column filters by a combo box, unlike the Device column with its line edit.
  QComboBox* pMaker = pDlg->GetFilterHeader()->GetFilterComboBox(FLASHSEL_COL_VENDOR);
  ASSERT_NE(pMaker, nullptr);
  // Compared with case, so this finds the entry "acme" itself and not "Acme".
  EXPECT_GE(pMaker->findText(QStringLiteral("acme"), Qt::MatchCaseSensitive), 0);  /* each spelling once */
  pMaker->setCurrentIndex(pMaker->findText(QStringLiteral("Acme"), Qt::MatchCaseSensitive));
  guitest::settle();
  QStringList Got = Column(FLASHSEL_COL_DEVICE);
  Got.sort();
  EXPECT_EQ(Got, QStringList({"AB25X128", "AB25X64"}));  /* the maker ignoring case, and only it */
  // The empty entry takes the filter off again.
  pMaker->setCurrentIndex(pMaker->findText(QString(), Qt::MatchCaseSensitive));
  guitest::settle();
  EXPECT_EQ(Rows()->rowCount(), All);
}

TEST_F(FlashSelectionTest, MatchFilterRules) {
  struct CASE {
    const char* sCell;
    const char* sFilter;
    int         Column;
    bool        Match;
  };
  // Without a star the manufacturer must match as a whole, while the other columns accept a part:
  // "acme" rejects "Acmeo" as a manufacturer but accepts it as a device. Case is ignored, and star
  // rules apply to the manufacturer too.
  const CASE aCase[] = {
      {"Acme", "acme", FLASHSEL_COL_VENDOR, true},   {"Acmeo", "acme", FLASHSEL_COL_VENDOR, false},
      {"Acme", "", FLASHSEL_COL_VENDOR, true},       {"Acme", "*ME", FLASHSEL_COL_VENDOR, true},
      {"Acmeo", "acme", FLASHSEL_COL_DEVICE, true},  {"16 MB", "mb", FLASHSEL_COL_SIZE, true},
      {"SIM25Q128", "sim*", FLASHSEL_COL_DEVICE, true}, {"SIM25Q128", "*sim", FLASHSEL_COL_DEVICE, false},
      {"", "*", FLASHSEL_COL_SIZE, true},             {"", "x", FLASHSEL_COL_SIZE, false},
  };
  for (const CASE& c : aCase) {
    // Called as a static function, so the rule is tested without a dialog or a device list.
    EXPECT_EQ(CFlashDataProxyModel::_MatchFilter(QString::fromLatin1(c.sCell), QString::fromLatin1(c.sFilter), c.Column),
              c.Match)
        << c.sCell << " / " << c.sFilter;
  }
}

TEST_F(FlashSelectionTest, SizeSortsByBytesLargestFirstAndTiesFollowThePreviousColumn) {
  LoadMakers();
  Open(SPI_FLASH_TYPE_NOR);
  CFlashDataModel* m = pDlg->GetModel();
  // A row id of the source model, found by name, because SetRowSize() and GetSizeText() take ids
  // and not view rows.
  int32_t K40 = -1;
  for (int32_t r = 0; r < m->rowCount(); r++) {
    if (m->GetDeviceName(r) == QStringLiteral("CD25K40")) {
      K40 = r;
    }
  }
  ASSERT_GE(K40, 0);
  pDlg->SetRowSize(K40, 0x180000);  /* 1.5 MB, a size the text must not be read from */
  EXPECT_EQ(m->GetSizeText(K40), QStringLiteral("1.5 MB"));

  // The order of the two sorts matters: the one before decides between rows of equal size.
  Sort(FLASHSEL_COL_DEVICE);
  Sort(FLASHSEL_COL_SIZE);
  QStringList Names = Column(FLASHSEL_COL_DEVICE);
  // False if either name is missing, as indexOf() then gives -1, so a vanished row cannot pass for
  // a correct order.
  auto Before = [&](const char* a, const char* b) { return Names.indexOf(a) >= 0 && Names.indexOf(a) < Names.indexOf(b); };
  EXPECT_TRUE(Before("AB25X128", "AB25X64"));  /* 16 MB, 8 MB */
  EXPECT_TRUE(Before("AB25X64", "ZX25Q16"));
  EXPECT_TRUE(Before("ZX25Q16", "CD25K40"));   /* 2 MB, 1.5 MB, 1 MB */
  EXPECT_TRUE(Before("CD25K40", "ZX25Q80"));
  EXPECT_TRUE(Before("ZX25Q80", "CD25K20"));   /* then the KB sizes */
  EXPECT_EQ(Names.last(), QStringLiteral("TINY"));  /* no size: 1 byte */
  EXPECT_EQ(Column(FLASHSEL_COL_SIZE).last(), QString());
  // Goes from the view row through the proxy to the source row, then to the row id and its size in
  // bytes. Reading the text instead would put "1.5 MB" and the KB sizes at risk of being compared
  // as words.
  auto SizeAt = [&](int Row) { return m->GetSize(m->RowIdAt(pDlg->GetProxy()->mapToSource(Rows()->index(Row, 0)).row())); };
  for (int r = 1; r < Names.size(); r++) {
    EXPECT_GE(SizeAt(r - 1), SizeAt(r)) << r;
  }
  EXPECT_TRUE(Before("CD25M16", "ZX25Q16"));   /* 2 MB each: the Device order */

  // The same sizes after a descending Device sort: only the order within a tie may change, so
  // CD25M16 and ZX25Q16 swap.
  Sort(FLASHSEL_COL_DEVICE, Qt::DescendingOrder);
  Sort(FLASHSEL_COL_SIZE);
  Names = Column(FLASHSEL_COL_DEVICE);
  EXPECT_TRUE(Before("ZX25Q16", "CD25M16"));   /* the Device order as it was: descending */
}

TEST_F(FlashSelectionTest, ManufacturerAfterDeviceKeepsTheDeviceOrderWithinAMaker) {
  LoadMakers();
  Open(SPI_FLASH_TYPE_NOR);
  for (Qt::SortOrder Order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    Sort(FLASHSEL_COL_DEVICE, Order);
    Sort(FLASHSEL_COL_VENDOR);
    QStringList Names = Column(FLASHSEL_COL_DEVICE);
    QStringList Makers = Column(FLASHSEL_COL_VENDOR);
    QStringList Cobalt;
    // Collects the Cobalt devices in the order shown; they share a maker, so only the earlier
    // Device sort can order them.
    for (int r = 0; r < Names.size(); r++) {
      if (Makers[r] == QStringLiteral("Cobalt")) {
        Cobalt.append(Names[r]);
      }
    }
    QStringList Want = {"CD25K20", "CD25K40", "CD25M16"};
    // The manufacturer sort is ascending in both passes, yet the devices inside a maker must keep
    // the direction of the sort before.
    if (Order == Qt::DescendingOrder) {
      std::reverse(Want.begin(), Want.end());
    }
    EXPECT_EQ(Cobalt, Want);
    EXPECT_EQ(Makers.first().toLower(), QStringLiteral("acme"));  /* "Acme" and "acme" are one maker here */
    EXPECT_EQ(Makers.last(), QStringLiteral("Zeta"));
  }
}

/* lessThan(a, a) is false in every column whatever was sorted before, and
 * many sorts run clean under the sanitizers (an ordering that is none is
 * undefined behaviour in the sort). */
TEST_F(FlashSelectionTest, NoRowIsLessThanItselfAndManySortsRunClean) {
  LoadMakers();
  Open(SPI_FLASH_TYPE_NOR);
  CFlashDataProxyModel* p = pDlg->GetProxy();
  CFlashDataModel* m = pDlg->GetModel();
  // Each entry is a sort made beforehand, which the proxy then uses to break ties; every column is
  // checked after each of them.
  const std::pair<int, Qt::SortOrder> aBefore[] = {
      {FLASHSEL_COL_VENDOR, Qt::AscendingOrder}, {FLASHSEL_COL_DEVICE, Qt::DescendingOrder}, {FLASHSEL_COL_SIZE, Qt::DescendingOrder}};
  for (const auto& b : aBefore) {
    for (int c = 0; c < FLASHSEL_NUM_COLUMNS; c++) {
      Sort(b.first, b.second);
      Sort(c);
      for (int r = 0; r < m->rowCount(); r++) {
        // lessThan() takes indexes of the source model, so they come from m and not from Rows().
        QModelIndex i = m->index(r, c);
        EXPECT_FALSE(p->lessThan(i, i)) << "column " << c << " row " << r;
      }
    }
  }
  for (int i = 0; i < 1000; i++) {
    // The column changes with each sort and the direction after every third: i = 0 to 2 sorts
    // ascending, 3 to 5 descending.
    Sort(i % FLASHSEL_NUM_COLUMNS, (i / 3) % 2 == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
  // No filter is set, so sorting must neither lose nor repeat a row.
  EXPECT_EQ(Rows()->rowCount(), m->rowCount());
}

}  // namespace
