/*
 * DIALOG_PopUpNotif, the frameless notification in the bottom-right corner
 * that fades in and out, and TrayIcon, the icon in the system tray whose
 * click opens the client's page.
 */
#include <string.h>

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "DIALOGS.h"
#include "MainWidget.h"
#include "QTUTIL.h"
#include "UTIL.h"

// Shows a fading notification and runs a tray icon, both on behalf of client requests. The
// notification fades in on its first show event, waits for its timer, fades out and then closes,
// and closeEvent completes its request; the close button skips the fade-out. The tray icon
// outlives its requests: OnAction creates, updates, clicks or removes it and completes each
// request right away, handing the icon back as an object for later requests. The fade time is
// shared by all notifications.
static int _FadeMs = 2500;

// Affects fades started after the call; a running animation keeps the duration it was given.
void DIALOG_PopUpNotif::TEST_SetFadeMs(int Ms) {
  _FadeMs = Ms;
}

// The resources are initialised before the file is opened by its resource name. If it cannot be
// opened the result is an empty array, so callers get no error.
static QByteArray _Resource(const char* sName) {
  GUISRV_InitResources();
  QFile f(QString::fromLatin1(sName));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static QLabel* _SizedLabel(QWidget* pParent, const char* sText, int Points, bool Bold) {
  QLabel* p = QTUTIL_CreateLabel(pParent, sText);
  QFont Font = p->font();
  Font.setPointSize(Points);
  Font.setBold(Bold);
  p->setFont(Font);
  return p;
}

DIALOG_PopUpNotif::DIALOG_PopUpNotif(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : GuiSrvDialog(pMain, pReq), m_TimeoutMS(pReq->TimeoutMS), m_Shown(false) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromLatin1(pReq->sTitle != nullptr ? pReq->sTitle : ""));
  QFont Font = font();
  Font.setFamily(QStringLiteral("Arial"));
  setFont(Font);
  m_pTimer = new QTimer(this);
  m_pTimer->setSingleShot(true);
  // A negative time-out becomes 0 here because a timer needs a valid interval. For -1 the timer is
  // not started at all; -5 would start the fade-out at once.
  m_pTimer->setInterval(m_TimeoutMS < 0 ? 0 : m_TimeoutMS);
  QTUTIL_Connect(m_pTimer, SIGNAL(timeout()), this, SLOT(_SlotOnTimer()));

  QFrame* pBox = new QFrame(this);
  pBox->setFrameStyle(QFrame::Box | QFrame::Plain);
  pBox->setLineWidth(1);
  QTUTIL_MARGINS Zero = {0, 0, 0, 0};
  QGridLayout* pGrid = QTUTIL_CreateGridLayoutMargins(pBox, &Zero);
  QByteArray Picture = _Resource(":/guiserver/notif.png");
  QLabel* pPicture = QTUTIL_CreatePixmapLabel(pBox, Picture.constData(), (unsigned)Picture.size(), "PNG", nullptr, 0);
  pPicture->setFixedSize(pPicture->sizeHint());
  // The picture spans all four rows in column 0; title, line, text and additional information
  // share column 1, and the close button takes column 2.
  pGrid->addWidget(pPicture, 0, 0, 4, 1);
  pGrid->addWidget(_SizedLabel(pBox, pReq->sTitle != nullptr ? pReq->sTitle : "", 12, true), 0, 1);
  pGrid->addWidget(QTUTIL_CreateFrame(pBox, QFrame::HLine), 1, 1);
  char acHtml[512];
  QTUTIL_TextToHtml(pReq->sText != nullptr ? pReq->sText : "", acHtml, sizeof(acHtml));
  QLabel* pText = _SizedLabel(pBox, nullptr, 10, false);
  pText->setText(QString::fromLatin1(acHtml));
  QTUTIL_SetLabelRichText(pText, 1, 1);
  pMain->GuardLinks(pText);
  pText->setAlignment(Qt::AlignCenter);
  pText->setWordWrap(true);
  pGrid->addWidget(pText, 2, 1);
  QLabel* pAddInfo = _SizedLabel(pBox, pReq->sAddInfo != nullptr ? pReq->sAddInfo : "", 8, false);
  pAddInfo->setAlignment(Qt::AlignCenter);
  pGrid->addWidget(pAddInfo, 3, 1);
  m_pClose = QTUTIL_CreatePushButton(pBox, "", this, SLOT(_SlotOnBtnClose()));
  m_pClose->setFlat(true);
  // In a dialog an auto-default button reacts to the Enter key; switched off, Enter does not
  // dismiss the notification.
  m_pClose->setAutoDefault(false);
  m_pClose->setDefault(false);
  // The icon is scaled to the height of the font, so it keeps its proportion to the text.
  int Line = (int)QTUTIL_GetFontHeight(this);
  QPixmap CloseIcon;
  CloseIcon.loadFromData(_Resource(":/guiserver/close.png"), "PNG");
  m_pClose->setIcon(QIcon(CloseIcon.scaledToHeight(Line, Qt::SmoothTransformation)));
  m_pClose->setIconSize(QSize(Line, Line));
  pGrid->addWidget(m_pClose, 0, 2, Qt::AlignTop);
  QVBoxLayout* pOuter = new QVBoxLayout(this);
  pOuter->setContentsMargins(0, 0, 0, 0);
  pOuter->addWidget(pBox);
  setMaximumWidth(210);
  setMinimumHeight(70);
  setFixedSize(sizeHint());
  // Stays 0 when the time-out closes the window; the slot of the close button sets it to 1.
  pReq->CloseBtnClicked = 0;
}

void DIALOG_PopUpNotif::showEvent(QShowEvent* pEvent) {
  GuiSrvDialog::showEvent(pEvent);
  // A window can get more than one show event. Without this flag each one would repeat the fade-in
  // and restart the timer.
  if (m_Shown) {
    return;
  }
  m_Shown = true;
  QPropertyAnimation* pFade = new QPropertyAnimation(this, "windowOpacity", this);
  pFade->setDuration(_FadeMs);
  pFade->setStartValue(0.0);
  pFade->setEndValue(1.0);
  // This curve overshoots its end value and comes back. Window opacity is limited to 0 to 1, so
  // full opacity is reached before the duration ends.
  pFade->setEasingCurve(QEasingCurve::OutBack);
  pFade->start(QAbstractAnimation::DeleteWhenStopped);
  // The timer starts together with the fade-in, so the time-out includes it: with 5000 ms and a
  // fade of 2500 ms the window stands fully visible for about 2500 ms.
  if (m_TimeoutMS != -1) {
    m_pTimer->start();
  }
}

void DIALOG_PopUpNotif::_SlotOnTimer() {
  QPropertyAnimation* pFade = new QPropertyAnimation(this, "windowOpacity", this);
  pFade->setDuration(_FadeMs);
  pFade->setStartValue(1.0);
  pFade->setEndValue(0.0);
  pFade->setEasingCurve(QEasingCurve::OutBack);
  // Closing waits for the end of the fade, so a time-out of 5000 ms completes the request after
  // about 7500 ms. The connection has to precede start(), since a fade of zero length can finish
  // inside that call.
  QTUTIL_Connect(pFade, SIGNAL(finished()), this, SLOT(close()));
  pFade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DIALOG_PopUpNotif::_SlotOnBtnClose() {
  if (m_pReq != nullptr) {
    m_pReq->CloseBtnClicked = 1;
  }
  close();
}

void DIALOG_PopUpNotif::closeEvent(QCloseEvent* pEvent) {
  // Keeps a pending time-out from starting a fade-out on a closed window.
  m_pTimer->stop();
  _Complete();
  pEvent->accept();
}

/*********************************************************************
 * TrayIcon
 */
TrayIcon::TrayIcon(MainWidget* pMain) : QSystemTrayIcon(pMain) {
  m_acPage[0] = 0;
  QTUTIL_Connect(this, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
                 SLOT(_SlotOnActivated(QSystemTrayIcon::ActivationReason)));
}

// A null page keeps the former one, so an update can change the picture and tool tip alone. A null
// tool tip, in contrast, clears the text.
void TrayIcon::Apply(GUISRV_REQUEST* pReq) {
  setToolTip(QString::fromLatin1(pReq->sToolTip != nullptr ? pReq->sToolTip : ""));
  setIcon(GUISRV_GetTrayPicture(pReq->sIcon));
  if (pReq->sPage != nullptr) {
    UTIL_CopyString(m_acPage, pReq->sPage, sizeof(m_acPage));
  }
  pReq->pObjectOut = this;
}

void TrayIcon::OpenPage() {
  GUISRV_OpenPage(m_acPage);
}

void TrayIcon::_SlotOnActivated(QSystemTrayIcon::ActivationReason Reason) {
  // Reacts to a plain click; other reasons, such as a double click or the context menu, are
  // ignored.
  if (Reason == QSystemTrayIcon::Trigger) {
    OpenPage();
  }
}

// Action names are compared without regard to case. The object returned is the icon after Create,
// Update and Click, and null after Close, an unknown action or a missing current icon. All paths
// reach the end, where the request is completed.
void TrayIcon::OnAction(MainWidget* pMain, GUISRV_REQUEST* pReq, GUISRV_CONN* pConn) {
  TrayIcon* pCur = (TrayIcon*)pReq->pObjectIn;
  QString Action = QString::fromLatin1(pReq->sAction != nullptr ? pReq->sAction : "");
  auto Is = [&](const char* s) { return Action.compare(QString::fromLatin1(s), Qt::CaseInsensitive) == 0; };
  pReq->pObjectOut = nullptr;
  if (Is("Create")) {
    TrayIcon* pNew = new TrayIcon(pMain);
    pNew->Apply(pReq);
    pMain->AddOpenDialog(pNew, GUISRV_TYPE_TRAYICON, pConn);
    pNew->setVisible(true);
  } else if (Is("Update") && pCur != nullptr) {
    pCur->Apply(pReq);
  } else if (Is("Click") && pCur != nullptr) {
    pCur->OpenPage();
    pReq->pObjectOut = pCur;
  } else if (Is("Close") && pCur != nullptr) {
    // The icon leaves the main widget's list before it is deleted, so the list does not keep a
    // dangling pointer.
    pMain->RemoveOpenDialog(pCur);
    delete pCur;
  }
  SYS_EVENT_Set(pReq->hDone);
}
