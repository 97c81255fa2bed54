/*
 * MainWindow: the input line and its history, the tabs' context menu,
 * closing and clearing tabs, and the close of the window.
 */
#include <stdio.h>
#include <string.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTabBar>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "MainWindow.h"
#include "QTUTIL.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_REQUESTS.h"

// The window is also the parent, so Qt deletes the handler with it and _pWindow stays valid for
// the handler's life.
KeyPressHandler::KeyPressHandler(MainWindow* pWindow) : QObject(pWindow), _pWindow(pWindow) {}

bool KeyPressHandler::eventFilter(QObject* pObject, QEvent* pEvent) {
  if (pEvent->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(pEvent)->key();
    // Up and Down are consumed here and never reach the line edit. Other keys return false and are
    // handled by it as usual.
    if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
      _pWindow->StepHistory(Key == Qt::Key_Up ? -1 : 1);
      return true;
    }
    return false;
  }
  return QObject::eventFilter(pObject, pEvent);
}

void MainWindow::StepHistory(int Dir) {
  const char* sLine = nullptr;
  const int r = HIST_Step(&_History, Dir, &sLine);
  // 1 brings a line to show, 2 empties the input, and any other result leaves the text as it is.
  if (r == 1) {
    _pInput->clear();
    _pInput->setText(QString::fromLocal8Bit(sLine));
  } else if (r == 2) {
    _pInput->clear();
  }
}

void MainWindow::_PostSend(const char* sText, int EOLMode) {
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_SEND);
  if (p == nullptr) {
    return;
  }
  QVIEW_FillSendJob(p, sText);
  p->EOLMode = EOLMode;
  QVIEW_PostJob(p);
}

// Without buffering, each edit goes out at once with no line end and the line is emptied, so a
// pasted "abc" becomes one job.
void MainWindow::_OnInput() {
  if (QVIEW_Settings.BufferInput) {
    return;
  }
  char acText[QVIEW_MAX_INPUT + 1];
  QTUTIL_QStringToBuffer(acText, _pInput->text(), (int)sizeof(acText));
  if (acText[0] != '\0') {
    _PostSend(acText, QVIEW_EOL_NONE);
    _pInput->clear();
  }
}

void MainWindow::_OnSend() {
  char acText[QVIEW_MAX_INPUT + 1];
  QTUTIL_QStringToBuffer(acText, _pInput->text(), (int)sizeof(acText));
  const bool OnEnter = QVIEW_Settings.BufferInput != 0;
  if (OnEnter) {
    HIST_Add(&_History, acText);
    if (acText[0] != '\0') {
      _PostSend(acText, QVIEW_Settings.EOLMode);
    }
  }
  // With buffering, "abc" has already gone out together with its line end, so nothing follows; an
  // empty line sends just the line end. Without buffering, _OnInput has sent the text while it was
  // typed, and Enter adds only the line end. With QVIEW_EOL_NONE no job is posted here.
  if ((acText[0] == '\0' || !OnEnter) && QVIEW_Settings.EOLMode != QVIEW_EOL_NONE) {
    _PostSend("", QVIEW_Settings.EOLMode);
  }
  _pInput->clear();
}

void MainWindow::_OnBtnClear() { _pInput->clear(); }

void MainWindow::_OnTabContextMenu(const QPoint& Point) {
  QTabBar* pBar = _pTabs->tabBar();
  // Point is relative to the tab widget, while tabAt() expects the bar's own coordinates. Beside
  // the tabs the index is -1 and no menu opens.
  const int Index = pBar->tabAt(pBar->mapFrom(_pTabs, Point));
  if (Index < 0) {
    return;
  }
  QWidget* pTab = _pTabs->widget(Index);
  QMenu Menu(this);
  QAction* pClose = nullptr;
  if (_TerminalOf(pTab) >= 0) {
    pClose = QTUTIL_CreateAction(&Menu, &Menu, "&Close terminal", "Alt+W", nullptr, nullptr);
  }
  QAction* pClear = QTUTIL_CreateAction(&Menu, &Menu, "Clea&r terminal", "Alt+R", nullptr, nullptr);
  QAction* pChosen = Menu.exec(_pTabs->mapToGlobal(Point));
  // exec() returns null when the menu is dismissed, and pClose is null on the "All Terminals" tab.
  // Without the null check those two would match and count as a close.
  if (pChosen != nullptr && pChosen == pClose) {
    _CloseTab(pTab);
  } else if (pChosen != nullptr && pChosen == pClear) {
    _ClearTab(pTab);
  }
}

void MainWindow::_CloseTab(QWidget* pTab) {
  const int i = _TerminalOf(pTab);
  // Closing only clears the open flag and refreshes the window; the view is not deleted here.
  if (i >= 0) {
    QVIEW_Settings.aTerminalOpen[i] = 0;
  }
  QVIEW_UpdateGUI();
}

void MainWindow::_ClearTab(QWidget* pTab) {
  const int Index = _pTabs->indexOf(pTab);
  // A widget that is not a page of the tabs is turned away before the cast below.
  if (Index < 0) {
    return;
  }
  static_cast<CustTextView*>(pTab)->Clear();
  char acLine[64];
  snprintf(acLine, sizeof(acLine), "%s%s cleared.", _pTabs->tabText(Index).toLatin1().constData(),
           pTab == _pAllView ? " tab" : "");
  QVIEW_GuiLog(acLine);
  QVIEW_UpdateGUI();
}

/* The close: no job may wait for this thread from here on, and the window
 * goes only after the worker's real end, so no job calls into it later. */
void MainWindow::closeEvent(QCloseEvent* pEvent) {
  QVIEW_REQ_SetClosing();
  // Whatever still needs the worker, the log stops and the disconnect, comes before
  // QVIEW_StopWorker.
  if (QVIEW_State.TermLogging) {
    _StopLog(QVIEW_JOB_STOP_TERM_LOG, &QVIEW_State.TermLogging);
  }
  if (QVIEW_State.DataLogging) {
    _StopLog(QVIEW_JOB_STOP_DATA_LOG, &QVIEW_State.DataLogging);
  }
  _PostDisconnect();
  QVIEW_StopWorker(nullptr);
  HIST_Free(&_History);
  // Called directly, because the queued signal would have to wait for the event loop.
  _Slot_OnProgDlgClose();
  const QList<QScreen*> Screens = QGuiApplication::screens();
  const int Screen = (int)Screens.indexOf(screen());
  // A screen that is not found gives -1 and is stored as 0, the first one.
  QVIEW_Settings.Screen = Screen > 0 ? Screen : 0;
  // normalGeometry() is the frame without maximizing, so a maximized window still saves the size
  // it returns to; the state is stored separately.
  const QRect r = normalGeometry();
  QVIEW_Settings.FrameX = r.x();
  QVIEW_Settings.FrameY = r.y();
  QVIEW_Settings.FrameW = r.width();
  QVIEW_Settings.FrameH = r.height();
  QVIEW_Settings.State = (int32_t)windowState();
  const int Terminal = _TerminalOf(_pTabs->currentWidget());
  // Shifted by one to leave 0 for "All Terminals": terminal 0 is stored as 1, terminal 3 as 4.
  QVIEW_Settings.SelectedTerminal = Terminal >= 0 ? Terminal + 1 : 0;
  QVIEW_SaveSettings(&QVIEW_Settings);
  QVIEW_REQ_Exit();
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    QVIEW_State.apView[i] = nullptr;
  }
  QVIEW_State.pAllView = nullptr;
  pEvent->accept();
}
