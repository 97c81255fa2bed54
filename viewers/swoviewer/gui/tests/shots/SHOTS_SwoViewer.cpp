/*
 * SHOTS_SwoViewer: the configuration dialog before and after a measurement,
 * and the main window with text from two stimulus ports and its status
 * labels. One worker per process: the shots run in this order.
 */
#include <stdio.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "ConfigDialog.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "SETTINGS.h"
#include "SHOTS.h"
#include "SWOVIEWGUI.h"
#include "TESTSUPPORT.h"
#include "UTIL.h"

namespace {

// Builds three pictures on one simulated setup: the dialog without a device, the dialog after a
// measurement, and the running main window. Each shot calls _Setup, which works only the first
// time and takes a set _pDir as its mark, so worker and program state carry over from shot to
// shot. A wait for data that runs out ends the shot with false and a reason in pError. The table
// at the end pairs each shot with a description of its picture.
TestTempFolder* _pDir = nullptr;

bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

/* Source packets of a port, one per byte. */
std::string _Packets(int Port, const char* sText) {
  std::string s;
  for (const char* p = sText; *p != 0; ++p) {
    // Holds a space, two hex pairs with a space between them, and the end mark: 7 characters. This
    // fits up to port 31, whose first byte is 0xf9.
    char ac[8];
    snprintf(ac, sizeof(ac), "%s%02x %02x", s.empty() ? "" : " ", (Port << 3) | 1, (unsigned char)*p);
    s += ac;
  }
  // The quotes make it a ready JSON string for the feed array: port 3 with "Hi" gives "19 48 19
  // 69", as (3 << 3) | 1 = 0x19.
  return "\"" + s + "\"";
}

/* The library's configuration and the worker, once. */
void _Setup(void) {
  if (_pDir != nullptr) {
    return;
  }
  _pDir = new TestTempFolder("swoviewer-shots-");
  // Three lines of 32 bytes and two of 29, CR LF included, make 96 + 58 = 154, the total that
  // _MainShot waits for; changing a text means changing that number and the picture's description.
  std::string sFeed = _Packets(0, "Hello from port 0: counter = 1\r\n") + "," + _Packets(3, "[port 3] temperature 23.5 C\r\n") +
                      "," + _Packets(0, "Hello from port 0: counter = 2\r\n") + "," +
                      _Packets(3, "[port 3] temperature 23.6 C\r\n") + "," + _Packets(0, "Hello from port 0: counter = 3\r\n");
  _pDir->Write("sim.json", "{\"probes\": [{\"serial\": 123456, \"swo_base_freq\": 50000000}],\n"
                           " \"targets\": {\"board\": {\"core\": \"virtual\", \"cpu_hz\": 64000000, \"swo_feed\": [" +
                               sFeed + "]}}}\n");
  // Set before the worker starts, so that the library finds sim.json and settings stay out of the
  // user's own configuration folder.
  setenv("SIMPROBE_CONFIG", _pDir->Path("sim.json").c_str(), 1);
  setenv("XDG_CONFIG_HOME", _pDir->Dir().c_str(), 1);
  SWOVIEW_ResetState();
  SWOVIEW_SetReportFunc([](void*, int, const char* s) { SWOVIEW_ReportError("%s", s); }, nullptr);
  SWOVIEW_StartWorker();
}

bool _DialogShot(bool Measure, QImage* pImage, QSize* pExpected, std::string* pError) {
  _Setup();
  UTIL_CopyString(SWOVIEW_GetState()->acDevice, Measure ? "SIM-CM4F" : "", sizeof(SWOVIEW_GetState()->acDevice));
  ConfigDialog* pDlg = new ConfigDialog(nullptr);
  // The measurement leaves 64000 kHz in the shared state, which later _Setup calls don't reset, so
  // the shot without one has to come first.
  if (Measure) {
    pDlg->MeasureButton()->click();
    if (!guitest::tryUntil([pDlg] { return pDlg->NumMeasurements() >= 1; }, 10000)) {
      delete pDlg;
      return _Fail(pError, "the measurement did not end");
    }
  }
  guitest::settle();
  return SHOTS_ShowAndGrab(pDlg, pImage, pExpected) && guitest::waitUntilOnScreen(pDlg);
}

bool _MainShot(QImage* pImage, QSize* pExpected, std::string* pError) {
  _Setup();
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  UTIL_CopyString(s->acDevice, "SIM-CM4F", sizeof(s->acDevice));
  s->CPUSpeedKHz = 64000;
  s->SWOSpeedKHz = 5000;
  s->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] = 5000;
  // Acts like a complete command line: with device and clocks filled in above, Start goes ahead
  // without the dialog, which nobody would answer here.
  s->AutoStart = 1;
  s->PortMask.store(1u | (1u << 3));
  MainWindow* pWin = new MainWindow();
  pWin->resize(1100, 420);
  pWin->Start();
  CustTextArea* pArea = pWin->TextView()->GetArea();
  if (!guitest::tryUntil([&] { return pArea->GetLineCount() >= 5 && s->NumBytesReceived.load() >= 154u; }, 10000)) {
    return _Fail(pError, "the view did not fill");
  }
  // The label trails the counter: the poll job formats the text after its pass and the window
  // shows it on a queued refresh, so it needs a wait of its own.
  if (!guitest::tryUntil([&] { return pWin->InfoLabel(4)->text() == "Received 154 Bytes"; }, 10000)) {
    return _Fail(pError, "the received label reads \"" + pWin->InfoLabel(4)->text().toStdString() + "\"");
  }
  guitest::settle();
  return SHOTS_ShowAndGrab(pWin, pImage, pExpected) && guitest::waitUntilOnScreen(pWin);
}

}  // namespace

std::vector<SHOT> SHOTS_SwoViewerGroup(void) {
  return {
      {"config-before-measurement",
       "The dialog \"Kovren Zelvo SWO Viewer V9.64 - Config\": the four-line introduction (\"First select a "
       "device. ...\"), \"Device:\" with an empty field and \"Select\", \"CPUClock [kHz]:\" with 0 and "
       "\"Measure\", \"SWOClock [kHz]:\" with the read-only text \"Select device to measure\", and \"OK\" and "
       "\"Cancel\" at the right; no text is cut off.",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         return _DialogShot(false, pImage, pExpected, pError);
       }},
      {"config-after-measurement",
       "The same dialog after measuring \"SIM-CM4F\": the device field shows \"SIM-CM4F\", the CPU clock "
       "64000, and the SWO clock row holds a combo box (instead of the text) showing 25000.",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         return _DialogShot(true, pImage, pExpected, pError);
       }},
      {"main-two-ports",
       "The main window \"Kovren Zelvo SWO Viewer V9.64\" with the menus \"File\", \"Edit\", \"Help\"; the row "
       "\"Data from stimulus port(s):\" (not cut off) with 32 check boxes under the numbers 31, 24, 23, 16, 15, 8, 7, 0 (boxes 3 "
       "and 0 checked), the group \"Stay on Top\", \"Clear\", \"Pause\"; the view with five lines alternating "
       "\"Hello from port 0: counter = 1..3\" and \"[port 3] temperature 23.5 / 23.6 C\"; the status bar "
       "\"Configuration applied\", \"Device: SIM-CM4F\", \"CPUFreq: 64000 kHz\", \"SWOFreq: 5000 kHz\", "
       "\"Received 154 Bytes\".",
       _MainShot},
  };
}
