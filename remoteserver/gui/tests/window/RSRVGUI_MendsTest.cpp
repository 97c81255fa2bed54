/*
 * What a user cannot see coming, on the real window: a client's odd
 * firmware command raises a warning that waits for nobody (one box at a
 * time, the next warning as a log line, the same client answered, the
 * window closes while the box is open), and a status change that does not
 * wait behind an open box.
 */
#include <QApplication>
#include <QLabel>
#include <QTextDocumentFragment>

#include <atomic>

#include "CustTextView.h"
#include "DIALOG_CustMsgBox.h"
#include "RSRVGUI.h"
#include "RSRVGUI_Bench.h"

namespace {

const char _sReadMem[] = "f5010000002004000000";  /* 4 bytes of the simulated RAM: a reply of 5 */
const char _sWarningTitle[] = "Zelvo Remote Server V9.64 Warning";

class RsrvGuiMends : public RsrvGuiTest {
protected:
  int NumBoxesOnScreen() const {
    int n = 0;
    for (QWidget* p : QApplication::topLevelWidgets()) {
      n += qobject_cast<DIALOG_CustMsgBox*>(p) != nullptr && p->isVisible() ? 1 : 0;
    }
    return n;
  }
};

std::string BoxText(QWidget* p) {
  DIALOG_CustMsgBox* pBox = qobject_cast<DIALOG_CustMsgBox*>(p);
  return pBox != nullptr ? QTextDocumentFragment::fromHtml(pBox->GetTextLabel()->text()).toPlainText().toStdString()
                         : "";
}

}  // namespace

TEST_F(RsrvGuiMends, AClientsWarningNeverWaitsForTheUser) {
  int Port = FreePort();
  Start({"-Port", std::to_string(Port)});
  ASSERT_TRUE(WaitStatus("Waiting for client connection"));
  TestPeer Clients;
  ASSERT_TRUE(StartPeer(&Clients, {"lan", std::to_string(Port)}));
  ASSERT_EQ("connected 0", Ask(&Clients, "connect a"));

  bool        Acted = false;
  std::string Text;
  guitest::ModalAnswerer Answer(
      [&](QWidget* pBox) {
        Acted = true;
        Text  = BoxText(pBox);
        /* The same client goes on while its warning is open. */
        EXPECT_EQ(0u, Ask(&Clients, std::string("wr a ") + _sReadMem + " 5").find("reply ")) << "answered";
        /* A second client's warning becomes a line of the log. */
        EXPECT_EQ("connected 0", Ask(&Clients, "connect b"));
        EXPECT_EQ("ok", Ask(&Clients, "write b 00"));
        EXPECT_TRUE(guitest::tryUntil([&] {
          return LogView().find("WARNING: Unknown EMU command #0 received.") != std::string::npos;
        })) << LogView();
        EXPECT_EQ(1, NumBoxesOnScreen());
        /* Closing the window while the box is open ends everything. */
        m_pWindow->close();
      },
      guitest::ModalAnswerer::ByTitle(_sWarningTitle));
  EXPECT_EQ("ok", Ask(&Clients, "write a 00"));
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  EXPECT_TRUE(Acted);
  EXPECT_EQ("Unknown EMU command #0 received. Discontinuing parsing of communication.", Text);
  guitest::settle();
  EXPECT_FALSE(m_pWindow->isVisible());
  EXPECT_TRUE(RSRV_HasEnded());
  EXPECT_EQ(0, NumBoxesOnScreen());
  std::string Trace = this->Trace();
  EXPECT_LT(Trace.rfind("\"VEZOREVI_Open\""), Trace.rfind("\"VEZOREVI_Close\"")) << "the probe is closed";
  Ask(&Clients, "quit", 500);
}

TEST_F(RsrvGuiMends, AStatusChangeDoesNotWaitBehindAnOpenBox) {
  Start({"-Port", std::to_string(FreePort())});
  ASSERT_TRUE(WaitStatus("Waiting for client connection"));
  std::atomic<int> Answer{-2};
  guitest::TestThread Asker([&] { Answer.store(GUI_MessageBox("Continue?", "Note", "OK", 1024, 7)); });
  bool Returned = false;
  guitest::ModalAnswerer Box(
      [&](QWidget* p) {
        guitest::TestThread Status([] {
          RSRV_SetStatus(RSRV_STATUS_CLIENT);
          GUI_Lock();
          GUI_Unlock();
          RSRV_SetStatus(RSRV_STATUS_PROBE_OPEN);
        });
        Returned = Status.Wait(5000);  /* no events: the box stays open meanwhile */
        EXPECT_EQ(-2, Answer.load()) << "the box is still open";
        guitest::clickButtonByText(p, "OK");
      },
      guitest::ModalAnswerer::ByTitle("Zelvo Remote Server V9.64 Note"));
  ASSERT_TRUE(Asker.Join());
  EXPECT_TRUE(Box.answered());
  EXPECT_TRUE(Returned) << "RSRV_SetStatus returned before the box was answered";
  EXPECT_EQ(0, Answer.load());
}
