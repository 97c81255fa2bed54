/*
 * UtilFilterHeader: the horizontal header of a table view with a second row
 * of filter editors, a line edit or an editable combo box under each column
 * title, kept aligned with its column while columns are resized, moved,
 * hidden or scrolled. Its context menu hides and shows columns and the
 * filter row. It filters nothing itself: it hands out the editors' texts
 * and signals their changes; the view's proxy model decides what a text
 * means.
 *
 *   UtilFilterHeader* p = new UtilFilterHeader(UTILFILTER_FLAG_ALL, Qt::Horizontal, pView);
 *   p->SetFilterCount(5);  pView->setHorizontalHeader(p);
 *   QTUTIL_Connect(p, SIGNAL(SignalFilterChanged()), pProxy, SLOT(OnColFilterChanged()));
 *
 * The editors' Qt parent is the view (they sit in its coordinates); the
 * header deletes them. GUI thread only.
 */
#ifndef UTILFILTERHEADER_H
#define UTILFILTERHEADER_H

#include <QHeaderView>
#include <QStringList>
#include <QVariant>
#include <vector>

class QAbstractScrollArea;
class QAction;
class QComboBox;
class QIcon;

#define UTILFILTER_FLAG_SHOW_FILTERS 0x01  /* the filter row is shown at first (the "Filter" action's check) */
#define UTILFILTER_FLAG_MENU_FILTER  0x02  /* the context menu ends with a separator and "Filter" */
#define UTILFILTER_FLAG_MENU_COLUMNS 0x04  /* the context menu lists every column, checkable */
#define UTILFILTER_FLAG_CONTEXT_MENU 0x08  /* custom context-menu policy on the header */
#define UTILFILTER_FLAG_LIVE         0x10  /* line edits signal on every text change */
#define UTILFILTER_FLAG_ALL          0xFF

#define UTILFILTER_EDITOR_LINE  0
#define UTILFILTER_EDITOR_COMBO 1

typedef struct UTILFILTER_EDITOR {
  int      Type;     /* UTILFILTER_EDITOR_* */
  QWidget* pEditor;  /* QLineEdit or QComboBox, child of the view */
} UTILFILTER_EDITOR;

class UtilFilterHeader : public QHeaderView {
  Q_OBJECT
public:
  UtilFilterHeader(int Options, Qt::Orientation Orientation, QAbstractScrollArea* pView);
  ~UtilFilterHeader() override;

  /* One line-edit filter per column 0..n-1 (editors beyond n deleted). */
  void SetFilterCount(int n);
  /* Column's editor becomes a combo box: "" first, then the items (with
   * icon i and data i unless both lists are empty; then they must be as
   * long as the items); the item equal to CurrentText (case-sensitive)
   * becomes current, else the empty entry. Nothing beyond the count. */
  void SetFilterComboBox(int Column, const QStringList& Items, const QString& CurrentText = QString(),
                         const QList<QIcon>& Icons = QList<QIcon>(), const QList<QVariant>& Data = QList<QVariant>());
  QVariant   GetFilterValue(int Column) const;   /* the editor's text; invalid beyond the count */
  QComboBox* GetFilterComboBox(int Column) const;
  bool       FilterHasFocus(int Column) const;
  void       SetFilterFocus(int Column);
  void       SetFiltersVisible(bool Show);
  bool       FiltersVisible(void) const { return m_ShowFilters; }
  QWidget*   GetFilterEditor(int Column) const;   /* null beyond the count */
  int        GetNumFilters(void) const { return m_NumFilters; }
  int        GetLastVisualIndex(void) const { return m_LastVisualIndex; }
  QAction*   GetFilterAction(void) const { return m_pFilterAction; }
  int        GetViewportBottomMargin(void) const { return viewportMargins().bottom(); }  /* room of the filter row */

  QSize sizeHint(void) const override;

signals:
  void SignalFilterChanged();
  void SignalSelectionChanged();
  void SignalTextChanged();

public slots:
  void updateGeometries() override;

private slots:
  void OnEditorChanged();
  void OnSelectionChanged();
  void OnTextChanged();
  void OnSectionMoved(int LIndex, int OldVIndex, int NewVIndex);
  void AdjustPositions();
  void OnContextMenu(QPoint Pos);
  void OnToggleFilter(bool bShow);
  void OnToggleColumn(bool bShow);

private:
  int  _ExtraHeight(void) const;
  int  _LastShownBelow(int VisualIndex) const;
  void _PlaceEditor(QWidget* pEditor, int Logical, int Width);

  bool m_ShowFilters;
  bool m_MenuFilter;
  bool m_MenuColumns;
  bool m_Live;
  int  m_Spacing;
  int  m_NumFilters;
  int  m_NumVisibleColumns;
  int  m_LastVisualIndex;
  QAbstractScrollArea* m_pView;
  QAction*             m_pFilterAction;
  std::vector<UTILFILTER_EDITOR> m_aEditor;
};

#endif
