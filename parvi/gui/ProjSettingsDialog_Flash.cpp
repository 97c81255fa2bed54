/*
 * The Flash page: the bank list with Rename, " + " and " x ", one
 * FlashBankWidget per bank index shown so far (all in one grid cell, the
 * current one raised), the rule between the work-RAM override and the
 * banks whose loader needs the device's default RAM, and the flash device
 * selection for the bank widgets (job 15 once, then the same dialog).
 */
#include <cstdio>
#include <cstring>

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "APP.h"
#include "APP_PROJECT.h"
#include "AppMainWindow.h"
#include "FlashBankWidget.h"
#include "FlashDeviceSelectionDialog.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

// Bank names are fixed arrays; the length is limited to Size, so a name without a terminator is
// read only up to the array's end.
QString _Text(const char* s, uint32_t Size) {
  return QString::fromLocal8Bit(s, (int)UTIL_StrNLen(s, Size));
}

QPushButton* _SignButton(QWidget* pParent, const char* sText, const char* sStyle, const QObject* pReceiver,
                         const char* sSlot) {
  QPushButton* p = QTUTIL_CreateTextButton(pParent, sText, pReceiver, sSlot);
  QFont Font = p->font();
  QTUTIL_SetMonospaceFont(&Font);
  Font.setPointSize(15);
  Font.setWeight(QFont::Weight(630));
  p->setFont(Font);
  p->setStyleSheet(QString::fromLatin1(sStyle));
  return p;
}

const char _sLockedTip[] =
  "This flash bank requires a fixed work RAM address. To enable this bank, disable work RAM override in MCU tab.";

}  // namespace

QWidget* ProjSettingsDialog::_CreateFlashPage(void) {
  // The page and its grid have to exist before _AttachBank(0) below, which creates the bank widget
  // in them.
  m_pFlashPage = PROJDLG_CreatePageWidget(this, nullptr);
  QWidget* pPage = m_pFlashPage;
  m_pFlashGrid = PROJDLG_CreateGridLayout(pPage);
  QLabel* pLabel = QTUTIL_CreateLabel(pPage, "Flash bank:");
  pLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_pBankList = new QComboBox(pPage);
  m_pBankList->setObjectName(QStringLiteral("FLASH.BankList"));
  QTUTIL_Connect(m_pBankList, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotFLASH_OnComBoxFlashBank()));
  QGridLayout* pButtons = new QGridLayout();
  m_pBtnRename = QTUTIL_CreateFixedButton(pPage, "Rename", this, SLOT(_SlotFLASH_OnBtnRename()));
  m_pBtnRename->setObjectName(QStringLiteral("FLASH.Rename"));
  m_pFlashSep = QTUTIL_CreateFrame(pPage, QFrame::VLine);
  m_pBtnAdd = _SignButton(pPage, " + ", "QPushButton {  font: bold;  font-size: 12;  font-weight: 900;  color: green;}",
                          this, SLOT(_SlotFLASH_OnBtnAdd()));
  m_pBtnAdd->setObjectName(QStringLiteral("FLASH.Add"));
  m_pBtnDel = _SignButton(pPage, " x ", "QPushButton {  color: darkorange;}", this, SLOT(_SlotFLASH_OnBtnDel()));
  m_pBtnDel->setObjectName(QStringLiteral("FLASH.Del"));
  pButtons->addWidget(m_pBtnRename, 0, 0);
  pButtons->addWidget(m_pFlashSep, 0, 1);
  pButtons->addWidget(m_pBtnAdd, 0, 2);
  pButtons->addWidget(m_pBtnDel, 0, 3);
  m_pFlashGrid->addWidget(pLabel, 0, 0);
  m_pFlashGrid->addWidget(m_pBankList, 0, 1);
  m_pFlashGrid->addWidget(new QLabel(pPage), 0, 2);
  m_pFlashGrid->addLayout(pButtons, 0, 3, Qt::AlignRight);
  // Bank 0 is bound while EditInfo is still zeroed. The pointer stays valid, because later loads
  // overwrite the record in place and do not replace it.
  _AttachBank(0);
  return pPage;
}

/* "Bank %d (%s)", or "Bank %d" without a name; Select when it exists, else 0. */
void ProjSettingsDialog::_FillBankList(uint32_t Select) {
  const PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  uint32_t n = f.NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : f.NumBanks;
  // clear, addItem and setCurrentIndex would each emit currentIndexChanged and run the page's slot
  // on a half-built list. As the signals are blocked, the callers in the button slots run that
  // slot themselves afterwards.
  bool Was = m_pBankList->blockSignals(true);
  m_pBankList->clear();
  int Width = 0;
  for (uint32_t i = 0; i < n; ++i) {
    QString Name = _Text(f.aBanks[i].BankName, sizeof(f.aBanks[i].BankName));
    // The index is filled in before the name, so a "%1" typed into a name is not taken for a
    // placeholder.
    QString Text = Name.isEmpty() ? QStringLiteral("Bank %1").arg(i) : QStringLiteral("Bank %1 (%2)").arg(i).arg(Name);
    m_pBankList->addItem(Text);
    Width = qMax(Width, m_pBankList->fontMetrics().horizontalAdvance(Text));
  }
  // With 3 banks, Select 2 picks the last one, while Select 5 or 0xFFFFFFFF falls back to bank 0.
  m_pBankList->setCurrentIndex(Select < n ? (int)Select : 0);
  m_pBankList->setMinimumWidth(Width + 30);
  m_pBankList->blockSignals(Was);
}

void ProjSettingsDialog::_AttachBank(uint32_t Index) {
  if (Index >= PROJ_MAX_BANKS) {
    return;
  }
  // Widgets are created once per index and then only rebound, so one widget can show different
  // banks over time.
  if (m_apBank[Index] == nullptr) {
    m_apBank[Index] = new FlashBankWidget(this, m_pFlashPage);
    m_apBank[Index]->setObjectName(QStringLiteral("FLASH.Bank%1").arg(Index));
    m_pFlashGrid->addWidget(m_apBank[Index], 1, 0, 1, 4);
  }
  m_apBank[Index]->SetBank(&m_pEditInfo->Project.Flash.aBanks[Index], Index);
}

void ProjSettingsDialog::_RefreshBanks(int Current) {
  PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  uint32_t n = f.NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : f.NumBanks;
  bool Override = m_pEditInfo->Project.Cpu.UseCustomRAM != 0;
  // Stopping at the first missing widget is enough because widgets are attached from index 0
  // upwards without gaps.
  for (uint32_t i = 0; i < n && m_apBank[i] != nullptr; ++i) {
    FlashBankWidget* w = m_apBank[i];
    // A bank that needs the default RAM cannot work with the override on, so it is disabled in
    // EditInfo itself, which counts as a change for OK. Disabled is set before Refresh so that the
    // widget shows it. Turning the override off unlocks the choice again, but this method does not
    // clear Disabled.
    if (m_pEditInfo->abBankKind[i] != 0 && Override) {
      f.aBanks[i].Disabled = 1;
      w->Refresh();
      w->SetDisableAllowed(false, QString::fromLatin1(_sLockedTip));
    } else {
      w->Refresh();
      w->SetDisableAllowed(true, QString());
    }
    w->SetCurrent((int)i == Current);
    // All bank widgets share one grid cell, so the others have to be hidden or they would overlap
    // the current one.
    if ((int)i == Current) {
      w->raise();
    } else {
      w->hide();
    }
  }
}

/* Flash part of ShowSettings: the list and a widget bound to every bank;
 * the Flash update that follows refreshes them. */
void ProjSettingsDialog::_ShowFlash(void) {
  const PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  uint32_t n = f.NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : f.NumBanks;
  _FillBankList(m_InitialBank);
  // Runs over all indexes and not just the banks in use: if a new device leaves 1 bank where there
  // were 3, widgets 1 and 2 are unbound and hidden.
  for (uint32_t i = 0; i < PROJ_MAX_BANKS; ++i) {
    if (i < n) {
      _AttachBank(i);
    } else if (m_apBank[i] != nullptr) {
      m_apBank[i]->SetBank(nullptr, i);
      m_apBank[i]->hide();
    }
  }
}

void ProjSettingsDialog::_UpdateFlash(void) {
  // The slot recomputes the whole page from EditInfo and the list's current index, so it serves as
  // the general update too.
  _SlotFLASH_OnComBoxFlashBank();
}

void ProjSettingsDialog::_SlotFLASH_OnComBoxFlashBank() {
  // Ignores the list's signals until the record is loaded and the pages are filled.
  if (!m_Loaded || m_Filling) {
    return;
  }
  const PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  uint32_t n = f.NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : f.NumBanks;
  uint32_t External = 0;
  for (uint32_t i = 0; i < n; ++i) {
    External += f.aBanks[i].IsInternal == 0 ? 1 : 0;
  }
  // Both limits apply: with 1 internal and 8 external banks, the button is hidden although 9 is
  // below 16.
  bool Add = External < 8 && n < PROJ_MAX_BANKS; /* the record holds 16 banks */
  m_pBtnAdd->setVisible(Add);
  int c = m_pBankList->currentIndex();
  // Without a selection there is no bank to refresh or delete.
  if (c < 0) {
    return;
  }
  // Bank 0 and internal banks cannot be deleted. _SlotFLASH_OnBtnDel tests the same conditions, so
  // change both together.
  bool Del = c > 0 && (uint32_t)c < n && f.aBanks[c].IsInternal == 0;
  m_pBtnDel->setVisible(Del);
  m_pFlashSep->setVisible(Add || Del);
  _RefreshBanks(c);
  // Needed after the refresh, which may have disabled banks in EditInfo.
  UpdateApplyState();
}

void ProjSettingsDialog::_SlotFLASH_OnBtnAdd() {
  PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  uint32_t n = f.NumBanks;
  if (n >= PROJ_MAX_BANKS) {
    return;
  }
  APP_AppendFlashBank(&f);
  // Success is read from the count: if it did not grow, no bank was appended and the page stays as
  // it is.
  if (f.NumBanks <= n) {
    return;
  }
  // The new bank sits at the old count. Its widget must exist before the slot runs, because
  // _RefreshBanks stops at the first index without one.
  _AttachBank(n);
  _FillBankList(n);
  _SlotFLASH_OnComBoxFlashBank();
}

void ProjSettingsDialog::_SlotFLASH_OnBtnDel() {
  PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  int c = m_pBankList->currentIndex();
  uint32_t n = f.NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : f.NumBanks;
  if (c <= 0 || (uint32_t)c >= n || f.aBanks[c].IsInternal != 0) {
    // Brings the buttons back in line with the record when the selected bank cannot be deleted.
    _SlotFLASH_OnComBoxFlashBank();
    return;
  }
  if (m_apBank[c] != nullptr) {
    m_apBank[c]->hide();
  }
  if (APP_DeleteFlashBank(&f, c) != 0) {
    _SlotFLASH_OnComBoxFlashBank();
    return;
  }
  /* The widgets stay by index: those from c on show other banks now. */
  for (uint32_t i = (uint32_t)c; i < n; ++i) {
    // n is still the count before the deletion, so the loop also reaches the widget that has lost
    // its bank. With 4 banks and bank 1 deleted, widgets 1 and 2 are rebound and widget 3 is
    // unbound and hidden.
    if (m_apBank[i] == nullptr) {
      continue;
    }
    if (i < f.NumBanks) {
      m_apBank[i]->SetBank(&f.aBanks[i], i);
    } else {
      m_apBank[i]->SetBank(nullptr, i);
      m_apBank[i]->hide();
    }
  }
  // Keeps the position, or takes the new last bank: of 4 banks, deleting 1 selects 1, deleting 3
  // selects 2. The subtraction cannot wrap, since bank 0 is never deleted.
  _FillBankList((uint32_t)c < f.NumBanks - 1 ? (uint32_t)c : f.NumBanks - 1);
  _SlotFLASH_OnComBoxFlashBank();
}

void ProjSettingsDialog::_SlotFLASH_OnBtnRename() {
  int c = m_pBankList->currentIndex();
  PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  if (c < 0 || (uint32_t)c >= f.NumBanks || c >= (int)PROJ_MAX_BANKS) {
    return;
  }
  PROJ_FLASH_BANK& b = f.aBanks[c];
  QDialog* pDlg = new QDialog(this);
  pDlg->setObjectName(QStringLiteral("RenameFlashBankDialog"));
  pDlg->setWindowTitle(QStringLiteral("Rename flash bank"));
  QTUTIL_RemoveHelpButton(pDlg);
  QGridLayout* pGrid = new QGridLayout(pDlg);
  QLineEdit* pEdit = new QLineEdit(_Text(b.BankName, sizeof(b.BankName)), pDlg);
  pEdit->setObjectName(QStringLiteral("RENAME.Name"));
  // Leaves one byte of the array for the terminator.
  pEdit->setMaxLength((int)sizeof(b.BankName) - 1);
  QPushButton* pOK = QTUTIL_CreatePushButton(pDlg, "OK", pDlg, SLOT(accept()));
  QPushButton* pCancel = QTUTIL_CreatePushButton(pDlg, "Cancel", pDlg, SLOT(reject()));
  pGrid->addWidget(QTUTIL_CreateLabel(pDlg, "Name"), 0, 0);
  pGrid->addWidget(pEdit, 0, 1, 1, 2);
  pGrid->addWidget(pOK, 1, 1);
  pGrid->addWidget(pCancel, 1, 2);
  if (pDlg->exec() == QDialog::Accepted) {
    QTUTIL_QStringToLatin1(b.BankName, pEdit->text(), (int)sizeof(b.BankName));
    // The list text and its minimum width depend on the name, so the list is rebuilt with the same
    // bank selected.
    _FillBankList((uint32_t)c);
    _SlotFLASH_OnComBoxFlashBank();
  }
  // As a child of this dialog it would otherwise stay alive until the settings dialog is
  // destroyed, one more for each rename.
  delete pDlg;
}

/*********************************************************************
 * Flash device selection for the bank widgets
 */
void ProjSettingsDialog::OnFlashListDone(void* pOwner) {
  ProjSettingsDialog* p = static_cast<ProjSettingsDialog*>(ProjDlgBase::FromHandle(pOwner));
  std::lock_guard<std::mutex> Hold(p->CompletionLock());
  emit p->_SignalFinAsyncGetFLASHDeviceList();
}

/* The chosen entry, or -1 for every other outcome. */
int ProjSettingsDialog::_RunFlashDeviceDialog(void) {
  if (m_pFlashDevDlg->exec() != QDialog::Accepted) {
    return -1;
  }
  int32_t i = m_pFlashDevDlg->GetSelectedIndex();
  // The index is checked against the list's length before a bank widget gets it.
  return i >= 0 && i < m_NumFlashDevices ? (int)i : -1;
}

void ProjSettingsDialog::SelectFlashDevice(FlashBankWidget* pBank) {
  // The selection dialog is made only after the list has arrived, so its existence means that no
  // job is needed.
  if (m_pFlashDevDlg != nullptr) {
    pBank->SetDevice(_RunFlashDeviceDialog());
    return;
  }
  // Only one bank can wait at a time; a second request is dropped, not queued.
  if (m_pWaitingBank != nullptr) {
    return; /* the list is on its way */
  }
  m_pWaitingBank = pBank;
  // The job delivers through these two members, so they must not be read before its completion
  // slot has synchronised with the worker. On failure the waiting bank is cleared, or later
  // requests would be refused.
  if (APP_GetFlashDeviceList(Handle(), &m_paFlashDevices, &m_NumFlashDevices, OnFlashListDone) != 0) {
    m_pWaitingBank = nullptr;
    return;
  }
  _BeginUpdate();
}

void ProjSettingsDialog::_SlotOnFinAsyncGetFLASHDeviceList() {
  _SyncWithWorker();
  FlashBankWidget* w = m_pWaitingBank;
  // Cleared before any return, so that the next request is not mistaken for one still under way.
  m_pWaitingBank = nullptr;
  // The job ends here; the time the user spends in the selection dialog is not counted as an
  // outstanding request.
  _EndUpdate();
  if (w == nullptr || IsClosing()) {
    return;
  }
  if (m_pFlashDevDlg == nullptr) {
    m_pFlashDevDlg =
      new FlashDeviceSelectionDialog(this, m_paFlashDevices, m_NumFlashDevices > 0 ? (uint32_t)m_NumFlashDevices : 0);
  }
  // A cancelled selection reaches the widget as -1, just as in SelectFlashDevice.
  w->SetDevice(_RunFlashDeviceDialog());
}

/*********************************************************************
 * Reports of the bank widgets (GUI thread: straight to the log view)
 */
void ProjSettingsDialog::LogLine(const char* sText) {
  // With no parent, or a parent of another type, the cast gives null and the line is dropped.
  if (AppMainWindow* w = dynamic_cast<AppMainWindow*>(parentWidget())) {
    w->AddLogLine(sText);
  }
}

void ProjSettingsDialog::WarnOut(const char* sText) {
  // The prefix and line end are for the log only: "x" is logged as "WARNING: x" with a newline,
  // while the box shows plain "x".
  std::string s = std::string("WARNING: ") + sText + "\n";
  LogLine(s.c_str());
  _Warn(sText);
}
