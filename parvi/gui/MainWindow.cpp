/*
 * Parvi's main window: construction, the menu table, the enable rules of
 * the menu state and the end of start-up.
 */
#include "MainWindow.h"

#include <cstring>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

#include "APP_JOBS_PARVI.h"
#include "AboutDialog.h"
#include "CHexEditor.h"
#include "DataWindowArea.h"
#include "GUI_QT.h"
#include "GlobSettingsDialog.h"
#include "NewProjectDialog.h"
#include "ProjInfoTree.h"
#include "QTUTIL.h"
#include "SETUP.h"
#include "WelcomeDialog.h"

namespace {

/* The menu table: top-level menus in their order, each row in its menu. */
const MAINWINDOW_ACTION _aAction[] = {
    {"&File", "&Open data file...", "Ctrl+O", SLOT(_SlotOnActOpenDataFile()), "Open an existing data file"},
    {"&File", "&Merge data file...", nullptr, SLOT(_SlotOnActMergeDataFile()), "Merge two data files"},
    {"&File", "&Save data file", "Ctrl+S", SLOT(_SlotOnActSaveDataFile()), "Save current data file"},
    {"&File", "Save data file &as...", nullptr, SLOT(_SlotOnActSaveDataFileAs()),
     "Save current data file in a different file"},
    {"&File", "Show files on Vorder...", nullptr, SLOT(_SlotOnActShowFilesOnVorder()),
     "Browse files and folders on Vorder"},
    {"&File", nullptr, nullptr, nullptr, nullptr},
    {"&File", "&New project", nullptr, SLOT(_SlotOnActNewProj()), "Create a new project"},
    {"&File", "Op&en project", nullptr, SLOT(_SlotOnActOpenProj()), "Open an existing project"},
    {"&File", "Sa&ve project", nullptr, SLOT(_SlotOnActSaveProjFile()), "Save current project"},
    {"&File", "Save p&roject as...", nullptr, SLOT(_SlotOnActSaveProjFileAs()),
     "Save current project in a different file"},
    {"&File", "&Close project", nullptr, SLOT(_SlotOnActCloseProject()), "Close current project"},
    {"&File", nullptr, nullptr, nullptr, nullptr},
    {"&File", "Save Vorder config file...", nullptr, SLOT(_SlotOnActSaveFlashConfFile()),
     "Save programmer configuration file"},
    {"&File", "Save Vorder data file...", nullptr, SLOT(_SlotOnActSaveFlashDataFile()), "Save programmer data file"},
    {"&File", "Download config && data file to Vorder", nullptr, SLOT(_SlotOnActDownloadConfigFiles()),
     "Download current configuration to programmer"},
    {"&File", "Download serial number file to Vorder", nullptr, SLOT(_SlotOnActDownloadSNFiles()),
     "Download current serial number file to programmer"},
    {"&File", nullptr, nullptr, nullptr, nullptr},
    {"&File", "Recent &Files", nullptr, nullptr, nullptr},
    {"&File", "Recent &Projects", nullptr, nullptr, nullptr},
    {"&File", nullptr, nullptr, nullptr, nullptr},
    {"&File", "E&xit", "Alt+F4", SLOT(_SlotOnActExit()), "Exit the application"},
    {"&Edit", "&Relocate...", nullptr, SLOT(_SlotOnActRelocate()), "Relocate data by given offset"},
    {"&Edit", "&Delete range...", nullptr, SLOT(_SlotOnActDelRange()), "Delete specified data range"},
    {"&Edit", "&Eliminate blank areas...", nullptr, SLOT(_SlotOnActElimBlank()),
     "Eliminate blank areas in data window"},
    {"&Target", "&Connect", nullptr, SLOT(_SlotOnActConnection()), "Connection to target"},
    {"&Target", nullptr, nullptr, nullptr, nullptr},
    {"&Target", "&Test", nullptr, nullptr, nullptr},
    {"&Test", "&Generate test data...", nullptr, SLOT(_SlotOnActGenerateTestData()), "Generate test data"},
    {"&Test", "Test &speed...", nullptr, SLOT(_SlotOnActTestSpeed()), "Test download/upload speed of probe/ pogrammer"},
    {"&Test", "Show C&FI Info...", nullptr, SLOT(_SlotOnActShowCFIInfo()), "Show CFI info of CFI compliant flash devices"},
    {"&Test", "&Hardware", nullptr, nullptr, nullptr},
    {"&Hardware", "Activate BUSY", nullptr, SLOT(_SlotOnActActivateBUSY()), "Set the RS232 \"Busy\" signal"},
    {"&Hardware", "Deactivate BUSY", nullptr, SLOT(_SlotOnActDeactivateBUSY()), "Reset the RS232 \"Busy\" signal"},
    {"&Hardware", "Activate OK", nullptr, SLOT(_SlotOnActActivateOK()), "Set the RS232 \"OK\" signal"},
    {"&Hardware", "Deactivate OK", nullptr, SLOT(_SlotOnActDeactivateOK()), "Reset the RS232 \"OK\" signal"},
    {"&Target", nullptr, nullptr, nullptr, nullptr},
    {"&Target", "&Production Programming", "F7", SLOT(_SlotOnActProdProg()), "Erase, program and verify target"},
    {"&Target", "&Manual Programming", nullptr, nullptr, nullptr},
    {"&Manual Programming", "Secure Chip", nullptr, SLOT(_SlotOnActSecureChip()), "Secure target device"},
    {"&Manual Programming", nullptr, nullptr, nullptr, nullptr},
    {"&Manual Programming", "Check Blank", "F2", SLOT(_SlotOnActCheckBlank()), "Blank check target"},
    {"&Manual Programming", "Erase Sectors", "F3", SLOT(_SlotOnActEraseSectors()), "Erase selected sectors"},
    {"&Manual Programming", "Erase Chip", "F4", SLOT(_SlotOnActEraseChip()), "Erase entire chip"},
    {"&Manual Programming", nullptr, nullptr, nullptr, nullptr},
    {"&Manual Programming", "&Program", "F5", SLOT(_SlotOnActProgram()), "Program target"},
    {"&Manual Programming", "Pro&gram && Verify", "F6", SLOT(_SlotOnActProgramNVerify()), "Program and verify target"},
    {"&Manual Programming", nullptr, nullptr, nullptr, nullptr},
    {"&Manual Programming", "&Verify", "F8", SLOT(_SlotOnActVerify()), "Verify target program"},
    {"&Manual Programming", "&Read back", nullptr, nullptr, nullptr},
    {"&Read back", "&Selected sectors", "ALT+F10", SLOT(_SlotOnActReadSelSectors()), "Read selected sectors"},
    {"&Read back", "&Entire chip", "F10", SLOT(_SlotOnActReadChip()), "Read the entire flash chip"},
    {"&Read back", "&Range...", nullptr, SLOT(_SlotOnActReadRange()), "Read specified range of target memory"},
    {"&Manual Programming", nullptr, nullptr, nullptr, nullptr},
    {"&Manual Programming", "&Start Application", "F9", SLOT(_SlotOnActStartApp()),
     "Start target application (uses RESET pin to start application)"},
    {"&Options", "&Project settings...", "Alt+F7", SLOT(_SlotOnActProjSettings()), "Show project settings"},
    {"&Options", "&Global settings...", nullptr, SLOT(_SlotOnActGlobalSettings()), "Show general settings dialog"},
    {"&View", "Project &information", nullptr, SLOT(_SlotOnActShowProjInfo()), "Show project information window"},
    {"&View", "&Log", nullptr, SLOT(_SlotOnActShowLog()), "Show log"},
    {"&Help", "&Parvi Knowledge Base", "F1", SLOT(_SlotOnActUserGuideParvi()), "Open Parvi Knowledge Base"},
    {"&Help", "&Zelvo Knowledge Base", nullptr, SLOT(_SlotOnActUserGuideZelvo()), "Open Zelvo Knowledge Base"},
    {"&Help", "&Vorder Knowledge Base", nullptr, SLOT(_SlotOnActUserGuideVorder()), "Open Vorder Knowledge Base"},
    {"&Help", nullptr, nullptr, nullptr, nullptr},
    {"&Help", "&Parvi User Guide", nullptr, SLOT(_SlotOnActManualParvi()), "Open Parvi User manual"},
    {"&Help", nullptr, nullptr, nullptr, nullptr},
    {"&Help", "&About...", nullptr, SLOT(_SlotOnActAbout()), "Display program information and copyright"},
};

// The menu bar's own menus, left to right. "&Test", "&Hardware", "&Manual Programming" and "&Read
// back" also appear in the table's first column but are missing here, because each is itself a
// row, without a slot, of another menu.
const char* const _asTopMenu[] = {"&File", "&Edit", "&Target", "&Options", "&View", "&Help"};

/* Actions and submenus enabled by each rule of the menu state. */
const char* const _asTargetFull[] = {"&Generate test data...", "Test &speed...", "Activate BUSY", "Deactivate BUSY",
                                     "Activate OK", "Deactivate OK", "Erase Chip", "&Program", "Pro&gram && Verify"};
// These need the target rule alone, while the list above needs the full operation set as well. The
// texts have to equal those of the menu table, ampersands included, because the text is all that
// SetMenuElementEnabled gets to find the element.
const char* const _asTarget[] = {"Check Blank", "&Production Programming", "&Verify", "&Selected sectors",
                                 "&Entire chip", "&Range...", "&Start Application"};

}  // namespace

// The table is static, so the pointer stays valid for the whole run. pNumRows may be null.
const MAINWINDOW_ACTION* MainWindow::GetActionTable(int* pNumRows) {
  if (pNumRows != nullptr) {
    *pNumRows = (int)(sizeof(_aAction) / sizeof(_aAction[0]));
  }
  return _aAction;
}

// The order matters: the tree exists before the layout takes it, the menus exist before the first
// GUI update, and the GUI interface is installed before the start job is posted, since the job may
// need it straight away. _SlotOnFinAsyncAppInit carries on when the job is done.
MainWindow::MainWindow(int argc, char** argv, int ViewMode) : AppMainWindow(nullptr) {
  // Cleared before anything is filled in, so that the flags which _SlotOnFinAsyncAppInit tests
  // start as 0.
  std::memset(&m_StartInfo, 0, sizeof(m_StartInfo));
  std::memset(&m_State, 0, sizeof(m_State));
  m_pTree = new ProjInfoTree(this);
  QTUTIL_Connect(m_pTree, SIGNAL(SignalOpenSettings(int,int)), this, SLOT(_SlotOnOpenProjSettings(int,int)));
  BuildLayout(m_pTree, "Project information");
  BuildMenus(_aAction, (int)(sizeof(_aAction) / sizeof(_aAction[0])), _asTopMenu,
             (int)(sizeof(_asTopMenu) / sizeof(_asTopMenu[0])));
  setWindowTitle(QString::fromLatin1(APP_GetProductName()));
  // Queued, so the end of start-up is handled from the event loop on the GUI thread, after this
  // constructor has returned.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncAppInit()), this, SLOT(_SlotOnFinAsyncAppInit()), Qt::QueuedConnection);
  _SlotOnGUIUpdate();
  // Just the pointer is kept, not the strings, so argv has to stay valid while the start job runs.
  // m_StartInfo is a member for the same reason: the job gets its address, and its results are
  // read from it later.
  m_StartInfo.argv = argv;
  m_StartInfo.argc = argc;
  m_StartInfo.ShowMode = ViewMode;
  m_pGui.reset(new GUI_QT(this));
  m_pGui->Install();
  m_StartPost = APP_StartInit(Handle(), &m_StartInfo, _OnAppInitDone);
}

MainWindow::~MainWindow() {
  // Non-null only while _SlotOnFinAsyncAppInit is inside the welcome dialog's exec(); that method
  // clears it before its own Release(), so the dialog is not released twice.
  if (m_pWelcome != nullptr) {
    m_pWelcome->Release();
  }
  // Dropped explicitly while the window's other members still exist, because the GUI object was
  // given a pointer to this window.
  m_pGui.reset();
}

void MainWindow::_OnAppInitDone(void* pOwner) {
  if (pOwner != nullptr) {
    // pOwner is the Handle() value that was passed to APP_StartInit. It is taken back as the
    // shared base class, through which the signal is reached. Emitting is all that happens here,
    // as this may not be the GUI thread.
    emit reinterpret_cast<AppMainWindow*>(pOwner)->_SignalFinAsyncAppInit();
  }
}

uint32_t MainWindow::ShutdownJobId() const { return APP_JOB_SHUTDOWN; }

/*********************************************************************
 * Menu state
 */
void MainWindow::OnMenuState(const uint8_t* pState, uint32_t Size) {
  // A null state means that the last one is applied again. Otherwise the old state is wiped first
  // and at most sizeof(m_State) bytes are taken: with a Size of 4 the first four bytes are copied
  // and all later fields read as 0, while a longer block is cut off.
  if (pState != nullptr) {
    std::memset(&m_State, 0, sizeof(m_State));
    std::memcpy(&m_State, pState, Size < sizeof(m_State) ? Size : sizeof(m_State));
  }
  _ApplyMenuState(m_State);
}

// Works out each rule from s alone, so the outcome does not depend on earlier states or on the
// order in which they came. Elements not named here, such as "&New project", "Op&en project" and
// "&Manual Programming", are left untouched. A new table row that needs a rule has to be added
// here or to one of the two lists above.
void MainWindow::_ApplyMenuState(const APP_MENU_STATE& s) {
  const bool B0 = s.HasRecentProjects, B1 = s.HasRecentDataFiles, B2 = s.HasDataWindow, B3 = s.IsDataModified,
             B4 = s.IsProjectOpen, B5 = s.IsProjectModified, B6 = s.IsTargetConnected, B7 = s.UseATEModuleSelection,
             B8 = s.IsFullOpSet, B9 = s.HasCFIBank, B10 = s.HasSecureFunc, B11 = s.HasProject;
  // Working on data is blocked in one case only: a project is open and lacks the full operation
  // set. Without a project D is true whatever B8 says; with B4 = 1 and B8 = 0 it is false.
  const bool D = !B4 || B8;
  // The base condition of everything that acts on the target: a project is open and does not use
  // ATE module selection.
  const bool T = B4 && !B7;
  auto Set = [this](const char* sText, bool On) { SetMenuElementEnabled(sText, On); };
  Set("Recent &Files", B1);
  Set("Recent &Projects", B0);
  Set("&Open data file...", D);
  for (const char* p : {"&Merge data file...", "Save data file &as...", "&Relocate...", "&Delete range...",
                        "&Eliminate blank areas..."}) {
    Set(p, D && B2);
  }
  // Saving in place also asks for a modified file, whereas "Save data file &as..." in the loop
  // above needs just an open data window.
  Set("&Save data file", D && B2 && B3);
  Set("Sa&ve project", B4 && B5);
  // These depend on the open project alone and stay usable with a restricted operation set.
  for (const char* p : {"Save p&roject as...", "&Close project", "Save Vorder config file...",
                        "Download serial number file to Vorder"}) {
    Set(p, B4);
  }
  Set("Save Vorder data file...", B4 && B2);
  Set("Download config && data file to Vorder", B4 && B2);
  // The submenus get the same condition as the rows inside them, so they do not open onto entries
  // that are all disabled.
  Set("&Test", B8 && T);
  Set("&Hardware", B8 && T);
  for (const char* p : _asTargetFull) {
    Set(p, B8 && T);
  }
  // The next three add one property of the project to the full target rule: a CFI bank, a secure
  // function, and B11 for erasing sectors.
  Set("Show C&FI Info...", B8 && T && B9);
  Set("Secure Chip", B8 && T && B10);
  Set("Erase Sectors", B8 && T && B11);
  for (const char* p : _asTarget) {
    Set(p, T);
  }
  // Has the same condition as its three rows, which are in _asTarget.
  Set("&Read back", T);
  // The lookup uses the table's text although the next step may change the shown text to
  // "&Disconnect". It relies on GetAction not going by the text currently displayed.
  QAction* pConnect = GetAction("&Connect");
  pConnect->setText(B6 ? QStringLiteral("&Disconnect") : QStringLiteral("&Connect"));
  // B6 keeps the entry usable while connected even if T has become false. If the project is closed
  // with the target still connected, B6 = 1 and T = 0 leave "&Disconnect" enabled; without B6 the
  // user could not disconnect.
  pConnect->setEnabled(B6 || T);
  UpdateViewChecks();
}

// Fills both lists anew. Whether the submenus can be opened is decided separately, by B0 and B1 of
// the menu state. The last argument tells project entries from data files.
void MainWindow::OnRecentFiles() {
  FillRecentFilesMenu(GetMenu("Recent &Files"), RecentDataFiles(), "Open data file at", false);
  FillRecentFilesMenu(GetMenu("Recent &Projects"), RecentProjects(), "Open project file at", true);
}

void MainWindow::OnOpenRecent(const QString& Path, bool Project) {
  // Holds the converted bytes for the length of the call; the pointer from constData() is valid no
  // longer than b, so it must not be kept.
  QByteArray b = Path.toLocal8Bit();
  if (Project) {
    APP_OpenProjFile(nullptr, b.constData(), nullptr, nullptr);
  } else {
    APP_OpenDataFile(b.constData(), (uint64_t)-1, 0);
  }
}

void MainWindow::OnProjectInfo(const void* pInfo, uint32_t Size) {
  // A block of another size does not have the layout of APP_PROJECT_INFO and is not read; the tree
  // is then updated with null.
  m_pTree->Update(Size == sizeof(APP_PROJECT_INFO) ? static_cast<const APP_PROJECT_INFO*>(pInfo) : nullptr);
}

/*********************************************************************
 * Jobs the shared part posts
 */
int MainWindow::PostOpenDataFile(const char* sPath) { return APP_OpenDataFile(sPath, (uint64_t)-1, 0); }

int MainWindow::PostFileDrop(int End) { return End != 0 ? APP_EndFileDrop(Handle()) : APP_BeginFileDrop(Handle()); }

int MainWindow::PostCheckFileModifications(CHexEditor* pData) { return APP_CheckForFileModifications(Handle(), pData); }

int MainWindow::PostDataWindowClose(CHexEditor* pData) { return APP_OnDataWindowClose(pData); }

int MainWindow::PostUpdateMenuBar() { return APP_UpdateMenuBar(); }

/*********************************************************************
 * End of start-up
 */
void MainWindow::_SlotOnFinAsyncAppInit(void) {
  // Comes first, so that a start that is to end at once shows no dialog and asks for no menu
  // update.
  if (m_StartInfo.CloseAtOnce != 0) {
    close();
    return;
  }
  // At most one of the two dialogs is shown, and the welcome dialog wins if both flags are set.
  if (m_StartInfo.ShowWelcomeDlg != 0) {
    // Static because the dialog is given the address, and Release() may let the dialog live on
    // after this method has returned. The lambda captures nothing, which is what allows it to
    // become a plain function pointer; its window therefore comes in as pParent. It reads the
    // result before Release(), after which p may be gone.
    static const WELCOME_JOBS Jobs = {APP_OpenProjFile, APP_SetAppStartAction, [](QWidget* pParent) {
                                        NewProjectDialog* p = new NewProjectDialog(pParent);
                                        bool Created = p->exec() == QDialog::Accepted;
                                        p->Release();
                                        return Created;
                                      }};
    std::vector<QString> v = RecentProjects();
    // Stored in the member before exec(), so that the destructor can find the dialog while its
    // event loop is running.
    m_pWelcome = new WelcomeDialog(this, v, &Jobs);
    m_StartInfo.StartChoice = m_pWelcome->exec();
    WelcomeDialog* p = m_pWelcome;
    // Cleared before Release(), so the destructor cannot reach a dialog that has already been
    // given up.
    m_pWelcome = nullptr;
    p->Release();
  } else if (m_StartInfo.ShowNewProjDlg != 0) {
    NewProjectDialog* p = new NewProjectDialog(this);
    p->exec();
    p->Release();
  }
  // Reached with or without a dialog. The menu is asked for after the dialogs because they may
  // have opened or created a project.
  APP_UpdateMenuBar();
}
