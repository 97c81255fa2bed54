/*
 * SHOTS: the "mainwindow" group of parvi_shots: Parvi's window as job 0
 * leaves it with the sample project, then with the firmware open, the
 * progress dialog over it while the firmware is programmed and the
 * completion box, the "No data file specified!" box, the welcome dialog
 * with and without recent projects, the global settings dialog, the about
 * box and the module selection box. The window runs Parvi's real start-up
 * in this process on the simulated library; it is kept across the shots.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "CustProgBar.h"
#include "DIALOG_CustMsgBox.h"
#include "GUITEST.h"
#include "GlobSettingsDialog.h"
#include "MainWindow.h"
#include "ProgressDialog.h"
#include "QTUTIL.h"
#include "SHOTS.h"
#include "SHOTS_PARVI.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "VorderModuleSelectionWidget.h"
#include "WelcomeDialog.h"

namespace {

MainWindow* _pWin = nullptr;
TestTempFolder* _pDir = nullptr;
std::vector<std::string> _aArg;
std::vector<char*> _aArgv;
QString _sAnswer;
QImage _CompletionBox;  /* taken by the programming shot, written by the next */
QString _sCompletionTitle;

QString _Hook(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return _sAnswer;
}

}  // namespace

/* The window with the sample project, started as the program starts. */
MainWindow* SHOTS_ParviWindow(std::string* pError) {
  if (_pWin != nullptr) {
    return _pWin;
  }
  _pDir = new TestTempFolder("parvi_winshots_");
  APP_UseParvi();
  APP_ResetReporting();
  static TestSimProbe* pSim = new TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json");
  pSim->Config["library"]["state_dir"] = _pDir->Dir();
  pSim->Config["targets"]["board1"]["core"] = "cortex-m";
  /* The programming shot is the first to write target memory: two of its
   * data blocks take 0.4 s and 0.8 s longer, so the progress dialog stands
   * still long enough to be pictured (with its bar moved if it has). */
  pSim->Config["library"]["faults"] = {
      {{"call", "WriteMemEx"}, {"after", 5}, {"once", true}, {"delay_ms", 400}},
      {{"call", "WriteMemEx"}, {"after", 12}, {"once", true}, {"delay_ms", 800}}};
  pSim->Start();
  std::string sProject = _pDir->Path("sim-cm4f.parvi");
  TestCopyFile(std::string(ZELVO_SOURCE_DIR) + "/parvi/samples/sim-cm4f.parvi", sProject);
  _aArg = {"Parvi", "-openprj", sProject};
  for (std::string& s : _aArg) {
    _aArgv.push_back(&s[0]);
  }
  _aArgv.push_back(nullptr);
  _pWin = new MainWindow((int)_aArg.size(), _aArgv.data(), 1);
  _pWin->setProperty(SHOTS_KEEP_PROPERTY, true);
  std::atexit(SHOTS_StopParvi);
  if (!guitest::workerBarrier(20000)) {
    *pError = "job 0 did not end";
    return nullptr;
  }
  _pWin->resize(1100, 720);
  return _pWin;
}

std::string SHOTS_ParviStateDir(void) { return _pDir != nullptr ? _pDir->Dir() : std::string(); }

namespace {

MainWindow* _Window(std::string* pError) { return SHOTS_ParviWindow(pError); }

/* A modal box or dialog that an action of the window opens. */
bool _ActionShot(const char* sAction, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* p = _Window(pError);
  if (p == nullptr) {
    return false;
  }
  return SHOTS_ModalShot([p, sAction] { p->GetAction(sAction)->trigger(); }, pImage, nullptr, pExpected, pError);
}

/* "Pro&gram && Verify" on the open firmware: the window with the progress
 * dialog over it (once its bar has moved, else as first seen); the
 * completion box is kept for the next shot and answered "OK". One poll of
 * its own serves both, without a time limit of its own: whatever happens
 * to the progress dialog, the completion box is answered, so the run never
 * waits on a box nobody answers. */
bool _ProgrammingShot(QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* p = _Window(pError);
  if (p == nullptr) {
    return false;
  }
  QImage Picture;
  bool Moved = false, Answered = false;
  QStringList Seen;
  QTimer Poll;
  Poll.setInterval(0);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || !w->isVisible()) {
      return;
    }
    QString Name = QString::fromLatin1(w->metaObject()->className());
    if (Seen.isEmpty() || Seen.last() != Name) {
      Seen << Name;
    }
    if (ProgressDialog* d = qobject_cast<ProgressDialog*>(w)) {
      bool Now = d->GetProgressBar()->value() > d->GetProgressBar()->minimum();
      if (Picture.isNull() || (Now && !Moved)) {
        /* composed at once: processing events here could deliver the close */
        Picture = p->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter Painter(&Picture);
        Painter.drawImage(d->mapToGlobal(QPoint(0, 0)) - p->mapToGlobal(QPoint(0, 0)),
                          d->grab().toImage().convertToFormat(QImage::Format_ARGB32));
        Moved = Now;
      }
    } else if (qobject_cast<DIALOG_CustMsgBox*>(w) != nullptr && !Answered) {
      Answered = true;
      _sCompletionTitle = w->windowTitle();
      _CompletionBox = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      guitest::clickButtonByText(w, QStringLiteral("OK"));
    }
  });
  Poll.start();
  p->GetAction("Pro&gram && Verify")->trigger();
  bool Done = guitest::tryUntil([&] { return Answered; }, 60000) && guitest::workerBarrier(20000);
  Poll.stop();
  if (!Done || Picture.isNull()) {
    *pError = std::string(Done ? "no progress dialog was pictured" : "no completion box within 60 s") +
              "; modal widgets seen: " + Seen.join(QStringLiteral(", ")).toStdString();
    return false;
  }
  *pImage = SHOTS_WithTitle(p, Picture, pExpected);
  return true;
}

bool _CompletionShot(QImage* pImage, QSize* pExpected, std::string* pError) {
  if (_CompletionBox.isNull()) {
    *pError = "the programming shot took no completion box";
    return false;
  }
  QLabel Holder;  /* carries the title for the strip; the box is gone */
  Holder.setWindowTitle(_sCompletionTitle);
  *pImage = SHOTS_WithTitle(&Holder, _CompletionBox, pExpected);
  return true;
}

bool _NoJobs(QWidget*) { return false; }
const WELCOME_JOBS kJobs = {APP_OpenProjFile, APP_SetAppStartAction, _NoJobs};

}  // namespace

std::vector<SHOT> SHOTS_ParviMainWindowGroup(void) {
  std::vector<SHOT> v;
  v.push_back({"window-started", "title \"Kovren Parvi V9.64 - ...sim-cm4f...\"; menus File, Edit, Target, Options, "
                                 "View, Help; \"Project information\" on the left with the groups General, TIF, Target "
                                 "and one bank; the data area's hint \"Drag & Drop data file here\"; the start-up lines "
                                 "in the \"Log\" dock",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 return p != nullptr && SHOTS_ShowAndGrab(p, pImage, pExpected);
               }});
  v.push_back({"no-data-file", "warning box \"No data file specified!\" with \"O.K.\" (\"&Program\" with no data window)",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _ActionShot("&Program", pImage, pExpected, pError);
               }});
  v.push_back({"window-firmware", "the data window's title names firmware.hex and its first line starts 0000_0000; "
                                  "the tree shows \"SWD\" and the speeds; the log's ERROR line (a missing file) is red",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 if (p == nullptr) {
                   return false;
                 }
                 guitest::ModalAnswerer Error([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); },
                                              guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
                 APP_OpenDataFile((_pDir->Path("missing.hex")).c_str(), (uint64_t)-1, 0);
                 guitest::workerBarrier();
                 QTUTIL_TEST_SetFileDialogHook(_Hook);
                 char acBin[512] = "";
                 SYS_GetExeDir(acBin, sizeof(acBin));
                 _sAnswer = QDir::cleanPath(QString::fromLocal8Bit(acBin) + QStringLiteral("/simprobe-target/firmware.hex"));
                 p->GetAction("&Open data file...")->trigger();
                 QTUTIL_TEST_SetFileDialogHook(nullptr);
                 guitest::workerBarrier();
                 return SHOTS_ShowAndGrab(p, pImage, pExpected);
               }});
  v.push_back({"programming", "the progress dialog over the window: \"Programming target memory...\", the range "
                              "line, the bar, \"Cancel\"; behind it the firmware's data window, \"Connected\" and "
                              "the log's programming lines",
               _ProgrammingShot});
  v.push_back({"completion", "information box \"Target programmed and verified successfully (CRC = 0x...) - "
                             "Completed after ... sec\" with \"OK\"",
               _CompletionShot});
  v.push_back({"welcome-recent", "\"Welcome to Parvi\": \"Open recent project:\" with a combo showing sim-cm4f.parvi "
                                 "and \"Other...\"; \"Create new project\"; the check box; \"Start Parvi\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 if (p == nullptr) {
                   return false;
                 }
                 std::vector<QString> v = {QString::fromStdString(_pDir->Path("sim-cm4f.parvi")),
                                           QStringLiteral("/home/user/projects/board-b.parvi")};
                 return SHOTS_ModalShot([p, v] { (new WelcomeDialog(p, v, &kJobs))->exec(); }, pImage, nullptr,
                                        pExpected, pError);
               }});
  v.push_back({"welcome-empty", "\"Welcome to Parvi\" without a combo: \"Other...\" right of \"Open recent project:\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 if (p == nullptr) {
                   return false;
                 }
                 return SHOTS_ModalShot([p] { (new WelcomeDialog(p, {}, &kJobs))->exec(); }, pImage, nullptr,
                                        pExpected, pError);
               }});
  v.push_back({"global-settings", "\"Global settings\": \"General log level:\" with the stored level, the two log "
                                  "check boxes, \"Save Project file on close\", the three start actions, OK and Cancel",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* p = _Window(pError);
                 if (p == nullptr) {
                   return false;
                 }
                 return SHOTS_ModalShot(
                     [p] {
                       GlobSettingsDialog* d = new GlobSettingsDialog(p);
                       guitest::tryUntil([d] { return d->HasSettings(); });
                       d->exec();
                       d->Release();
                     },
                     pImage, nullptr, pExpected, pError);
               }});
  v.push_back({"about", "the about box titled with \"Kovren Parvi V9.64\" (Help, \"&About...\")",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _ActionShot("&About...", pImage, pExpected, pError);
               }});
  v.push_back({"module-selection", "group box \"Vorder module selection\" (checked): \"Info\" top left, "
                                   "\"Module 1\" to \"Module 24\" in three columns of eight (1, 2, 5, 9 and 24 "
                                   "ticked), \"All\", \"None\", \"Invert\" below",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 VorderModuleSelectionWidget* w = new VorderModuleSelectionWidget(nullptr, 24, 8);
                 uint8_t aSel[24] = {1, 1, 0, 0, 1, 0, 0, 0, 1};
                 aSel[23] = 1;
                 w->SetSelection(aSel);
                 w->setChecked(true);
                 return SHOTS_ShowAndGrab(w, pImage, pExpected);
               }});
  return v;
}
