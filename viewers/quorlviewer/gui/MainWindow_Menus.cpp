/*
 * MainWindow: the menu bar and the menu slots. Each entry of the table
 * posts a job or changes a setting; the status texts say what changed.
 */
#include <stdio.h>
#include <string.h>

#include <QActionGroup>
#include <QMenuBar>
#include <QTabBar>

#include "AboutDialog.h"
#include "CustLineEdit.h"
#include "CustTextView.h"
#include "FontSizeDialog.h"
#include "MainWindow.h"
#include "QTUTIL.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_LINKS.h"
#include "QVIEW_REQUESTS.h"
#include "UTIL.h"

namespace {

/* A checkable entry whose slot takes the new state. */
QAction* _Checkable(QObject* pParent, QMenu* pMenu, const char* sText, const QObject* pReceiver, const char* sSlot) {
  QAction* p = QTUTIL_CreateAction(pParent, pMenu, sText, nullptr, nullptr, nullptr);
  p->setCheckable(true);
  // Qt emits triggered(bool) when the user activates the entry but not on setChecked(), so the
  // ticks that _UpdateMenus writes do not come back into the slots as if the user had clicked. A
  // null sSlot leaves the entry unconnected; those entries are put into an action group and report
  // through the group's triggered(QAction*) instead.
  if (sSlot != nullptr) {
    QTUTIL_Connect(p, SIGNAL(triggered(bool)), pReceiver, sSlot);
  }
  return p;
}

}  // namespace

// Lays out the entries without their states: _UpdateMenus sets ticks and enabling from the
// settings through the action pointers kept here. An entry whose look follows a setting therefore
// needs both a member here and a line there. "&Stay on Top" has no such member; its tick is just
// Qt's own toggle on a click.
void MainWindow::_BuildMenus() {
  QMenuBar* pBar = menuBar();
  QMenu* pFile = QTUTIL_CreateMenu(this, "&File", pBar);
  QTUTIL_CreateAction(this, pFile, "&Connect", "F2", this, SLOT(_OnMenuConnect()));
  _pActDisconnect = QTUTIL_CreateAction(this, pFile, "&Disconnect", "F3", this, SLOT(_OnMenuDisconnect()));
  QTUTIL_CreateAction(this, pFile, "&Exit", "Alt+F4", this, SLOT(_OnMenuExit()));
  _Checkable(this, pFile, "&Stay on Top", this, SLOT(_OnMenuStayOnTop(bool)));

  QMenu* pTerm = QTUTIL_CreateMenu(this, "&Terminals", pBar);
  QTUTIL_CreateAction(this, pTerm, "&Add next terminal", "Alt+A", this, SLOT(_OnMenuAddTerminal()));
  QTUTIL_CreateAction(this, pTerm, "&Clear active terminal", "Alt+R", this, SLOT(_OnMenuClearTerminal()));
  QTUTIL_CreateAction(this, pTerm, "&Clear all terminals", "Shift+Alt+R", this, SLOT(_OnMenuClearAllTerminals()));
  QTUTIL_CreateAction(this, pTerm, "&Close active terminal", "Alt+W", this, SLOT(_OnMenuCloseTerminal()));
  _pActOpenOnOutput = _Checkable(this, pTerm, "&Open terminal on output", this, SLOT(_OnMenuOpenOnOutput(bool)));
  _pActAutoScroll = _Checkable(this, pTerm, "Auto&scroll on new output", this, SLOT(_OnMenuAutoScroll(bool)));
  QTUTIL_CreateAction(this, pTerm, "&Edit font size", nullptr, this, SLOT(_OnEditFontSize()));
  pTerm->addSeparator();
  QMenu* pTerminals = QTUTIL_CreateSubMenu(this, "&Terminals...", pTerm);
  QActionGroup* pTermGroup = QTUTIL_CreateActionGroup(this);
  // A Qt action group is exclusive by default, which would leave one terminal ticked at a time.
  // Several terminals can be open together, so the group serves only to bring all entries to one
  // slot.
  pTermGroup->setExclusive(false);
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    char acText[20];
    char acKey[20];
    // The ampersand marks a single character as the mnemonic, so just the one-digit numbers get
    // one. The shortcut counts in hexadecimal to stay at one key: i = 3 gives "Terminal &3" with
    // Shift+Alt+3, i = 10 gives "Terminal 10" with Shift+Alt+A. From 16 on, %X would give two
    // digits and no longer name a key.
    snprintf(acText, sizeof(acText), i < 10 ? "Terminal &%d" : "Terminal %d", i);
    snprintf(acKey, sizeof(acKey), "Shift+Alt+%X", i);
    QAction* p = QTUTIL_CreateAction(this, pTerminals, acText, acKey, nullptr, nullptr);
    p->setCheckable(true);
    // The terminal number travels with the entry; _OnMenuTerminals reads it back from there
    // instead of parsing the text.
    p->setData(i);
    pTermGroup->addAction(p);
    _apActTerminal[i] = p;
  }
  QTUTIL_Connect(pTermGroup, SIGNAL(triggered(QAction*)), this, SLOT(_OnMenuTerminals(QAction*)));

  QMenu* pInput = QTUTIL_CreateMenu(this, "&Input", pBar);
  QTUTIL_CreateAction(this, pInput, "&Clear Input field", nullptr, this, SLOT(_OnMenuClearInput()));
  pInput->addSeparator();
  QMenu* pSending = QTUTIL_CreateSubMenu(this, "&Sending...", pInput);
  QActionGroup* pSendGroup = QTUTIL_CreateActionGroup(this);
  _pActSendOnInput = _Checkable(this, pSending, "Send on &Input", nullptr, nullptr);
  _pActSendOnEnter = _Checkable(this, pSending, "Send on &Enter", nullptr, nullptr);
  // This group stays exclusive, so ticking one of the two sending modes unticks the other. "Block
  // if FIFO full" sits in the same submenu but outside the group, as it combines with either mode.
  pSendGroup->addAction(_pActSendOnInput);
  pSendGroup->addAction(_pActSendOnEnter);
  QTUTIL_Connect(pSendGroup, SIGNAL(triggered(QAction*)), this, SLOT(_OnMenuSending(QAction*)));
  _pActBlockIfFull = _Checkable(this, pSending, "Block if FIFO full", this, SLOT(_OnMenuBlockIfFIFOFull(bool)));
  QMenu* pEOL = QTUTIL_CreateSubMenu(this, "&End of Line...", pInput);
  QActionGroup* pEOLGroup = QTUTIL_CreateActionGroup(this);
  // The row order is a contract with two other places: aMode and asStatus in _OnMenuEOL, and the
  // row that _UpdateMenus works out from EOLMode. Moving a row here means moving it in both.
  const char* asEOL[4] = {"&Windows format (CR+LF)", "&Unix format (LF)", "&Mac format (CR)", "&None"};
  for (int i = 0; i < 4; ++i) {
    _apActEOL[i] = _Checkable(this, pEOL, asEOL[i], nullptr, nullptr);
    pEOLGroup->addAction(_apActEOL[i]);
  }
  QTUTIL_Connect(pEOLGroup, SIGNAL(triggered(QAction*)), this, SLOT(_OnMenuEOL(QAction*)));
  QMenu* pEcho = QTUTIL_CreateSubMenu(this, "Echo &input...", pInput);
  QActionGroup* pEchoGroup = QTUTIL_CreateActionGroup(this);
  // The two echo targets are independent bits of one setting, so both may be ticked at once.
  pEchoGroup->setExclusive(false);
  _apActEcho[0] = _Checkable(this, pEcho, "Echo to \"All terminals\"", nullptr, nullptr);
  _apActEcho[1] = _Checkable(this, pEcho, "Echo to \"Terminal 0\"", nullptr, nullptr);
  pEchoGroup->addAction(_apActEcho[0]);
  pEchoGroup->addAction(_apActEcho[1]);
  QTUTIL_Connect(pEchoGroup, SIGNAL(triggered(QAction*)), this, SLOT(_OnMenuEchoInput(QAction*)));

  QMenu* pLog = QTUTIL_CreateMenu(this, "&Logging", pBar);
  _pActStartTermLog = QTUTIL_CreateAction(this, pLog, "&Start Terminal Logging", "F5", this, SLOT(_OnMenuStartTermLogging()));
  _pActStopTermLog = QTUTIL_CreateAction(this, pLog, "S&top Terminal Logging", "Shift+F5", this, SLOT(_OnMenuStopTermLogging()));
  _pActStartDataLog = QTUTIL_CreateAction(this, pLog, "St&art Data Logging", "F6", this, SLOT(_OnMenuStartDataLogging()));
  _pActStopDataLog = QTUTIL_CreateAction(this, pLog, "St&op Data Logging", "Shift+F6", this, SLOT(_OnMenuStopDataLogging()));
  _pActChannelInfos = QTUTIL_CreateAction(this, pLog, "Channel &infos...", "F8", this, SLOT(_OnMenuChannelInfos()));

  QMenu* pHelp = QTUTIL_CreateMenu(this, "&Help", pBar);
  QTUTIL_CreateAction(this, pHelp, "Zelvo &Manual", "F10", this, SLOT(_OnMenuManual()));
  QTUTIL_CreateAction(this, pHelp, "Quorl &Wiki page", "F11", this, SLOT(_OnMenuQuorlWebpage()));
  QTUTIL_CreateAction(this, pHelp, "&About", "F12", this, SLOT(_OnMenuAbout()));
}

// Looks through all actions below the window, at any depth, for one with exactly this text. The
// comparison includes the mnemonic ampersand, so a caller passes "&Connect" and not "Connect". The
// first match wins, and null means there is none.
QAction* MainWindow::Action(const char* sText) const {
  const QString Text = QString::fromLatin1(sText);
  for (QAction* p : findChildren<QAction*>()) {
    if (p->text() == Text) {
      return p;
    }
  }
  return nullptr;
}

void MainWindow::_PostDisconnect() {
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_DISCONNECT);
  if (p != nullptr) {
    // The job carries the old connection state because the shared flag is cleared before the job
    // is posted; whoever runs the job could no longer read it there. Clearing it here also lets
    // the update that follows in _OnMenuDisconnect grey out the entry at once. Without a job the
    // flag keeps its value.
    p->WasConnected = QVIEW_State.Connected;
    QVIEW_State.Connected = 0;
    QVIEW_PostJob(p);
  }
}

void MainWindow::_OnMenuConnect() { QVIEW_Connect(1); }

void MainWindow::_OnMenuDisconnect() {
  _PostDisconnect();
  QVIEW_UpdateGUI();
}

// Goes through the window's normal close, so leaving by the menu takes the same path as closing
// the window.
void MainWindow::_OnMenuExit() { close(); }

void MainWindow::_OnMenuStayOnTop(bool On) {
  _StayOnTop = On;
  // Only notes the wish; the window flag itself is changed at the end of QVIEW_UpdateGUI, which
  // clears the mark again. The mark keeps ordinary updates from setting the flag and showing the
  // window anew each time.
  _StayOnTopPending = true;
  QVIEW_UpdateGUI();
}

// Opens the lowest-numbered closed terminal: with 0, 1 and 3 open it is 2. The tab itself is made
// by _UpdateTabs during the update, which compares the settings with the tabs. When all are open,
// no setting changes.
void MainWindow::_OnMenuAddTerminal() {
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    if (!QVIEW_Settings.aTerminalOpen[i]) {
      QVIEW_Settings.aTerminalOpen[i] = 1;
      break;
    }
  }
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuClearTerminal() { _ClearTab(_pTabs->currentWidget()); }

void MainWindow::_OnMenuClearAllTerminals() {
  for (int i = _pTabs->count() - 1; i >= 0; --i) {
    _ClearTab(_pTabs->widget(i));
  }
}

void MainWindow::_OnMenuCloseTerminal() { _CloseTab(_pTabs->currentWidget()); }

void MainWindow::_OnMenuOpenOnOutput(bool On) {
  QVIEW_Settings.OpenOnOutput = On ? 1 : 0;
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuAutoScroll(bool On) {
  QVIEW_Settings.AutoScroll = On ? 1 : 0;
  // The views hold their own copy of the switch, so it is handed to each terminal view, including
  // those whose tab is closed; they are right when they are opened later. The log view is not part
  // of this setting.
  _pAllView->SetAutoScroll(On ? 1 : 0);
  for (CustTextView* p : _apView) {
    p->SetAutoScroll(On ? 1 : 0);
  }
  QVIEW_UpdateGUI();
}

void MainWindow::_OnEditFontSize() {
  // The dialog works on a copy, so a cancelled dialog leaves the setting alone. An accepted but
  // equal size is ignored as well, which saves setting the font in every view; _FontChanged asks
  // the next update to do that.
  int Size = QVIEW_Settings.FontSize;
  FontSizeDialog Dialog(this, &Size);
  if (Dialog.exec() == QDialog::Accepted && Size != QVIEW_Settings.FontSize) {
    QVIEW_Settings.FontSize = Size;
    _FontChanged = true;
  }
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuTerminals(QAction* pEntry) {
  const int i = pEntry->data().toInt();
  if (i >= 0 && i < QVIEW_NUM_TERMINALS) {
    // The setting is flipped rather than taken from the entry's tick. The update then makes the
    // tab and the tick follow the setting, so both come from one source. The range check guards
    // the array against an entry without a valid number.
    QVIEW_Settings.aTerminalOpen[i] = QVIEW_Settings.aTerminalOpen[i] ? 0 : 1;
  }
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuClearInput() { _pInput->clear(); }

void MainWindow::_OnMenuSending(QAction* pEntry) {
  // The group holds just two entries, so whatever is not "Send on &Enter" means sending directly.
  // BufferInput 1 stands for holding the input until enter.
  const bool OnEnter = pEntry == _pActSendOnEnter;
  QVIEW_Settings.BufferInput = OnEnter ? 1 : 0;
  _SetStatus(OnEnter ? "Send on enter selected." : "Send direct selected.");
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuBlockIfFIFOFull(bool On) {
  QVIEW_Settings.RetrySend = On ? 1 : 0;
  _SetStatus(On ? "Retry sending checked." : "Retry sending unchecked.");
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuEOL(QAction* pEntry) {
  static const int aMode[4] = {QVIEW_EOL_CRLF, QVIEW_EOL_LF, QVIEW_EOL_CR, QVIEW_EOL_NONE};
  static const char* const asStatus[4] = {"EOL CR+LF selected.", "EOL LF selected.", "EOL CR selected.",
                                          "No EOL selected."};
  for (int i = 0; i < 4; ++i) {
    if (pEntry == _apActEOL[i]) {
      QVIEW_Settings.EOLMode = aMode[i];
      _SetStatus(asStatus[i]);
    }
  }
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuEchoInput(QAction* pEntry) {
  // The entry's row is also its bit number: "All terminals" is bit 0 and "Terminal 0" is bit 1.
  // Starting from 1, ticking the second entry gives 1 | 2 = 3; unticking the first then gives 3 &
  // ~1 = 2. The masks tested in _UpdateMenus have to name the same bits.
  const int Bit = pEntry == _apActEcho[0] ? 0 : 1;
  const bool On = pEntry->isChecked();
  if (On) {
    QVIEW_Settings.EchoInput |= (int32_t)(1u << Bit);
  } else {
    QVIEW_Settings.EchoInput &= ~(int32_t)(1u << Bit);
  }
  if (Bit == 0) {
    _SetStatus(On ? "Echo to All Terminals checked." : "Echo to All Terminals unchecked.");
  } else {
    _SetStatus(On ? "Echo to Terminal 0 checked." : "Echo to Terminal 0 unchecked.");
  }
  QVIEW_UpdateGUI();
}

/* The save dialog for a log file, starting at sCurrent: 0 with the path in
 * acPath (QVIEW_PATH_SIZE bytes), or -1. */
int MainWindow::_AskLogPath(char* acPath, const char* sCurrent) {
  return QTUTIL_GetSaveFileName(this, acPath, QVIEW_PATH_SIZE, "Select log file", sCurrent,
                                "Log Files (*.log);; All Files (*.*)", nullptr, 0);
}

/* The file of a log through the dialog (run without the GUI lock, so
 * worker requests go on meanwhile); the setting keeps a changed path. true
 * when the job was posted. */
bool MainWindow::_StartLog(char* acSetting, uint32_t Kind, std::atomic<int>* pFlag) {
  // acSetting must have room for QVIEW_PATH_SIZE bytes, as the chosen path is copied back into it.
  // A cancelled dialog returns before anything is changed. When no job can be made, the path may
  // already be stored, but the flag is still untouched and the caller reports no start.
  char acPath[QVIEW_PATH_SIZE];
  if (_AskLogPath(acPath, acSetting) != 0) {
    return false;
  }
  if (UTIL_CompareNoCase(acPath, acSetting) != 0) {
    UTIL_CopyString(acSetting, acPath, QVIEW_PATH_SIZE);
  }
  QVIEW_JOB* p = QVIEW_NewJob(Kind);
  if (p == nullptr) {
    return false;
  }
  // The job gets its own copy of the path, so a later change of the setting does not reach a job
  // that is still queued. The flag is raised before the post because the job may run as soon as it
  // is posted.
  UTIL_CopyString(p->acPath, acPath, sizeof(p->acPath));
  *pFlag = 1;
  QVIEW_PostJob(p);
  return true;
}

void MainWindow::_StopLog(uint32_t Kind, std::atomic<int>* pFlag) {
  // QVIEW_GuiWriteTermLog tests the terminal flag and writes under this same lock. Taking it here
  // means a write in progress ends first and later ones see 0, before the stop job is queued.
  QVIEW_REQ_Lock();
  *pFlag = 0;
  QVIEW_REQ_Unlock();
  QVIEW_JOB* p = QVIEW_NewJob(Kind);
  if (p != nullptr) {
    QVIEW_PostJob(p);
  }
}

void MainWindow::_OnMenuStartTermLogging() {
  _StartLog(QVIEW_Settings.acTermLogPath, QVIEW_JOB_START_TERM_LOG, &QVIEW_State.TermLogging);
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuStopTermLogging() {
  _StopLog(QVIEW_JOB_STOP_TERM_LOG, &QVIEW_State.TermLogging);
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuStartDataLogging() {
  // The messages appear only when the job was posted; a cancelled dialog changes no text. They
  // tell of the request, as the job itself runs later.
  if (_StartLog(QVIEW_Settings.acDataLogPath, QVIEW_JOB_DATA_LOG, &QVIEW_State.DataLogging)) {
    QVIEW_GuiLog("Data logging started.");
    _SetStatus("Data logging started.");
  }
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuStopDataLogging() {
  _StopLog(QVIEW_JOB_STOP_DATA_LOG, &QVIEW_State.DataLogging);
  QVIEW_GuiLog("Data logging stopped by user.");
  QVIEW_UpdateGUI();
}

void MainWindow::_OnMenuChannelInfos() {
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CHANNEL_INFO);
  if (p != nullptr) {
    QVIEW_PostJob(p);
  }
}

void MainWindow::_OnMenuManual() {
  _SetStatus(QTUTIL_OpenUrl(QVIEW_URL_MANUAL) == 0 ? "Zelvo manual opened." : "Failed to open Zelvo manual.");
}

void MainWindow::_OnMenuQuorlWebpage() {
  _SetStatus(QTUTIL_OpenUrl(QVIEW_URL_QUORL_WIKI) == 0 ? "Quorl webpage opened" : "Failed to open Quorl webpage.");
}

void MainWindow::_OnMenuAbout() {
  // The dialog lives on the stack and exec() returns only after it was closed, so the status text
  // is set afterwards.
  AboutDialog Dialog(this, QVIEW_GetProgramTitle());
  Dialog.exec();
  _SetStatus("About selected.");
}
