/*
 * The value dialog: hex, signed hex, spin and wide decimal fields, what OK
 * stores, and that every other way out stores nothing.
 */
#include <limits.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "EditValueDialog.h"
#include "GUITEST.h"

namespace {

// The tests point EDITVALUE_ITEM rows at local variables, open the dialog on them, work its
// widgets with simulated input and compare the variables afterwards. Open builds the dialog and
// waits until it is active, Edit reaches a row's line edit, and PressOK clicks the real button, so
// a value takes the path it takes for a user. The fixture holds one dialog at a time: Open
// overwrites pDialog, so a test that opens another deletes the present one first.
class EditValueDialogTest : public GuiTest {
protected:
  // A QPointer turns null when its object is destroyed, so the delete in TearDown has no effect
  // after a test has deleted the dialog itself.
  QPointer<EditValueDialog> pDialog;

  void Open(EDITVALUE_ITEM* paItem, int NumItems) {
    pDialog = new EditValueDialog(nullptr, "Values", paItem, NumItems);
    pDialog->activateWindow();
    // Key events and focus changes need an active window, so the tests go on only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pDialog));
  }
  // Gives null for a row whose widget is not a line edit, as with the rows shown as a spin box.
  QLineEdit* Edit(int i) { return qobject_cast<QLineEdit*>(pDialog->GetValueWidget(i)); }
  void PressOK() {
    QDialogButtonBox* pBox = pDialog->findChild<QDialogButtonBox*>();
    QTest::mouseClick(pBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }
  void TearDown() override {
    delete pDialog.data();
    GuiTest::TearDown();
  }
};

// Decimal input outside the range is clamped: 99999999999 ends as 0xFFFFFFFF, and 3 under a
// minimum of 10 ends as 10. Negative input is stored as its 32-bit two's complement, so -7 becomes
// 0xFFFFFFF9. The decimal ranges here all reach beyond int, which gives them a line edit instead
// of a spin box.
TEST_F(EditValueDialogTest, TypedFieldsStoreTheirValues) {
  struct {
    int64_t     Min;
    int64_t     Max;
    uint8_t     IsHex;
    const char* sTyped;
    uint32_t    Stored;
  } aCase[] = {
    {0, 0xFFFFFFFF, 1, "1F", 31},
    {0, 0xFFFFFFFF, 1, "", 0},
    {0, 0xFFFFFFFF, 1, "123456789", 0x12345678},  /* a ninth digit is refused: nothing above 32 bits */
    {-1, 0xFFFFFFFF, 1, "-1", 0xFFFFFFFF},
    {0, 0xFFFFFFFF, 0, "4000000000", 4000000000u},
    {0, 0xFFFFFFFF, 0, "99999999999", 0xFFFFFFFF},
    {-5000000000LL, 10, 0, "-7", (uint32_t)-7},
    {10, 0x1FFFFFFFFLL, 0, "3", 10},
  };
  for (const auto& c : aCase) {
    // No case expects 0x1234, so an OK that stored nothing would show.
    uint32_t Value = 0x1234;
    EDITVALUE_ITEM Item = {c.Min, c.Max, &Value, "Value", 1, c.IsHex};
    Open(&Item, 1);
    ASSERT_NE(nullptr, Edit(0)) << c.sTyped;
    guitest::typeInto(Edit(0), QString::fromLatin1(c.sTyped));
    PressOK();
    EXPECT_EQ(c.Stored, Value) << c.sTyped;
    EXPECT_EQ(QDialog::Accepted, pDialog->result());
    // Item and Value are locals of this pass, so the dialog goes before they do.
    delete pDialog.data();
  }
}

TEST_F(EditValueDialogTest, EmptiedHexFieldBecomesZeroWhenLeft) {
  uint32_t a = 0xAB, b = 1;
  EDITVALUE_ITEM aItem[] = {{0, 0xFFFFFFFF, &a, "A", 1, 1}, {0, 0xFFFFFFFF, &b, "B", 1, 1}};
  Open(aItem, 2);
  EXPECT_EQ(QStringLiteral("AB"), Edit(0)->text());
  guitest::typeInto(Edit(0), QString());
  // The field may stay empty while it is being edited; the 0 is filled in once focus moves on,
  // which is why the test needs a second row.
  EXPECT_EQ(QString(), Edit(0)->text());
  Edit(1)->setFocus(Qt::TabFocusReason);  /* leaving the field finishes the editing */
  EXPECT_EQ(QStringLiteral("0"), Edit(0)->text());
  PressOK();
  EXPECT_EQ(0u, a);
  EXPECT_EQ(1u, b);
}

TEST_F(EditValueDialogTest, SpinBoxKeepsItsRange) {
  uint32_t Value = 4;
  EDITVALUE_ITEM Item = {1, 16, &Value, "Count", 1, 0};
  Open(&Item, 1);
  QSpinBox* pSpin = qobject_cast<QSpinBox*>(pDialog->GetValueWidget(0));
  ASSERT_NE(nullptr, pSpin);
  EXPECT_EQ(1, pSpin->minimum());
  EXPECT_EQ(16, pSpin->maximum());
  EXPECT_EQ(4, pSpin->value());
  pSpin->setFocus();
  pSpin->selectAll();
  QTest::keyClicks(pSpin, QStringLiteral("99"));
  QTest::keyClick(pSpin, Qt::Key_Up);
  QTest::keyClick(pSpin, Qt::Key_Up);
  // The number reached by typing 99 and stepping up twice is left open. What counts is that it
  // stays within 16 and that OK stores exactly what was shown.
  EXPECT_LE(pSpin->value(), 16);
  int Shown = pSpin->value();
  PressOK();
  EXPECT_EQ((uint32_t)Shown, Value);
  EXPECT_GE(Value, 1u);
  EXPECT_LE(Value, 16u);
}

// A maximum below the minimum is raised to it, so 5 to 2 becomes 5 to 5. The full int range still
// gets a spin box, while a bound past either end of int does not; the zeros in those rows are not
// compared.
TEST_F(EditValueDialogTest, SpinRangesNeverInvert) {
  struct {
    int64_t Min, Max;
    bool    Spin;
    int     SpinMin, SpinMax;
  } aCase[] = {
    {5, 2, true, 5, 5},
    {INT_MIN, INT_MAX, true, INT_MIN, INT_MAX},
    {0, 0xFFFFFFFF, false, 0, 0},
    {-0x100000000LL, 0, false, 0, 0},
  };
  for (const auto& c : aCase) {
    uint32_t Value = 0;
    EDITVALUE_ITEM Item = {c.Min, c.Max, &Value, "V", 1, 0};
    Open(&Item, 1);
    QSpinBox* pSpin = qobject_cast<QSpinBox*>(pDialog->GetValueWidget(0));
    EXPECT_EQ(c.Spin, pSpin != nullptr) << c.Min << " " << c.Max;
    if (pSpin != nullptr) {
      EXPECT_EQ(c.SpinMin, pSpin->minimum());
      EXPECT_EQ(c.SpinMax, pSpin->maximum());
      EXPECT_LE(pSpin->minimum(), pSpin->maximum());
    }
    delete pDialog.data();
  }
}

TEST_F(EditValueDialogTest, OnlyOKWritesTheVariables) {
  for (int Way = 0; Way < 3; Way++) {
    uint32_t a = 0x10, b = 3;
    EDITVALUE_ITEM aItem[] = {{0, 0xFFFFFFFF, &a, "Address", 1, 1}, {0, 100, &b, "Count", 1, 0}};
    Open(aItem, 2);
    // The edit makes the field differ from the variable, so a stray write would turn 0x10 into
    // 0xFF.
    guitest::typeInto(Edit(0), QStringLiteral("FF"));
    if (Way == 0) {
      QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    } else if (Way == 1) {
      QTest::keyClick(pDialog, Qt::Key_Escape);
    } else {
      pDialog->close();
    }
    guitest::settle();
    EXPECT_EQ(QDialog::Rejected, pDialog->result()) << Way;
    EXPECT_EQ(0x10u, a) << Way;
    EXPECT_EQ(3u, b) << Way;
    delete pDialog.data();
  }
}

TEST_F(EditValueDialogTest, RowsAndTheButtonBoxBelow) {
  uint32_t v[3] = {1, 2, 3};
  EDITVALUE_ITEM aItem[] = {{0, 0xFFFFFFFF, &v[0], "Address", 1, 1}, {-1, 0xFFFFFFFF, &v[1], "Offset", 1, 1},
                            {0, 10, &v[2], "Count", 1, 0}};
  Open(aItem, 3);
  QGridLayout* pGrid = qobject_cast<QGridLayout*>(pDialog->layout());
  ASSERT_NE(nullptr, pGrid);
  // Three item rows and one row for the button box.
  EXPECT_EQ(4, pGrid->rowCount());
  EXPECT_EQ(pDialog->findChild<QDialogButtonBox*>(), pGrid->itemAtPosition(3, 1)->widget());
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(pDialog->GetValueWidget(i), pGrid->itemAtPosition(i, 2)->widget());
  }
  EXPECT_EQ(QStringLiteral("0x"), qobject_cast<QLabel*>(pGrid->itemAtPosition(0, 1)->widget())->text());
  // A decimal row has a prefix label too, with empty text; the cell is never left without a
  // widget.
  EXPECT_EQ(QString(), qobject_cast<QLabel*>(pGrid->itemAtPosition(2, 1)->widget())->text());
  EXPECT_EQ(0, pGrid->horizontalSpacing());
  // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
  EXPECT_EQ(pDialog->minimumSize(), pDialog->maximumSize());
  EXPECT_TRUE(pDialog->isModal());
  delete pDialog.data();
  Open(nullptr, 0);  /* only the button box */
  EXPECT_NE(nullptr, pDialog->findChild<QDialogButtonBox*>());
  PressOK();
  EXPECT_EQ(QDialog::Accepted, pDialog->result());
}

}  // namespace
