/*
 * FontSizeDialog: picks the terminals' font size from 8 to 20 points.
 *
 *   int Size = s.FontSize;  FontSizeDialog Dlg(this, &Size);
 *   if (Dlg.exec() == QDialog::Accepted && Size != s.FontSize) ...
 */
#ifndef FONTSIZEDIALOG_H
#define FONTSIZEDIALOG_H

#include <QDialog>

class QComboBox;

class FontSizeDialog : public QDialog {
  Q_OBJECT
 public:
  /* *pSize preselects its row when it is one of the choices; OK stores the
   * chosen size there. */
  FontSizeDialog(QWidget* pParent, int* pSize);
  QComboBox* Sizes() const { return _pCombo; }

 protected:
  void closeEvent(QCloseEvent* pEvent) override;

 private slots:
  void _OnOK();

 private:
  int* _pSize;
  QComboBox* _pCombo;
};

#endif
