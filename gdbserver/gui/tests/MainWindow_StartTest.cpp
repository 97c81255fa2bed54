/*
 * The GUI edition's start and its status panel, seen from GDB's side:
 * gdb-multiarch and a raw client connect and leave, the panel follows, and
 * the end of the single run closes the window with exit code 0. The log
 * window's banner; the settings file read only without arguments.
 */
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>

#include "ConfigDialog.h"
#include "CustLineEdit.h"
#include "GDBGUI.h"
#include "GDBGUI_TestBench.h"
#include "GUI_WIDGETS.h"
#include "OUT.h"

namespace {

// Runs the real main window inside the test process against a simulated probe and compares panel
// fields, lights, log text, settings and exit code with fixed expectations. A test configures the
// probe or the settings file first, because Open builds the window and starts the server from
// them. WaitReady then separates start-up from the checks. The server works beside the window, so
// changing values are polled with a time limit, while values that must already be settled are read
// once.
class GdbGuiStart : public GdbGuiTest {
protected:
  // Polls for up to 10 seconds and returns false on a timeout, so the caller's EXPECT can print
  // the text that was really there.
  bool FieldIs(int Index, const char* sText) {
    return guitest::tryUntil([&] { return Field(Index) == sText; }, 10000);
  }
  // Reads the light once without waiting, so it belongs after a FieldIs that has waited for the
  // same change. The expected style comes from the GUI's own style function, which keeps colour
  // values out of the test.
  bool LightIs(int Row, int State) {
    return m_pWindow->GetLight(Row)->styleSheet() == QString::fromLatin1(GUI_GetStatusLightStyle(State));
  }
};

TEST_F(GdbGuiStart, PanelFollowsGdbAndTheSingleRunEndsWithZero) {
  Open();
  ASSERT_TRUE(m_pWindow->isVisible());
  EXPECT_TRUE(m_pWindow->IsServerStarted());
  WaitReady();
  EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_GDB, "Waiting for connection"));
  EXPECT_TRUE(LightIs(0, GUI_LIGHT_BAD));

  TestPeer Gdb;
  ASSERT_TRUE(StartGdb(&Gdb));
  EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_GDB, "127.0.0.1, 1 client connected")) << Field(MAINWINDOW_FIELD_GDB);
  EXPECT_TRUE(LightIs(0, GUI_LIGHT_GOOD));
  EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_DEVICE, "SIM-CM4F (Halted)")) << Field(MAINWINDOW_FIELD_DEVICE);
  EXPECT_TRUE(LightIs(2, GUI_LIGHT_GOOD));
  // The device row has already been awaited, so the remaining fields are compared at once without
  // polling.
  EXPECT_EQ(Field(MAINWINDOW_FIELD_PROBE), "Connected");
  EXPECT_TRUE(LightIs(1, GUI_LIGHT_GOOD));
  EXPECT_EQ(Field(MAINWINDOW_FIELD_INTERFACE), "SWD");
  EXPECT_EQ(Field(MAINWINDOW_FIELD_SPEED), "4000 kHz");
  EXPECT_EQ(Field(MAINWINDOW_FIELD_VOLTAGE), "3.30V");
  EXPECT_EQ(Field(MAINWINDOW_FIELD_ENDIAN), "little endian");
  EXPECT_EQ(m_pWindow->GetStatusLabel(1)->text().toStdString(), "Connected to target");

  {
    // The inner block bounds the client's life: its destructor disconnects, and the count must
    // fall from 2 back to 1 while GDB stays connected. The answered "?" shows that the server is
    // serving this client before the panel is checked.
    RawClient Second(Port());
    ASSERT_TRUE(Second.IsOpen());
    EXPECT_EQ(Second.Request("?"), "S05");
    EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_GDB, "127.0.0.1, 2 clients connected")) << Field(MAINWINDOW_FIELD_GDB);
  }
  EXPECT_TRUE(FieldIs(MAINWINDOW_FIELD_GDB, "127.0.0.1, 1 client connected")) << Field(MAINWINDOW_FIELD_GDB);

  ReleaseGdb();
  // The window closes by itself here; nothing in the test calls close(). The exit code is read
  // only after that and after GDB has ended.
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->isVisible(); }, 20000)) << LogText();
  EXPECT_EQ(Gdb.Stop(20000), 0);
  EXPECT_EQ(GDBSRV_GetExitCode(), 0);
  EXPECT_NE(LogText().find("Connected to 127.0.0.1"), std::string::npos) << LogText();
}

TEST_F(GdbGuiStart, LogWindowStartsWithTheBannerAndNoCommandLine) {
  // The number packs the version as 9, 64 and 02; the last pair becomes a letter, so 96402 has to
  // appear as V9.64b.
  Configure(R"({"library": {"dll_version": 96402}})");
  Open(Args({"-version"}));
  WaitReady();
  std::string sLog = LogText();
  std::string sTitle = std::string(PROGINFO_GetFullName()) + " GUI Version\n\n";
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means that
  // the log starts with this text and nothing precedes the banner.
  EXPECT_EQ(sLog.rfind(sTitle + "VezorEVI.dll V9.64b (DLL compiled Jul 29 2026 12:00:00)\n\n", 0), 0u) << sLog;
  EXPECT_EQ(sLog.find("Command line:"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("-----GDB Server start settings-----"), std::string::npos) << sLog;
  EXPECT_TRUE(m_pWindow->IsServerStarted());  /* "-version" starts normally */
}

TEST_F(GdbGuiStart, TheSettingsFileIsReadOnlyWithoutArguments) {
  Configure("{}");
  std::string sPath = SettingsPath();
  ASSERT_FALSE(sPath.empty());
  // The ports come from the fixture, so the server started from this file listens where RawClient
  // will connect. TargetIF = 1 must turn up as "-if SWD" in the preview.
  std::string sFile = "[GENERAL]\r\nStayOnTop = 1\r\n[SERVER]\r\nGDBPort = " + std::to_string(Port()) +
                      "\r\nSWOPort = " + std::to_string(m_aPort[1]) + "\r\nTelnetPort = " +
                      std::to_string(m_aPort[2]) + "\r\n[DIALOG]\r\nTargetIF = 1\r\nDeviceName=\"SIM-CM4F\"\r\n";
  TestWriteFile(sPath, sFile);
  /* without "-device" the configuration dialog comes first: it shows the file */
  std::string sPreview;
  // Must exist before Open, since the modal dialog appears and is answered within that call. The
  // preview is copied before Cancel is clicked, while the dialog still exists. The server is
  // expected to start with the file's values even after Cancel.
  guitest::ModalAnswerer Config(
      [&](QWidget* w) {
        sPreview = static_cast<ConfigDialog*>(w)->GetCommandLineView()->toPlainText().toStdString();
        guitest::clickButtonByText(w, QStringLiteral("Cancel"));
      },
      guitest::ModalAnswerer::ByClass("ConfigDialog"));
  // The program name alone counts as no arguments, which is the condition for reading the file.
  Open({"ZelvoGDBServer"});
  EXPECT_TRUE(Config.answered());
  EXPECT_NE(sPreview.find(" -device SIM-CM4F -endian little -if SWD "), std::string::npos) << sPreview;
  WaitReady();
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  EXPECT_EQ(S.StayOnTop, 1);
  EXPECT_EQ(S.GDBPort, (uint32_t)Port());
  EXPECT_TRUE(m_pWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  {
    RawClient c(Port());  /* the file's port */
    EXPECT_EQ(c.Request("?"), "S05");
  }
  // The client's destructor only closes its end; the server notices on its own time. Waiting for a
  // count of 0 makes the window close with no client counted.
  EXPECT_TRUE(guitest::tryUntil([] { return GDBSRV_GetStatus()->NumClients.load() == 0; }, 10000));
  m_pWindow->close();  /* saves: the file's keys in the file's order */
  std::string sSaved = TestReadFile(sPath);
  // Localhost was not in the file written above, so the save also adds keys that were missing,
  // here right after the [SERVER] heading.
  EXPECT_EQ(sSaved.rfind("[GENERAL]\r\nStayOnTop = 1\r\n[SERVER]\r\nLocalhost = 1\r\n", 0), 0u) << sSaved;
  EXPECT_NE(sSaved.find("DeviceName=\"SIM-CM4F\"\r\n"), std::string::npos) << sSaved;
}

TEST_F(GdbGuiStart, WithArgumentsTheDefaultsApplyAndTheRunIsStoredAtTheEnd) {
  Configure("{}");
  std::string sPath = SettingsPath();
  // Both values of 1 differ from the 0 expected below, so a file read by mistake would show.
  // [OTHER] is there to test that saving keeps foreign sections.
  TestWriteFile(sPath, "[GENERAL]\r\nStayOnTop = 1\r\n[SERVER]\r\nInitRegs = 1\r\n[OTHER]\r\nKeep = 3\r\n");
  Open(Args({"-noir"}, false));
  WaitReady();
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  EXPECT_EQ(S.StayOnTop, 0);
  EXPECT_EQ(S.InitRegs, 0);
  EXPECT_EQ(S.TimeoutMs, (uint32_t)GDBGUI_VOLTAGE_TIMEOUT_MS);
  m_pWindow->close();
  std::string sSaved = TestReadFile(sPath);
  EXPECT_NE(sSaved.find("[OTHER]\r\nKeep = 3\r\n"), std::string::npos) << sSaved;  /* other sections survive */
  // The run's value 0 replaces the file's 1: the file was ignored at the start but is still
  // updated at the end.
  EXPECT_NE(sSaved.find("[GENERAL]\r\nStayOnTop = 0\r\n"), std::string::npos) << sSaved;
  EXPECT_NE(sSaved.find("GDBPort = " + std::to_string(Port()) + "\r\n"), std::string::npos) << sSaved;
  EXPECT_NE(sSaved.find("DeviceName=\"SIM-CM4F\"\r\n"), std::string::npos) << sSaved;
}

TEST_F(GdbGuiStart, AFatalErrorEndsTheProgramAfterAPauseToReadTheLog) {
  // The probe is listed but not present, so connecting to it fails and the server takes its fatal
  // error path.
  Configure(R"({"probes": [{"serial": 123456, "present": false, "target": "board"}]})");
  uint32_t Start = SYS_GetTickMs();
  Open();
  ASSERT_TRUE(guitest::tryUntil([this] { return LogText().find("GDBServer will be closed...") != std::string::npos; },
                                20000))
      << LogText();
  uint32_t Logged = SYS_GetTickMs();
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->isVisible(); }, 20000));
  uint32_t Closed = SYS_GetTickMs();
  // Logged is taken only after polling has found the line, a little later than it was written. The
  // measured pause can thus be slightly under 2000 ms, and 1900 leaves 100 ms for that.
  EXPECT_GE(Closed - Logged, 1900u);  /* the 2-second pause */
  EXPECT_LT(Closed - Start, 15000u);
  EXPECT_EQ(GDBSRV_GetExitCode(), GDBSRV_EXIT_PROBE_FAILED);
  EXPECT_NE(LogText().find("Connecting to Zelvo failed. Connected correctly?"), std::string::npos) << LogText();
}

TEST_F(GdbGuiStart, HelpMenuOpensTheReadmeAndTheAboutBox) {
  Open();
  QMenu* pHelp = nullptr;
  for (QAction* p : m_pWindow->menuBar()->actions()) {
    // Keeps the earlier match when a later menu has another text, and stays null if no menu is
    // called "&Help". The ampersand is the mnemonic mark and part of the text.
    pHelp = p->text() == QStringLiteral("&Help") ? p->menu() : pHelp;
  }
  ASSERT_NE(pHelp, nullptr);
  ASSERT_EQ(pHelp->actions().size(), 2);
  EXPECT_EQ(pHelp->actions()[0]->text(), QStringLiteral("&Zelvo User Guide"));
  // Empties the record of opened addresses, so the size of 1 below counts this trigger alone.
  guitest::clearOpenedUrls();
  pHelp->actions()[0]->trigger();
  ASSERT_EQ(guitest::openedUrls().size(), 1u);
  EXPECT_EQ(guitest::openedUrls()[0], QUrl::fromLocalFile(QStringLiteral(ZELVO_SOURCE_DIR "/README.md")));
  std::string sTitle;
  // Set up before the trigger, because the About box is modal and has to be answered while
  // trigger() is still running.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        sTitle = w->windowTitle().toStdString();
        guitest::clickButtonByText(w, QStringLiteral("OK"));
      },
      guitest::ModalAnswerer::ByClass("AboutDialog"));
  pHelp->actions()[1]->trigger();
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(sTitle, "About");
}

}  // namespace
