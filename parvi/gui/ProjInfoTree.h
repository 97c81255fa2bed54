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

#include <QTreeWidget>

#include "APP_PARVI.h"

class CustItemWidget;
class QLabel;

#define PROJINFO_MAX_BANKS 16

class ProjInfoTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit ProjInfoTree(QWidget* pParent);
  void Update(const APP_PROJECT_INFO* pInfo);

  /* Test accessors: a row's item by group and text (bank groups by index). */
  QTreeWidgetItem* GetGroup(int Index) const { return Index >= 0 && Index < topLevelItemCount() ? topLevelItem(Index) : nullptr; }
  QTreeWidgetItem* FindRow(int Group, const char* sText) const;
  QString          ValueOf(int Group, const char* sText) const;  /* empty when hidden */
  QLabel*          GetBankLabel(int Bank) const { return m_apBankLabel[Bank]; }
  int              GetFirstBankGroup() const { return m_FirstBank; }

signals:
  void SignalOpenSettings(int Page, int Bank);

private slots:
  void _SlotOnSelectionChanged(void);
  void _SlotOnItemBtn(void);
  void _SlotOnItemDoubleClicked(QTreeWidgetItem* pItem, int Column);
  void _SlotOnItemExpansionCollapse(QTreeWidgetItem* pItem);

protected:
  void drawBranches(QPainter* pPainter, const QRect& Rect, const QModelIndex& Index) const override;

private:
  QTreeWidgetItem* _AddGroup(const char* sText);
  QTreeWidgetItem* _AddChild(QTreeWidgetItem* pGroup, const char* sText, int Page);
  void _SetValue(QTreeWidgetItem* pItem, const QString& Text);
  void _HideAll(void);
  void _FitWidth(void);
  void _OpenSettingsFor(QTreeWidgetItem* pItem);

  int     m_FirstBank = 0;
  QLabel* m_apBankLabel[PROJINFO_MAX_BANKS] = {};
  CustItemWidget* m_pShown = nullptr;
};

#endif
