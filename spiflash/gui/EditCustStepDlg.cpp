/*
 * The custom-step editor: action box, the two value controls of the
 * chosen action, comment; the byte-stream field's messages.
 */
#include "EditCustStepDlg.h"

#include <cstring>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "CUSTMSGBOX.h"
#include "CustComboBox.h"
#include "CustLineEdit.h"
#include "PRINTF.h"
#include "PROJDLG_SPI.h"
#include "ProjDlgBase.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

// Edits one step through two parameter groups, each with a hexadecimal field, a spin box and a
// byte-stream field, of which the kind of the chosen action's parameter shows at most one. The
// action slot sets Kind and visibility, and _ShowValues then fills the controls by that Kind, so
// the slot has to run first. OK reads them back by the same Kind into a copy of the step and
// assigns it to the caller's record only when everything has parsed.
const SPI_STEP_PARAM* _Param(const SPI_STEP_ACTION* pAct, int i) { return pAct != nullptr ? &pAct->aParam[i] : nullptr; }

// QSpinBox works with int, so larger limits are cut: 0xFFFFFFFF becomes 0x7FFFFFFF instead of
// turning negative.
int _SpinMax(uint32_t Max) { return Max > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)Max; }

}  // namespace

EditCustStepDlg::EditCustStepDlg(QWidget* pParent, const char* sTitle, SPI_STEP* pStep)
    : QDialog(pParent), m_pStep(pStep) {
  hide();
  QLabel* pActionLabel = QTUTIL_CreateLabel(this, "Action Type");
  QLabel* pCommentLabel = QTUTIL_CreateLabel(this, "Comment");
  m_pAction = new CustComboBox(this);
  // Items are added in table order, so a row number equals the action number; the selection below
  // and the OK slot both rely on this.
  for (int i = 0; i < SPI_GetNumStepActions(); ++i) {
    m_pAction->AddItem(SPI_GetStepAction((uint32_t)i)->sName, i);
  }
  int WidthW8 = (int)QTUTIL_GetTextWidth(this, "WWWWWWWW");
  for (PARA& p : m_aPara) {
    p.pName = QTUTIL_CreateLabel(this, "");
    p.pUnit = QTUTIL_CreateLabel(this, "");
    p.pHex = QTUTIL_CreateHexEdit(this, this, SLOT(_SlotCustStepDlg_OnLEditPara()));
    p.pHex->setText(QStringLiteral("0"));
    p.pHex->setFixedWidth(WidthW8);
    p.pSpin = QTUTIL_CreateSpinBox(this, 0, 0x7FFFFFFF, nullptr, nullptr);
    p.pSpin->setMinimumWidth(50);
    p.pBytes = new QLineEdit(this);
    p.pBytes->setFixedWidth(WidthW8);
    p.Kind = 0;
  }
  m_pComment = new QLineEdit(this);
  // One less than the record's array, leaving room for the terminating zero.
  m_pComment->setMaxLength(SPI_STEP_COMMENT_SIZE - 1);
  QDialogButtonBox* pBox = new QDialogButtonBox(this);
  QPushButton* pOK = pBox->addButton(QDialogButtonBox::Ok);
  QPushButton* pCancel = pBox->addButton(QDialogButtonBox::Cancel);
  QTUTIL_Connect(pOK, SIGNAL(released()), this, SLOT(_SlotCustStepDlg_OnBtnOK()));
  QTUTIL_Connect(pCancel, SIGNAL(released()), this, SLOT(reject()));

  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);
  pGrid->addWidget(pActionLabel, 0, 0);
  pGrid->addWidget(m_aPara[0].pName, 0, 1);
  pGrid->addWidget(m_aPara[1].pName, 0, 3);
  pGrid->addWidget(m_pAction, 1, 0);
  // The three value controls of a parameter share one grid cell, since no more than one is
  // visible. Parameter 0 uses column 1 with its unit in column 2, parameter 1 columns 3 and 4.
  for (int i = 0; i < 2; ++i) {
    pGrid->addWidget(m_aPara[i].pBytes, 1, 1 + 2 * i);
    pGrid->addWidget(m_aPara[i].pHex, 1, 1 + 2 * i);
    pGrid->addWidget(m_aPara[i].pSpin, 1, 1 + 2 * i);
    pGrid->addWidget(m_aPara[i].pUnit, 1, 2 + 2 * i);
  }
  pGrid->addWidget(pCommentLabel, 2, 0, 1, 5);
  pGrid->addWidget(m_pComment, 3, 0, 1, 5);
  pGrid->addWidget(pBox, 4, 0, 1, 5);
  pGrid->setSizeConstraint(QLayout::SetFixedSize);
  setLayout(pGrid);

  setWindowTitle(QString::fromLatin1(sTitle != nullptr ? sTitle : ""));
  char acComment[SPI_STEP_COMMENT_SIZE];
  UTIL_CopyString(acComment, m_pStep->acComment, sizeof(acComment));  /* terminated whatever the record holds */
  m_pComment->setText(QString::fromLatin1(acComment));
  // A number beyond the table must not reach the box as a row. Action 0 gets no call, which relies
  // on the box standing on its first row already.
  if (m_pStep->Action >= (uint32_t)SPI_GetNumStepActions()) {
    m_pAction->setCurrentIndex(-1);  /* no current action: see the header */
  } else if (m_pStep->Action != 0) {
    m_pAction->setCurrentIndex((int)m_pStep->Action);
  }
  // Called by hand before the signal is connected, so it runs once here. It has to precede
  // _ShowValues because it sets each Kind and writes default values that would otherwise replace
  // those of the step.
  _SlotCustStepDlg_OnComBox();
  QTUTIL_Connect(m_pAction, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotCustStepDlg_OnComBox()));
  _ShowValues();
  setFixedSize(sizeHint());
  QTUTIL_RemoveHelpButton(this);
  setModal(true);
  show();
}

/* The step's values in the controls of its action. */
void EditCustStepDlg::_ShowValues(void) {
  // Kind decides which control receives the value, so both groups must have been set up for the
  // current action.
  const uint32_t aValue[2] = {m_pStep->Value0, m_pStep->Value1};
  for (int i = 0; i < 2; ++i) {
    PARA& p = m_aPara[i];
    char ac[256];
    switch (p.Kind) {
    case PROJDLG_PARAM_HEX:
      PRINTF_Snprintf(ac, sizeof(ac), "%.8X", aValue[i]);
      p.pHex->setText(QString::fromLatin1(ac));
      break;
    case PROJDLG_PARAM_BYTESTREAM:
      // The bytes come from abData and their count from Value0, whichever of the two parameters is
      // the byte stream.
      PROJDLG_FormatByteStream(m_pStep->abData, m_pStep->Value0, ac, sizeof(ac));
      p.pBytes->setText(QString::fromLatin1(ac));
      break;
    case PROJDLG_PARAM_DECIMAL:
      // Cut to the int range before the cast: 0x80000000 is shown as 0x7FFFFFFF. The spin box then
      // also holds it within the range set for the action.
      p.pSpin->setValue((int)(aValue[i] > 0x7FFFFFFFu ? 0x7FFFFFFFu : aValue[i]));
      break;
    default:
      if (m_pAction->currentIndex() < 0) {  /* no action: the raw numbers, read-only */
        PRINTF_Snprintf(ac, sizeof(ac), "%.8X", aValue[i]);
        p.pHex->setText(QString::fromLatin1(ac));
      }
      break;
    }
  }
}

// Adapts both groups to the current row. On a change of action the byte-stream field restarts at
// "00" and the spin box at its minimum, while the hexadecimal field keeps its text.
void EditCustStepDlg::_SlotCustStepDlg_OnComBox() {
  int Row = m_pAction->currentIndex();
  const SPI_STEP_ACTION* pAct = Row >= 0 ? SPI_GetStepAction((uint32_t)Row) : nullptr;
  for (int i = 0; i < 2; ++i) {
    PARA& p = m_aPara[i];
    const SPI_STEP_PARAM* pPar = _Param(pAct, i);
    p.Kind = PROJDLG_GetParamKind(pPar);
    // Undoes the read-only state left by an earlier run without an action.
    p.pHex->setReadOnly(false);
    // Without an action the descriptor is null, so this branch must leave the pass before pPar is
    // read further down.
    if (pAct == nullptr) {
      p.pName->setText(i == 0 ? QStringLiteral("Value0") : QStringLiteral("Value1"));
      p.pUnit->setText(QStringLiteral("Hex"));
      p.pName->show();
      p.pUnit->show();
      p.pHex->setReadOnly(true);
      p.pHex->show();
      p.pBytes->hide();
      p.pSpin->hide();
      continue;
    }
    if (p.Kind == PROJDLG_PARAM_UNUSED) {
      p.pName->hide();
      p.pUnit->hide();
      p.pHex->hide();
      p.pBytes->hide();
      p.pSpin->hide();
      continue;
    }
    p.pName->setText(QString::fromLatin1(pPar->sName));
    p.pUnit->setText(QString::fromLatin1(pPar->sUnit != nullptr ? pPar->sUnit : ""));
    p.pName->show();
    p.pUnit->show();
    p.pHex->setVisible(p.Kind == PROJDLG_PARAM_HEX);
    p.pBytes->setVisible(p.Kind == PROJDLG_PARAM_BYTESTREAM);
    p.pSpin->setVisible(p.Kind == PROJDLG_PARAM_DECIMAL);
    if (p.Kind == PROJDLG_PARAM_BYTESTREAM) {
      p.pBytes->setText(QStringLiteral("00"));
    } else if (p.Kind == PROJDLG_PARAM_DECIMAL) {
      // The range goes first, because QSpinBox forces a new value into the range it has at that
      // moment.
      p.pSpin->setRange(_SpinMax(pPar->Min), _SpinMax(pPar->Max));
      p.pSpin->setValue(_SpinMax(pPar->Min));
    }
  }
}

void EditCustStepDlg::_SlotCustStepDlg_OnLEditPara() {
  // The slot is connected to both hexadecimal fields and does not learn which one sent the signal,
  // so it handles both.
  for (PARA& p : m_aPara) {
    QTUTIL_GetLineEditValue(p.pHex, nullptr);  /* an emptied field shows "0" again */
  }
}

void EditCustStepDlg::_SlotCustStepDlg_OnBtnOK() {
  int Row = m_pAction->currentIndex();
  if (Row < 0) {
    accept();  /* no action chosen: the step stays as it is */
    return;
  }
  // All edits go into this copy. If the second parameter fails to parse, what the first one
  // already stored is dropped with it.
  SPI_STEP New = *m_pStep;
  New.Action = (uint32_t)Row;
  uint32_t* apValue[2] = {&New.Value0, &New.Value1};
  for (int i = 0; i < 2; ++i) {
    PARA& p = m_aPara[i];
    if (p.Kind == PROJDLG_PARAM_HEX) {
      // The text is cut to a fixed length before conversion. The parsed value is signed, and the
      // cast back keeps its bits: -1 is stored as 0xFFFFFFFF.
      QByteArray b = p.pHex->text().left(PROJDLG_BYTESTREAM_MAX_INPUT).toLatin1();
      const char* s = b.constData();
      int32_t v = 0;
      (void)UTIL_ParseHex(&s, &v);
      *apValue[i] = (uint32_t)v;
    } else if (p.Kind == PROJDLG_PARAM_DECIMAL) {
      *apValue[i] = (uint32_t)p.pSpin->value();
    } else if (p.Kind == PROJDLG_PARAM_BYTESTREAM) {
      QByteArray b = p.pBytes->text().left(PROJDLG_BYTESTREAM_MAX_INPUT).toLatin1();
      const char* sError = nullptr;
      if (PROJDLG_ParseByteStream(b.constData(), New.abData, &sError) != 0) {
        CUSTMSGBOX_PARA Para;
        // Cleared first, so fields not set below are zero rather than stack contents.
        std::memset(&Para, 0, sizeof(Para));
        Para.sTitle = "Custom step value - Error";
        Para.sText = sError;
        Para.sBtn0 = "O.K.";
        Para.Icon = CUSTMSGBOX_ICON_WARNING;
        GUI_ExecCustMsgBox(this, &Para);
        return;  /* the editor stays open, the record untouched */
      }
      *apValue[i] = 0;
    }
  }
  QTUTIL_QStringToLatin1(New.acComment, m_pComment->text(), SPI_STEP_COMMENT_SIZE);
  // Runs on the finished copy, after action, values and comment are in place, so the caller's
  // record receives only the mended step.
  PROJDLG_MendStep(&New);
  *m_pStep = New;
  accept();
}
