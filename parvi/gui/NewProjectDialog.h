/*
 * NewProjectDialog: "Create New Project". The user picks the device (the
 * device chooser over the application's MCU device list), its endianness
 * where the device allows both, the interface, the speed, and per flash
 * bank whether it is used and which loader programs it. OK posts one job,
 * APP_CreateProjectEx: the new project is created and the choices applied
 * only when a project was created (the user may keep the open one).
 *
 *   NewProjectDialog* p = new NewProjectDialog(this);
 *   bool Created = p->exec() == QDialog::Accepted;
 *   p->Release();                      // never delete: requests may be outstanding
 *
 * Every device fact comes from the worker. Each request owns a heap block
 * (its copy of the record and its results); the job's completion puts the
 * finished block on the dialog's list under a small lock and signals the
 * dialog, whose slot takes the blocks and copies the results. A block of
 * an earlier device choice is freed unread. Closing, Escape or Cancel only
 * hide the dialog and end exec(); Release() deletes it at once when
 * nothing is outstanding, else once the last block has been taken.
 * GUI thread only (the completions run on the worker).
 */
#ifndef NEWPROJECTDIALOG_H
#define NEWPROJECTDIALOG_H

#include <stdint.h>

#include <QDialog>
#include <mutex>

#include "APP_DLGJOBS.h"
#include "DEVSEL.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TIFSpeedComboBox;
struct NPD_REQUEST;
struct NPD_LOADERS;

#define NEWPROJ_NUM_TIF 16  /* entries of the interface list */

class NewProjectDialog : public QDialog {
  Q_OBJECT
public:
  explicit NewProjectDialog(QWidget* pParent = nullptr);
  ~NewProjectDialog() override;
  /* Instead of delete: at once when nothing is outstanding, else later. */
  void Release(void);

  /* For tests. */
  int                         GetNumOutstanding(void) const { return m_NumOutstanding; }
  int                         GetNumBanks(void) const { return m_NumBanks; }
  const APP_NEWPROJ_SETTINGS& GetSettings(void) const { return m_Settings; }
  QLineEdit*                  GetDeviceField(void) const { return m_pDevice; }
  QPushButton*                GetSelectButton(void) const { return m_pBtnSelDev; }
  QComboBox*                  GetEndianBox(void) const { return m_pEndian; }
  QComboBox*                  GetInterfaceBox(void) const { return m_pTIF; }
  TIFSpeedComboBox*           GetSpeedBox(void) const { return m_pSpeed; }
  QTableWidget*               GetBankTable(void) const { return m_pBanks; }
  QPushButton*                GetOKButton(void) const { return m_pBtnOK; }

  /* The completions the jobs call (worker thread, or the caller's for a
   * list answered at once). */
  static void OnMCUListDone(void* pOwner);
  static void OnUpdateDone(void* pOwner);
  static void OnLoadersDone(void* pOwner);

signals:
  void _SignalFinAsyncGetMCUDeviceList();
  void _SignalFinAsyncUpdateProjSettings();
  void _SignalFinAsyncGetFlashLoaderList();

private slots:
  void _SlotOnFinAsyncGetMCUDeviceList();
  void _SlotOnFinAsyncUpdateProjSettings();
  void _SlotOnFinAsyncGetFlashLoaderList();
  void _SlotOnComBoxTIF(int Index);
  void _SlotOnComBoxTIFSpeed();
  void _SlotOnBtnOK();
  void _SlotOnBtnSelDev();

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  void _BuildUi(void);
  void _PostUpdate(void);
  bool _PostLoaders(int Bank, uint32_t Room);
  void _Finished(NPD_REQUEST* pReq);
  NPD_REQUEST* _TakeFinished(int Kind);
  void _ShowBanks(void);
  void _ReleaseIfDone(void);
  void _FitContent(void);

  APP_NEWPROJ_SETTINGS  m_Settings;
  APP_TIF_ENTRY         m_aTIF[NEWPROJ_NUM_TIF];
  const DEVSEL_DEVICE*  m_paDevices;   /* the application's list, only read */
  int32_t               m_NumDevices;
  int32_t               m_DevicePos;   /* in: the device's MCU index; out: its position in the list */
  int                   m_NumBanks;
  NPD_LOADERS*          m_apBank[PROJ_MAX_BANKS];  /* the loader list of each bank of this choice */
  int                   m_NumOutstanding;  /* every request posted and not yet taken */
  int                   m_NumLoadersPending;  /* loader requests of this choice */
  uint32_t              m_Generation;      /* the device choice the requests belong to */
  bool                  m_Released;
  bool                  m_WaitCursor;
  std::mutex            m_Lock;            /* the finished list; held while a completion signals */
  NPD_REQUEST*          m_pFinished;

  QWidget*          m_pContent;  /* inside the scroll area */
  QLineEdit*        m_pDevice;
  QPushButton*      m_pBtnSelDev;
  QComboBox*        m_pEndian;
  QComboBox*        m_pTIF;
  TIFSpeedComboBox* m_pSpeed;
  QTableWidget*     m_pBanks;
  QPushButton*      m_pBtnOK;
};

#endif
