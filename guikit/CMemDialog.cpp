/*
 * CMemDialog: the range dialog. Field relations run on user edits and on
 * the setters; every change ends in UpdateMode, which applies the mode's
 * title, icon, OK text and enablement. "Load" is enabled only while the
 * value names an existing regular file (a folder, device or FIFO is never
 * offered for reading).
 */
#include "CMemDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "CHexEditor.h"
#include "HEXEDIT_Text.h"
#include "PRINTF.h"
#include "QTUTIL.h"

// Asks for a value and an address range, and derives the missing part of the range from the parts
// given. The line edits themselves store the range as hexadecimal text: handlers parse what they
// need from them, compute the dependent field and write it back as text. The value is different,
// being held in m_ValueText beside its edit field, and SetMode, the file dialogs and typing all
// change it. SetMode goes first, because in load mode it replaces the size with that of the
// proposed file; start and size follow, and the getters read the result after the dialog closes.
static const struct {
  const char* sTitle;
  const char* sIcon;
  const char* sOK;
  const char* sLabel;
} _aMode[] = {
    {"Load Memory Data", ":/Icons/drive_upload.png", "Load", "File:"},
    {"Save Memory Data", ":/Icons/drive_download.png", "Save", "File:"},
    {"Fill Memory", ":/Icons/doc_pencil.png", "Fill", "Fill Value:"},
};

static QString _Hex8(uint64_t Value) {
  char ac[24];
  PRINTF_Snprintf(ac, sizeof(ac), "%.08llX", (unsigned)(Value & 0xFFFFFFFFu));  /* the engine shows 32 bits */
  return QString::fromLatin1(ac);
}

static uint64_t _FieldValue(const QLineEdit* pEdit) {
  return HEXEDIT_HexTextValue(pEdit->text().toLatin1().constData());
}

/* Size of an existing regular file, or -1. */
static int64_t _RegularFileSize(const QString& Name) {
  // An empty file gives 0 and a missing one -1, so a caller that asks whether a file can be loaded
  // must test for >= 0, not > 0.
  QFileInfo Info(Name);
  return !Name.isEmpty() && Info.isFile() ? (int64_t)Info.size() : -1;
}

// Builds one row of label, separator line and edit field. The label and edit are handed back
// through ppLabel and ppEdit, while the row frame is returned for the caller to place in the
// dialog's layout. Qt parent ownership deletes them all with the dialog.
QFrame* CMemDialog::_AddRow(const char* sFrame, const char* sLabel, const char* sLabelText, const char* sLine,
                            const char* sEdit, QLabel** ppLabel, QLineEdit** ppEdit) {
  QFrame* pFrame = new QFrame(this);
  pFrame->setObjectName(QString::fromLatin1(sFrame));
  pFrame->setFrameShape(QFrame::StyledPanel);
  pFrame->setAutoFillBackground(true);
  QHBoxLayout* pLayout = new QHBoxLayout(pFrame);
  pLayout->setSpacing(0);
  QLabel* pLabel = new QLabel(QString::fromLatin1(sLabelText), pFrame);
  pLabel->setObjectName(QString::fromLatin1(sLabel));
  pLabel->setIndent(4);
  QFrame* pLine = new QFrame(pFrame);
  pLine->setObjectName(QString::fromLatin1(sLine));
  pLine->setFrameShape(QFrame::VLine);
  pLine->setFrameShadow(QFrame::Sunken);
  QLineEdit* pEdit = new QLineEdit(pFrame);
  pEdit->setObjectName(QString::fromLatin1(sEdit));
  pEdit->setFrame(false);
  pEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  pLayout->addWidget(pLabel);
  pLayout->addWidget(pLine);
  pLayout->addWidget(pEdit);
  *ppLabel = pLabel;
  *ppEdit = pEdit;
  return pFrame;
}

CMemDialog::CMemDialog(CHexEditor* pOwner) : QDialog(pOwner), m_pOwner(pOwner), m_Mode(CMEMDIALOG_MODE_FILL) {
  setObjectName(QStringLiteral("HexEditorMemDialog"));
  setModal(true);
  QTUTIL_RemoveHelpButton(this);
  setWindowIcon(QIcon(QStringLiteral(":/Resources/Icons/inbox-upload.png")));
  QVBoxLayout* pVLayout = new QVBoxLayout(this);
  pVLayout->setObjectName(QStringLiteral("pVLayout"));
  // Both arrays use the row order value, start, end, size; index 0 is the row that also gets the
  // file button.
  QLabel* apLabel[4];
  QFrame* apFrame[4];
  apFrame[0] = _AddRow("pFrameGenericValue", "pLabelFile", "File:  ", "pLine", "pEditBoxGenVal", &apLabel[0],
                       &m_pEditValue);
  apFrame[1] = _AddRow("pFrameAddr", "pLabelAddr", "Start Address: ", "line_2", "pEditBoxAddr", &apLabel[1],
                       &m_pEditStart);
  apFrame[2] = _AddRow("pFrameEndAddr", "pLabelEndAddr", "End Address: ", "pLineEndAddr", "pEditBoxEndAddr",
                       &apLabel[2], &m_pEditEnd);
  apFrame[3] = _AddRow("pFrameSize", "pLabelSize", "Size:  ", "pLine3", "pEditBoxSize", &apLabel[3], &m_pEditSize);
  // This label is kept as a member because UpdateMode switches its text between the file and the
  // fill wording.
  m_pLabelFile = apLabel[0];
  m_pEditStart->setMinimumHeight(17);
  m_pButtonFile = new QToolButton(apFrame[0]);
  m_pButtonFile->setObjectName(QStringLiteral("pButtonSelectFile"));
  m_pButtonFile->setText(QStringLiteral("..."));
  m_pButtonFile->setIcon(QIcon(QStringLiteral(":/Resources/Icons/folder-horizontal-open.png")));
  apFrame[0]->layout()->addWidget(m_pButtonFile);
  for (QFrame* pFrame : apFrame) {
    pVLayout->addWidget(pFrame);
  }
  QDialogButtonBox* pButtons = new QDialogButtonBox(this);
  pButtons->setObjectName(QStringLiteral("pButtonBox"));
  m_pButtonOK = pButtons->addButton(QDialogButtonBox::Ok);
  m_pButtonCancel = pButtons->addButton(QDialogButtonBox::Cancel);
  m_pButtonOK->setDefault(true);
  pVLayout->addWidget(pButtons);

  // One label width for all rows, taken from the widest text, makes the separator lines stand in
  // one column.
  int LabelWidth = 0;
  for (QLabel* pLabel : apLabel) {
    LabelWidth = std::max(LabelWidth, pLabel->fontMetrics().horizontalAdvance(pLabel->text()) + 10);
  }
  int FrameHeight = 0;
  for (int i = 0; i < 4; i++) {
    apLabel[i]->setMinimumWidth(LabelWidth);
    FrameHeight = std::max(FrameHeight, apFrame[i]->sizeHint().height());
  }
  for (int i = 0; i < 4; i++) {
    apFrame[i]->setFixedHeight(FrameHeight + (i == 0 ? 1 : 0));
  }

  QTUTIL_Connect(m_pButtonOK, SIGNAL(clicked()), this, SLOT(OnButtonLoadSaveClicked()));
  QTUTIL_Connect(m_pButtonCancel, SIGNAL(clicked()), this, SLOT(OnButtonCancelClicked()));
  QTUTIL_Connect(m_pButtonFile, SIGNAL(clicked()), this, SLOT(OnButtonSelectFileClicked()));
  // textEdited is emitted for user input but not for setText, so a handler can write another field
  // without starting that field's handler. With textChanged, the end and size handlers would call
  // each other.
  QTUTIL_Connect(m_pEditValue, SIGNAL(textEdited(QString)), this, SLOT(OnEditboxGenericValTextChanged(QString)));
  QTUTIL_Connect(m_pEditStart, SIGNAL(textEdited(QString)), this, SLOT(OnEditboxStartAddrTextChanged(QString)));
  QTUTIL_Connect(m_pEditEnd, SIGNAL(textEdited(QString)), this, SLOT(OnEditboxEndAddrTextChanged(QString)));
  QTUTIL_Connect(m_pEditSize, SIGNAL(textEdited(QString)), this, SLOT(OnEditboxNumBytesTextChanged(QString)));

  // The row heights must be fixed before this point, since the dialog's fixed height is taken from
  // the layout's minimum.
  setFixedSize(55 * fontMetrics().horizontalAdvance(QLatin1Char('0')), pVLayout->minimumSize().height());
  m_pEditValue->setFocus(Qt::OtherFocusReason);
  // UpdateMode touches the buttons, the label and the edits, so it can run only once all of them
  // exist.
  UpdateMode();
}

CMemDialog::~CMemDialog() {}

/*********************************************************************
 * Mode and value
 */
void CMemDialog::SetMode(int Mode) {
  // An unknown mode falls back to fill, which keeps m_Mode a valid index into _aMode.
  m_Mode = (Mode == CMEMDIALOG_MODE_LOAD || Mode == CMEMDIALOG_MODE_SAVE) ? Mode : CMEMDIALOG_MODE_FILL;
  if (m_Mode == CMEMDIALOG_MODE_FILL) {
    m_ValueText = QStringLiteral("0");
  } else {
    m_ValueText = m_Mode == CMEMDIALOG_MODE_SAVE ? m_pOwner->m_LastSaveFile : m_pOwner->m_LastLoadFile;
  }
  _SetFileName(m_ValueText);
}

void CMemDialog::_SetFileName(const QString& Text) {
  // The value is stored before SetNumBytes runs, because that call reaches UpdateMode, which would
  // otherwise judge the old name and could put it back into the edit field.
  m_ValueText = Text;
  m_pEditValue->setText(Text);
  if (m_Mode == CMEMDIALOG_MODE_LOAD) {
    int64_t Size = _RegularFileSize(Text);
    // Both -1 (no regular file) and an empty file become size 0 here; the OK button still tells
    // them apart.
    SetNumBytes(Size > 0 ? (uint64_t)Size : 0);
  }
  UpdateMode();
}

void CMemDialog::UpdateMode(void) {
  // The table rows must stay in the order of the CMEMDIALOG_MODE_* values 0, 1 and 2.
  const auto& m = _aMode[m_Mode];
  setWindowTitle(QString::fromLatin1(m.sTitle));
  setWindowIcon(QIcon(QString::fromLatin1(m.sIcon)));
  m_pButtonFile->setVisible(m_Mode != CMEMDIALOG_MODE_FILL);
  m_pButtonOK->setText(QString::fromLatin1(m.sOK));
  m_pButtonOK->setEnabled(m_Mode != CMEMDIALOG_MODE_LOAD || _RegularFileSize(m_ValueText) >= 0);
  m_pLabelFile->setText(QString::fromLatin1(m.sLabel));
  // When loading, the file determines the size, so end and size are locked and only the start
  // address can be moved.
  m_pEditEnd->setEnabled(m_Mode != CMEMDIALOG_MODE_LOAD);
  m_pEditSize->setEnabled(m_Mode != CMEMDIALOG_MODE_LOAD);
  // A field with the focus is left alone, as setText would move the cursor while the user types.
  if (!m_pEditValue->hasFocus() && m_pEditValue->text() != m_ValueText) {
    m_pEditValue->setText(m_ValueText);
  }
  m_pEditValue->setToolTip(m_ValueText);
}

// Editing the name after the save dialog makes this false, so an overwrite question answered for
// one name does not count for another.
bool CMemDialog::IsChosenName(void) const {
  return !m_ChosenName.isEmpty() && m_ChosenName == m_ValueText;
}

/*********************************************************************
 * Fields
 */
void CMemDialog::SetStartAddr(uint64_t Addr) {
  m_pEditStart->setText(_Hex8(Addr));
  // setText does not trigger the handler, so it is called by hand to bring the end address up to
  // date.
  OnEditboxStartAddrTextChanged(m_pEditStart->text());
}

void CMemDialog::SetNumBytes(uint64_t NumBytes) {
  char ac[24];
  UTIL_Snprintf(ac, sizeof(ac), "%llX", (unsigned long long)NumBytes);  /* upper case, as every hexadecimal text of the kit */
  m_pEditSize->setText(QString::fromLatin1(ac));
  OnEditboxNumBytesTextChanged(m_pEditSize->text());
}

uint64_t CMemDialog::GetStartAddr(void) const {
  return _FieldValue(m_pEditStart);
}

uint64_t CMemDialog::GetEndAddr(void) const {
  return _FieldValue(m_pEditEnd);
}

uint64_t CMemDialog::GetNumBytes(void) const {
  return _FieldValue(m_pEditSize);
}

/* End = start + size - 1 when that fits 64 bits; empty for size 0. */
void CMemDialog::OnEditboxStartAddrTextChanged(const QString&) {
  uint64_t Start = GetStartAddr();
  uint64_t Size = GetNumBytes();
  // Size 0 is tested first because Size - 1 would wrap. The second test compares without
  // overflowing: start 1000 and size 20 (hexadecimal) give end 0000101F, while a start of
  // UINT64_MAX accepts size 1 but not size 2.
  if (Size == 0 || Size - 1 > UINT64_MAX - Start) {
    m_pEditEnd->clear();
  } else {
    m_pEditEnd->setText(_Hex8(Start + Size - 1));
  }
  UpdateMode();
}

void CMemDialog::OnEditboxNumBytesTextChanged(const QString& Text) {
  // With size 0 the end shows the start address; the start handler would blank it instead.
  if (GetNumBytes() == 0) {
    m_pEditEnd->setText(_Hex8(GetStartAddr()));
    UpdateMode();
  } else {
    // The start handler ignores its argument and reads the fields, so passing the size text is
    // harmless.
    OnEditboxStartAddrTextChanged(Text);
  }
}

void CMemDialog::OnEditboxEndAddrTextChanged(const QString&) {
  uint64_t Start = GetStartAddr();
  uint64_t End = GetEndAddr();
  // The end is inclusive: start 1000 and end 10FF give size 00000100, and equal addresses give 1.
  // An end below the start has no size, so the field is emptied.
  if (End < Start) {
    m_pEditSize->clear();
  } else {
    m_pEditSize->setText(_Hex8(End - Start + 1));
  }
  UpdateMode();
}

void CMemDialog::OnEditboxGenericValTextChanged(const QString& Text) {
  m_ValueText = Text;
  UpdateMode();
}

/*********************************************************************
 * Buttons
 */
void CMemDialog::OnButtonSelectFileClicked(void) {
  char acPath[CMEMDIALOG_PATH_SIZE];
  // This array must outlive the dialog call, which receives a pointer into it.
  QByteArray Start = QFile::encodeName(m_ValueText);
  if (m_Mode == CMEMDIALOG_MODE_LOAD) {
    int r = QTUTIL_GetOpenFileName(this, acPath, sizeof(acPath), "Load Memory Data from...", Start.constData(),
                                   CMEMDIALOG_LOAD_FILTER, nullptr, 0);
    m_pEditValue->setFocus(Qt::OtherFocusReason);
    if (r == 0) {
      _SetFileName(QFile::decodeName(acPath));
    }
  } else if (m_Mode == CMEMDIALOG_MODE_SAVE) {
    int r = QTUTIL_GetSaveFileName(this, acPath, sizeof(acPath), "Save Memory Data to...", Start.constData(),
                                   CMEMDIALOG_SAVE_FILTER, nullptr, 0);
    if (r == 0) {
      // The name is recorded only when the save dialog returns 0; after any other result, both the
      // value and the earlier choice stay.
      m_ChosenName = QFile::decodeName(acPath);
      _SetFileName(m_ChosenName);
    }
  }
}

void CMemDialog::OnButtonLoadSaveClicked(void) {
  // Names are remembered in the owner only on confirmation, so cancelling leaves the next proposal
  // unchanged. An empty save name does not replace the last one.
  if (m_Mode == CMEMDIALOG_MODE_SAVE && !m_ValueText.isEmpty()) {
    m_pOwner->m_LastSaveFile = m_ValueText;
  } else if (m_Mode == CMEMDIALOG_MODE_LOAD && _RegularFileSize(m_ValueText) >= 0) {
    m_pOwner->m_LastLoadFile = m_ValueText;
  }
  accept();
}

void CMemDialog::OnButtonCancelClicked(void) {
  done(0);
}

void CMemDialog::showEvent(QShowEvent* pEvent) {
  // The owner may be a child widget, so the dialog is centred on its top-level window.
  QWidget* pParent = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (pParent != nullptr) {
    QRect r = pParent->frameGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  // The proposed value is selected at each show, so typing replaces it at once.
  m_pEditValue->selectAll();
  QDialog::showEvent(pEvent);
}
