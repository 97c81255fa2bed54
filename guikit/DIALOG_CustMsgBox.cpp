/*
 * DIALOG_CustMsgBox: construction, the count-down, Ctrl+C and the close.
 *
 * The box closes itself with QWidget::close() (buttons, Escape, count-down)
 * and marks those closes; any other close event is the window's close
 * button and counts as cancelled. closeEvent collects the outputs and never
 * calls QDialog::closeEvent, which would reject() every close.
 */
#include "DIALOG_CustMsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>

#include "PRINTF.h"
#include "QTUTIL.h"
#include "SYS.h"
#include "UTIL.h"

// Shows a message box driven by the caller's CUSTMSGBOX_PARA, which m_pPara points to while the
// box is open, so the structure has to outlive it. The constructor clears the outputs, builds the
// widgets, starts the count-down and shows the box. Buttons, Escape and timer write their outcome
// into the structure and then go through _CloseSelf; closeEvent adds the check box state and stops
// the timer. TimeoutMs itself is the counter, so the caller's value is used up.
static const char _sDashLine[] = "---------------------------";

// An unknown code sets *pValid to false; the pixmap returned then is a filler the constructor does
// not use, and the box gets no icon label.
static QStyle::StandardPixmap _StandardIcon(uint32_t Icon, bool* pValid) {
  *pValid = true;
  switch (Icon) {
  case CUSTMSGBOX_ICON_CRITICAL:    return QStyle::SP_MessageBoxCritical;
  case CUSTMSGBOX_ICON_QUESTION:    return QStyle::SP_MessageBoxQuestion;
  case CUSTMSGBOX_ICON_WARNING:     return QStyle::SP_MessageBoxWarning;
  case CUSTMSGBOX_ICON_INFORMATION: return QStyle::SP_MessageBoxInformation;
  default:                          *pValid = false; return QStyle::SP_CustomBase;
  }
}

DIALOG_CustMsgBox::DIALOG_CustMsgBox(QWidget* pParent, CUSTMSGBOX_PARA* pPara)
    : QDialog(pParent), m_pPara(pPara), m_pCheckBox(nullptr), m_pBtn0(nullptr), m_pBtn1(nullptr), m_pIcon(nullptr),
      m_pTimer(nullptr), m_pHtml(nullptr), m_SelfClose(false), m_Closed(false) {
  hide();
  pPara->CheckStateOut = 0;
  pPara->Result = 0;
  pPara->Cancelled = 0;

  bool HasIcon;
  QStyle::StandardPixmap Standard = _StandardIcon(pPara->Icon, &HasIcon);
  if (HasIcon) {
    m_pIcon = new QLabel(this);
    QPixmap Pixmap;
    if (QTUTIL_GetFittingPixmap(style()->standardIcon(Standard, nullptr, this), &Pixmap, 64, 64) == 0) {
      m_pIcon->setPixmap(Pixmap);
    }
    m_pIcon->setFixedSize(m_pIcon->sizeHint());
  }

  m_pLabel = QTUTIL_CreateLabel(this, nullptr);
  QTUTIL_SetLabelRichText(m_pLabel, 1, 1);
  m_pHtml = (char*)SYS_MEM_Alloc(CUSTMSGBOX_HTML_SIZE, "Temp. MsgBox string");
  if (m_pHtml != nullptr) {
    QTUTIL_TextToHtml(pPara->sText, m_pHtml, CUSTMSGBOX_HTML_SIZE);
    m_pLabel->setText(QString::fromLatin1(m_pHtml));
  } else {
    // Escaped because the label shows rich text, where the angle brackets would be read as a tag
    // and the message would not appear.
    m_pLabel->setText(QString::fromLatin1("<Insufficient memory for message box>").toHtmlEscaped());
  }
  Qt::TextInteractionFlags Flags = Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
  if (pPara->TextSelectable) {
    Flags |= Qt::TextSelectableByMouse;
  }
  m_pLabel->setTextInteractionFlags(Flags);

  if (pPara->sCheckBox != nullptr) {
    m_pCheckBox = QTUTIL_CreateCheckBox(this, pPara->sCheckBox, nullptr, nullptr, nullptr);
    m_pCheckBox->setChecked(pPara->CheckState != 0);
  }

  QGridLayout* pButtonGrid = QTUTIL_CreateGridLayout(nullptr);
  pButtonGrid->setContentsMargins(0, 0, 0, 0);
  if (pPara->sBtn0 != nullptr) {
    m_pBtn0 = QTUTIL_CreateFixedButton(this, pPara->sBtn0, this, SLOT(_SlotOnBtn0()));
    pButtonGrid->addWidget(m_pBtn0, 0, 0);
  }
  if (pPara->sBtn1 != nullptr) {
    m_pBtn1 = QTUTIL_CreateFixedButton(this, pPara->sBtn1, this, SLOT(_SlotOnBtn1()));
    pButtonGrid->addWidget(m_pBtn1, 0, 1);
  }
  QWidget* pButtons = QTUTIL_CreateWidget(this, pButtonGrid);
  pButtons->setContentsMargins(0, 0, 0, 0);

  QGridLayout* pLayout = QTUTIL_CreateGridLayout(this);
  if (m_pIcon != nullptr) {
    pLayout->addWidget(m_pIcon, 0, 0);
  }
  pLayout->addWidget(m_pLabel, 0, 1);
  if (m_pCheckBox != nullptr) {
    pLayout->addWidget(m_pCheckBox, 1, 1);
  }
  pLayout->addWidget(pButtons, 2, 1, 1, -1, Qt::AlignRight);

  QTUTIL_SetStayOnTop(this, 1);
  setModal(true);
  if (pPara->TimeoutMs > 0) {
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(CUSTMSGBOX_TICK_MS);
    QTUTIL_Connect(m_pTimer, SIGNAL(timeout()), this, SLOT(_SlotOnTimer()));
    m_pTimer->start();
  }
  // An accepted close deletes the box, so it has to be created with new, and the outcome is read
  // from the structure, not from the box.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(sizeHint());
  // Comes after setFixedSize, which would overwrite the minimum width set here.
  _SetTitle(pPara->sTitle);
  // This stands for Escape, the window's close button and an expired count-down; only the button
  // slots replace it, with 0 or 1.
  pPara->Result = pPara->DefaultResult;

  QShortcut* pCopy = new QShortcut(QKeySequence(QStringLiteral("Ctrl+C")), this);
  pCopy->setContext(Qt::WindowShortcut);
  QTUTIL_Connect(pCopy, SIGNAL(activated()), this, SLOT(_SlotOnCopy()));
  QTUTIL_RemoveHelpButton(this);
  show();
}

DIALOG_CustMsgBox::~DIALOG_CustMsgBox() {
  // closeEvent frees the buffer too but clears the pointer, so the same memory is not released
  // twice.
  SYS_MEM_Free(m_pHtml);
}

/* Title (at most 255 characters) and the minimum width that fits it. */
void DIALOG_CustMsgBox::_SetTitle(const char* sTitle) {
  char acTitle[CUSTMSGBOX_TITLE_SIZE];
  UTIL_CopyString(acTitle, sTitle ? sTitle : "", sizeof(acTitle));
  setWindowTitle(QString::fromLatin1(acTitle));
  setMinimumWidth((int)QTUTIL_GetTextWidth(this, acTitle) + 150);
}

// The flag comes first because closeEvent runs inside close() and reads it there.
void DIALOG_CustMsgBox::_CloseSelf(void) {
  m_SelfClose = true;
  close();
}

void DIALOG_CustMsgBox::_SlotOnBtn0(void) {
  m_pPara->Result = 0;
  _CloseSelf();
}

void DIALOG_CustMsgBox::_SlotOnBtn1(void) {
  m_pPara->Result = 1;
  _CloseSelf();
}

// Escape arrives here. Cancelled is set by hand, since closeEvent sets it only for closes not
// marked as the box's own; Result keeps DefaultResult.
void DIALOG_CustMsgBox::reject() {
  m_pPara->Cancelled = 1;
  _CloseSelf();
}

// Counts ticks, not clock time, so late ticks lengthen the wait. From 25 the counter goes to 15
// and 5, and the third tick closes the box. The seconds shown are the whole ones left plus one:
// 2490 reads 3, 990 reads 1.
void DIALOG_CustMsgBox::_SlotOnTimer(void) {
  char acTitle[CUSTMSGBOX_TITLE_SIZE];
  // Taken from the structure, not from the window, whose title already carries the previous tick's
  // suffix.
  const char* sTitle = m_pPara->sTitle ? m_pPara->sTitle : "";
  if (m_pPara->TimeoutMs <= CUSTMSGBOX_TICK_MS) {
    m_pPara->TimeoutMs = 0;
    PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s (closing now)", sTitle);
    _SetTitle(acTitle);
    _CloseSelf();
    return;
  }
  m_pPara->TimeoutMs -= CUSTMSGBOX_TICK_MS;
  PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s (closing in %d seconds)", sTitle, m_pPara->TimeoutMs / 1000 + 1);
  _SetTitle(acTitle);
}

void DIALOG_CustMsgBox::_SlotOnCopy(void) {
  char ac[CUSTMSGBOX_COPY_SIZE];
  QTextDocument Doc;
  // Going through a document drops the markup, so the clipboard gets the message as read, not its
  // HTML.
  Doc.setHtml(m_pLabel->text());
  QByteArray Title = windowTitle().toLatin1();
  QByteArray Message = Doc.toPlainText().toLatin1();
  ac[0] = 0;
  UTIL_AppendString(ac, _sDashLine, sizeof(ac));
  UTIL_AppendString(ac, "\r\n", sizeof(ac));
  UTIL_AppendString(ac, Title.constData(), sizeof(ac));
  for (const char* sPart : {"\r\n", _sDashLine, "\r\n"}) {
    UTIL_AppendString(ac, sPart, sizeof(ac));
  }
  UTIL_AppendString(ac, Message.constData(), sizeof(ac));
  for (const char* sPart : {"\r\n", _sDashLine, "\r\n"}) {
    UTIL_AppendString(ac, sPart, sizeof(ac));
  }
  for (QPushButton* pButton : {m_pBtn0, m_pBtn1}) {
    if (pButton != nullptr) {
      UTIL_AppendString(ac, pButton->text().toLatin1().constData(), sizeof(ac));
      UTIL_AppendString(ac, "   ", sizeof(ac));
    }
  }
  // These dashes close the button row, so a box without buttons ends with the dashes below the
  // message.
  if (m_pBtn0 != nullptr || m_pBtn1 != nullptr) {
    for (const char* sPart : {"\r\n", _sDashLine, "\r\n"}) {
      UTIL_AppendString(ac, sPart, sizeof(ac));
    }
  }
  QApplication::clipboard()->setText(QString::fromLatin1(ac), QClipboard::Clipboard);
}

void DIALOG_CustMsgBox::closeEvent(QCloseEvent* pEvent) {
  // A second close event must not write the outputs again: the caller may already have read the
  // structure or let it go.
  if (!m_Closed) {
    m_Closed = true;
    if (!m_SelfClose) {
      m_pPara->Cancelled = 1;
    }
    if (m_pCheckBox != nullptr) {
      m_pPara->CheckStateOut = m_pCheckBox->isChecked() ? 1 : 0;
    }
    // A tick after the close would still write through m_pPara.
    if (m_pTimer != nullptr) {
      m_pTimer->stop();
    }
    SYS_MEM_Free(m_pHtml);
    m_pHtml = nullptr;
  }
  m_SelfClose = false;
  pEvent->accept();
}
