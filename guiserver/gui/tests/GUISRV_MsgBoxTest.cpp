/*
 * The message box as a client sees it: keep-alives while it is open, the
 * button, check box and time-out results, the copy text, its links.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "GUISRVGUI_TestBench.h"
#include "QTUTIL.h"

using namespace guitest;

// Each test sends a type 0 request, works the box that opens and checks the one reply, which
// carries the index of the button that ended it. Until then the client receives keep-alives,
// counted in KeepAlives. The time-out test calls the box's timer slot itself instead of waiting,
// and the link test reads the recorded list of opened URLs.
TEST_F(GuiSrvTest, MsgBoxKeepAlivesAndButton0) {
  TestClient* c = Connect();
  c->Send("0;Title;Check;Text;Hello there;Button0;OK;");
  DIALOG_MsgBox* pBox = WaitFor<DIALOG_MsgBox>();
  ASSERT_NE(pBox, nullptr);
  EXPECT_EQ(pBox->windowTitle(), "Check");
  // Starts the count afresh, so that what arrived while the box was opening does not distort it.
  c->KeepAlives = 0;
  Run(2500);  // the keep-alives are the passing of time itself
  EXPECT_FALSE(c->HasReply());
  // Five keep-alives in 2500 ms would be one every 500 ms; one more or less is accepted for
  // timing.
  EXPECT_GE(c->KeepAlives, 4);
  EXPECT_LE(c->KeepAlives, 6);
  ASSERT_NE(clickButtonByText(pBox, "OK"), nullptr);
  EXPECT_EQ(c->Reply(), "0;Button;0;");
  EXPECT_TRUE(tryUntil([&] { return m_pMain->GetNumOpen() == 0; }));
}

TEST_F(GuiSrvTest, MsgBoxQuestionFocusAndEscape) {
  TestClient* c = Connect();
  // With Flags 0x201 the box is expected to show the question icon and to put the focus on the
  // second button.
  c->Send("0;Title;Q;Text;Go on?;Flags;0x201;Button0;Yes;Button1;No;");
  DIALOG_MsgBox* pBox = WaitFor<DIALOG_MsgBox>();
  ASSERT_NE(pBox, nullptr);
  QPixmap Want;
  // Fetches the icon from the box's own style and fits it to the same 64 x 64, so that the two
  // images can be compared pixel by pixel.
  ASSERT_EQ(QTUTIL_GetFittingPixmap(pBox->style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, pBox), &Want, 64, 64), 0);
  bool Found = false;
  for (QLabel* p : pBox->findChildren<QLabel*>()) {
    if (!p->pixmap().isNull()) {
      Found = (p->pixmap().toImage() == Want.toImage());
    }
  }
  EXPECT_TRUE(Found) << "the question icon";
  QPushButton* pNo = findChildByText<QPushButton>(pBox, "No");
  ASSERT_NE(pNo, nullptr);
  EXPECT_EQ(pBox->focusWidget(), pNo);
  pBox->activateWindow();
  QTest::keyClick(pBox, Qt::Key_Escape);
  EXPECT_EQ(c->Reply(), "0;Button;1;");
}

TEST_F(GuiSrvTest, MsgBoxCheckBoxState) {
  TestClient* c = Connect();
  c->Send("0;Title;T;Text;x;CheckBox;Do not ask again;IsChecked;1;Button0;OK;");
  DIALOG_MsgBox* pBox = WaitFor<DIALOG_MsgBox>();
  ASSERT_NE(pBox, nullptr);
  QCheckBox* pCheck = pBox->findChild<QCheckBox*>();
  ASSERT_NE(pCheck, nullptr);
  EXPECT_TRUE(pCheck->isChecked());
  QTest::mouseClick(pCheck, Qt::LeftButton);
  EXPECT_FALSE(pCheck->isChecked());
  clickButtonByText(pBox, "OK");
  // IsChecked is part of the reply because the request had a check box; the other boxes here
  // answer with the button alone.
  EXPECT_EQ(c->Reply(), "0;Button;0;IsChecked;0;");
}

TEST_F(GuiSrvTest, MsgBoxTimeOutCountsDown) {
  TestClient* c = Connect();
  c->Send("0;Title;Flashing;Text;Wait;Button0;OK;Button1;Cancel;TimeoutMS;2500;CloseBtn;1;");
  DIALOG_MsgBox* pBox = WaitFor<DIALOG_MsgBox>();
  ASSERT_NE(pBox, nullptr);
  QTimer* pTimer = pBox->findChild<QTimer*>();
  ASSERT_NE(pTimer, nullptr);
  pTimer->stop();  // the test drives the ticks
  QPointer<DIALOG_MsgBox> Box(pBox);
  QStringList Titles;
  // The limit of 300 ticks ends the test if the box does not close. The QPointer is checked before
  // each tick, as pBox would dangle once the box is deleted.
  for (int i = 0; i < 300 && !Box.isNull() && Box->isVisible(); i++) {
    // The slot is found by name at run time, so renaming it still compiles but breaks this test.
    QMetaObject::invokeMethod(pBox, "_SlotOnTimer");
    if (Titles.isEmpty() || Titles.last() != pBox->windowTitle()) {
      Titles << pBox->windowTitle();
    }
  }
  // A started second counts as a whole one: 2500 ms begins at 3 seconds. Repeated titles were
  // skipped above, which leaves one entry per change.
  EXPECT_EQ(Titles, QStringList({"Flashing (closing in 3 seconds)", "Flashing (closing in 2 seconds)",
                                 "Flashing (closing in 1 seconds)", "Flashing (closing now)"}));
  EXPECT_EQ(c->Reply(), "0;Button;1;");
}

TEST_F(GuiSrvTest, MsgBoxCopyText) {
  TestClient* c = Connect();
  c->Send("0;Title;Copy me;Text;Line one\nLine two;Button0;Yes;Button1;No;");
  DIALOG_MsgBox* pBox = WaitFor<DIALOG_MsgBox>();
  ASSERT_NE(pBox, nullptr);
  pBox->activateWindow();
  QTest::keyClick(pBox, Qt::Key_C, Qt::ControlModifier);
  const char* sLine = "---------------------------\r\n";
  // The line break inside the text stays a plain \n, while the lines of the frame end in \r\n.
  // Each button name is followed by three spaces.
  EXPECT_EQ(clipboardText(), QString::fromLatin1(sLine) + "Copy me\r\n" + sLine + "Line one\nLine two\r\n" + sLine +
                                 "Yes   No   \r\n" + sLine);
  clickButtonByText(pBox, "Yes");
  EXPECT_EQ(c->Reply(), "0;Button;0;");
}

TEST_F(GuiSrvTest, MsgBoxLinksOpenOnlyWebPages) {
  TestClient* c = Connect();
  c->Send("0;Title;T;Text;See http://www.example.com/help for help;Button0;OK;");
  DIALOG_MsgBox* pBox = WaitFor<DIALOG_MsgBox>();
  ASSERT_NE(pBox, nullptr);
  QLabel* pText = nullptr;
  for (QLabel* p : pBox->findChildren<QLabel*>()) {
    // The request held plain text; the label is recognised by the link markup the box has made of
    // the address.
    if (p->text().contains("href")) {
      pText = p;
    }
  }
  ASSERT_NE(pText, nullptr);
  // If this were on, QLabel would open links itself and not emit linkActivated, so the box could
  // not choose among them.
  EXPECT_FALSE(pText->openExternalLinks());
  emit pText->linkActivated("file:///etc/passwd");
  emit pText->linkActivated("/bin/sh");
  emit pText->linkActivated("http://www.example.com/help");
  settle();
  std::vector<QUrl> Urls = openedUrls();
  ASSERT_EQ(Urls.size(), 1u);
  EXPECT_EQ(Urls[0].toString(), "http://www.example.com/help");
  clickButtonByText(pBox, "OK");
  EXPECT_EQ(c->Reply(), "0;Button;0;");
}

TEST_F(GuiSrvTest, SeventeenBoxesAtOnce) {
  std::vector<TestClient*> Clients;
  for (int i = 0; i < 17; i++) {
    // All clients are connected before the first box is requested, so the 17 requests follow each
    // other closely.
    Clients.push_back(Connect());
  }
  for (int i = 0; i < 17; i++) {
    Clients[i]->Send("0;Title;Box " + std::to_string(i) + ";Text;x;Button0;OK;");
  }
  ASSERT_NE(WaitFor<DIALOG_MsgBox>(17), nullptr);
  EXPECT_EQ(CountVisible<DIALOG_MsgBox>(), 17);
  EXPECT_EQ(m_pMain->GetNumOpen(), 17);
  for (TestClient* c : Clients) {
    // Every open box must keep its own client supplied, so one box cannot hold up the others.
    EXPECT_TRUE(tryUntil([&] { c->HasReply(); return c->KeepAlives > 0; }, 10000));
  }
}
