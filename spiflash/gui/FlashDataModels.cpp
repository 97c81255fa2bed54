/*
 * The flash selection dialog's models: the rows (row ids into the
 * dialog's tables) and the proxy with the filter rules and the sort.
 */
#include "FlashSelectionDialog.h"
#include "UtilFilterHeader.h"

// Supplies the device table's cells and decides which rows appear and in what order. A source
// index carries a row id as its internal id, and the model looks up texts and numbers in the
// dialog's tables by it, so sorting and filtering never move the data. The proxy takes its filters
// from the header's editors and its numbers and names from the model, both reached through the
// dialog. It also remembers the column sorted before, which decides between equal rows.
static const int _kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// Only the pointer is kept, so the tables must stay in place for as long as the model is asked for
// data.
CFlashDataModel::CFlashDataModel(QObject* pParent, const FLASHSEL_TABLES* pTables)
    : CRowIdModel(pParent), m_pTables(pTables) {
  setObjectName(QStringLiteral("FlashDataModel"));
}

int CFlashDataModel::columnCount(const QModelIndex& Parent) const {
  (void)Parent;
  return FLASHSEL_NUM_COLUMNS;
}

// Has() checks the id against asName alone; these getters therefore need all per-row arrays to
// have the same length.
QString CFlashDataModel::GetDeviceName(int32_t r) const { return m_pTables->Has(r) ? m_pTables->asName[(size_t)r] : QString(); }
QString CFlashDataModel::GetManufacturer(int32_t r) const { return m_pTables->Has(r) ? m_pTables->asVendor[(size_t)r] : QString(); }
QString CFlashDataModel::GetSizeText(int32_t r) const { return m_pTables->Has(r) ? m_pTables->asSize[(size_t)r] : QString(); }
uint32_t CFlashDataModel::GetDeviceId(int32_t r) const { return m_pTables->Has(r) ? m_pTables->aId[(size_t)r] : 0xFFFFFFFFu; }
int32_t CFlashDataModel::GetDbIndex(int32_t r) const { return m_pTables->Has(r) ? m_pTables->aDbIndex[(size_t)r] : -1; }
uint32_t CFlashDataModel::GetSize(int32_t r) const { return m_pTables->Has(r) ? m_pTables->aSize[(size_t)r] : 0; }

QVariant CFlashDataModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= rowCount()) {
    return QVariant();
  }
  // The two casts restore the sign of an id: 0xFFFFFFFF becomes -1, which the getters answer with
  // their empty values.
  int32_t r = (int32_t)(uint32_t)Index.internalId();
  switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      switch (Index.column()) {
        case FLASHSEL_COL_VENDOR: return GetManufacturer(r);
        case FLASHSEL_COL_DEVICE: return GetDeviceName(r);
        case FLASHSEL_COL_SIZE:   return GetSizeText(r);
        default:                  return QVariant();
      }
    case Qt::TextAlignmentRole:
      return QVariant(_kAlignment);
    default:
      return QVariant();
  }
}

QVariant CFlashDataModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  static const char* const asTitle[FLASHSEL_NUM_COLUMNS] = {"Manufacturer", "Device", "Size"};
  if (Role == Qt::DisplayRole) {
    if (Orientation == Qt::Horizontal && Section >= 0 && Section < FLASHSEL_NUM_COLUMNS) {
      return QString::fromLatin1(asTitle[Section]);
    }
    // An empty text replaces the row numbers that Qt's default would give the vertical header.
    return QString();
  }
  if (Role == Qt::TextAlignmentRole) {
    return QVariant(_kAlignment);
  }
  if (Role == Qt::InitialSortOrderRole) {
    return QVariant((int)Qt::AscendingOrder);
  }
  return QVariant();
}

/*********************************************************************
 * CFlashDataProxyModel
 */
CFlashDataProxyModel::CFlashDataProxyModel(CFlashSelectionDialog* pDialog)
    : QSortFilterProxyModel(pDialog), m_pDialog(pDialog) {}

bool CFlashDataProxyModel::_MatchFilter(const QString& Cell, const QString& Filter, int Column) {
  // A star at either end selects the pattern rules, in the Manufacturer column too. Without a star
  // that column asks for equality, but not for an empty filter, which would otherwise keep only
  // cells without text.
  if (Filter.startsWith(QLatin1Char('*')) || Filter.endsWith(QLatin1Char('*'))) {
    return DEVSEL_MatchFilter(Cell, Filter, false);
  }
  return DEVSEL_MatchFilter(Cell, Filter, Column == FLASHSEL_COL_VENDOR && !Filter.isEmpty());
}

bool CFlashDataProxyModel::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
  UtilFilterHeader* pHeader = m_pDialog->GetFilterHeader();
  // The dialog has no header until its models are attached, and the proxy may be asked before
  // that.
  if (pHeader == nullptr) {
    return true;
  }
  for (int c = 0; c < FLASHSEL_NUM_COLUMNS; c++) {
    QVariant v = pHeader->GetFilterValue(c);
    // An invalid value means no filter on this column; the others must all match.
    if (!v.isValid()) {
      continue;
    }
    QString Cell = sourceModel()->index(SourceRow, c, SourceParent).data(Qt::DisplayRole).toString();
    if (!_MatchFilter(Cell, v.toString(), c)) {
      return false;
    }
  }
  return true;
}

void CFlashDataProxyModel::sort(int Column, Qt::SortOrder Order) {
  // Reversing the same column leaves the previous one alone. After Manufacturer and then two
  // clicks on Size, ties are still decided by Manufacturer. The fields must be set before the base
  // class sorts, as that calls lessThan.
  if (Column != SortColumn) {
    PrevSortColumn = SortColumn;
    PrevSortOrder = SortOrder;
  }
  SortColumn = Column;
  SortOrder = Order;
  QSortFilterProxyModel::sort(Column, Order);
}

/* Negative: Left first when ascending; 0: equal in this column. Sizes are
 * compared as numbers, the larger first. */
int CFlashDataProxyModel::_Compare(int Column, int32_t Left, int32_t Right) const {
  const CFlashDataModel* pModel = m_pDialog->GetModel();
  switch (Column) {
    case FLASHSEL_COL_SIZE: {
      uint32_t l = pModel->GetSize(Left);
      uint32_t r = pModel->GetSize(Right);
      // Compared rather than subtracted, since a difference of two 32-bit sizes may not fit an
      // int.
      return l > r ? -1 : (l < r ? 1 : 0);
    }
    case FLASHSEL_COL_VENDOR:
      return pModel->GetManufacturer(Left).compare(pModel->GetManufacturer(Right), Qt::CaseInsensitive);
    case FLASHSEL_COL_DEVICE:
      return pModel->GetDeviceName(Left).compare(pModel->GetDeviceName(Right), Qt::CaseInsensitive);
    default:
      return 0;
  }
}

bool CFlashDataProxyModel::_Less(int Column, int32_t Left, int32_t Right) const {
  int Cmp = _Compare(Column, Left, Right);
  // The base class knows only the current order, so that of the previous column is applied here.
  // With Device sorted descending before, "A" against "B" gives a negative result, turned
  // positive, and B comes first among equal sizes in an ascending sort.
  if (Column == PrevSortColumn && PrevSortOrder == Qt::DescendingOrder) {
    Cmp = -Cmp;
  }
  if (Cmp != 0) {
    return Cmp < 0;
  }
  // Goes one level deep at most: the second call has Column equal to PrevSortColumn and ends
  // below. Rows equal in both columns give false either way round, as a sort requires.
  if (Column != PrevSortColumn) {
    return _Less(PrevSortColumn, Left, Right);
  }
  return false;
}

bool CFlashDataProxyModel::lessThan(const QModelIndex& Left, const QModelIndex& Right) const {
  return _Less(Left.column(), (int32_t)(uint32_t)Left.internalId(), (int32_t)(uint32_t)Right.internalId());
}

void CFlashDataProxyModel::OnColFilterChanged() {
  // Filtering comes first, because it moves the current row that the dialog then scrolls to.
  invalidateFilter();
  m_pDialog->OnLabelSelectedFlashClicked();
}
