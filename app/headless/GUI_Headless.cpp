/*
 * GUI_HEADLESS: every request is answered on the calling thread under one
 * recursive lock (a line callback may log again). Window and data-window
 * handles are opaque values that are never dereferenced: the main window is
 * the object's own address, a data window its number.
 */
#include "GUI_HEADLESS.h"

#include <atomic>
#include <cstring>

#include "GUI_HEADLESS_Internal.h"
#include "UTIL.h"

namespace {

// Members nest under this lock: OnProgressCreated and CancelProgress call OnProgressChanged while
// they hold it, and a box logs its answer through _Log. With a plain mutex these paths would block
// themselves.
typedef std::lock_guard<std::recursive_mutex> GUARD;

// Building a std::string from a null pointer is undefined, so optional texts such as a second
// button or a filter pass through here and become empty.
std::string _Str(const char* s) {
  return s != nullptr ? s : "";
}

// Ids start at 1, so the handle of a real window is never null and null stays free to mean "no
// window".
CHexEditor* _Handle(int Id) {
  return reinterpret_cast<CHexEditor*>((uintptr_t)Id);
}

// A null handle gives 0, an id that no window has, so _Find misses it.
int _Id(CHexEditor* p) {
  return (int)reinterpret_cast<uintptr_t>(p);
}

}  // namespace


GUI_HEADLESS::GUI_HEADLESS() = default;

GUI_HEADLESS::~GUI_HEADLESS() {
  // Uninstall comes first so that the application stops reaching this object before its records go
  // away. The loop then frees only records still open, because CloseProgress sets pInst to null
  // when it frees one.
  Uninstall();
  for (PROGRESS& p : m_Progress) {
    if (p.pInst != nullptr) {
      SYS_MUTEX_Delete(&p.pInst->pMutex);
      SYS_MEM_Free(p.pInst);
      p.pInst = nullptr;
    }
  }
}

// A second instance installed later takes over all of these registrations. Uninstall is written to
// cope with that.
void GUI_HEADLESS::Install() {
  GUARD g(m_Lock);
  m_Installed = true;
  GUI__pInstalled = this;
  GUI_SetServices(this);
  APP_SetMainWindow(Window());
}

// Takes back only what still belongs to this object. If A is installed, then B, and A is
// destroyed, the exchange fails and the services are B's, so B stays in place. m_Installed turns
// the repeated call from the destructor into a no-op.
void GUI_HEADLESS::Uninstall() {
  GUARD g(m_Lock);
  if (!m_Installed) {
    return;
  }
  m_Installed = false;
  // compare_exchange_strong overwrites its first argument when it fails, so it needs a local
  // variable and cannot take "this".
  GUI_HEADLESS* pSelf = this;
  GUI__pInstalled.compare_exchange_strong(pSelf, nullptr);
  if (GUI_GetServices() == this) {
    GUI_SetServices(nullptr);
    // The main window is checked separately, since another one may have been set while these
    // services stayed installed.
    if (APP_GetMainWindow() == Window()) {
      APP_SetMainWindow(nullptr);
    }
  }
}

MainWindow* GUI_HEADLESS::Window() const {
  return reinterpret_cast<MainWindow*>(const_cast<GUI_HEADLESS*>(this));
}

/*********************************************************************
 * Log view
 */
void GUI_HEADLESS::_Log(const std::string& sLine) {
  // The line is stored before the callbacks run, so a callback that logs again adds its line after
  // this one. Both callbacks run with the lock held, which keeps lines in order across threads but
  // makes other callers wait for them.
  m_Log.push_back(sLine);
  if (m_pfLine != nullptr) {
    m_pfLine(sLine.c_str(), (uint32_t)sLine.size());
  }
  if (m_Sink) {
    m_Sink(sLine.c_str(), (uint32_t)sLine.size());
  }
}

void GUI_HEADLESS::AddLogLine(MainWindow*, const char* pLine, uint32_t Length) {
  GUARD g(m_Lock);
  // Exactly Length bytes are taken, so pLine needs no terminating zero.
  _Log(std::string(pLine, Length));
}

void GUI_HEADLESS::SetLogLineCallback(MainWindow*, GUI_LOG_LINE_FUNC* pfLine) {
  GUARD g(m_Lock);
  m_pfLine = pfLine;
}

void GUI_HEADLESS::ClearLogLineCallback(MainWindow*) {
  GUARD g(m_Lock);  /* every line was handed over at once: nothing to flush */
  m_pfLine = nullptr;
}

std::vector<std::string> GUI_HEADLESS::LogLines() const {
  GUARD g(m_Lock);
  return m_Log;
}

std::string GUI_HEADLESS::LogText() const {
  GUARD g(m_Lock);
  std::string s;
  for (const std::string& l : m_Log) {
    // Nothing is put between the lines, as each is expected to bring its own line feed.
    s += l;
  }
  return s;
}

void GUI_HEADLESS::ClearLog() {
  GUARD g(m_Lock);
  m_Log.clear();
}

void GUI_HEADLESS::SetLineSink(LINE_SINK Sink) {
  GUARD g(m_Lock);
  m_Sink = std::move(Sink);
}

/*********************************************************************
 * Boxes
 */
int GUI_HEADLESS::_Box(const std::string& sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                       int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind) {
  GUARD g(m_Lock);
  BOX b;
  b.Title = sTitle;
  b.Text = _Str(sText);
  b.Btn0 = _Str(sBtn0);
  b.Btn1 = _Str(sBtn1);
  b.CheckBox = _Str(sCheckBox);
  b.Kind = Kind;
  b.DefaultAnswer = DefaultAnswer;
  // The default stands unless a queued answer matches below.
  b.Answer = DefaultAnswer;
  b.CheckState = pCheckState != nullptr ? *pCheckState : -1;
  // Entries are tried in the order they were queued, and those that don't match stay for later
  // boxes. With "Save" and then "update" queued, a box titled "Project auto-update" takes the
  // second entry and "Save" remains. The comparison is case-sensitive.
  for (size_t i = 0; i < m_BoxQueue.size(); ++i) {
    const QUEUED_BOX& q = m_BoxQueue[i];
    if (b.Title.find(q.Match) != std::string::npos || b.Text.find(q.Match) != std::string::npos) {
      b.Answer = q.Answer;
      // The caller's variable and the recorded state change together, so Boxes() shows what the
      // caller got back.
      if (q.CheckState >= 0 && pCheckState != nullptr) {
        *pCheckState = q.CheckState;
        b.CheckState = q.CheckState;
      }
      // Erasing invalidates q, so everything needed from it is copied before, and the loop ends at
      // once.
      m_BoxQueue.erase(m_BoxQueue.begin() + (long)i);
      break;
    }
  }
  m_Boxes.push_back(b);
  // Answers 0 and 1 are logged as the button's text, others as a number. Kind 1, title "T", text
  // "Go on?", buttons "Yes" and "No" and answer 0 give "Box 1 [T] Go on? {Yes / No} -> Yes". The
  // box is already in m_Boxes, so a line callback that calls Boxes() finds it.
  std::string sAnswer = b.Answer == 0 ? b.Btn0 : b.Answer == 1 ? b.Btn1 : std::to_string(b.Answer);
  _Log("Box " + std::to_string(Kind) + " [" + b.Title + "] " + b.Text + " {" + b.Btn0 +
       (b.Btn1.empty() ? "" : " / " + b.Btn1) + "} -> " + sAnswer + "\n");
  return b.Answer;
}

// Both timeout arguments are ignored: the answer comes at once, so a timeout cannot occur.
int GUI_HEADLESS::ShowCustMsgBox(MainWindow*, const char* sTitle, const char* sText, const char* sBtn0,
                                 const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState,
                                 int Kind, int, int) {
  return _Box(_Str(sTitle), sText, sBtn0, sBtn1, DefaultAnswer, sCheckBox, pCheckState, Kind);
}

int GUI_HEADLESS::ShowProjDlgMsgBox(ProjSettingsDialog*, const char* sTitle, const char* sText, const char* sBtn0,
                                    const char* sBtn1, int DefaultAnswer, int Kind, int) {
  // The null check-box arguments make the recorded CheckState -1.
  return _Box(_Str(sTitle), sText, sBtn0, sBtn1, DefaultAnswer, nullptr, nullptr, Kind);
}

void GUI_HEADLESS::QueueBoxAnswer(const std::string& sMatch, int Answer, int CheckState) {
  GUARD g(m_Lock);
  m_BoxQueue.push_back({sMatch, Answer, CheckState});
}

std::vector<GUI_HEADLESS::BOX> GUI_HEADLESS::Boxes() const {
  GUARD g(m_Lock);
  return m_Boxes;
}

void GUI_HEADLESS::ClearBoxes() {
  GUARD g(m_Lock);
  m_Boxes.clear();
}

/*********************************************************************
 * File and value dialogs
 */
int GUI_HEADLESS::_FileDialog(const char* sKind, char* sPath, uint32_t Size, const char* sCaption,
                              const char* sFilter, const char* sSelFilter) {
  GUARD g(m_Lock);
  DIALOG d;
  d.Kind = sKind;
  d.Caption = _Str(sCaption);
  d.Filter = _Str(sFilter);
  d.SelFilter = _Str(sSelFilter);
  // sPath is input as well as output. It is read as the start path only if a terminator is found
  // within Size bytes; otherwise StartPath stays empty.
  d.StartPath = UTIL_StrNLen(sPath, Size) < Size ? sPath : "";
  if (!m_FileQueue.empty()) {
    d.Answer = m_FileQueue.front();
    // The queued answer is used up even if it turns out not to fit the buffer.
    m_FileQueue.erase(m_FileQueue.begin());
  }
  int r = GUI_ERR_GENERAL;
  // The strict comparison leaves room for the terminating zero: a path of 7 characters needs a
  // Size of at least 8. A longer one counts as cancelled and is recorded with an empty Answer, and
  // sPath is left as it was.
  if (!d.Answer.empty() && d.Answer.size() < Size) {
    UTIL_CopyString(sPath, d.Answer.c_str(), Size);
    r = 0;
  } else {
    d.Answer.clear();
  }
  m_Dialogs.push_back(d);
  return r;
}

int GUI_HEADLESS::ShowFileDialogOpen(MainWindow*, char* sPath, uint32_t Size, const char* sCaption,
                                     const char* sFilter, const char* sSelFilter) {
  return _FileDialog("open", sPath, Size, sCaption, sFilter, sSelFilter);
}

int GUI_HEADLESS::ShowFileDialogSave(MainWindow*, char* sPath, uint32_t Size, const char* sCaption,
                                     const char* sFilter, const char* sSelFilter) {
  return _FileDialog("save", sPath, Size, sCaption, sFilter, sSelFilter);
}

int GUI_HEADLESS::GetOpenFileName(void*, char* sPath, uint32_t Size, const char* sCaption, const char* sStartPath,
                                  const char* sFilter, char* sSelFilter, int) {
  if (sPath == nullptr || Size == 0) {
    return GUI_ERR_GENERAL;
  }
  if (sStartPath != nullptr) {
    // _FileDialog reads the start path from the caller's buffer, so it is copied there first.
    // After a cancelled dialog the buffer therefore holds the start path.
    UTIL_CopyString(sPath, sStartPath, Size);
  }
  return _FileDialog("openfile", sPath, Size, sCaption, sFilter, sSelFilter);
}

int GUI_HEADLESS::ShowEditValueDialog(MainWindow*, const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems) {
  GUARD g(m_Lock);
  DIALOG d;
  d.Kind = "value";
  d.Caption = _Str(sTitle);
  for (int i = 0; i < NumItems; ++i) {
    // The defaults are recorded before queued values overwrite them. A field without pValue leaves
    // an empty place, so the positions still match. Fields of 5 (0 to 10) and 7 (1 to 255) give
    // "5,7" and "0..10,1..255".
    d.Defaults += (i > 0 ? "," : "") + (paItems[i].pValue != nullptr ? std::to_string(*paItems[i].pValue) : "");
    d.Ranges += (i > 0 ? "," : "") + std::to_string(paItems[i].Min) + ".." + std::to_string(paItems[i].Max);
  }
  int r = GUI_ERR_GENERAL;
  if (!m_ValueQueue.empty()) {
    std::vector<uint32_t> v = m_ValueQueue.front();
    m_ValueQueue.erase(m_ValueQueue.begin());
    // A list shorter than the fields leaves the remaining ones unchanged, and surplus values are
    // ignored.
    for (int i = 0; i < NumItems && (size_t)i < v.size(); ++i) {
      if (paItems[i].pValue != nullptr) {
        *paItems[i].pValue = v[(size_t)i];
      }
      d.Answer += (i > 0 ? "," : "") + std::to_string(v[(size_t)i]);
    }
    r = v.empty() ? GUI_ERR_GENERAL : 0;
  }
  m_Dialogs.push_back(d);
  return r;
}

void GUI_HEADLESS::QueueFileAnswer(const std::string& sPath) {
  GUARD g(m_Lock);
  m_FileQueue.push_back(sPath);
}

void GUI_HEADLESS::QueueValueAnswer(const std::vector<uint32_t>& aValues) {
  GUARD g(m_Lock);
  m_ValueQueue.push_back(aValues);
}

std::vector<GUI_HEADLESS::DIALOG> GUI_HEADLESS::Dialogs() const {
  GUARD g(m_Lock);
  return m_Dialogs;
}

/*********************************************************************
 * Progress
 */
PROGRESS_INST* GUI_HEADLESS::CreateProgress(MainWindow*, const char* sTitle, const char* sText, int Flags) {
  return PROGRESS_Create(sTitle, sText, Flags);  /* registers it with the installed services */
}

void GUI_HEADLESS::OnProgressCreated(PROGRESS_INST* pInst) {
  GUARD g(m_Lock);
  PROGRESS p;
  p.pInst = pInst;
  m_Progress.push_back(p);
  // Fills the new entry from the instance and applies the cancel switch, so after
  // CancelProgress(0) a record starts out cancelled.
  OnProgressChanged(pInst, false);
}

// Takes the services' lock first and the record's mutex second. A caller that already held the
// record's mutex would reverse that order and could deadlock with another thread in here.
void GUI_HEADLESS::OnProgressChanged(PROGRESS_INST* pInst, bool Advanced) {
  GUARD g(m_Lock);
  for (PROGRESS& p : m_Progress) {
    if (p.pInst != pInst) {
      continue;
    }
    p.NumAdvances += Advanced ? 1 : 0;
    // With m_CancelAfter 3 the first two advances pass and the third cancels; 0 cancels on any
    // change, and -1 fulfils neither condition. The flag is only set here, not cleared, so
    // switching off does not revive a cancelled record.
    bool Cancel = m_CancelAfter == 0 || (m_CancelAfter > 0 && p.NumAdvances >= m_CancelAfter);
    SYS_MUTEX_Lock(pInst->pMutex, SYS_INFINITE);
    if (Cancel) {
      pInst->Canceled = 1;
    }
    // The values are copied so that the history stays readable after CloseProgress has freed the
    // instance.
    p.Title = pInst->acTitle;
    p.Text = pInst->acText;
    p.Info = pInst->acInfo;
    p.Min = pInst->Min;
    p.Max = pInst->Max;
    p.Value = pInst->Value;
    p.Flags = pInst->Flags;
    p.CloseRequested = pInst->CloseRequest != 0;
    p.Canceled = pInst->Canceled != 0;
    SYS_MUTEX_Unlock(pInst->pMutex);
    return;
  }
}

void GUI_HEADLESS::CloseProgress(MainWindow*, PROGRESS_INST* pInst) {
  GUARD g(m_Lock);
  for (PROGRESS& p : m_Progress) {
    if (p.pInst == pInst) {
      // The last snapshot has to come before pInst is cleared, because OnProgressChanged finds the
      // entry by that pointer and reads through it.
      OnProgressChanged(pInst, false);
      p.Closed = true;
      // The allocator may reuse the address for a later record, and a stale pointer here would
      // catch that record's updates.
      p.pInst = nullptr;
      SYS_MUTEX_Delete(&pInst->pMutex);
      SYS_MEM_Free(pInst);
      return;
    }
  }
}

void GUI_HEADLESS::CancelProgress(int AfterAdvances) {
  GUARD g(m_Lock);
  m_CancelAfter = AfterAdvances;
  // Open records are checked at once without counting an advance: one that already has 5 advances
  // is cancelled immediately by CancelProgress(3). Closed ones are skipped, as their instance is
  // gone.
  for (PROGRESS& p : m_Progress) {
    if (p.pInst != nullptr) {
      OnProgressChanged(p.pInst, false);
    }
  }
}

std::vector<GUI_HEADLESS::PROGRESS> GUI_HEADLESS::Progress() const {
  GUARD g(m_Lock);
  return m_Progress;
}

/*********************************************************************
 * Data windows
 */
GUI_HEADLESS::DATA_WINDOW* GUI_HEADLESS::_Find(CHexEditor* pData) {
  for (DATA_WINDOW& w : m_Windows) {
    if (w.Id == _Id(pData) && !w.IsDeleted) {
      return &w;
    }
  }
  return nullptr;
}

CHexEditor* GUI_HEADLESS::CreateDataWindow(MainWindow*, MEMAREA* pImg, const char* sTitle, int ReadOnly,
                                           int ByteOrder) {
  std::function<void(CHexEditor*)> Hook;
  CHexEditor* pData;
  {
    GUARD g(m_Lock);
    DATA_WINDOW w;
    // Entries are never removed, only flagged, so size plus one gives 1, 2, 3 and so on without
    // reusing an id. Erasing an entry would break this.
    w.Id = (int)m_Windows.size() + 1;
    w.pImg = pImg;
    w.Title = _Str(sTitle);
    w.ReadOnly = ReadOnly;
    w.ByteOrder = ByteOrder;
    m_Windows.push_back(w);
    m_ActiveId = 0;  /* the new window takes the focus */
    m_Calls.push_back("CreateDataWindow " + std::to_string(w.Id) + " " + w.Title);
    // The hook is copied under the lock and called after the guard is released, so a hook that
    // waits for another thread using these services does not block it.
    Hook = m_CreateHook;
    pData = _Handle(w.Id);
  }
  if (Hook) {
    Hook(pData);
  }
  return pData;
}

void GUI_HEADLESS::SetCreateDataWindowHook(std::function<void(CHexEditor* pData)> Hook) {
  GUARD g(m_Lock);
  m_CreateHook = std::move(Hook);
}

void GUI_HEADLESS::CloseDataWindow(MainWindow*, CHexEditor* pData) {
  GUARD g(m_Lock);
  m_Calls.push_back("CloseDataWindow " + std::to_string(_Id(pData)));
  if (DATA_WINDOW* w = _Find(pData)) {
    // The entry keeps its image pointer; only DeleteDataWindow gives up the image. If the window
    // was the chosen active one, the choice falls back to the newest open window.
    w->IsOpen = false;
    m_ActiveId = m_ActiveId == w->Id ? 0 : m_ActiveId;
  }
}

void GUI_HEADLESS::UpdateDataWindow(MainWindow*, CHexEditor* pData, MEMAREA* pImg) {
  GUARD g(m_Lock);
  m_Calls.push_back("UpdateDataWindow " + std::to_string(_Id(pData)));
  if (DATA_WINDOW* w = _Find(pData)) {
    // Only the pointer is exchanged; the previous image is not deleted here.
    w->pImg = pImg;
  }
}

void GUI_HEADLESS::DeleteDataWindow(MainWindow*, CHexEditor* pData, MEMAREA* pImg) {
  {
    GUARD g(m_Lock);
    m_Calls.push_back("DeleteDataWindow " + std::to_string(_Id(pData)));
    if (DATA_WINDOW* w = _Find(pData)) {
      w->IsOpen = false;
      w->IsDeleted = true;
      // Cleared before the image is deleted, so a concurrent DataWindows() call cannot return a
      // pointer to a deleted image.
      w->pImg = nullptr;
      m_ActiveId = m_ActiveId == w->Id ? 0 : m_ActiveId;
    }
  }
  // Deletes the image passed in, not the one stored in the entry, and does so even if the handle
  // is unknown. It runs outside the lock.
  MEMAREA_Delete(pImg);
}

CHexEditor* GUI_HEADLESS::GetActiveDataWindow(MainWindow*) {
  GUARD g(m_Lock);
  if (m_ActiveId != 0) {
    return _Handle(m_ActiveId);
  }
  // Searched from the newest back: with windows 1, 2 and 3 and 3 closed, the result is 2. Null
  // means that none is open.
  for (auto It = m_Windows.rbegin(); It != m_Windows.rend(); ++It) {
    if (It->IsOpen) {
      return _Handle(It->Id);
    }
  }
  return nullptr;
}

void GUI_HEADLESS::EnableDataWindowCheck(MainWindow*, int On) {
  GUARD g(m_Lock);
  m_DataWindowCheck = On != 0;
  m_Calls.push_back("EnableDataWindowCheck " + std::to_string(On));
}

void GUI_HEADLESS::HexEditNotifyDataChanged(CHexEditor* pData) {
  GUARD g(m_Lock);
  m_Calls.push_back("NotifyDataChanged " + std::to_string(_Id(pData)));
  if (DATA_WINDOW* w = _Find(pData)) {
    // Only counts the notification. IsModified is a separate flag that SetDataWindowModified
    // controls.
    ++w->NumDataChanged;
  }
}

int GUI_HEADLESS::HexEditIsModified(CHexEditor* pData) {
  GUARD g(m_Lock);
  DATA_WINDOW* w = _Find(pData);
  // -1 stands for a window that is unknown, deleted or closed, which callers must tell apart from
  // 0, open and unmodified.
  return w == nullptr || !w->IsOpen ? -1 : w->IsModified ? 1 : 0;
}

void GUI_HEADLESS::HexEditSetEndianMode(CHexEditor* pData, int BigEndian) {
  GUARD g(m_Lock);
  m_Calls.push_back("SetEndianMode " + std::to_string(_Id(pData)) + " " + std::to_string(BigEndian));
  if (DATA_WINDOW* w = _Find(pData)) {
    w->BigEndian = BigEndian;
  }
}

void GUI_HEADLESS::HexEditSetFilePath(CHexEditor* pData, const char* sPath) {
  GUARD g(m_Lock);
  m_Calls.push_back("SetFilePath " + std::to_string(_Id(pData)) + " " + _Str(sPath));
  if (DATA_WINDOW* w = _Find(pData)) {
    w->FilePath = _Str(sPath);
  }
}

void GUI_HEADLESS::HexEditSetReadOnly(CHexEditor* pData, int Mode) {
  GUARD g(m_Lock);
  m_Calls.push_back("SetReadOnly " + std::to_string(_Id(pData)) + " " + std::to_string(Mode));
  if (DATA_WINDOW* w = _Find(pData)) {
    w->ReadOnly = Mode;
  }
}

std::vector<GUI_HEADLESS::DATA_WINDOW> GUI_HEADLESS::DataWindows() const {
  GUARD g(m_Lock);
  // The result is a snapshot, including deleted windows. Its pImg pointers are borrowed and may
  // become invalid once the lock is released.
  return m_Windows;
}

void GUI_HEADLESS::SetActiveDataWindow(CHexEditor* pData) {
  GUARD g(m_Lock);
  // An unknown or deleted handle clears the choice, so the newest open window is active again.
  m_ActiveId = _Find(pData) != nullptr ? _Id(pData) : 0;
}

void GUI_HEADLESS::SetDataWindowModified(CHexEditor* pData, bool Modified) {
  GUARD g(m_Lock);
  if (DATA_WINDOW* w = _Find(pData)) {
    w->IsModified = Modified;
  }
}

bool GUI_HEADLESS::IsDataWindowCheckOn() const {
  GUARD g(m_Lock);
  return m_DataWindowCheck;
}

std::vector<std::string> GUI_HEADLESS::Calls() const {
  GUARD g(m_Lock);
  return m_Calls;
}

/*********************************************************************
 * Main window state
 */
int GUI_HEADLESS::PumpEvents() {
  // Requests are answered when they are made, so there are no events waiting.
  return 0;
}

void GUI_HEADLESS::Close(MainWindow*) {
  GUARD g(m_Lock);
  // The request is only noted; the services go on answering as before.
  m_CloseRequested = true;
  m_Calls.push_back("Close");
}

void GUI_HEADLESS::EnableGUI(MainWindow*, int On) {
  GUARD g(m_Lock);
  m_GUIEnabled = On != 0 ? 1 : 0;
}

void GUI_HEADLESS::SetStatusText(MainWindow*, const char* sText, int Field) {
  GUARD g(m_Lock);
  // A field outside the array is ignored here, and StatusText answers an empty string for it.
  if (Field >= 0 && Field < GUI_NUM_STATUS_FIELDS) {
    m_aStatus[Field] = _Str(sText);
  }
}

void GUI_HEADLESS::SetWindowTitle(MainWindow*, const char* sTitle) {
  GUARD g(m_Lock);
  m_Title = _Str(sTitle);
}

void GUI_HEADLESS::SetViewMode(MainWindow*, int Mode) {
  GUARD g(m_Lock);
  m_ViewMode = Mode;
  m_Calls.push_back("SetViewMode " + std::to_string(Mode));
}

int GUI_HEADLESS::GetViewMode(MainWindow*) {
  GUARD g(m_Lock);
  return m_ViewMode;
}

void GUI_HEADLESS::UpdateMenuBar(MainWindow*, const void* pState, uint32_t Size) {
  GUARD g(m_Lock);
  const uint8_t* p = static_cast<const uint8_t*>(pState);
  // The bytes are copied, so the caller's record need not outlive the call. The vector's size also
  // keeps the record's size, which _CopyRecord compares later.
  m_MenuState.assign(p, p + Size);
  m_HasMenuState = true;
}

void GUI_HEADLESS::UpdateProjectInfo(MainWindow*, const void* pInfo, uint32_t Size) {
  GUARD g(m_Lock);
  const uint8_t* p = static_cast<const uint8_t*>(pInfo);
  m_Info.assign(p, p + Size);
  m_HasInfo = true;
}

void GUI_HEADLESS::_CopyRecord(const std::vector<uint8_t>& Record, void* pTo, size_t Size) const {
  // The header's templates pass the record by reference without locking, so the lock taken here is
  // what protects the read.
  GUARD g(m_Lock);
  // The target is overwritten as raw bytes, so T must be a plain, trivially copyable type. A
  // 12-byte record read as a 16-byte type gives 16 zero bytes, not a partial copy.
  std::memset(pTo, 0, Size);
  if (Record.size() == Size) {
    std::memcpy(pTo, Record.data(), Size);
  }
}

void GUI_HEADLESS::UpdateRecentFiles(MainWindow*) {
  GUARD g(m_Lock);
  ++m_NumRecentUpdates;
}

std::string GUI_HEADLESS::StatusText(int Field) const {
  GUARD g(m_Lock);
  return Field >= 0 && Field < GUI_NUM_STATUS_FIELDS ? m_aStatus[Field] : "";
}

std::string GUI_HEADLESS::WindowTitle() const {
  GUARD g(m_Lock);
  return m_Title;
}

bool GUI_HEADLESS::HasMenuState() const {
  GUARD g(m_Lock);
  return m_HasMenuState;
}

bool GUI_HEADLESS::HasProjectInfo() const {
  GUARD g(m_Lock);
  return m_HasInfo;
}

int GUI_HEADLESS::NumRecentFileUpdates() const {
  GUARD g(m_Lock);
  return m_NumRecentUpdates;
}

int GUI_HEADLESS::IsGUIEnabled() const {
  GUARD g(m_Lock);
  return m_GUIEnabled;
}

bool GUI_HEADLESS::IsCloseRequested() const {
  GUARD g(m_Lock);
  return m_CloseRequested;
}

int GUI_HEADLESS::ViewMode() const {
  GUARD g(m_Lock);
  return m_ViewMode;
}
