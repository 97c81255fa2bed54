/*
 * The project information tree's item machinery: rows with their value
 * cells, the selected row's button, the "[+]"/"[-]" branches and the width
 * fit. GUI thread only.
 */
#include "ProjInfoTreeBase.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>

#include "CustItemWidget.h"
#include "QTUTIL.h"

// Shows project settings as groups of name and value rows in a two-column tree. _AddGroup and
// _AddChild build the rows, and the value text lives in the CustItemWidget of column 1, not in the
// tree item. _HideAll followed by _SetValue leaves visible just the rows that were given a value.
// Selecting a row moves the visible button to it through m_pShown, and both the button and a
// double click end in OnRowSettings.
ProjInfoTreeBase::ProjInfoTreeBase(QWidget* pParent) : QTreeWidget(pParent) {
  setObjectName(QStringLiteral("ProjInfoTree"));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setStyleSheet(QStringLiteral("QTreeWidget#ProjInfoTree::item { border: 1px solid #d9d9d9; }"
                               "QTreeWidget#ProjInfoTree::item:selected:active { background: #3297FD; }"
                               "QTreeWidget#ProjInfoTree::item:selected:!active { background: #C2C2C2; }"));
  QFont f = font();
  QTUTIL_SetMonospaceFont(&f);
  setFont(f);
  // Measured after setFont, so the indentation matches the font in which drawBranches writes its
  // marker.
  setIndentation((int)QTUTIL_GetTextWidth(this, "[+]"));
  QTUTIL_Connect(this, SIGNAL(itemSelectionChanged()), this, SLOT(_SlotOnSelectionChanged()));
  QTUTIL_Connect(this, SIGNAL(itemDoubleClicked(QTreeWidgetItem*,int)), this,
                 SLOT(_SlotOnItemDoubleClicked(QTreeWidgetItem*,int)));
  QTUTIL_Connect(this, SIGNAL(itemExpanded(QTreeWidgetItem*)), this, SLOT(_SlotOnItemExpansionCollapse(QTreeWidgetItem*)));
  QTUTIL_Connect(this, SIGNAL(itemCollapsed(QTreeWidgetItem*)), this,
                 SLOT(_SlotOnItemExpansionCollapse(QTreeWidgetItem*)));
  setColumnCount(2);
  setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
}

QTreeWidgetItem* ProjInfoTreeBase::_AddGroup(const char* sText) {
  QTreeWidgetItem* p = new QTreeWidgetItem(this);
  p->setText(0, QString::fromLatin1(sText));
  return p;
}

QTreeWidgetItem* ProjInfoTreeBase::_AddChild(QTreeWidgetItem* pGroup, const char* sText, int Page) {
  QTreeWidgetItem* p = new QTreeWidgetItem(pGroup);
  p->setText(0, QString::fromLatin1(sText));
  CustItemWidget* w = new CustItemWidget(this, Page);
  QTUTIL_Connect(w, SIGNAL(SignalOnItemBtn()), this, SLOT(_SlotOnItemBtn()));
  // The item must already be in this tree, which creating it under pGroup ensures; the view then
  // owns the widget.
  setItemWidget(p, 1, w);
  return p;
}

void ProjInfoTreeBase::_HideAll(void) {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* g = topLevelItem(i);
    g->setHidden(true);
    // Goes two levels deep, which is the depth that _AddGroup and _AddChild build.
    for (int k = 0; k < g->childCount(); ++k) {
      g->child(k)->setHidden(true);
    }
  }
  m_pShown = nullptr;
}

CustItemWidget* ProjInfoTreeBase::RowWidget(QTreeWidgetItem* pItem) const {
  return pItem != nullptr ? qobject_cast<CustItemWidget*>(itemWidget(pItem, 1)) : nullptr;
}

void ProjInfoTreeBase::_SetValue(QTreeWidgetItem* pItem, const QString& Text) {
  if (CustItemWidget* w = RowWidget(pItem)) {
    w->SetValueText(Text);
  }
  // Shows the row alone; a group hidden by _HideAll has to be shown separately. pItem must not be
  // null here, although RowWidget accepts null.
  pItem->setHidden(false);
}

// Compares the whole name, case included, and returns the first match when a name occurs twice. An
// unknown group ends the loop before it starts and gives null.
QTreeWidgetItem* ProjInfoTreeBase::FindRow(int Group, const char* sText) const {
  QTreeWidgetItem* g = GetGroup(Group);
  for (int k = 0; g != nullptr && k < g->childCount(); ++k) {
    if (g->child(k)->text(0) == QLatin1String(sText)) {
      return g->child(k);
    }
  }
  return nullptr;
}

QString ProjInfoTreeBase::ValueOf(int Group, const char* sText) const {
  QTreeWidgetItem* p = FindRow(Group, sText);
  // A hidden row keeps its old text in the widget, so it is reported as empty, just like a row
  // that does not exist.
  if (p == nullptr || p->isHidden()) {
    return QString();
  }
  CustItemWidget* w = RowWidget(p);
  return w != nullptr ? w->GetValueText() : QString();
}

void ProjInfoTreeBase::_FitWidth(void) {
  resizeColumnToContents(0);
  resizeColumnToContents(1);
  int w = header()->sectionSize(0) + 1 + header()->sectionSize(1) + 1;
  if (verticalScrollBar()->isVisible()) {
    // The height of a horizontal scroll bar serves as the width of the vertical one. Columns of
    // 120 and 90 give 120 + 1 + 90 + 1 = 212, and a bar of 17 makes it 229.
    w += horizontalScrollBar()->sizeHint().height();
  }
  setFixedWidth(w);
}

/* Later, from the event loop: expandAll() sends itemExpanded from inside the
 * view's own layout pass, and the width fit lays the rows out again, which
 * frees the row list that pass is still walking. */
void ProjInfoTreeBase::_SlotOnItemExpansionCollapse(QTreeWidgetItem*) {
  // With the tree as the context object, Qt drops the pending call if the tree is destroyed first.
  QMetaObject::invokeMethod(this, [this] { _FitWidth(); }, Qt::QueuedConnection);
}

void ProjInfoTreeBase::_SlotOnSelectionChanged(void) {
  if (m_pShown != nullptr) {
    m_pShown->SetButtonVisible(false);
  }
  m_pShown = nullptr;
  QList<QTreeWidgetItem*> l = selectedItems();
  if (l.isEmpty()) {
    return;
  }
  // Null for a group row, which has no value cell, so selecting a group leaves no button visible.
  m_pShown = RowWidget(l[0]);
  if (m_pShown != nullptr) {
    m_pShown->SetButtonVisible(true);
  }
}

void ProjInfoTreeBase::_SlotOnItemBtn(void) {
  for (QTreeWidgetItemIterator It(this); *It != nullptr; ++It) {
    // The signal carries no row, so the row is found by its widget. sender() is valid only while a
    // signal is being delivered, so this slot must not be called directly.
    if (itemWidget(*It, 1) == sender()) {
      OnRowSettings(*It, RowWidget(*It));
      return;
    }
  }
}

void ProjInfoTreeBase::_SlotOnItemDoubleClicked(QTreeWidgetItem* pItem, int) {
  CustItemWidget* w = RowWidget(pItem);
  // Top-level rows are left out, so a double click on a group does not ask for settings.
  if (w != nullptr && pItem->parent() != nullptr) {
    OnRowSettings(pItem, w);
  }
}

void ProjInfoTreeBase::drawBranches(QPainter* pPainter, const QRect& Rect, const QModelIndex& Index) const {
  // The base class is not called, so its own branch arrows are not drawn and the text marker takes
  // their place. childCount also counts hidden rows, so a group whose rows are hidden still gets a
  // marker.
  pPainter->fillRect(Rect, palette().brush(isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Base));
  QTreeWidgetItem* p = itemFromIndex(Index);
  if (p != nullptr && p->childCount() > 0) {
    pPainter->drawText(Rect, Qt::AlignCenter, p->isExpanded() ? QStringLiteral("[-]") : QStringLiteral("[+]"));
  }
}
