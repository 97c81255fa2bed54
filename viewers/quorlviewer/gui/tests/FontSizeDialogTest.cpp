/* The font-size dialog: preselection, OK stores the choice, Cancel keeps the size. */
#include <QComboBox>
#include <QPushButton>

#include "FontSizeDialog.h"
#include "TESTSUPPORT.h"

namespace {

// Finds a button by its exact text, mnemonic "&" included, or returns null. The test runs the
// dialog on a local size, picks another one and presses a button, then checks what came back
// through the pointer.
QPushButton* _Button(QDialog& d, const char* sText) {
  for (QPushButton* p : d.findChildren<QPushButton*>()) {
    if (p->text() == sText) {
      return p;
    }
  }
  return nullptr;
}

TEST(QvFontSizeDialog, OKStoresTheChosenSizeAndCancelKeepsIt) {
  const struct {
    int Start;
    const char* sPreselected;
    const char* sButton;
    int End;
  } aCase[] = {{12, "12", "&O.K.", 14}, {12, "12", "&Cancel", 12}, {20, "20", "&O.K.", 14}};
  for (const auto& c : aCase) {
    int Size = c.Start;
    FontSizeDialog Dlg(nullptr, &Size);
    EXPECT_EQ(Dlg.windowTitle(), "Zelvo Quorl Viewer V9.64 Font size");
    EXPECT_EQ(Dlg.Sizes()->count(), 7);
    EXPECT_EQ(Dlg.Sizes()->currentText(), c.sPreselected);
    // Picked in the Cancel case too, which shows that choosing alone does not write the size.
    Dlg.Sizes()->setCurrentIndex(Dlg.Sizes()->findText("14"));
    QPushButton* p = _Button(Dlg, c.sButton);
    ASSERT_NE(p, nullptr);
    p->click();
    EXPECT_EQ(Size, c.End) << c.sButton;
    // End tells the button apart because no case starts at 14.
    EXPECT_EQ(Dlg.result(), c.End == 14 ? QDialog::Accepted : QDialog::Rejected);
  }
}

}  // namespace
