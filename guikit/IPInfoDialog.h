/*
 * IPInfoDialog: what may be typed into the host field of a TCP/IP probe
 * connection. The plain form lists the four choices (blank, name, serial
 * number, IP address) with examples; the tunnel form (the remote server's
 * tunnel connection) asks for the serial number of the probe only. It
 * closes with its OK button, and with its parent when the parent has a
 * closing() signal (the GDB server's configuration dialog has).
 *
 *   IPInfoDialog* p = new IPInfoDialog(this, 0);
 *   p->exec(); delete p;
 */
#ifndef IPINFODIALOG_H
#define IPINFODIALOG_H

#include <QDialog>

class QDialogButtonBox;

class IPInfoDialog : public QDialog {
  Q_OBJECT
public:
  /* Tunnel: not 0 for the tunnel form. */
  IPInfoDialog(QWidget* pParent, int Tunnel);
  ~IPInfoDialog() override;

  QDialogButtonBox* GetButtonBox(void) const { return m_pButtons; }  /* test accessor */

public slots:
  void OnClose(void);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  QDialogButtonBox* m_pButtons;
};

#endif
