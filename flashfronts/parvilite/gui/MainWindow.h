/*
 * MainWindow: ParviLite's main window: the chosen target, the data file
 * (its memory ranges go to the log), the programming address for ".bin"
 * files, "Erase Chip", "Program Device" and the log. Each action is one
 * job on the worker; the buttons stay disabled while it runs.
 *
 * The jobs' completions and outputs run on the worker: they change the
 * busy flag and the status text under the GUI mutex, append to the log
 * through CustTextView::AddTextAsync and ask for a refresh with the queued
 * Signal_UpdateGUI. A close while a job runs waits for the job: the status
 * bar says so and the window closes once the job's completion has run;
 * then the worker is stopped before the window goes.
 */
#ifndef PARVILITE_MAINWINDOW_H
#define PARVILITE_MAINWINDOW_H

#include <QMainWindow>

#include "LITE.h"
#include "SYS.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CustTextView;

#define LITE_STATUS_SIZE 64

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* pParent = nullptr);
  ~MainWindow() override;

  /* Any thread: asks the GUI thread for a refresh (under the GUI mutex). */
  void RequestRefresh(void);

  /* Test accessors. */
  CustTextView* GetLogView(void) const { return m_pLog; }
  QLineEdit*    GetDataFileEdit(void) const { return m_pEditDataFile; }
  QLineEdit*    GetAddrEdit(void) const { return m_pEditAddr; }
  QGroupBox*    GetAddrGroup(void) const { return m_pGroupAddr; }
  QPushButton*  GetSelFileButton(void) const { return m_pBtnSelFile; }
  QPushButton*  GetEraseButton(void) const { return m_pBtnErase; }
  QPushButton*  GetProgButton(void) const { return m_pBtnProg; }
  QLabel*       GetStatusLabel(void) const { return m_pStatus; }
  bool          IsBusy(void);
  uint32_t      GetDeviceValue48(void);

signals:
  void Signal_UpdateGUI(void);

private slots:
  void _SlotOnBtnEraseChip(void);
  void _SlotOnBtnProgDevice(void);
  void _SlotOnBtnSelDataFile(void);
  void _SlotOnLEditDataFile(const QString& Text);
  void _SlotOnActionExit(void);
  void _SlotOnActionAbout(void);
  void _SlotOnGUIUpdate(void);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  static void _OnDone(LITE_JOB* pJob);
  static void _OnInfo(LITE_JOB* pJob, const char* sText);
  static void _OnError(LITE_JOB* pJob, const char* sText);
  static void _OnDeviceInfoDone(LITE_JOB* pJob);
  void _BuildUi(void);
  void _InitJob(LITE_JOB* pJob, uint32_t Id);
  void _SetBusy(const char* sStatus);
  void _LogError(const char* sText);

  CustTextView* m_pLog;
  QLineEdit*    m_pEditDataFile;
  QLineEdit*    m_pEditAddr;
  QGroupBox*    m_pGroupAddr;
  QPushButton*  m_pBtnSelFile;
  QPushButton*  m_pBtnErase;
  QPushButton*  m_pBtnProg;
  QLabel*       m_pStatus;
  SYS_MUTEX*    m_pGUIMutex;
  /* Under the GUI mutex. */
  char          m_acStatus[LITE_STATUS_SIZE];
  bool          m_Busy;
  bool          m_ClosePending;  /* a close waits for the running job */
  uint32_t      m_DeviceValue48; /* the last device-info lookup's result */
  /* GUI thread. */
  char          m_acLastFile[LITE_MAX_PATH];
  bool          m_Closed;        /* the worker has been stopped */
  /* The records of the three jobs the buttons start (one at a time). */
  LITE_JOB      m_JobDownload;
  LITE_JOB      m_JobErase;
  LITE_JOB      m_JobDataFile;
};

#endif
