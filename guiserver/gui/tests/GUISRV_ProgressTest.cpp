/*
 * The flash progress window, the firmware-update window, the notification
 * and the tray icon, driven by their clients' actions.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CustProgBar.h"
#include "GUISRVGUI_TestBench.h"

using namespace guitest;

// Drives windows that live across several requests: Create, Update and Close each get a reply of
// their own while the window or tray icon stays. The notification is different, as its single
// request is answered when it ends. After a window is told to close, the tests watch it through a
// QPointer taken beforehand, because the plain pointer may dangle by then.
TEST_F(GuiSrvTest, FlashProgStepsTimesAndSize) {
  TestClient* c = Connect();
  c->Send("3;Action;Update;ProgBarStateProg;50;");
  EXPECT_EQ(c->Reply(), "0;");  // no window yet: nothing happens
  EXPECT_EQ(CountVisible<DIALOG_FlashProg>(), 0);
  c->Send("3;Action;Create;Title;Flash;HideStepErase;1;");
  EXPECT_EQ(c->Reply(), "0;");
  DIALOG_FlashProg* pWin = WaitFor<DIALOG_FlashProg>();
  ASSERT_NE(pWin, nullptr);
  int Shown = 0;
  for (int i = 0; i < 4; i++) {
    // A child counts as visible only when its window is shown too, which is why WaitFor has to
    // come first.
    Shown += pWin->GetBar(i)->isVisible() ? 1 : 0;
  }
  EXPECT_EQ(Shown, 3);
  EXPECT_FALSE(pWin->GetBar(GUISRV_STEP_ERASE)->isVisible());
  EXPECT_EQ(pWin->GetName(GUISRV_STEP_PROG)->text(), "Program");
  c->Send("3;Action;Update;Title;Flash;ProgBarStateProg;50;TimeMSProg;1234;TimeMSSum;1234;");
  EXPECT_EQ(c->Reply(), "0;");
  EXPECT_EQ(pWin->GetBar(GUISRV_STEP_PROG)->value(), 50);
  // Milliseconds are shown as seconds with three decimals: 1234 gives 1.234s.
  EXPECT_EQ(pWin->GetTime(GUISRV_STEP_PROG)->text(), "1.234s");
  int Width = pWin->width();
  // A title of 80 wide letters forces the window to grow; the short one sent next must leave the
  // width as it is.
  c->Send("3;Action;Update;Title;" + std::string(80, 'W') + ";");
  EXPECT_EQ(c->Reply(), "0;");
  EXPECT_GT(pWin->width(), Width);
  int Wide = pWin->width();
  c->Send("3;Action;Update;Title;x;");
  EXPECT_EQ(c->Reply(), "0;");
  EXPECT_EQ(pWin->width(), Wide) << "never shrinks";
  EXPECT_FALSE(pWin->close()) << "the user cannot close it";
  EXPECT_TRUE(pWin->isVisible());
  c->Send("3;Action;Click;");
  EXPECT_EQ(c->Reply(), "0;");  // no action of this type: nothing changes
  EXPECT_TRUE(pWin->isVisible());
  QPointer<DIALOG_FlashProg> Win(pWin);
  c->Send("3;Action;Close;");
  EXPECT_EQ(c->Reply(), "0;");
  // The reply may arrive before the window is destroyed, so its end is waited for.
  EXPECT_TRUE(tryUntil([&] { return Win.isNull(); }));
  EXPECT_EQ(m_pMain->GetNumOpen(), 0);
}

TEST_F(GuiSrvTest, FWUpdateCloseWaitsForItsButton) {
  TestClient* c = Connect();
  // The button starts disabled, so its enabled state further down can only come from the Close
  // request.
  c->Send("4;Action;Create;Title;Update;Log;Updating...\n;Button0;OK;Button0Enabled;0;ProgBarMax;100;ProgBarVal;30;ProgBarPcnt;30;");
  EXPECT_EQ(c->Reply(), "0;IsChecked;0;");
  DIALOG_FWUpdate* pWin = WaitFor<DIALOG_FWUpdate>();
  ASSERT_NE(pWin, nullptr);
  EXPECT_FALSE(pWin->GetButton0()->isEnabled());
  EXPECT_NE(findChildByText<QLabel>(pWin, "30%"), nullptr);
  // After a failure the window stays for the user to read: the reply to Close is held back until
  // the button is pressed.
  c->Send("4;Action;Close;IsSuccess;0;");
  ASSERT_TRUE(tryUntil([&] { return pWin->IsWaitingForButton(); }));
  EXPECT_TRUE(pWin->GetButton0()->isEnabled());
  c->KeepAlives = 0;
  // Two keep-alives after the reset show that the client is still being served while its reply is
  // pending.
  EXPECT_TRUE(tryUntil([&] { c->HasReply(); return c->KeepAlives >= 2; }, 10000)) << "the request stays open";
  EXPECT_FALSE(c->HasReply());
  QPointer<DIALOG_FWUpdate> Win(pWin);
  QTest::mouseClick(pWin->GetButton0(), Qt::LeftButton);
  EXPECT_EQ(c->Reply(), "0;IsChecked;0;");
  EXPECT_TRUE(tryUntil([&] { return Win.isNull(); }));
}

TEST_F(GuiSrvTest, FWUpdateSuccessClosesAtOnce) {
  TestClient* c = Connect();
  c->Send("4;Action;Create;Title;Update;CheckBox;Restart;IsChecked;1;Button0;OK;Button0Enabled;1;");
  // Replies of this window carry the check box state, here the 1 that Create asked for.
  EXPECT_EQ(c->Reply(), "0;IsChecked;1;");
  DIALOG_FWUpdate* pWin = WaitFor<DIALOG_FWUpdate>();
  ASSERT_NE(pWin, nullptr);
  QPointer<DIALOG_FWUpdate> Win(pWin);
  // With success there is nothing to confirm, so the reply and the end of the window need no
  // click.
  c->Send("4;Action;Close;IsSuccess;1;");
  EXPECT_EQ(c->Reply(), "0;IsChecked;1;");
  EXPECT_TRUE(tryUntil([&] { return Win.isNull(); }));
}

TEST_F(GuiSrvTest, FWUpdateWaitEndsWhenItsClientGoes) {
  TestClient* c = Connect();
  c->Send("4;Action;Create;Title;Update;Button0;OK;");
  EXPECT_EQ(c->Reply(), "0;IsChecked;0;");
  DIALOG_FWUpdate* pWin = WaitFor<DIALOG_FWUpdate>();
  ASSERT_NE(pWin, nullptr);
  QPointer<DIALOG_FWUpdate> Win(pWin);
  c->Send("4;Action;Close;IsSuccess;0;");
  ASSERT_TRUE(tryUntil([&] { return pWin->IsWaitingForButton(); }));
  // The pending Close must not block the GUI: a second client's box has to open in the meantime.
  TestClient* d = Connect();  // another client is served meanwhile
  d->Send("0;Title;Other;Text;x;Button0;OK;");
  DIALOG_MsgBox* pBox = WaitFor<DIALOG_MsgBox>();
  ASSERT_NE(pBox, nullptr);
  c->Disconnect();
  EXPECT_TRUE(tryUntil([&] { return Win.isNull(); }, 10000)) << "the window goes with its client";
  // The other client's box must survive the disconnect and still answer.
  clickButtonByText(pBox, "OK");
  EXPECT_EQ(d->Reply(), "0;Button;0;");
}

TEST_F(GuiSrvTest, NotificationTimeOutAndCloseButton) {
  TestClient* c = Connect();
  c->Send("8;Title;Done;Text;Flash programmed;AddInfo;1.2 s;TimeoutMS;3000;");
  DIALOG_PopUpNotif* pNote = WaitFor<DIALOG_PopUpNotif>();
  ASSERT_NE(pNote, nullptr);
  QPointer<DIALOG_PopUpNotif> Old(pNote);
  EXPECT_TRUE(pNote->GetTimer()->isActive());
  EXPECT_EQ(pNote->GetTimer()->interval(), 3000);
  EXPECT_LE(pNote->width(), 210);
  QRect Avail = pNote->screen()->availableGeometry();
  // QRect::right() is x + width - 1, hence the 1; the 10 is the gap to the edge. With x 0 and a
  // width of 800 the last pixel column is 799 and the notification ends at 789.
  EXPECT_EQ(pNote->frameGeometry().right(), Avail.x() + Avail.width() - 1 - 10);
  EXPECT_EQ(pNote->frameGeometry().bottom(), Avail.y() + Avail.height() - 1 - 10);
  // Stopping the timer and calling its slot by name saves the three seconds and rules out a second
  // tick.
  pNote->GetTimer()->stop();
  QMetaObject::invokeMethod(pNote, "_SlotOnTimer");  // the time-out: fades out (at once here), then closes
  EXPECT_EQ(c->Reply(), "0;CloseBtnClicked;0;");

  // A time-out of -1 leaves the timer stopped, so the notification waits for its close button.
  c->Send("8;Title;Done;Text;x;TimeoutMS;-1;");
  ASSERT_TRUE(tryUntil([&] { return Old.isNull(); }));
  pNote = WaitFor<DIALOG_PopUpNotif>();
  ASSERT_NE(pNote, nullptr);
  EXPECT_FALSE(pNote->GetTimer()->isActive());
  pNote->activateWindow();
  QTest::keyClick(pNote, Qt::Key_Escape);
  // Gives the key press time to take effect; checking at once could pass too early.
  settle();
  EXPECT_TRUE(pNote->isVisible()) << "Escape does nothing";
  QTest::mouseClick(pNote->GetCloseButton(), Qt::LeftButton);
  EXPECT_EQ(c->Reply(), "0;CloseBtnClicked;1;");
}

TEST_F(GuiSrvTest, TrayIconPicturesAndPages) {
  ExpectWarnings NoTray({"systemTrayWindowChanged"});  // the offscreen platform has no tray
  TestClient* c = Connect();
  c->Send("9;Action;Create;Icon;default;ToolTip;Zelvo busy;Page;http://www.example.com/status;");
  EXPECT_EQ(c->Reply(), "0;");
  TrayIcon* pTray = m_pMain->findChild<TrayIcon*>();
  ASSERT_NE(pTray, nullptr);
  EXPECT_FALSE(pTray->icon().isNull());
  EXPECT_EQ(pTray->toolTip(), "Zelvo busy");
  // The tray icon counts as an open item just as a window does.
  EXPECT_EQ(m_pMain->GetNumOpen(), 1);
  // Action names are accepted in any case: CLICK here, Click and close below.
  c->Send("9;Action;CLICK;");
  EXPECT_EQ(c->Reply(), "0;");
  settle();
  ASSERT_EQ(openedUrls().size(), 1u);
  EXPECT_EQ(openedUrls()[0].toString(), "http://www.example.com/status");
  for (const char* sPage : {"file:///etc/passwd", "/bin/sh"}) {
    // Forgets the web page opened above, so that an empty list proves nothing was opened for this
    // page.
    clearOpenedUrls();
    // An icon name that is not known leaves the tray icon without a picture instead of failing the
    // request.
    c->Send(std::string("9;Action;Update;Icon;Other;Page;") + sPage + ";");
    EXPECT_EQ(c->Reply(), "0;");
    EXPECT_TRUE(pTray->icon().isNull());
    // The page is stored as it was sent; whether it may be opened is decided at the click.
    EXPECT_STREQ(pTray->GetPage(), sPage);
    c->Send("9;Action;Click;");
    EXPECT_EQ(c->Reply(), "0;");
    // Besides the client's Click action, the user's own click on the icon must refuse the page as
    // well.
    emit pTray->activated(QSystemTrayIcon::Trigger);
    settle();
    EXPECT_TRUE(openedUrls().empty()) << sPage;
  }
  QPointer<TrayIcon> Tray(pTray);
  c->Send("9;Action;close;");
  EXPECT_EQ(c->Reply(), "0;");
  // Checked without waiting: the icon has to be gone by the time the reply is in.
  EXPECT_TRUE(Tray.isNull());
  EXPECT_EQ(m_pMain->GetNumOpen(), 0);
}
