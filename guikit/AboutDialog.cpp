/*
 * AboutDialog: construction. The Qt lines name the Qt that is linked.
 */
#include "AboutDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

// Fills the dialog while it is hidden and shows it as the constructor's last step. Both text
// blocks are formatted as plain text and then converted to HTML for rich-text labels, so one
// buffer size limits the text before the conversion and the other the text after it. The OK button
// and the close signal lead to the same slot, which closes the dialog.
#define ABOUT_TEXT_SIZE 300   /* formatted text */
#define ABOUT_HTML_SIZE 1024  /* its HTML */

static QLabel* _CreateLinkLabel(QWidget* pParent, const char* sText) {
  char acHtml[ABOUT_HTML_SIZE];
  QTUTIL_TextToHtml(sText, acHtml, sizeof(acHtml));
  QLabel* pLabel = QTUTIL_CreateLabel(pParent, acHtml);
  QTUTIL_SetLabelRichText(pLabel, 1, 1);
  return pLabel;
}

AboutDialog::AboutDialog(QWidget* pParent, const char* sTitle) : QDialog(pParent) {
  hide();
  setModal(true);
  setWindowTitle(QStringLiteral("About"));

  char ac[ABOUT_TEXT_SIZE];
  PRINTF_Snprintf(ac, sizeof(ac), "%s\nCompiled: %s %s\n%s", sTitle ? sTitle : "", __TIME__, __DATE__, ABOUT_WEB_ADDRESS);
  QLabel* pText1 = _CreateLinkLabel(this, ac);
  pText1->setObjectName(QStringLiteral("AboutText1"));

  // The notice needs its own buffer: it is an argument of the next format call, whose output goes
  // to ac.
  char acNotice[ABOUT_TEXT_SIZE];
  PRINTF_Snprintf(acNotice, sizeof(acNotice), ABOUT_NOTICE_FORMAT, UTIL_GetBuildYear(), UTIL_GetCompanyName());
  PRINTF_Snprintf(ac, sizeof(ac),
                  "%s\n\nThe GUI of this software uses Qt%d which is under LGPLv3\n"
                  "Add. 3rd party licensing and source code of Qt%d:\n%s",
                  acNotice, QT_VERSION_MAJOR, QT_VERSION_MAJOR, ABOUT_QT_ADDRESS);
  QLabel* pText2 = _CreateLinkLabel(this, ac);
  pText2->setObjectName(QStringLiteral("AboutText2"));

  QLabel* pLogo = new QLabel(this);
  pLogo->setObjectName(QStringLiteral("AboutLogo"));
  pLogo->setPixmap(QPixmap(QStringLiteral(ABOUT_LOGO_RESOURCE), "PNG"));

  m_pBtnOK = QTUTIL_CreateFixedButton(this, "&OK", this, SLOT(_Slot_OnBtnOK()));
  // Queued, so an emit from another thread only posts an event, and close() runs in the dialog's
  // own thread.
  QTUTIL_Connect(this, SIGNAL(_Sig_CloseDlg()), this, SLOT(_Slot_OnBtnOK()), Qt::QueuedConnection);

  QGridLayout* pInner = QTUTIL_CreateGridLayout(nullptr);
  pInner->setContentsMargins(0, 0, 0, 0);
  pInner->addWidget(pLogo, 0, 0, Qt::AlignTop);
  pInner->addWidget(pText1, 0, 1, Qt::AlignLeft);
  QGridLayout* pLayout = QTUTIL_CreateGridLayout(this);
  pLayout->addWidget(QTUTIL_CreateWidget(this, pInner), 0, 0);
  pLayout->addWidget(pText2, 1, 0, Qt::AlignLeft);
  pLayout->addWidget(m_pBtnOK, 2, 0, Qt::AlignRight);

  Qt::WindowFlags Flags = windowFlags();
  Flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
  Flags |= Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  // setWindowFlags() can leave the window hidden, so show() must follow it. The fixed size is read
  // after the layouts are filled, because the hint comes from them.
  setWindowFlags(Flags);
  setFixedSize(minimumSizeHint());
  show();
}

void AboutDialog::_Slot_OnBtnOK(void) {
  close();
}
