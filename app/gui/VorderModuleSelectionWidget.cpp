/*
 * The gang-module selection box. Module i (from 0) sits at row
 * 1 + i % rows, column i / rows; "Info" at row 0, column 0; "All", "None"
 * and "Invert" in columns 0 to 2 of the row below the last module row.
 * Every change the user makes emits SignalSelectionUpdate, SetSelection
 * (the dialog's own load) does not.
 */
#include "VorderModuleSelectionWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSignalMapper>

#include "DIALOG_CustMsgBox.h"
#include "QTUTIL.h"

namespace {

// A checkable group box that holds one check box per module in a grid, with three buttons that
// change all boxes together. The check boxes themselves hold the selection; GetSelection and
// SetSelection only copy it to and from a byte array of the caller. User clicks on a box and the
// three buttons both end in SignalSelectionUpdate, which tells the owner to read the selection
// again.
const char kTitle[] = "Vorder module selection";
const char kInfo[] =
    "Gang programmers with several modules can program several targets at once.\n"
    "The modules checked here are those that receive the configuration and the "
    "data file when the files are downloaded to the programmer; the others keep "
    "what they hold.";

}  // namespace

VorderModuleSelectionWidget::VorderModuleSelectionWidget(QWidget* pParent, uint32_t NumModules,
                                                         uint32_t NumRowsPerCol)
    : QGroupBox(pParent), m_NumModules(NumModules), m_papBox(new QCheckBox*[NumModules]) {
  // Rows is never 0, as it divides below. With 24 modules and 8 rows, i = 9 lands in row 2, column
  // 1, and the buttons go to row 9.
  const uint32_t Rows = NumRowsPerCol != 0 ? NumRowsPerCol : (NumModules != 0 ? NumModules : 1);
  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->setSpacing(0);
  m_pBtnInfo = QTUTIL_CreateFixedButton(this, "Info", this, SLOT(_SlotOnBtnModuleInfo()));
  pGrid->addWidget(m_pBtnInfo, 0, 0);
  for (uint32_t i = 0; i < NumModules; ++i) {
    char ac[32];
    snprintf(ac, sizeof(ac), "Module %u", i + 1);
    // clicked() comes from the user only, not from setChecked(), which is why SetSelection stays
    // silent.
    m_papBox[i] = QTUTIL_CreateCheckBox(this, ac, SIGNAL(clicked(bool)), this, SIGNAL(SignalSelectionUpdate()));
    pGrid->addWidget(m_papBox[i], (int)(1 + i % Rows), (int)(i / Rows));
  }
  QSignalMapper* pMapper = new QSignalMapper(this);
  // The order must match VORDER_SEL_ALL, VORDER_SEL_NONE and VORDER_SEL_INVERT, since the index is
  // what the mapper delivers as Action.
  static const char* const s_asBtn[] = {"All", "None", "Invert"};
  const int Row = (int)(NumModules < Rows ? NumModules : Rows) + 1;
  for (int i = 0; i < 3; ++i) {
    QPushButton* pBtn = QTUTIL_CreateFixedButton(this, s_asBtn[i], pMapper, SLOT(map()));
    pMapper->setMapping(pBtn, i);
    pGrid->addWidget(pBtn, Row, i);
  }
  connect(pMapper, &QSignalMapper::mappedInt, this, &VorderModuleSelectionWidget::_SlotOnSelectBtn);
  // A checkable group box starts checked; unchecking it disables the children but leaves their
  // check marks, so GetSelection still returns them.
  setCheckable(true);
  setTitle(QString::fromLatin1(kTitle));
}

// Frees the pointer array only; the boxes are deleted by Qt as children of this widget.
VorderModuleSelectionWidget::~VorderModuleSelectionWidget() { delete[] m_papBox; }

void VorderModuleSelectionWidget::GetSelection(uint8_t* pSel) const {
  for (uint32_t i = 0; i < m_NumModules; ++i) {
    pSel[i] = m_papBox[i]->isChecked() ? 1 : 0;
  }
}

void VorderModuleSelectionWidget::SetSelection(const uint8_t* pSel) {
  for (uint32_t i = 0; i < m_NumModules; ++i) {
    m_papBox[i]->setChecked(pSel[i] != 0);
  }
}

// Any Action other than all or none inverts: 1, 0, 1 becomes 0, 1, 0. setChecked() raises no
// clicked(), so the owner gets one signal for the whole change instead of one per module.
void VorderModuleSelectionWidget::_SlotOnSelectBtn(int Action) {
  for (uint32_t i = 0; i < m_NumModules; ++i) {
    QCheckBox* p = m_papBox[i];
    p->setChecked(Action == VORDER_SEL_ALL ? true : Action == VORDER_SEL_NONE ? false : !p->isChecked());
  }
  emit SignalSelectionUpdate();
}

void VorderModuleSelectionWidget::_SlotOnBtnModuleInfo(void) {
  // Zeroed so that the fields not set below are 0. It lives on the stack, which suffices because
  // exec() returns only after the box has closed.
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = kTitle;
  Para.sText = kInfo;
  Para.sBtn0 = "O.K.";
  Para.Icon = CUSTMSGBOX_ICON_INFORMATION;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &Para);  /* deletes itself when it closes */
  pBox->exec();
}
