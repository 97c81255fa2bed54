/*
 * ConfigProgDialog: the busy indicator shown while job 3 writes a probe's
 * configuration. Modal but shown without blocking; the user cannot close
 * it (no close button, a close request and Escape are ignored); the main
 * window closes and deletes it once the job has finished.
 *
 *   m_pProgDlg = new ConfigProgDialog(this);   ...   m_pProgDlg->close(); delete m_pProgDlg;
 */
#ifndef PCFG_CONFIGPROGDIALOG_H
#define PCFG_CONFIGPROGDIALOG_H

#include <QDialog>

class ConfigProgDialog : public QDialog {
  Q_OBJECT
public:
  explicit ConfigProgDialog(QWidget* pParent);

protected:
  void closeEvent(QCloseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
};

#endif
