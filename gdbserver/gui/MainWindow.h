/*
 * MainWindow: the GDB server GUI's only window. A status panel (GDB side,
 * probe, target device, log file, four switches), the log window and a
 * status bar; and the bridge through which the server's threads reach the
 * user: their output lands in the log view, their questions become message
 * boxes shown one after the other on the GUI thread while the asking
 * thread waits, their state changes arrive as one queued update request.
 *
 *   MainWindow* p = new MainWindow(argc, argv);   // builds, then starts the server
 *   qApp->exec();                                 // until the window closed
 *
 * Constructing the window runs the program's start-up (settings, command
 * line, server threads); the first close shuts the server down and saves
 * the settings. One instance per process (MainWindow::GetInstance).
 *
 * Concurrency: widgets are touched on the GUI thread only. The box queue is
 * guarded by the window's box lock, which is held only while a request is
 * put in or its answer taken out, never while a box is open; update
 * requests take no lock at all (an atomic pending flag). Updates follow
 * each other at least MAINWINDOW_UPDATE_GAP_MS apart: under a flood of
 * output a line then costs its thread one atomic exchange.
 */
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

class CustLineEdit;
class CustTextView;
class DIALOG_CustMsgBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

#define MAINWINDOW_UPDATE_GAP_MS 20

/* The read-only value fields of the status panel. */
#define MAINWINDOW_FIELD_GDB       0
#define MAINWINDOW_FIELD_PROBE     1
#define MAINWINDOW_FIELD_INTERFACE 2
#define MAINWINDOW_FIELD_SPEED     3
#define MAINWINDOW_FIELD_DEVICE    4
#define MAINWINDOW_FIELD_VOLTAGE   5
#define MAINWINDOW_FIELD_ENDIAN    6
#define MAINWINDOW_FIELD_LOGFILE   7
#define MAINWINDOW_NUM_FIELDS      8

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  MainWindow(int argc, char** argv);
  ~MainWindow() override;

  static MainWindow* GetInstance(void);

  /* Any thread: a status update (queued; nothing while one is pending). */
  static void RequestGUIUpdate(MainWindow* pWindow);
  /* Any thread: shows the box and returns the pressed button (0, 1) or
   * CancelValue (closed without a button, or the program is ending). */
  int ShowMsgBox(const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1, int DefaultResult,
                 uint32_t Icon, int CancelValue);
  /* Any thread: appends to the log view. */
  void AddLogText(const char* sText);
  void AddLogTextColored(const char* sText, const char* sColor);
  /* GUI thread: shows the status records in the panel. */
  void UpdateStatus(void);
  /* The window is closing or closed: no box is shown any more. */
  bool IsClosing(void);

  /* Test accessors. */
  CustTextView* GetLogView(void) const { return m_pLog; }
  CustLineEdit* GetField(int Index) const;  /* the MAINWINDOW_FIELD_* fields */
  QLabel*       GetLight(int Row) const;    /* rows 0 GDB, 1 probe, 2 device */
  QCheckBox*    GetCheckBox(int Index) const;  /* 0 stay on top, 1 log window, 2 log file, 3 verify */
  QLabel*       GetStatusLabel(int Index) const;
  int           GetNumPendingBoxes(void);  /* requests from threads not yet answered */
  bool          IsServerStarted(void) const { return m_ServerStarted; }

signals:
  void Signal_UpdateGUI(void);
  void Signal_ShowMsgBox(void);
  void _SignalClosed(void);  /* the first close is done: the event loop may end */

private slots:
  void _OnActExit(void);
  void _OnActZelvoUserGuide(void);
  void _OnActAbout(void);
  void _OnCheckBoxStayOnTop(void);
  void _OnCheckBoxLogToWindow(void);
  void _OnCheckBoxLogToFile(void);
  void _OnCheckBoxVerifyDownload(void);
  void _OnBtnClearLog(void);
  void _OnBtnLogFile(void);
  void _Slot_OnGUIUpdate(void);
  void _Slot_OnShowMsgBox(void);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  struct BOX_REQUEST;

  void _BuildMenus(void);
  void _BuildPanel(QWidget* pCentral);
  void _StartUp(int argc, char** argv);
  void _HandleClose(void);
  void _CancelBoxes(void);
  int  _ExecMsgBox(BOX_REQUEST& Request);
  void _UpdateGDBRow(void);
  void _UpdateTargetRows(void);
  void _UpdateSwitches(void);
  void _UpdateStatusBar(void);

  CustTextView* m_pLog;
  CustLineEdit* m_apField[MAINWINDOW_NUM_FIELDS];
  QLabel*       m_apLight[3];
  QCheckBox*    m_apCheckBox[4];
  QPushButton*  m_pBtnClearLog;
  QLabel*       m_apStatus[2];
  uint32_t      m_GUIThreadId;
  bool          m_ServerStarted;
  bool          m_CloseHandled;
  bool          m_InUpdate;  /* UpdateStatus is running: a nested call returns */
  std::atomic<bool> m_UpdatePending;  /* an update is on its way: requests add nothing */
  QTimer*       m_pUpdateTimer;       /* the update held back to keep the minimum gap */
  uint32_t      m_LastUpdateMs;

  /* The box bridge, guarded by m_BoxLock (except the GUI-thread members). */
  std::mutex                                m_BoxLock;
  std::condition_variable                   m_BoxAnswered;
  std::deque<std::shared_ptr<BOX_REQUEST>>  m_Queue;     /* requests of threads, oldest first */
  std::vector<std::shared_ptr<BOX_REQUEST>> m_Showing;   /* taken from the queue, box open */
  bool                                      m_Closing;
  int                                       m_BoxDepth;  /* GUI thread: boxes open (nested) */
  std::vector<QPointer<DIALOG_CustMsgBox>>  m_OpenBoxes; /* GUI thread */
};

#endif
