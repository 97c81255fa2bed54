/*
 * NewProjectDialog: "Create New Project" of ParviSPI: the kind of memory,
 * the interface speed and how the chip is identified ("Auto detection",
 * "Select from list" with the flash selection dialog, "Manual setup").
 * OK replaces the open project by a new unnamed one built from the
 * choices, in one worker job (job 2): the dialog waits for it in an event
 * loop of its own, so that the closing project's save question can be
 * answered, with its controls disabled and its close refused. A cancelled
 * save question leaves the dialog open and the project as it was. After
 * "Manual setup" the project settings dialog follows on its Flash page.
 *
 *   NewProjectDialog* p = new NewProjectDialog(this);   // built and shown
 *   p->exec();                                          // Accepted: a project was created
 *   delete p;
 *
 * GUI thread only.
 */
#ifndef SPI_NEWPROJECTDIALOG_H
#define SPI_NEWPROJECTDIALOG_H

#include <stdint.h>

#include <QDialog>
#include <memory>

#include "APP_JOBS_SPI.h"
#include "QTUTIL.h"

class QComboBox;
class QEventLoop;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TIFSpeedComboBox;
struct NEWPROJ_REQUEST;

#define NEWPROJ_NUM_TYPES 3
extern const QTUTIL_COMBO_ITEM NEWPROJ_aFlashType[NEWPROJ_NUM_TYPES];  /* "SPI NOR flash" 1, "FRAM" 2, "SPI EEPROM" 3 */

class NewProjectDialog : public QDialog {
  Q_OBJECT
public:
  explicit NewProjectDialog(QWidget* pParent);
  ~NewProjectDialog() override;

  /* For tests and screenshots. */
  const APP_SPI_NEWPROJ& GetWorkingRecords(void) const { return *m_pWork; }
  int32_t           GetPickedIndex(void) const { return m_PickedIndex; }
  QComboBox*        GetTypeBox(void) const { return m_pType; }
  TIFSpeedComboBox* GetSpeedBox(void) const { return m_pSpeed; }
  QRadioButton*     GetAutoButton(void) const { return m_pRbAuto; }
  QRadioButton*     GetListButton(void) const { return m_pRbList; }
  QRadioButton*     GetManualButton(void) const { return m_pRbManual; }
  QGroupBox*        GetSelectGroup(void) const { return m_pSelGroup; }
  QLineEdit*        GetDeviceEdit(void) const { return m_pDevice; }
  QPushButton*      GetSelectButton(void) const { return m_pBtnSel; }
  QPushButton*      GetOKButton(void) const { return m_pBtnOK; }
  bool              IsCreating(void) const { return m_pLoop != nullptr; }

public slots:
  void reject() override;

private slots:
  void _SlotOnBtnSelFlash();
  void _SlotOnRBtnFlashSelection();
  void _SlotOnComBoxFlashType();
  void _SlotOnComBoxTIFSpeed();
  void _SlotOnBtnOK();
  void _SlotOnFinAsyncCreateProject();

signals:
  void _SignalFinAsyncCreateProject();

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  static void _OnCreateDone(void* pOwner);
  void _SetBusy(bool Busy);
  void _FitSize(void);
  int  _SelectedType(void) const;

  std::unique_ptr<APP_SPI_NEWPROJ> m_pWork;  /* the working records */
  int32_t           m_PickedIndex = -1;
  uint8_t           m_abPickedId[3] = {0, 0, 0};
  NEWPROJ_REQUEST*  m_pRequest = nullptr;  /* the outstanding job 2, if any */
  QEventLoop*       m_pLoop = nullptr;     /* while job 2 runs */
  QWidget*          m_pContent = nullptr;
  QScrollArea*      m_pScroll = nullptr;
  QComboBox*        m_pType = nullptr;
  TIFSpeedComboBox* m_pSpeed = nullptr;
  QRadioButton*     m_pRbAuto = nullptr;
  QRadioButton*     m_pRbList = nullptr;
  QRadioButton*     m_pRbManual = nullptr;
  QGroupBox*        m_pSelGroup = nullptr;
  QLineEdit*        m_pDevice = nullptr;
  QPushButton*      m_pBtnSel = nullptr;
  QPushButton*      m_pBtnOK = nullptr;
};

#endif
