/*
 * The shared frame of the project settings dialogs: page tree, request
 * count, lifetime and the boxes worker jobs show through the dialog.
 */
#include "ProjDlgBase.h"

#include <cstring>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollArea>
#include <QThread>
#include <QTreeWidget>

#include "APP.h"
#include "DIALOG_CustMsgBox.h"
#include "GUI_SERVICES.h"
#include "QTUTIL.h"

// Runs the frame of a settings dialog: a tree entry selects the page shown in the scroll area,
// with m_Pages pairing the two, and a count of pending requests decides when the dialog may be
// deleted. A worker's message box starts in RequestMsgBox, which queues a record, signals the GUI
// thread and sleeps until the slot has passed the record through _AnswerBox. Once m_Closing is
// set, such boxes get their default answer without being shown.
QWidget* PROJDLG_CreatePageWidget(QWidget* pParent, QLayout* pLayout) {
  QWidget* p = new QWidget(pParent);
  if (pLayout != nullptr) {
    p->setLayout(pLayout);
  }
  return p;
}

QGridLayout* PROJDLG_CreateGridLayout(QWidget* pParent) {
  QGridLayout* p = new QGridLayout(pParent);
  p->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return p;
}

QGroupBox* PROJDLG_CreateCheckableGroupBox(QWidget* pParent, const char* sTitle, QLayout* pLayout, int Checkable,
                                           const QObject* pReceiver, const char* sSlot) {
  QGroupBox* p = QTUTIL_CreateCheckableGroupBox(pParent, sTitle, pLayout, Checkable, pReceiver, sSlot);
  p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return p;
}

void GUI_ExecCustMsgBox(QWidget* pParent, CUSTMSGBOX_PARA* pPara) {
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(pParent, pPara);  /* deletes itself when closed */
  pBox->exec();
}

ProjDlgBase::ProjDlgBase(QWidget* pParent)
    : QDialog(pParent), m_PendingRequests(0), m_Released(false), m_Closing(false) {
  // The connection must be queued: RequestMsgBox emits while it holds m_MsgBoxLock, and a slot run
  // directly inside the emit would try to take the same lock again.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncShowCustMsgBox()), this, SLOT(_SlotOnFinAsyncShowCustMsgBox()),
                 Qt::QueuedConnection);
  m_pTree = new QTreeWidget(this);
  m_pTree->setFocus();
  m_pTree->header()->hide();
  m_pTree->setColumnCount(1);
  m_pTree->header()->setStretchLastSection(true);
  QTUTIL_Connect(m_pTree, SIGNAL(currentItemChanged(QTreeWidgetItem*,QTreeWidgetItem*)), this,
                 SLOT(_SlotOnItemChanged(QTreeWidgetItem*,QTreeWidgetItem*)));
  m_pScroll = new QScrollArea(this);
  m_pScroll->setWidgetResizable(true);
}

ProjDlgBase::~ProjDlgBase() {
  /* a request that came in while the dialog was closing is answered */
  std::lock_guard<std::mutex> Hold(m_MsgBoxLock);
  // Each record sits on the stack of a worker waiting in RequestMsgBox and may vanish as soon as
  // hDone is set. The result is therefore stored first and the record is not touched afterwards.
  for (BOX_REQUEST* p : m_BoxQueue) {
    p->Result = (int)p->Para.DefaultResult;
    SYS_EVENT_Set(p->hDone);
  }
  m_BoxQueue.clear();
}

/*********************************************************************
 * Pages
 */
QTreeWidgetItem* ProjDlgBase::_AddTopLevelPageItem(const char* sText, QWidget* pPage) {
  return _AddPageItem(nullptr, sText, pPage);
}

QTreeWidgetItem* ProjDlgBase::_AddPageItem(QTreeWidgetItem* pParent, const char* sText, QWidget* pPage) {
  QTreeWidgetItem* p = pParent != nullptr ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(m_pTree);
  p->setText(0, QString::fromLatin1(sText));
  // The position in m_Pages is the page number, so the order of the calls fixes the numbering. An
  // entry without a page still takes up a number.
  m_Pages.emplace_back(p, pPage);
  if (pPage != nullptr) {
    pPage->hide();
  }
  return p;
}

void ProjDlgBase::_FinishTree(void) {
  m_pTree->expandAll();
  int w = 0;
  for (const auto& e : m_Pages) {
    // A child's text starts one indentation further right. With an indentation of 20, a child text
    // of 80 counts as 100 and beats a top-level text of 95; with margins of 1 the tree then
    // becomes 100 + 20 + 1 + 1 + 20 = 142 wide.
    int d = e.first->parent() != nullptr ? m_pTree->indentation() : 0;
    int t = (int)QTUTIL_GetTextWidth(this, e.first->text(0).toLatin1().constData()) + d;
    w = t > w ? t : w;
  }
  QMargins m = m_pTree->contentsMargins();
  m_pTree->setFixedWidth(w + m_pTree->indentation() + m.left() + m.right() + 20);
  m_pTree->setMinimumHeight(m_pTree->sizeHint().height());
}

QWidget* ProjDlgBase::GetPage(int Index) const {
  return Index >= 0 && Index < (int)m_Pages.size() ? m_Pages[(size_t)Index].second : nullptr;
}

void ProjDlgBase::SetCurrentPage(int Index) {
  if (Index >= 0 && Index < (int)m_Pages.size()) {
    // The page itself is swapped by _SlotOnItemChanged, which the tree's currentItemChanged signal
    // triggers.
    m_pTree->setCurrentItem(m_Pages[(size_t)Index].first);
  }
}

int ProjDlgBase::GetCurrentPage(void) const {
  for (size_t i = 0; i < m_Pages.size(); ++i) {
    if (m_Pages[i].first == m_pTree->currentItem()) {
      return (int)i;
    }
  }
  return -1;
}

void ProjDlgBase::_SlotOnItemChanged(QTreeWidgetItem* pItemCur, QTreeWidgetItem*) {
  for (const auto& e : m_Pages) {
    if (e.first == pItemCur) {
      // QScrollArea deletes its old widget when a new one is set, so the old page has to be taken
      // out first.
      QWidget* pOld = m_pScroll->takeWidget();  /* kept: the pages live as long as the dialog */
      if (pOld != nullptr) {
        pOld->hide();
        // The page has no owner once it is taken out; making it a child of the dialog again
        // ensures it is deleted along with the dialog.
        pOld->setParent(this);
      }
      if (e.second != nullptr) {
        m_pScroll->setWidget(e.second);
        e.second->show();
      }
      return;
    }
  }
}

/*********************************************************************
 * Requests and lifetime
 */
void ProjDlgBase::_BeginUpdate(void) { m_PendingRequests++; }

void ProjDlgBase::_EndUpdate(void) {
  // The count is unsigned, so an unmatched call at 0 would wrap it to a huge number and a released
  // dialog would never be deleted.
  if (m_PendingRequests > 0) {
    m_PendingRequests--;
  }
  if (m_Released && m_PendingRequests == 0) {
    // Deferred to the event loop, because the caller is still running inside a member of this
    // object.
    deleteLater();
  }
}

void ProjDlgBase::_RejectWithoutProject(void) {
  CUSTMSGBOX_PARA Para;
  std::memset(&Para, 0, sizeof(Para));
  Para.sTitle = APP_GetAppTitle();
  Para.sText = "No project is opened.";
  Para.sBtn0 = "O.K.";
  Para.Icon = CUSTMSGBOX_ICON_WARNING;
  GUI_ExecCustMsgBox(this, &Para);
  reject();
}

// Deletes the object on the spot when nothing is pending, so the dialog must come from new, exec()
// must have returned, and the pointer must not be used after the call.
void ProjDlgBase::Release(void) {
  m_Closing = true;
  if (m_PendingRequests == 0) {
    delete this;
    return;
  }
  m_Released = true;
  hide();
}

void ProjDlgBase::reject() {
  if (m_PendingRequests != 0) {
    // Nothing clears the flag again, so after a cancel with pending requests the dialog stays
    // closed to boxes.
    m_Closing = true;  /* the worker's boxes answer their default from now on */
  }
  QDialog::reject();
}

void ProjDlgBase::closeEvent(QCloseEvent* pEvent) {
  if (m_PendingRequests != 0) {
    pEvent->ignore();
    return;
  }
  QDialog::closeEvent(pEvent);
}

/*********************************************************************
 * Boxes of the worker's jobs
 */
int ProjDlgBase::RequestMsgBox(const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                               int DefaultResult, int Kind, int TimeoutMs) {
  if (sTitle == nullptr || sText == nullptr || sBtn0 == nullptr) {
    return -1;
  }
  if (m_Closing.load()) {
    return DefaultResult;
  }
  BOX_REQUEST Req;
  std::memset(&Req, 0, sizeof(Req));
  Req.Para.sTitle = sTitle;
  Req.Para.sText = sText;
  Req.Para.sBtn0 = sBtn0;
  Req.Para.sBtn1 = sBtn1;
  Req.Para.DefaultResult = (uint32_t)DefaultResult;
  Req.Para.Icon = (uint32_t)Kind;
  Req.Para.TimeoutMs = TimeoutMs;
  Req.Result = DefaultResult;
  // On the dialog's own thread, queueing and waiting would block the event loop that has to run
  // the slot, and the wait would never end.
  if (QThread::currentThread() == thread()) {
    _AnswerBox(&Req);  /* nothing to wait for */
    return Req.Result;
  }
  Req.hDone = SYS_EVENT_Create(0, 0);
  if (Req.hDone == nullptr) {
    return DefaultResult;
  }
  {
    std::lock_guard<std::mutex> Hold(m_MsgBoxLock);
    // The queue holds a pointer to this stack record, so the function may not return before the
    // record is answered; hence the wait without a time limit.
    m_BoxQueue.push_back(&Req);
    emit _SignalFinAsyncShowCustMsgBox();
  }
  SYS_EVENT_Wait(Req.hDone, SYS_INFINITE);
  SYS_CloseHandle(Req.hDone);
  return Req.Result;
}

void ProjDlgBase::_AnswerBox(BOX_REQUEST* pReq) {
  CUSTMSGBOX_PARA* p = &pReq->Para;
  // The box counts p->TimeoutMs down, so the given time is kept for comparison: 3000 given and 0
  // left means expired, 0 given and 0 left means there was no limit.
  int TimeoutMs = p->TimeoutMs;
  // Tested again here, since the dialog may have begun to close after the request was queued.
  if (m_Closing.load()) {
    pReq->Result = (int)p->DefaultResult;
    return;
  }
  GUI_ExecCustMsgBox(this, p);
  if (p->Cancelled != 0) {
    pReq->Result = GUI_BOX_CANCELLED;
  } else if (TimeoutMs > 0 && p->TimeoutMs <= 0) {
    pReq->Result = (int)p->DefaultResult;  /* the box counted its time down */
  } else {
    pReq->Result = (int)p->Result;
  }
}

void ProjDlgBase::_SlotOnFinAsyncShowCustMsgBox() {
  BOX_REQUEST* p = nullptr;
  {
    std::lock_guard<std::mutex> Hold(m_MsgBoxLock);
    if (m_BoxQueue.empty()) {
      return;
    }
    p = m_BoxQueue.front();
    m_BoxQueue.pop_front();
  }
  // The open box runs its own event loop, so the slot can be entered again for the next request;
  // the record is already off the queue and cannot be answered twice.
  _AnswerBox(p);  /* the lock is not held while the box is open */
  SYS_EVENT_Set(p->hDone);
}
