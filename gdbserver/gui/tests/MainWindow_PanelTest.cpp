/*
 * The status panel's rules on a running server: voltage and byte texts,
 * the "-log" file, the log-window switch, the stay-on-top flag that does
 * not re-show the window for every line, and a refused light state.
 */
#include <atomic>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QTest>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "GDBGUI_TestBench.h"
#include "GUI_WIDGETS.h"
#include "OUT.h"
#include "UTIL.h"

namespace {

// Checks the status panel of a live server by changing one input at a time and reading the widgets
// back. Inputs are the simulated voltage, the server's status and settings, the command line and
// mouse clicks on the check boxes. Each case first opens the window and waits until the server is
// ready. Where output comes from another thread, the case joins that thread and waits for a known
// line before it judges the log.
class GdbGuiPanel : public GdbGuiTest {};

/* Counts the Show events of a widget. */
class ShowCounter : public QObject {
public:
  int Count = 0;
  // Returning false passes the event on, so counting does not change how the window behaves.
  bool eventFilter(QObject*, QEvent* pEvent) override {
    Count += pEvent->type() == QEvent::Show ? 1 : 0;
    return false;
  }
};

TEST_F(GdbGuiPanel, VoltageAndDownloadedTexts) {
  Open();
  WaitReady();
  SIMPROBE_PF_SetVTref* pfSetVTref = SetVTref();
  ASSERT_NE(pfSetVTref, nullptr);
  const struct {
    uint32_t    mV;
    const char* sText;
  } aVoltage[] = {{3294, "3.29V"}, {3295, "3.30V"}};
  for (const auto& c : aVoltage) {
    SCOPED_TRACE(c.mV);
    ASSERT_EQ(pfSetVTref(c.mV), 0);
    // The server must have taken over the new voltage first; UpdateStatus() would otherwise show
    // the old one.
    ASSERT_TRUE(guitest::tryUntil([&] { return GDBSRV_GetStatus()->VTarget.load() == c.mV; }, 10000));
    m_pWindow->UpdateStatus();
    EXPECT_EQ(Field(MAINWINDOW_FIELD_VOLTAGE), c.sText);
  }
  const struct {
    uint64_t    Bytes;
    // 1023 and 1024 mark the change of unit. Kilobytes are cut, not rounded: 5000000 / 1024 is
    // 4882.8 and shows as 4882.
    const char* sText;
  } aBytes[] = {{0, "0 bytes downloaded"}, {1023, "1023 bytes downloaded"}, {1024, "1 KB downloaded"},
                {5000000, "4882 KB downloaded"}};
  for (const auto& c : aBytes) {
    // Written straight into the server's counter, so no download is needed.
    GDBSRV_GetStatus()->BytesDownloaded.store(c.Bytes);
    m_pWindow->UpdateStatus();
    EXPECT_EQ(m_pWindow->GetStatusLabel(0)->text().toStdString(), c.sText);
  }
  EXPECT_EQ(m_pWindow->GetStatusLabel(1)->text().toStdString(), "Connected to target");
  QLabel* pLight = m_pWindow->GetLight(1);
  QString Style = pLight->styleSheet();
  // State 3 is refused with -1, and the light must keep the style it had.
  EXPECT_EQ(GUI_SetStatusLight(pLight, 3), -1);
  EXPECT_EQ(pLight->styleSheet(), Style);
}

TEST_F(GdbGuiPanel, ALogFileFromTheCommandLineLocksTheSwitch) {
  std::string sLog = m_Dir.Path("given.log");
  Open(Args({"-log", sLog}));
  WaitReady();
  QCheckBox* pBox = m_pWindow->GetCheckBox(2);
  EXPECT_TRUE(pBox->isChecked());
  EXPECT_FALSE(pBox->isEnabled());
  EXPECT_EQ(Field(MAINWINDOW_FIELD_LOGFILE), sLog);
  EXPECT_NE(TestReadFile(sLog).find(" GUI Version"), std::string::npos);
}

TEST_F(GdbGuiPanel, TheLogFileSwitchOpensAndClosesTheSettingsFile) {
  Open();
  WaitReady();
  QCheckBox* pBox = m_pWindow->GetCheckBox(2);
  EXPECT_FALSE(pBox->isChecked());
  EXPECT_TRUE(pBox->isEnabled());
  EXPECT_EQ(Field(MAINWINDOW_FIELD_LOGFILE), "(Not enabled)");
  std::string sLog = m_Dir.Path("switch.log");
  GDBSRV_SETTINGS* pS = GDBSRV_GetSettings();
  // The path has to be in the settings before the click, since switching on opens the file named
  // there.
  UTIL_CopyString(pS->acDefaultLogPath, sLog.c_str(), sizeof(pS->acDefaultLogPath));
  QTest::mouseClick(pBox, Qt::LeftButton);
  EXPECT_EQ(pS->LogToFile, 1);
  EXPECT_EQ(Field(MAINWINDOW_FIELD_LOGFILE), sLog);
  OUT_Printf("into the file\n");
  QTest::mouseClick(pBox, Qt::LeftButton);
  EXPECT_EQ(pS->LogToFile, 0);
  OUT_Printf("not into the file\n");
  std::string sText = TestReadFile(sLog);
  // The second text contains the first, so this search alone would accept either line; only
  // together with the next check does it prove that just the first was written.
  EXPECT_NE(sText.find("into the file"), std::string::npos) << sText;
  EXPECT_EQ(sText.find("not into the file"), std::string::npos) << sText;
}

TEST_F(GdbGuiPanel, LinesWrittenWhileTheLogWindowIsOffNeverAppear) {
  Open();
  WaitReady();
  QCheckBox* pBox = m_pWindow->GetCheckBox(1);
  ASSERT_TRUE(pBox->isChecked());
  QTest::mouseClick(pBox, Qt::LeftButton);
  EXPECT_FALSE(m_pWindow->GetLogView()->isVisible());
  guitest::TestThread([] { OUT_Printf("written while hidden\n"); }).Join();
  // Pending events are handled while the view is still off. Without this the hidden line could be
  // delivered after the switch is on again.
  guitest::settle();
  QTest::mouseClick(pBox, Qt::LeftButton);
  EXPECT_TRUE(m_pWindow->GetLogView()->isVisible());
  guitest::TestThread([] { OUT_Printf("written while shown\n"); }).Join();
  // The later line serves as a marker: once it is there, the absence of the earlier one means it
  // was dropped and is not merely late.
  EXPECT_TRUE(guitest::tryUntil([this] { return LogText().find("written while shown") != std::string::npos; }));
  EXPECT_EQ(LogText().find("written while hidden"), std::string::npos) << LogText();
}

TEST_F(GdbGuiPanel, StayOnTopDoesNotShowTheWindowAgainForEveryLine) {
  Open();
  WaitReady();
  ShowCounter Shows;
  m_pWindow->installEventFilter(&Shows);
  QTest::mouseClick(m_pWindow->GetCheckBox(0), Qt::LeftButton);
  EXPECT_EQ(GDBSRV_GetSettings()->StayOnTop, 1);
  EXPECT_TRUE(m_pWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(m_pWindow->isVisible());
  guitest::settle();
  EXPECT_LE(Shows.Count, 1);  /* the flag's change shows it again once */
  // The baseline is taken after the flag's own change has settled, so that a Show event caused by
  // the 1000 lines stands out.
  int After = Shows.Count;
  guitest::TestThread([] {
    for (int i = 0; i < 1000; ++i) {
      OUT_Printf("line %d on top\n", i);
    }
  }).Join();
  // Waiting for the last line makes sure the whole output went through the window before the count
  // is compared.
  EXPECT_TRUE(guitest::tryUntil([this] { return LogText().find("line 999 on top") != std::string::npos; }));
  guitest::settle();
  EXPECT_EQ(Shows.Count, After);
  m_pWindow->removeEventFilter(&Shows);
}

}  // namespace
