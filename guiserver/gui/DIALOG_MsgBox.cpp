/*
 * DIALOG_MsgBox: a message box with up to two buttons, an optional check
 * box and an optional time-out that counts down in the title.
 */
#include <string.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>

#include "DIALOGS.h"
#include "MainWidget.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"

// Shows a message built from a request and writes the user's answer back into that request. The
// constructor presets the answer with the client's close value and builds the widgets; a button
// slot overwrites the answer and then calls close(). Escape and the time-out also end in close(),
// so closeEvent is the common exit: it stores the check box, stops the timer, frees the text
// buffer and completes the request. The slots and closeEvent test m_pReq for null before they
// write to it.
#define _TEXT_SIZE 0x8000u

// The icon sits in bits 8 to 11 of the flags. For 0x2201 the mask leaves 0x200, the question icon;
// 0 and values without a case give the information icon.
static QStyle::StandardPixmap _IconOf(int Flags) {
  switch (Flags & 0xF00) {
  case 0x100:
    return QStyle::SP_MessageBoxCritical;
  case 0x200:
    return QStyle::SP_MessageBoxQuestion;
  case 0x300:
    return QStyle::SP_MessageBoxWarning;
  default:
    return QStyle::SP_MessageBoxInformation;
  }
}

DIALOG_MsgBox::DIALOG_MsgBox(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : GuiSrvDialog(pMain, pReq), m_pCheckBox(nullptr), m_pBtn0(nullptr), m_pBtn1(nullptr), m_pTimer(nullptr),
      m_RemainingMs(pReq->TimeoutMS) {
  m_pIcon = QTUTIL_CreateLabel(this, nullptr);
  QPixmap Pixmap;
  if (QTUTIL_GetFittingPixmap(style()->standardIcon(_IconOf(pReq->Flags), nullptr, this), &Pixmap, 64, 64) == 0) {
    m_pIcon->setPixmap(Pixmap);
    m_pIcon->setFixedSize(Pixmap.size());
  }
  // A close without a button press leaves this value standing, so the client gets CloseBtn after
  // Escape or a time-out.
  pReq->Button = pReq->CloseBtn;
  m_pText = QTUTIL_CreateLabel(this, nullptr);
  m_sText = (char*)SYS_MEM_Alloc(_TEXT_SIZE, "Temp. MsgBox string");
  if (m_sText != nullptr) {
    QTUTIL_TextToHtml(pReq->sText != nullptr ? pReq->sText : "", m_sText, _TEXT_SIZE);
    m_pText->setText(QString::fromLatin1(m_sText));
  } else {
    // The angle brackets are written as entities because the label shows its text as HTML.
    m_pText->setText(QStringLiteral("&lt;Insufficient memory for message box&gt;"));
  }
  QTUTIL_SetLabelRichText(m_pText, 1, 1);
  pMain->GuardLinks(m_pText);
  if (pReq->sCheckBox != nullptr) {
    m_pCheckBox = QTUTIL_CreateCheckBox(this, pReq->sCheckBox, nullptr, nullptr, nullptr);
    m_pCheckBox->setChecked(pReq->IsChecked != 0);
  }
  if (pReq->sButton0 != nullptr) {
    m_pBtn0 = QTUTIL_CreateFixedButton(this, pReq->sButton0, this, SLOT(_SlotOnBtn0()));
  }
  if (pReq->sButton1 != nullptr) {
    m_pBtn1 = QTUTIL_CreateFixedButton(this, pReq->sButton1, this, SLOT(_SlotOnBtn1()));
  }
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);
  pGrid->addWidget(m_pIcon, 0, 0);
  pGrid->addWidget(m_pText, 0, 1);
  if (m_pCheckBox != nullptr) {
    pGrid->addWidget(m_pCheckBox, 1, 1);
  }
  QHBoxLayout* pRow = QTUTIL_CreateHBoxLayout();
  pRow->setContentsMargins(0, 0, 0, 0);
  if (m_pBtn0 != nullptr) {
    pRow->addWidget(m_pBtn0);
  }
  if (m_pBtn1 != nullptr) {
    pRow->addWidget(m_pBtn1);
  }
  pGrid->addLayout(pRow, 2, 1, Qt::AlignRight);
  if (pReq->Flags & 0x2000) {
    QTUTIL_SetStayOnTop(this, 1);
  }
  // Bit 0 of the flags picks the second button as the default. The pointer is null when the client
  // sent no text for that button, and then no default is set.
  QPushButton* pFocus = (pReq->Flags & 1) ? m_pBtn1 : m_pBtn0;
  if (pFocus != nullptr) {
    pFocus->setFocus();
    pFocus->setDefault(true);
  }
  // -1 means no time-out. With 0 the first tick already closes the box.
  if (pReq->TimeoutMS != -1) {
    m_pTimer = new QTimer(this);
    // The interval must match the 10 ms that _SlotOnTimer subtracts per tick.
    m_pTimer->setInterval(10);
    QTUTIL_Connect(m_pTimer, SIGNAL(timeout()), this, SLOT(_SlotOnTimer()));
    m_pTimer->start();
  }
  QShortcut* pCopy = new QShortcut(QKeySequence(QStringLiteral("Ctrl+C")), this);
  QTUTIL_Connect(pCopy, SIGNAL(activated()), this, SLOT(_SlotOnCopy()));
  m_Title = QString::fromLatin1(pReq->sTitle != nullptr ? pReq->sTitle : "Zelvo Software Info");
  setWindowTitle(m_Title);
  setFixedSize(sizeHint());
}

DIALOG_MsgBox::~DIALOG_MsgBox() {
  SYS_MEM_Free(m_sText);
}

// QDialog's own reject hides the window without a close event, which would leave the request open;
// close() leads through closeEvent.
void DIALOG_MsgBox::reject() {
  close();
}

void DIALOG_MsgBox::_SlotOnBtn0() {
  if (m_pReq != nullptr) {
    m_pReq->Button = 0;
  }
  close();
}

void DIALOG_MsgBox::_SlotOnBtn1() {
  if (m_pReq != nullptr) {
    m_pReq->Button = 1;
  }
  close();
}

// Counts ticks, not clock time, so late ticks lengthen the wait. Starting from 25 the ticks leave
// 15, then 5, and the third one sets 0 and closes.
void DIALOG_MsgBox::_SlotOnTimer() {
  QString Title;
  if (m_RemainingMs < 11) {
    Title = QStringLiteral("%1 (closing now)").arg(m_Title);
    m_RemainingMs = 0;
  } else {
    m_RemainingMs -= 10;
    // Adding 1 keeps the display from reaching 0 while time is left: 1990 ms shows 2 seconds, 990
    // ms shows 1.
    Title = QStringLiteral("%1 (closing in %2 seconds)").arg(m_Title).arg(m_RemainingMs / 1000 + 1);
  }
  setWindowTitle(Title);
  setMinimumWidth((int)QTUTIL_GetTextWidth(this, Title.toLatin1().constData()) + 150);
  if (m_RemainingMs == 0) {
    close();
  }
}

void DIALOG_MsgBox::_SlotOnCopy() {
  static const char _sLine[] = "---------------------------\r\n";
  QTextDocument Doc;
  // The label holds HTML, so a text document turns it back into plain text for the clipboard.
  Doc.setHtml(m_pText->text());
  QString s = QString::fromLatin1(_sLine) + windowTitle() + QStringLiteral("\r\n") + QString::fromLatin1(_sLine) +
              Doc.toPlainText() + QStringLiteral("\r\n") + QString::fromLatin1(_sLine);
  if (m_pBtn0 != nullptr) {
    s += m_pBtn0->text() + QStringLiteral("   ");
  }
  if (m_pBtn1 != nullptr) {
    s += m_pBtn1->text() + QStringLiteral("   ");
  }
  if (m_pBtn0 != nullptr || m_pBtn1 != nullptr) {
    s += QStringLiteral("\r\n") + QString::fromLatin1(_sLine);
  }
  // The clipboard text is cut to 2047 characters, so a long message loses its end, including the
  // button line.
  QApplication::clipboard()->setText(s.left(2047));
}

// Results have to be in the request before _Complete runs, because the client may go on as soon as
// it is completed.
void DIALOG_MsgBox::closeEvent(QCloseEvent* pEvent) {
  if (m_pReq != nullptr && m_pCheckBox != nullptr) {
    m_pReq->ResIsChecked = m_pCheckBox->isChecked() ? 1 : 0;
  }
  if (m_pTimer != nullptr) {
    m_pTimer->stop();
  }
  SYS_MEM_Free(m_sText);
  // Cleared so that the destructor, which covers a box destroyed without a close event, does not
  // free the same buffer again.
  m_sText = nullptr;
  _Complete();
  pEvent->accept();
}
