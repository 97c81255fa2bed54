/*
 * MainWindow: the DLL updater's window. It lists the installations that
 * job 0 found, one check box per row, and on "&Ok" runs job 1 on the
 * selected ones. The worker's completions reach it through the three
 * queued signals, emitted under the GUI mutex.
 */
#ifndef DLLUPD_MAINWINDOW_H
#define DLLUPD_MAINWINDOW_H

#include <QMainWindow>

#include "DLLUPD.h"
#include "SYS.h"

class QLabel;
class QPushButton;
class QSignalMapper;
class QTableWidget;

/* The window title, the help page's address. */
const char* DLLUPD_GetTitle(void);
extern const char DLLUPD_WIKI_URL[];

/* Completions of jobs 0 and 1, on the worker thread. */
void DLLUPD_OnFindDone(DLLUPD_JOB* pJob);
void DLLUPD_OnUpdateDone(DLLUPD_JOB* pJob);
/* Program entry: the result of the event loop. */
int DLLUPD_Main(int argc, char** argv);

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  MainWindow(int argc, char** argv);
  ~MainWindow() override;

  bool IsQuiet() const { return _Quiet; }
  QTableWidget* Table() const { return _pTable; }
  QLabel* Heading() const { return _pHeading; }
  const DLLUPD_INSTALL* Installations() const { return _Job.pFirst; }

  /* Used by the completions on the worker thread. */
  void StoreAndSignal(int Kind, const char* sText);

signals:
  void Signal_UpdateGUI();
  void Signal_Close();
  void Signal_Error(const char* sText);

public slots:
  void _Slot_OnGUIUpdate();
  void _Slot_OnSignalClose();
  void _Slot_OnSignalError(const char* sText);
  void _Slot_OnBtnOK();
  void _Slot_OnBtnCancel();
  void _Slot_OnBtnSelAll();
  void _Slot_OnBtnSelNone();
  void _Slot_OnCellDoubleClicked(int Row, int Column);
  void _Slot_OnChkBoxStateChanged(int Row);
  void _OnActionAbout();
  void _OnActionWiki();
  void _OnActionExit();

protected:
  bool eventFilter(QObject* pObj, QEvent* pEvent) override;
  void closeEvent(QCloseEvent* pEvent) override;

private:
  void _SetAll(bool Checked);
  void _Toggle(int Row);

  bool           _Quiet;
  bool           _Closed;
  SYS_MUTEX*     _pGuiMutex;
  DLLUPD_JOB     _Job;
  QLabel*        _pHeading;
  QLabel*        _pInfo;
  QTableWidget*  _pTable;
  QPushButton*   _pBtnSelAll;
  QPushButton*   _pBtnSelNone;
  QPushButton*   _pBtnOK;
  QPushButton*   _pBtnCancel;
  QSignalMapper* _pMapper;
  char           _acError[4096];
};

#endif
