/*
 * The init and exit step pages, and the Flash page's bank overview with
 * the rule between the work-RAM override and the banks whose loader needs
 * the device's default RAM.
 */
#include <cstdio>

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "APP.h"
#include "CustStepsTbl.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

QString _Text(const char* s, uint32_t Size) { return QString::fromLocal8Bit(s, (int)UTIL_StrNLen(s, Size)); }

}  // namespace

/*********************************************************************
 * Init. and Exit steps
 */
QWidget* ProjSettingsDialog::_CreateStepsPage(int List) {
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
  pLabel->setTextFormat(Qt::RichText);
  m_apSteps[List] = List == 0 ? new CustStepsTbl(pPage, c.aInitSteps, &c.NumInitSteps)
                              : new CustStepsTbl(pPage, c.aExitSteps, &c.NumExitSteps);
  m_apSteps[List]->setObjectName(QString::fromLatin1(List == 0 ? "MCU.InitSteps" : "MCU.ExitSteps"));
  QTUTIL_Connect(m_apSteps[List], SIGNAL(SigAction()), this, SLOT(_SlotMCU_CustStepAction()));
  QGridLayout* pGrid = new QGridLayout(pPage);
  pGrid->addWidget(pLabel, 0, 0);
  pGrid->addWidget(m_apSteps[List], 1, 0);
  return pPage;
}

void ProjSettingsDialog::_SlotMCU_CustStepAction() { UpdateApplyState(); }

/*********************************************************************
 * Flash: the banks of the project
 */
QWidget* ProjSettingsDialog::_CreateFlashPage(void) {
  QWidget* pPage = PROJDLG_CreatePageWidget(this, nullptr);
  static const QTUTIL_COLUMN aCol[] = {{"Bank", 0}, {"Base address", 0}, {"Kind", 0}, {"State", 0}};
  m_pBanks = QTUTIL_CreateTableWidget(pPage, aCol, 4, 360);
  m_pBanks->setObjectName(QStringLiteral("FLASH.Banks"));
  m_pBanks->verticalHeader()->hide();
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(pPage);
  pGrid->addWidget(m_pBanks, 0, 0);
  return pPage;
}

void ProjSettingsDialog::_ShowFlash(void) {
  const PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  uint32_t n = f.NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : f.NumBanks;
  m_pBanks->setRowCount((int)n);
  for (uint32_t i = 0; i < n; ++i) {
    const PROJ_FLASH_BANK& b = f.aBanks[i];
    QString Name = QStringLiteral("Bank %1").arg(i);
    QString Own = _Text(b.BankName, sizeof(b.BankName));
    if (!Own.isEmpty()) {
      Name += QStringLiteral(" (") + Own + QStringLiteral(")");
    }
    char acAddr[16];
    std::snprintf(acAddr, sizeof(acAddr), "0x%.8X", (unsigned)b.BaseAddr);
    const QString aCell[4] = {Name, QString::fromLatin1(acAddr),
                              b.IsInternal ? QStringLiteral("Internal") : QStringLiteral("External"),
                              b.Disabled ? QStringLiteral("Disabled") : QStringLiteral("Enabled")};
    for (int k = 0; k < 4; ++k) {
      m_pBanks->setItem((int)i, k, new QTableWidgetItem(aCell[k]));
    }
  }
  if (m_InitialBank < n) {
    m_pBanks->selectRow((int)m_InitialBank);
  }
  m_pBanks->resizeColumnsToContents();
}

/* While the override is on, the banks that need the default RAM are disabled. */
void ProjSettingsDialog::_UpdateFlash(void) {
  PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  uint32_t n = f.NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : f.NumBanks;
  bool Changed = false;
  for (uint32_t i = 0; i < n; ++i) {
    if (m_pEditInfo->abBankKind[i] != 0 && m_pEditInfo->Project.Cpu.UseCustomRAM != 0 && f.aBanks[i].Disabled == 0) {
      f.aBanks[i].Disabled = 1;
      Changed = true;
    }
  }
  if (Changed) {
    _ShowFlash();
  }
  for (uint32_t i = 0; i < n && (int)i < m_pBanks->rowCount(); ++i) {
    QTableWidgetItem* pItem = m_pBanks->item((int)i, 3);
    if (pItem != nullptr) {
      bool Locked = m_pEditInfo->abBankKind[i] != 0 && m_pEditInfo->Project.Cpu.UseCustomRAM != 0;
      pItem->setToolTip(Locked ? QStringLiteral("This flash bank requires a fixed work RAM address. To enable this "
                                                "bank, disable work RAM override in MCU tab.")
                               : QString());
    }
  }
  UpdateApplyState();
}
