/*
 * MainWindow actions: the row context menu, Configure (jobs 2 and 3 around
 * the configuration dialog), the double click, Copy info, the firmware
 * update of checked rows or of one row, and the systemwide settings (jobs 5
 * to 7 around their dialog). Records are copied out of the display list
 * under its mutex; jobs get copies of their own, which their completions
 * zero and free.
 */
#include <string.h>

#include <QCursor>
#include <QMenu>
#include <QSignalMapper>
#include <QTableWidget>

#include "ConfigProgDialog.h"
#include "CustRowSelector.h"
#include "EMUCFG.h"
#include "EmuConfigDialog.h"
#include "MainWindow.h"
#include "PCFG.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "SystemSettingsDialog.h"

#define PCFG_FIRST_COLLECT 16u  /* records collected in the first pass of the update button */

// The find and the copy share one lock, because the pointer from PCFG_FindRecord leads into a list
// that can change once the mutex is released. After the unlock p is only tested against null. On
// -1 nothing has been written to pCopy.
int MainWindow::CopyRecord(uint32_t SerialNo, uint32_t Interface, EMU_INFO* pCopy) {
  LockDisplay();
  const EMU_INFO* p = PCFG_FindRecord(DisplayList(Interface), SerialNo);
  if (p != nullptr) {
    memcpy(pCopy, p, sizeof(*pCopy));
  }
  UnlockDisplay();
  return p != nullptr ? 0 : -1;
}

/* A copy of the probe's record in a block of its own, or null. */
static EMU_INFO* _AllocCopy(MainWindow* pWin, uint32_t SerialNo, uint32_t Interface) {
  EMU_INFO* p = (EMU_INFO*)SYS_MEM_Alloc(sizeof(EMU_INFO), "MainWindow: Tmp emu info copy");
  // When the probe has left the list the fresh block is freed at once, so null stands for both no
  // memory and no such probe, and callers need a single test.
  if (p != nullptr && pWin->CopyRecord(SerialNo, Interface, p) != 0) {
    EMULIST_FreeRecords(p, 1);
    p = nullptr;
  }
  return p;
}

/*********************************************************************
 * Context menu
 */
void MainWindow::_Slot_OnTblContextMenu(const QPoint& Pos) {
  // Both tables are connected to this slot, so the sender tells which one was clicked. A click
  // beside the rows finds no item and opens no menu.
  QTableWidget* pTable = qobject_cast<QTableWidget*>(sender());
  QTableWidgetItem* pItem = pTable != nullptr ? pTable->itemAt(Pos) : nullptr;
  if (pItem == nullptr) {
    return;
  }
  CustRowSelector* pSel = Selector(pTable, pItem->row());
  if (pSel == nullptr) {
    return;
  }
  LockDisplay();
  const EMU_INFO* p = PCFG_FindRecord(DisplayList(pSel->Interface()), pSel->SerialNo());
  bool CMSISDAP = p != nullptr && EMUCFG_IsCMSISDAP(p);
  UnlockDisplay();
  if (p == nullptr) {
    return;
  }
  m_pActUpdate->setVisible(!CMSISDAP);
  m_pActReplace->setVisible(!CMSISDAP);
  delete m_pMenuRef;  /* the probe of the menu, kept while the menu and its action run */
  // The reference keeps serial number and interface rather than the row, since a sort or refresh
  // can move the probe to another row.
  m_pMenuRef = new PCFG_EmuRef(this, pSel->SerialNo(), pSel->Interface());
  QAction* apAct[4] = {m_pActConfigure, m_pActUpdate, m_pActReplace, m_pActCopy};
  for (int i = 0; i < 4; i++) {
    // QSignalMapper holds one object per sender, so this replaces the mapping to the reference
    // deleted above. All four must be remapped before the menu opens, or an action would deliver
    // the deleted one.
    m_apMapper[i]->setMapping(apAct[i], m_pMenuRef);
  }
  m_pMenu->exec(QCursor::pos());
}

/*********************************************************************
 * Configure
 */
static void _OnConfigRead(CFG_JOB* pJob) {
  EMU_INFO* p = (EMU_INFO*)pJob->pData;
  if (APP_GetJobResult(pJob) == 0 && p != nullptr) {
    MainWindow::FromOwner(APP_GetJobOwner(pJob))->OnConfigRead(p);
  }
  EMULIST_FreeRecords(p, 1);
}

// Second step of Configure, called from the job's completion. The record is copied into
// m_ConfigInfo because the completion frees pInfo as soon as this returns; the signal then lets
// _Slot_OnShowEmuConfig pick it up.
void MainWindow::OnConfigRead(const EMU_INFO* pInfo) {
  GUI_Lock(&m_Owner);
  memcpy(&m_ConfigInfo, pInfo, sizeof(m_ConfigInfo));
  emit Signal_ShowEmuConfigDialog();
  GUI_Unlock(&m_Owner);
}

static void _OnConfigSet(CFG_JOB* pJob) {
  GUI_OWNER* pOwner = APP_GetJobOwner(pJob);
  EMU_INFO* p = (EMU_INFO*)pJob->pData;
  emit MainWindow::FromOwner(pOwner)->Signal_CloseConfigProgDlg();
  char acTitle[128];
  char acText[512];
  PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s Info", APP_GetProductName());
  if (APP_GetJobResult(pJob) == 0) {
    GUI_MessageBox(pOwner, GUI_MSGBOX_INFO, acTitle,
                   "Probe/ Programmer successfully configured.\nPlease unplug and reconnect the probe/ programmer "
                   "before pressing OK.");
  } else {
    PRINTF_Snprintf(acText, sizeof(acText),
                    "Failed to apply configuration to probe/ programmer.\nPlease make sure to enter a valid "
                    "configuration.\nPlease make sure the probe/ programmer (S/N %d) is connected.",
                    p != nullptr ? (int)p->SerialNo : 0);
    GUI_MessageBox(pOwner, GUI_MSGBOX_WARNING, acTitle, acText);
  }
  EMULIST_FreeRecords(p, 1);
}

// Starts the chain: APP_GetConfig works on the copy, _OnConfigRead passes it on to the dialog
// slot, and an accepted dialog leads to APP_SetConfig and _OnConfigSet. A negative result means
// the completion will not run, so the copy is freed here; otherwise the completion frees it.
void MainWindow::Configure(uint32_t SerialNo, uint32_t Interface) {
  EMU_INFO* p = _AllocCopy(this, SerialNo, Interface);
  if (p != nullptr && APP_GetConfig(&m_Owner, p, _OnConfigRead) < 0) {
    EMULIST_FreeRecords(p, 1);
  }
}

void MainWindow::_Slot_OnActConfigure(QObject* pEmuInfo) {
  PCFG_EmuRef* pRef = qobject_cast<PCFG_EmuRef*>(pEmuInfo);
  if (pRef != nullptr) {
    Configure(pRef->SerialNo, pRef->Interface);
  }
}

void MainWindow::_Slot_OnShowEmuConfig() {
  if (m_Closed) {
    return;
  }
  HoldGUIMutex();  /* held while the dialog is open: the worker's reports wait */
  EMU_INFO* p = (EMU_INFO*)SYS_MEM_Alloc(sizeof(EMU_INFO), "MainWindow: Tmp emu info copy");
  if (p != nullptr) {
    memcpy(p, &m_ConfigInfo, sizeof(*p));
  }
  explicit_bzero(&m_ConfigInfo, sizeof(m_ConfigInfo));  /* the dialog's copy is the only one now */
  if (p != nullptr && PCFG_IsThirdPartyCMSISDAP(p->SerialNo)) {
    GUI_ExecMsgBox(this, "Unsupported probe",
                   "The selected probe is a 3rd party CMSIS-DAP\nwhich cannot be configured with this utility",
                   GUI_MSGBOX_WARNING, GUI_MSGBOX_BTN_OK);
    EMULIST_FreeRecords(p, 1);
    // Null skips the dialog below but still reaches ReleaseGUIMutex, which has to pair with
    // HoldGUIMutex above.
    p = nullptr;
  }
  if (p != nullptr) {
    EmuConfigDialog* pDlg = new EmuConfigDialog(this, p);
    int Accepted = pDlg->exec() == QDialog::Accepted;
    delete pDlg;
    if (Accepted) {
      // The progress dialog exists before the job starts, because _OnConfigSet may ask to close it
      // at any moment after that.
      m_pProgDlg = new ConfigProgDialog(this);
      if (APP_SetConfig(&m_Owner, p, _OnConfigSet) < 0) {
        EMULIST_FreeRecords(p, 1);
        // Without a job there is no completion to close the progress dialog, so the slot is called
        // directly.
        _Slot_OnCloseConfigProgDlg();
      }
    } else {
      EMULIST_FreeRecords(p, 1);
    }
  }
  ReleaseGUIMutex();
}

void MainWindow::_Slot_OnTblCellDoubleClick(int Row, int Column) {
  (void)Column;
  QTableWidget* pTable = qobject_cast<QTableWidget*>(sender());
  CustRowSelector* pSel = pTable != nullptr ? Selector(pTable, Row) : nullptr;
  if (pSel == nullptr) {
    return;
  }
  LockDisplay();
  const EMU_INFO* p = PCFG_FindRecord(DisplayList(pSel->Interface()), pSel->SerialNo());
  // A record that is gone counts as 1 and so gets the same message as a probe with a MissingCount
  // above 0. The number is copied out so that the mutex is not held while the message box or
  // Configure runs.
  int Missing = p != nullptr ? p->MissingCount : 1;
  UnlockDisplay();
  if (Missing == 0) {
    Configure(pSel->SerialNo(), pSel->Interface());
  } else {
    GUI_ExecMsgBox(this, "Zelvo Configurator",
                   "Could not open the configuration dialog. The specified probe / programmer is disconnected.",
                   GUI_MSGBOX_WARNING, 0);
  }
}

/*********************************************************************
 * Copy info
 */
void MainWindow::_Slot_OnActCopyEmuInfo(QObject* pEmuInfo) {
  PCFG_EmuRef* pRef = qobject_cast<PCFG_EmuRef*>(pEmuInfo);
  EMU_INFO Rec;
  if (pRef == nullptr || CopyRecord(pRef->SerialNo, pRef->Interface, &Rec) != 0) {
    return;
  }
  char ac[2048];
  PCFG_FormatCopyInfo(ac, sizeof(ac), &Rec);
  // The record can hold the WiFi password, so the copy on the stack is wiped once the text is
  // built.
  explicit_bzero(&Rec, sizeof(Rec));
  QTUTIL_SetClipboardData(ac, (unsigned)strlen(ac), "text/plain");
}

/*********************************************************************
 * Firmware update
 */
static void _OnUpdateDone(CFG_JOB* pJob) { EMULIST_FreeRecords((EMU_INFO*)pJob->pData, pJob->Value); }

// Replace goes straight to APP_UpdateFW: 0 for the update action, 1 for the replace action. The
// copy belongs to _OnUpdateDone once the job is accepted.
void MainWindow::UpdateOne(QObject* pEmuInfo, int Replace) {
  PCFG_EmuRef* pRef = qobject_cast<PCFG_EmuRef*>(pEmuInfo);
  EMU_INFO* p = pRef != nullptr ? _AllocCopy(this, pRef->SerialNo, pRef->Interface) : nullptr;
  if (p != nullptr && APP_UpdateFW(&m_Owner, p, 1, Replace, _OnUpdateDone) < 0) {
    EMULIST_FreeRecords(p, 1);
  }
}

void MainWindow::_Slot_OnActUpdateFW(QObject* pEmuInfo) { UpdateOne(pEmuInfo, 0); }

void MainWindow::_Slot_OnActReplaceFW(QObject* pEmuInfo) { UpdateOne(pEmuInfo, 1); }

// Returns how many checked rows have a record, even when that exceeds n, while copying only the
// first n. With n = 16 and 20 such rows it fills 16 records and returns 20, which tells
// _Slot_OnBtnUpdateFW how large a block the second pass needs. USB rows come first, so a cut at n
// drops TCP/IP rows before USB rows.
int MainWindow::CollectSelected(EMU_INFO* paBuf, int n) {
  int Count = 0;
  LockDisplay();
  QTableWidget* apTable[2] = {m_pTblUSB, m_pTblIP};
  for (int t = 0; t < 2; t++) {
    for (int r = 0; r < apTable[t]->rowCount(); r++) {
      CustRowSelector* pSel = Selector(apTable[t], r);
      if (pSel == nullptr || !pSel->IsChecked()) {
        continue;
      }
      const EMU_INFO* p = PCFG_FindRecord(DisplayList(pSel->Interface()), pSel->SerialNo());
      if (p == nullptr) {
        continue;
      }
      if (Count < n) {
        memcpy(&paBuf[Count], p, sizeof(EMU_INFO));
      }
      Count++;
    }
  }
  UnlockDisplay();
  return Count;
}

static EMU_INFO* _AllocRecords(uint32_t n) {
  return (EMU_INFO*)SYS_MEM_Alloc(n * (uint32_t)sizeof(EMU_INFO), "MainWindow: Tmp emu info copy");
}

void MainWindow::_Slot_OnBtnUpdateFW() {
  EMU_INFO* paInfo = _AllocRecords(PCFG_FIRST_COLLECT);
  if (paInfo == nullptr) {
    GUI_ExecMsgBox(this, "Error before firmware update", "Insufficient memory", GUI_MSGBOX_CRITICAL, GUI_MSGBOX_BTN_OK);
    return;
  }
  uint32_t Room = PCFG_FIRST_COLLECT;
  int Count = CollectSelected(paInfo, (int)Room);
  if (Count == 0) {
    EMULIST_FreeRecords(paInfo, Room);
    LogAndUpdate("No probes/ programmers to update.\r\n");
    return;
  }
  char ac[256];
  if (Count > (int)PCFG_FIRST_COLLECT) {
    if (Count > (int)APP_MAX_UPDATES) {
      PRINTF_Snprintf(ac, sizeof(ac),
                      "Maximum number of probes/ programmers to update at once exceeded.\nReducing from %d to %d "
                      "probes/ programmers.\r\n",
                      Count, (int)APP_MAX_UPDATES);
      LogAndUpdate(ac);
      Count = (int)APP_MAX_UPDATES;
    }
    // The first block is too small for the rows to update, so it is given back and the collection
    // is repeated into one of Count records.
    EMULIST_FreeRecords(paInfo, Room);
    Room = (uint32_t)Count;
    paInfo = _AllocRecords(Room);
    if (paInfo == nullptr) {
      GUI_ExecMsgBox(this, "Error before firmware update", "Insufficient memory", GUI_MSGBOX_CRITICAL,
                     GUI_MSGBOX_BTN_OK);
      return;
    }
    // The mutex was free between the passes, so the number may differ. If 20 were checked and now
    // 18 are, 18 are updated; if now 25 are, it stays at the 20 that fit the block.
    int Again = CollectSelected(paInfo, Count);
    Count = Again < Count ? Again : Count;  /* a row unchecked meanwhile is not updated */
  }
  const char* s = Count == 1 ? "" : "s";
  PRINTF_Snprintf(ac, sizeof(ac), "Do you really want to update the firmware\nof %d selected probe%s/ programmer%s?",
                  Count, s, s);
  // Count can be 0 here only after the second pass, and then no question is asked. The box returns
  // 1 for No, so a nonzero answer cancels.
  if (Count == 0 || GUI_ExecMsgBox(this, nullptr, ac, GUI_MSGBOX_INFO, GUI_MSGBOX_BTN_YES | GUI_MSGBOX_BTN_NO) != 0) {
    EMULIST_FreeRecords(paInfo, Room);
    return;
  }
  if (APP_UpdateFW(&m_Owner, paInfo, (uint32_t)Count, 0, _OnUpdateDone) < 0) {
    EMULIST_FreeRecords(paInfo, Room);
  }
}

/*********************************************************************
 * Systemwide settings
 */
static void _OnSysRead(CFG_JOB* pJob) {
  APP_SYS_SETTINGS* p = (APP_SYS_SETTINGS*)pJob->pData;
  if (APP_GetJobResult(pJob) == 0 && p != nullptr) {
    MainWindow::FromOwner(APP_GetJobOwner(pJob))->OnSysSettingsRead(p);
  }
  // Freed after success as well, since OnSysSettingsRead has taken its own copy.
  SYS_MEM_Free(p);
}

// Works as OnConfigRead does: the settings are parked in m_SysSettings under the GUI lock before
// the signal brings up _Slot_OnShowSysSettings.
void MainWindow::OnSysSettingsRead(const APP_SYS_SETTINGS* pSettings) {
  GUI_Lock(&m_Owner);
  m_SysSettings = *pSettings;
  emit Signal_ShowSysSettingsDialog();
  GUI_Unlock(&m_Owner);
}

static void _OnSysSet(CFG_JOB* pJob) {
  if (APP_GetJobResult(pJob) != 0) {
    char acTitle[128];
    PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s Info", APP_GetProductName());
    GUI_MessageBox(APP_GetJobOwner(pJob), GUI_MSGBOX_WARNING, acTitle, "Failed to apply systemwide settings.");
  }
}

static void _OnResetDone(CFG_JOB* pJob) { MainWindow::FromOwner(APP_GetJobOwner(pJob))->OnResetDone(); }

void MainWindow::OnResetDone() {
  SystemSettingsDialog* pDlg = m_pSysDlg.load();
  if (pDlg != nullptr) {
    emit pDlg->Signal_UpdateGUIAfterResetDoNotShowAgain();
  }
}

void MainWindow::_Slot_OnMenuSystemSettings() {
  APP_SYS_SETTINGS* p = (APP_SYS_SETTINGS*)SYS_MEM_Alloc(sizeof(APP_SYS_SETTINGS), "MainWindow: Tmp sys settings");
  if (p == nullptr) {
    return;
  }
  memset(p, 0, sizeof(*p));
  if (APP_GetSysSettings(&m_Owner, p, _OnSysRead) < 0) {
    SYS_MEM_Free(p);
  }
}

void MainWindow::_Slot_OnShowSysSettings() {
  if (m_Closed) {
    return;
  }
  GUI_Lock(&m_Owner);
  // The dialog works on this local copy, so a later read that rewrites m_SysSettings does not
  // touch it.
  APP_SYS_SETTINGS Settings = m_SysSettings;
  GUI_Unlock(&m_Owner);
  SystemSettingsDialog* pDlg = new SystemSettingsDialog(this, &Settings, &m_Owner, _OnResetDone);
  // Set before exec, since OnResetDone needs the pointer to reach the dialog while it is open.
  m_pSysDlg.store(pDlg);
  int Accepted = pDlg->exec() == QDialog::Accepted;
  m_pSysDlg.store(nullptr);
  delete pDlg;
  if (Accepted) {
    APP_SetSysSettings(&m_Owner, Settings, _OnSysSet);
  }
}
