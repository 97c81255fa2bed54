/*
 * UtilFilterHeader: the filter row under the column titles. The editors
 * live in the view's coordinates and are placed after every change of the
 * header's geometry (resize, move, hide, scroll); the header's own bottom
 * viewport margin makes room for them, so the titles stay in the top row.
 * The stretched last section's editor reaches the right edge.
 */
#include "UtilFilterHeader.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

#include "QTUTIL.h"

// Options is decoded once into bools, so the flags take effect here and in later calls that read
// them; m_Live, for one, counts only for line edits created afterwards by SetFilterCount. No
// editor exists yet, and m_LastVisualIndex is -1 until a filter count is set.
UtilFilterHeader::UtilFilterHeader(int Options, Qt::Orientation Orientation, QAbstractScrollArea* pView)
    : QHeaderView(Orientation, pView),
      m_ShowFilters((Options & UTILFILTER_FLAG_SHOW_FILTERS) != 0),
      m_MenuFilter((Options & UTILFILTER_FLAG_MENU_FILTER) != 0),
      m_MenuColumns((Options & UTILFILTER_FLAG_MENU_COLUMNS) != 0),
      m_Live((Options & UTILFILTER_FLAG_LIVE) != 0),
      m_Spacing(4),
      m_NumFilters(0),
      m_NumVisibleColumns(0),
      m_LastVisualIndex(-1),
      m_pView(pView) {
  m_pFilterAction = new QAction(QStringLiteral("Filter"), this);
  m_pFilterAction->setCheckable(true);
  // Set before the connect below, so the initial state does not run OnToggleFilter.
  m_pFilterAction->setChecked(m_ShowFilters);
  QTUTIL_Connect(m_pFilterAction, SIGNAL(toggled(bool)), this, SLOT(OnToggleFilter(bool)));
  QTUTIL_Connect(this, SIGNAL(sectionResized(int,int,int)), this, SLOT(AdjustPositions()));
  QTUTIL_Connect(this, SIGNAL(sectionMoved(int,int,int)), this, SLOT(OnSectionMoved(int,int,int)));
  // The editors are children of the view and do not scroll along with the sections, so each scroll
  // step has to place them again.
  if (pView != nullptr) {
    QTUTIL_Connect(pView->horizontalScrollBar(), SIGNAL(valueChanged(int)), this, SLOT(AdjustPositions()));
  }
  if ((Options & UTILFILTER_FLAG_CONTEXT_MENU) != 0) {
    setContextMenuPolicy(Qt::CustomContextMenu);
  }
  // Connected whatever the flags say: Qt emits this signal only under the custom context-menu
  // policy, so without UTILFILTER_FLAG_CONTEXT_MENU the slot stays idle.
  QTUTIL_Connect(this, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(OnContextMenu(QPoint)));
}

// Deleting a widget also takes it out of its parent's child list, so the view does not delete
// these editors again later.
UtilFilterHeader::~UtilFilterHeader() {
  for (UTILFILTER_EDITOR& e : m_aEditor) {
    delete e.pEditor;
  }
}

// Editors that stay within the new count keep their type and text: going from 3 to 5 creates only
// editors 3 and 4, going from 5 to 3 deletes those two. A negative n counts as 0.
void UtilFilterHeader::SetFilterCount(int n) {
  n = n < 0 ? 0 : n;
  if (n == m_NumFilters) {
    return;
  }
  // Has to come before the resize, which drops the pointers without deleting the widgets.
  for (size_t i = (size_t)n; i < m_aEditor.size(); i++) {
    delete m_aEditor[i].pEditor;
  }
  size_t Old = m_aEditor.size() < (size_t)n ? m_aEditor.size() : (size_t)n;
  m_aEditor.resize((size_t)n);
  for (size_t i = Old; i < (size_t)n; i++) {
    QLineEdit* pEdit = new QLineEdit(m_pView);
    pEdit->setPlaceholderText(QStringLiteral("Filter"));
    // Return makes a line edit emit both signals, so receivers can get SignalFilterChanged twice
    // for one key press; editingFinished also covers leaving the field.
    QTUTIL_Connect(pEdit, SIGNAL(returnPressed()), this, SLOT(OnEditorChanged()));
    QTUTIL_Connect(pEdit, SIGNAL(editingFinished()), this, SLOT(OnEditorChanged()));
    if (m_Live) {
      QTUTIL_Connect(pEdit, SIGNAL(textChanged(QString)), this, SLOT(OnEditorChanged()));
    }
    pEdit->setVisible(m_ShowFilters);
    m_aEditor[i] = {UTILFILTER_EDITOR_LINE, pEdit};
  }
  m_NumFilters = n;
  // Both values start as if all n columns were shown, with the last at visual index n - 1.
  // OnSectionMoved and OnToggleColumn carry them on from there.
  m_LastVisualIndex = n - 1;
  m_NumVisibleColumns = n;
  AdjustPositions();
}

void UtilFilterHeader::SetFilterComboBox(int Column, const QStringList& Items, const QString& CurrentText,
                                         const QList<QIcon>& Icons, const QList<QVariant>& Data) {
  if (Column < 0 || Column >= m_NumFilters) {
    return;
  }
  UTILFILTER_EDITOR& e = m_aEditor[(size_t)Column];
  QComboBox* pBox;
  // A box that is already there is emptied and reused, so its connections are not made a second
  // time.
  if (e.Type == UTILFILTER_EDITOR_COMBO) {
    pBox = static_cast<QComboBox*>(e.pEditor);
    pBox->clear();
  } else {
    delete e.pEditor;
    pBox = new QComboBox(m_pView);
    pBox->setEditable(true);
    pBox->setAutoFillBackground(true);
    pBox->view()->setTextElideMode(Qt::ElideNone);
    // Qt gives an editable box a completer of its own, which could turn a partly typed filter text
    // into an item's text.
    pBox->setCompleter(nullptr);
    /* the index (not the current text, which follows every edit as well) */
    QTUTIL_Connect(pBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnEditorChanged()));
    QTUTIL_Connect(pBox, SIGNAL(editTextChanged(QString)), this, SLOT(OnEditorChanged()));
    // textActivated comes from a choice by the user, not from setCurrentIndex, so
    // SignalSelectionChanged stays quiet when code selects an item.
    QTUTIL_Connect(pBox, SIGNAL(textActivated(QString)), this, SLOT(OnSelectionChanged()));
    QTUTIL_Connect(pBox, SIGNAL(editTextChanged(QString)), this, SLOT(OnTextChanged()));
    QTUTIL_Connect(pBox->lineEdit(), SIGNAL(returnPressed()), this, SLOT(OnSelectionChanged()));
    e = {UTILFILTER_EDITOR_COMBO, pBox};
    pBox->setVisible(m_ShowFilters);
  }
  if (!Items.isEmpty()) {
    const QSignalBlocker Quiet(pBox);  /* filling is no edit of the filter */
    pBox->addItem(QString());
    if (Icons.isEmpty() && Data.isEmpty()) {
      pBox->addItems(Items);
    } else {
      for (qsizetype i = 0; i < Items.size(); i++) {
        // Item i lands at index i + 1, behind the empty entry.
        pBox->addItem(i < Icons.size() ? Icons[i] : QIcon(), Items[i], i < Data.size() ? Data[i] : QVariant());
      }
    }
  }
  // The popup is made wide enough for its longest item plus the scroll bar, however narrow the
  // column is.
  pBox->view()->setMinimumWidth(pBox->view()->sizeHintForColumn(0) + pBox->view()->verticalScrollBar()->sizeHint().width() + 4);
  AdjustPositions();
  // With items "A" and "B", the text "B" is found at index 2; an unknown text gives -1 and falls
  // back to 0, the empty entry. A box without entries gets -1.
  int Current = CurrentText.isEmpty() ? -1 : pBox->findText(CurrentText, Qt::MatchExactly | Qt::MatchCaseSensitive);
  pBox->setCurrentIndex(Current >= 0 ? Current : (pBox->count() > 0 ? 0 : -1));
}

// For a combo box this is the text in its edit field, which need not match an item.
QVariant UtilFilterHeader::GetFilterValue(int Column) const {
  if (Column < 0 || Column >= m_NumFilters || m_aEditor[(size_t)Column].pEditor == nullptr) {
    return QVariant();
  }
  const UTILFILTER_EDITOR& e = m_aEditor[(size_t)Column];
  if (e.Type == UTILFILTER_EDITOR_COMBO) {
    return QVariant(static_cast<QComboBox*>(e.pEditor)->currentText());
  }
  return QVariant(static_cast<QLineEdit*>(e.pEditor)->text());
}

QComboBox* UtilFilterHeader::GetFilterComboBox(int Column) const {
  if (Column < 0 || Column >= m_NumFilters || m_aEditor[(size_t)Column].Type != UTILFILTER_EDITOR_COMBO) {
    return nullptr;
  }
  return static_cast<QComboBox*>(m_aEditor[(size_t)Column].pEditor);
}

QWidget* UtilFilterHeader::GetFilterEditor(int Column) const {
  return Column >= 0 && Column < m_NumFilters ? m_aEditor[(size_t)Column].pEditor : nullptr;
}

bool UtilFilterHeader::FilterHasFocus(int Column) const {
  QWidget* p = GetFilterEditor(Column);
  return p != nullptr && p->hasFocus();
}

void UtilFilterHeader::SetFilterFocus(int Column) {
  QWidget* p = GetFilterEditor(Column);
  if (p != nullptr) {
    p->setFocus(Qt::OtherFocusReason);
  }
}

void UtilFilterHeader::SetFiltersVisible(bool Show) {
  m_ShowFilters = Show;
  {
    const QSignalBlocker Quiet(m_pFilterAction);  /* the menu entry shows the state in force */
    m_pFilterAction->setChecked(Show);
  }
  for (UTILFILTER_EDITOR& e : m_aEditor) {
    if (e.pEditor != nullptr) {
      e.pEditor->setVisible(Show);
    }
  }
  // Item views such as QTableView lay themselves out again on this signal and ask for sizeHint(),
  // which has just grown or shrunk by the filter row.
  emit geometriesChanged();
}

// The first editor's height stands for the whole row: a hint of 22 plus spacing 4 gives 26.
int UtilFilterHeader::_ExtraHeight(void) const {
  if (!m_ShowFilters || m_NumFilters < 1 || m_aEditor[0].pEditor == nullptr) {
    return 0;
  }
  return m_aEditor[0].pEditor->sizeHint().height() + m_Spacing;
}

QSize UtilFilterHeader::sizeHint(void) const {
  QSize Size = QHeaderView::sizeHint();
  Size.setHeight(Size.height() + _ExtraHeight());
  return Size;
}

void UtilFilterHeader::updateGeometries() {
  setViewportMargins(0, 0, 0, _ExtraHeight());
  QHeaderView::updateGeometries();
  AdjustPositions();
}

void UtilFilterHeader::_PlaceEditor(QWidget* pEditor, int Logical, int Width) {
  // The base class's hint is used because the override already includes the filter row. With a
  // title height of 30, the editor starts at 32; at 22 high it ends at 54, leaving 2 of the 56
  // free below.
  int y = m_Spacing / 2 + QHeaderView::sizeHint().height();
  // Sections are positioned in the unscrolled header: one at 300 with an offset of 120 puts its
  // editor at x = 181.
  pEditor->move(sectionPosition(Logical) - offset() + 1, y);
  pEditor->resize(Width, pEditor->sizeHint().height());
}

void UtilFilterHeader::AdjustPositions() {
  int Remaining = viewport()->width();
  if (m_NumFilters < 1) {
    return;
  }
  QWidget* pLast = nullptr;
  for (int i = 0; i < m_NumFilters; i++) {
    int Visual = visualIndex(i);
    QWidget* pEditor = m_aEditor[(size_t)i].pEditor;
    // Put off until after the loop, because Remaining is final only when the other columns have
    // been subtracted.
    if (stretchLastSection() && Visual == m_LastVisualIndex) {
      pLast = pEditor;
      continue;
    }
    if (Visual >= 0 && pEditor != nullptr) {
      // A hidden section has size 0, so its editor shrinks to no width and takes nothing from
      // Remaining.
      _PlaceEditor(pEditor, i, sectionSize(i));
      Remaining -= sectionSize(i);
    }
  }
  if (pLast != nullptr) {
    int Logical = logicalIndex(m_LastVisualIndex);
    int Width = sectionSize(Logical) - 1;
    // In a viewport of 500 with other columns of 120 and 180, 200 remain; a last section of 150
    // asks for 149, so the editor gets 200. When the columns overflow the viewport, the section's
    // own width wins.
    _PlaceEditor(pLast, Logical, Width > Remaining ? Width : Remaining);
  }
}

/* The nearest shown section at a visual index below VisualIndex, -1 when none. */
int UtilFilterHeader::_LastShownBelow(int VisualIndex) const {
  for (int v = VisualIndex - 1; v >= 0; v--) {
    if (!isSectionHidden(logicalIndex(v))) {
      return v;
    }
  }
  return -1;
}

// Runs after the move, so visual indices are already the new ones. Say index 3 is hidden and the
// last column moves from 4 to 1: the hidden section is now at 4, and the search below it makes 3
// the last shown index.
void UtilFilterHeader::OnSectionMoved(int LIndex, int OldVIndex, int NewVIndex) {
  (void)LIndex;
  if (NewVIndex >= m_LastVisualIndex) {
    m_LastVisualIndex = NewVIndex;
  } else if (OldVIndex == m_LastVisualIndex) {
    int v = OldVIndex;
    m_LastVisualIndex = !isSectionHidden(logicalIndex(v)) ? v : _LastShownBelow(v);
  }
  AdjustPositions();
}

void UtilFilterHeader::OnContextMenu(QPoint Pos) {
  QMenu* pMenu = new QMenu(this);
  if (m_MenuColumns && model() != nullptr) {
    for (int c = 0; c < model()->columnCount(); c++) {
      QAction* pAction = pMenu->addAction(model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
      pAction->setCheckable(true);
      pAction->setChecked(!isSectionHidden(c));
      // The logical column travels with the action; OnToggleColumn reads it back through sender().
      pAction->setData(c);
      QTUTIL_Connect(pAction, SIGNAL(toggled(bool)), this, SLOT(OnToggleColumn(bool)));
    }
  }
  if (m_MenuFilter) {
    pMenu->addSeparator();
    pMenu->addAction(m_pFilterAction);
  }
  if (!pMenu->isEmpty()) {
    pMenu->exec(mapToGlobal(Pos));
  }
  // The column actions go with the menu; the "Filter" action belongs to the header and survives
  // for the next one.
  delete pMenu;
}

void UtilFilterHeader::OnToggleFilter(bool bShow) {
  SetFiltersVisible(bShow);
}

void UtilFilterHeader::OnToggleColumn(bool bShow) {
  QAction* pAction = qobject_cast<QAction*>(sender());
  if (pAction == nullptr) {
    return;
  }
  int Column = pAction->data().toInt();
  if (!bShow && m_NumVisibleColumns <= 1) {
    return;  /* one column always stays */
  }
  if (bShow == !isSectionHidden(Column)) {
    return;  /* already so: the count must not drift */
  }
  m_NumVisibleColumns += bShow ? 1 : -1;
  setSectionHidden(Column, !bShow);
  int Visual = visualIndex(Column);
  if (bShow && Visual > m_LastVisualIndex) {
    m_LastVisualIndex = Visual;
  } else if (!bShow && Visual == m_LastVisualIndex) {
    // With visual index 2 hidden already, hiding 3 steps down to 1.
    m_LastVisualIndex = _LastShownBelow(Visual);
  }
  // setSectionHidden can already have placed the editors through sectionResized, but with the old
  // last index, so they are placed again.
  AdjustPositions();
}

// The forwarded signals carry no column; a receiver reads the texts it needs with GetFilterValue.
void UtilFilterHeader::OnEditorChanged() { emit SignalFilterChanged(); }
void UtilFilterHeader::OnSelectionChanged() { emit SignalSelectionChanged(); }
void UtilFilterHeader::OnTextChanged() { emit SignalTextChanged(); }
