/*
 * CDeviceDataProxyModel: the device chooser's filter and sort rules. The
 * filter texts are read once per change (not per row); the manufacturer
 * and core filters are decided once per distinct manufacturer and core,
 * so a keystroke costs one test per row of the one column it changed.
 * Sorting is Qt's stable sort on lessThan, with the column sorted before
 * as the tie-break.
 */
#include <QComboBox>

#include "CDeviceSelectionDialog.h"
#include "UtilFilterHeader.h"

// Decides which device rows are visible and how they are ordered. A change in the filter header
// reaches one of the slots at the end, which caches the filter texts and their verdicts, makes Qt
// filter again and then lets the dialog restore its current row. Qt calls back into
// filterAcceptsRow() and lessThan(), and both rely on those caches, so the caches must be
// refreshed before Qt is told to filter or sort. Cells are compared without regard to case.
bool DEVSEL_MatchFilter(const QString& Cell, const QString& Filter, bool Exact) {
  if (Exact) {
    // Tested before the empty filter: in exact mode an empty filter matches only an empty cell.
    return Cell.compare(Filter, Qt::CaseInsensitive) == 0;
  }
  if (Filter.isEmpty()) {
    return true;
  }
  // A leading star means "ends with": "*f4" matches "ABCF4". A star alone leaves an empty rest and
  // matches every cell. The leading star is tested first, so a trailing one is then an ordinary
  // character.
  if (Filter.startsWith(QLatin1Char('*'))) {
    return Cell.endsWith(QStringView(Filter).mid(1), Qt::CaseInsensitive);
  }
  if (Filter.endsWith(QLatin1Char('*'))) {
    return Cell.startsWith(QStringView(Filter).chopped(1), Qt::CaseInsensitive);
  }
  return Cell.contains(Filter, Qt::CaseInsensitive);
}

// Texts that differ only in case become neighbours through the sort, and the loop keeps the first
// of them. The sort is stable, so that is the one first in the input: "b", "A", "a" gives "A",
// "b".
QStringList DEVSEL_SortStringList(const QStringList& List) {
  QStringList Sorted = List;
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  QStringList Out;
  for (const QString& s : Sorted) {
    if (Out.isEmpty() || Out.last().compare(s, Qt::CaseInsensitive) != 0) {
      Out.append(s);
    }
  }
  return Out;
}

CDeviceDataProxyModel::CDeviceDataProxyModel(CDeviceSelectionDialog* pDialog, const DEVSEL_TABLES* pTables)
    : QSortFilterProxyModel(pDialog),
      ExactManufacturer(0),
      SortColumn(0),
      SortOrder(Qt::AscendingOrder),
      PrevSortColumn(-1),
      PrevSortOrder(Qt::AscendingOrder),
      m_pDialog(pDialog),
      m_pTables(pTables) {
  // With no valid filter filterAcceptsRow() accepts each row, so the proxy can be used before
  // _ReadFilters() has run.
  for (bool& b : m_aValid) {
    b = false;
  }
}

/* The editors' texts, and what they decide per manufacturer and core. */
void CDeviceDataProxyModel::_ReadFilters(void) {
  UtilFilterHeader* pHeader = m_pDialog->GetFilterHeader();
  for (int c = 0; c < DEVSEL_NUM_COLUMNS; c++) {
    // Without a header the value is invalid, which counts as no filter for that column.
    QVariant v = pHeader != nullptr ? pHeader->GetFilterValue(c) : QVariant();
    m_aValid[c] = v.isValid();
    m_asFilter[c] = v.toString();
  }
  const QStringList& asManu = m_pTables->asManufacturer;
  m_aManufacturerPass.assign((size_t)asManu.size(), 1);
  m_aManufacturerIsFilter.assign((size_t)asManu.size(), 0);
  for (qsizetype m = 0; m < asManu.size(); m++) {
    if (m_aValid[DEVSEL_COL_MANUFACTURER]) {
      const QString& f = m_asFilter[DEVSEL_COL_MANUFACTURER];
      m_aManufacturerPass[(size_t)m] = DEVSEL_MatchFilter(asManu[m], f, ExactManufacturer == 1) ? 1 : 0;
      // Kept apart from the pass flag, for sorting: with the filter "acme" both "Acme" and "Acme
      // Labs" pass, but only "Acme" is marked as the filter's own manufacturer.
      m_aManufacturerIsFilter[(size_t)m] = asManu[m].compare(f, Qt::CaseInsensitive) == 0 ? 1 : 0;
    }
  }
  m_CorePass.clear();
  for (auto it = m_pTables->CoreNames.cbegin(); it != m_pTables->CoreNames.cend(); ++it) {
    m_CorePass.insert(it.key(), !m_aValid[DEVSEL_COL_CORE] || DEVSEL_MatchFilter(it.value(), m_asFilter[DEVSEL_COL_CORE], false));
  }
}

/* Re-filters; a changed manufacturer text also re-sorts (it moves the rows
 * of that manufacturer to the front). */
void CDeviceDataProxyModel::_Refilter(bool Resort) {
  // Copied before _ReadFilters() overwrites it; the comparison below needs the old text.
  QString Before = m_asFilter[DEVSEL_COL_MANUFACTURER];
  _ReadFilters();
  if (Resort || (SortColumn == DEVSEL_COL_MANUFACTURER && Before != m_asFilter[DEVSEL_COL_MANUFACTURER])) {
    // invalidate() sorts and filters again, while invalidateFilter() leaves the order of the rows
    // alone.
    invalidate();
  } else {
    invalidateFilter();
  }
}

bool CDeviceDataProxyModel::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
  (void)SourceParent;
  const CDeviceDataModel* pModel = static_cast<const CDeviceDataModel*>(sourceModel());
  int32_t Dev = pModel->DeviceAt(SourceRow);
  bool Known = m_pTables->Has(Dev);
  for (int c = 0; c < DEVSEL_NUM_COLUMNS; c++) {
    // An empty text filters nothing here, even in exact mode. The other columns must all pass.
    if (!m_aValid[c] || m_asFilter[c].isEmpty()) {
      continue;
    }
    bool Pass;
    if (!Known) {
      // A row without table data is tested as if its cells were empty.
      Pass = DEVSEL_MatchFilter(QString(), m_asFilter[c], c == DEVSEL_COL_MANUFACTURER && ExactManufacturer == 1);
    } else if (c == DEVSEL_COL_MANUFACTURER) {
      int32_t m = m_pTables->aDevice[(size_t)Dev].Manufacturer;
      Pass = m >= 0 && (size_t)m < m_aManufacturerPass.size() && m_aManufacturerPass[(size_t)m] != 0;
    } else if (c == DEVSEL_COL_CORE) {
      Pass = m_CorePass.value(m_pTables->aDevice[(size_t)Dev].CoreId, false);
    } else if (c == DEVSEL_COL_DEVICE) {
      Pass = DEVSEL_MatchFilter(m_pTables->asName[(size_t)Dev], m_asFilter[c], false);
    } else {
      Pass = DEVSEL_MatchFilter(pModel->CellText(Dev, c), m_asFilter[c], false);
    }
    if (!Pass) {
      return false;
    }
  }
  return true;
}

void CDeviceDataProxyModel::sort(int Column, Qt::SortOrder Order) {
  // Sorting the same column again only changes its order and keeps the tie-break. After a change
  // from column 0 to column 1, rows equal in column 1 are ordered by column 0. PrevSortColumn thus
  // never becomes equal to SortColumn here.
  if (Column != SortColumn) {
    PrevSortColumn = SortColumn;
    PrevSortOrder = SortOrder;
  }
  SortColumn = Column;
  SortOrder = Order;
  // lessThan() uses the manufacturer marks, so they must be current before Qt starts to sort.
  _ReadFilters();
  QSortFilterProxyModel::sort(Column, Order);
}

/* Negative: Left first; positive: Right first; 0: equal in this column. */
int CDeviceDataProxyModel::_Diff(int Column, int32_t Left, int32_t Right) const {
  if (!m_pTables->Has(Left) || !m_pTables->Has(Right)) {
    return 0;
  }
  const DEVSEL_TABLES::DEVICE& l = m_pTables->aDevice[(size_t)Left];
  const DEVSEL_TABLES::DEVICE& r = m_pTables->aDevice[(size_t)Right];
  switch (Column) {
    case DEVSEL_COL_MANUFACTURER: {
      // A negative manufacturer turns into a huge size_t and fails these range tests.
      if (m_aValid[DEVSEL_COL_MANUFACTURER] && (size_t)l.Manufacturer < m_aManufacturerIsFilter.size() &&
          (size_t)r.Manufacturer < m_aManufacturerIsFilter.size()) {
        int8_t lf = m_aManufacturerIsFilter[(size_t)l.Manufacturer];
        int8_t rf = m_aManufacturerIsFilter[(size_t)r.Manufacturer];
        if (lf != rf) {
          return lf != 0 ? -1 : 1;
        }
      }
      const QString& ln = m_pTables->asManufacturer[l.Manufacturer];
      const QString& rn = m_pTables->asManufacturer[r.Manufacturer];
      bool lu = ln == QLatin1String("Unspecified");
      bool ru = rn == QLatin1String("Unspecified");
      // Order of the tests: the filter's own manufacturer, then "Unspecified", then the rest by
      // rank. The ranks stand in for repeated string comparisons.
      if (lu != ru) {
        return lu ? -1 : 1;
      }
      int32_t a = m_pTables->aManufacturerRank[(size_t)l.Manufacturer];
      int32_t b = m_pTables->aManufacturerRank[(size_t)r.Manufacturer];
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case DEVSEL_COL_DEVICE:
      return m_pTables->asName[(size_t)Left].compare(m_pTables->asName[(size_t)Right], Qt::CaseInsensitive);
    case DEVSEL_COL_CORE:
      return l.CoreRank < r.CoreRank ? -1 : (l.CoreRank > r.CoreRank ? 1 : 0);
    case DEVSEL_COL_FLASHSIZE:  /* unsigned: 2 GB and more sort after smaller sizes */
      return l.FlashSize < r.FlashSize ? -1 : (l.FlashSize > r.FlashSize ? 1 : 0);
    default:  /* NumCores: every row has one core */
      return 0;
  }
}

bool CDeviceDataProxyModel::_Less(int Column, int32_t Left, int32_t Right) const {
  int d = _Diff(Column, Left, Right);
  // Applies only to the tie-break column, which keeps the direction it had when it was the main
  // one.
  if (Column == PrevSortColumn && PrevSortOrder == Qt::DescendingOrder) {
    d = -d;
  }
  if (d != 0) {
    return d < 0;
  }
  if (PrevSortColumn >= 0 && Column != PrevSortColumn) {
    // Recurses once at most: in the inner call Column equals PrevSortColumn, so equal rows end in
    // false, as a sort predicate requires.
    return _Less(PrevSortColumn, Left, Right);
  }
  return false;
}

bool CDeviceDataProxyModel::lessThan(const QModelIndex& Left, const QModelIndex& Right) const {
  return _Less(Left.column(), (int32_t)(uint32_t)Left.internalId(), (int32_t)(uint32_t)Right.internalId());
}

void CDeviceDataProxyModel::OnColFilterChanged() {
  _Refilter(false);
  m_pDialog->_AfterFilter();
}

void CDeviceDataProxyModel::OnColSelectionChanged() {
  UtilFilterHeader* pHeader = m_pDialog->GetFilterHeader();
  QComboBox* pBox = pHeader != nullptr ? pHeader->GetFilterComboBox(DEVSEL_COL_MANUFACTURER) : nullptr;
  // Only a choice made while the manufacturer editor has the focus counts; other selection changes
  // are ignored.
  if (pBox == nullptr || !pHeader->FilterHasFocus(DEVSEL_COL_MANUFACTURER)) {
    return;
  }
  // Compares whole texts without regard to case, so typing a full name in other letters finds its
  // entry.
  int i = pBox->findText(pBox->currentText(), Qt::MatchFixedString);
  if (i < 0) {
    return;
  }
  pBox->setCurrentIndex(i);
  // Set before _Refilter(), which reads it when it fills the pass flags. From here on "Acme" no
  // longer lets "Acme Labs" through.
  ExactManufacturer = 1;
  _Refilter(false);
  m_pDialog->_AfterFilter();
}

void CDeviceDataProxyModel::OnColTextChanged() {
  UtilFilterHeader* pHeader = m_pDialog->GetFilterHeader();
  if (pHeader == nullptr || !pHeader->FilterHasFocus(DEVSEL_COL_MANUFACTURER)) {
    return;
  }
  // Typing goes back to partial matching until an entry is chosen again.
  ExactManufacturer = 0;
  _Refilter(false);
  m_pDialog->_AfterFilter();
}
