/*
 * QvProgressDialog: the viewer's own progress dialog, driven by the worker
 * while it waits for a telnet server or sends input. The worker-side
 * setters only fill pending fields under the dialog's lock and emit
 * Signal_UpdateGUI; the queued slot _UpdateGUI applies them on the GUI
 * thread. Its result starts as accepted; Cancel rejects it, which the
 * worker reads as "cancelled".
 */
#ifndef QVPROGRESSDIALOG_H
#define QVPROGRESSDIALOG_H

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
struct SYS_MUTEX;

class QvProgressDialog : public QDialog {
  Q_OBJECT
 public:
  explicit QvProgressDialog(QWidget* pParent);
  ~QvProgressDialog() override;
  /* Any thread. */
  void SetRange(int Min, int Max);
  void SetValue(int Value);
  void SetText(const char* sText);   /* at most 255 characters */
  bool WasCancelled() const { return _Cancelled; }
  QLabel* Label() const { return _pLabel; }
  QProgressBar* Bar() const { return _pBar; }
  QPushButton* CancelButton() const { return _pCancel; }

 signals:
  void Signal_UpdateGUI();

 private slots:
  void _UpdateGUI();
  void _OnBtnCancel();

 private:
  QLabel* _pLabel;
  QProgressBar* _pBar;
  QPushButton* _pCancel;
  SYS_MUTEX* _pLock;
  char _acText[256];
  bool _TextPending = false;
  int _Min = 0, _Max = 0, _Value = 0;
  bool _RangePending = false, _ValuePending = false;
  std::atomic<bool> _Cancelled{false};
};

#endif
