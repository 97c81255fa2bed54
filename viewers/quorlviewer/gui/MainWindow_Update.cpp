/*
 * MainWindow: the GUI update and the slots of the worker's requests. The
 * request fields are copied out under the GUI lock and written into the
 * views after it is released: a view reports its own errors through the
 * requests with its lock held, so holding the GUI lock while taking a
 * view's lock would let the two threads wait on each other.
 */
#include <stdio.h>
#include <string.h>

#include <QLabel>
#include <QTabBar>

#include "ChannelInfoDialog.h"
#include "CUSTMSGBOX.h"
#include "CustTextView.h"
#include "DIALOG_CustMsgBox.h"
#include "MainWindow.h"
#include "QTUTIL.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_REQUESTS.h"
#include "QVIEW_WINTEXT.h"
#include "QvProgressDialog.h"

void QVIEW_ShowWarningBox(QWidget* pParent, const char* sCaption, const char* sText) {
  // The zeroed record leaves every field not set below at 0 or null. It may live on the stack
  // because exec() returns only when the box is closed.
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = sCaption;
  Para.sText = sText;
  Para.sBtn0 = "OK";
  Para.Icon = CUSTMSGBOX_ICON_WARNING;
  (new DIALOG_CustMsgBox(pParent, &Para))->exec();  /* deletes itself at its close */
}

// Brings the tabs in line with aTerminalOpen, whoever changed it: a menu slot or output that opens
// a terminal. A terminal whose tab already matches is left alone, so repeated calls do no harm and
// log nothing.
void MainWindow::_UpdateTabs() {
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    const bool Open = QVIEW_Settings.aTerminalOpen[i] != 0;
    _apActTerminal[i]->setChecked(Open);
    const int Index = _pTabs->indexOf(_apView[i]);
    char acLine[64];
    if (Open && Index < 0) {
      // Keeps the terminal tabs in numerical order by placing the new one right after the nearest
      // lower open terminal. With terminals 0 and 3 at indexes 1 and 2, opening 2 finds no tab for
      // 1, finds 0 at index 1 and inserts at 2, before terminal 3. With no lower one open it goes
      // to index 1, behind the first tab.
      int At = 1;
      for (int k = i - 1; k >= 0; --k) {
        int Lower = _pTabs->indexOf(_apView[k]);
        if (Lower >= 0) {
          At = Lower + 1;
          break;
        }
      }
      snprintf(acLine, sizeof(acLine), "Terminal %d", i);
      _pTabs->insertTab(At, _apView[i], QString::fromLatin1(acLine));
      snprintf(acLine, sizeof(acLine), "Terminal %d added.", i);
      QVIEW_GuiLog(acLine);
      _NumTabs++;
    } else if (!Open && Index >= 0) {
      // The tab's text has to be read before the removal, after which Index names another tab or
      // none. removeTab() does not delete the page, so the view keeps its content and can be
      // inserted again.
      snprintf(acLine, sizeof(acLine), "%s removed.", _pTabs->tabText(Index).toLatin1().constData());
      _pTabs->removeTab(Index);
      _apView[i]->hide();
      QVIEW_GuiLog(acLine);
      _NumTabs--;
    }
  }
  if (QVIEW_Settings.SelectAtStart) {
    QVIEW_Settings.SelectAtStart = 0;
    // SelectedTerminal counts from 1, so 1 selects terminal 0 and 0 gives -1, which selects
    // nothing. This runs once, and after the loop, because a tab can be selected only when it has
    // been inserted.
    const int Terminal = QVIEW_Settings.SelectedTerminal - 1;
    if (Terminal >= 0 && Terminal < QVIEW_NUM_TERMINALS && _pTabs->indexOf(_apView[Terminal]) >= 0) {
      _pTabs->setCurrentWidget(_apView[Terminal]);
    }
  }
}

void MainWindow::_ApplyFontSize() {
  const unsigned Size = (unsigned)QVIEW_Settings.FontSize;
  _pAllView->SetFontSizeOf(Size);
  _pLogView->SetFontSizeOf(Size);
  for (CustTextView* p : _apView) {
    p->SetFontSizeOf(Size);
  }
}

void MainWindow::_UpdateMenus() {
  const bool Attach = QVIEW_Settings.pConn != nullptr && QVIEW_Settings.pConn->Attach != 0;
  const bool DataLogging = QVIEW_State.DataLogging != 0;
  const bool TermLogging = QVIEW_State.TermLogging != 0;
  // Start and stop exclude each other through the flag, and an attached connection disables both:
  // with Attach set, even a running data log cannot be stopped from here. Terminal logging does
  // not depend on Attach.
  _pActStartDataLog->setEnabled(!DataLogging && !Attach);
  _pActStopDataLog->setEnabled(DataLogging && !Attach);
  _pActStartTermLog->setEnabled(!TermLogging);
  _pActStopTermLog->setEnabled(TermLogging);
  _pActOpenOnOutput->setChecked(QVIEW_Settings.OpenOnOutput != 0);
  _pActAutoScroll->setChecked(QVIEW_Settings.AutoScroll != 0);
  _pActSendOnEnter->setChecked(QVIEW_Settings.BufferInput != 0);
  _pActSendOnInput->setChecked(QVIEW_Settings.BufferInput == 0);
  _pActBlockIfFull->setChecked(QVIEW_Settings.RetrySend != 0);
  _pActBlockIfFull->setEnabled(!Attach);
  const int Mode = QVIEW_Settings.EOLMode;
  // Gives the row in the order of _BuildMenus: CR+LF 0, LF 1, CR 2, none 3. Any unknown value
  // falls to row 1, LF, so a row is always ticked; the exclusive group unticks the others.
  const int EOLRow = Mode == QVIEW_EOL_CRLF ? 0 : Mode == QVIEW_EOL_CR ? 2 : Mode == QVIEW_EOL_NONE ? 3 : 1;
  _apActEOL[EOLRow]->setChecked(true);
  _apActEcho[0]->setChecked((QVIEW_Settings.EchoInput & QVIEW_ECHO_ALL_TERMINALS) != 0);
  _apActEcho[1]->setChecked((QVIEW_Settings.EchoInput & QVIEW_ECHO_TERMINAL_0) != 0);
  const bool Connected = QVIEW_State.Connected != 0;
  _pActDisconnect->setEnabled(Connected);
  _pActChannelInfos->setEnabled(Connected);
}

void MainWindow::QVIEW_UpdateGUI() {
  QVIEW_REQ_FIELDS* f = QVIEW_REQ_Fields();
  // A step below may lead back here, for instance through events raised by showing the window; the
  // mark makes such a nested call return at once. Once the window is closing, no view or menu is
  // touched any more.
  if (_Updating || f->Closing) {
    return;
  }
  _Updating = true;
  // Tabs come before the copying of the record, so the "added" and "removed" lines logged there
  // are already in the text shown by this pass.
  _UpdateTabs();
  if (_FontChanged) {
    _FontChanged = false;
    _ApplyFontSize();
  }
  _UpdateMenus();
  char acStatus[QVIEW_REQ_STATUS_SIZE];
  char acActivity[QVIEW_REQ_STATUS_SIZE];
  char acMessage[QVIEW_REQ_ALLTERM_SIZE];
  char acLog[QVIEW_REQ_LOG_SIZE];
  QVIEW_REQ_Lock();
  memcpy(acStatus, f->acStatus, sizeof(acStatus));
  memcpy(acActivity, f->acActivity, sizeof(acActivity));
  memcpy(acMessage, f->acAllTermMsg, sizeof(acMessage));
  memcpy(acLog, f->acPendingLog, sizeof(acLog));
  // Message and log are emptied in the same locked section that copied them; text added by the
  // worker in between would otherwise be lost. The status fields are not emptied, since they hold
  // a state that is shown again on each pass.
  f->acAllTermMsg[0] = '\0';
  f->acPendingLog[0] = '\0';
  QVIEW_REQ_Unlock();
  _apStatus[0]->setText(QString::fromLocal8Bit(acStatus));
  _apStatus[1]->setText(QString::fromLocal8Bit(acActivity));
  if (acMessage[0] != '\0') {
    _pAllView->AddMessage(acMessage);
  }
  if (acLog[0] != '\0') {
    _pLogView->AddText(acLog);
  }
  if (_StayOnTopPending) {
    _StayOnTopPending = false;
    QTUTIL_SetStayOnTop(this, _StayOnTop ? 1 : 0);
    // Qt hides a window when its flags change, so it has to be shown again.
    show();
  }
  _Updating = false;
}

void MainWindow::_Slot_OnGUIUpdate() { QVIEW_UpdateGUI(); }

void MainWindow::_Slot_OnTerminalUpdate(int TerminalID) {
  if (TerminalID < 0 || TerminalID >= QVIEW_NUM_TERMINALS) {
    return;
  }
  // Output for a closed terminal opens it only when the setting allows; for an open one there is
  // nothing to do here.
  if (QVIEW_Settings.OpenOnOutput && !QVIEW_Settings.aTerminalOpen[TerminalID]) {
    QVIEW_Settings.aTerminalOpen[TerminalID] = 1;
    QVIEW_UpdateGUI();
  }
}

void MainWindow::_Slot_OnUpdateNumBytesRecv() {
  QVIEW_REQ_Lock();
  const uint32_t n = QVIEW_REQ_Fields()->NumBytesRecv;
  QVIEW_REQ_Unlock();
  char ac[32];
  QVIEW_FormatByteCount(n, ac, sizeof(ac));
  _apStatus[2]->setText(QString::fromLatin1(ac));
}

void MainWindow::_Slot_OnShowMsgBox() {
  QVIEW_REQ_FIELDS* f = QVIEW_REQ_Fields();
  char acCaption[QVIEW_REQ_STATUS_SIZE];
  char acText[QVIEW_REQ_BOXTEXT_SIZE];
  QVIEW_REQ_Lock();
  const bool Pending = f->MsgBoxPending != 0;
  memcpy(acCaption, f->acBoxCaption, sizeof(acCaption));
  memcpy(acText, f->acBoxText, sizeof(acText));
  QVIEW_REQ_Unlock();
  // The box runs without the GUI lock, so other requests go on while it is open. MsgBoxDone
  // follows even when no box was shown, because a worker in QVIEW_GuiMessageBox waits for the
  // pending mark to fall.
  if (Pending && !f->Closing) {
    QVIEW_ShowWarningBox(this, acCaption, acText);
  }
  QVIEW_REQ_MsgBoxDone();
}

void MainWindow::_Slot_OnChannelInfoDialog() {
  ChannelInfoDialog Dialog(this, &QVIEW_State.Channels);
  Dialog.exec();
}

void MainWindow::_Slot_OnReconnectDialog() {
  CUSTMSGBOX_PARA Para = {};
  // Para keeps only a pointer to the title, so the bytes need a variable that outlives the box.
  // The answer is read from Para, as the box has deleted itself by then; closing is tested after
  // it, since the window may have begun to close meanwhile.
  QByteArray Title = windowTitle().toLocal8Bit();
  Para.sTitle = Title.constData();
  Para.sText = "Connection to Zelvo lost.\nReconnect?";
  Para.sBtn0 = "Yes";
  Para.sBtn1 = "No";
  Para.DefaultResult = 1;
  Para.Icon = CUSTMSGBOX_ICON_QUESTION;
  (new DIALOG_CustMsgBox(this, &Para))->exec();  /* deletes itself at its close */
  if (Para.Result == 0 && !QVIEW_REQ_Fields()->Closing) {
    QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CONNECT);
    if (p != nullptr) {
      QVIEW_FillConnectJob(p, 1);
      QVIEW_PostJob(p);
    }
  }
}

void MainWindow::_Slot_OnProgDlgOpen() {
  // Closes a dialog left from an earlier request first, so at most one is open. The new one is
  // built without the lock and its pointer published under it only when title, text and range are
  // set.
  _Slot_OnProgDlgClose();
  QVIEW_REQ_FIELDS* f = QVIEW_REQ_Fields();
  char acTitle[QVIEW_REQ_STATUS_SIZE];
  char acText[QVIEW_REQ_STATUS_SIZE];
  QVIEW_REQ_Lock();
  memcpy(acTitle, f->acProgTitle, sizeof(acTitle));
  memcpy(acText, f->acProgText, sizeof(acText));
  const int Min = f->ProgMin;
  const int Max = f->ProgMax;
  QVIEW_REQ_Unlock();
  QvProgressDialog* p = new QvProgressDialog(this);
  p->setWindowTitle(QString::fromLocal8Bit(acTitle));
  p->setMinimumWidth((int)QTUTIL_GetTextWidth(p, acTitle) + 150);
  p->SetText(acText);
  p->SetRange(Min, Max);
  QVIEW_REQ_Lock();
  _pProgress = p;
  QVIEW_Settings.pProgress = p;
  QVIEW_REQ_Unlock();
  p->setModal(true);
  p->show();
}

void MainWindow::_Slot_OnProgDlgClose() {
  QVIEW_REQ_Lock();
  // The pointers are taken out under the lock and the dialog is closed after its release, so
  // nobody finds a pointer to a dialog on its way out. A second call finds null and does nothing.
  // deleteLater() leaves the deletion to the event loop.
  QvProgressDialog* p = _pProgress;
  _pProgress = nullptr;
  QVIEW_Settings.pProgress = nullptr;
  QVIEW_REQ_Unlock();
  if (p != nullptr) {
    p->close();
    p->deleteLater();
  }
}

void MainWindow::_Slot_OnDataLoggerStop() {
  QVIEW_State.DataLogging = 0;
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_STOP_DATA_LOG);
  if (p != nullptr) {
    QVIEW_PostJob(p);
  }
  // Besides the text, this line requests a GUI update, which is what refreshes the logging entries
  // after the flag was cleared above.
  QVIEW_GuiLog("Data logging stopped.");
}
