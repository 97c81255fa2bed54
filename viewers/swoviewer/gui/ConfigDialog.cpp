/* ConfigDialog: layout, device choice, the measurement and its detached
 * record, OK and Cancel. */
#include "ConfigDialog.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <vector>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CDeviceSelectionDialog.h"
#include "CustLineEdit.h"
#include "DEVSEL.h"
#include "PROBEDLL.h"
#include "QTUTIL.h"
#include "SYS.h"
#include "TIFSpeedComboBox.h"
#include "UTIL.h"

namespace {

/* Guards the link between a measurement record and its dialog: the
 * completion and the dialog's end both take it. */
std::mutex _MeasureLock;

const char _sIntro[] =
    "First select a device. The CPU frequency will be measured automatically.\nSWO clock list will then be "
    "populated. If not, select \"Measure\".\nSelect a supported speed. To change CPU frequency manually \ntype the "
    "correct value and press OK.\n";

}  // namespace

// The remembered speed starts as the state's SWO speed, so OK without a new measurement writes the
// same speed back.
ConfigDialog::ConfigDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      _pMeasure(nullptr), _MeasureDone(false), _NumMeasured(0), _SpeedKHz(SWOVIEW_GetState()->SWOSpeedKHz) {
  setWindowModality(Qt::ApplicationModal);
  char acTitle[160];
  snprintf(acTitle, sizeof(acTitle), "%s - Config", SWOVIEW_GetAppTitle());
  setWindowTitle(acTitle);
  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->addWidget(new QLabel(_sIntro), 0, 0, 1, 4);
  pGrid->addWidget(new QLabel("Device:"), 1, 0, Qt::AlignRight);
  _pDevice = QTUTIL_CreateLineEdit(nullptr, "", 1);
  pGrid->addWidget(_pDevice, 1, 1, 1, 2);
  _pBtnSelect = QTUTIL_CreatePushButton(nullptr, "Select", this, SLOT(_OnPBtnSelTarget()));
  pGrid->addWidget(_pBtnSelect, 1, 3);
  pGrid->addWidget(new QLabel("CPUClock [kHz]:"), 2, 0, Qt::AlignRight);
  _pCPU = QTUTIL_CreateLineEdit(nullptr, "", 0);
  pGrid->addWidget(_pCPU, 2, 1, 1, 2);
  _pBtnMeasure = QTUTIL_CreatePushButton(nullptr, "Measure", this, SLOT(_OnPBtnMeasure()));
  pGrid->addWidget(_pBtnMeasure, 2, 3);
  pGrid->addWidget(new QLabel("SWOClock [kHz]:"), 3, 0, Qt::AlignRight);
  _pSpeedText = QTUTIL_CreateLineEdit(nullptr, "Select device to measure", 1);
  _pSpeed = new TIFSpeedComboBox(this, SLOT(_Slot_OnSWOFreqSelect()));
  _pSpeed->hide();
  // The placeholder text and the speed box share one grid cell. The box starts hidden, and the
  // refresh swaps the two once a measurement has brought speeds.
  pGrid->addWidget(_pSpeedText, 3, 1, 1, 2);
  pGrid->addWidget(_pSpeed, 3, 1, 1, 2);
  QHBoxLayout* pButtons = QTUTIL_CreateHBoxLayout();
  pButtons->addStretch(1);
  _pBtnOK = QTUTIL_CreatePushButton(nullptr, "&OK", this, SLOT(_OnPBtnOK()));
  _pBtnOK->setDefault(true);
  _pBtnCancel = QTUTIL_CreatePushButton(nullptr, "&Cancel", this, SLOT(_OnPBtnCancel()));
  pButtons->addWidget(_pBtnOK);
  pButtons->addWidget(_pBtnCancel);
  pGrid->addLayout(pButtons, 4, 0, 1, 4);
  // Must stay queued: MeasureDone emits this on the worker while _MeasureLock is held, and the
  // slot takes that same lock. A direct call would deadlock and touch widgets outside the GUI
  // thread.
  connect(this, SIGNAL(Signal_UpdateGUI()), this, SLOT(_Slot_OnGUIUpdate()), Qt::QueuedConnection);
  _Slot_OnGUIUpdate();
}

ConfigDialog::~ConfigDialog() { _DetachMeasurement(); }

/* A measurement still in flight keeps its record; its completion frees it. */
void ConfigDialog::_DetachMeasurement(void) {
  // If the completion holds the lock first, the destructor waits here until MeasureDone has
  // finished with the dialog. Otherwise the completion finds the flag set and leaves the dialog
  // alone.
  std::lock_guard<std::mutex> Lock(_MeasureLock);
  if (_pMeasure != nullptr) {
    _pMeasure->Detached.store(1);
    _pMeasure = nullptr;
  }
}

void SWOVIEW_OnMeasureDone(SWOVIEW_JOB* pJob) {
  std::unique_lock<std::mutex> Lock(_MeasureLock);
  // pWindow may point to a destroyed dialog once Detached is set, so this test comes before any
  // use of it.
  if (pJob->Detached.load() != 0) {
    Lock.unlock();
    SWOVIEW_FreeJob(pJob);
    return;
  }
  ((ConfigDialog*)pJob->pWindow)->MeasureDone(pJob);
}

/* Under the measurement lock (the dialog is alive). */
void ConfigDialog::MeasureDone(SWOVIEW_JOB* pJob) {
  // Clears the link before the record is freed, so a later detach cannot write to freed memory.
  if (_pMeasure == pJob) {
    _pMeasure = nullptr;
  }
  _MeasureDone = true;
  SWOVIEW_FreeJob(pJob);
  emit Signal_UpdateGUI();
}

/*********************************************************************
 * Device and measurement
 */
void ConfigDialog::_OnPBtnSelTarget() {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  std::vector<DEVSEL_DEVICE> aRow;
  // Index -1 with no record asks for the number of devices; the loop then fetches them one by one
  // and skips those that fail.
  int NumDevices = VEZOREVI_DEVICE_GetInfo(-1, nullptr);
  ZELVO_DEVICE_INFO* pInfo = new ZELVO_DEVICE_INFO;
  for (int i = 0; i < NumDevices; ++i) {
    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->SizeOfStruct = sizeof(*pInfo);
    if (VEZOREVI_DEVICE_GetInfo(i, pInfo) >= 0) {
      aRow.emplace_back();
      DEVSEL_SetDeviceFromDLLInfo(&aRow.back(), pInfo);
    }
  }
  delete pInfo;
  CDeviceSelectionDialog Dlg(this, aRow.data(), (uint32_t)aRow.size(), s->acDevice);
  Dlg.exec();
  DEVSEL_RESULT Result = Dlg.GetResult();
  if (Result.Accepted) {
    // An accepted result without a name keeps the current device but still measures again.
    if (Result.DeviceName[0] != 0) {
      UTIL_CopyString(s->acDevice, Result.DeviceName, sizeof(s->acDevice));
    }
    _OnPBtnMeasure();
  }
  _Slot_OnGUIUpdate();
}

void ConfigDialog::_OnPBtnMeasure() {
  _DetachMeasurement();  /* an earlier one still running ends on its own */
  SWOVIEW_JOB* pJob = SWOVIEW_NewJob(SWOVIEW_JOB_MEASURE, SWOVIEW_OnMeasureDone, this);
  {
    // The link is set before posting because the worker may finish the job before SWOVIEW_PostJob
    // returns. Set afterwards, it could point to a record already freed.
    std::lock_guard<std::mutex> Lock(_MeasureLock);
    _pMeasure = pJob;
  }
  if (SWOVIEW_PostJob(pJob) != 0) {
    // A job that was not posted gets no completion, so the link is cleared and the record freed
    // here.
    std::lock_guard<std::mutex> Lock(_MeasureLock);
    _pMeasure = nullptr;
    SWOVIEW_FreeJob(pJob);
  }
  _Slot_OnGUIUpdate();
}

/*********************************************************************
 * Refresh, speed, OK and Cancel
 */
void ConfigDialog::_Slot_OnGUIUpdate() {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  bool Done;
  {
    // Reads and clears the flag in one step, so a completion is handled once; two that arrive
    // before a refresh count as one. The lock ends before the widget work, so the worker is not
    // held up by it.
    std::lock_guard<std::mutex> Lock(_MeasureLock);
    Done = _MeasureDone;
    _MeasureDone = false;
  }
  _pDevice->setText(QString::fromLocal8Bit(s->acDevice));
  // Replaces whatever was typed in the clock field with the state's value at each refresh.
  _pCPU->setText(QString::number(s->CPUSpeedKHz));
  if (Done) {
    ++_NumMeasured;
    uint32_t NumSpeeds = 0;
    // The list ends at the first zero: 4000, 2000, 0 gives two speeds. The entry at index
    // SWOVIEW_NUM_SPEEDS, the "-swofreq" speed, stays out of the count.
    while (NumSpeeds < SWOVIEW_NUM_SPEEDS && s->aSWOSpeedKHz[NumSpeeds] != 0) {
      ++NumSpeeds;
    }
    if (NumSpeeds > 0) {
      // Signals are blocked so that filling the box does not pass for a choice by the user;
      // _SpeedKHz is set explicitly below.
      bool Block = _pSpeed->blockSignals(true);
      _pSpeed->SetSpeedList(s->aSWOSpeedKHz, NumSpeeds, 0);
      uint32_t Pick = SWOVIEW_PickSpeedKHz(SWOVIEW_DIALOG_MAX_KHZ);
      if (Pick != 0) {
        _pSpeed->SetSpeedKHz(Pick);
      }
      _pSpeed->blockSignals(Block);
      _pSpeedText->hide();
      _pSpeed->show();
      // With no pick, the speed the box itself shows is remembered.
      _SpeedKHz = Pick != 0 ? Pick : (uint32_t)_pSpeed->GetSpeedKHz();
    }
  }
  setFixedHeight(minimumSizeHint().height());
}

void ConfigDialog::_Slot_OnSWOFreqSelect() {
  int32_t kHz = _pSpeed->GetSpeedKHz();
  // Zero or a negative value is no speed, and the last remembered one stays.
  if (kHz > 0) {
    _SpeedKHz = (uint32_t)kHz;
  }
}

// The typed clock and the remembered speed reach the state only here, while a device choice was
// stored at selection.
void ConfigDialog::_OnPBtnOK() {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  char ac[64];
  QTUTIL_QStringToBuffer(ac, _pCPU->text(), sizeof(ac));
  s->CPUSpeedKHz = SWOVIEW_ParseDecimalKHz(ac);
  s->SWOSpeedKHz = _SpeedKHz;
  accept();
}

void ConfigDialog::_OnPBtnCancel() { reject(); }
