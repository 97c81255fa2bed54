/*
 * CDeviceDataModel: the device chooser's rows. A row holds only a device
 * position (also the internal id of its model indexes); every cell is read
 * from the dialog's tables, so the model builds no strings of its own.
 * CTableView: the chooser's table view (cursor over editable cells).
 */
#include <QComboBox>
#include <QMouseEvent>

#include "CDeviceSelectionDialog.h"

// Serves a flat table whose rows are device positions and turns a position into cell text, numbers
// and alignment on request. The base model puts the position into each index it creates; data()
// takes it out again and looks the device up in the shared tables. Replacing the rows is a full
// model reset, so indexes held from before are no longer valid. The view below only adjusts mouse
// cursor and editor handling.
static const char* const _asColumn[DEVSEL_NUM_COLUMNS] = {"Manufacturer", "Device", "Core", "NumCores", "Flash Size"};
static const int _kAlignment = Qt::AlignLeft | Qt::AlignVCenter;  /* 129 */

CDeviceDataModel::CDeviceDataModel(QObject* pParent, const DEVSEL_TABLES* pTables)
    : CRowIdModel(pParent), m_pTables(pTables) {
  setObjectName(QStringLiteral("DeviceDataModel"));
}

/*********************************************************************
 * CRowIdModel
 */
void CRowIdModel::SetRows(std::vector<int32_t> aRows) {
  beginResetModel();
  m_aRows = std::move(aRows);
  endResetModel();
}

QModelIndex CRowIdModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Parent.isValid() || Row < 0 || (size_t)Row >= m_aRows.size() || Column < 0 || Column >= columnCount()) {
    return QModelIndex();
  }
  // The position travels as an unsigned 32-bit id and is cast back by the readers: -1 is stored as
  // 0xFFFFFFFF and read as -1 again.
  return createIndex(Row, Column, (quintptr)(uint32_t)m_aRows[(size_t)Row]);
}

QModelIndex CRowIdModel::parent(const QModelIndex& Index) const {
  (void)Index;
  return QModelIndex();
}

int CRowIdModel::rowCount(const QModelIndex& Parent) const {
  // A valid parent is a cell, and cells have no children; only the root has rows.
  return Parent.isValid() ? 0 : (int)m_aRows.size();
}

Qt::ItemFlags CRowIdModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) {
    return Qt::NoItemFlags;
  }
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

/*********************************************************************
 * CDeviceDataModel
 */
int CDeviceDataModel::columnCount(const QModelIndex& Parent) const {
  (void)Parent;
  return DEVSEL_NUM_COLUMNS;
}

QString CDeviceDataModel::CellText(int32_t Index, int Column) const {
  // Unknown positions give an empty text, so the vector accesses below stay in range.
  if (!m_pTables->Has(Index)) {
    return QString();
  }
  const DEVSEL_TABLES::DEVICE& d = m_pTables->aDevice[(size_t)Index];
  switch (Column) {
    case DEVSEL_COL_MANUFACTURER: return m_pTables->asManufacturer.value(d.Manufacturer);
    case DEVSEL_COL_DEVICE:       return m_pTables->asName[(size_t)Index];
    case DEVSEL_COL_CORE:         return m_pTables->CoreNames.value(d.CoreId);
    case DEVSEL_COL_NUMCORES:     return QStringLiteral("1");
    case DEVSEL_COL_FLASHSIZE:    return d.sFlashSize;
    default:                      return QString();
  }
}

// Returns the device position, not the row number. The comparison is case-sensitive, and of
// several equal names the first row wins.
int32_t CDeviceDataModel::FindRowByName(const QString& sName) const {
  for (int32_t Index : m_aRows) {
    if (m_pTables->Has(Index) && m_pTables->asName[(size_t)Index] == sName) {
      return Index;
    }
  }
  return -1;
}

QVariant CDeviceDataModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= (int)m_aRows.size() || Index.column() >= DEVSEL_NUM_COLUMNS) {
    return QVariant();
  }
  int32_t Device = (int32_t)(uint32_t)Index.internalId();
  if (!m_pTables->Has(Device)) {
    return QVariant();  /* a row without contents (no array was given) */
  }
  switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (Index.column() == DEVSEL_COL_NUMCORES) {
        // A number here, while CellText() gives the text "1" that the filter compares.
        return QVariant(1);
      }
      return QVariant(CellText(Device, Index.column()));
    case Qt::TextAlignmentRole:
      return QVariant(_kAlignment);
    case Qt::UserRole:
      if (Index.column() == DEVSEL_COL_FLASHSIZE) {
        // The raw size, next to the formatted text of the display role.
        return QVariant((uint)m_pTables->aDevice[(size_t)Device].FlashSize);
      }
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant CDeviceDataModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role == Qt::DisplayRole && Orientation == Qt::Horizontal && Section >= 0 && Section < DEVSEL_NUM_COLUMNS) {
    return QVariant(QString::fromLatin1(_asColumn[Section]));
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
 * CTableView
 */
CTableView::CTableView(QWidget* pParent) : QTableView(pParent) {
  // Without tracking, Qt sends move events only while a mouse button is down, and the cursor would
  // not follow plain hovering.
  setMouseTracking(true);
}

void CTableView::mouseMoveEvent(QMouseEvent* pEvent) {
  QModelIndex Index = indexAt(pEvent->position().toPoint());
  bool Editable = Index.isValid() && (Index.flags() & Qt::ItemIsEditable) &&
                  qobject_cast<QComboBox*>(indexWidget(Index)) == nullptr;
  Qt::CursorShape Shape = Editable ? Qt::IBeamCursor : Qt::ArrowCursor;
  if (viewport()->cursor().shape() != Shape) {
    viewport()->setCursor(Shape);
  }
  QTableView::mouseMoveEvent(pEvent);
}

void CTableView::closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint Hint) {
  // This hint asks to submit the data but keep the editor open, so nothing is closed.
  if (Hint == QAbstractItemDelegate::SubmitModelCache) {
    return;
  }
  // Read before the base call, which takes the editor away and the focus with it.
  bool HadFocus = pEditor != nullptr && pEditor->hasFocus();
  QTableView::closeEditor(pEditor, Hint);
  if (HadFocus && model() != nullptr) {
    edit(model()->index(0, 1));
  }
}
