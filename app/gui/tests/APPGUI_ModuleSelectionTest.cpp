/*
 * The gang-module selection box as a widget: its grid, the three select
 * buttons and what each emits, the selection's round trip and the info
 * box.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "DIALOG_CustMsgBox.h"
#include "GUITEST.h"
#include "VorderModuleSelectionWidget.h"

namespace {

using guitest::ModalAnswerer;

// Each test gets a fresh box of 24 modules in columns of eight, deleted again in TearDown. The
// tests look at it from three sides: the grid cells by row and column, the selection as one byte
// per module, and the update signal counted by a spy. User changes are made with real mouse clicks
// and loaded ones through SetSelection, because only the former may emit.
class ModuleSelection : public GuiTest {
protected:
  VorderModuleSelectionWidget* pW = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    pW = new VorderModuleSelectionWidget(nullptr, 24, 8);
  }
  void TearDown() override {
    delete pW;
    GuiTest::TearDown();
  }
  // An empty cell gives null instead of a crash, which the check for a missing fourth column
  // relies on.
  QWidget* At(int Row, int Col) const {
    QLayoutItem* p = qobject_cast<QGridLayout*>(pW->layout())->itemAtPosition(Row, Col);
    return p != nullptr ? p->widget() : nullptr;
  }
  std::vector<uint8_t> Selection() const {
    // Prefilled with a value that is neither 0 nor 1, so a byte GetSelection fails to write shows
    // up in the comparison.
    std::vector<uint8_t> v(pW->GetNumModules(), 0xEE);
    pW->GetSelection(v.data());
    return v;
  }
};

TEST_F(ModuleSelection, TwentyFourModulesInColumnsOfEight) {
  EXPECT_TRUE(pW->isCheckable());
  EXPECT_EQ(pW->title(), QStringLiteral("Vorder module selection"));
  EXPECT_EQ(qobject_cast<QGridLayout*>(pW->layout())->spacing(), 0);
  EXPECT_EQ(guitest::widgetText(At(0, 0)), QStringLiteral("Info"));
  // Module n sits in row 1 + (n - 1) % 8 and column (n - 1) / 8: module 17 gives row 1, column 2.
  // Row 0 holds the info button and row 9 the select buttons.
  struct {
    int Row, Col;
    const char* sText;
  } const aCase[] = {
      {1, 0, "Module 1"},  {8, 0, "Module 8"},  {1, 1, "Module 9"}, {1, 2, "Module 17"},
      {8, 2, "Module 24"}, {9, 0, "All"},       {9, 1, "None"},     {9, 2, "Invert"},
  };
  for (const auto& c : aCase) {
    ASSERT_NE(At(c.Row, c.Col), nullptr) << c.sText;
    EXPECT_EQ(guitest::widgetText(At(c.Row, c.Col)), QString::fromLatin1(c.sText)) << c.Row << "," << c.Col;
  }
  EXPECT_EQ(At(1, 3), nullptr);
  EXPECT_EQ(pW->GetModuleBox(24), nullptr);
}

TEST_F(ModuleSelection, FewerModulesThanRowsPutTheButtonsBelowTheLastModule) {
  // With three modules the buttons move up to row 4 instead of 9, and still spread over three
  // columns although the modules fill only the first.
  VorderModuleSelectionWidget W(nullptr, 3, 8);
  QGridLayout* pGrid = qobject_cast<QGridLayout*>(W.layout());
  EXPECT_EQ(guitest::widgetText(pGrid->itemAtPosition(3, 0)->widget()), QStringLiteral("Module 3"));
  EXPECT_EQ(guitest::widgetText(pGrid->itemAtPosition(4, 2)->widget()), QStringLiteral("Invert"));
}

TEST_F(ModuleSelection, SelectButtonsEmitOnceWithTheirEffect) {
  pW->show();
  const uint8_t aStart[24] = {1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  QSignalSpy Spy(pW, &VorderModuleSelectionWidget::SignalSelectionUpdate);
  pW->SetSelection(aStart);
  EXPECT_EQ(Spy.count(), 0) << "loading a selection is no user change";
  std::vector<uint8_t> Inverted(aStart, aStart + 24);
  for (uint8_t& b : Inverted) {
    b ^= 1;
  }
  // The order matters, as each case starts from the state the one before left. The second "All" is
  // there so that "None" has something to clear.
  struct {
    const char* sBtn;
    std::vector<uint8_t> Want;
  } const aCase[] = {
      {"Invert", Inverted},
      {"All", std::vector<uint8_t>(24, 1)},
      {"Invert", std::vector<uint8_t>(24, 0)},
      {"All", std::vector<uint8_t>(24, 1)},
      {"None", std::vector<uint8_t>(24, 0)},
  };
  for (const auto& c : aCase) {
    // Cleared for each case, so the count covers this one click.
    Spy.clear();
    QPushButton* pBtn = guitest::findChildByText<QPushButton>(pW, QString::fromLatin1(c.sBtn));
    ASSERT_NE(pBtn, nullptr) << c.sBtn;
    QTest::mouseClick(pBtn, Qt::LeftButton);
    EXPECT_EQ(Spy.count(), 1) << c.sBtn;
    EXPECT_EQ(Selection(), c.Want) << c.sBtn;
  }
  Spy.clear();
  // "None" came last, so this box is unchecked and one click must set it.
  QTest::mouseClick(pW->GetModuleBox(4), Qt::LeftButton);
  EXPECT_EQ(Spy.count(), 1) << "a module's own box";
  EXPECT_EQ(Selection()[4], 1);
}

TEST_F(ModuleSelection, GetAndSetRoundTripABytePattern) {
  uint8_t aIn[24];
  for (int i = 0; i < 24; ++i) {
    // Bit i % 16 of the pattern decides: i = 0 gives 0x80, i = 2 gives 0, and i = 16 uses bit 0
    // again and gives 0x90. No input is 1, so reading back 1 proves that the widget normalizes the
    // bytes.
    aIn[i] = (uint8_t)((0xA5C3u >> (i % 16)) & 1 ? 0x80 + i : 0);  /* any non-zero byte checks */
  }
  pW->SetSelection(aIn);
  std::vector<uint8_t> Out = Selection();
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(Out[i], aIn[i] != 0 ? 1 : 0) << i;
    EXPECT_EQ(pW->GetModuleBox((uint32_t)i)->isChecked(), aIn[i] != 0) << i;
  }
}

TEST_F(ModuleSelection, InfoShowsTheModalInformationBox) {
  CUSTMSGBOX_PARA Ref = {};
  Ref.sTitle = "x";
  Ref.sText = "x";
  Ref.Icon = CUSTMSGBOX_ICON_INFORMATION;
  // Never shown; it only supplies the icon to compare with and is gone before the real box opens.
  DIALOG_CustMsgBox* pRef = new DIALOG_CustMsgBox(nullptr, &Ref);
  QImage RefIcon = pRef->GetIconLabel()->pixmap().toImage();
  delete pRef;
  QString Title, Button;
  QImage Icon;
  bool Modal = false;
  // Must exist before the click, which does not return until the modal box is closed. The handler
  // copies what the checks need while the box is still open, and presses its button last.
  ModalAnswerer Answer(
      [&](QWidget* w) {
        DIALOG_CustMsgBox* p = qobject_cast<DIALOG_CustMsgBox*>(w);
        Title = p->windowTitle();
        Modal = p->isModal();
        Button = p->GetButton(0)->text();
        Icon = p->GetIconLabel() != nullptr ? p->GetIconLabel()->pixmap().toImage() : QImage();
        ModalAnswerer::ClickButton(QStringLiteral("O.K."))(w);
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  pW->show();
  QTest::mouseClick(pW->GetInfoButton(), Qt::LeftButton);
  ASSERT_TRUE(Answer.answered());
  EXPECT_EQ(Title, QStringLiteral("Vorder module selection"));
  EXPECT_TRUE(Modal);
  EXPECT_EQ(Button, QStringLiteral("O.K."));
  // Two null images compare equal, so without this check a missing icon on both boxes would pass
  // the next one.
  EXPECT_FALSE(Icon.isNull());
  EXPECT_EQ(Icon, RefIcon) << "the information icon";
}

}  // namespace
