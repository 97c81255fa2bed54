/*
 * MainWindow: the GUI remote server's one window. A status picture, the
 * "Connection information" group with the connection string and its copy
 * button, three switches, the log view and the status bar; and the ends
 * through which the server core and the worker jobs reach the user.
 *
 *   MainWindow* p = new MainWindow(argc, argv);  // posts the start-up job
 *   qApp->exec();                                 // until the window closed
 *
 * Start-up runs on the worker ("WorkerThread"): job 0 reads the registry
 * or the command line, its completion starts the server or asks for the
 * configuration dialog. Closing the window stops the worker first, then
 * the server. One instance per process.
 *
 * Concurrency: widgets are touched on the GUI thread only. The GUI mutex
 * (GUI_Lock) guards the box queue, the view flags and the settings the
 * window shows; it is never held while a box is open. A warning of a
 * server thread does not wait for its box; at most one such box is open,
 * and a warning that comes meanwhile becomes a "WARNING: " line in the log.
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
#include <QPixmap>
#include <QPointer>

#include "RSRV.h"

class CustLineEdit;
class CustTextView;
class DIALOG_CustMsgBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

#define MAINWINDOW_NUM_PICTURES 5

/* The rows of the "Connection information" group. */
#define MAINWINDOW_ROW_CONN_STRING 0
#define MAINWINDOW_ROW_CONN_TYPE   1
#define MAINWINDOW_ROW_REGISTERED  2
#define MAINWINDOW_ROW_PASSWORD    3
#define MAINWINDOW_ROW_ENCRYPTED   4
#define MAINWINDOW_NUM_ROWS        5

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  MainWindow(int argc, char** argv);
  ~MainWindow() override;

  static MainWindow* GetInstance(void);

  /* Any thread: the time-stamped line into the log view, then an update. */
  void AppendLog(const char* sText);
  /* Any thread: shows a box and returns the answer (DefaultAnswer when it
   * was closed without a choice or the window is closing). Wait 0: the
   * box is requested and the call returns DefaultAnswer at once. */
  int ShowMsgBox(const char* sCaption, const char* sText, const char* sButton, uint32_t Flags, int DefaultAnswer,
                 bool Wait = true);
  /* Any thread: the warning rule of the edition (see above). */
  void ShowWarning(const char* sText);
  /* Any thread: asks for one update (nothing while one is on its way). */
  void RequestUpdate(void);

  void Lock(void) { m_GUIMutex.lock(); }
  void Unlock(void) { m_GUIMutex.unlock(); }

  /* Worker side of the jobs (MainWindow_Jobs.cpp). */
  void OnStartupDone(int StartAtOnce);
  void OnWorkerThread(void);  /* job 0 tells which thread the worker is */

  /* Test accessors. */
  QLabel*       GetPictureLabel(void) const { return m_pPicture; }
  int           GetPictureIndex(void) const { return m_PictureIndex; }
  QLabel*       GetStatusLabel(void) const { return m_pStatus; }
  QGroupBox*    GetInfoGroup(void) const { return m_pInfoGroup; }
  CustLineEdit* GetField(int Row) const { return m_apField[Row]; }
  QLabel*       GetRowLabel(int Row) const { return m_apLabel[Row]; }
  QCheckBox*    GetShowPassBox(void) const { return m_pShowPass; }
  QCheckBox*    GetStayOnTopBox(void) const { return m_pStayOnTop; }
  QCheckBox*    GetShowLogBox(void) const { return m_pShowLog; }
  QPushButton*  GetCopyButton(void) const { return m_pBtnCopy; }
  CustTextView* GetLogView(void) const { return m_pLog; }
  int           GetNumOpenBoxes(void);  /* requests taken or waiting */

signals:
  void SignalUpdateGUI(void);
  void SignalShowMsgBox(void);
  void SignalShowConfDlg(void);

private slots:
  void _SlotOnGUIUpdate(void);
  void _SlotOnShowMsgBox(void);
  void _SlotOnShowConfDlg(void);
  void _SlotOnBtnCopy(void);
  void _SlotOnChBoxShowPass(void);
  void _SlotOnChBoxStayOnTop(void);
  void _SlotOnChBoxShowLog(void);
  void _SlotOnActionExit(void);
  void _SlotOnActionAbout(void);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  struct BOX_REQUEST;

  void _BuildWidgets(void);
  void _BuildMenus(void);
  void _PostStartup(int argc, char** argv);
  void _StartServer(void);
  void _StopWorker(void);
  void _CancelBoxes(void);
  int  _ExecBox(BOX_REQUEST& Request);
  std::string _BuildConnString(void);

  QPixmap       m_aPicture[MAINWINDOW_NUM_PICTURES];
  QLabel*       m_pPicture;
  int           m_PictureIndex;
  QGroupBox*    m_pInfoGroup;
  QLabel*       m_apLabel[MAINWINDOW_NUM_ROWS];
  CustLineEdit* m_apField[MAINWINDOW_NUM_ROWS];
  QPushButton*  m_pBtnCopy;
  QCheckBox*    m_pShowPass;
  QCheckBox*    m_pStayOnTop;
  QCheckBox*    m_pShowLog;
  CustTextView* m_pLog;
  QLabel*       m_pStatus;
  bool          m_InUpdate;
  bool          m_Closed;
  bool          m_StayOnTopApplied;
  uint32_t      m_GUIThreadId;
  std::atomic<uint32_t> m_WorkerThreadId;
  std::atomic<bool>     m_UpdatePending;
  std::atomic<bool>     m_ServerStarted;

  /* Guarded by m_GUIMutex. */
  std::recursive_mutex  m_GUIMutex;
  std::condition_variable_any m_BoxAnswered;
  RSRV_SETTINGS m_Settings;    /* the settings the server runs with, for the view */
  uint8_t       m_ShowPass;    /* view flags */
  uint8_t       m_StayOnTop;
  uint8_t       m_ShowLog;
  bool          m_Closing;     /* no box is shown any more */
  bool          m_WarningOpen; /* a server thread's warning box is requested or open */
  std::deque<std::shared_ptr<BOX_REQUEST>> m_Queue;
  std::vector<std::shared_ptr<BOX_REQUEST>> m_Showing;
  /* GUI thread only. */
  int                                      m_BoxDepth;
  std::vector<QPointer<DIALOG_CustMsgBox>> m_OpenBoxes;
};

#endif
