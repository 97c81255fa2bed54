/*
 * MainWindow: the SWO viewer's window. Thirty-two check boxes choose the
 * stimulus ports shown, "Pause" holds the display back (the worker keeps
 * reading into the pause buffer), "Clear" empties the view, "Configure"
 * starts over with the dialog. Five information texts in the status bar;
 * the worker stores them under the GUI mutex and asks for a refresh through
 * the queued Signal_UpdateGUI.
 */
#ifndef SWOVIEW_MAINWINDOW_H
#define SWOVIEW_MAINWINDOW_H

#include <atomic>

#include <QMainWindow>

#include "SWOVIEWGUI.h"
#include "SYS.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSignalMapper;
class CustTextView;

#define SWOVIEW_NUM_INFO 5  /* 0 status, 1 device, 2 CPU clock, 3 SWO clock, 4 received */

/* Stores information text Index (0..4, at most 127 characters) under the
 * window's GUI mutex and asks for a refresh; any thread. */
void SWOVIEW_SetInfoText(class MainWindow* pWindow, const char* sText, int Index);
/* "ERROR: " + the text as a line of the text view (any thread); dropped while
 * no window exists. */
void SWOVIEW_ReportError(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
/* Runs the dialog unless the command line gave everything, then posts the
 * start job. */
void SWOVIEW_RunConfigAndStart(class MainWindow* pWindow);
/* Completions (worker thread). */
void SWOVIEW_OnStartDone(SWOVIEW_JOB* pJob);
void SWOVIEW_OnPollDone(SWOVIEW_JOB* pJob);

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  MainWindow();
  ~MainWindow() override;

  /* Shows the window centred and runs the configuration and start. */
  void Start(void);

  /* Worker side. */
  void StoreInfoText(const char* sText, int Index);
  void SetInfoTextIfChanged(const char* sText, int Index);
  /* Takes the device and clocks that texts 1 to 3 show from the state; by
   * the thread that last changed them. */
  void PublishState(void);
  bool IsCurrentPoll(const SWOVIEW_JOB* pJob) const { return _pCurrentPoll.load() == pJob; }
  /* Makes pJob the poll job of the running SWO (null: none); false once the
   * window closes (the job is then not to be posted). */
  bool SetCurrentPoll(SWOVIEW_JOB* pJob);
  /* Posts the poll job again unless it is no longer current or the window
   * closes; false when it was not posted (the caller frees it). */
  bool RepostPoll(SWOVIEW_JOB* pJob);

  /* Test accessors. */
  CustTextView* TextView() const { return _pView; }
  QCheckBox*    PortBox(int Port) const { return _apPortBox[Port]; }
  QCheckBox*    StayOnTopBox() const { return _pStayOnTop; }
  QPushButton*  PauseButton() const { return _pBtnPause; }
  QPushButton*  ClearButton() const { return _pBtnClear; }
  QLabel*       InfoLabel(int Index) const { return _apLabel[Index]; }

signals:
  void Signal_UpdateGUI();

public slots:
  void _Slot_OnGUIUpdate();
  void _OnActionAbout();
  void _OnActionExit();
  void _OnActZelvoUserGuide();
  void _OnActionConfigure();
  void _OnHoverAction();
  void _OnCBoxStayOnTop();
  void _OnCBoxBitN(int Port);
  void _OnBtnClear();
  void _OnBtnPause();

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  QWidget* _CreatePortGroup(void);
  QWidget* _CreateButtonGroup(void);
  void     _CreateMenus(void);
  void     _ShutDown(void);  /* once: shut-down job, then the worker's end */

  SYS_MUTEX*                  _pGuiMutex;
  std::atomic<bool>           _Closing;
  std::atomic<SWOVIEW_JOB*>   _pCurrentPoll;
  char                        _aacInfo[SWOVIEW_NUM_INFO][SWOVIEW_MAX_INFO];
  char                        _acShownDevice[SWOVIEW_MAX_DEVICE];  /* texts 1 to 3, under the GUI mutex */
  uint32_t                    _ShownCPUKHz;
  uint32_t                    _ShownSWOKHz;
  QLabel*                     _apLabel[SWOVIEW_NUM_INFO];
  QCheckBox*                  _apPortBox[SWOVIEW_NUM_PORTS];
  QSignalMapper*              _pMapper;
  QCheckBox*                  _pStayOnTop;
  QPushButton*                _pBtnClear;
  QPushButton*                _pBtnPause;
  CustTextView*               _pView;
  int                         _AppliedStayOnTop;
};

#endif
