/*
 * SHOTS: the "mainwindow" group of parvispi_shots: ParviSPI's window as
 * job 0 leaves it with the NOR project, then with a data file open, each
 * menu open, the target menu in two states of the enable rules, the
 * project information tree for an auto-detected chip before and after
 * connecting, the global settings dialog, then the new-project and
 * flash selection dialogs (SHOTS_SpiDialogs.cpp). The window runs the real
 * start-up in this process on the simulated library; it is kept across
 * the shots.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "APP.h"
#include "APP_JOBS_SPI.h"
#include "APP_SPIAPP.h"
#include "APP_SpiInfoTestRecord.h"
#include "GUITEST.h"
#include "GlobSettingsDialog.h"
#include "MainWindow.h"
#include "ProjInfoTree.h"
#include "SHOTS.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "WORKER.h"

// Starts the real main window once on a simulated probe and builds the list of shots taken of it.
// The first call of _Window prepares a temporary folder, the simulated library and a project file,
// makes the window and waits for the worker; later calls return the same window. The shots
// therefore share its state: a data file opened by one is still open for those that follow, which
// the check texts of the menus count on. At exit _Stop ends the worker and then removes the
// folder. SHOTS_AddSpiDialogShots, from SHOTS_SpiDialogs.cpp, adds its shots over the same window.
void SHOTS_AddSpiDialogShots(std::vector<SHOT>* pv, MainWindow* (*pfWindow)(std::string* pError));

namespace {

// Set once by _Window and not reset; _StopWorker takes null to mean that no worker was started.
MainWindow* _pWin = nullptr;
TestTempFolder* _pDir = nullptr;
std::vector<std::string> _aArg;
// Points into the strings of _aArg, so _aArg must not change once this is filled. Both are at file
// scope, which keeps the argument list valid as long as the window lives.
std::vector<char*> _aArgv;

// Posts the shutdown job with an event as its parameter and waits until that event is set.
void _StopWorker(void) {
  if (_pWin == nullptr) {
    return;
  }
  SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
  WORKER_JOB Job = {};
  Job.Id = APP_SPI_JOB_SHUTDOWN;
  Job.pPara = hEnd;
  // Waits only for a job that was accepted, as nothing would set the event for a refused one. The
  // time limit keeps a stuck worker from blocking the exit for good.
  if (WORKER_PostJob(&Job) == WORKER_POST_OK) {
    SYS_EVENT_Wait(hEnd, 20000);
  }
  SYS_CloseHandle(hEnd);
}

void _Stop(void) {
  // The worker goes first, because it may still use files in the folder that is removed next.
  _StopWorker();
  if (_pDir != nullptr) {
    _pDir->Remove();  /* the project, the chip's state and the data file */
  }
}

MainWindow* _Window(std::string* pError) {
  if (_pWin != nullptr) {
    return _pWin;
  }
  _pDir = new TestTempFolder("parvispi_shots_");
  APP_UseParviSPIApp();
  APP_ResetReporting();
  static TestSimProbe* pSim = new TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/spiflash/tests/data/simspi.json");
  // The simulated chip keeps its state in the temporary folder and not among the test data. This
  // has to be set before Start().
  pSim->Config["library"]["state_dir"] = _pDir->Dir();
  pSim->Start();
  std::string t = TestReadFile(std::string(ZELVO_SOURCE_DIR) + "/spiflash/tests/data/nor16m.parvi");
  // Gives the project serial number 0x0001E240, which is 123456, the number the check texts name.
  // The 24 below is the length of the text searched for; if it is not found, the project is used
  // as it is.
  size_t At = t.find("USBSerialNo = 0x075BCD15");
  if (At != std::string::npos) {
    t.replace(At, 24, "USBSerialNo = 0x0001E240");
  }
  // Only the copy in the temporary folder is opened, so the project in the test data stays
  // unchanged.
  TestWriteFile(_pDir->Path("board.parvi"), t);
  _aArg = {"ParviSPI", "-openprj", _pDir->Path("board.parvi")};
  for (std::string& s : _aArg) {
    _aArgv.push_back(&s[0]);
  }
  // An argument list ends with a null pointer, which is not counted: the window gets a count of 3.
  _aArgv.push_back(nullptr);
  _pWin = new MainWindow((int)_aArg.size(), _aArgv.data(), 1);
  _pWin->setProperty(SHOTS_KEEP_PROPERTY, true);
  // Registered before the wait, so that a start that fails is also cleaned up at exit.
  std::atexit(_Stop);
  if (!guitest::workerBarrier(20000)) {
    *pError = "job 0 did not end";
    return nullptr;
  }
  _pWin->resize(1100, 720);
  return _pWin;
}

/* The window with one of its menus open (a popup of the menu bar). */
bool _MenuShot(const char* sMenu, const APP_MENU_STATE* pState, QImage* pImage, QSize* pExpected,
               std::string* pError) {
  MainWindow* p = _Window(pError);
  if (p == nullptr) {
    return false;
  }
  // A given state is put on the menu bar directly. Without one the application works out the real
  // state, and the barrier waits for the worker before the menu is opened.
  if (pState != nullptr) {
    GUI_UpdateMenuBar(p->Handle(), pState, sizeof(*pState));
  } else {
    APP_UpdateMenuBar();
    guitest::workerBarrier();
  }
  guitest::settle();
  p->show();
  // The position computed below is in screen coordinates, so the window has to be in its place
  // first.
  guitest::waitUntilOnScreen(p);
  QMenu* pMenu = p->GetMenu(sMenu);
  if (pMenu == nullptr) {
    *pError = std::string("no menu ") + sMenu;
    return false;
  }
  // The lower left corner of the menu's title, where the menu opens when it is clicked.
  QPoint At = p->menuBar()->mapToGlobal(p->menuBar()->actionGeometry(pMenu->menuAction()).bottomLeft());
  QImage Screen;
  bool Ok = SHOTS_ModalShot([pMenu, At] { pMenu->exec(At); }, pImage, &Screen, pExpected, pError, true);
  return Ok;
}

// Each number in aByte is the offset of a byte in APP_MENU_STATE that is set to 1; the others stay
// 0. {2, 4, 6} sets the bytes at 2, 4 and 6. The offsets must lie inside the structure, and they
// have to be adapted when its layout changes.
APP_MENU_STATE _State(std::initializer_list<int> aByte) {
  APP_MENU_STATE s;
  std::memset(&s, 0, sizeof(s));
  for (int b : aByte) {
    reinterpret_cast<uint8_t*>(&s)[b] = 1;
  }
  return s;
}

/* The tree alone over a crafted auto-detected NOR project. */
bool _TreeShot(bool Connected, QImage* pImage, QSize* pExpected) {
  ProjInfoTree* t = new ProjInfoTree(nullptr);
  std::unique_ptr<APP_PROJECT_INFO> r = APP_TestNorInfo(true, Connected);
  r->Cpu.Speed0 = 12000;
  // The commands and the device names are filled in for both states, so the record alone does not
  // decide which rows appear: before connecting, the check text expects no device rows.
  r->Flash.CmdWriteEnable = 0x06;
  r->Flash.CmdWriteDisable = 0x04;
  r->Flash.CmdEraseBulk = 0xC7;
  r->Flash.CmdEraseSector = 0x20;
  r->Flash.CmdReadID = 0x9F;
  r->Flash.CmdReadStatus = 0x05;
  r->Flash.CmdWriteStatus = 0x01;
  r->Device.sName = "W25Q128FV";
  r->Device.sVendor = "Simulated";
  t->SetProjectInfo(r.get());
  t->resize(t->width(), 640);
  t->setWindowTitle(Connected ? QStringLiteral("Project information (connected)")
                              : QStringLiteral("Project information (auto detection)"));
  return SHOTS_ShowAndGrab(t, pImage, pExpected);
}

}  // namespace

/* The window the groups share (made by the first shot that needs it). */
MainWindow* SHOTS_SpiWindow(std::string* pError) { return _Window(pError); }

// Only collects the entries; the window is made when the first lambda that needs it runs. The
// order matters, as window-data opens the file that the menu shots expect.
std::vector<SHOT> SHOTS_SpiWindowGroup(void) {
  std::vector<SHOT> v;
  v.push_back({"window-started", "title \"Parvi SPI ...\" with the project; menus File, Edit, Target, Options, View, "
                                 "Help; the tree on the left with General, Setup and Flash; \"Project opened "
                                 "successfully\" in the \"Log\" dock",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 return p != nullptr && SHOTS_ShowAndGrab(p, pImage, pExpected);
               }});
  v.push_back({"window-data", "a data window titled with data.bin whose first line starts 0000_0000; \"Data file "
                              "opened successfully\" in the log",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 if (p == nullptr) {
                   return false;
                 }
                 std::string s(4096, '\0');
                 for (size_t i = 0; i < s.size(); ++i) {
                   // A pattern that is easy to recognise: 0x00, 0x07, 0x0E and so on. The cast
                   // keeps the low byte, so index 37 gives 259 - 256 = 3, and the pattern repeats
                   // every 256 bytes.
                   s[i] = (char)(i * 7);
                 }
                 TestWriteFile(_pDir->Path("data.bin"), s);
                 /* a binary file asks for its start address: the offered one */
                 guitest::ModalAnswerer Address([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); },
                                                guitest::ModalAnswerer::ByClass("EditValueDialog"));
                 // A failure of the answerer is ignored here, whereas _NewProjectShot passes its
                 // text on as the error.
                 Address.onFail = [](const std::string&) {};
                 APP_OpenDataFile(p, _pDir->Path("data.bin").c_str(), 0, 0);
                 // First the worker finishes its jobs, then the window handles what they sent, so
                 // that the data window is there for the grab.
                 guitest::workerBarrier();
                 guitest::settle();
                 return SHOTS_ShowAndGrab(p, pImage, pExpected);
               }});
  for (const char* s : {"&File", "&Edit", "&Target", "&Options", "&View", "&Help"}) {
    // s + 1 skips the "&" that marks the shortcut key, so "&File" becomes "menu-file" after the
    // loop below. Each entry therefore has to begin with "&".
    std::string Name = std::string("menu-") + (s + 1);
    for (char& c : Name) {
      // tolower() is defined only for EOF and values of an unsigned char, hence the cast.
      c = (char)std::tolower((unsigned char)c);
    }
    v.push_back({Name, std::string("the ") + (s + 1) + " menu open over the window, with the project and a data "
                           "window: \"&New project\" and \"&Project settings...\" enabled, the rest as the project allows",
                 [s](QImage* pImage, QSize* pExpected, std::string* pError) {
                   return _MenuShot(s, nullptr, pImage, pExpected, pError);
                 }});
  }
  v.push_back({"target-module-selection", "the Target menu with module selection on: connect, erase, program, verify, "
                                          "read and test greyed",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // With a crafted state the picture does not depend on what the project or the
                 // probe would allow at this moment.
                 APP_MENU_STATE s = _State({2, 4, 7, 8});
                 return _MenuShot("&Target", &s, pImage, pExpected, pError);
               }});
  v.push_back({"target-connected-eeprom", "the Target menu while connected to an EEPROM: \"&Disconnect\" enabled, "
                                          "both erase actions greyed, program and verify enabled",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 APP_MENU_STATE s = _State({2, 4, 6});
                 return _MenuShot("&Target", &s, pImage, pExpected, pError);
               }});
  v.push_back({"tree-auto-detection", "the tree before connecting: Project name, Host connection \"USB [SN 123456]\", "
                                      "Interface speed \"12000 kHz\", Mode \"Auto detection\", Memory type, Data "
                                      "Transfer Mode; no device rows",
               [](QImage* pImage, QSize* pExpected, std::string*) { return _TreeShot(false, pImage, pExpected); }});
  v.push_back({"tree-connected", "the same tree connected: Device W25Q128FV, Manufacturer, Flash ID \"0xEF 40 18\", "
                                 "sizes and the command bytes as 0x..",
               [](QImage* pImage, QSize* pExpected, std::string*) { return _TreeShot(true, pImage, pExpected); }});
  v.push_back({"global-settings", "\"Global settings\": Operation (\"Auto mode affects\" and three switches), "
                                  "Logging (level and two log files), Projects, \"Action on Parvi SPI start\" with "
                                  "three choices; OK and Cancel at the right",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 if (p == nullptr) {
                   return false;
                 }
                 return SHOTS_ModalShot(
                     [p] {
                       GlobSettingsDialog* d = new GlobSettingsDialog(p);
                       // As on the project settings pages, the dialog is run only after its
                       // settings have come. The result is not tested: if they do not come in
                       // time, the dialog is shown without them.
                       guitest::tryUntil([d] { return d->HasSettings(); });
                       d->exec();
                       d->Release();
                     },
                     pImage, nullptr, pExpected, pError);
               }});
  // Passing _Window itself lets these shots get the shared window when they run, not now.
  SHOTS_AddSpiDialogShots(&v, _Window);
  return v;
}
