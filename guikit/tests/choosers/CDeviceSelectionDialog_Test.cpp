/*
 * The device chooser on generated arrays: the filter rules typed into the
 * header's editors, the manufacturer combo's whole-name mode, the sort
 * (header clicks) with its tie-break, the preselected row, the keys, and
 * what OK, activation, Cancel and closing hand back. OK is disabled while
 * no row is current.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>

#include "CDeviceSelectionDialog.h"
#include "CHOOSERS_Fixtures.h"
#include "UtilFilterHeader.h"

namespace {

// Opens the device chooser on arrays the tests generate and adjust, operates it with key and mouse
// events, and reads back the visible rows, the current device and the result. A test fills aDev
// first, then calls Open or constructs the dialog itself, and only then types, clicks or queries.
// Two numberings meet here: rows seen through the view are filtered and sorted, while the selected
// device and the result refer to positions in the input array. A test that opens several dialogs
// deletes each before the next; TearDown removes the last one.
class DeviceChooserTest : public GuiTest {
protected:
  QWidget* pParent = nullptr;
  // A QPointer turns null when its dialog is deleted, so a test may delete the dialog early and
  // the delete in TearDown then does nothing.
  QPointer<CDeviceSelectionDialog> pDlg;
  std::vector<DEVSEL_DEVICE> aDev;

  void SetUp() override {
    GuiTest::SetUp();
    pParent = new QWidget();
    pParent->resize(800, 600);
    pParent->show();
  }
  void TearDown() override {
    // The dialog goes before its parent, which would otherwise delete it as a child; the base
    // class is torn down last, in reverse of SetUp.
    delete pDlg.data();
    delete pParent;
    GuiTest::TearDown();
  }
  // Preselect is a position in aDev, with -1 for no row. Show false builds the dialog without
  // showing it, enough for tests that only read the model. The ASSERT inside leaves only Open, not
  // the test that called it.
  void Open(int32_t Preselect = -1, bool Show = true) {
    pDlg = new CDeviceSelectionDialog(pParent, aDev.data(), (uint32_t)aDev.size(), Preselect);
    if (Show) {
      pDlg->show();
      pDlg->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(pDlg));
      guitest::settle();
    }
  }
  // This is the view's model, so its row count and order follow the filter and the sort; GetModel
  // gives the rows in input order.
  QAbstractItemModel* Rows() { return pDlg->GetTableView()->model(); }
  // The cast gives null if the column's editor is not a line edit.
  QLineEdit* Filter(int c) { return qobject_cast<QLineEdit*>(pDlg->GetFilterHeader()->GetFilterEditor(c)); }
  QComboBox* Combo(int c) { return pDlg->GetFilterHeader()->GetFilterComboBox(c); }
  // Clears the field with select all and Backspace and then sends single keys, so the filter sees
  // the same edits as from a user. An empty Text just leaves the field cleared.
  void TypeFilter(int c, const QString& Text) {
    QLineEdit* p = Filter(c);
    p->setFocus(Qt::OtherFocusReason);
    p->selectAll();
    QTest::keyClick(p, Qt::Key_Backspace);
    QTest::keyClicks(p, Text);
    guitest::settle();
  }
  // A set drops the order, so the filter checks do not depend on how the rows are sorted.
  QSet<QString> Visible() {
    QStringList a = ChoosersColumn(Rows(), DEVSEL_COL_DEVICE);
    return QSet<QString>(a.begin(), a.end());
  }
};

TEST_F(DeviceChooserTest, FilterRulesKeepTheRightRows) {
  aDev = ChoosersMakeDevices(50);
  // These names replace those of devices 10 to 17; the other 42 keep their generated names and
  // serve as rows that must vanish.
  const char* asNamed[] = {"SIM-CM4F", "SIM-M0", "ABC-m4f", "X4F", "a*b", "AxxB", "cm4-lite", "end*"};
  for (size_t i = 0; i < sizeof(asNamed) / sizeof(asNamed[0]); i++) {
    ChoosersName(&aDev[10 + i], asNamed[i]);
  }
  Open();
  // A leading star means "ends with", a trailing one "starts with", and no star "contains", all
  // ignoring case. For "**" the first star is the wildcard and the second is literal text, so only
  // "end*" fits; "a*b" is searched for as it stands and therefore misses "AxxB".
  struct {
    const char* sFilter;
    QSet<QString> Expected;  /* empty: every row */
    // Tells the empty sets apart: with true, all 50 rows must show; with false, as for "*a*" and
    // "zzz", no row may remain.
    bool All;
  } const aCase[] = {
      {"*4F", {"SIM-CM4F", "ABC-m4f", "X4F"}, false},
      {"*4f", {"SIM-CM4F", "ABC-m4f", "X4F"}, false},
      {"SIM*", {"SIM-CM4F", "SIM-M0"}, false},
      {"sim*", {"SIM-CM4F", "SIM-M0"}, false},
      {"m4", {"SIM-CM4F", "ABC-m4f", "cm4-lite"}, false},
      {"*", {}, true},
      {"", {}, true},
      {"a*b", {"a*b"}, false},     /* a star in the middle is an ordinary character */
      {"**", {"end*"}, false},     /* only the first star is special */
      {"*a*", {}, false},          /* ends with "a*": none */
      {"zzz", {}, false},
  };
  // All filters run in one dialog, so each case also shows that the previous filter was fully
  // replaced.
  for (const auto& c : aCase) {
    TypeFilter(DEVSEL_COL_DEVICE, QString::fromLatin1(c.sFilter));
    if (c.All) {
      EXPECT_EQ(Rows()->rowCount(), 50) << c.sFilter;
    } else {
      EXPECT_EQ(Visible(), c.Expected) << c.sFilter;
    }
  }
}

TEST_F(DeviceChooserTest, ChosenManufacturerIsWholeNameTypedOneIsAPattern) {
  aDev = ChoosersMakeDevices(50);
  // "Acme" is the start of "AcmeSemi", so the same text gives two rows as a whole name and five as
  // a pattern.
  for (int i : {3, 20, 40}) {
    snprintf(aDev[(size_t)i].acManufacturer, 128, "AcmeSemi");
  }
  for (int i : {5, 30}) {
    snprintf(aDev[(size_t)i].acManufacturer, 128, "Acme");
  }
  Open();
  QComboBox* pBox = Combo(DEVSEL_COL_MANUFACTURER);
  ASSERT_NE(pBox, nullptr);
  EXPECT_EQ(pBox->count(), 4);  /* "", then first appearance: SimChip, AcmeSemi, Acme */
  EXPECT_EQ(pBox->itemText(1), QStringLiteral("SimChip"));
  EXPECT_EQ(pBox->itemText(3), QStringLiteral("Acme"));
  pBox->setFocus(Qt::OtherFocusReason);
  // From the blank entry three steps pass SimChip and AcmeSemi and stop at Acme.
  for (int i = 0; i < 3; i++) {
    QTest::keyClick(pBox, Qt::Key_Down);  /* emits textActivated, as choosing from the list does */
  }
  guitest::settle();
  ASSERT_EQ(pBox->currentText(), QStringLiteral("Acme"));
  EXPECT_EQ(pDlg->GetProxy()->ExactManufacturer, 1);
  EXPECT_EQ(ChoosersColumn(Rows(), DEVSEL_COL_MANUFACTURER), QStringList({"Acme", "Acme"}));

  // The same word is now typed instead of chosen. Editing the text must switch the whole-name mode
  // off, although the combo ends up showing the same text as before.
  pBox->lineEdit()->selectAll();
  QTest::keyClick(pBox->lineEdit(), Qt::Key_Backspace);
  QTest::keyClicks(pBox->lineEdit(), QStringLiteral("Acme"));
  guitest::settle();
  EXPECT_EQ(pDlg->GetProxy()->ExactManufacturer, 0);
  // Sorted by manufacturer, with the input order kept inside each: 5 and 30 for Acme, then 3, 20
  // and 40 for AcmeSemi.
  EXPECT_EQ(ChoosersColumn(Rows(), DEVSEL_COL_MANUFACTURER),
            QStringList({"Acme", "Acme", "AcmeSemi", "AcmeSemi", "AcmeSemi"}));
  EXPECT_EQ(ChoosersColumn(Rows(), DEVSEL_COL_DEVICE),
            QStringList({"DEV00005", "DEV00030", "DEV00003", "DEV00020", "DEV00040"}));
}

TEST_F(DeviceChooserTest, HeaderClicksSortWithTheColumnBeforeAsTieBreak) {
  aDev = ChoosersMakeDevices(6);
  // The names mix upper and lower case so that a case-sensitive sort would fail: it would put
  // "Echo" ahead of "bravo".
  ChoosersName(&aDev[0], "delta", "Zeta");
  ChoosersName(&aDev[1], "Alpha", "Unspecified");
  ChoosersName(&aDev[2], "charlie", "Acme");
  ChoosersName(&aDev[3], "bravo", "Zeta");
  ChoosersName(&aDev[4], "Echo", "acme");
  ChoosersName(&aDev[5], "foxtrot", "Unspecified");
  // Sizes on both sides of 0x80000000 show that the comparison is unsigned; as signed numbers,
  // 0x80000000 and above would sort below 0.
  aDev[0].FlashSize = 0xFFFFFFFFu;
  aDev[1].FlashSize = 0x80000000u;
  aDev[2].FlashSize = 0x7FFFFFFFu;
  aDev[3].FlashSize = 0;
  aDev[4].FlashSize = 0xC0000000u;  /* 3 GB */
  aDev[5].FlashSize = 0x40000000u;  /* 1 GB */
  Open();
  UtilFilterHeader* pHeader = pDlg->GetFilterHeader();
  /* at first: manufacturer ascending, "Unspecified" in front, input order within a manufacturer */
  EXPECT_EQ(ChoosersColumn(Rows(), DEVSEL_COL_DEVICE),
            QStringList({"Alpha", "foxtrot", "charlie", "Echo", "delta", "bravo"}));

  // The steps build on each other and must stay in this order, since each click keeps the order
  // before it for equal rows. NumCores adds no order of its own here: ascending it repeats the
  // device order, and descending it turns the whole list round, ties included.
  struct {
    int Column;
    Qt::SortOrder Order;
    QStringList Expected;
  } const aStep[] = {
      {DEVSEL_COL_DEVICE, Qt::AscendingOrder, {"Alpha", "bravo", "charlie", "delta", "Echo", "foxtrot"}},
      {DEVSEL_COL_NUMCORES, Qt::AscendingOrder, {"Alpha", "bravo", "charlie", "delta", "Echo", "foxtrot"}},
      {DEVSEL_COL_NUMCORES, Qt::DescendingOrder, {"foxtrot", "Echo", "delta", "charlie", "bravo", "Alpha"}},
      {DEVSEL_COL_FLASHSIZE, Qt::AscendingOrder, {"bravo", "foxtrot", "charlie", "Alpha", "Echo", "delta"}},
      {DEVSEL_COL_FLASHSIZE, Qt::DescendingOrder, {"delta", "Echo", "Alpha", "charlie", "foxtrot", "bravo"}},
      {DEVSEL_COL_MANUFACTURER, Qt::AscendingOrder, {"Alpha", "foxtrot", "Echo", "charlie", "delta", "bravo"}},
  };
  for (const auto& s : aStep) {
    // A click on a new column sorts ascending, and a second click on the same column flips to
    // descending, which is how the table gets both orders.
    ChoosersClickSection(pHeader, s.Column);
    EXPECT_EQ(pHeader->sortIndicatorSection(), s.Column);
    EXPECT_EQ(pHeader->sortIndicatorOrder(), s.Order) << s.Column;
    EXPECT_EQ(ChoosersColumn(Rows(), DEVSEL_COL_DEVICE), s.Expected) << "column " << s.Column << " order " << s.Order;
  }
  /* The last step: "Unspecified" first, then Acme/acme (one name ignoring case), then Zeta; within a
   * manufacturer the Flash Size order in force before (descending). */
}

TEST_F(DeviceChooserTest, PreselectedRowFarDownIsCurrentAndCentred) {
  aDev = ChoosersMakeDevices(65536);
  Open(60000);
  QTableView* pView = pDlg->GetTableView();
  EXPECT_EQ(pDlg->GetSelectedDevice(), 60000);
  QModelIndex Current = pView->currentIndex();
  ASSERT_TRUE(Current.isValid());
  int Row = pView->rowHeight(Current.row());
  int Centre = pView->viewport()->height() / 2;
  // One row height of tolerance, because the row need not land exactly on the middle of the
  // viewport.
  EXPECT_LE(std::abs(pView->visualRect(Current).center().y() - Centre), Row);
  EXPECT_TRUE(pDlg->GetOKButton()->isEnabled());
}

TEST_F(DeviceChooserTest, PreselectionOutsideTheRowsSelectsNothing) {
  aDev = ChoosersMakeDevices(10);
  // With ten devices the valid positions are 0 to 9, so 10 is the first one past the end.
  for (int32_t Index : {-1, 10, 99999}) {
    Open(Index);
    EXPECT_EQ(pDlg->GetSelectedDevice(), -1) << Index;
    EXPECT_FALSE(pDlg->GetOKButton()->isEnabled());
    // Open overwrites pDlg without deleting what it pointed to, so the old dialog has to go first.
    delete pDlg.data();
  }
}

TEST_F(DeviceChooserTest, EscapeInAFilterGoesToTheTableASecondOneCancels) {
  aDev = ChoosersMakeDevices(20);
  Open(5);
  EXPECT_TRUE(Filter(DEVSEL_COL_DEVICE)->hasFocus());  /* the Device filter has the focus when shown */
  // The first Escape only moves the focus from the filter to the table and leaves the dialog open;
  // the second, sent to the table, rejects it.
  QTest::keyClick(Filter(DEVSEL_COL_DEVICE), Qt::Key_Escape);
  guitest::settle();
  EXPECT_TRUE(pDlg->isVisible());
  EXPECT_TRUE(pDlg->GetTableView()->hasFocus());
  QTest::keyClick(pDlg->GetTableView(), Qt::Key_Escape);
  guitest::settle();
  EXPECT_FALSE(pDlg->isVisible());
  EXPECT_EQ(pDlg->result(), QDialog::Rejected);
  // Device 5 was current when the dialog was cancelled, yet the result must carry none of it: the
  // ids and the index are -1 and the name is empty.
  DEVSEL_RESULT r = pDlg->GetResult();
  EXPECT_EQ(r.Accepted, 0);
  EXPECT_EQ(r.DeviceId, -1);
  EXPECT_EQ(r.CoreId, -1);
  EXPECT_EQ(r.DeviceIndex, -1);
  EXPECT_STREQ(r.DeviceName, "");
}

TEST_F(DeviceChooserTest, ClosingTheWindowCancels) {
  aDev = ChoosersMakeDevices(20);
  Open(5);
  // Closing hides the dialog but does not delete it, so the result can still be read afterwards.
  pDlg->close();
  guitest::settle();
  DEVSEL_RESULT r = pDlg->GetResult();
  EXPECT_EQ(r.Accepted, 0);
  EXPECT_EQ(r.DeviceIndex, -1);
  EXPECT_EQ(r.DeviceId, -1);
}

TEST_F(DeviceChooserTest, OKAndDoubleClickHandBackTheRow) {
  aDev = ChoosersMakeDevices(20);
  ChoosersName(&aDev[7], "SIM-CM4F");
  // A value set by hand, to see that it arrives in the result unchanged.
  aDev[7].CoreId = 0x0E0100FF;
  Open(7);
  QTest::mouseClick(pDlg->GetOKButton(), Qt::LeftButton);
  guitest::settle();
  DEVSEL_RESULT r = pDlg->GetResult();
  EXPECT_EQ(r.Accepted, 1);
  EXPECT_EQ(r.DeviceIndex, 7);
  // Generated ids are 1000 plus the position, so an index returned in place of an id, or the
  // reverse, would show up.
  EXPECT_EQ(r.DeviceId, 1007);
  EXPECT_EQ(r.CoreId, 0x0E0100FF);
  EXPECT_STREQ(r.DeviceName, "SIM-CM4F");
  delete pDlg.data();

  Open(0);
  QTableView* pView = pDlg->GetTableView();
  QModelIndex Row = pView->model()->index(12, 1);
  // A view row need not equal the input position, so the expected device is taken from the cell:
  // "DEV00012" without its first three characters gives 12.
  int32_t Device = pView->model()->data(Row).toString().mid(3).toInt();
  ChoosersDoubleClick(pView->viewport(), pView->visualRect(Row).center());
  r = pDlg->GetResult();
  EXPECT_EQ(r.Accepted, 1);
  EXPECT_EQ(r.DeviceIndex, Device);
  EXPECT_EQ(r.DeviceId, 1000 + Device);
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
}

TEST_F(DeviceChooserTest, NoCurrentRowDisablesOKAndReturnAcceptsNothing) {
  aDev = ChoosersMakeDevices(20);
  Open(3);
  EXPECT_TRUE(pDlg->GetOKButton()->isEnabled());
  // A filter that matches nothing leaves no current row, and OK must follow at once.
  TypeFilter(DEVSEL_COL_DEVICE, QStringLiteral("nothing"));
  EXPECT_EQ(Rows()->rowCount(), 0);
  EXPECT_FALSE(pDlg->GetOKButton()->isEnabled());
  pDlg->GetTableView()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(pDlg->GetTableView(), Qt::Key_Return);
  guitest::settle();
  EXPECT_TRUE(pDlg->isVisible());
  EXPECT_EQ(pDlg->GetResult().Accepted, 0);
  // Called directly, accept() bypasses the disabled button, so it has to refuse by itself while no
  // row is current.
  pDlg->accept();  /* what OK's pressed signal would run */
  EXPECT_TRUE(pDlg->isVisible());
  EXPECT_EQ(pDlg->GetResult().Accepted, 0);

  // "DEV" fits all 20 generated names, so the full list returns.
  TypeFilter(DEVSEL_COL_DEVICE, QStringLiteral("DEV"));
  EXPECT_EQ(Rows()->rowCount(), 20);
  EXPECT_TRUE(pDlg->GetOKButton()->isEnabled());
  EXPECT_EQ(pDlg->GetSelectedDevice(), 3);  /* the device that was current comes back */
}

TEST_F(DeviceChooserTest, KeystrokeFiltersAFullList) {
  aDev = ChoosersMakeDevices(65536);
  ChoosersName(&aDev[65535], "SIM-LAST");
  Open(0);
  // Only the last of 65536 devices matches, so the filter has to reach the end of the list.
  TypeFilter(DEVSEL_COL_DEVICE, QStringLiteral("SIM-L"));
  EXPECT_EQ(ChoosersColumn(Rows(), DEVSEL_COL_DEVICE), QStringList({"SIM-LAST"}));
  // Leaves "SIM-", which still fits that one name only.
  QTest::keyClick(Filter(DEVSEL_COL_DEVICE), Qt::Key_Backspace);
  guitest::settle();
  EXPECT_EQ(Rows()->rowCount(), 1);
}

TEST_F(DeviceChooserTest, BadArraysGiveRowsWithoutHarm) {
  /* a null array with a count: rows without contents */
  pDlg = new CDeviceSelectionDialog(pParent, nullptr, 3, 1);
  pDlg->show();
  guitest::settle();
  // The count alone sets the number of rows; without an array the cells return invalid values
  // instead of being read.
  EXPECT_EQ(pDlg->GetTableView()->model()->rowCount(), 3);
  EXPECT_FALSE(pDlg->GetTableView()->model()->data(pDlg->GetTableView()->model()->index(0, 1)).isValid());
  delete pDlg.data();
  /* count 0 */
  aDev = ChoosersMakeDevices(1);
  // The array holds one device but the count says none, so preselecting row 0 is out of range and
  // OK stays disabled.
  pDlg = new CDeviceSelectionDialog(pParent, aDev.data(), 0, 0);
  EXPECT_EQ(pDlg->GetTableView()->model()->rowCount(), 0);
  EXPECT_FALSE(pDlg->GetOKButton()->isEnabled());
  delete pDlg.data();
  /* names filling all 128 bytes: 127 characters read */
  aDev = ChoosersMakeDevices(2);
  // memset leaves no terminator in these fields, so reading must stop at the field's end: 127
  // characters for the device name and 255 for the flash text.
  memset(aDev[0].acDevice, 'N', sizeof(aDev[0].acDevice));
  memset(aDev[0].acManufacturer, 'M', sizeof(aDev[0].acManufacturer));
  memset(aDev[0].acFlashSize, '9', sizeof(aDev[0].acFlashSize));
  Open(0);
  QAbstractItemModel* p = Rows();
  QString Name = ChoosersColumn(p, DEVSEL_COL_DEVICE).filter(QStringLiteral("NNN")).value(0);
  EXPECT_EQ(Name, QString(127, QLatin1Char('N')));
  EXPECT_EQ(ChoosersColumn(p, DEVSEL_COL_FLASHSIZE).filter(QStringLiteral("999")).value(0).size(), 255);
  QTest::mouseClick(pDlg->GetOKButton(), Qt::LeftButton);
  // The name copied into the result obeys the same bound and is terminated, otherwise strlen would
  // run on.
  EXPECT_EQ(strlen(pDlg->GetResult().DeviceName), 127u);
}

TEST_F(DeviceChooserTest, ModelCellsAndHeaders) {
  aDev = ChoosersMakeDevices(3);
  // Only the number changes, not the text. The cell therefore still shows "1 KB", while
  // Qt::UserRole returns the number, which shows that the two come from separate fields.
  aDev[1].FlashSize = 0x80000000u;
  Open(-1, false);
  CDeviceDataModel* m = pDlg->GetModel();
  EXPECT_EQ(m->columnCount(), 5);
  EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("SimChip"));
  EXPECT_EQ(m->data(m->index(1, 3)).toInt(), 1);
  EXPECT_EQ(m->data(m->index(1, 4)).toString(), QStringLiteral("1 KB"));
  EXPECT_EQ(m->data(m->index(1, 4), Qt::UserRole).toUInt(), 0x80000000u);
  EXPECT_FALSE(m->data(m->index(1, 3), Qt::UserRole).isValid());
  EXPECT_EQ(m->data(m->index(1, 2), Qt::ToolTipRole), m->data(m->index(1, 2)));
  // 129 is Qt::AlignLeft (1) plus Qt::AlignVCenter (128).
  EXPECT_EQ(m->data(m->index(1, 2), Qt::TextAlignmentRole).toInt(), 129);
  // Row 3 is one past the last of three rows. The next two checks show a flat table: a cell has
  // neither child indexes nor child rows.
  EXPECT_FALSE(m->index(3, 0).isValid());
  EXPECT_FALSE(m->index(0, 0, m->index(0, 0)).isValid());
  EXPECT_EQ(m->rowCount(m->index(0, 0)), 0);
  EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
  QStringList Titles;
  for (int c = 0; c < 5; c++) {
    Titles.append(m->headerData(c, Qt::Horizontal).toString());
  }
  EXPECT_EQ(Titles, QStringList({"Manufacturer", "Device", "Core", "NumCores", "Flash Size"}));
  EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Target Device Settings"));
}

TEST_F(DeviceChooserTest, TheNameConstructorPreselectsByExactName) {
  aDev = ChoosersMakeDevices(20);
  // The manufacturer "Zeta" moves this device behind the others in the view, so the dialog must
  // map the view row back to position 7.
  ChoosersName(&aDev[7], "SIM-CM4F", "Zeta");  // sorted far from its position
  ChoosersName(&aDev[12], "SIM-TWIN");
  ChoosersName(&aDev[15], "SIM-TWIN");
  // An empty or null name falls back to the first device, whereas a name that is given but not
  // found selects nothing.
  struct { const char* sName; int32_t Device; } aCases[] = {
    {"SIM-CM4F", 7}, {"", 0}, {nullptr, 0}, {"SIM-TWIN", 12},  // the first row of that name
    {"sim-cm4f", -1}, {"SIM-CM4", -1}, {"NOPE", -1},            // exact text only
  };
  for (const auto& c : aCases) {
    pDlg = new CDeviceSelectionDialog(pParent, aDev.data(), (uint32_t)aDev.size(), c.sName);
    pDlg->show();
    guitest::settle();
    EXPECT_EQ(c.Device, pDlg->GetSelectedDevice()) << (c.sName ? c.sName : "(null)");
    // OK is enabled exactly when a device was selected, so the -1 cases must find it disabled.
    EXPECT_EQ(c.Device >= 0, pDlg->GetOKButton()->isEnabled()) << (c.sName ? c.sName : "(null)");
    EXPECT_FALSE(pDlg->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    delete pDlg.data();
  }
}

TEST_F(DeviceChooserTest, SelectByNameMovesOrClearsTheCurrentRow) {
  aDev = ChoosersMakeDevices(30);
  ChoosersName(&aDev[21], "SIM-CM4F");
  Open(3);
  EXPECT_EQ(21, pDlg->GetModel()->FindRowByName(QStringLiteral("SIM-CM4F")));
  // A search for an empty name finds nothing here; the fallback to the first device belongs to the
  // constructor.
  EXPECT_EQ(-1, pDlg->GetModel()->FindRowByName(QString()));
  pDlg->SelectDeviceByName("SIM-CM4F");
  EXPECT_EQ(21, pDlg->GetSelectedDevice());
  // An unknown name clears the selection and does not leave device 21 current.
  pDlg->SelectDeviceByName("unknown");
  EXPECT_EQ(-1, pDlg->GetSelectedDevice());
  EXPECT_FALSE(pDlg->GetOKButton()->isEnabled());
  // This differs from a row lost to a filter, which is current again once the filter lets it
  // through.
  TypeFilter(DEVSEL_COL_DEVICE, QStringLiteral("DEV"));  // a filter does not bring the old row back
  EXPECT_EQ(-1, pDlg->GetSelectedDevice());
  QTest::keyClick(pDlg->GetTableView(), Qt::Key_Return);  // and Return accepts nothing
  guitest::settle();
  EXPECT_EQ(0, pDlg->GetResult().Accepted);
}

TEST_F(DeviceChooserTest, ActivatingTheNamedRowWithEnterAccepts) {
  aDev = ChoosersMakeDevices(20);
  ChoosersName(&aDev[9], "SIM-CM4F");
  pDlg = new CDeviceSelectionDialog(pParent, aDev.data(), (uint32_t)aDev.size(), "SIM-CM4F");
  pDlg->show();
  pDlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pDlg));
  guitest::settle();
  // The Device filter has the focus when the dialog is shown, so the key would not reach the table
  // without this.
  pDlg->GetTableView()->setFocus(Qt::OtherFocusReason);
  // Key_Enter is the keypad key, distinct from Key_Return. No row was clicked, so the row chosen
  // by name must be enough to accept.
  QTest::keyClick(pDlg->GetTableView(), Qt::Key_Enter);
  guitest::settle();
  DEVSEL_RESULT r = pDlg->GetResult();
  EXPECT_EQ(1, r.Accepted);
  EXPECT_EQ(9, r.DeviceIndex);
  EXPECT_STREQ("SIM-CM4F", r.DeviceName);
}

}  // namespace
