/*
 * The GUI edition's behaviour around the core's operations: the status
 * panel follows monitor commands, runs and halts by itself; the fatal
 * paths of the server show their box where they have one, close the
 * window after the answer or the pause and end the program with the core's
 * exit code (its low byte is the process status); the internal error of the client list ends the program
 * without holding up the panel.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>

#include "CustLineEdit.h"
#include "DIALOG_CustMsgBox.h"
#include "GDB.h"
#include "GDBGUI_TestBench.h"
#include "OUT.h"

namespace {

class GdbGuiOperations : public GdbGuiTest {
protected:
  bool FieldIs(int Index, const std::string& sText) {
    return guitest::tryUntil([&] { return Field(Index) == sText; }, 10000);
  }
  std::string ErrorBox(const char* sText) const { return std::string(PROGINFO_GetFullName()) + " Error: " + sText; }
};

TEST_F(GdbGuiOperations, ThePanelFollowsMonitorCommandsRunsAndHalts) {
  /* a second device the monitor command can name */
  Configure(R"({"devices": [
      {"name": "SIM-CM4F", "core_id": "0x0E0100FF", "family": 14, "ram": ["0x20000000", "0x10000"],
       "banks": [{"name": "Internal Flash", "base": 0, "regions": [[8, "0x4000", 0], [1, "0x20000", "0x20000"]]}]},
      {"name": "SIM-LM3S", "core_id": "0x030000FF", "family": 3, "ram": ["0x20000000", "0x10000"]}]})");
  Open();
  WaitReady();
  RawClient c(Port());
  ASSERT_EQ(c.Request("?"), "S05");
  ASSERT_TRUE(FieldIs(MAINWINDOW_FIELD_DEVICE, "SIM-CM4F (Halted)")) << Field(MAINWINDOW_FIELD_DEVICE);

  EXPECT_EQ(c.Monitor("device SIM-LM3S"), "Selecting device: SIM-LM3S");
  EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_DEVICE, "SIM-LM3S (Halted)")) << Field(MAINWINDOW_FIELD_DEVICE);

  EXPECT_FALSE(m_pWindow->GetCheckBox(3)->isChecked());
  EXPECT_EQ(c.Monitor("VerifyDownload 1"), "VerifyDownload ON");
  EXPECT_TRUE(guitest::tryUntil([this] { return m_pWindow->GetCheckBox(3)->isChecked(); }, 10000));

  /* a command that fails still updates: the switch changed behind the panel's back shows */
  GDBSRV_SetVerifyDownload(0);
  EXPECT_EQ(c.Monitor("NoSuchCommand"), "");
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->GetCheckBox(3)->isChecked(); }, 10000));

  /* the core runs for GDB: CPU state 6, "Executing" (5, "Running", is the monitor's go) */
  ASSERT_TRUE(c.SendRaw("$c#63"));
  EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_DEVICE, "SIM-LM3S (Executing)")) << Field(MAINWINDOW_FIELD_DEVICE);
  ASSERT_TRUE(c.SendRaw("\x03"));
  std::string sStop = c.Receive(10000);
  EXPECT_EQ(sStop.rfind("T", 0), 0u) << sStop;
  EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_DEVICE, "SIM-LM3S (Halted)")) << Field(MAINWINDOW_FIELD_DEVICE);

  std::string sStep = c.Request("s", 10000);
  EXPECT_EQ(sStep.rfind("T05", 0), 0u) << sStep;
  EXPECT_EQ(Field(MAINWINDOW_FIELD_DEVICE), "SIM-LM3S (Halted)");
}

TEST_F(GdbGuiOperations, AListenerPortInUseIsShownAndEndsWith254) {
  /* The port the kernel picks is ours at once; a port found free earlier
   * can be taken by another run before the bind. */
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A = {};
  A.sin_family = AF_INET;
  ASSERT_EQ(bind(s, (sockaddr*)&A, sizeof(A)), 0);
  socklen_t Len = sizeof(A);
  ASSERT_EQ(getsockname(s, (sockaddr*)&A, &Len), 0);
  m_aPort[0] = ntohs(A.sin_port);
  ASSERT_EQ(listen(s, 1), 0);
  std::vector<std::string> aSeen;
  std::string sLogAtAnswer;
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        aSeen.push_back(w->windowTitle().toStdString() + ": " +
                        static_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text().toStdString());
        sLogAtAnswer = LogText();
        guitest::clickButtonByText(w, QStringLiteral("O.K."));
      },
      guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  Answer.waitAtMost(20000);
  Open();
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }, 20000)) << LogText();
  EXPECT_TRUE(m_pWindow->isVisible());  /* the window stays until the box is answered */
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->isVisible(); }, 15000));
  close(s);
  ASSERT_EQ(aSeen.size(), 1u);
  EXPECT_EQ(aSeen[0], ErrorBox("Failed to open listener port. GDBServer will be closed."));
  EXPECT_NE(sLogAtAnswer.find("Failed to open listener port " + std::to_string(Port())), std::string::npos)
      << sLogAtAnswer;
  EXPECT_EQ(GDBSRV_GetExitCode(), GDBSRV_EXIT_LISTEN_FAILED);
  EXPECT_EQ((uint8_t)GDBSRV_GetExitCode(), 254);
}

TEST_F(GdbGuiOperations, ATargetThatCannotBeConnectedEndsWith253AfterThePause) {
  /* the log tells it; the window closes by itself after the pause */
  Configure(R"({"library": {"faults": [{"call": "Connect", "result": -1}]}})");
  std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
  uint32_t Start = SYS_GetTickMs();
  Open();
  ASSERT_TRUE(guitest::tryUntil(
      [this] { return LogText().find("Target connection failed. GDBServer will be closed...") != std::string::npos; },
      20000))
      << LogText();
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->isVisible(); }, 15000));
  EXPECT_GE(SYS_GetTickMs() - Start, 1900u);
  EXPECT_EQ(GDBSRV_GetExitCode(), GDBSRV_EXIT_TARGET_FAILED);
  EXPECT_EQ((uint8_t)GDBSRV_GetExitCode(), 253);
}

TEST_F(GdbGuiOperations, TheEndOfTheSingleRunEndsWithZero) {
  Open();
  WaitReady();
  {
    RawClient c(Port());
    EXPECT_EQ(c.Request("?"), "S05");
  }
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->isVisible(); }, 20000)) << LogText();
  EXPECT_EQ(GDBSRV_GetExitCode(), 0);
}

TEST_F(GdbGuiOperations, AConnectionMissingFromTheClientListEndsWith252AndThePanelGoesOn) {
  Open(Args({}, false));
  WaitReady();
  RawClient c(Port());
  ASSERT_EQ(c.Request("?"), "S05");
  ASSERT_TRUE(guitest::tryUntil([this] { return Field(MAINWINDOW_FIELD_GDB) == "127.0.0.1, 1 client connected"; },
                                10000));
  GDB_CONTEXT Stray{};  /* never added */
  Stray.Slot = GDBSRV_MAX_CLIENTS;
  guitest::TestThread Remover([&] { GDB_RemoveClient(&Stray); }, "Remover");
  ASSERT_TRUE(guitest::tryUntil(
      [this] { return LogText().find("Internal Error: GDB-Unlink. GDB Server will be closed...") != std::string::npos; },
      10000))
      << LogText();
  /* while the remover pauses, the panel still reads the client list */
  uint32_t Start = SYS_GetTickMs();
  m_pWindow->UpdateStatus();
  EXPECT_LT(SYS_GetTickMs() - Start, 1000u);
  EXPECT_EQ(Field(MAINWINDOW_FIELD_GDB), "127.0.0.1, 1 client connected");
  EXPECT_TRUE(m_pWindow->isVisible());
  EXPECT_TRUE(Remover.Join(10000));
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->isVisible(); }, 15000)) << LogText();
  EXPECT_EQ(GDBSRV_GetExitCode(), GDBSRV_EXIT_REMOTE_FAILED);
  EXPECT_EQ((uint8_t)GDBSRV_GetExitCode(), 252);
}

}  // namespace
