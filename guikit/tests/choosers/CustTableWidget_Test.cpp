/*
 * The table widget: which control raises which action with which row, the
 * context menu, the keys (Escape consumed inside a dialog), the button
 * states, SelectRow and the info labels.
 */
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CHOOSERS_Fixtures.h"
#include "CustTableWidget.h"

namespace {

// Drives a CustTableWidget inside a shown, active dialog and checks what leaves it: action and
// selection signals, the context menu's entries, button states and info labels. SetUp builds a new
// dialog for each test, so no state passes from one test to the next. Fill gives the table its
// rows, Actions collects the signals raised by one step, and MenuAt opens the menu, reads it and
// closes it again. An expected result is a list of row and action pairs, in which row -1 means
// that no row is current.
const QTUTIL_COLUMN _aColumn[] = {{"#", Qt::AlignCenter}, {"A", 0}, {"B", 0}, {"C", 0}};

class TableWidgetTest : public GuiTest {
protected:
  QDialog*         pDialog = nullptr;
  CustTableWidget* pTable = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    pDialog = new QDialog();
    QVBoxLayout* pLayout = new QVBoxLayout(pDialog);
    pTable = new CustTableWidget(pDialog, _aColumn, 4);
    pLayout->addWidget(pTable);
    pDialog->resize(500, 300);
    pDialog->show();
    pDialog->activateWindow();
    // Focus and key handling need an active window. A failed assertion here skips the test body,
    // but TearDown still runs and deletes the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pDialog));
  }
  void TearDown() override {
    // The table is a child of the dialog and goes with it, so pTable must not be deleted on its
    // own.
    delete pDialog;
    GuiTest::TearDown();
  }
  void Fill(int n) {
    // Clearing first also resets the current row to -1, so a refill does not inherit the selection
    // of the previous case.
    pTable->ClearRows();
    pTable->SetRowCount(n);
    for (int r = 0; r < n; r++) {
      for (int c = 0; c < 4; c++) {
        pTable->SetItemText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c).toLatin1().constData());
      }
    }
  }
  // The spy exists only during this call, so signals raised earlier by Fill or SelectRow are not
  // counted. Events are settled while it still listens, and the list is copied out because the spy
  // ends with the function.
  QList<QVariantList> Actions(const std::function<void()>& Do) {
    QSignalSpy Spy(pTable, &CustTableWidget::SignalAction);
    Do();
    guitest::settle();
    return QList<QVariantList>(Spy.begin(), Spy.end());
  }
  static QVariantList Pair(int Row, int Action) { return QVariantList({Row, Action}); }
  QStringList MenuAt(QPoint Pos) {
    QStringList Entries;
    // Must be in place before the slot is invoked: its callback is what reads the entries and
    // closes the menu.
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          for (QAction* a : qobject_cast<QMenu*>(w)->actions()) {
            Entries.append(a->isSeparator() ? QStringLiteral("-") : a->text());
          }
          qobject_cast<QMenu*>(w)->close();
        },
        guitest::ModalAnswerer::Any(), true);
    // The slot is found by its name at run time. If it were renamed, this would still compile and
    // MenuAt would return an empty list.
    QMetaObject::invokeMethod(pTable, "_SlotOnTblMenu", Q_ARG(QPoint, Pos));
    guitest::settle();
    return Entries;
  }
  QTableWidget* Table() { return pTable->GetTable(); }
};

TEST_F(TableWidgetTest, ControlsRaiseTheirActions) {
  struct {
    const char* sWhat;
    int Rows;
    int Current;  /* -1: none */
    std::function<void(CustTableWidget*)> Do;
    // Compared as a whole list: an empty one demands that nothing is raised, a single pair that
    // the action comes exactly once.
    QList<QVariantList> Expected;
  } const aCase[] = {
      {"+ without a row", 0, -1, [](CustTableWidget* t) { QTest::mouseClick(t->GetButton(CUSTTBL_ACTION_ADD), Qt::LeftButton); },
       {Pair(-1, CUSTTBL_ACTION_ADD)}},
      {"Ctrl+V on an empty table", 0, -1, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_V, Qt::ControlModifier); },
       {Pair(-1, CUSTTBL_ACTION_PASTE)}},
      {"Ctrl+C without a row", 0, -1, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_C, Qt::ControlModifier); }, {}},
      {"Del without a row", 0, -1, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_Delete); }, {}},
      {"Ctrl+C on row 1", 3, 1, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_C, Qt::ControlModifier); },
       {Pair(1, CUSTTBL_ACTION_COPY)}},
      {"Del on row 2", 3, 2, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_Delete); },
       {Pair(2, CUSTTBL_ACTION_DELETE)}},
      {"Ctrl+V on row 0", 3, 0, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_V, Qt::ControlModifier); },
       {Pair(0, CUSTTBL_ACTION_PASTE)}},
      {"Return on row 1", 3, 1, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_Return); },
       {Pair(1, CUSTTBL_ACTION_EDIT)}},
      {"keypad Enter", 3, 1, [](CustTableWidget* t) { QTest::keyClick(t->GetTable(), Qt::Key_Enter, Qt::KeypadModifier); }, {}},
      {"Edit button", 3, 1, [](CustTableWidget* t) { QTest::mouseClick(t->GetButton(CUSTTBL_ACTION_EDIT), Qt::LeftButton); },
       {Pair(1, CUSTTBL_ACTION_EDIT)}},
      {"Move Down button", 3, 1, [](CustTableWidget* t) { QTest::mouseClick(t->GetButton(CUSTTBL_ACTION_MOVE_DOWN), Qt::LeftButton); },
       {Pair(1, CUSTTBL_ACTION_MOVE_DOWN)}},
      {"double-click row 2 column 3", 4, 0,
       [](CustTableWidget* t) {
         // Row 0 is current and the click lands on row 2, so the expected 2 proves that the action
         // carries the row under the mouse. The plain click that comes first must not add an
         // action of its own.
         QTableWidget* p = t->GetTable();
         ChoosersDoubleClick(p->viewport(), p->visualItemRect(p->item(2, 3)).center());
       },
       {Pair(2, CUSTTBL_ACTION_EDIT)}},
  };
  for (const auto& c : aCase) {
    Fill(c.Rows);
    pTable->SelectRow(c.Current);
    // A button clicked in the case before may have taken the focus, so it is put back on the
    // table.
    Table()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(pTable->GetCurrentRow(), c.Current) << c.sWhat;
    EXPECT_EQ(Actions([&] { c.Do(pTable); }), c.Expected) << c.sWhat;
  }
}

TEST_F(TableWidgetTest, ContextMenuEntries) {
  EXPECT_EQ(MenuAt(QPoint(20, 20)), QStringList({"&Add"}));
  Fill(2);
  QPoint OnItem = Table()->visualItemRect(Table()->item(1, 1)).center();
  EXPECT_EQ(MenuAt(OnItem), QStringList({"&Edit", "-", "&Add", "&Insert", "De&lete", "-", "Move &up", "Move &down"}));
  // Row 1 is the last row. 60 pixels below its centre is empty table area as long as a row is less
  // than 120 pixels high.
  QPoint Below = Table()->visualItemRect(Table()->item(1, 1)).center() + QPoint(0, 60);
  EXPECT_EQ(MenuAt(Below), QStringList({"&Add"}));
  /* an entry reports with the current row, whatever it is */
  pTable->SelectRow(0);
  QList<QVariantList> Got = Actions([&] {
    guitest::ModalAnswerer Answer(guitest::ModalAnswerer::TriggerMenu(QStringLiteral("Move up")), guitest::ModalAnswerer::Any(),
                                  true);
    // The menu opens over row 1 while row 0 is current, and the pair holds 0. The entry reports
    // even on the first row, where the button for moving up is disabled, so the receiver has to
    // cope with a move that cannot be done.
    QMetaObject::invokeMethod(pTable, "_SlotOnTblMenu", Q_ARG(QPoint, OnItem));
  });
  EXPECT_EQ(Got, QList<QVariantList>({Pair(0, CUSTTBL_ACTION_MOVE_UP)}));
}

TEST_F(TableWidgetTest, EscapeIsConsumedInsideADialog) {
  Fill(2);
  pTable->SelectRow(0);
  Table()->setFocus(Qt::OtherFocusReason);
  // If the table let this key through, the dialog would get it and close.
  QTest::keyClick(Table(), Qt::Key_Escape);
  guitest::settle();
  EXPECT_TRUE(pDialog->isVisible());
  QTest::keyClick(pDialog, Qt::Key_Escape);  /* the dialog's own Escape still closes it */
  guitest::settle();
  EXPECT_FALSE(pDialog->isVisible());
}

TEST_F(TableWidgetTest, ButtonStatesFollowTheCurrentRow) {
  // One digit per action in the numeric order of the constants. In "111101" the fifth button is
  // off because row 0 cannot move up; in "111110" the sixth is off because the last row cannot
  // move down.
  auto States = [&] {
    QString s;
    for (int a = CUSTTBL_ACTION_ADD; a <= CUSTTBL_ACTION_MOVE_DOWN; a++) {
      s += pTable->GetButton(a)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return s;
  };
  EXPECT_EQ(States(), QStringLiteral("100000"));  /* a new table: only " + " */
  Fill(4);
  QSignalSpy Selection(pTable, &CustTableWidget::SignalSelection);
  struct {
    int Row;
    const char* sStates;
    int Current;
  } const aCase[] = {{0, "111101", 0}, {2, "111111", 2}, {3, "111110", 3}, {10, "111110", 3}, {-1, "111110", 3}};
  for (const auto& c : aCase) {
    // The order of the cases matters: 10 and -1 are no rows of this table and must leave row 3,
    // chosen just before, current.
    pTable->SelectRow(c.Row);
    EXPECT_EQ(States(), QString::fromLatin1(c.sStates)) << c.Row;
    EXPECT_EQ(pTable->GetCurrentRow(), c.Current) << c.Row;
  }
  ASSERT_GE(Selection.count(), 1);
  EXPECT_EQ(Selection.last().value(0).toInt(), 3);
  // Clearing is announced as well: the last selection signal then carries -1.
  pTable->ClearRows();
  EXPECT_EQ(pTable->GetCurrentRow(), -1);
  EXPECT_EQ(States(), QStringLiteral("100000"));
  EXPECT_EQ(Selection.last().value(0).toInt(), -1);
  pTable->SelectRow(0);  /* an empty table selects nothing */
  EXPECT_EQ(pTable->GetCurrentRow(), -1);
}

TEST_F(TableWidgetTest, InfoTexts) {
  // The dialog is already shown, so a label that is not visible here is hidden itself and not
  // merely waiting for its parent.
  EXPECT_FALSE(pTable->GetInfoLabel(0)->isVisible());
  EXPECT_FALSE(pTable->GetInfoLabel(1)->isVisible());
  // A null text hides its label and leaves the other one to be set independently.
  pTable->SetInfoTexts(nullptr, "x");
  EXPECT_FALSE(pTable->GetInfoLabel(0)->isVisible());
  EXPECT_TRUE(pTable->GetInfoLabel(1)->isVisible());
  EXPECT_EQ(pTable->GetInfoLabel(1)->text(), QStringLiteral("x"));
  pTable->SetInfoTexts("TDO", "TDI");
  EXPECT_TRUE(pTable->GetInfoLabel(0)->isVisible());
  EXPECT_EQ(pTable->GetInfoLabel(0)->text(), QStringLiteral("TDO"));
  EXPECT_EQ(pTable->GetInfoLabel(1)->text(), QStringLiteral("TDI"));
  EXPECT_LT(pTable->GetInfoLabel(0)->y(), pTable->GetInfoLabel(1)->y());
}

}  // namespace
