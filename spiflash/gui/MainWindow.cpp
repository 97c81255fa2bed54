/*
 * ParviSPI's main window: construction, the menu table, the enable rules of
 * the menu state and the end of start-up.
 */
#include "MainWindow.h"

#include <cstring>

#include <QAction>

#include "CHexEditor.h"
#include "GUI_QT.h"
#include "ProjInfoTree.h"
#include "QTUTIL.h"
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
    {"&File", "Save Vorder config file...", nullptr, SLOT(_SlotOnActSaveEmuConfigFile()),
     "Save programmer configuration file"},
    {"&File", "Save Vorder data file...", nullptr, SLOT(_SlotOnActSaveEmuDataFile()), "Save programmer data file"},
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
    {"&Target", "&Erase sectors", "F3", SLOT(_SlotOnActEraseSectors()), "Erase selected sectors"},
    {"&Target", "Erase c&hip", "F4", SLOT(_SlotOnActEraseChip()), "Erase entire chip"},
    {"&Target", nullptr, nullptr, nullptr, nullptr},
    {"&Target", "&Program", "F5", SLOT(_SlotOnActProgram()), "Program target"},
    {"&Target", "Pro&gram && Verify", "F6", SLOT(_SlotOnActProgramNVerify()), "Program and verify target"},
    {"&Target", "&Auto", "F7", SLOT(_SlotOnActAuto()), "Erase, program and verify target"},
    {"&Target", nullptr, nullptr, nullptr, nullptr},
    {"&Target", "&Verify", "F8", SLOT(_SlotOnActVerify()), "Verify target"},
    {"&Target", "&Read back", nullptr, nullptr, nullptr},
    {"&Read back", "&Entire chip", "F10", SLOT(_SlotOnActReadChip()), "Read the entire flash chip"},
    {"&Read back", "&Range...", nullptr, SLOT(_SlotOnActReadRange()), "Read specified range of target memory"},
    {"&Options", "&Project settings...", "Alt+F7", SLOT(_SlotOnActProjSettings()), "Show project settings"},
    {"&Options", "&Global settings...", nullptr, SLOT(_SlotOnActGlobalSettings()), "Show general settings dialog"},
    {"&View", "Project &information", nullptr, SLOT(_SlotOnActShowProjInfo()), "Show project information window"},
    {"&View", "&Log", nullptr, SLOT(_SlotOnActShowLog()), "Show log"},
    {"&Help", "&Parvi SPI Knowledge Base", "F1", SLOT(_SlotOnActKnowledgeBaseSpi()),
     "Open Parvi SPI Knowledge Base"},
    {"&Help", "&Zelvo Knowledge Base", nullptr, SLOT(_SlotOnActKnowledgeBaseZelvo()), "Open Zelvo Knowledge Base"},
    {"&Help", "&Vorder Knowledge Base", nullptr, SLOT(_SlotOnActKnowledgeBaseVorder()),
     "Open Vorder Knowledge Base"},
    {"&Help", nullptr, nullptr, nullptr, nullptr},
    {"&Help", "&Parvi User Guide", nullptr, SLOT(_SlotOnActUserGuide()), "Open Parvi User manual"},
    {"&Help", nullptr, nullptr, nullptr, nullptr},
    {"&Help", "&About...", nullptr, SLOT(_SlotOnActAbout()), "Display program information and copyright"},
};
// Counts separators and submenu titles as well as commands, and follows the table when rows are
// added.
const int kNumActions = (int)(sizeof(_aAction) / sizeof(_aAction[0]));

// "&Test" and "&Read back" are not listed: they are rows of "&Target" without a slot, and further
// rows name them as their menu.
const char* const _asTopMenu[] = {"&File", "&Edit", "&Target", "&Options", "&View", "&Help"};

/* The elements of each enable rule. */
const char* const _asDataActions[] = {"&Merge data file...", "Save data file &as...", "Save Vorder data file...",
                                      "&Relocate...", "&Delete range...", "&Eliminate blank areas..."};
// The strings in these lists are lookup keys and must equal the table's texts exactly, including
// '&' and the dots. "Sa&ve project" is left out because it has an enable flag of its own.
const char* const _asProjectActions[] = {"Save p&roject as...", "&Close project", "Save Vorder config file...",
                                         "Download config && data file to Vorder",
                                         "Download serial number file to Vorder", "&Project settings..."};
// Names the submenu titles together with entries inside them, so that title and entries change
// state together.
const char* const _asTestAndRead[] = {"&Test", "&Generate test data...", "&Read back", "&Entire chip", "&Range..."};
// Erasing sectors and erasing the chip hang on the same flag.
const char* const _asErase[] = {"&Erase sectors", "Erase c&hip"};
// The slots of these four also ask for an active data window when they run, so an enabled entry
// can still end in a message and no job.
const char* const _asImage[] = {"&Program", "Pro&gram && Verify", "&Auto", "&Verify"};

}  // namespace

// The table is static and stays valid for the whole run. pNumRows may be null when the caller does
// not need the count.
const MAINWINDOW_ACTION* MainWindow::GetActionTable(int* pNumRows) {
  if (pNumRows != nullptr) {
    *pNumRows = kNumActions;
  }
  return _aAction;
}

MainWindow::MainWindow(int argc, char** argv, int ShowMode) : AppMainWindow(nullptr) {
  // Cleared before job 0 gets the record, so a flag the job leaves alone reads as "no" in
  // _SlotOnFinAsyncAppInit.
  std::memset(&m_InitParams, 0, sizeof(m_InitParams));
  std::memset(&m_State, 0, sizeof(m_State));
  // Created first, because BuildLayout places it in the window.
  m_pTree = new ProjInfoTree(this);
  BuildLayout(m_pTree, "Project information");
  QTUTIL_Connect(m_pTree, SIGNAL(SignalOpenSettings(int)), this, SLOT(_SlotOnOpenSettings(int)));
  // Must run before _ApplyMenuState, which looks up the menu elements and uses the "&Connect"
  // action without a null check.
  BuildMenus(_aAction, kNumActions, _asTopMenu, (int)(sizeof(_asTopMenu) / sizeof(_asTopMenu[0])));
  setWindowTitle(QString::fromLatin1(APP_GetProductName()));
  // Connected before job 0 is posted, so its completion cannot be missed. The signal is emitted
  // from the job's callback; queuing it brings the slot to the GUI thread, after this constructor
  // is done.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncAppInit()), this, SLOT(_SlotOnFinAsyncAppInit()), Qt::QueuedConnection);
  // The all-zero state gives the menus a defined look until the first real record arrives through
  // OnMenuState.
  _ApplyMenuState(m_State);
  _SlotOnGUIUpdate();
  // Only the pointer is kept, so the caller's argument array must stay valid while the start
  // record is in use.
  m_InitParams.argv = argv;
  m_InitParams.argc = argc;
  m_InitParams.ShowMode = ShowMode;
  m_pGui.reset(new GUI_QT(this));
  // The worker answers through these services, so they have to be in place before the post below
  // gives it something to do.
  m_pGui->Install();
  // The job works on the member record after this constructor has returned; a local one would be
  // gone by then. The result of the post is kept for GetStartPostResult(), which gives -1 until
  // this point.
  m_StartPost = APP_StartInit(Handle(), &m_InitParams, _OnAppInitDone);
  setFocusPolicy(Qt::ClickFocus);
}

MainWindow::~MainWindow() {
  // Non-null only while the start-up slot is inside the welcome dialog's exec(), that is, when the
  // window is destroyed from within that nested event loop. At other times the slot has released
  // the dialog itself.
  if (m_pWelcome != nullptr) {
    m_pWelcome->Release();
  }
  // Done by hand so that the services, which were given this window, go while the window is still
  // complete and before the base class is torn down.
  m_pGui.reset();
}

void MainWindow::_OnAppInitDone(void* pOwner) {
  if (pOwner != nullptr) {
    /* job 0's results in the start record reach the GUI thread under the
     * window's lock (the slot takes it before it reads them) */
    AppMainWindow* p = reinterpret_cast<AppMainWindow*>(pOwner);
    // The empty pair has a purpose: unlocking here and locking in the slot orders the job's writes
    // before the slot's reads. It must stay ahead of the emit, because the slot may run as soon as
    // the signal is queued.
    p->GUI_Lock();
    p->GUI_Unlock();
    emit p->_SignalFinAsyncAppInit();
  }
}

uint32_t MainWindow::ShutdownJobId() const { return APP_SPI_JOB_SHUTDOWN; }

/*********************************************************************
 * Menu state
 */
void MainWindow::OnMenuState(const uint8_t* pState, uint32_t Size) {
  // With a null record the last known state stays and is simply applied again.
  if (pState != nullptr) {
    // Records of another length are accepted. A shorter one leaves the remaining fields zero, a
    // longer one is cut: with a 16-byte structure and 12 bytes received, the last 4 bytes are 0.
    // Without the clearing they would keep values from the previous record.
    std::memset(&m_State, 0, sizeof(m_State));
    std::memcpy(&m_State, pState, Size < sizeof(m_State) ? Size : sizeof(m_State));
  }
  _ApplyMenuState(m_State);
}

// The decisions are made in APP_GetMenuEnables; this method only spreads each flag over the menu
// elements it governs. A new rule belongs there, a new element in one of the lists above.
void MainWindow::_ApplyMenuState(const APP_MENU_STATE& s) {
  APP_MENU_ENABLES e;
  APP_GetMenuEnables(&s, &e);
  SetMenuElementEnabled("Recent &Files", e.RecentFiles != 0);
  SetMenuElementEnabled("Recent &Projects", e.RecentProjects != 0);
  for (const char* p : _asDataActions) {
    SetMenuElementEnabled(p, e.DataActions != 0);
  }
  // Save has a flag of its own, while "Save data file &as..." follows the general data flag, so
  // the two can differ. The same holds for the project entries.
  SetMenuElementEnabled("&Save data file", e.SaveData != 0);
  SetMenuElementEnabled("Sa&ve project", e.SaveProject != 0);
  for (const char* p : _asProjectActions) {
    SetMenuElementEnabled(p, e.ProjectActions != 0);
  }
  for (const char* p : _asTestAndRead) {
    SetMenuElementEnabled(p, e.TestAndRead != 0);
  }
  for (const char* p : _asErase) {
    SetMenuElementEnabled(p, e.Erase != 0);
  }
  for (const char* p : _asImage) {
    SetMenuElementEnabled(p, e.ImageActions != 0);
  }
  // Looked up by its text in the table, also while the entry reads "&Disconnect". The lookup key
  // must therefore not follow the visible text.
  QAction* pConnect = GetAction("&Connect");
  // One entry serves both directions. Its text comes from the enables, while _SlotOnActConnection
  // picks the direction from m_State.Connected, so both go back to the same record.
  pConnect->setText(e.ConnectReadsDisconnect != 0 ? QStringLiteral("&Disconnect") : QStringLiteral("&Connect"));
  pConnect->setEnabled(e.Connect != 0);
  UpdateViewChecks();
}

// Fills both submenus anew from the current lists. The last argument tells them apart: false for
// data files, true for projects.
void MainWindow::OnRecentFiles() {
  FillRecentFilesMenu(GetMenu("Recent &Files"), RecentDataFiles(), "Open data file at", false);
  FillRecentFilesMenu(GetMenu("Recent &Projects"), RecentProjects(), "Open project file at", true);
}

// The local byte array keeps the converted path alive for the length of the call that gets its
// pointer.
void MainWindow::OnOpenRecent(const QString& Path, bool Project) {
  QByteArray b = Path.toLocal8Bit();
  if (Project) {
    // No completion and no result are asked for here, unlike the welcome dialog's way of opening a
    // project, which passes both.
    APP_OpenProjFile(this, b.constData(), nullptr, nullptr);
  } else {
    // The same arguments as in PostOpenDataFile and the "&Open data file..." action, so a data
    // file opens alike from all three.
    APP_OpenDataFile(this, b.constData(), (uint64_t)-1, 0);
  }
}

void MainWindow::OnProjectInfo(const void* pInfo, uint32_t Size) {
  // The size must match exactly, since the tree reads the memory as a whole APP_PROJECT_INFO. A
  // record even one byte short is passed on as null, in contrast to OnMenuState, which takes
  // partial records.
  m_pTree->SetProjectInfo(Size == sizeof(APP_PROJECT_INFO) ? static_cast<const APP_PROJECT_INFO*>(pInfo) : nullptr);
}

/*********************************************************************
 * Jobs the shared part posts
 */
int MainWindow::PostOpenDataFile(const char* sPath) { return APP_OpenDataFile(this, sPath, (uint64_t)-1, 0); }

// One hook for both ends of a drop: 0 begins it, any other value ends it. The result of the post
// goes back to the caller.
int MainWindow::PostFileDrop(int End) { return End != 0 ? APP_EndFileDrop(Handle()) : APP_BeginFileDrop(Handle()); }

int MainWindow::PostCheckFileModifications(CHexEditor* pData) { return APP_CheckForFileModifications(Handle(), pData); }

int MainWindow::PostDataWindowClose(CHexEditor* pData) { return APP_OnDataWindowClose(this, pData); }

int MainWindow::PostUpdateMenuBar() { return APP_UpdateMenuBar(); }

/*********************************************************************
 * End of start-up: the welcome dialog (its new-project choice runs the
 * new-project dialog) or the new-project dialog alone.
 */
void MainWindow::_SlotOnFinAsyncAppInit(void) {
  // The flags are copied and the lock is given up before a dialog opens. Held across exec(), it
  // would block a worker that needs the window's lock for as long as the dialog is open.
  GUI_Lock();
  const bool CloseAtOnce = m_InitParams.CloseAtOnce != 0;
  const bool Welcome = m_InitParams.ShowWelcomeDlg != 0;
  const bool NewProject = m_InitParams.ShowNewProjDlg != 0;
  GUI_Unlock();
  // Takes precedence over both dialogs and also skips the menu update at the end.
  if (CloseAtOnce) {
    close();
    return;
  }
  // If both dialog flags are set, the welcome dialog wins; the user can still reach the
  // new-project dialog from there.
  if (Welcome) {
    // Static, so the table outlives this call along with the dialog that gets its address. The
    // lambdas capture nothing and so convert to plain function pointers. The first also swaps its
    // last two arguments: the dialog passes the result before the completion, APP_OpenProjFile
    // wants them the other way round.
    static const WELCOME_JOBS Jobs = {
        [](void* pOwner, const char* sPath, int32_t* pResult, APP_COMPLETION_FUNC* pfDone) {
          return APP_OpenProjFile(pOwner, sPath, pfDone, pResult);
        },
        [](int32_t Action) { return APP_SetAppStartAction(Action); }, RunNewProjectDialog};
    std::vector<QString> v = RecentProjects();
    // Kept in the member during exec(), so that GetWelcomeDialog() and the destructor can reach
    // the open dialog.
    m_pWelcome = new WelcomeDialog(this, v, &Jobs);
    m_InitParams.StartChoice = m_pWelcome->exec();
    WelcomeDialog* p = m_pWelcome;
    // Cleared before the release, so the destructor cannot release the same dialog a second time.
    m_pWelcome = nullptr;
    p->Release();
  } else if (NewProject) {
    // The result is not needed: the menu update below is posted whether or not a project was
    // created.
    RunNewProjectDialog(this);
  }
  // Reached with or without a dialog, so the menus reflect what start-up and the user's choice
  // have changed.
  APP_UpdateMenuBar();
}
