/*
 * The message box: outcomes of buttons, Escape and the close button, the
 * count-down, text and links, icons, Ctrl+C and the window settings.
 */
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "DIALOG_CustMsgBox.h"
#include "GUITEST.h"
#include "SYS.h"

namespace {

// Drives the message box through its parameter block and checks what it writes back there. Open
// constructs the box, which shows itself, keeps using Para while it lives and stores result,
// cancel flag, check state and remaining time in it. A closed box deletes itself, which Gone
// detects through the QPointer after settling events. Para must therefore stay valid, and is reset
// only once the previous box is gone.
class CustMsgBox : public GuiTest {
protected:
  CUSTMSGBOX_PARA Para = {};
  QPointer<DIALOG_CustMsgBox> pBox;

  void Open() {
    pBox = new DIALOG_CustMsgBox(nullptr, &Para);
  }
  void Activate() {
    pBox->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pBox));
  }
  // Calls the timer's slot directly, so no real time has to pass. The loop ends early if the box
  // is gone.
  void Tick(int n) {
    for (int i = 0; i < n && pBox; i++) {
      QMetaObject::invokeMethod(pBox, "_SlotOnTimer");
    }
  }
  bool Gone() {
    // The deletion after closing is left to the event loop, so pBox turns null only once events
    // have run.
    guitest::settle();
    return pBox.isNull();
  }
};

TEST_F(CustMsgBox, OutcomesOfTheWaysToClose) {
  enum Way { Button0, Button1, Escape, CloseButton };
  // A button gives its index and no cancel flag; Escape and the close button give DefaultResult,
  // here 5, and set the flag.
  struct {
    Way      How;
    uint32_t Result;
    uint32_t Cancelled;
  } aCase[] = {{Button0, 0, 0}, {Button1, 1, 0}, {Escape, 5, 1}, {CloseButton, 5, 1}};
  for (const auto& c : aCase) {
    Para = {};
    Para.sTitle = "Question";
    Para.sText = "Continue?";
    Para.sBtn0 = "OK";
    Para.sBtn1 = "Cancel";
    Para.sCheckBox = "Do not ask again";
    Para.DefaultResult = 5;
    // 77 is none of the expected outputs, so a field the box fails to write is noticed. Result and
    // Cancelled are already preset when Open returns.
    Para.Result = Para.Cancelled = Para.CheckStateOut = 77;
    Open();
    EXPECT_EQ(5u, Para.Result);
    EXPECT_EQ(0u, Para.Cancelled);
    Activate();
    // Ticked in each case, because the check state must be reported for cancelled boxes as well.
    QTest::mouseClick(pBox->GetCheckBox(), Qt::LeftButton);
    switch (c.How) {
    case Button0:     QTest::mouseClick(pBox->GetButton(0), Qt::LeftButton); break;
    case Button1:     QTest::mouseClick(pBox->GetButton(1), Qt::LeftButton); break;
    case Escape:      QTest::keyClick(pBox, Qt::Key_Escape); break;
    case CloseButton: pBox->close(); break;
    }
    EXPECT_TRUE(Gone()) << c.How;
    EXPECT_EQ(c.Result, Para.Result) << c.How;
    EXPECT_EQ(c.Cancelled, Para.Cancelled) << c.How;
    EXPECT_EQ(1u, Para.CheckStateOut) << c.How;
  }
}

TEST_F(CustMsgBox, ExecReturnsTheAnswerOfTheUser) {
  Para.sTitle = "Erase";
  Para.sText = "Erase the whole chip?";
  Para.sBtn0 = "Yes";
  Para.sBtn1 = "No";
  // The box starts ticked and is not touched, so the same state must come back.
  Para.CheckState = 1;
  Para.sCheckBox = "Remember";
  // Must exist before exec(), which blocks until the box is answered.
  guitest::ModalAnswerer Answer(guitest::ModalAnswerer::ClickButton(QStringLiteral("No")),
                                guitest::ModalAnswerer::ByTitle(QStringLiteral("Erase")));
  Open();
  pBox->exec();
  EXPECT_TRUE(Answer.answered());
  EXPECT_TRUE(Gone());
  // The answer is read from Para, since the box no longer exists at this point.
  EXPECT_EQ(1u, Para.Result);
  EXPECT_EQ(0u, Para.Cancelled);
  EXPECT_EQ(1u, Para.CheckStateOut);
}

TEST_F(CustMsgBox, CountDownTitleAndAutomaticClose) {
  Para.sTitle = "T";
  Para.sText = "Going on";
  // At 10 ms a tick this lasts 250 ticks: 1 leaves 2490, 51 leave 1990, 249 leave 10 with the box
  // still open, and the 250th closes it.
  Para.TimeoutMs = 2500;
  Para.DefaultResult = 1;
  Open();
  ASSERT_NE(nullptr, pBox->GetTimer());
  EXPECT_TRUE(pBox->GetTimer()->isActive());
  EXPECT_EQ(10, pBox->GetTimer()->interval());
  Tick(1);
  // The seconds are rounded up: 2490 ms shows 3, and 1990 ms shows 2.
  EXPECT_EQ(QStringLiteral("T (closing in 3 seconds)"), pBox->windowTitle());
  EXPECT_EQ(2490, Para.TimeoutMs);
  Tick(50);
  EXPECT_EQ(QStringLiteral("T (closing in 2 seconds)"), pBox->windowTitle());
  // The minimum width follows the title including its count-down text, plus 150.
  EXPECT_EQ(QFontMetrics(pBox->font()).horizontalAdvance(pBox->windowTitle()) + 150, pBox->minimumWidth());
  Tick(198);
  ASSERT_FALSE(pBox.isNull());
  EXPECT_EQ(10, Para.TimeoutMs);
  Tick(1);
  EXPECT_EQ(0, Para.TimeoutMs);
  EXPECT_TRUE(Gone());
  // Running out of time gives DefaultResult without the cancel flag, unlike Escape.
  EXPECT_EQ(1u, Para.Result);
  EXPECT_EQ(0u, Para.Cancelled);
}

TEST_F(CustMsgBox, NoTimeoutMeansNoTimer) {
  // Zero and negative times both mean that the box waits for the user.
  for (int32_t Timeout : {0, -100}) {
    Para = {};
    Para.sTitle = "T";
    Para.TimeoutMs = Timeout;
    Open();
    EXPECT_EQ(nullptr, pBox->GetTimer());
    EXPECT_EQ(QStringLiteral("T"), pBox->windowTitle());
    pBox->close();
    EXPECT_TRUE(Gone());
    EXPECT_EQ(1u, Para.Cancelled);
  }
}

TEST_F(CustMsgBox, TextIsShownAsTextWithLinks) {
  Para.sTitle = "Info";
  Para.sText = "a<b";
  Open();
  QTextDocument Doc;
  // The label holds rich text, where a bare '<' could start a tag. Rendering it back to plain text
  // shows that the message was escaped.
  Doc.setHtml(pBox->GetTextLabel()->text());
  EXPECT_EQ(QStringLiteral("a<b"), Doc.toPlainText());
  EXPECT_EQ(Qt::RichText, pBox->GetTextLabel()->textFormat());
  pBox->close();
  Gone();

  Para = {};
  Para.sTitle = "Info";
  Para.sText = "https://x.example/ is the manual";
  Open();
  QLabel* pLabel = pBox->GetTextLabel();
  EXPECT_TRUE(pLabel->textInteractionFlags() & Qt::LinksAccessibleByMouse);
  EXPECT_TRUE(pLabel->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
  // Links react to the mouse although the text is not selectable, as TextSelectable is 0 after the
  // reset.
  EXPECT_FALSE(pLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
  Activate();
  // The text is a single line starting with the address, so a point 4 pixels from the left at half
  // height hits the link.
  QPoint FirstCharacters(pLabel->contentsRect().left() + 4, pLabel->height() / 2);
  QTest::mouseClick(pLabel, Qt::LeftButton, {}, FirstCharacters);
  ASSERT_TRUE(guitest::tryUntil([] { return !guitest::openedUrls().empty(); }));
  EXPECT_EQ(QUrl(QStringLiteral("https://x.example/")), guitest::openedUrls()[0]);
}

TEST_F(CustMsgBox, IconsAndTheirColumn) {
  for (uint32_t Icon : {0x000u, 0x100u, 0x200u, 0x300u, 0x400u, 0x500u}) {
    Para = {};
    Para.sTitle = "Icon";
    Para.sText = "text";
    Para.Icon = Icon;
    Para.TextSelectable = 1;
    Open();
    // Only the four values from 0x100 to 0x400 have an icon; 0 and 0x500 show none.
    bool Shown = Icon >= 0x100 && Icon <= 0x400;
    QGridLayout* pGrid = qobject_cast<QGridLayout*>(pBox->layout());
    ASSERT_NE(nullptr, pGrid);
    // The text stays in column 1 even when column 0 is empty.
    EXPECT_EQ(pBox->GetTextLabel(), pGrid->itemAtPosition(0, 1)->widget()) << Icon;
    EXPECT_EQ(Shown, pGrid->itemAtPosition(0, 0) != nullptr) << Icon;
    EXPECT_EQ(Shown, pBox->GetIconLabel() != nullptr) << Icon;
    if (Shown) {
      QPixmap Pixmap = pBox->GetIconLabel()->pixmap();
      EXPECT_FALSE(Pixmap.isNull()) << Icon;
      EXPECT_LE(Pixmap.width(), 64);
    }
    EXPECT_TRUE(pBox->GetTextLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    pBox->close();
    EXPECT_TRUE(Gone());
  }
}

TEST_F(CustMsgBox, CtrlCCopiesTheWholeBox) {
  Para.sTitle = "Question";
  Para.sText = "Continue?";
  Para.sBtn0 = "OK";
  Para.sBtn1 = "Cancel";
  Open();
  Activate();
  QTest::keyClick(pBox, Qt::Key_C, Qt::ControlModifier);
  QString Dashes(27, QLatin1Char('-'));
  QString Crlf = QStringLiteral("\r\n");
  // Rules of 27 dashes separate title, text and buttons. Each caption is followed by three blanks,
  // the last one too, and the copy ends with a line break.
  QString Expected = Dashes + Crlf + "Question" + Crlf + Dashes + Crlf + "Continue?" + Crlf + Dashes + Crlf +
                     "OK   Cancel   " + Crlf + Dashes + Crlf;
  EXPECT_EQ(Expected, guitest::clipboardText());
}

TEST_F(CustMsgBox, CtrlCWithoutButtonsAndWithALongText) {
  // Para keeps only the pointer to these characters, so the string must outlive the box.
  std::string Long(3000, 'z');
  Para.sTitle = "T";
  Para.sText = Long.c_str();
  Open();
  Activate();
  QTest::keyClick(pBox, Qt::Key_C, Qt::ControlModifier);
  QString Copied = guitest::clipboardText();
  // The copy is cut at 2047 characters. Two rules and the title with their line breaks take 29 + 3
  // + 29 = 61, which leaves 1986 of the 3000 letters.
  EXPECT_EQ(2047, Copied.size());
  EXPECT_TRUE(Copied.startsWith(QString(27, QLatin1Char('-')) + QStringLiteral("\r\nT\r\n")));
  pBox->close();
  Gone();
  Para = {};
  Para.sTitle = "T";
  Para.sText = "x";
  Open();
  Activate();
  QTest::keyClick(pBox, Qt::Key_C, Qt::ControlModifier);
  QString Dashes(27, QLatin1Char('-'));
  // Without buttons, their line and its closing rule are left out.
  EXPECT_EQ(Dashes + "\r\nT\r\n" + Dashes + "\r\nx\r\n" + Dashes + "\r\n", guitest::clipboardText());
}

TEST_F(CustMsgBox, WindowSettings) {
  std::string LongTitle(300, 't');
  Para.sTitle = LongTitle.c_str();
  Para.sText = "x";
  Open();
  EXPECT_TRUE(pBox->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_TRUE(pBox->isModal());
  EXPECT_TRUE(pBox->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(pBox->windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_TRUE(pBox->isVisible());
  // The title of 300 characters is cut to 255, and the minimum width is measured on the cut title.
  EXPECT_EQ(255, pBox->windowTitle().size());
  EXPECT_EQ(QFontMetrics(pBox->font()).horizontalAdvance(pBox->windowTitle()) + 150, pBox->minimumWidth());
}

TEST_F(CustMsgBox, ShortOfMemoryShowsTheNotice) {
  Para.sTitle = "T";
  Para.sText = "never shown";
  // Allocations fail only while the box is being built; the switch is reset before the test goes
  // on.
  SYS_TEST_FailAllocations(1);
  Open();
  SYS_TEST_FailAllocations(0);
  QTextDocument Doc;
  Doc.setHtml(pBox->GetTextLabel()->text());
  // The notice is in angle brackets and would vanish as an unknown tag if it were not escaped like
  // other text.
  EXPECT_EQ(QStringLiteral("<Insufficient memory for message box>"), Doc.toPlainText());
  pBox->close();
  EXPECT_TRUE(Gone());
}

}  // namespace
