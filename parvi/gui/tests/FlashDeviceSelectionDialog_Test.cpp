/*
 * The flash device dialog on the fixture Flash.csv (read as job 15 reads
 * the shipped list): the cells, what a double-click, OK and Cancel hand
 * back, and the title.
 */
#include <QDialogButtonBox>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "FlashDeviceSelectionDialog.h"
#include "PARVIGUI_TestSupport.h"

namespace {

// Loads the fixture list into the flash-device module, copies its six records into aDev and opens
// the dialog on that array. The tests then work the table and the buttons as a user would and read
// back result() and GetSelectedIndex(), where -1 stands for no row. The dialog is not run modally,
// so a test can show it again after it was closed and go on with the same object.
class FlashDialogTest : public ParviDialogTest {
protected:
  std::vector<FLASHDEV_INFO> aDev;
  QPointer<FlashDeviceSelectionDialog> pDlg;

  void SetUp() override {
    ParviDialogTest::SetUp();
    // The list belongs to the module and not to the fixture, so it may still be there from an
    // earlier test and is then not read again.
    if (FLASHDEV_GetNumDevices() == 0) {
      char acErr[256];
      ASSERT_EQ(FLASHDEV_ReadFile(ZELVO_SOURCE_DIR "/parvi/gui/tests/data/Flash.csv", acErr, sizeof(acErr)), 0) << acErr;
    }
    ASSERT_EQ(FLASHDEV_GetNumDevices(), 6);
    aDev.resize(6);
    for (int i = 0; i < 6; i++) {
      ASSERT_EQ(FLASHDEV_GetDeviceInfo(i, &aDev[(size_t)i]), 0);
    }
    // The dialog is given the array's address, so aDev is not resized from here on.
    pDlg = new FlashDeviceSelectionDialog(nullptr, aDev.data(), 6);
    pDlg->activateWindow();
    ASSERT_TRUE(guitest::tryUntil([this] { return pDlg->isActiveWindow(); }));
  }
  void TearDown() override {
    delete pDlg.data();
    ParviDialogTest::TearDown();
  }
  QString Cell(int r, int c) {
    QTableWidgetItem* p = pDlg->GetTable()->item(r, c);
    return p != nullptr ? p->text() : QString();
  }
  QPushButton* Button(QDialogButtonBox::StandardButton b) {
    return pDlg->findChild<QDialogButtonBox*>()->button(b);
  }
};

TEST_F(FlashDialogTest, CellsShowSizesAndIds) {
  EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Parvi V9.64 - Select flash device"));
  EXPECT_EQ(pDlg->GetTable()->rowCount(), 6);
  // Sizes appear in a unit that divides them evenly: 16 MB, 80 KB, and "3 Bytes" for a size below
  // 1 KB. The ids are hexadecimal without a prefix.
  struct {
    int Row;
    const char* asCell[7];
  } const aCase[] = {
      {0, {"Unspecified", "Unspecified", "", "0", "0", "0", "16"}},
      {1, {"SimChip", "SIM-NOR-2M", "2048 KB", "32", "DA", "22DA", "16"}},
      {2, {"SimChip", "SIM-NOR-16M", "16 MB", "128", "7E", "227E", "16"}},
      {3, {"Acme", "ACM-1K", "1 KB", "1", "1F", "0", "8"}},
      {4, {"Acme", "ACM-ODD", "3 Bytes", "1", "0", "0", "8"}},
      {5, {"Zeta", "ZT-8BIT", "80 KB", "6", "AB", "AB", "8"}},
  };
  for (const auto& c : aCase) {
    for (int k = 0; k < 7; k++) {
      EXPECT_EQ(Cell(c.Row, k), QString::fromLatin1(c.asCell[k])) << "row " << c.Row << " column " << k;
    }
  }
  QTableWidget* p = pDlg->GetTable();
  EXPECT_TRUE(p->item(1, 2)->textAlignment() & Qt::AlignRight);
  EXPECT_TRUE(p->item(1, 4)->textAlignment() & Qt::AlignHCenter);
  EXPECT_TRUE(p->item(1, 0)->textAlignment() & Qt::AlignLeft);
  /* the margin: a cell is wider than its text by 2 pixels on each side */
  QFontMetrics Metrics(p->font());
  EXPECT_GE(p->columnWidth(2), Metrics.horizontalAdvance(QStringLiteral("2048 KB")) + 2 * FLASHDEVDLG_CELL_MARGIN);
  // Measured against a plain delegate, so the check does not depend on the font or style in use.
  EXPECT_EQ(p->itemDelegate()->sizeHint(QStyleOptionViewItem(), p->model()->index(1, 2)).height(),
            QStyledItemDelegate().sizeHint(QStyleOptionViewItem(), p->model()->index(1, 2)).height() +
                2 * FLASHDEVDLG_CELL_MARGIN);
}

TEST_F(FlashDialogTest, DoubleClickOnAnyCellOfARowAcceptsIt) {
  // The first, a middle and the last of the seven columns.
  for (int Column : {0, 3, 6}) {
    // Starts on row 0, so the index 5 can come from nothing but the clicks.
    pDlg->GetTable()->setCurrentCell(0, 0);
    QTableWidget* p = pDlg->GetTable();
    p->scrollToItem(nullptr);
    QRect r = p->visualRect(p->model()->index(5, Column));
    QTest::mouseClick(p->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(p->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    guitest::settle();
    EXPECT_EQ(pDlg->result(), QDialog::Accepted) << Column;
    EXPECT_EQ(pDlg->GetSelectedIndex(), 5) << Column;
    // Accepting has hidden the dialog, and the next round needs it visible.
    pDlg->show();
  }
}

TEST_F(FlashDialogTest, OKWithoutARowGivesMinusOneCancelKeepsTheSelection) {
  EXPECT_EQ(pDlg->GetSelectedIndex(), -1);
  pDlg->GetTable()->setCurrentCell(2, 1);
  QTest::mouseClick(Button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(pDlg->GetSelectedIndex(), 2);
  pDlg->show();
  // Row 4 is current when Cancel is clicked, yet the index stays 2: it is taken over on OK and not
  // when the selection moves.
  pDlg->GetTable()->setCurrentCell(4, 1);
  QTest::mouseClick(Button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(pDlg->result(), QDialog::Rejected);
  EXPECT_EQ(pDlg->GetSelectedIndex(), 2);
  pDlg->show();
  // Clears the current cell. OK still accepts and replaces the 2 by -1, so a caller has to check
  // the index even after Accepted.
  pDlg->GetTable()->setCurrentCell(-1, -1);
  QTest::mouseClick(Button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
  EXPECT_EQ(pDlg->GetSelectedIndex(), -1);
}

}  // namespace
