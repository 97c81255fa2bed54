/*
 * The GUI remote server's window in the test process, with the real
 * worker, server core and simulated probe: the worker and the close, a
 * start from a valid command line with a LAN client, the first start
 * through the configuration dialog, the tunnel mode against the test
 * tunnel server.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>

#include "ConfigWindow.h"
#include "CustLineEdit.h"
#include "CustTextView.h"
#include "DIALOG_CustMsgBox.h"
#include "RSRVGUI.h"
#include "RSRVGUI_Bench.h"
#include "WORKER.h"

namespace {

/* A memory read of 4 bytes at the start of the simulated RAM: a reply of 5 bytes. */
const char _sReadMem[] = "f5010000002004000000";

// Adds readers that turn the library's trace, the log file and the log view into lists of lines,
// so that tests can compare order and content. They fetch the text anew at each call; a test that
// wants the complete output closes the window first.
class RsrvGuiWindow : public RsrvGuiTest {
protected:
  /* The probe library's open and close calls, in order. */
  std::vector<std::string> OpenClose() const {
    std::vector<std::string> v;
    std::istringstream       In(Trace());
    for (std::string s; std::getline(In, s);) {
      for (const char* sFn : {"VEZOREVI_Open", "VEZOREVI_Close"}) {
        // The quotes are part of the search, so a function whose name merely begins with one of
        // these does not match.
        if (s.find(std::string("\"") + sFn + "\"") != std::string::npos) {
          v.push_back(sFn);
        }
      }
    }
    return v;
  }
  /* The message lines of the log file's server records. */
  std::vector<std::string> LogRecords() const {
    std::vector<std::string> v;
    std::istringstream       In(LogFile());
    for (std::string s; std::getline(In, s);) {
      // A record's message starts after the first "): ". Lines without it, or without the server
      // mark, are left out.
      size_t p = s.find("): ");
      /* the protocol version is a record of the log alone, in both editions */
      if (s.find(" - SERVER ") != std::string::npos && p != std::string::npos &&
          s.find("): TLV Protocol: ") == std::string::npos) {
        std::string Text = s.substr(p + 3);
        // getline() removes the "\n" alone; a "\r" before it would make the text differ from the
        // log view's line.
        while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n')) {
          Text.pop_back();
        }
        v.push_back(Text);
      }
    }
    return v;
  }
  /* The log view's lines without their time stamps. */
  std::vector<std::string> ViewLines() const {
    std::vector<std::string> v;
    std::istringstream       In(LogView());
    for (std::string s; std::getline(In, s);) {
      // The time stamp takes the first 22 characters: a line of 30 keeps its last 8. A line of 22
      // or fewer is kept whole, so it shows up in a failed comparison.
      v.push_back(s.size() > 22 ? s.substr(22) : s);
    }
    return v;
  }
  // A snapshot of the moment. A thread about to return can still be listed, which is why the tests
  // poll when they expect it to be gone.
  bool HasThread(const char* sName) const {
    auto v = ThreadNames();
    return std::find(v.begin(), v.end(), sName) != v.end();
  }
};

}  // namespace

// Holds the worker with a gate job while the window is closed, and proves by the Opened flag that
// close() came back after the release and not before.
TEST_F(RsrvGuiWindow, WorkerIsTheNamedWorkerAndTheCloseWaitsForIt) {
  Start({"-Port", std::to_string(FreePort())});
  ASSERT_TRUE(WaitStatus("Waiting for client connection"));
  ASSERT_TRUE(guitest::tryUntil([&] { return LogView().find("Waiting for client connections") != std::string::npos; }));
  EXPECT_TRUE(HasThread("WorkerThread"));
  EXPECT_FALSE(HasThread("WORKER"));
  EXPECT_EQ(-1, WORKER_SetThreadName("Other")) << "the worker runs already";

  /* A job holds the worker: the close must wait until it has let go. */
  guitest::WorkerGate Gate;
  // Without the job in the queue the close would have nothing to wait for, and the test would
  // prove nothing.
  ASSERT_TRUE(Gate.Posted());
  std::atomic<bool> Opened{false};
  // The release has to come from another thread, because this one is inside close() meanwhile. The
  // 300 ms give a close that does not wait the time to return too early.
  guitest::TestThread Opener([&] {
    SYS_Sleep(300);
    // Set before the gate opens: once the worker can go on, the flag is already true, so a correct
    // close cannot see it false.
    Opened.store(true);
    Gate.Open();
  });
  m_pWindow->close();
  EXPECT_TRUE(Opened.load()) << "the close went on before the worker had ended";
  EXPECT_TRUE(Opener.Join());
  EXPECT_FALSE(m_pWindow->isVisible());
  EXPECT_TRUE(guitest::tryUntil([&] { return !HasThread("WorkerThread"); }));
  // After the shutdown the queue must refuse further jobs and say so in its result.
  WORKER_JOB Late = {};
  Late.Id = 0;
  EXPECT_EQ(WORKER_POST_SHUTDOWN, WORKER_PostJob(&Late)) << "the shut-down entry was posted";
  EXPECT_TRUE(RSRV_HasEnded());
  auto Calls = OpenClose();
  ASSERT_FALSE(Calls.empty());
  // The probe must not be left open: the last of the open and close calls is a close.
  EXPECT_EQ("VEZOREVI_Close", Calls.back());
}

// A complete command line replaces dialog and registry. One client connects, reads memory and
// leaves, and the window has to follow each step in status, picture and connection string.
TEST_F(RsrvGuiWindow, ValidCommandLineServesAtOnceWithoutTheRegistry) {
  int Port = FreePort();
  // Created before Start() and released after Close(), so a box at any time in between is noticed,
  // also during start-up and shutdown.
  std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
  Start({"-Port", std::to_string(Port)});
  ASSERT_TRUE(WaitStatus("Waiting for client connection"));
  // The picture follows the state: 1 while waiting in LAN mode, 0 with a client, and in the tunnel
  // test 4 while connecting and 3 while waiting.
  EXPECT_EQ(1, m_pWindow->GetPictureIndex());
  EXPECT_TRUE(m_pWindow->GetInfoGroup()->isVisible());
  EXPECT_EQ("LAN", Field(MAINWINDOW_ROW_CONN_TYPE));
  EXPECT_FALSE(m_pWindow->GetField(MAINWINDOW_ROW_REGISTERED)->isVisible());
  EXPECT_FALSE(m_pWindow->GetShowPassBox()->isVisible());
  EXPECT_FALSE(m_pWindow->GetLogView()->isVisible());

  TestPeer Client;
  ASSERT_TRUE(StartPeer(&Client, {"lan", std::to_string(Port)}));
  EXPECT_EQ("connected 0", Ask(&Client, "connect a"));
  // The answer is "reply " and the bytes in hex: 6 characters plus 2 for each of 5 bytes make 16.
  EXPECT_EQ(16u, Ask(&Client, "wr a " + std::string(_sReadMem) + " 5").size());
  ASSERT_TRUE(WaitStatus("Connected to client"));
  EXPECT_EQ(0, m_pWindow->GetPictureIndex());
  char acAddr[128];
  // The expected address is taken from the server core, as it differs from machine to machine.
  RSRV_GetLANAddress(acAddr, sizeof(acAddr));
  EXPECT_EQ("ip " + std::string(acAddr) + ":" + std::to_string(Port), Field(MAINWINDOW_ROW_CONN_STRING));
  m_pWindow->GetCopyButton()->click();
  EXPECT_EQ(QString::fromStdString(Field(MAINWINDOW_ROW_CONN_STRING)), guitest::clipboardText());
  EXPECT_EQ("ok", Ask(&Client, "close a"));
  ASSERT_TRUE(WaitStatus("Waiting for client connection"));
  m_pWindow->GetShowLogBox()->click();
  EXPECT_TRUE(m_pWindow->GetLogView()->isVisible());
  EXPECT_GE(m_pWindow->GetLogView()->height(), 200);

  // File and view are compared after the close, when no more lines can arrive between reading the
  // one and the other.
  Close();
  pNone.reset();
  // Both must hold the same messages in the same order. LogRecords() has already left out the
  // protocol version, which the view does not show.
  EXPECT_EQ(LogRecords(), ViewLines()) << LogFile() << "\n----\n" << LogView();
  EXPECT_EQ("<missing>", RegistryFile()) << "neither read nor written";
  auto Calls = OpenClose();
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ("VEZOREVI_Close", Calls.back());
  Ask(&Client, "quit", 500);
}

// With no arguments the dialog comes up with the defaults. OK must both store the settings and
// start the server with them.
TEST_F(RsrvGuiWindow, FirstStartShowsTheDefaultsAndOKSavesAndStarts) {
  int  Port = FreePort();
  bool Seen = false;
  guitest::ModalAnswerer Answer(
      [&](QWidget* p) {
        ConfigWindow* pDlg = qobject_cast<ConfigWindow*>(p);
        // Inside the handler ASSERT leaves the lambda, not the test; Seen tells the test
        // afterwards that the handler got past this point.
        ASSERT_NE(nullptr, pDlg);
        Seen = true;
        EXPECT_TRUE(pDlg->GetRadio("&USB")->isChecked());
        EXPECT_TRUE(pDlg->GetRadio("Use &LAN")->isChecked());
        EXPECT_EQ("19020", pDlg->GetLANPortEdit()->text().toStdString());
        // A free port replaces the default 19020, which another program on the machine may be
        // using.
        pDlg->GetLANPortEdit()->setText(QString::number(Port));
        pDlg->GetOKButton()->click();
      },
      guitest::ModalAnswerer::ByClass("ConfigWindow"));
  Start({});
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  EXPECT_TRUE(Seen);
  ASSERT_TRUE(WaitStatus("Waiting for client connection"));
  // Synchronises with the worker before the registry file is read.
  ASSERT_TRUE(guitest::workerBarrier());
  std::string Reg = RegistryFile();
  int         NumValues = 0;
  // Counts the places where a closing quote is followed by "=", one per stored value: "a"="x"
  // counts once, since the quotes of the value have no "=" behind them.
  for (size_t p = Reg.find("\"="); p != std::string::npos; p = Reg.find("\"=", p + 1)) {
    NumValues++;
  }
  EXPECT_EQ(RSRVGUI_REG_NUM_VALUES, NumValues) << Reg;
  RSRV_SETTINGS Stored;
  // Reads the port back through the program's own loader, so storing and loading are checked as a
  // pair.
  RSRV_LoadSettings(&Stored);
  EXPECT_EQ(Port, Stored.LANPort);
}

// Stores settings before the window exists and expects the dialog to show them, except for the
// password: its box is checked, but the field stays empty.
TEST_F(RsrvGuiWindow, SecondStartShowsTheStoredValuesWithAnEmptyPassword) {
  RSRV_SETTINGS s;
  RSRV_SetDefaults(&s);
  s.TunnelMode     = RSRV_TUNNEL_NAMED;
  s.IdentifyByName = 1;
  s.UsePassword    = 1;
  s.TunnelPort     = 4000;
  strcpy(s.acTunnelServer, "relay.example.test");
  strcpy(s.acTunnelName, "lab");
  strcpy(s.acTunnelPassword, "stored-secret");
  RSRV_SaveSettings(&s);
  guitest::ModalAnswerer Answer(
      [&](QWidget* p) {
        ConfigWindow* pDlg = qobject_cast<ConfigWindow*>(p);
        ASSERT_NE(nullptr, pDlg);
        EXPECT_TRUE(pDlg->GetRadio("Use custom &tunnel server")->isChecked());
        EXPECT_EQ("relay.example.test", pDlg->GetServerNameEdit()->text().toStdString());
        EXPECT_EQ("4000", pDlg->GetTunnelPortEdit()->text().toStdString());
        EXPECT_TRUE(pDlg->GetRadio("Register by &Name")->isChecked());
        EXPECT_EQ("lab", pDlg->GetNameEdit()->text().toStdString());
        EXPECT_TRUE(pDlg->GetCheck("Password:")->isChecked());
        EXPECT_EQ("", pDlg->GetPasswordEdit()->text().toStdString());
        // The handler has checked all it needs; Abort ends the start without connecting to the
        // stored server.
        pDlg->GetAbortButton()->click();
      },
      guitest::ModalAnswerer::ByClass("ConfigWindow"));
  Start({});
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
}

// Runs the application's real event loop, because the point is that it ends by itself after Abort.
// The exit code 99 of the timer tells a hang from the regular 0.
TEST_F(RsrvGuiWindow, AbortEndsTheProgramAndStartsNothing) {
  guitest::ModalAnswerer Answer([](QWidget* p) { guitest::clickButtonByText(p, "Abort"); },
                                guitest::ModalAnswerer::ByClass("ConfigWindow"));
  Start({});
  QTimer::singleShot(20000, qApp, [] { qApp->exit(99); });  /* a bound, never reached when it works */
  EXPECT_EQ(0, qApp->exec()) << "the event loop ends once the window has closed";
  EXPECT_TRUE(Answer.answered());
  EXPECT_FALSE(m_pWindow->isVisible());
  EXPECT_TRUE(OpenClose().empty()) << Trace();
  /* the worker sets the close's event just before its thread returns */
  EXPECT_TRUE(guitest::tryUntil([&] { return !HasThread("WorkerThread"); }));
  EXPECT_FALSE(HasThread("RemoteServerParent"));
}

// Goes through connecting, registering and waiting against the peer's tunnel server, then checks
// where the password may appear: in the connection string after a click, but not in the logs or
// the argument list.
TEST_F(RsrvGuiWindow, TunnelModeConnectsRegistersAndHidesThePassword) {
  const char sPassword[] = "Xq7-never-shown";
  TestPeer   Sim;
  ASSERT_TRUE(StartPeer(&Sim, {"tunnel"}));
  std::string sPort = Sim.ReadLine();
  ASSERT_EQ(0u, sPort.find("port ")) << sPort;
  // The peer reports its port as "port <number>"; cutting 5 characters leaves the number as text
  // for the command line.
  sPort = sPort.substr(5);
  Start({"-TunnelServer", "127.0.0.1", "-TunnelPort", sPort, "-TunnelByName", "lab", "-TunnelPW", sPassword});
  // Checked before "go" is sent to the peer, so that the registration does not overtake the state
  // the test wants to see.
  ASSERT_TRUE(WaitStatus("Connecting to tunnel server"));
  EXPECT_EQ(4, m_pWindow->GetPictureIndex());
  EXPECT_EQ("ok", Ask(&Sim, "go"));
  EXPECT_EQ("registered", Ask(&Sim, "wait"));
  ASSERT_TRUE(WaitStatus("Waiting for client connection"));
  EXPECT_EQ(3, m_pWindow->GetPictureIndex());
  for (int Row : {MAINWINDOW_ROW_REGISTERED, MAINWINDOW_ROW_PASSWORD, MAINWINDOW_ROW_ENCRYPTED}) {
    EXPECT_TRUE(m_pWindow->GetField(Row)->isVisible()) << Row;
  }
  EXPECT_TRUE(m_pWindow->GetShowPassBox()->isVisible());
  EXPECT_EQ("ip tunnel:lab:***:127.0.0.1:" + sPort, Field(MAINWINDOW_ROW_CONN_STRING));
  EXPECT_EQ("Custom Tunnel (127.0.0.1)", Field(MAINWINDOW_ROW_CONN_TYPE));
  EXPECT_EQ("lab (Name)", Field(MAINWINDOW_ROW_REGISTERED));
  EXPECT_EQ("Yes", Field(MAINWINDOW_ROW_PASSWORD));
  m_pWindow->GetShowPassBox()->click();
  EXPECT_EQ("ip tunnel:lab:" + std::string(sPassword) + ":127.0.0.1:" + sPort, Field(MAINWINDOW_ROW_CONN_STRING));
  // The second click masks the password again.
  m_pWindow->GetShowPassBox()->click();
  // Index 0 is the program name, so the eight arguments are 1 to 8 and the password, the last one,
  // is at 8.
  EXPECT_EQ(std::string::npos, std::string(m_Argv[8] != nullptr ? m_Argv[8] : "").find(sPassword))
      << "the argument that held the password is wiped";
  m_pWindow->GetShowLogBox()->click();
  EXPECT_TRUE(m_pWindow->GetLogView()->isVisible());
  EXPECT_FALSE(m_pWindow->windowFlags() & Qt::WindowStaysOnTopHint);
  m_pWindow->GetStayOnTopBox()->click();
  // Qt hides a window when its flags change, so it has to be shown again; the events are processed
  // before flag and visibility are checked.
  guitest::settle();
  EXPECT_TRUE(m_pWindow->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(m_pWindow->isVisible()) << "shown again after the flag changed";
  Close();
  Ask(&Sim, "quit", 500);
  EXPECT_NE(std::string::npos, LogView().find("Registered at tunnel server")) << LogView();
  EXPECT_EQ(std::string::npos, LogView().find(sPassword));
  EXPECT_EQ(std::string::npos, LogFile().find(sPassword));
}

/* The start-up's boxes wait for OK one after the other on the worker, then
 * the dialog follows; nothing is started after the parse error. */
TEST_F(RsrvGuiWindow, CommandLineBoxesComeOneAfterTheOtherThenTheDialog) {
  std::vector<std::string> Seen;
  bool                     DialogSeen = false;
  // Declared after the variables its handler refers to, so it is destroyed before them.
  QTimer                   Answerer;  /* runs inside the boxes' own event loops */
  // An interval of 0 fires whenever the running event loop has nothing else to do, so each box is
  // answered soon after it opens.
  Answerer.setInterval(0);
  QObject::connect(&Answerer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    // Between two boxes there is no modal widget, or one that is not shown yet; the next tick
    // tries again.
    if (w == nullptr || !w->isVisible()) {
      return;
    }
    if (DIALOG_CustMsgBox* pBox = qobject_cast<DIALOG_CustMsgBox*>(w)) {
      // Title and text are noted before the click, which closes the box.
      Seen.push_back(w->windowTitle().toStdString() + " | " +
                     QTextDocumentFragment::fromHtml(pBox->GetTextLabel()->text()).toPlainText().toStdString());
      pBox->GetButton(0)->click();
    } else if (ConfigWindow* pDlg = qobject_cast<ConfigWindow*>(w)) {
      DialogSeen = true;
      pDlg->GetAbortButton()->click();
    }
  });
  Answerer.start();
  // "-foo" is reported and parsing goes on; the bad value of "-Port" is reported and ends it, so
  // "-bar" gives no box. Seen must therefore hold two entries, in this order.
  Start({"-foo", "-Port", "x", "-bar"});
  ASSERT_TRUE(guitest::tryUntil([&] { return DialogSeen && !m_pWindow->isVisible(); }));
  Answerer.stop();
  EXPECT_EQ((std::vector<std::string>{"Zelvo Remote Server V9.64 Warning | Unknown Command: -foo",
                                      "Zelvo Remote Server V9.64 Warning | Error while parsing value for -port"}),
            Seen);
  EXPECT_TRUE(OpenClose().empty()) << "nothing started";
}
