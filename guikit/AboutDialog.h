/*
 * AboutDialog: the "About" box of the GUI programs: logo, the program's
 * title with the build time and date and the web address, the notice line
 * and the Qt licence lines. Frameless, on top, fixed size; any thread may
 * close it by emitting _Sig_CloseDlg().
 *
 *   AboutDialog* p = new AboutDialog(this, APP_GetAppTitle());
 *   p->exec(); delete p;
 */
#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include <QDialog>

class QPushButton;

/* Texts and picture of the box; the addresses are placeholders on a
 * reserved example domain until the project has its own. */
#define ABOUT_WEB_ADDRESS    "https://www.kovren.example/"
#define ABOUT_QT_ADDRESS     "https://www.kovren.example/qt-licensing"
#define ABOUT_NOTICE_FORMAT  "Copyright (c) 2004-%d %s. All rights reserved."
#define ABOUT_LOGO_RESOURCE  ":/Resources/Logo.png"

class AboutDialog : public QDialog {
  Q_OBJECT
public:
  AboutDialog(QWidget* pParent, const char* sTitle);

  QPushButton* GetOKButton(void) const { return m_pBtnOK; }  /* test accessor */

signals:
  void _Sig_CloseDlg(void);

private slots:
  void _Slot_OnBtnOK(void);

private:
  QPushButton* m_pBtnOK;
};

#endif
