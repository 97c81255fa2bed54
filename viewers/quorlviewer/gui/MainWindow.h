/*
 * MainWindow: the Quorl viewer's window. A tab per terminal (opened when a
 * terminal first prints, or from the menu) beside the "All Terminals" view,
 * the input line with its history, a "Log" view under a splitter and a
 * status bar of three fields. All work goes to the worker as jobs; the
 * worker's requests (QVIEW_GUI.h) arrive through the fields of
 * QVIEW_REQUESTS.h and the eight queued signals below.
 *
 *   MainWindow* p = new MainWindow(AutoConnect);   // shows itself, then connects
 *   ... app.exec() ...                              // closeEvent ends the worker
 */
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <atomic>

#include <QMainWindow>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>

#include "QVIEW.h"
#include "QVIEW_HISTORY.h"

class CustLineEdit;
class CustTextView;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QSignalMapper;
class QvProgressDialog;
class MainWindow;

/* The tab widget; a middle-button release on a tab asks to close it. */
class CustomTabWidget : public QTabWidget {
  Q_OBJECT
 public:
  explicit CustomTabWidget(QWidget* pParent);
 signals:
  void SignalCloseTab(QWidget* pTab);
 protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override;
};

/* Up and Down in the input line walk the history. */
class KeyPressHandler : public QObject {
  Q_OBJECT
 public:
  explicit KeyPressHandler(MainWindow* pWindow);
 protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override;
 private:
  MainWindow* _pWindow;
};

class CustomSplitterHandle : public QSplitterHandle {
  Q_OBJECT
 public:
  CustomSplitterHandle(Qt::Orientation Orientation, QSplitter* pParent) : QSplitterHandle(Orientation, pParent) {}
 protected:
  void paintEvent(QPaintEvent* pEvent) override;
};

class CustomSplitter : public QSplitter {
  Q_OBJECT
 public:
  CustomSplitter(Qt::Orientation Orientation, QWidget* pParent) : QSplitter(Orientation, pParent) {}
 protected:
  QSplitterHandle* createHandle() override;
};

/* The viewer's warning box (the kit's box with a warning icon and "OK"),
 * modal over pParent. */
void QVIEW_ShowWarningBox(QWidget* pParent, const char* sCaption, const char* sText);

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  /* Builds and shows the window, then connects: through the configuration
   * dialog unless AutoConnect is set. */
  explicit MainWindow(int AutoConnect);
  ~MainWindow() override;

  void QVIEW_UpdateGUI();
  void QVIEW_Connect(int WithDialog);
  /* The history step of the key handler: Dir -1 Up, +1 Down. */
  void StepHistory(int Dir);

  /* Test accessors. */
  CustomTabWidget* Tabs() const { return _pTabs; }
  CustTextView* AllView() const { return _pAllView; }
  CustTextView* TerminalView(int i) const { return _apView[i]; }
  CustTextView* LogView() const { return _pLogView; }
  CustLineEdit* Input() const { return _pInput; }
  QLabel* StatusField(int i) const { return _apStatus[i]; }
  QAction* Action(const char* sText) const;  /* the menu entry of that text, or null */
  QvProgressDialog* Progress() const { return _pProgress; }
  const QVIEW_HISTORY* History() const { return &_History; }

 signals:
  void Signal_UpdateGUI();
  void Signal_UpdateNumBytesRecv();
  void Signal_ShowMsgBox();
  void Signal_ChannelInfoDialog();
  void Signal_ReconnectDialog();
  void Signal_ProgDlgOpen();
  void Signal_ProgDlgClose();
  void Signal_DataLoggerStop();

 public slots:
  void _Slot_OnTerminalUpdate(int TerminalID);
  void _Slot_OnGUIUpdate();
  void _Slot_OnUpdateNumBytesRecv();
  void _Slot_OnShowMsgBox();
  void _Slot_OnChannelInfoDialog();
  void _Slot_OnReconnectDialog();
  void _Slot_OnProgDlgOpen();
  void _Slot_OnProgDlgClose();
  void _Slot_OnDataLoggerStop();
  void _OnTabContextMenu(const QPoint& Point);
  void _OnInput();
  void _CloseTab(QWidget* pTab);
  void _ClearTab(QWidget* pTab);
  void _OnMenuConnect();
  void _OnMenuDisconnect();
  void _OnMenuExit();
  void _OnMenuStayOnTop(bool On);
  void _OnMenuAddTerminal();
  void _OnMenuClearTerminal();
  void _OnMenuClearAllTerminals();
  void _OnMenuCloseTerminal();
  void _OnMenuOpenOnOutput(bool On);
  void _OnMenuAutoScroll(bool On);
  void _OnEditFontSize();
  void _OnMenuTerminals(QAction* pEntry);
  void _OnMenuClearInput();
  void _OnMenuSending(QAction* pEntry);
  void _OnMenuBlockIfFIFOFull(bool On);
  void _OnMenuEOL(QAction* pEntry);
  void _OnMenuEchoInput(QAction* pEntry);
  void _OnMenuStartTermLogging();
  void _OnMenuStopTermLogging();
  void _OnMenuStartDataLogging();
  void _OnMenuStopDataLogging();
  void _OnMenuChannelInfos();
  void _OnMenuManual();
  void _OnMenuQuorlWebpage();
  void _OnMenuAbout();
  void _OnSend();
  void _OnBtnClear();

 protected:
  void closeEvent(QCloseEvent* pEvent) override;

 private:
  void _BuildMenus();
  void _BuildViews();
  void _BuildLayout();
  void _ConnectSignals();
  void _UpdateTabs();
  void _UpdateMenus();
  void _SetStatus(const char* sText);
  void _PostSend(const char* sText, int EOLMode);
  void _PostDisconnect();
  int  _TerminalOf(QWidget* pTab) const;  /* 0..15, or -1 for another widget */
  int  _AskLogPath(char* acPath, const char* sCurrent);
  bool _StartLog(char* acSetting, uint32_t Kind, std::atomic<int>* pFlag);
  void _StopLog(uint32_t Kind, std::atomic<int>* pFlag);
  void _ApplyFontSize();

  CustomTabWidget* _pTabs = nullptr;
  CustTextView* _pAllView = nullptr;
  CustTextView* _apView[QVIEW_NUM_TERMINALS] = {};
  CustTextView* _pLogView = nullptr;
  CustLineEdit* _pInput = nullptr;
  QPushButton* _pBtnEnter = nullptr;
  QPushButton* _pBtnClear = nullptr;
  QLabel* _apStatus[3] = {};
  QSignalMapper* _pMapper = nullptr;
  KeyPressHandler* _pKeys = nullptr;
  QvProgressDialog* _pProgress = nullptr;
  QVIEW_HISTORY _History = {};
  int _NumTabs = 1;
  bool _Updating = false;
  bool _FontChanged = true;
  bool _StayOnTopPending = false;
  bool _StayOnTop = false;
  /* Menu entries whose state follows the settings. */
  QAction* _pActDisconnect = nullptr;
  QAction* _pActChannelInfos = nullptr;
  QAction* _pActStartTermLog = nullptr;
  QAction* _pActStopTermLog = nullptr;
  QAction* _pActStartDataLog = nullptr;
  QAction* _pActStopDataLog = nullptr;
  QAction* _pActOpenOnOutput = nullptr;
  QAction* _pActAutoScroll = nullptr;
  QAction* _pActSendOnInput = nullptr;
  QAction* _pActSendOnEnter = nullptr;
  QAction* _pActBlockIfFull = nullptr;
  QAction* _apActEOL[4] = {};   /* CR+LF, LF, CR, none */
  QAction* _apActEcho[2] = {};  /* All Terminals, Terminal 0 */
  QAction* _apActTerminal[QVIEW_NUM_TERMINALS] = {};
};

#endif
