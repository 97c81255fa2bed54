/*
 * Clients that go away: their objects are closed and deleted and the
 * open-object list keeps no entry of them.
 */
#include "GUISRVGUI_TestBench.h"

using namespace guitest;

// Checks that the server closes a client's objects when the client disconnects or sends a type
// that ends the connection. Each test has windows made, keeps QPointers to them, ends the
// connection and polls until the QPointers are null, which shows that the objects are deleted and
// not just hidden. The open-object list must then count 0.
TEST_F(GuiSrvTest, GoneBoxCloses) {
  TestClient* c = Connect();
  c->Send("0;Title;T;Text;x;Button0;OK;");
  QPointer<DIALOG_MsgBox> Box(WaitFor<DIALOG_MsgBox>());
  ASSERT_FALSE(Box.isNull());
  c->Disconnect();
  EXPECT_TRUE(tryUntil([&] { return Box.isNull(); }, 10000));
  EXPECT_TRUE(tryUntil([&] { return GUISRV_GetNumConnections() == 0; }, 10000));
  EXPECT_EQ(m_pMain->GetNumOpen(), 0);
}

TEST_F(GuiSrvTest, GoneByUnknownTypeClosesItsObjects) {
  ExpectWarnings NoTray({"systemTrayWindowChanged"});  // the offscreen platform has no tray
  TestClient* c = Connect();
  c->Send("3;Action;Create;Title;Flash;");
  EXPECT_EQ(c->Reply(), "0;");
  c->Send("9;Action;Create;Icon;Default;");
  EXPECT_EQ(c->Reply(), "0;");
  QPointer<DIALOG_FlashProg> Win(WaitFor<DIALOG_FlashProg>());
  QPointer<TrayIcon> Tray(m_pMain->findChild<TrayIcon*>());
  ASSERT_FALSE(Win.isNull());
  ASSERT_FALSE(Tray.isNull());
  EXPECT_EQ(m_pMain->GetNumOpen(), 2);
  c->Send("12;");
  // No answer is expected: Reply() returns an empty string as soon as it sees the connection
  // closed.
  EXPECT_EQ(c->Reply(), "");
  EXPECT_TRUE(c->Closed);
  EXPECT_TRUE(tryUntil([&] { return Win.isNull() && Tray.isNull(); }, 10000));
  EXPECT_EQ(m_pMain->GetNumOpen(), 0);
}

TEST_F(GuiSrvTest, FortyObjectsGrowTheListAndAllClose) {
  std::vector<TestClient*> Clients = {Connect(), Connect()};
  for (int i = 0; i < 40; i++) {
    // Even numbers go to the first client and odd ones to the second, 20 windows each, so 20
    // remain after the first disconnect.
    TestClient* c = Clients[i % 2];
    c->Send("3;Action;Create;Title;Window " + std::to_string(i) + ";");
    ASSERT_EQ(c->Reply(), "0;");
  }
  EXPECT_EQ(m_pMain->GetNumOpen(), 40);
  EXPECT_EQ(m_pMain->GetOpenListSize(), 64);
  // Collected while the entries are still filled; closing clears them, and the QPointers then tell
  // when the objects are deleted.
  std::vector<QPointer<QObject>> Objects;
  for (int i = 0; i < m_pMain->GetOpenListSize(); i++) {
    if (m_pMain->GetOpenObject(i) != nullptr) {
      Objects.push_back(m_pMain->GetOpenObject(i));
    }
  }
  ASSERT_EQ(Objects.size(), 40u);
  Clients[0]->Disconnect();
  EXPECT_TRUE(tryUntil([&] { return m_pMain->GetNumOpen() == 20; }, 10000));
  Clients[1]->Send("12;");
  EXPECT_TRUE(tryUntil([&] { return m_pMain->GetNumOpen() == 0; }, 10000));
  EXPECT_TRUE(tryUntil([&] {
    for (auto& p : Objects) {
      if (!p.isNull()) {
        return false;
      }
    }
    return true;
  }));
  EXPECT_EQ(m_pMain->GetOpenListSize(), 64) << "entries keep their places; the list does not shrink";
}
