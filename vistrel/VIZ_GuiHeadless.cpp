/*
 * VIZ_GUI_HEADLESS: recording GUI services for tests (see the header).
 * Every request completes on the calling thread under the one lock.
 */
#include "VIZ_GUI_HEADLESS.h"
#include "VIZ_SELECTION.h"

#include "SYS.h"
#include "UTIL.h"

namespace {
int _HeadlessWindow;  /* its address is the main-window handle of headless runs */
}

// Uninstalls before freeing, so that the request functions no longer find this object while its
// kept trees go. Readers of a replaced tree must be done by then.
VIZ_GUI_HEADLESS::~VIZ_GUI_HEADLESS() {
  Uninstall();
  ReleaseOldSymbols();
}

// Replaces whatever services were installed and drops the returned old pointer, so a later
// Uninstall leaves none installed and does not bring the former ones back.
void VIZ_GUI_HEADLESS::Install() {
  std::lock_guard<std::mutex> g(m_Lock);
  VIZ_GUI_SetServices(this);
  VIZ_SetMainWindow(reinterpret_cast<MainWindow*>(&_HeadlessWindow));
  m_Installed = true;
}

void VIZ_GUI_HEADLESS::Uninstall() {
  std::lock_guard<std::mutex> g(m_Lock);
  if (m_Installed) {
    // Another instance may have been installed since. With A installed and then B, A.Uninstall()
    // leaves B's services and the window handle in place and clears just A's own flag.
    if (VIZ_GUI_GetServices() == this) {
      VIZ_GUI_SetServices(nullptr);
      VIZ_SetMainWindow(nullptr);
    }
    m_Installed = false;
  }
}

// An entry serves one box and is then gone. An empty sMatch is found in every string, so it fits
// whichever box reaches it first.
void VIZ_GUI_HEADLESS::QueueBoxAnswer(const std::string& sMatch, int Answer) {
  std::lock_guard<std::mutex> g(m_Lock);
  m_BoxQueue.push_back({sMatch, Answer, false});
}

void VIZ_GUI_HEADLESS::QueueBoxClosed(const std::string& sMatch) {
  std::lock_guard<std::mutex> g(m_Lock);
  m_BoxQueue.push_back({sMatch, 0, true});
}

void VIZ_GUI_HEADLESS::QueueFileAnswer(const std::string& sPath) {
  std::lock_guard<std::mutex> g(m_Lock);
  m_FileQueue.push_back(sPath);
}

void VIZ_GUI_HEADLESS::Clear() {
  // The installed state and the kept old symbols are left alone.
  std::lock_guard<std::mutex> g(m_Lock);
  m_Records.clear();
  m_BoxQueue.clear();
  m_FileQueue.clear();
  for (int& n : m_aCount) {
    n = 0;
  }
  m_NumRecent = 0;
  m_Title.clear();
  m_ProgressOpen = false;
}

std::vector<VIZ_GUI_HEADLESS::RECORD> VIZ_GUI_HEADLESS::Records() const {
  std::lock_guard<std::mutex> g(m_Lock);
  return m_Records;
}

std::vector<VIZ_GUI_HEADLESS::RECORD> VIZ_GUI_HEADLESS::Boxes() const {
  std::vector<RECORD> v;
  // Records() takes the lock and returns a copy, so this method must not hold the lock itself: one
  // thread cannot lock a std::mutex twice.
  for (const RECORD& r : Records()) {
    if (r.Kind == "box") {
      v.push_back(r);
    }
  }
  return v;
}

std::vector<std::string> VIZ_GUI_HEADLESS::BoxTexts() const {
  std::vector<std::string> v;
  for (const RECORD& r : Boxes()) {
    v.push_back(r.Text);
  }
  return v;
}

int VIZ_GUI_HEADLESS::Count(VIZ_GUI_REQUEST Kind) const {
  std::lock_guard<std::mutex> g(m_Lock);
  return (Kind >= 0 && Kind < VIZ_REQ_COUNT) ? m_aCount[Kind] : 0;
}

int VIZ_GUI_HEADLESS::NumRecentFileUpdates() const {
  std::lock_guard<std::mutex> g(m_Lock);
  return m_NumRecent;
}

std::string VIZ_GUI_HEADLESS::Title() const {
  std::lock_guard<std::mutex> g(m_Lock);
  return m_Title;
}

bool VIZ_GUI_HEADLESS::IsProgressOpen() const {
  std::lock_guard<std::mutex> g(m_Lock);
  return m_ProgressOpen;
}

const char* VIZ_GUI_HEADLESS::RequestName(VIZ_GUI_REQUEST Kind) {
  // Indexed by VIZ_GUI_REQUEST, so the order must follow that enum. A kind added without a name
  // would leave a null entry, which Request would then assign to a std::string.
  static const char* const _asNames[VIZ_REQ_COUNT] = {
      "update_gui", "update_data", "new_project_dialog", "options_dialog", "show_symbol_selection",
      "assign_colors", "reset", "close", "fin_async_app_init"};
  return (Kind >= 0 && Kind < VIZ_REQ_COUNT) ? _asNames[Kind] : "";
}

int VIZ_GUI_HEADLESS::ShowMsgBox(const VIZ_MSGBOX_REQUEST& Request) {
  std::lock_guard<std::mutex> g(m_Lock);
  RECORD r;
  r.Kind = "box";
  r.Title = Request.sTitle != nullptr ? Request.sTitle : "";
  r.Text = Request.sText != nullptr ? Request.sText : "";
  r.Btn0 = Request.sBtn0 != nullptr ? Request.sBtn0 : "";
  r.Btn1 = Request.sBtn1 != nullptr ? Request.sBtn1 : "";
  r.Default = Request.DefaultAnswer;
  r.Flags = Request.Flags;
  r.CancelValue = Request.CancelValue;
  r.TimeoutMs = Request.TimeoutMs;
  r.Answer = Request.DefaultAnswer;
  r.ThreadId = SYS_GetCurrentThreadId();
  // The whole queue is searched, not just its front. With "Save" and then "Continue?" queued, a
  // box titled "Continue?" takes the second entry and the first stays for a later box.
  for (auto it = m_BoxQueue.begin(); it != m_BoxQueue.end(); ++it) {
    if (r.Title.find(it->Match) != std::string::npos || r.Text.find(it->Match) != std::string::npos) {
      // The entry is read before erase invalidates the iterator, and the loop must end right
      // after.
      r.Answer = it->Closed ? Request.CancelValue : it->Answer;
      m_BoxQueue.erase(it);
      break;
    }
  }
  m_Records.push_back(r);
  return r.Answer;
}

VIZ_PROGRESS* VIZ_GUI_HEADLESS::Progress(VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value) {
  std::lock_guard<std::mutex> g(m_Lock);
  RECORD r;
  r.Kind = "progress";
  r.Text = sText != nullptr ? sText : "";
  r.Max = Max;
  r.Value = Value;
  r.ThreadId = SYS_GetCurrentThreadId();
  m_Records.push_back(r);
  (void)pDialog;
  // A negative value closes: Value 0 returns the token's address, -1 returns null. pDialog is not
  // compared, so one open state serves all callers.
  m_ProgressOpen = Value >= 0;
  return m_ProgressOpen ? reinterpret_cast<VIZ_PROGRESS*>(&m_ProgressToken) : nullptr;
}

int VIZ_GUI_HEADLESS::ShowFileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption,
                                     const char* sStartDir, const char* sFilter, char* sSelFilter,
                                     uint32_t SelFilterSize) {
  (void)sFilter;
  (void)sSelFilter;
  (void)SelFilterSize;
  std::lock_guard<std::mutex> g(m_Lock);
  RECORD r;
  r.Kind = Save ? "save" : "open";
  r.Title = sCaption != nullptr ? sCaption : "";
  r.Text = sStartDir != nullptr ? sStartDir : "";
  r.ThreadId = SYS_GetCurrentThreadId();
  if (!m_FileQueue.empty()) {
    r.Path = m_FileQueue.front();
    m_FileQueue.erase(m_FileQueue.begin());
  }
  // The path needs room for its NUL: with Size 260, 259 characters fit and 260 count as cancelled,
  // though the queue entry is used up. sPath must be non-null and Size at least 1, which
  // _FileDialog checks before calling.
  if (r.Path.empty() || r.Path.size() >= Size) {
    sPath[0] = 0;
    r.Path.clear();
    r.Answer = -1;
  } else {
    UTIL_CopyString(sPath, r.Path.c_str(), Size);
    r.Answer = 0;
  }
  m_Records.push_back(r);
  return r.Answer;
}

void VIZ_GUI_HEADLESS::SetTitle(const char* sTitle) {
  std::lock_guard<std::mutex> g(m_Lock);
  m_Title = sTitle != nullptr ? sTitle : "";
  RECORD r;
  r.Kind = "title";
  r.Title = m_Title;
  r.ThreadId = SYS_GetCurrentThreadId();
  m_Records.push_back(r);
  // Counts as a GUI update without an "update_gui" record, so Count(VIZ_REQ_UPDATE_GUI) can exceed
  // the number of such records. UpdateRecentFiles does the same.
  ++m_aCount[VIZ_REQ_UPDATE_GUI];
}

void VIZ_GUI_HEADLESS::UpdateRecentFiles() {
  std::lock_guard<std::mutex> g(m_Lock);
  ++m_NumRecent;
  RECORD r;
  r.Kind = "recent";
  r.ThreadId = SYS_GetCurrentThreadId();
  m_Records.push_back(r);
  ++m_aCount[VIZ_REQ_UPDATE_GUI];
}

void VIZ_GUI_HEADLESS::Request(VIZ_GUI_REQUEST Kind) {
  std::lock_guard<std::mutex> g(m_Lock);
  if (Kind < 0 || Kind >= VIZ_REQ_COUNT) {
    return;
  }
  ++m_aCount[Kind];
  RECORD r;
  r.Kind = RequestName(Kind);
  r.ThreadId = SYS_GetCurrentThreadId();
  m_Records.push_back(r);
}

void VIZ_GUI_HEADLESS::InstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags) {
  std::lock_guard<std::mutex> g(m_Lock);
  ++m_aCount[VIZ_REQ_RESET];  // the views are reset first, as the window does
  OLD_SYMBOLS Old = {nullptr, nullptr};
  // Runs with m_Lock held, so nothing it calls on this thread may come back into these services.
  VIZ_InstallSymbols(pRoot, pSelected, Flags, &Old.pRoot, &Old.pSelected);
  // A replaced tree and its list make one entry; an install that replaced nothing adds none.
  if (Old.pRoot != nullptr || Old.pSelected != nullptr) m_OldSymbols.push_back(Old);
  RECORD r;
  r.Kind = "install_symbols";
  r.ThreadId = SYS_GetCurrentThreadId();
  m_Records.push_back(r);
}

int VIZ_GUI_HEADLESS::NumOldSymbols() const {
  std::lock_guard<std::mutex> g(m_Lock);
  return (int)m_OldSymbols.size();
}

void VIZ_GUI_HEADLESS::ReleaseOldSymbols() {
  std::vector<OLD_SYMBOLS> Old;
  {
    std::lock_guard<std::mutex> g(m_Lock);
    // Taking the list out under the lock lets the freeing run outside it, and two threads
    // releasing together cannot free the same pair.
    Old.swap(m_OldSymbols);
  }
  for (const OLD_SYMBOLS& o : Old) VIZ_FreeSymbols(o.pRoot, o.pSelected);
}
