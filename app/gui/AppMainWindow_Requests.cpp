/*
 * The requests of other threads: blocking ones with a record of their own
 * on the request queue, the data windows, the mail ring of the progress
 * dialogs and the log view.
 */
#include "AppMainWindow.h"

#include <cstring>

#include <QCoreApplication>
#include <QPointer>

#include "CHexEditor.h"
#include "CustDockWidget.h"
#include "CustTextView.h"
#include "DIALOG_CustMsgBox.h"
#include "DataWindowArea.h"
#include "EditValueDialog.h"
#include "PRINTF.h"
#include "ProgressDialog.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"

namespace {

/* The data windows' configuration: view format and fill, live scrolling. */
const HEXEDIT_CONFIG kDataWindowConfig = {0, 1, 0, 1, 0, 0, 1};

/* A data window's message: errors become red log lines and one warning
 * box, information plain log lines. */
void _OnHexMessage(QString Text, int Kind) {
  // Keeps the converted bytes alive while the calls below use their pointers.
  QByteArray b = Text.toLocal8Bit();
  if (Kind == 1) {
    /* the form of the application's error lines, without counting as an
     * error of the worker's operation */
    QByteArray Line = QByteArray("\x1B[1;31mERROR: ") + b + QByteArray("\x1B[0m");
    APP_LogRaw(Line.constData());
    APP_ShowWarningBox(b.constData());
  } else {
    APP_LogRaw(b.constData());
  }
}

const HEXEDIT_MEM_CALLBACKS kDataWindowCallbacks = {nullptr, nullptr, nullptr, _OnHexMessage};

}  // namespace

/*********************************************************************
 * Blocking requests
 */
int AppMainWindow::_Request(REQUEST* pReq) {
  if (IsGUIThread()) {
    // Waiting here would deadlock, since the slot that sets the event runs on this same thread.
    _Serve(pReq);  /* nothing to wait for: the GUI thread runs it itself */
    return pReq->Result;
  }
  pReq->hDone = SYS_EVENT_Create(0, 0);
  if (pReq->hDone == nullptr) {
    return -1;
  }
  {
    std::lock_guard<std::mutex> g(m_QueueLock);
    // Queued before the signal goes out, so that the slot finds the record when it runs.
    m_Queue.push_back(pReq);
  }
  _EmitFor(pReq->Kind);
  SYS_EVENT_Wait(pReq->hDone, SYS_INFINITE);
  SYS_CloseHandle(pReq->hDone);
  return pReq->Result;
}

// Sends one signal per queued record, which matches the slots: each call of theirs serves one
// record.
void AppMainWindow::_EmitFor(int Kind) {
  switch (Kind) {
  case REQ_BOX: emit _SignalShowCustMsgBox(); break;
  case REQ_FILE_OPEN: emit _SignalShowFileDialogOpen(); break;
  case REQ_FILE_SAVE: emit _SignalShowFileDialogSave(); break;
  case REQ_EDIT_VALUE: emit _SignalShowEditValDialog(); break;
  case REQ_CREATE_DW: emit _SignalCreateDataWindow(); break;
  case REQ_UPDATE_DW: emit _SignalUpdateDataWindow(); break;
  default: break;
  }
}

// Removes the oldest record of the kind and leaves the others in place. With a box and then an
// update queued, a call for REQ_UPDATE_DW passes over the box and returns the second record.
// Taking it out before it is served matters because a dialog runs a nested event loop, in which
// another slot may search the queue.
AppMainWindow::REQUEST* AppMainWindow::_Take(int Kind) {
  std::lock_guard<std::mutex> g(m_QueueLock);
  for (auto It = m_Queue.begin(); It != m_Queue.end(); ++It) {
    if ((*It)->Kind == Kind) {
      REQUEST* p = *It;
      m_Queue.erase(It);
      return p;
    }
  }
  return nullptr;
}

// The last access to the record: once the event is set, the requester may return and its stack
// frame is gone.
void AppMainWindow::_Done(REQUEST* pReq) { SYS_EVENT_Set(pReq->hDone); }

void AppMainWindow::_RunBox(CUSTMSGBOX_PARA* pPara) {
  // With view mode 0 no dialog opens; the box is answered at once with its default result, so the
  // requesting thread is not held up.
  if (m_ViewMode.load() == 0) {
    pPara->Result = pPara->DefaultResult;
    pPara->CheckStateOut = 0;
    pPara->Cancelled = 0;
    return;
  }
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, pPara);  /* deletes itself when closed */
  pBox->exec();
}

// Runs on the GUI thread, either from a slot through _ServeNext or directly from _Request. It only
// fills the record; releasing the requester is left to _ServeNext, as a direct call has no event
// to set.
void AppMainWindow::_Serve(REQUEST* p) {
  switch (p->Kind) {
  case REQ_BOX:
    _RunBox(p->pBox);
    p->Result = 0;
    break;
  case REQ_FILE_OPEN:
  case REQ_FILE_SAVE: {
    if (m_ViewMode.load() == 0) {
      APP_LogOutf("%s: no dialog in hidden mode, cancelled.", p->sCaption != nullptr ? p->sCaption : "");
      p->Result = -1;
      break;
    }
    char acSel[256] = "";
    if (p->sSelFilter != nullptr) {
      UTIL_CopyString(acSel, p->sSelFilter, sizeof(acSel));
    }
    // sPath is both the start path and the output buffer, so the start is copied out first. The
    // length is bounded by Size, and the terminator is added by hand.
    std::vector<char> Start(p->sPath, p->sPath + UTIL_StrNLen(p->sPath, p->Size));
    Start.push_back(0);
    p->Result = p->Kind == REQ_FILE_OPEN
                    ? QTUTIL_GetOpenFileName(this, p->sPath, (int)p->Size, p->sCaption, Start.data(), p->sFilter,
                                             acSel, sizeof(acSel))
                    : QTUTIL_GetSaveFileName(this, p->sPath, (int)p->Size, p->sCaption, Start.data(), p->sFilter,
                                             acSel, sizeof(acSel));
    // Reduces every failure code to -1, so callers see only 0 or -1.
    p->Result = p->Result == 0 ? 0 : -1;
    break;
  }
  case REQ_EDIT_VALUE: {
    if (m_ViewMode.load() == 0) {
      APP_LogOutf("%s: no dialog in hidden mode, cancelled.", p->sTitle != nullptr ? p->sTitle : "");
      p->Result = -1;
      break;
    }
    EditValueDialog* pDlg = new EditValueDialog(this, p->sTitle, p->paItems, p->NumItems);
    p->Result = pDlg->exec() == QDialog::Accepted ? 0 : -1;
    delete pDlg;
    break;
  }
  case REQ_CREATE_DW: {
    CHexEditor* pEd = new CHexEditor(this);
    HEXEDIT_SetMemArea(pEd, p->pImg);
    pEd->ApplyConfig(&kDataWindowConfig);
    pEd->SetMemCallbacks(&kDataWindowCallbacks);
    pEd->SetReadOnly(p->ReadOnly);
    pEd->SetEndianMode(p->ByteOrder);
    if (p->sTitle != nullptr && p->sTitle[0] != 0) {
      pEd->SetFilePath(p->sTitle);  /* the window shows the application's title (a file's path comes later) */
    }
    m_pArea->AddDataWindow(pEd, p->sTitle != nullptr && p->sTitle[0] != 0 ? p->sTitle : "Memory window");
    // Connected only after the editor is set up and placed in the area, so signals it emits during
    // that setup do not reach these slots.
    QTUTIL_Connect(pEd, SIGNAL(SignalClosed()), this, SLOT(_SlotOnDataWindowClose()));
    QTUTIL_Connect(pEd, SIGNAL(SignalEditingFinished()), this, SLOT(_SlotOnDataWindowUpdate()));
    pEd->Refresh();
    // Other threads read m_pActive through GetActiveDataWindow, hence the mutex. The new window
    // becomes the active one without waiting for a focus change.
    GUI_Lock();
    m_pActive = pEd;
    GUI_Unlock();
    // This is the real answer of the request; Result keeps the 0 it was initialised with.
    p->pData = pEd;
    break;
  }
  case REQ_UPDATE_DW:
    // An editor already reported as closed is left alone, yet its requester is still released.
    if (p->pData != nullptr && m_ClosedEditors.count(p->pData) == 0) {
      HEXEDIT_SetMemArea(p->pData, p->pImg);
      p->pData->Refresh();
    }
    break;
  default: break;
  }
}

int AppMainWindow::RequestMsgBox(CUSTMSGBOX_PARA* pPara) {
  REQUEST r = {};
  r.Kind = REQ_BOX;
  r.pBox = pPara;
  return _Request(&r);
}

int AppMainWindow::RequestFileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                                     const char* sSelFilter) {
  REQUEST r = {};
  r.Kind = Save != 0 ? REQ_FILE_SAVE : REQ_FILE_OPEN;
  r.sPath = sPath;
  r.Size = Size;
  r.sCaption = sCaption;
  r.sFilter = sFilter;
  r.sSelFilter = sSelFilter;
  return _Request(&r);
}

int AppMainWindow::RequestEditValue(const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems) {
  REQUEST r = {};
  r.Kind = REQ_EDIT_VALUE;
  r.sTitle = sTitle;
  r.paItems = paItems;
  r.NumItems = NumItems;
  return _Request(&r);
}

CHexEditor* AppMainWindow::RequestCreateDataWindow(MEMAREA* pImg, const char* sTitle, int ReadOnly, int ByteOrder) {
  REQUEST r = {};
  r.Kind = REQ_CREATE_DW;
  r.pImg = pImg;
  r.sTitle = sTitle;
  r.ReadOnly = ReadOnly;
  r.ByteOrder = ByteOrder;
  // The return value is not needed: if the request fails, pData is still null from the
  // initialisation and the caller gets null.
  _Request(&r);
  return r.pData;
}

void AppMainWindow::RequestUpdateDataWindow(CHexEditor* pData, MEMAREA* pImg) {
  if (pData == nullptr) {
    return;
  }
  REQUEST r = {};
  r.Kind = REQ_UPDATE_DW;
  r.pData = pData;
  r.pImg = pImg;
  _Request(&r);
}

// Serves one record per call and releases the requester only after the result is complete. No lock
// is held while _Serve runs, so other threads can queue requests while a dialog is open.
bool AppMainWindow::_ServeNext(int Kind) {
  REQUEST* p = _Take(Kind);
  if (p == nullptr) {
    return false;
  }
  _Serve(p);
  _Done(p);
  return true;
}

void AppMainWindow::_SlotOnShowCustMsgBox(void) { _ServeNext(REQ_BOX); }

void AppMainWindow::_SlotOnShowFileDialogOpen(void) { _ServeNext(REQ_FILE_OPEN); }

void AppMainWindow::_SlotOnShowFileDialogSave(void) { _ServeNext(REQ_FILE_SAVE); }

void AppMainWindow::_SlotOnShowEditValDialog(void) { _ServeNext(REQ_EDIT_VALUE); }

void AppMainWindow::_SlotOnCreateDataWindow(void) { _ServeNext(REQ_CREATE_DW); }

void AppMainWindow::_SlotOnUpdateDataWindow(void) {
  // The menu state is refreshed after the requester has been released, and only if a record was
  // really served. A request made on the GUI thread bypasses this slot and so posts no menu
  // update.
  if (_ServeNext(REQ_UPDATE_DW)) {
    PostUpdateMenuBar();
  }
}

/*********************************************************************
 * Data windows without an answer
 */
void AppMainWindow::RequestCloseDataWindow(CHexEditor* pData) {
  if (pData == nullptr) {
    return;
  }
  GUI_Lock();
  m_CloseQueue.push_back(pData);
  GUI_Unlock();
  emit _SignalCloseDataWindow();
}

void AppMainWindow::_SlotOnCloseDataWindow(void) {
  // Drains the whole queue, so one signal may handle several windows; signals that arrive later
  // then find it empty and return.
  for (;;) {
    GUI_Lock();
    CHexEditor* p = m_CloseQueue.empty() ? nullptr : m_CloseQueue.front();
    if (p != nullptr) {
      m_CloseQueue.pop_front();
    }
    // Released before close(), so other threads are not kept off the mutex while the window closes
    // and its signal handlers run.
    GUI_Unlock();
    if (p == nullptr) {
      return;
    }
    if (m_ClosedEditors.count(p) == 0) {
      p->close();  /* the area hides its dock; SignalClosed posts the close job */
    }
  }
}

// Hands both the editor and the image over for deletion; the caller must not use either
// afterwards. A null editor is allowed and deletes just the image.
void AppMainWindow::RequestDeleteDataWindow(CHexEditor* pData, MEMAREA* pImg) {
  /* queued: never inside the editor's own signals, and after any queued
   * update of the editor already on its way; one entry per queued call,
   * in the order of the requests */
  GUI_Lock();
  m_DeleteQueue.push_back({pData, pImg});
  GUI_Unlock();
  QMetaObject::invokeMethod(this, [this] { _DeleteNextDataWindow(); }, Qt::QueuedConnection);
}

bool AppMainWindow::_DeleteNextDataWindow(void) {
  GUI_Lock();
  if (m_DeleteQueue.empty()) {
    GUI_Unlock();
    return false;
  }
  std::pair<CHexEditor*, MEMAREA*> Next = m_DeleteQueue.front();
  m_DeleteQueue.pop_front();
  // Cleared under the same lock that guards the queue, so GetActiveDataWindow cannot hand out the
  // editor once its deletion has begun.
  if (m_pActive == Next.first) {
    m_pActive = nullptr;
  }
  GUI_Unlock();
  if (Next.first != nullptr) {
    // The set holds bare addresses. A later editor could be allocated at the same one and would
    // then be taken for closed, getting no updates and no close job.
    m_ClosedEditors.erase(Next.first);
    m_pArea->DeleteDataWindow(Next.first);
  }
  // The image goes last, because the editor was displaying it until its own deletion.
  MEMAREA_Delete(Next.second);
  return true;
}

CHexEditor* AppMainWindow::GetActiveDataWindow() {
  GUI_Lock();
  CHexEditor* p = m_pActive;
  GUI_Unlock();
  return p;
}

// A null editor skips the file check and clears the active window.
void AppMainWindow::_SlotOnDataWindowInFocus(CHexEditor* pEditor) {
  if (pEditor != nullptr) {
    CheckDataFileChanged(pEditor);
  }
  GUI_Lock();
  m_pActive = pEditor;
  GUI_Unlock();
}

void AppMainWindow::_SlotOnDataWindowClose(void) {
  // The signal carries no argument, so the editor is identified as its sender. insert() reports
  // false in second when the editor was already in the set.
  CHexEditor* p = qobject_cast<CHexEditor*>(sender());
  if (p == nullptr || !m_ClosedEditors.insert(p).second) {
    return;  /* one close job per editor */
  }
  PostDataWindowClose(p);
  PostUpdateMenuBar();
}

void AppMainWindow::_SlotOnDataWindowUpdate(void) { PostUpdateMenuBar(); }

/*********************************************************************
 * Mail ring: progress dialogs
 */
void AppMainWindow::PostMail(const GUI_MAIL* pMail) {
  while (MAILBOX_Put(&m_Mail, pMail) != 0) {
    m_MailRetries++;
    SYS_Sleep(1);
  }
  emit _SignalOnNewMail();
}

void AppMainWindow::_SlotOnNewMail(void) {
  GUI_MAIL Mail;
  // Empties the ring on each signal, so later signals may find nothing to do.
  while (MAILBOX_Get(&m_Mail, &Mail) == 0) {
    if (Mail.Kind == GUI_MAIL_OPEN_PROGRESS) {
      _MailOpenProgress(static_cast<PROGRESS_INST*>(Mail.pData));
    } else if (Mail.Kind == GUI_MAIL_CLOSE_PROGRESS) {
      _MailCloseProgress(static_cast<PROGRESS_INST*>(Mail.pData));
    }
    // Applies to unknown kinds too. The data is freed right after its handler, so a sender may set
    // FreeData only for data that nothing keeps using.
    if (Mail.FreeData != 0) {
      SYS_MEM_Free(Mail.pData);
    }
  }
}

void AppMainWindow::_MailOpenProgress(PROGRESS_INST* pInst) {
  if (pInst != nullptr) {
    new ProgressDialog(this, pInst);  /* shows, hides or minimises itself from the flags */
  }
}

void AppMainWindow::_MailCloseProgress(PROGRESS_INST* pInst) {
  QObject* pDlg = PROGRESS_GetDialog(pInst);
  // QObject's destructor is virtual, so the dialog's own destructor runs; deleting null does
  // nothing.
  delete pDlg;  /* frees the record */
}

/*********************************************************************
 * Log view
 */
void AppMainWindow::AddLogLine(const char* pLine) { CustTextView::AddTextAsync(m_pLog, pLine); }

// The callback is not remembered here: if the log view does not exist yet, it is dropped, so set
// it after the layout is built.
void AppMainWindow::SetLogLineCallback(GUI_LOG_LINE_FUNC* pfLine) {
  if (m_pLog != nullptr) {
    m_pLog->SetLineCallback(pfLine);
  }
}

void AppMainWindow::ClearLogLineCallback() {
  if (m_pLog != nullptr) {
    m_pLog->ClearLineCallback();
  }
}
