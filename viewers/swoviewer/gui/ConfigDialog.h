/*
 * ConfigDialog: the SWO viewer's configuration dialog (device, CPU clock,
 * SWO clock). Choosing a device measures the CPU clock on the worker and
 * fills the speed box with the SWO speeds that fit it. The measurement job
 * is a heap record of its own: a dialog that closes while it runs detaches
 * it, and the completion then only frees it.
 */
#ifndef SWOVIEW_CONFIGDIALOG_H
#define SWOVIEW_CONFIGDIALOG_H

#include <stdint.h>

#include <QDialog>

#include "SWOVIEWGUI.h"

class QLineEdit;
class QPushButton;
class TIFSpeedComboBox;

/* The measurement job's completion (worker thread). */
void SWOVIEW_OnMeasureDone(SWOVIEW_JOB* pJob);

class ConfigDialog : public QDialog {
  Q_OBJECT
public:
  explicit ConfigDialog(QWidget* pParent);
  ~ConfigDialog() override;

  /* Test accessors. */
  QLineEdit*        DeviceEdit() const { return _pDevice; }
  QLineEdit*        CPUEdit() const { return _pCPU; }
  QLineEdit*        SpeedPlaceholder() const { return _pSpeedText; }
  TIFSpeedComboBox* SpeedBox() const { return _pSpeed; }
  QPushButton*      SelectButton() const { return _pBtnSelect; }
  QPushButton*      MeasureButton() const { return _pBtnMeasure; }
  QPushButton*      OKButton() const { return _pBtnOK; }
  QPushButton*      CancelButton() const { return _pBtnCancel; }
  int               NumMeasurements() const { return _NumMeasured; }  /* completions seen */
  bool              IsMeasuring() const { return _pMeasure != nullptr; }

  /* Worker side: the measurement ended. */
  void MeasureDone(SWOVIEW_JOB* pJob);

signals:
  void Signal_UpdateGUI();

public slots:
  void _Slot_OnGUIUpdate();
  void _OnPBtnSelTarget();
  void _OnPBtnMeasure();
  void _OnPBtnOK();
  void _OnPBtnCancel();
  void _Slot_OnSWOFreqSelect();

private:
  void _DetachMeasurement(void);

  QLineEdit*        _pDevice;
  QLineEdit*        _pCPU;
  QLineEdit*        _pSpeedText;
  TIFSpeedComboBox* _pSpeed;
  QPushButton*      _pBtnSelect;
  QPushButton*      _pBtnMeasure;
  QPushButton*      _pBtnOK;
  QPushButton*      _pBtnCancel;
  SWOVIEW_JOB*      _pMeasure;       /* the measurement in flight (GUI thread's view), null none */
  bool              _MeasureDone;    /* set by the completion under the dialog lock */
  int               _NumMeasured;
  uint32_t          _SpeedKHz;       /* the speed remembered from the box */
};

#endif
