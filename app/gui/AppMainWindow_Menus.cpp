/*
 * The menu bar of a program's window from its menu table, the enable and
 * check helpers of the menu-state update, the "&View" docks and the data
 * file question of the open and merge actions. GUI thread only.
 */
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

#include "AppMainWindow.h"
#include "QTUTIL.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

const char* const _sDataFilter =
    "All files (*.*);;Data files (*.mot *.srec *.s19 *.s28 *.s37 *.s *.hex *.mcs *.txt *.bin *.raw *.elf *.axf "
    "*.out);;Motorola S files (*.mot *.srec *.s19 *.s28 *.s37 *.s);;Intel Hex files (*.hex *.mcs);;TI-TXT file "
    "(*.txt);;Binary files (*.bin *.raw);;ELF files (*.elf *.axf);;OUT files (*.out)";
// Spelled exactly like the second entry of _sDataFilter, so that the dialog can preselect that
// entry; change both together.
const char* const _sDataSelFilter =
    "Data files (*.mot *.srec *.s19 *.s28 *.s37 *.s *.hex *.mcs *.txt *.bin *.raw *.elf *.axf *.out)";

}  // namespace

// Top menus are registered first, then the rows in table order. A submenu's row must come before
// the rows that name it as their menu, because the lookup below finds only menus already made.
void AppMainWindow::BuildMenus(const MAINWINDOW_ACTION* paRow, int NumRows, const char* const* asTop, int NumTop) {
  QMenuBar* pBar = new QMenuBar(this);
  for (int i = 0; i < NumTop; ++i) {
    QMenu* p = QTUTIL_CreateMenu(this, asTop[i], pBar);
    QTUTIL_Connect(p, SIGNAL(hovered(QAction*)), this, SLOT(_SlotOnHoverMenu(QAction*)));
    QTUTIL_Connect(p, SIGNAL(aboutToHide()), this, SLOT(_SlotOnMenuHide()));
    // The maps are keyed by the full text, mnemonic included: the log action is found as "&Log",
    // not as "Log".
    m_Menus[asTop[i]] = p;
  }
  for (int i = 0; i < NumRows; ++i) {
    const MAINWINDOW_ACTION& r = paRow[i];
    QMenu* pMenu = m_Menus[r.sMenu];
    if (r.sText == nullptr) {
      pMenu->addSeparator();
    } else if (r.sSlot == nullptr) {
      QMenu* pSub = QTUTIL_CreateSubMenu(this, r.sText, pMenu);
      QTUTIL_Connect(pSub, SIGNAL(hovered(QAction*)), this, SLOT(_SlotOnHoverMenu(QAction*)));
      m_Menus[r.sText] = pSub;
    } else {
      m_Actions[r.sText] = QTUTIL_CreateActionWithTip(this, pMenu, r.sText, r.sShortcut, this, r.sSlot, r.sTip);
    }
  }
  for (const char* s : {"Project &information", "&Log"}) {
    // A program whose table has no such row is simply skipped.
    if (QAction* p = GetAction(s)) {
      // Must come first: Qt ignores setChecked on an action that is not checkable.
      p->setCheckable(true);
      p->setChecked(true);
    }
  }
  setMenuBar(pBar);
}

// Uses find rather than operator[], which would insert a null entry for an unknown text.
QAction* AppMainWindow::GetAction(const char* sText) const {
  auto It = m_Actions.find(sText);
  return It != m_Actions.end() ? It->second : nullptr;
}

QMenu* AppMainWindow::GetMenu(const char* sTitle) const {
  auto It = m_Menus.find(sTitle);
  return It != m_Menus.end() ? It->second : nullptr;
}

// Actions take precedence over menus with the same text; a text found in neither map is ignored.
void AppMainWindow::SetMenuElementEnabled(const char* sText, bool On) {
  if (QAction* p = GetAction(sText)) {
    p->setEnabled(On);
  } else if (QMenu* m = GetMenu(sText)) {
    m->setEnabled(On);
  }
}

void AppMainWindow::UpdateViewChecks() {
  if (QAction* p = GetAction("Project &information")) {
    // isVisible also needs the window itself to be shown, so a dock in a hidden window counts as
    // unchecked.
    p->setChecked(m_pLeftDock != nullptr && m_pLeftDock->isVisible());
  }
  if (QAction* p = GetAction("&Log")) {
    p->setChecked(m_pLogDock != nullptr && m_pLogDock->isVisible());
  }
}

static void _ShowDock(QDockWidget* pDock, QAction* pAction) {
  if (pDock == nullptr || pAction == nullptr) {
    return;
  }
  // Qt toggles a checkable action before it reports the trigger, so this is already the state the
  // user wants.
  bool On = pAction->isChecked();
  pDock->setVisible(On);
  if (On) {
    pDock->raise();
  }
}

void AppMainWindow::_SlotOnActShowProjInfo(void) { _ShowDock(m_pLeftDock, GetAction("Project &information")); }

void AppMainWindow::_SlotOnActShowLog(void) { _ShowDock(m_pLogDock, GetAction("&Log")); }

// sPath is written only after a file was chosen; on cancel it and the stored setting stay as they
// were.
int AppMainWindow::AskDataFile(const char* sCaption, char* sPath, uint32_t Size) {
  char acPath[SYS_MAX_PATH] = "";
  SETUP_GetDataFilesPath(acPath, sizeof(acPath));
  char acSel[256];
  UTIL_CopyString(acSel, _sDataSelFilter, sizeof(acSel));
  // The start path needs its own buffer because acPath also receives the answer.
  char acStart[SYS_MAX_PATH];
  UTIL_CopyString(acStart, acPath, sizeof(acStart));
  if (QTUTIL_GetOpenFileName(this, acPath, sizeof(acPath), sCaption, acStart, _sDataFilter, acSel, sizeof(acSel)) !=
      0) {
    return -1;  /* cancelled: nothing posted */
  }
  SETUP_SetDataFilesPath(acPath);
  UTIL_CopyString(sPath, acPath, Size);
  return 0;
}
