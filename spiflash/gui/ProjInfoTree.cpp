/*
 * ParviSPI's project information tree: its three groups with the rows of
 * the table (APP_GetInfoRowCaption/Page), refreshed whole from the record
 * at every update, so a row that no longer applies disappears.
 */
#include "ProjInfoTree.h"

#include "CustItemWidget.h"

ProjInfoTree::ProjInfoTree(QWidget* pParent) : ProjInfoTreeBase(pParent) {
  QTreeWidgetItem* apGroup[3] = {_AddGroup("General"), _AddGroup("Setup"), _AddGroup("Flash")};
  for (int r = 0; r < APP_INFO_NUM_ROWS; ++r) {
    int Page = APP_GetInfoRowPage(r);
    QTreeWidgetItem* g = apGroup[Page == 0 ? PROJINFO_GROUP_GENERAL : Page == 1 ? PROJINFO_GROUP_SETUP : PROJINFO_GROUP_FLASH];
    m_apRow[r] = _AddChild(g, APP_GetInfoRowCaption(r), Page);
  }
  _HideAll();
  setEnabled(false);
}

void ProjInfoTree::SetProjectInfo(const APP_PROJECT_INFO* pInfo) {
  setEnabled(pInfo != nullptr && pInfo->ProjectOpen != 0);
  _HideAll();
  APP_INFO_ROW aRow[APP_INFO_NUM_ROWS];
  int n = pInfo != nullptr ? APP_GetProjectInfoRows(pInfo, aRow) : 0;
  if (n > 0) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
      topLevelItem(i)->setHidden(false);
    }
    for (int i = 0; i < n; ++i) {
      if (QTreeWidgetItem* p = RowItem(aRow[i].Row)) {
        _SetValue(p, QString::fromLocal8Bit(aRow[i].acValue));
      }
    }
    expandAll();
  }
  doItemsLayout();  /* rows shown and hidden at once: lay the visible ones out again before they are painted */
  _FitWidth();
}

QStringList ProjInfoTree::VisibleRows() const {
  QStringList l;
  for (int g = 0; g < topLevelItemCount(); ++g) {
    QTreeWidgetItem* pGroup = topLevelItem(g);
    for (int k = 0; k < pGroup->childCount(); ++k) {
      if (!pGroup->isHidden() && !pGroup->child(k)->isHidden()) {
        l << pGroup->child(k)->text(0);
      }
    }
  }
  return l;
}

void ProjInfoTree::OnRowSettings(QTreeWidgetItem* pItem, CustItemWidget* pWidget) {
  (void)pItem;
  _SlotOnSettingClick(pWidget->GetPage());
}

/* The project settings dialog is the window's: the tree asks for it. */
void ProjInfoTree::_SlotOnSettingClick(int StartTab) { emit SignalOpenSettings(StartTab); }
