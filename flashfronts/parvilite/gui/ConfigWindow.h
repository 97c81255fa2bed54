/*
 * ConfigWindow: ParviLite's first window: the target device (chosen with
 * the device chooser), its interface and speed, and the flash banks with
 * their loaders. OK stores the choice, saves it and opens the main window;
 * rejecting it (or closing it) ends the program.
 *
 * The window owns the jobs' message boxes for the whole run (also while
 * the main window is open, for the save job's errors): a job's request is
 * copied into the window under the GUI mutex and shown by the GUI thread
 * without the mutex held, so nothing that takes the mutex waits for the
 * user. GUI thread only, except ShowMsgBoxForJob and the completions.
 */
#ifndef CONFIGWINDOW_H
#define CONFIGWINDOW_H

#include <string>

#include <QDialog>
#include <QPointer>

#include "LITE.h"
#include "MainWindow.h"
#include "SYS.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class CustComboBox;
class TIFSpeedComboBox;

class ConfigWindow : public QDialog, public LITE_MSGBOX_OWNER {
  Q_OBJECT
public:
  explicit ConfigWindow(QWidget* pParent = nullptr);
  ~ConfigWindow() override;

  /* Any thread: takes the GUI mutex and releases it at once (what every
   * refresh request from another thread does). */
  void LockGUI(void);
  void UnlockGUI(void);

  /* Test accessors. */
  QLineEdit*        GetDeviceEdit(void) const { return m_pEditDevice; }
  QPushButton*      GetSelDevButton(void) const { return m_pBtnSelDev; }
  QComboBox*        GetInterfaceBox(void) const { return m_pComboIF; }
  TIFSpeedComboBox* GetSpeedBox(void) const { return m_pSpeed; }
  QTableWidget*     GetBankTable(void) const { return m_pTable; }
  QPushButton*      GetOKButton(void) const { return m_pBtnOK; }
  QCheckBox*        GetBankCheckBox(int Row) const;
  CustComboBox*     GetLoaderBox(int Row) const;
  MainWindow*       GetMainWindow(void) const { return m_pMainWindow; }
  int               GetNumFills(void) const { return m_NumFills; }

signals:
  void _SignalFinAsyncGetFlashInfo(void);
  void _SignalShowCustMsgBox(void);
  void _SignalFinLoadSettings(void);

private slots:
  void _SlotOnBtnSelDev(void);
  void _SlotOnBtnOK(void);
  void _SlotOnRejectEvent(void);
  void _SlotOnFinAsyncGetFlashInfo(void);
  void _SlotOnShowCustMsgBox(void);
  void _SlotOnFinLoadSettings(void);

private:
  struct BOX_REQUEST {
    std::string Title;
    std::string Text;
    std::string Btn0;
    int         Answer;
    SYS_HANDLE  hDone;
  };

  static int  _ShowMsgBoxForJob(LITE_MSGBOX_OWNER* pOwner, const char* sTitle, const char* sText, const char* sBtn0);
  static void _OnFlashInfoDone(LITE_JOB* pJob);
  static void _OnLoadDone(LITE_JOB* pJob);
  void _BuildUi(void);
  void _PostFlashInfo(void);
  void _Refresh(void);
  int  _RunBox(const char* sTitle, const char* sText, const char* sBtn0);

  QLineEdit*        m_pEditDevice;
  QPushButton*      m_pBtnSelDev;
  QComboBox*        m_pComboIF;
  TIFSpeedComboBox* m_pSpeed;
  QTableWidget*     m_pTable;
  QPushButton*      m_pBtnOK;
  QPointer<MainWindow> m_pMainWindow;  /* deleted with this window unless it went first */
  SYS_MUTEX*        m_pGUIMutex;
  /* Under the GUI mutex: the latest flash information and the open request. */
  LITE_FLASH_INFO   m_FlashInfo;
  BOX_REQUEST*      m_pRequest;
  /* GUI thread: the flash information the table shows. */
  LITE_FLASH_INFO   m_Shown;
  bool              m_FirstFill;
  int               m_NumFills;
};

#endif
