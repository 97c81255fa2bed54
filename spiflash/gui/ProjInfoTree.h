/*
 * ProjInfoTree: the "Project information" dock of ParviSPI's window: the
 * open SPI project's connection, interface speed and flash chip with its
 * command bytes, from the worker's APP_PROJECT_INFO. The rows and their
 * texts are APP_GetProjectInfoRows'; this tree shows them in three groups
 * ("General", "Setup", "Flash"). A row's "..." button, or a double click on
 * a row, asks for the project settings on the row's page
 * (SignalOpenSettings).
 *
 *   pTree->SetProjectInfo(&Info);   // GUI thread; null or no project: a disabled empty tree
 */
#ifndef PROJINFOTREE_H
#define PROJINFOTREE_H

#include "APP_SPIAPP.h"
#include "ProjInfoTreeBase.h"

/* The groups, by index. */
#define PROJINFO_GROUP_GENERAL 0
#define PROJINFO_GROUP_SETUP   1
#define PROJINFO_GROUP_FLASH   2

class ProjInfoTree : public ProjInfoTreeBase {
  Q_OBJECT
public:
  explicit ProjInfoTree(QWidget* pParent);
  void SetProjectInfo(const APP_PROJECT_INFO* pInfo);
  /* The row of a caption of the table, null when none. */
  QTreeWidgetItem* RowItem(int Row) const { return Row >= 0 && Row < APP_INFO_NUM_ROWS ? m_apRow[Row] : nullptr; }
  /* The captions of the visible rows, in tree order (tests). */
  QStringList VisibleRows() const;

signals:
  void SignalOpenSettings(int StartTab);

private slots:
  void _SlotOnSettingClick(int StartTab);

protected:
  void OnRowSettings(QTreeWidgetItem* pItem, CustItemWidget* pWidget) override;

private:
  QTreeWidgetItem* m_apRow[APP_INFO_NUM_ROWS] = {};
};

#endif
