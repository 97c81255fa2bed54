/*
 * MainWindow_MsgBox: the message-box bridge. Every request is a record of
 * its own (texts copied in), shared by the asking thread and the GUI
 * thread, so neither outlives the other's copy.
 *
 * - On the GUI thread a box runs at once (the GUI thread never waits for
 *   another request), nested over an open one if need be.
 * - Another thread queues its request, emits the queued signal and waits
 *   for its answer. The GUI thread shows queued requests one after the
 *   other, and only while no box is open: the end of an open box drains the
 *   queue.
 * - The box lock guards the queue and the answers only; no lock is held
 *   while a box is open, so other threads' output and updates never wait
 *   for the user.
 * - At the close every request still waiting or on screen is answered with
 *   its cancel value and its thread woken; from then on (and once the exit
 *   flag is set) a request answers its cancel value at once.
 */
#include "MainWindow.h"

#include "DIALOG_CustMsgBox.h"
#include "GDBSRV.h"
#include "SYS.h"

struct MainWindow::BOX_REQUEST {
  std::string Title;
  std::string Text;
  std::string Btn0;
  std::string Btn1;
  bool        HasBtn0;
  bool        HasBtn1;
  int         DefaultResult;
  uint32_t    Icon;
  int         CancelValue;
  int         Answer;  /* valid once Done */
  bool        Done;
};

int MainWindow::ShowMsgBox(const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                           int DefaultResult, uint32_t Icon, int CancelValue) {
  if (GDBSRV_IsExiting()) {
    return CancelValue;
  }
  auto pReq = std::make_shared<BOX_REQUEST>();
  pReq->Title = sTitle != nullptr ? sTitle : "";
  pReq->Text = sText != nullptr ? sText : "";
  pReq->HasBtn0 = sBtn0 != nullptr;
  pReq->Btn0 = pReq->HasBtn0 ? sBtn0 : "";
  pReq->HasBtn1 = sBtn1 != nullptr;
  pReq->Btn1 = pReq->HasBtn1 ? sBtn1 : "";
  pReq->DefaultResult = DefaultResult;
  pReq->Icon = Icon;
  pReq->CancelValue = CancelValue;
  pReq->Answer = CancelValue;
  pReq->Done = false;
  if (SYS_GetCurrentThreadId() == m_GUIThreadId) {
    if (IsClosing()) {
      return CancelValue;
    }
    int Answer = _ExecMsgBox(*pReq);
    if (m_BoxDepth == 0 && GetNumPendingBoxes() > 0) {
      /* requests that came while this box was open */
      QMetaObject::invokeMethod(this, "_Slot_OnShowMsgBox", Qt::QueuedConnection);
    }
    return Answer;
  }
  std::unique_lock<std::mutex> Lock(m_BoxLock);
  if (m_Closing) {
    return CancelValue;
  }
  m_Queue.push_back(pReq);
  Lock.unlock();
  emit Signal_ShowMsgBox();
  Lock.lock();
  m_BoxAnswered.wait(Lock, [&] { return pReq->Done; });
  return pReq->Answer;
}

void MainWindow::_Slot_OnShowMsgBox(void) {
  if (m_BoxDepth > 0) {
    return;  /* shown when the open box has closed */
  }
  for (;;) {
    std::shared_ptr<BOX_REQUEST> pReq;
    {
      std::lock_guard<std::mutex> Lock(m_BoxLock);
      if (m_Closing || m_Queue.empty()) {
        return;
      }
      pReq = m_Queue.front();
      m_Queue.pop_front();
      m_Showing.push_back(pReq);
    }
    int Answer = _ExecMsgBox(*pReq);
    {
      std::lock_guard<std::mutex> Lock(m_BoxLock);
      if (!pReq->Done) {  /* the close may have answered it meanwhile */
        pReq->Answer = Answer;
        pReq->Done = true;
      }
      for (auto it = m_Showing.begin(); it != m_Showing.end(); ++it) {
        if (*it == pReq) {
          m_Showing.erase(it);
          break;
        }
      }
    }
    m_BoxAnswered.notify_all();
  }
}

int MainWindow::_ExecMsgBox(BOX_REQUEST& Request) {
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = Request.Title.c_str();
  Para.sText = Request.Text.c_str();
  Para.sBtn0 = Request.HasBtn0 ? Request.Btn0.c_str() : nullptr;
  Para.sBtn1 = Request.HasBtn1 ? Request.Btn1.c_str() : nullptr;
  Para.DefaultResult = (uint32_t)Request.DefaultResult;
  Para.Icon = Request.Icon;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &Para);  /* deletes itself when it closes */
  m_OpenBoxes.push_back(pBox);
  ++m_BoxDepth;
  pBox->exec();
  --m_BoxDepth;
  for (auto it = m_OpenBoxes.begin(); it != m_OpenBoxes.end();) {
    it = it->isNull() || it->data() == pBox ? m_OpenBoxes.erase(it) : it + 1;
  }
  return Para.Cancelled ? Request.CancelValue : (int)Para.Result;
}

void MainWindow::_CancelBoxes(void) {
  {
    std::lock_guard<std::mutex> Lock(m_BoxLock);
    m_Closing = true;
    for (auto& p : m_Queue) {
      p->Answer = p->CancelValue;
      p->Done = true;
    }
    for (auto& p : m_Showing) {
      p->Answer = p->CancelValue;
      p->Done = true;
    }
    m_Queue.clear();
  }
  m_BoxAnswered.notify_all();
  /* Open boxes close too: their nested event loops end once control
   * returns to them, so the program's own loop can end. */
  std::vector<QPointer<DIALOG_CustMsgBox>> Open = m_OpenBoxes;
  for (auto& p : Open) {
    if (!p.isNull()) {
      p->reject();
    }
  }
}

int MainWindow::GetNumPendingBoxes(void) {
  std::lock_guard<std::mutex> Lock(m_BoxLock);
  return (int)(m_Queue.size() + m_Showing.size());
}
