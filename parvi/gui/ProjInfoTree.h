/*
 * ProjInfoTree: the "Project information" dock of Parvi's window: a
 * read-only summary of the open project (general data, target interface,
 * target device, one group per flash bank) from the worker's
 * APP_PROJECT_INFO. Each value is a CustItemWidget; the selected row shows
 * its "..." button, which (like a double click on the row) asks for the
 * project settings on the row's page and bank (SignalOpenSettings).
 *
 *   pTree->Update(&Info);   // GUI thread; null: no project, a disabled empty tree
 */
#ifndef PROJINFOTREE_H
#define PROJINFOTREE_H

#include "APP_PARVI.h"
#include "ProjInfoTreeBase.h"

class CustItemWidget;
class QLabel;

#define PROJINFO_MAX_BANKS 16

class ProjInfoTree : public ProjInfoTreeBase {
  Q_OBJECT
public:
  explicit ProjInfoTree(QWidget* pParent);
  void Update(const APP_PROJECT_INFO* pInfo);

  /* Test accessors (rows: FindRow and ValueOf of the base; bank groups by index). */
  QLabel*          GetBankLabel(int Bank) const { return m_apBankLabel[Bank]; }
  int              GetFirstBankGroup() const { return m_FirstBank; }

signals:
  void SignalOpenSettings(int Page, int Bank);

protected:
  void OnRowSettings(QTreeWidgetItem* pItem, CustItemWidget* pWidget) override;

private:
  int     m_FirstBank = 0;
  QLabel* m_apBankLabel[PROJINFO_MAX_BANKS] = {};
};

#endif
