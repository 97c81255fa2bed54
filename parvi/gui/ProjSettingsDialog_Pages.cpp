/*
 * The init and exit step pages.
 */
#include <cstdio>

#include <QGridLayout>
#include <QLabel>

#include "APP.h"
#include "CustStepsTbl.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "UTIL.h"

/*********************************************************************
 * Init. and Exit steps
 */
QWidget* ProjSettingsDialog::_CreateStepsPage(int List) {
  // The page belongs to this dialog, and the label, table and grid below hang on it, so Qt deletes
  // them along with it.
  QWidget* pPage = PROJDLG_CreatePageWidget(this, nullptr);
  PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  char acText[160];
  std::snprintf(acText, sizeof(acText),
                List == 0 ? "Init. steps are a sequence of actions executed by %s <b>before</b> starting to program "
                            "flash memory."
                          : "Exit steps are a sequence of actions executed by %s <b>after</b> programming flash memory "
                            "has finished.",
                "Parvi");
  QLabel* pLabel = QTUTIL_CreateLabel(pPage, acText);
  // Without the rich text format set here, the bold tags depend on Qt's text detection.
  pLabel->setTextFormat(Qt::RichText);
  // The table gets the addresses of the step array and its counter inside m_pEditInfo, so that
  // object must stay in place while the page is used. List also indexes m_apSteps.
  m_apSteps[List] = List == 0 ? new CustStepsTbl(pPage, c.aInitSteps, &c.NumInitSteps)
                              : new CustStepsTbl(pPage, c.aExitSteps, &c.NumExitSteps);
  m_apSteps[List]->setObjectName(QString::fromLatin1(List == 0 ? "MCU.InitSteps" : "MCU.ExitSteps"));
  QTUTIL_Connect(m_apSteps[List], SIGNAL(SigAction()), this, SLOT(_SlotMCU_CustStepAction()));
  QGridLayout* pGrid = new QGridLayout(pPage);
  pGrid->addWidget(pLabel, 0, 0);
  pGrid->addWidget(m_apSteps[List], 1, 0);
  return pPage;
}

// Copies nothing into the project; it only has the Apply state worked out again.
void ProjSettingsDialog::_SlotMCU_CustStepAction() { UpdateApplyState(); }
