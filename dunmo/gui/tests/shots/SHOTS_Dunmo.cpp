/*
 * SHOTS_Dunmo: the main window before a connection (the background
 * picture and the status labels) and connected (the hex editor on target
 * RAM), and the connection dialog for USB on JTAG with its scan-chain group
 * and for TCP/IP. One worker per process: the shots run in this order on a
 * main window kept across them.
 */
#include <stdlib.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "CHexEditor.h"
#include "ConfigDialog.h"
#include "GUITEST.h"
#include "MEMV.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "QTUTIL.h"
#include "SHOTS.h"
#include "SYS.h"
#include "TESTSUPPORT.h"

namespace {

// Both pointers are set by the first _StartMain and kept for the rest of the process, so later
// shots find the same window and the same settings folder.
TestTempFolder* _pDir = nullptr;
MainWindow*     _pMain = nullptr;

// Returns false so that a caller can store its text and leave in one return statement.
bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

/* The main window once, its start dialog cancelled: not connected. */
bool _StartMain(std::string* pError) {
  // A later shot takes the window as the shot before left it, so a connection made once stays up.
  if (_pMain != nullptr) {
    return true;
  }
  _pDir = new TestTempFolder("dunmo-shots-");
  // The variables and the settings file must be in place before MainWindow is constructed, because
  // its start already uses the settings and the probe.
  setenv("SIMPROBE_CONFIG", MEMV_SHOTS_DATA "/simdunmo.json", 1);
  setenv("XDG_CONFIG_HOME", _pDir->Dir().c_str(), 1);
  SYS_DIR_Create(_pDir->Path("Kovren").c_str());
  // 0x1E240 is 123456, the serial number the USB dialog shot shows. The fixed speed of 4000 gives
  // the "Speed: 4000 kHz" label.
  _pDir->Write("Kovren/" MEMV_SETTINGS_FILE,
               "[GENERAL]\r\nConnectMode = 1\r\nUseSerialNo = 1\r\nUSBSerialNo = 0x1E240\r\nUSBSelectType = 0x01\r\n"
               "[CPU]\r\nDevice=\"SIM-CM4F\"\r\n[TIF]\r\nTargetIF = 1\r\nUseMaxSpeed = 0\r\nSpeed = 4000\r\n");
  // The answerer has to exist before the constructor runs: the start dialog opens modally in
  // there, and nothing after it would execute until the dialog is closed.
  guitest::ModalAnswerer Cancel(guitest::ModalAnswerer::ClickButton("&Cancel"),
                                guitest::ModalAnswerer::ByClass("ConfigDialog"));
  _pMain = new MainWindow();
  // The later shots use _pMain again, so the window must survive the end of this one.
  _pMain->setProperty(SHOTS_KEEP_PROPERTY, true);
  _pMain->resize(900, 560);
  if (!Cancel.answered()) {
    return _Fail(pError, "the start dialog did not open");
  }
  return true;
}

bool _Connect(std::string* pError) {
  _pMain->GetAction(MAINWINDOW_ACTION_CONNECT)->trigger();
  // trigger() returns before the connection is up. Both conditions are needed: the label alone
  // does not prove that the editor exists, and GetHexEditor() is dereferenced below.
  if (!guitest::tryUntil([] { return _pMain->GetLabel(1)->text() == "Connected" && _pMain->GetHexEditor() != nullptr; },
                         15000)) {
    return _Fail(pError, "the window did not connect");
  }
  // The function is looked up by name at run time and may be null. sizeof counts the closing zero,
  // so 23 bytes are written and 23 must come back. The write comes before GoToAddress so that the
  // text is in RAM when the editor gets there.
  auto pfWrite = (int (*)(uint32_t, uint32_t, const void*))PROBEDLL_GetFunc("SIMPROBE_WriteMem");
  static const char _acText[] = "Dunmo shows target RAM";
  if (pfWrite == nullptr || pfWrite(0x20000000, sizeof(_acText), _acText) != (int)sizeof(_acText)) {
    return _Fail(pError, "the back door could not write RAM");
  }
  _pMain->GetHexEditor()->GoToAddress(0x20000000, true, false);
  guitest::settle();
  return true;
}

// Works on a local copy of the settings: what pfPrepare changes reaches the dialog but is not
// saved, so one dialog shot does not alter the next. As pfPrepare is a plain function pointer, the
// lambdas passed in cannot capture.
bool _DialogShot(void (*pfPrepare)(MEMV_SETTINGS*), QImage* pImage, QSize* pExpected, std::string* pError) {
  MEMV_SETTINGS s;
  MEMV_GetSettings(&s);
  pfPrepare(&s);
  return SHOTS_ModalShot(
      [&] {
        // The flag is the same for both dialog shots, yet the scan-chain group is expected only
        // with JTAG. exec() blocks, so the picture is taken while this callable is still running.
        ConfigDialog Dlg(_pMain, APP_GetAppTitle(), &s, CONFIGDLG_SHOW_SCAN_CHAIN);
        Dlg.exec();
      },
      pImage, nullptr, pExpected, pError);
}

}  // namespace

std::vector<SHOT> SHOTS_DunmoGroup(void) {
  return {
      {"main-not-connected",
       "\"Kovren Dunmo V9.64\" with the menus File, Target, Options, Help; the background picture (a chip in line "
       "art beside rows of cells) centred in the empty area; the status bar reads \"Configuration discarded\" and "
       "\"Not connected\" in its first two labels.",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         // Has to come before the connected shot: _StartMain does not disconnect a window that it
         // finds connected.
         return _StartMain(pError) && SHOTS_ShowAndGrab(_pMain, pImage, pExpected) &&
                guitest::waitUntilOnScreen(_pMain);
       }},
      {"main-connected",
       "The hex editor fills the area (frameless, maximized) with its tool bar; the first line at 20000000 shows "
       "44 75 6E 6D 6F ... and \"Dunmo shows target RAM\" in the text column; the status bar reads \"Connected\", "
       "\"ARM core id: 0x4BA00477\" and \"Speed: 4000 kHz\".",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         return _StartMain(pError) && _Connect(pError) && SHOTS_ShowAndGrab(_pMain, pImage, pExpected) &&
                guitest::waitUntilOnScreen(_pMain);
       }},
      {"config-usb-jtag",
       "\"Kovren Dunmo V9.64 - Config\": \"&USB\" chosen with \"SN / Nickname\" checked and 123456; \"SIM-CM4F\" "
       "with \"...\" and \"Little Endian\"; \"JTAG\", \"Fixed\" at 4000 kHz, and the checked group \"Scan chain "
       "with multiple devices\" with Position 2, IRPre 8 and its two help texts; OK and Cancel at the right.",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         return _StartMain(pError) && _DialogShot(
                                          [](MEMV_SETTINGS* s) {
                                            s->TargetIF = MEMV_TIF_JTAG;
                                            // Checks the scan-chain group; DRPre then appears as
                                            // Position 2 and IRPre as 8.
                                            s->MultipleTargets = 1;
                                            s->DRPre = 2;
                                            s->IRPre = 8;
                                          },
                                          pImage, pExpected, pError);
       }},
      {"config-tcpip",
       "The same dialog for \"&TCP/IP\": the host field holds 10.0.0.5 with the button \"Info\" beside it, the "
       "serial-number field is gone; \"SWD\" with \"Auto Selection\"; no scan-chain group.",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         return _StartMain(pError) && _DialogShot(
                                          [](MEMV_SETTINGS* s) {
                                            s->ConnectMode = MEMV_CONNECT_IP;
                                            strcpy(s->acHostName, "10.0.0.5");
                                            // The file asks for a fixed speed; this turns the
                                            // selection to "Auto Selection". TargetIF keeps the
                                            // file's value 1, which is SWD.
                                            s->UseMaxSpeed = 1;
                                          },
                                          pImage, pExpected, pError);
       }},
  };
}
