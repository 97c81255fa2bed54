/*
 * CustStepsTbl: the rows of the steps and the table actions on the
 * owner's array. Every action ends with the rows rebuilt and SigAction.
 * A dialog opens only when its result can be stored: a full list, or an
 * insert or edit without a valid row, opens none.
 */
#include "CustStepsTbl.h"

#include <string.h>

#include <QSizePolicy>
#include <utility>

#include "EditCPUCustStepDlg.h"
#include "INITSTEP.h"
#include "INITSTEP_RUN.h"
#include "PRINTF.h"

// Shows the owner's step array as table rows and turns each table action into a change of that
// array in place. The widget keeps no copy of the steps: it works through the two pointers given
// to the constructor, so array and count must outlive it. The base's action signal arrives in one
// slot, which checks the row, works on a local step and stores it only when the editor or the
// clipboard delivered one.
static const QTUTIL_COLUMN _aColumn[] = {
    {"#", Qt::AlignCenter}, {"Action", Qt::AlignLeft}, {"Value0", Qt::AlignLeft}, {"Value1", Qt::AlignLeft},
    {"Comment", Qt::AlignLeft}};

CustStepsTbl::CustStepsTbl(QWidget* pParent, PROJ_STEP* paSteps, uint32_t* pNumSteps)
    : CustTableWidget(pParent, _aColumn, 5), m_paSteps(paSteps), m_pNumSteps(pNumSteps) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QTUTIL_Connect(this, SIGNAL(SignalAction(int,int)), this, SLOT(_SlotMCU_OnBtn(int,int)));
  Refresh();
}

uint32_t CustStepsTbl::_Count(void) const {
  // A count above PROJ_MAX_STEPS is limited for every use here but not written back; only add,
  // insert, paste and delete store a new count.
  return *m_pNumSteps > PROJ_MAX_STEPS ? PROJ_MAX_STEPS : *m_pNumSteps;
}

void CustStepsTbl::Refresh(void) {
  // Read before ClearRows takes the rows away, so that SelectRow below can put the selection back.
  int r = GetCurrentRow();
  ClearRows();
  uint32_t n = _Count();
  SetRowCount((int)n);
  BeginBatch();
  for (uint32_t i = 0; i < n; i++) {
    const PROJ_STEP& s = m_paSteps[i];
    // One buffer serves the number, the parameters and the comment; it has the comment's size
    // because the whole field is copied into it below.
    char ac[sizeof(s.Comment)];
    PRINTF_Snprintf(ac, sizeof(ac), "%u", i);
    SetItemText((int)i, 0, ac);
    const INITSTEP_ACTION* pAct = s.Action < (uint32_t)INITSTEP_GetNumActions() ? INITSTEP_GetAction(s.Action) : nullptr;
    if (pAct != nullptr) {
      SetItemText((int)i, 1, pAct->sName);
      INITSTEP_FormatParam(s.Value0, ac, sizeof(ac), &pAct->Para0);
      SetItemText((int)i, 2, ac);
      INITSTEP_FormatParam(s.Value1, ac, sizeof(ac), &pAct->Para1);
      SetItemText((int)i, 3, ac);
    } else {
      SetItemText((int)i, 1, "<invalid action>");
      SetItemText((int)i, 2, "");
      SetItemText((int)i, 3, "");
    }
    // The field is copied with its full size and then terminated, as the stored comment may fill
    // it without a NUL.
    memcpy(ac, s.Comment, sizeof(ac));
    ac[sizeof(ac) - 1] = 0;
    SetItemText((int)i, 4, ac);
  }
  EndBatch();
  SelectRow(r);
}

bool CustStepsTbl::_RunEditor(const char* sTitle, PROJ_STEP* pStep) {
  EditCPUCustStepDlg* pDlg = new EditCPUCustStepDlg(this, sTitle, pStep);
  bool Accepted = pDlg->exec() == QDialog::Accepted;
  delete pDlg;
  return Accepted;
}

/* Before row Index (the following steps move down); nothing for a full
 * list or a row that is not there. */
void CustStepsTbl::_Insert(int Index, const PROJ_STEP& Step) {
  uint32_t n = _Count();
  if (n >= PROJ_MAX_STEPS || Index < 0 || (uint32_t)Index >= n) {
    return;
  }
  // With 5 steps and Index 2, steps 2..4 move to 3..5. The ranges overlap, hence memmove; slot 5
  // exists because a full list returned above.
  memmove(&m_paSteps[Index + 1], &m_paSteps[Index], (size_t)(n - (uint32_t)Index) * sizeof(PROJ_STEP));
  m_paSteps[Index] = Step;
  *m_pNumSteps = n + 1;
}

void CustStepsTbl::_SlotMCU_OnBtn(int Index, int Action) {
  uint32_t n = _Count();
  bool Valid = Index >= 0 && (uint32_t)Index < n;
  bool CanInsert = Valid && n < PROJ_MAX_STEPS;
  PROJ_STEP Step;
  // A new step starts as action 0 with zero values and an empty comment.
  memset(&Step, 0, sizeof(Step));
  switch (Action) {
    case CUSTTBL_ACTION_ADD:
      if (n < PROJ_MAX_STEPS && _RunEditor("Add custom CPU step", &Step)) {
        m_paSteps[n] = Step;
        *m_pNumSteps = n + 1;
      }
      break;
    case CUSTTBL_ACTION_INSERT:
      if (CanInsert && _RunEditor("Insert custom CPU step", &Step)) {
        _Insert(Index, Step);
      }
      break;
    case CUSTTBL_ACTION_DELETE:
      if (Valid) {
        // With 5 steps and Index 2, 5 - 2 - 1 = 2 records move down and slot 4 is cleared. For the
        // last row the length is 0.
        memmove(&m_paSteps[Index], &m_paSteps[Index + 1], (size_t)(n - (uint32_t)Index - 1) * sizeof(PROJ_STEP));
        memset(&m_paSteps[n - 1], 0, sizeof(PROJ_STEP));
        *m_pNumSteps = n - 1;
      }
      break;
    case CUSTTBL_ACTION_EDIT:
      if (Valid) {
        Step = m_paSteps[Index];
        if (_RunEditor("Edit custom CPU step", &Step)) {
          m_paSteps[Index] = Step;
        }
      }
      break;
    case CUSTTBL_ACTION_MOVE_UP:
      if (Valid && Index > 0) {
        std::swap(m_paSteps[Index], m_paSteps[Index - 1]);
        // Selected before Refresh, which reads the current row and restores it, so the selection
        // follows the moved step.
        SelectRow(Index - 1);
      }
      break;
    case CUSTTBL_ACTION_MOVE_DOWN:
      if (Valid && (uint32_t)Index + 1 < n) {
        std::swap(m_paSteps[Index], m_paSteps[Index + 1]);
        SelectRow(Index + 1);
      }
      break;
    case CUSTTBL_ACTION_COPY:
      if (Valid) {
        Step = m_paSteps[Index];
      }
      QTUTIL_SetClipboardData(&Step, sizeof(Step), CUSTSTEPS_CLIPBOARD_FORMAT);
      break;
    case CUSTTBL_ACTION_PASTE:
      if (CanInsert && QTUTIL_GetClipboardRecord(CUSTSTEPS_CLIPBOARD_FORMAT, &Step, (int)sizeof(Step)) == 0) {
        Step.Comment[sizeof(Step.Comment) - 1] = 0;  /* another program's step may lack the NUL */
        _Insert(Index, Step);
      }
      break;
    default:
      break;
  }
  // Reached after cancelled and refused actions too, so SigAction does not prove that the array
  // changed.
  Refresh();
  emit SigAction();
}
