/*
 * ProjInfoTreeBase: the item machinery of a program's "Project information"
 * tree: two columns ("Setting", "Value"), group items with rows below, each
 * row's value in a CustItemWidget whose "..." button is shown for the
 * selected row, "[+]"/"[-]" branches, and a width that fits the contents.
 * A program's tree derives from it, adds its groups and rows and fills the
 * values from its own record; a click on a row's button, or a double click
 * on a row, reaches OnRowSettings.
 *
 *   QTreeWidgetItem* g = _AddGroup("General");  _AddChild(g, "Project name", 0);
 *   _HideAll();  _SetValue(FindRow(0, "Project name"), "board");  _FitWidth();
 */
#ifndef PROJINFOTREEBASE_H
#define PROJINFOTREEBASE_H

#include <QTreeWidget>

class CustItemWidget;

class ProjInfoTreeBase : public QTreeWidget {
  Q_OBJECT
public:
  explicit ProjInfoTreeBase(QWidget* pParent);

  /* A group by index, a row of a group by its caption (null when none), and
   * the value a row shows (empty when the row is hidden). */
  QTreeWidgetItem* GetGroup(int Index) const {
    return Index >= 0 && Index < topLevelItemCount() ? topLevelItem(Index) : nullptr;
  }
  QTreeWidgetItem* FindRow(int Group, const char* sText) const;
  QString          ValueOf(int Group, const char* sText) const;
  CustItemWidget*  RowWidget(QTreeWidgetItem* pItem) const;  /* null for a group */

protected slots:
  void _SlotOnSelectionChanged(void);
  void _SlotOnItemExpansionCollapse(QTreeWidgetItem* pItem);

protected:
  void drawBranches(QPainter* pPainter, const QRect& Rect, const QModelIndex& Index) const override;
  /* A row's settings button was pressed or the row double-clicked. */
  virtual void OnRowSettings(QTreeWidgetItem* pItem, CustItemWidget* pWidget) = 0;

  QTreeWidgetItem* _AddGroup(const char* sText);
  QTreeWidgetItem* _AddChild(QTreeWidgetItem* pGroup, const char* sText, int Page);
  /* Sets a row's value and shows the row. */
  void _SetValue(QTreeWidgetItem* pItem, const QString& Text);
  /* Hides every group and row and forgets the shown button. */
  void _HideAll(void);
  void _FitWidth(void);

private slots:
  void _SlotOnItemBtn(void);
  void _SlotOnItemDoubleClicked(QTreeWidgetItem* pItem, int Column);

private:
  CustItemWidget* m_pShown = nullptr;
};

#endif
