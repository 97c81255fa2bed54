/*
 * CustStepsTbl: the table of init or exit steps of the project settings
 * dialog. It works in place on the owner's array of 256 PROJ_STEP and its
 * count: add, insert, delete, edit (EditCPUCustStepDlg), move, and copy and
 * paste through the clipboard format "ParviARM_CPU_InitStep" (the 284 bytes
 * of a step, exchanged with other instances and ParviSPI).
 *
 *   CustStepsTbl* p = new CustStepsTbl(this, Cpu.aInitSteps, &Cpu.NumInitSteps);
 *   QTUTIL_Connect(p, SIGNAL(SigAction()), this, SLOT(_SlotMCU_CustStepAction()));
 *
 * A pasted step is stored as it came, its comment terminated; a step whose
 * action is outside the table shows "<invalid action>" and is never looked
 * up. GUI thread only.
 */
#ifndef CUSTSTEPSTBL_H
#define CUSTSTEPSTBL_H

#include <stdint.h>

#include "CustTableWidget.h"
#include "PROJ.h"

#define CUSTSTEPS_CLIPBOARD_FORMAT "ParviARM_CPU_InitStep"

class CustStepsTbl : public CustTableWidget {
  Q_OBJECT
public:
  CustStepsTbl(QWidget* pParent, PROJ_STEP* paSteps, uint32_t* pNumSteps);
  void Refresh(void);  /* rows from the array */

signals:
  void SigAction();

private slots:
  void _SlotMCU_OnBtn(int Index, int Action);

private:
  uint32_t _Count(void) const;  /* the count, at most PROJ_MAX_STEPS */
  bool     _RunEditor(const char* sTitle, PROJ_STEP* pStep);
  void     _Insert(int Index, const PROJ_STEP& Step);

  PROJ_STEP* m_paSteps;
  uint32_t*  m_pNumSteps;
};

#endif
