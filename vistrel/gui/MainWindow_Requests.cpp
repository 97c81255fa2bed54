/*
 * MainWindow_Requests: the GUI services of the main window. A request from
 * another thread is a record on that thread's stack: it is queued under the
 * GUI mutex, the queued signal is emitted after the mutex is released, and
 * the thread waits on the record's event. The slot takes the mutex, serves
 * every queued record (runs the dialog, stores the answer, sets the event)
 * and releases the mutex. On the GUI thread a request is served directly,
 * under the mutex as well, so it never interleaves with a worker's box.
 */
#include <QProgressDialog>

#include "DIALOG_CustMsgBox.h"
#include "MainWindow.h"
#include "QTUTIL.h"
#include "UTIL.h"
#include "VIZ_SELECTION.h"

// pRequest points at the asking caller's own object. It stays valid because that thread is blocked
// until hDone is set.
struct MainWindow::BOX_REQUEST {
  const VIZ_MSGBOX_REQUEST* pRequest;
  int                       Answer;
  SYS_HANDLE                hDone;
};

struct MainWindow::PROGRESS_REQUEST {
  VIZ_PROGRESS* pDialog;
  const char*   sText;
  int           Max;
  int           Value;
  VIZ_PROGRESS* pResult;
  SYS_HANDLE    hDone;
};

// sPath and sSelFilter are the caller's own buffers, handed to the file dialog on the GUI thread
// without a copy in between. Only the caller's wait keeps them alive.
struct MainWindow::FILE_REQUEST {
  int         Save;
  char*       sPath;
  uint32_t    Size;
  const char* sCaption;
  const char* sStartDir;
  const char* sFilter;
  char*       sSelFilter;
  uint32_t    SelFilterSize;
  int         Result;
  SYS_HANDLE  hDone;
};

struct MainWindow::SYMBOLS_REQUEST {
  VIZ_NODE*     pRoot;
  VIZ_SEL_ITEM* pSelected;
  int           Flags;
  SYS_HANDLE    hDone;
};

namespace {

/* Queues the record under the GUI mutex, emits after releasing it, waits. */
template <class T, class EMIT>
void _QueueAndWait(std::deque<T*>& Queue, T* pRecord, EMIT Emit) {
  // The event must exist before the record is queued: a slot already emptying the queue for an
  // earlier request can take this record as soon as the mutex is free.
  pRecord->hDone = SYS_EVENT_Create(0, 0);
  GUI_Lock();
  Queue.push_back(pRecord);
  GUI_Unlock();
  // Emitted after queueing, so the slot run it causes cannot miss the record. If an earlier run
  // has served it already, the later run finds an empty queue and does nothing.
  Emit();
  // Waits without limit for the GUI thread's event loop. The GUI thread must therefore not come
  // here, as it would wait for itself, and a worker must not hold the GUI mutex, as the slot could
  // then never serve the record.
  SYS_EVENT_Wait(pRecord->hDone, SYS_INFINITE);
  SYS_CloseHandle(pRecord->hDone);
}

/* Takes the next record, or null; the caller holds the GUI mutex. */
template <class T>
T* _Next(std::deque<T*>& Queue) {
  if (Queue.empty()) {
    return nullptr;
  }
  // Oldest first, and removed before it is served, so that no record is served twice.
  T* p = Queue.front();
  Queue.pop_front();
  return p;
}

}  // namespace

int MainWindow::_ExecBox(const VIZ_MSGBOX_REQUEST& Request) {
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = Request.sTitle;
  Para.sText = Request.sText;
  Para.sBtn0 = Request.sBtn0;
  Para.sBtn1 = Request.sBtn1;
  Para.DefaultResult = (uint32_t)Request.DefaultAnswer;
  Para.Icon = (uint32_t)Request.Flags;
  Para.TimeoutMs = Request.TimeoutMs > 0 ? Request.TimeoutMs : 0;
  // The box is gone after exec, so the outcome is read from Para, which lives on this stack and
  // outlasts it.
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &Para);  /* deletes itself when it closes */
  pBox->exec();
  // A cancelled box yields the caller's own CancelValue in place of the box's result.
  return Para.Cancelled ? Request.CancelValue : (int)Para.Result;
}

int MainWindow::ShowMsgBox(const VIZ_MSGBOX_REQUEST& Request) {
  // Served directly, because queueing would block the very thread that has to run the slot.
  if (_OnGuiThread()) {
    GUI_Lock();
    int r = _ExecBox(Request);
    GUI_Unlock();
    return r;
  }
  BOX_REQUEST Rec = {&Request, Request.CancelValue, nullptr};
  _QueueAndWait(m_BoxQueue, &Rec, [this] { emit _SignalShowCustMsgBox(); });
  return Rec.Answer;
}

void MainWindow::_SlotOnShowCustMsgBox() {
  GUI_Lock();
  // Empties the whole queue in one run: with three workers waiting, the first signal may serve all
  // three and the other two find nothing.
  while (BOX_REQUEST* p = _Next(m_BoxQueue)) {
    p->Answer = _ExecBox(*p->pRequest);
    // The answer must be stored before this. Once the event is set the worker may return and its
    // stack record vanish, so p must not be touched afterwards.
    SYS_EVENT_Set(p->hDone);
  }
  GUI_Unlock();
}

QProgressDialog* MainWindow::GetProgressDialog() const { return m_pProgress; }

VIZ_PROGRESS* MainWindow::_ServeProgress(VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value) {
  (void)pDialog;  /* one progress dialog per window */
  // A negative Value closes the dialog. Deleting null is harmless, so closing twice or without an
  // open dialog is fine; the next value of 0 or more builds a new one.
  if (Value < 0) {
    delete m_pProgress;
    m_pProgress = nullptr;
    return nullptr;
  }
  if (m_pProgress == nullptr) {
    m_pProgress = new QProgressDialog(this);
    m_pProgress->setWindowModality(Qt::ApplicationModal);
    m_pProgress->setCancelButton(nullptr);
    // Without these two settings Qt would reset and hide the dialog on reaching Max; here it stays
    // until a negative Value arrives.
    m_pProgress->setAutoClose(false);
    m_pProgress->setAutoReset(false);
    // Qt otherwise holds a progress dialog back for some seconds.
    m_pProgress->setMinimumDuration(0);
    QTUTIL_RemoveHelpButton(m_pProgress);
  }
  m_pProgress->setLabelText(QString::fromLatin1(sText));
  // The range comes first so that Value is judged against the new Max. A Max of 0 makes Qt show a
  // busy bar without a percentage.
  m_pProgress->setRange(0, Max);
  m_pProgress->setValue(Value);
  m_pProgress->show();
  // The returned handle is the dialog pointer under another type; it must not be used after the
  // call that closes the dialog.
  return reinterpret_cast<VIZ_PROGRESS*>(m_pProgress);
}

VIZ_PROGRESS* MainWindow::Progress(VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value) {
  if (_OnGuiThread()) {
    GUI_Lock();
    VIZ_PROGRESS* p = _ServeProgress(pDialog, sText, Max, Value);
    GUI_Unlock();
    return p;
  }
  PROGRESS_REQUEST Rec = {pDialog, sText, Max, Value, nullptr, nullptr};
  _QueueAndWait(m_ProgressQueue, &Rec, [this] { emit _SignalUpdateProgBar(); });
  return Rec.pResult;
}

void MainWindow::_SlotOnUpdateProgBar() {
  GUI_Lock();
  while (PROGRESS_REQUEST* p = _Next(m_ProgressQueue)) {
    p->pResult = _ServeProgress(p->pDialog, p->sText, p->Max, p->Value);
    SYS_EVENT_Set(p->hDone);
  }
  GUI_Unlock();
}

int MainWindow::_ExecFileDialog(FILE_REQUEST& r) {
  // Both sizes are limited before the cast: 0x80000000 would otherwise turn into a negative int.
  int Size = (int)(r.Size > 0x7FFFFFFF ? 0x7FFFFFFF : r.Size);
  int SelSize = (int)(r.SelFilterSize > 0x7FFFFFFF ? 0x7FFFFFFF : r.SelFilterSize);
  if (r.Save) {
    return QTUTIL_GetSaveFileName(this, r.sPath, Size, r.sCaption, r.sStartDir, r.sFilter, r.sSelFilter, SelSize);
  }
  return QTUTIL_GetOpenFileName(this, r.sPath, Size, r.sCaption, r.sStartDir, r.sFilter, r.sSelFilter, SelSize);
}

int MainWindow::ShowFileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                               const char* sFilter, char* sSelFilter, uint32_t SelFilterSize) {
  // The same record serves both paths, so the GUI thread and workers share _ExecFileDialog. Result
  // starts as -1 until the slot stores the real one.
  FILE_REQUEST Rec = {Save, sPath, Size, sCaption, sStartDir, sFilter, sSelFilter, SelFilterSize, -1, nullptr};
  if (_OnGuiThread()) {
    GUI_Lock();
    int r = _ExecFileDialog(Rec);
    GUI_Unlock();
    return r;
  }
  _QueueAndWait(m_FileQueue, &Rec, [this, Save] {
    if (Save) {
      emit _SignalShowFileDialogSave();
    } else {
      emit _SignalShowFileDialogOpen();
    }
  });
  return Rec.Result;
}

void MainWindow::_ServeFileRequests(int Save) {
  (void)Save;  /* one queue serves both kinds, in order */
  GUI_Lock();
  // The signal only wakes the slot; the record's own Save picks the dialog. An "open" signal may
  // thus serve a queued save request.
  while (FILE_REQUEST* p = _Next(m_FileQueue)) {
    p->Result = _ExecFileDialog(*p);
    SYS_EVENT_Set(p->hDone);
  }
  GUI_Unlock();
}

void MainWindow::_SlotOnShowFileDialogOpen() { _ServeFileRequests(0); }
void MainWindow::_SlotOnShowFileDialogSave() { _ServeFileRequests(1); }

void MainWindow::SetTitle(const char* sTitle) {
  {
    // The inner block frees m_TextLock before the emit. On the GUI thread _SlotOnUpdateGUI runs
    // inside the emit and takes this non-recursive mutex itself, so holding it would deadlock.
    std::lock_guard<std::mutex> g(m_TextLock);
    UTIL_CopyString(m_acTitle, sTitle, sizeof(m_acTitle));
  }
  emit _SignalUpdateGUI();
}

void MainWindow::UpdateRecentFiles() {
  {
    // Both lists and their counts change under one lock, so GetRecentProject never pairs a new
    // count with old paths. It is released before the emit, as in SetTitle.
    std::lock_guard<std::mutex> g(m_TextLock);
    for (int i = 0; i < 2; i++) {
      m_aNumRecent[i] = APP_GetMRUList(i, VIZ_MRU_CAPACITY, m_aacRecent[i]);
    }
  }
  emit _SignalUpdateGUI();
}

// Does not wait for the slot when called from a worker. On the GUI thread the update, colour and
// reset requests run inside the emit, while the dialog, symbol selection, close and init requests
// are queued even there. An unknown Kind is ignored.
void MainWindow::Request(VIZ_GUI_REQUEST Kind) {
  switch (Kind) {
  case VIZ_REQ_UPDATE_GUI:            emit _SignalUpdateGUI(); break;
  case VIZ_REQ_UPDATE_DATA:           emit _SignalUpdateData(); break;
  case VIZ_REQ_NEW_PROJECT_DIALOG:    emit _SignalNewProjectDialog(); break;
  case VIZ_REQ_OPTIONS_DIALOG:        emit _SignalOptionsDialog(); break;
  case VIZ_REQ_SHOW_SYMBOL_SELECTION: emit _SignalShowSymbolSelection(); break;
  case VIZ_REQ_ASSIGN_COLORS:         emit _SignalAssignColors(); break;
  case VIZ_REQ_RESET:                 emit _SignalReset(); break;
  case VIZ_REQ_CLOSE:                 emit _SignalClose(); break;
  case VIZ_REQ_FIN_ASYNC_APP_INIT:    emit _SignalFinAsyncAppInit(); break;
  default: break;
  }
}

void MainWindow::_ServeInstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags) {
  _SlotOnReset();  // the views drop what they show of the old nodes first
  VIZ_NODE*     pOldRoot = nullptr;
  VIZ_SEL_ITEM* pOldList = nullptr;
  // The old tree and list come back through the two pointers and are freed only after the new ones
  // are in place. Null arguments serve to discard the symbols, as OnSettingsAccepted does.
  VIZ_InstallSymbols(pRoot, pSelected, Flags, &pOldRoot, &pOldList);
  VIZ_FreeSymbols(pOldRoot, pOldList);
  _SlotOnUpdateData();
}

void MainWindow::InstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags) {
  if (_OnGuiThread()) {
    GUI_Lock();
    _ServeInstallSymbols(pRoot, pSelected, Flags);
    GUI_Unlock();
    return;
  }
  SYMBOLS_REQUEST Rec = {pRoot, pSelected, Flags, nullptr};
  // The worker resumes only after the swap, the freeing of the old symbols and the data update are
  // done.
  _QueueAndWait(m_SymbolsQueue, &Rec, [this] { emit _SignalInstallSymbols(); });
}

void MainWindow::_SlotOnInstallSymbols() {
  GUI_Lock();
  while (SYMBOLS_REQUEST* p = _Next(m_SymbolsQueue)) {
    _ServeInstallSymbols(p->pRoot, p->pSelected, p->Flags);
    SYS_EVENT_Set(p->hDone);
  }
  GUI_Unlock();
}
