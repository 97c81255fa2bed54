/*
 * The filter header on a plain table: hiding and showing columns through
 * its context menu, the stretched last filter, the extra height of the
 * filter row, combo-box filters, the editors following a horizontal
 * scroll, and the order of the signals of one combo edit.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include "CHOOSERS_Fixtures.h"
#include "UtilFilterHeader.h"

namespace {

// Checks a filter header on a real, shown table view, through its public calls and through the
// menu a user would open. Each case starts from a fresh five-column model, view and header built
// by SetUp, with all filters on and the last section stretched. Columns are hidden and shown only
// through ToggleInMenu, so the menu's own rules are exercised as well. Geometry is read after the
// event queues have settled, because the layout may lag behind the call that changed it.
class FilterHeaderTest : public GuiTest {
protected:
  QTableView*        pView = nullptr;
  QStandardItemModel Model{3, 5};
  UtilFilterHeader*  pHeader = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    for (int c = 0; c < 5; c++) {
      Model.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("Col%1").arg(c)));
    }
    pView = new QTableView();
    pView->setModel(&Model);
    // The view is the parent, so the header and its editors go when TearDown deletes the view.
    pHeader = new UtilFilterHeader(UTILFILTER_FLAG_ALL, Qt::Horizontal, pView);
    pHeader->SetFilterCount(5);
    pView->setHorizontalHeader(pHeader);
    pHeader->setStretchLastSection(true);
    pView->resize(600, 300);
    pView->show();
    guitest::settle();
  }
  void TearDown() override {
    // The view goes first, while Model, a member of the fixture, still exists. The base TearDown
    // then deletes whatever top-level widgets are left.
    delete pView;
    GuiTest::TearDown();
  }
  /* Runs the header's context menu and toggles the entry named Text. */
  void ToggleInMenu(const QString& Text) {
    // The answerer has to exist before the menu opens: the call below returns only when the menu
    // has closed, and the answerer's timer acts from inside the menu's event loop. The last
    // argument makes it look for a popup instead of a modal dialog.
    guitest::ModalAnswerer Answer(guitest::ModalAnswerer::TriggerMenu(Text), guitest::ModalAnswerer::Any(), true);
    QMetaObject::invokeMethod(pHeader, "OnContextMenu", Q_ARG(QPoint, QPoint(10, 5)));
    guitest::settle();
    // This proves only that a popup came up. A missing entry is reported by TriggerMenu itself.
    EXPECT_TRUE(Answer.answered()) << Text.toStdString();
  }
  int Right(QWidget* p) { return p->geometry().right(); }
};

TEST_F(FilterHeaderTest, OneColumnAlwaysStaysVisible) {
  for (int c = 0; c < 4; c++) {
    ToggleInMenu(QStringLiteral("Col%1").arg(c));
  }
  for (int c = 0; c < 4; c++) {
    EXPECT_TRUE(pHeader->isSectionHidden(c)) << c;
  }
  // With columns 0 to 3 hidden, column 4 is the last one shown. Its entry can still be triggered,
  // but the column has to stay.
  ToggleInMenu(QStringLiteral("Col4"));
  EXPECT_FALSE(pHeader->isSectionHidden(4));
  ToggleInMenu(QStringLiteral("Col1"));  /* showing again is fine */
  EXPECT_FALSE(pHeader->isSectionHidden(1));
}

TEST_F(FilterHeaderTest, LastFilterFollowsTheLastShownColumn) {
  // The width is one more than the last pixel's x, while right() is the last pixel itself. For a
  // width of 500 a flush editor ends at 499, and the check accepts 498 or more.
  int ViewportRight = pHeader->viewport()->width();
  EXPECT_EQ(pHeader->GetLastVisualIndex(), 4);
  EXPECT_GE(Right(pHeader->GetFilterEditor(4)), ViewportRight - 2);
  ToggleInMenu(QStringLiteral("Col4"));
  ASSERT_TRUE(pHeader->isSectionHidden(4));
  EXPECT_EQ(pHeader->GetLastVisualIndex(), 3);
  EXPECT_GE(Right(pHeader->GetFilterEditor(3)), ViewportRight - 2);  /* stretched to the right edge */
  EXPECT_EQ(pHeader->GetFilterEditor(4)->width(), 0);                /* a hidden section's editor shrinks away */
  ToggleInMenu(QStringLiteral("Col4"));
  EXPECT_EQ(pHeader->GetLastVisualIndex(), 4);
  // Once column 4 is back, editor 3 must give up the stretched width. Its right edge may lie at
  // most one pixel past the x at which section 4 starts.
  EXPECT_LT(Right(pHeader->GetFilterEditor(3)), pHeader->sectionViewportPosition(4) + 2);
}

TEST_F(FilterHeaderTest, FilterRowAddsEditorHeightAndSpacing) {
  // An ordinary header on the same model supplies the title height to compare with. The view is on
  // the stack, so it is gone before TearDown deletes the top-level widgets.
  QTableView Plain;
  Plain.setModel(&Model);
  Plain.show();
  guitest::settle();
  int PlainHeight = Plain.horizontalHeader()->sizeHint().height();
  int Editor = pHeader->GetFilterEditor(0)->sizeHint().height();
  // With a title height of 30 and an editor height of 24, the header asks for 58 and reserves a
  // bottom margin of 28. Half of the 4 spare pixels lie above the editor, so its y is 32.
  EXPECT_EQ(pHeader->sizeHint().height(), PlainHeight + Editor + 4);
  EXPECT_EQ(pHeader->GetViewportBottomMargin(), Editor + 4);
  pHeader->GetFilterAction()->setChecked(false);  /* the menu's "Filter" entry */
  guitest::settle();
  EXPECT_EQ(pHeader->sizeHint().height(), PlainHeight);
  EXPECT_EQ(pHeader->GetViewportBottomMargin(), 0);
  EXPECT_FALSE(pHeader->GetFilterEditor(2)->isVisible());
  // The setter and the menu action must agree in both directions. The pair ends with the filters
  // off, so the setChecked(true) that follows is a real change; on an action already checked it
  // would signal nothing.
  pHeader->SetFiltersVisible(true);
  EXPECT_TRUE(pHeader->GetFilterAction()->isChecked());
  pHeader->SetFiltersVisible(false);
  EXPECT_FALSE(pHeader->GetFilterAction()->isChecked());
  pHeader->GetFilterAction()->setChecked(true);
  guitest::settle();
  EXPECT_EQ(pHeader->sizeHint().height(), PlainHeight + Editor + 4);
  EXPECT_TRUE(pHeader->GetFilterEditor(2)->isVisible());
  /* the editors sit below the titles */
  EXPECT_EQ(pHeader->GetFilterEditor(0)->y(), 4 / 2 + PlainHeight);
}

TEST_F(FilterHeaderTest, ComboFiltersAndValues) {
  // An empty list gives an empty box, without the blank entry that a filled list gets at index 0.
  pHeader->SetFilterComboBox(1, QStringList());
  QComboBox* pEmpty = pHeader->GetFilterComboBox(1);
  ASSERT_NE(pEmpty, nullptr);
  EXPECT_EQ(pEmpty->count(), 0);
  EXPECT_EQ(pEmpty->currentText(), QString());

  // The blank entry shifts the list by one, so "Beta", second in the list, is found at index 2.
  // "beta" differs in case and "Gamma" is not in the list; both fall back to the blank entry 0, as
  // the empty text does.
  struct {
    const char* sCurrent;
    int Index;
  } const aCase[] = {{"Beta", 2}, {"beta", 0}, {"Gamma", 0}, {"", 0}};
  for (const auto& c : aCase) {
    pHeader->SetFilterComboBox(2, QStringList({"Alpha", "Beta"}), QString::fromLatin1(c.sCurrent));
    QComboBox* p = pHeader->GetFilterComboBox(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count(), 3);
    EXPECT_EQ(p->itemText(0), QString());
    EXPECT_EQ(p->currentIndex(), c.Index) << c.sCurrent;
    EXPECT_EQ(pHeader->GetFilterValue(2).toString(), p->currentText());
  }
  qobject_cast<QLineEdit*>(pHeader->GetFilterEditor(0))->setText(QStringLiteral("x"));
  EXPECT_EQ(pHeader->GetFilterValue(0).toString(), QStringLiteral("x"));
  // An untouched filter still has a valid, empty value. Only an index outside 0 to 4 gives an
  // invalid one, so callers can tell "no text" from "no such filter".
  EXPECT_TRUE(pHeader->GetFilterValue(4).isValid());
  EXPECT_FALSE(pHeader->GetFilterValue(5).isValid());
  EXPECT_FALSE(pHeader->GetFilterValue(-1).isValid());
  EXPECT_EQ(pHeader->GetFilterComboBox(0), nullptr);
  EXPECT_FALSE(pHeader->FilterHasFocus(5));
  pHeader->SetFilterComboBox(7, QStringList({"x"}));  /* beyond the count: nothing */
  EXPECT_EQ(pHeader->GetNumFilters(), 5);
}

TEST_F(FilterHeaderTest, EditorsFollowAHorizontalScroll) {
  // Per-pixel scrolling makes the bar's value a pixel offset; per item it would count columns.
  pView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  for (int c = 0; c < 5; c++) {
    // The first four sections alone take 1200 pixels in a view 600 wide, so there is room to
    // scroll.
    pHeader->resizeSection(c, 300);
  }
  guitest::settle();
  QScrollBar* pBar = pView->horizontalScrollBar();
  ASSERT_GT(pBar->maximum(), 100);
  pBar->setValue(137);
  guitest::settle();
  for (int c = 0; c < 4; c++) {  /* the stretched last one is placed on its own */
    // An editor starts one pixel inside its section. At offset 137, section 1 begins at 300 and
    // its editor at 300 - 137 + 1 = 164; editor 0 lies at -136, partly scrolled out on the left.
    EXPECT_EQ(pHeader->GetFilterEditor(c)->x(), pHeader->sectionPosition(c) - pHeader->offset() + 1) << c;
  }
  EXPECT_EQ(pHeader->offset(), 137);
}

TEST_F(FilterHeaderTest, ComboEditSignalsFilterThenText) {
  pHeader->SetFilterComboBox(0, QStringList({"Acme"}));
  QStringList Order;
  QObject Listener;  /* ends the connections before Order goes */
  QObject::connect(pHeader, &UtilFilterHeader::SignalFilterChanged, &Listener, [&] { Order.append(QStringLiteral("filter")); });
  QObject::connect(pHeader, &UtilFilterHeader::SignalTextChanged, &Listener, [&] { Order.append(QStringLiteral("text")); });
  QObject::connect(pHeader, &UtilFilterHeader::SignalSelectionChanged, &Listener,
                   [&] { Order.append(QStringLiteral("selection")); });
  QComboBox* pBox = pHeader->GetFilterComboBox(0);
  pBox->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(pBox->lineEdit(), Qt::Key_Z);
  // The comparison is exact: one key gives one filter signal and then one text signal, in that
  // order.
  EXPECT_EQ(Order, QStringList({"filter", "text"}));
  Order.clear();
  QTest::keyClick(pBox->lineEdit(), Qt::Key_Return);
  // Only the presence of the selection signal is required here; Return may bring others with it.
  EXPECT_TRUE(Order.contains(QStringLiteral("selection")));
  /* a live line edit signals on every key */
  Order.clear();
  QLineEdit* pEdit = qobject_cast<QLineEdit*>(pHeader->GetFilterEditor(1));
  pEdit->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(pEdit, QStringLiteral("ab"));
  // Two keys give two filter signals and no text signal, unlike the combo box above.
  EXPECT_EQ(Order, QStringList({"filter", "filter"}));
}

}  // namespace
