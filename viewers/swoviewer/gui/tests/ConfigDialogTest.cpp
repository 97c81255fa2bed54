/*
 * The configuration dialog: the device chooser and the measurement that
 * fills the speed box, the preselected and a chosen speed, the typed CPU
 * clock, Cancel, and OK or Cancel while a measurement runs.
 */
#include <QLineEdit>

#include "CDeviceSelectionDialog.h"
#include "ConfigDialog.h"
#include "SWOVIEWGUI_TestBench.h"
#include "TIFSpeedComboBox.h"
#include "UTIL.h"

using namespace swogui_test;

namespace {

/* Picks SIM-CM4F in the device chooser that "Select" opens. */
void SelectDevice(ConfigDialog* pDlg) {
  guitest::ModalAnswerer Chooser(
      [](QWidget* w) {
        qobject_cast<CDeviceSelectionDialog*>(w)->SelectDeviceByName("SIM-CM4F");
        guitest::clickButtonByText(w, "OK");
      },
      guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
  pDlg->SelectButton()->click();
  EXPECT_TRUE(Chooser.answered());
}

TEST_F(SwoWindow, TheDialogMeasuresOffersTheFittingSpeedsAndStartsWithTheChosenOne) {
  Sim.Start();
  guitest::ModalAnswerer Answer(
      [](QWidget* w) {
        ConfigDialog* pDlg = qobject_cast<ConfigDialog*>(w);
        EXPECT_EQ(pDlg->windowTitle(), "Kovren Zelvo SWO Viewer V9.64 - Config");
        EXPECT_EQ(pDlg->SpeedPlaceholder()->text(), "Select device to measure");
        SelectDevice(pDlg);
        ASSERT_TRUE(guitest::tryUntil([pDlg] { return pDlg->NumMeasurements() == 1; }, 10000));
        EXPECT_EQ(pDlg->DeviceEdit()->text(), "SIM-CM4F");
        EXPECT_EQ(pDlg->CPUEdit()->text(), "64000");
        EXPECT_FALSE(pDlg->SpeedPlaceholder()->isVisible());
        EXPECT_TRUE(pDlg->SpeedBox()->isVisible());
        EXPECT_EQ(pDlg->SpeedBox()->GetSpeedKHz(), 25000);  /* the first not above 25 MHz */
        EXPECT_EQ(pDlg->SpeedBox()->itemText(0), "50000");
        /* "Measure" runs the job again. */
        pDlg->MeasureButton()->click();
        ASSERT_TRUE(guitest::tryUntil([pDlg] { return pDlg->NumMeasurements() == 2; }, 10000));
        pDlg->SpeedBox()->SetSpeedKHz(16667);  /* 50 MHz / 3 */
        pDlg->OKButton()->click();
      },
      guitest::ModalAnswerer::ByClass("ConfigDialog"));
  pWin = new MainWindow();
  pWin->Start();
  EXPECT_TRUE(Answer.answered());
  ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  EXPECT_EQ(Sim.CountTrace(EnableTrace(64000000, 16667000)), 1u);
  EXPECT_EQ(Info(3), "SWOFreq: 16667 kHz");
}

TEST_F(SwoWindow, CancelLeavesSWOStopped) {
  Sim.Start();
  guitest::ModalAnswerer Cancel(guitest::ModalAnswerer::ClickButton("&Cancel"),
                                guitest::ModalAnswerer::ByClass("ConfigDialog"));
  pWin = new MainWindow();
  pWin->Start();
  EXPECT_TRUE(Cancel.answered());
  EXPECT_TRUE(WaitInfo(0, "Could not start SWO - User rejected configuration"));
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_SWO_EnableTarget\""), 0u);
}

TEST_F(SwoWindow, TheTypedCPUClockIsTakenAndNoNumberGivesZero) {
  struct CASE { const char* sTyped; uint32_t kHz; };
  const CASE aCase[] = {{"48000", 48000}, {"48 MHz", 0}};
  Sim.Start();
  for (const CASE& c : aCase) {
    ConfigDialog Dlg(nullptr);
    guitest::ModalAnswerer Ok(
        [&](QWidget*) {
          Dlg.CPUEdit()->setText(c.sTyped);
          Dlg.OKButton()->click();
        },
        guitest::ModalAnswerer::ByClass("ConfigDialog"));
    EXPECT_EQ(Dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(State().CPUSpeedKHz, c.kHz) << c.sTyped;
  }
}

/* OK or Cancel while the measurement waits on the worker: the dialog is
 * gone before the job runs, and its completion must not reach it (ASan). */
SYS_HANDLE _hRelease = nullptr;
void _HoldTheWorker(SWOVIEW_JOB* pJob) {
  SYS_EVENT_Wait(_hRelease, SYS_INFINITE);
  SWOVIEW_FreeJob(pJob);
}

TEST_F(SwoWindow, ClosingTheDialogDuringAMeasurementLeavesTheJobAlone) {
  Sim.Start();
  UTIL_CopyString(State().acDevice, "SIM-CM4F", sizeof(State().acDevice));
  _hRelease = SYS_EVENT_Create(1, 0);
  /* A job without handler whose completion holds the worker until released. */
  SWOVIEW_JOB* pHold = SWOVIEW_NewJob(SWOVIEW_JOB_STOP + 1, _HoldTheWorker, nullptr);
  ASSERT_EQ(SWOVIEW_PostJob(pHold), 0);
  for (const char* sButton : {"&OK", "&Cancel"}) {
    ConfigDialog* pDlg = new ConfigDialog(nullptr);
    pDlg->MeasureButton()->click();
    EXPECT_TRUE(pDlg->IsMeasuring());
    pDlg->show();
    guitest::clickButtonByText(pDlg, sButton);
    EXPECT_FALSE(pDlg->isVisible()) << sButton;
    delete pDlg;
  }
  SYS_EVENT_Set(_hRelease);
  SWOVIEW_StopWorker();  /* both measurements ran, after their dialogs were gone */
  SYS_CloseHandle(_hRelease);
  EXPECT_EQ(State().CPUSpeedKHz, 64000u);
}

}  // namespace
