/*
 * The project settings dialog's frame: construction, loading (job 4),
 * change detection against the delivered copy, OK with its checks and
 * job 16, and the JTAG jobs' private copies.
 */
#include "ProjSettingsDialog.h"

#include <cstdio>
#include <cstring>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include "APP.h"
#include "JTAGWidget.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"
#include "UTIL.h"

/* A job that works on a record of the dialog gets its own copy. */
enum { REQ_UPDATE = 5, REQ_VERIFY = 12, REQ_DETECT = 13 };
// One job's private copy, so edits made while it is outstanding do not reach the worker.
// _NewRequest fills it from EditInfo, _Post hands it to the job and appends it to m_Requests, and
// the completion slot takes it off again and frees it.
struct ProjSettingsDialog::REQUEST {
  PROJDLG_INFO Info;  /* the job's own copy of EditInfo */
  int          Kind;  /* REQ_* */
};

namespace {

// The jobs carry the pointer that Handle() gave, so it has to go back through FromHandle before
// the downcast; a direct cast from void* would be right only if both pointers had the same value.
ProjSettingsDialog* _Dlg(void* pOwner) {
  return static_cast<ProjSettingsDialog*>(ProjDlgBase::FromHandle(pOwner));
}

/* The normalisations that need no device data, on a copy. */
template <typename T>
bool _Differs(const T& a, const T& b, void (*pfNormalise)(T*)) {
  // Normalising works on heap copies because a and b are the live records: the user's entries must
  // stay as typed. The comparison is bytewise over the whole section, so any difference the
  // normaliser does not level out counts as a change.
  std::unique_ptr<T> pa(new T(a)), pb(new T(b));
  if (pfNormalise != nullptr) {
    pfNormalise(pa.get());
    pfNormalise(pb.get());
  }
  return std::memcmp(pa.get(), pb.get(), sizeof(T)) != 0;
}

}  // namespace

ProjSettingsDialog::ProjSettingsDialog(QWidget* pParent, uint32_t Page, uint32_t BankIndex)
    : ProjDlgBase(pParent),
      m_pJobInfo(new PROJDLG_INFO),
      m_pEditInfo(new PROJDLG_INFO),
      m_pBase(new PROJDLG_INFO),
      m_paDevices(nullptr),
      m_NumDevices(0),
      m_DevicePos(0),
      m_WaitCursor(false),
      m_InitialBank(BankIndex),
      m_Loaded(false),
      m_Filling(true) {  /* the controls change nothing until job 4 has delivered the copy */
  // Zeroed records give the pages defined contents before job 4 has run.
  std::memset(m_pJobInfo.get(), 0, sizeof(PROJDLG_INFO));
  std::memset(m_pEditInfo.get(), 0, sizeof(PROJDLG_INFO));
  std::memset(m_pBase.get(), 0, sizeof(PROJDLG_INFO));
  for (const char* s : {SIGNAL(_SignalFinAsyncGetProjInfo()), SIGNAL(_SignalFinAsyncUpdateProjInfo()),
                        SIGNAL(_SignalFinAsyncDetectJTAGChain()), SIGNAL(_SignalFinAsyncVerifyJTAGChain()),
                        SIGNAL(_SignalFinAsyncGetMCUDeviceList()), SIGNAL(_SignalFinAsyncSaveSettings()),
                        SIGNAL(_SignalFinAsyncGetFLASHDeviceList())}) {
    // Derives each slot from its signal's name: "2_SignalFinAsyncGetProjInfo()" becomes
    // "1_SlotOnFinAsyncGetProjInfo()". A completion signal added to this list therefore needs a
    // slot with the matching name, because the lookup happens at run time and not in the compiler.
    QByteArray Slot = QByteArray(s);
    Slot.replace("_SignalFinAsync", "_SlotOnFinAsync");
    Slot[0] = '1';  /* SLOT() code */
    QTUTIL_Connect(this, s, this, Slot.constData(), Qt::QueuedConnection);
  }
  // Posting before the pages exist works because the connections above are queued: the completion
  // slot cannot run until control is back in the event loop, after the constructor. If the post
  // fails, nothing is counted and m_Loaded stays false, so OK remains disabled.
  if (APP_GetProjDialogInfo(m_pJobInfo.get(), Handle(), OnGetProjInfoDone) == 0) {
    _BeginUpdate();
  }
  // The array is in the order of the PROJDLG_PAGE_* numbers (index 5 is Flash), and the tree items
  // below are added in that same order. Keep all three in step when adding a page.
  QWidget* apPage[PROJDLG_NUM_PAGES] = {_CreateGeneralPage(), _CreateTIFPage(),   _CreateMCUPage(),
                                        _CreateStepsPage(0),  _CreateStepsPage(1), _CreateFlashPage(),
                                        _CreateProductionPage(), _CreatePerformancePage()};
  _AddTopLevelPageItem("General", apPage[0]);
  _AddTopLevelPageItem("Target Interface", apPage[1]);
  QTreeWidgetItem* pMCU = _AddTopLevelPageItem("MCU", apPage[2]);
  _AddPageItem(pMCU, "Init. steps", apPage[3]);
  _AddPageItem(pMCU, "Exit steps", apPage[4]);
  _AddTopLevelPageItem("Flash", apPage[5]);
  _AddTopLevelPageItem("Production", apPage[6]);
  _AddTopLevelPageItem("Performance", apPage[7]);
  _FinishTree();
  QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_pBtnOK = pButtons->button(QDialogButtonBox::Ok);
  m_pBtnOK->setEnabled(false);  /* until job 4 has delivered the copy */
  QTUTIL_Connect(pButtons, SIGNAL(rejected()), this, SLOT(reject()));
  // The box's accepted() stays unconnected on purpose of this path: OK only starts the save, and
  // the dialog closes through accept() once job 16 has completed.
  QTUTIL_Connect(m_pBtnOK, SIGNAL(released()), this, SLOT(_SlotOnBtnOK()));
  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->addWidget(m_pTree, 0, 0);
  pGrid->addWidget(m_pScroll, 0, 1);
  pGrid->addWidget(pButtons, 1, 0, 1, 2);
  QTUTIL_RemoveHelpButton(this);
  setWindowTitle(QStringLiteral("Project settings"));
  setModal(true);
  // An out-of-range page falls back to General: 0xFFFFFFFF gives 0, while 5 opens Flash.
  SetCurrentPage(Page < PROJDLG_NUM_PAGES ? (int)Page : 0);
  resize(820, 640);
}

ProjSettingsDialog::~ProjSettingsDialog() {
  for (REQUEST* p : m_Requests) {
    SYS_MEM_Free(p);  /* none is left: the dialog outlives its requests */
  }
  _RestoreAfterDeviceList();
}

/*********************************************************************
 * Completions (worker): each signals while it holds the completion lock
 */
void ProjSettingsDialog::OnGetProjInfoDone(void* pOwner) {
  ProjSettingsDialog* p = _Dlg(pOwner);
  std::lock_guard<std::mutex> Hold(p->CompletionLock());
  // Over the queued connection this only posts an event. The slot runs later on the GUI thread and
  // first takes the same lock, so it cannot go on before this guard is released. The other
  // completions work the same way.
  emit p->_SignalFinAsyncGetProjInfo();
}

void ProjSettingsDialog::OnMCUListDone(void* pOwner) {
  ProjSettingsDialog* p = _Dlg(pOwner);
  std::lock_guard<std::mutex> Hold(p->CompletionLock());
  emit p->_SignalFinAsyncGetMCUDeviceList();
}

void ProjSettingsDialog::OnUpdateProjInfoDone(void* pOwner) {
  ProjSettingsDialog* p = _Dlg(pOwner);
  std::lock_guard<std::mutex> Hold(p->CompletionLock());
  emit p->_SignalFinAsyncUpdateProjInfo();
}

void ProjSettingsDialog::OnDetectDone(void* pOwner) {
  ProjSettingsDialog* p = _Dlg(pOwner);
  std::lock_guard<std::mutex> Hold(p->CompletionLock());
  emit p->_SignalFinAsyncDetectJTAGChain();
}

void ProjSettingsDialog::OnVerifyDone(void* pOwner) {
  ProjSettingsDialog* p = _Dlg(pOwner);
  std::lock_guard<std::mutex> Hold(p->CompletionLock());
  emit p->_SignalFinAsyncVerifyJTAGChain();
}

void ProjSettingsDialog::OnSaveDone(void* pOwner) {
  ProjSettingsDialog* p = _Dlg(pOwner);
  std::lock_guard<std::mutex> Hold(p->CompletionLock());
  emit p->_SignalFinAsyncSaveSettings();
}

/*********************************************************************
 * Loading
 */
void ProjSettingsDialog::_SlotOnFinAsyncGetProjInfo() {
  _SyncWithWorker();
  if (IsClosing()) {
    // Each way out of a completion slot has to balance the _BeginUpdate made when its job was
    // posted, also when the dialog is closing.
    _EndUpdate();
    return;
  }
  if (m_pJobInfo->IsProjectOpen == 0) {
    _EndUpdate();
    _RejectWithoutProject();
    return;
  }
  *m_pEditInfo = *m_pJobInfo;
  *m_pBase = *m_pJobInfo;
  _EndUpdate();
  // Must be set before UpdateDependentControls, since UpdateApplyState and the Flash page's update
  // return early until the dialog is loaded.
  m_Loaded = true;
  ShowSettings();
  UpdateDependentControls();
}

void ProjSettingsDialog::ShowSettings(void) {
  // Setting the controls makes them emit change signals; with this flag up, those slots do not
  // take the half-filled controls for user input.
  m_Filling = true;
  _ShowGeneral();
  _ShowTIF();
  _ShowMCU();
  _ShowFlash();
  _ShowProduction();
  _ShowPerformance();
  m_Filling = false;
  emit _SignalReInitJTAGWidget();
  const char* sName = m_pEditInfo->acBaseName;
  // The length is bounded by the array, so a name that fills it without a terminator is not read
  // past its end.
  size_t n = UTIL_StrNLen(sName, sizeof(m_pEditInfo->acBaseName));
  setWindowTitle(n != 0 ? QString::fromLocal8Bit(sName, (int)n) + QStringLiteral(" - Project settings")
                        : QStringLiteral("Project settings"));
  show();
}

void ProjSettingsDialog::UpdateDependentControls(void) {
  _UpdateGeneral();
  _SlotTIF_OnSignalUpdatePage();
  _UpdateMCU();
  _UpdateFlash();
  _UpdateProduction();
  // Comes last because the page updates can change EditInfo themselves: the Flash update may set
  // Disabled in a bank.
  UpdateApplyState();
}

/*********************************************************************
 * Change detection: EditInfo against the delivered copy
 */
void ProjSettingsDialog::UpdateApplyState(void) {
  if (!m_Loaded) {
    m_pBtnOK->setEnabled(false);
    return;
  }
  const PROJ_DATA& e = m_pEditInfo->Project;
  const PROJ_DATA& b = m_pBase->Project;
  // Each section is compared on its own with its own normaliser, so an entry that is changed and
  // then changed back disables OK again. Performance is compared as it is; T is spelled out there
  // because it cannot be deduced from nullptr.
  bool Changed = _Differs(e.General, b.General, PROJ_NormaliseGeneral) || _Differs(e.Jtag, b.Jtag, PROJ_NormaliseJTAG) ||
                 _Differs(e.Cpu, b.Cpu, PROJ_NormaliseCpuText) || _Differs(e.Flash, b.Flash, PROJ_NormaliseFlashText) ||
                 _Differs(e.Production, b.Production, PROJ_NormaliseProduction) ||
                 _Differs<PROJ_PERFORMANCE>(e.Performance, b.Performance, nullptr);
  m_pBtnOK->setEnabled(Changed);
}

/*********************************************************************
 * OK
 */
void ProjSettingsDialog::_Warn(const char* sText) {
  char acTitle[256];
  std::snprintf(acTitle, sizeof(acTitle), "%s - Warning", APP_GetAppTitle());
  CUSTMSGBOX_PARA Para;
  std::memset(&Para, 0, sizeof(Para));
  Para.sTitle = acTitle;
  Para.sText = sText;
  Para.sBtn0 = "O.K.";
  Para.Icon = CUSTMSGBOX_ICON_WARNING;
  GUI_ExecCustMsgBox(this, &Para);
}

/* The settings that would be stored but cannot work: false after the warning. */
bool ProjSettingsDialog::_CheckBeforeSave(void) {
  const JTAGCHAIN_CONFIG& c = m_pEditInfo->Project.Jtag.Chain;
  if (c.MultipleTargets == JTAGCHAIN_MODE_DETAILED) {
    // The count is limited to the array size before it is used as a loop bound.
    uint32_t n = c.NumDevices > PROJ_MAX_JTAG_DEVICES ? PROJ_MAX_JTAG_DEVICES : c.NumDevices;
    for (uint32_t i = 0; i < n; ++i) {
      if (c.aDevices[i].IRLen == 0) {
        _Warn("Invalid JTAG scan chain configuration. IRLen needs to be specified for all devices.");
        SetCurrentPage(PROJDLG_PAGE_TIF);
        emit _SignalSelectLineJTAGTable(i);
        return false;
      }
    }
  }
  /* A window with its minimum above its maximum would cut every connection. */
  const PROJ_PRODUCTION& p = m_pEditInfo->Project.Production;
  // Checked only while the monitor is on. Equal limits pass (3000 and 3000); 3300 as minimum with
  // 3000 as maximum is refused.
  if (p.MonitorVTref != 0 && p.MonitorVTrefMin > p.MonitorVTrefMax) {
    char acText[160];
    std::snprintf(acText, sizeof(acText),
                  "Invalid VTref monitor range: the minimum (%d mV) is above the maximum (%d mV).",
                  (int)p.MonitorVTrefMin, (int)p.MonitorVTrefMax);
    _Warn(acText);
    SetCurrentPage(PROJDLG_PAGE_PRODUCTION);
    return false;
  }
  return true;
}

void ProjSettingsDialog::_SlotOnBtnOK() {
  // The check comes last because it shows warnings; it must not run for a dialog that has nothing
  // to save.
  if (!m_Loaded || !m_pBtnOK->isEnabled() || !_CheckBeforeSave()) {
    return;
  }
  // The job gets EditInfo itself and no private copy, which is why the dialog is disabled below
  // until the completion: user edits must not change the record meanwhile.
  if (APP_SaveProjSettings(Handle(), m_pEditInfo.get(), OnSaveDone) != 0) {
    return;  /* the submitter reported it; the dialog stays usable */
  }
  _BeginUpdate();
  setEnabled(false);  /* until the save has run */
}

void ProjSettingsDialog::_SlotOnFinAsyncSaveSettings() {
  _SyncWithWorker();
  _EndUpdate();
  *m_pJobInfo = *m_pEditInfo;
  *m_pBase = *m_pEditInfo;
  setEnabled(true);
  // EditInfo and the baseline are equal now, so this disables OK.
  UpdateApplyState();
  if (!IsClosing()) {
    accept();
  }
}

/*********************************************************************
 * Jobs on private copies (5, 12, 13), completed in posting order
 */
ProjSettingsDialog::REQUEST* ProjSettingsDialog::_NewRequest(int Kind) {
  // This is raw memory without a constructor call; both fields are assigned below, and it must be
  // released with SYS_MEM_Free, never with delete.
  REQUEST* p = (REQUEST*)SYS_MEM_Alloc(sizeof(REQUEST), "ProjSettingsDialog: request");
  if (p == nullptr) {
    APP_ShowErrorBox("Insufficient memory!");
    return nullptr;
  }
  p->Info = *m_pEditInfo;
  p->Kind = Kind;
  return p;
}

/* Posts the request's job: true when it counts (the submitter returned 0). */
bool ProjSettingsDialog::_Post(REQUEST* p) {
  // Accepting null lets callers pass the result of _NewRequest straight on. From here on _Post
  // owns the request: it is either freed below or kept in m_Requests.
  if (p == nullptr) {
    return false;
  }
  // Starting at -1 makes an unknown Kind end like a failed post, with the request freed.
  int r = -1;
  switch (p->Kind) {
  case REQ_UPDATE: r = APP_UpdateProjDialogInfo(&p->Info, Handle(), OnUpdateProjInfoDone); break;
  case REQ_VERIFY: r = APP_VerifyJTAGScanChain(Handle(), &p->Info, OnVerifyDone); break;
  case REQ_DETECT: r = APP_DetectJTAGScanChain(Handle(), &p->Info, OnDetectDone); break;
  default: break;
  }
  if (r != 0) {
    SYS_MEM_Free(p);  /* nothing counted, nothing changed */
    return false;
  }
  // The job may already have finished on the worker, but its slot is queued to this thread, so it
  // finds the request in the list and the update counted.
  m_Requests.push_back(p);
  _BeginUpdate();
  return true;
}

ProjSettingsDialog::REQUEST* ProjSettingsDialog::_TakeRequest(void) {
  if (m_Requests.empty()) {
    return nullptr;
  }
  // The kind is not checked: the oldest entry belongs to the running completion only because jobs
  // finish in posting order. Each of the three slots must therefore take exactly one entry, even
  // when closing.
  REQUEST* p = m_Requests.front();
  m_Requests.pop_front();
  return p;
}

/* Job 5 on a copy of EditInfo with the chosen device. */
bool ProjSettingsDialog::_PostDeviceUpdate(uint32_t DeviceIndex) {
  REQUEST* p = _NewRequest(REQ_UPDATE);
  if (p == nullptr) {
    return false;
  }
  // Only the copy gets the new device; EditInfo keeps the old one until job 5 is done, so a failed
  // post leaves nothing to undo.
  p->Info.Project.Cpu.DeviceIndex = DeviceIndex;
  return _Post(p);
}

void ProjSettingsDialog::_PostJTAG(int Verify) {
  // Verify leaves the page usable, as its result changes nothing in EditInfo.
  if (_Post(_NewRequest(Verify ? REQ_VERIFY : REQ_DETECT)) && !Verify) {
    m_pTIFPage->setEnabled(false);  /* the chain is written back when the job is done */
  }
}

void ProjSettingsDialog::_SlotTIF_OnBtnDetect() { _PostJTAG(0); }

void ProjSettingsDialog::_SlotTIF_OnBtnVerify() { _PostJTAG(1); }

void ProjSettingsDialog::_SlotOnFinAsyncDetectJTAGChain() {
  _SyncWithWorker();
  std::unique_ptr<REQUEST, void (*)(void*)> p(_TakeRequest(), SYS_MEM_Free);
  if (p != nullptr && !IsClosing()) {
    // Only the chain is copied back, so edits made on other pages while the job ran are kept.
    m_pEditInfo->Project.Jtag.Chain = p->Info.Project.Jtag.Chain;
    bool DetectLeft = false;
    // The page stays disabled while another Detect is outstanding, since that one will overwrite
    // the chain again.
    for (REQUEST* q : m_Requests) {
      DetectLeft |= q->Kind == REQ_DETECT;
    }
    m_pTIFPage->setEnabled(!DetectLeft);
    emit _SignalUpdateJTAGWidget();
    _SlotTIF_OnSignalUpdatePage();
  }
  _EndUpdate();
}

void ProjSettingsDialog::_SlotOnFinAsyncVerifyJTAGChain() {
  _SyncWithWorker();
  // Nothing is read from the copy; taking it keeps the list in step with the completions, and the
  // pointer frees it on return.
  std::unique_ptr<REQUEST, void (*)(void*)> p(_TakeRequest(), SYS_MEM_Free);
  if (!IsClosing()) {
    emit _SignalUpdateJTAGWidget();
  }
  _EndUpdate();
}

/* Job 5's copy replaces EditInfo; the baseline keeps what the project holds. */
void ProjSettingsDialog::_SlotOnFinAsyncUpdateProjInfo() {
  _SyncWithWorker();
  std::unique_ptr<REQUEST, void (*)(void*)> p(_TakeRequest(), SYS_MEM_Free);
  // Done before the closing check, so it also happens when the result is dropped.
  _RestoreAfterDeviceList();
  if (p != nullptr && !IsClosing()) {
    *m_pEditInfo = p->Info;
    // Refilling comes first: it ends with m_Filling off, which the Flash update in
    // UpdateDependentControls needs in order to do anything.
    ShowSettings();
    UpdateDependentControls();
  }
  _EndUpdate();
}
