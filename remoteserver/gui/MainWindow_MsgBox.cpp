/*
 * MainWindow_MsgBox: message boxes on behalf of any thread. Each request
 * is a record of its own (texts copied in), shared by the asking thread
 * and the GUI thread. The GUI mutex is taken only to put a request in or
 * take its answer out, never while a box is open, so status changes and
 * log lines of other threads never wait for the user.
 *
 * - A thread other than the GUI thread queues its request and, when it
 *   waits, sleeps until the answer is stored. The GUI thread shows queued
 *   requests one after the other, and only while none of its boxes is open.
 * - Warnings of the server's threads never wait (a client's connection
 *   would stop until somebody clicks OK); one such box is open at a time,
 *   and a warning that comes meanwhile is a "WARNING: " line in the log.
 *   The worker's boxes (the command line at start-up) wait, one after the
 *   other.
 * - At the close every request still waiting or on screen is answered
 *   with its default and open boxes are closed.
 */
#include "MainWindow.h"

#include <stdio.h>

#include "DIALOG_CustMsgBox.h"
#include "RSRVGUI.h"
#include "SYS.h"

struct MainWindow::BOX_REQUEST {
  std::string Caption;
  std::string Text;
  std::string Button;
  bool        HasButton;
  uint32_t    Flags;
  int         DefaultAnswer;
  int         Answer;    /* valid once Done */
  bool        Done;
  bool        Warning;   /* a server thread's warning: clears m_WarningOpen when it closes */
};

int MainWindow::ShowMsgBox(const char* sCaption, const char* sText, const char* sButton, uint32_t Flags,
                           int DefaultAnswer, bool Wait) {
  auto pReq           = std::make_shared<BOX_REQUEST>();
  pReq->Caption       = sCaption != nullptr ? sCaption : "";
  pReq->Text          = sText != nullptr ? sText : "";
  pReq->HasButton     = sButton != nullptr;
  pReq->Button        = pReq->HasButton ? sButton : "";
  pReq->Flags         = Flags;
  pReq->DefaultAnswer = DefaultAnswer;
  pReq->Answer        = DefaultAnswer;
  pReq->Done          = false;
  pReq->Warning       = false;
  if (SYS_GetCurrentThreadId() == m_GUIThreadId) {
    {
      std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
      if (m_Closing) {
        return DefaultAnswer;
      }
    }
    return _ExecBox(*pReq);
  }
  std::unique_lock<std::recursive_mutex> Lock(m_GUIMutex);
  if (m_Closing) {
    return DefaultAnswer;
  }
  pReq->Warning = !Wait;
  m_Queue.push_back(pReq);
  emit SignalShowMsgBox();
  if (!Wait) {
    return DefaultAnswer;
  }
  m_BoxAnswered.wait(Lock, [&] { return pReq->Done; });
  return pReq->Answer;
}

void MainWindow::ShowWarning(const char* sText) {
  uint32_t Self = SYS_GetCurrentThreadId();
  if (Self == m_WorkerThreadId.load() || Self == m_GUIThreadId) {
    GUI_MessageBoxWarning(sText);  /* waits for OK, as the start-up's boxes do */
    return;
  }
  bool AlreadyOpen;
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    AlreadyOpen   = m_WarningOpen;
    m_WarningOpen = true;
  }
  if (AlreadyOpen) {
    RSRV_Print("WARNING: %s", sText != nullptr ? sText : "");
    return;
  }
  char acCaption[256];
  snprintf(acCaption, sizeof(acCaption), "%s %s", RSRV_GetShortTitle(), "Warning");
  ShowMsgBox(acCaption, sText, "OK", RSRVGUI_FLAGS_WARNING, 0, false);
  std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
  if (m_Closing) {
    m_WarningOpen = false;  /* refused: the next warning may try again */
  }
}

void MainWindow::_SlotOnShowMsgBox(void) {
  if (m_BoxDepth > 0) {
    return;  /* shown when the open box has closed */
  }
  for (;;) {
    std::shared_ptr<BOX_REQUEST> pReq;
    {
      std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
      if (m_Closing || m_Queue.empty()) {
        return;
      }
      pReq = m_Queue.front();
      m_Queue.pop_front();
      m_Showing.push_back(pReq);
    }
    int Answer = _ExecBox(*pReq);  /* without the lock */
    {
      std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
      if (!pReq->Done) {  /* the close may have answered it meanwhile */
        pReq->Answer = Answer;
        pReq->Done   = true;
      }
      if (pReq->Warning) {
        m_WarningOpen = false;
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

int MainWindow::_ExecBox(BOX_REQUEST& Request) {
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle          = Request.Caption.c_str();
  Para.sText           = Request.Text.c_str();
  Para.sBtn0           = Request.HasButton ? Request.Button.c_str() : nullptr;
  Para.DefaultResult   = (uint32_t)Request.DefaultAnswer;
  Para.Icon            = Request.Flags;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &Para);  /* deletes itself when it closes */
  m_OpenBoxes.push_back(pBox);
  ++m_BoxDepth;
  pBox->exec();
  --m_BoxDepth;
  for (auto it = m_OpenBoxes.begin(); it != m_OpenBoxes.end();) {
    it = it->isNull() || it->data() == pBox ? m_OpenBoxes.erase(it) : it + 1;
  }
  if (m_BoxDepth == 0) {
    bool More;
    {
      std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
      More = !m_Queue.empty() && !m_Closing;
    }
    if (More) {  /* requests that came while this box was open */
      QMetaObject::invokeMethod(this, "_SlotOnShowMsgBox", Qt::QueuedConnection);
    }
  }
  return Para.Cancelled ? Request.DefaultAnswer : (int)Para.Result;
}

void MainWindow::_CancelBoxes(void) {
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    m_Closing = true;
    for (auto& p : m_Queue) {
      p->Done = true;
    }
    for (auto& p : m_Showing) {
      p->Done = true;
    }
    m_Queue.clear();
  }
  m_BoxAnswered.notify_all();
  std::vector<QPointer<DIALOG_CustMsgBox>> Open = m_OpenBoxes;
  for (auto& p : Open) {
    if (!p.isNull()) {
      p->reject();
    }
  }
}

int MainWindow::GetNumOpenBoxes(void) {
  std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
  return (int)(m_Queue.size() + m_Showing.size());
}
