/*
 * The step tables of the project settings dialog (init and exit steps,
 * the quad-enable sequence on the Flash page): their pages, the table
 * fill and the table actions with the step editor and the clipboard.
 */
#include <cstring>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "CustTableWidget.h"
#include "EditCustStepDlg.h"
#include "PRINTF.h"
#include "PROJDLG_SPI.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

// Turns step arrays into five-column tables and carries the table actions back into the dialog's
// working copy. Each slot hands its array, the address of its count and its table to
// _OnStepTableAction, which changes the array, refills the table from it and updates the Apply
// state. The arrays in m_Working hold the data; the cells are only text made from them and are not
// read back here, so a change to an array has to be followed by a fill. Filling from
// _UpdateStepTables waits until m_Shown is set.
const QTUTIL_COLUMN _aStepColumn[] = {{"#", Qt::AlignCenter},
                                      {"Action", Qt::AlignLeft},
                                      {"Value0", Qt::AlignLeft},
                                      {"Value1", Qt::AlignLeft},
                                      {"Comment", Qt::AlignLeft}};

CustTableWidget* _CreateStepTable(QWidget* pParent) {
  // The 5 is the number of entries in _aStepColumn. Their order is also the column index that
  // PROJDLG_FillStepTable writes to, so the two must change together.
  CustTableWidget* p = new CustTableWidget(pParent, _aStepColumn, 5);
  p->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return p;
}

/* The editor on a copy; true when it was accepted (the copy holds the step). */
bool _EditStep(QWidget* pParent, const char* sTitle, SPI_STEP* pStep) {
  EditCustStepDlg* p = new EditCustStepDlg(pParent, sTitle, pStep);
  bool Accepted = p->exec() == QDialog::Accepted;
  delete p;
  return Accepted;
}

}  // namespace

void PROJDLG_FillStepTable(const SPI_STEP* paStep, uint32_t NumSteps, CustTableWidget* pTable) {
  if (pTable == nullptr) {
    return;
  }
  // A larger count is cut to SPI_MAX_STEPS, so the loop below stays within an array of that size.
  NumSteps = NumSteps > SPI_MAX_STEPS ? SPI_MAX_STEPS : NumSteps;
  // Read before the rows are cleared, because the rebuild drops the selection that SelectRow puts
  // back at the end.
  int Row = pTable->GetCurrentRow();
  pTable->BeginBatch();
  pTable->ClearRows();
  pTable->SetRowCount((int)NumSteps);
  // With a null array the rows are still made, as their number was set above, but they stay empty.
  for (uint32_t i = 0; i < NumSteps && paStep != nullptr; ++i) {
    char acNum[16];
    char acAction[PROJDLG_CELL_SIZE];
    char acValue0[PROJDLG_CELL_SIZE];
    char acValue1[PROJDLG_CELL_SIZE];
    char acComment[SPI_STEP_COMMENT_SIZE];
    // Rows are numbered from 0, the same index that the table actions use for the array.
    PRINTF_Snprintf(acNum, sizeof(acNum), "%d", (int)i);
    PROJDLG_FormatStepCells(&paStep[i], acAction, acValue0, acValue1);
    UTIL_CopyString(acComment, paStep[i].acComment, sizeof(acComment));
    pTable->SetItemText((int)i, 0, acNum);
    pTable->SetItemText((int)i, 1, acAction);
    pTable->SetItemText((int)i, 2, acValue0);
    pTable->SetItemText((int)i, 3, acValue1);
    pTable->SetItemText((int)i, 4, acComment);
  }
  pTable->EndBatch();
  pTable->SelectRow(Row);
}

QWidget* ProjSettingsDialog::_CreateStepsPage(const char* sText, CustTableWidget** ppTable) {
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(nullptr);
  pGrid->setAlignment(Qt::Alignment());  /* the table takes the page */
  QWidget* pPage = PROJDLG_CreatePageWidget(this, pGrid);
  QLabel* pLabel = QTUTIL_CreateLabel(pPage, sText);
  // Fixed to the size of its text, so that spare room goes to the table below it.
  pLabel->setFixedSize(pLabel->sizeHint());
  *ppTable = _CreateStepTable(pPage);
  pGrid->addWidget(pLabel, 0, 0);
  pGrid->addWidget(*ppTable, 1, 0);
  return pPage;
}

/* The Flash page holds the quad-enable sequence; the flash parameters
 * around it are edited on the same page. */
QWidget* ProjSettingsDialog::_CreateFlashPage(void) {
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(nullptr);
  QWidget* pPage = PROJDLG_CreatePageWidget(this, pGrid);
  QGridLayout* pQuad = PROJDLG_CreateGridLayout(nullptr);
  QGroupBox* pGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Quad Mode Settings", pQuad, 0, nullptr, nullptr);
  pGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_pQuadEnableTbl = _CreateStepTable(pGroup);
  // SIGNAL and SLOT turn the signatures into strings, so a slot that is renamed or gets other
  // parameters fails at run time and not when compiling.
  QTUTIL_Connect(m_pQuadEnableTbl, SIGNAL(SignalAction(int,int)), this,
                 SLOT(_SlotFLASH_OnBtnQuadModeEnableTbl(int,int)));
  pQuad->addWidget(m_pQuadEnableTbl, 0, 0);
  pGrid->addWidget(pGroup, 0, 0);
  return pPage;
}

void ProjSettingsDialog::_UpdateFlashPage(void) {
  if (m_Shown) {
    UpdateApplyState();
  }
}

// Pages without a step table give nullptr, so the caller has to test the result.
CustTableWidget* ProjSettingsDialog::GetStepTable(int Page) const {
  switch (Page) {
  case SPIDLG_PAGE_INIT_STEPS: return m_pInitStepsTbl;
  case SPIDLG_PAGE_EXIT_STEPS: return m_pExitStepsTbl;
  case SPIDLG_PAGE_FLASH: return m_pQuadEnableTbl;
  default: return nullptr;
  }
}

void ProjSettingsDialog::_UpdateStepTables(void) {
  if (!m_Shown) {
    return;  /* the controls are still being made, or the copy has not come */
  }
  SPI_PROJ_CPU& c = m_Working.Data.Cpu;
  PROJDLG_FillStepTable(c.InitSteps, c.NumInitSteps, m_pInitStepsTbl);
  PROJDLG_FillStepTable(c.ExitSteps, c.NumExitSteps, m_pExitStepsTbl);
  UpdateApplyState();
}

// Index is the table row and Action a CUSTTBL_ACTION_ code. The count goes by address, because
// adding, inserting, pasting and deleting change it.
void ProjSettingsDialog::_SlotSETUP_OnBtnInitStepsTbl(int Index, int Action) {
  SPI_PROJ_CPU& c = m_Working.Data.Cpu;
  _OnStepTableAction(c.InitSteps, &c.NumInitSteps, SPI_MAX_STEPS, m_pInitStepsTbl, Index, Action);
}

void ProjSettingsDialog::_SlotSETUP_OnBtnExitStepsTbl(int Index, int Action) {
  SPI_PROJ_CPU& c = m_Working.Data.Cpu;
  _OnStepTableAction(c.ExitSteps, &c.NumExitSteps, SPI_MAX_STEPS, m_pExitStepsTbl, Index, Action);
}

void ProjSettingsDialog::_SlotFLASH_OnBtnQuadModeEnableTbl(int Index, int Action) {
  SPI_FLASH_PARAMS& f = m_Working.Data.Flash;
  _OnStepTableAction(f.QuadEnableInitSteps, &f.NumQuadEnableInitSteps, SPI_MAX_STEPS, m_pQuadEnableTbl, Index, Action);
}

void ProjSettingsDialog::_OnStepTableAction(SPI_STEP* paStep, uint32_t* pNumSteps, uint32_t MaxSteps,
                                            CustTableWidget* pTable, int Row, int Action) {
  // The limited count is also stored, so the helpers that take pNumSteps start from a number that
  // fits the array.
  uint32_t n = *pNumSteps > MaxSteps ? MaxSteps : *pNumSteps;
  *pNumSteps = n;
  // An insert needs a free place and an existing row: with n = 3, rows 0 to 2 pass, while -1 and 3
  // do not. An empty list therefore gets its first step through Add only.
  bool CanInsert = n < MaxSteps && Row >= 0 && (uint32_t)Row < n;
  SPI_STEP Step;
  std::memset(&Step, 0, sizeof(Step));
  // -1 keeps the row that PROJDLG_FillStepTable selects again; only a move sets another one.
  int Select = -1;
  switch (Action) {
  case CUSTTBL_ACTION_ADD:
    // The room is tested first, so a full list opens no editor.
    if (n < MaxSteps && _EditStep(this, "Add custom CPU step", &Step)) {
      paStep[n] = Step;
      *pNumSteps = n + 1;
    }
    break;
  case CUSTTBL_ACTION_INSERT:
    /* no editor for an insert that cannot happen */
    if (CanInsert && _EditStep(this, "Insert custom CPU step", &Step)) {
      (void)PROJDLG_InsertStep(paStep, pNumSteps, MaxSteps, Row, &Step);
    }
    break;
  case CUSTTBL_ACTION_DELETE: (void)PROJDLG_DeleteStep(paStep, pNumSteps, Row); break;
  // The editor gets the copy in Step, so a cancelled edit leaves the array as it was.
  case CUSTTBL_ACTION_EDIT:
    (void)PROJDLG_GetStep(paStep, n, Row, &Step);
    if (_EditStep(this, "Edit custom CPU step", &Step) && Row >= 0 && (uint32_t)Row < n) {
      paStep[Row] = Step;
    }
    break;
  case CUSTTBL_ACTION_MOVE_UP:
  case CUSTTBL_ACTION_MOVE_DOWN:
    // The result is the row to select afterwards, so that repeated moves keep acting on the same
    // step.
    Select = PROJDLG_MoveStep(paStep, n, Row, Action == CUSTTBL_ACTION_MOVE_UP ? 1 : 0);
    break;
  case CUSTTBL_ACTION_COPY:
    if (PROJDLG_GetStep(paStep, n, Row, &Step) == 0) {
      QTUTIL_SetClipboardData(&Step, sizeof(Step), PROJDLG_STEP_CLIPBOARD_FORMAT);
    }
    break;
  case CUSTTBL_ACTION_PASTE:
    if (CanInsert && QTUTIL_GetClipboardRecord(PROJDLG_STEP_CLIPBOARD_FORMAT, &Step, (int)sizeof(Step)) == 0) {
      PROJDLG_MendStep(&Step);  /* the bytes may come from another program */
      (void)PROJDLG_InsertStep(paStep, pNumSteps, MaxSteps, Row, &Step);
    }
    break;
  default: break;
  }
  PROJDLG_FillStepTable(paStep, *pNumSteps, pTable);
  // Has to follow the fill, which selects the old row number. For a step moved from row 3 to row 2
  // the fill selects row 3, now its former neighbour, and this puts the selection on row 2.
  if (Select >= 0) {
    pTable->SelectRow(Select);
  }
  UpdateApplyState();
}
