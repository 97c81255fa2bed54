/*
 * The sector selection table: a two-column model over a bank's sector
 * bitmap and its layout, and the widget with its view and buttons. The
 * model never holds more rows than the bitmap has bits, and its range walk
 * never reads past the layout's FLASH_MAX_REGIONS entries.
 */
#include "SectorTableWidget.h"

#include <cstdio>

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

#include "QTUTIL.h"
#include "UTIL.h"

namespace {

// Sector n is bit n % 8 of byte n / 8, lowest bit first: sector 10 is bit 2 of byte 1. There is no
// range check, so callers compare n with the sector count first.
bool _IsSet(const uint8_t* p, uint32_t n) {
  return (p[n / 8] >> (n % 8) & 1) != 0;
}

void _Toggle(uint8_t* p, uint32_t n) {
  p[n / 8] = (uint8_t)(p[n / 8] ^ (1u << (n % 8)));
}

}  // namespace

/*********************************************************************
 * SectorTblModel
 */
SectorTblModel::SectorTblModel(QObject* pParent, int PointSize)
    : QAbstractTableModel(pParent), m_NumSectors(0), m_pBitmap(nullptr), m_paRegions(nullptr), m_BaseAddr(0) {
  QTUTIL_SetMonospaceFont(&m_Font);
  // QFont::pointSize() returns -1 for a font sized in pixels; the monospace font then keeps its
  // own size.
  if (PointSize > 0) {
    m_Font.setPointSize(PointSize);
  }
  // Chains the model's signal to the parent's signal of the same name, so a parent that is not
  // null must declare it. SectorTableWidget does, and thus its users need not know the model.
  if (pParent != nullptr) {
    QTUTIL_Connect(this, SIGNAL(SignalOnChkBoxStatesChanged()), pParent, SIGNAL(SignalOnChkBoxStatesChanged()));
  }
}

int SectorTblModel::rowCount(const QModelIndex& Parent) const {
  // A valid parent means a cell, and cells of a table have no children. The cast is harmless as
  // SetSectors limits the count to 65536.
  return Parent.isValid() ? 0 : (int)m_NumSectors;
}

int SectorTblModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : 2;
}

// Walks the regions, taking each one's sector count off r until r falls inside a region. With base
// 0x08000000 and the regions 4 x 0x4000 and 1 x 0x10000, both at offset 0, row 4 leaves r = 0 and
// Running = 0x08010000, giving "0x08010000 - 0x0801FFFF".
QString SectorTblModel::RangeText(uint32_t Row) const {
  if (m_paRegions == nullptr) {
    return QString();
  }
  uint32_t Running = m_BaseAddr;
  uint32_t r = Row;
  for (int k = 0; k < FLASH_MAX_REGIONS; ++k) {
    const FLASH_SECTOR_REGION& g = m_paRegions[k];
    if (g.NumSectors == 0) {
      break;
    }
    // An offset other than 0 places the region relative to the bank's base, which allows gaps.
    // Offset 0 means it follows directly after the previous region, or starts at the base if it is
    // the first.
    uint32_t First = g.Offset != 0 ? m_BaseAddr + g.Offset : Running;
    if (r < g.NumSectors) {
      uint32_t Start = First + (uint32_t)((uint64_t)r * g.SectorSize);
      char ac[32];
      // The end is inclusive. For a sector that ends at the top of the address space the sum wraps
      // to 0, and the -1 brings it to 0xFFFFFFFF as wanted. The text needs 24 of the 32 bytes.
      std::snprintf(ac, sizeof(ac), "0x%.8X - 0x%.8X", (unsigned)Start, (unsigned)(Start + g.SectorSize - 1));
      return QString::fromLatin1(ac);
    }
    r -= g.NumSectors;
    Running = First + (uint32_t)((uint64_t)g.NumSectors * g.SectorSize);
  }
  return QString(); /* beyond the layout */
}

QVariant SectorTblModel::data(const QModelIndex& Index, int Role) const {
  // The row is checked against the count before the bitmap is read, as _IsSet does no check.
  if (!Index.isValid() || m_pBitmap == nullptr || (uint32_t)Index.row() >= m_NumSectors) {
    return QVariant();
  }
  uint32_t Row = (uint32_t)Index.row();
  int Col = Index.column();
  switch (Role) {
    case Qt::DisplayRole:
      return Col == 0 ? QVariant(QString::number(Row)) : QVariant(RangeText(Row));
    case Qt::FontRole:
      return Col == 1 ? QVariant(m_Font) : QVariant();
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Col == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
    case Qt::CheckStateRole:
      return Col == 0 ? QVariant(_IsSet(m_pBitmap, Row) ? Qt::Checked : Qt::Unchecked) : QVariant();
    default:
      return QVariant();
  }
}

/* The default delegate sends the state it thinks comes next: whatever it
 * is, the row's bit toggles. */
bool SectorTblModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  (void)Value;
  if (!Index.isValid() || Index.column() != 0 || Role != Qt::CheckStateRole || m_pBitmap == nullptr ||
      (uint32_t)Index.row() >= m_NumSectors) {
    return false;
  }
  _Toggle(m_pBitmap, (uint32_t)Index.row());
  // The view repaints on the first signal; the second tells the widget's users that the selection
  // changed.
  emit dataChanged(Index, Index);
  emit SignalOnChkBoxStatesChanged();
  return true;
}

QVariant SectorTblModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && (Section == 0 || Section == 1)) {
    return Section == 0 ? QStringLiteral("Sector") : QStringLiteral("Range");
  }
  return QVariant();
}

Qt::ItemFlags SectorTblModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) {
    return Qt::NoItemFlags;
  }
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // The check box belongs to column 0 only, matching data() and setData().
  return Index.column() == 0 ? f | Qt::ItemIsUserCheckable : f;
}

// The fields change only between the begin and end calls, so views drop their old indexes and ask
// for the rows anew. A null bitmap gives no rows. No selection signal is sent, because loading a
// bank is not a change to its selection.
void SectorTblModel::SetSectors(uint32_t NumSectors, uint8_t* pBitmap, const FLASH_SECTOR_REGION* paRegions,
                                uint32_t BaseAddr) {
  beginResetModel();
  m_BaseAddr = BaseAddr;
  m_NumSectors = pBitmap == nullptr ? 0 : (NumSectors > SECTORTBL_MAX_ROWS ? SECTORTBL_MAX_ROWS : NumSectors);
  m_pBitmap = pBitmap;
  m_paRegions = paRegions;
  endResetModel();
}

void SectorTblModel::NotifyChanged(uint32_t First, uint32_t Last) {
  // Without rows there is no valid index to repaint, but listeners are still told. The range
  // column does not depend on the bits, so column 0 is enough.
  if (m_NumSectors != 0) {
    emit dataChanged(index((int)First, 0), index((int)Last, 0));
  }
  emit SignalOnChkBoxStatesChanged();
}

/*********************************************************************
 * SectorTableWidget
 */
SectorTableWidget::SectorTableWidget(QWidget* pParent) : QWidget(pParent) {
  m_pModel = new SectorTblModel(this, font().pointSize());
  m_pView = new QTableView(this);
  m_pView->setObjectName(QStringLiteral("SECTORS.View"));
  m_pView->setModel(m_pModel);
  m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pView->horizontalHeader()->setHighlightSections(false);
  m_pView->verticalHeader()->setDefaultSectionSize(m_pView->verticalHeader()->minimumSectionSize());
  m_pView->setShowGrid(false);
  // Installed after m_pModel and m_pView are set, since eventFilter uses both.
  m_pView->installEventFilter(this);
  static const char* const asText[3] = {"All", "None", "Invert"};
  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->setContentsMargins(0, 0, 0, 0);
  pGrid->addWidget(m_pView, 0, 0, 1, 3);
  for (int i = 0; i < 3; ++i) {
    m_apBtn[i] = QTUTIL_CreatePushButton(this, asText[i], nullptr, nullptr);
    // The label is also part of the object name, as in "SECTORS.All", so changing the text renames
    // the button.
    m_apBtn[i]->setObjectName(QString::fromLatin1("SECTORS.") + QString::fromLatin1(asText[i]));
    // The index is captured by value, since i is gone by the time a button is released. It becomes
    // BtnAction, so the order of asText must match the switch in _SlotOnBtnSel.
    connect(m_apBtn[i], &QPushButton::released, this, [this, i] { _SlotOnBtnSel(i); });
    pGrid->addWidget(m_apBtn[i], 1, i);
  }
}

void SectorTableWidget::SetSectors(uint32_t NumSectors, uint8_t* pBitmap, const FLASH_SECTOR_REGION* paRegions,
                                   uint32_t BaseAddr) {
  m_pModel->SetSectors(NumSectors, pBitmap, paRegions, BaseAddr);
  // The columns do not follow their contents by themselves, so they are measured again once the
  // new rows are in.
  m_pView->resizeColumnsToContents();
}

void SectorTableWidget::_SlotOnBtnSel(int BtnAction) {
  // This is the count after the cut to SECTORTBL_MAX_ROWS, not the one the caller passed in.
  uint32_t n = m_pModel->GetNumSectors();
  uint8_t* p = m_pModel->GetBitmap();
  if (p == nullptr || BtnAction < 0 || BtnAction > 2) {
    return;
  }
  switch (BtnAction) {
    case 0:
      UTIL_SetBits(p, 0, n);
      break;
    case 1:
      UTIL_ClrBits(p, 0, n);
      break;
    default:
      UTIL_ToggleBits(p, 0, n);
      break;
  }
  // With no sectors, n - 1 would wrap to 0xFFFFFFFF, so 0 is passed instead.
  m_pModel->NotifyChanged(0, n == 0 ? 0 : n - 1);
}

/* Space toggles the selected rows. */
bool SectorTableWidget::eventFilter(QObject* pObject, QEvent* pEvent) {
  if (pObject == m_pView && pEvent->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Space) {
    uint8_t* p = m_pModel->GetBitmap();
    // Gives each fully selected row once, so no bit is toggled twice. Whole rows are selected
    // because of SelectRows.
    QModelIndexList Rows = m_pView->selectionModel()->selectedRows(0);
    if (p == nullptr || Rows.isEmpty()) {
      // Space is swallowed even when there is nothing to do. If it reached the view, the delegate
      // could toggle the current row's check box as well.
      return true;
    }
    // Starting with Lo above Hi marks "nothing toggled", and the test below then skips the signal.
    // Rows 5, 2 and 9 end with Lo = 2 and Hi = 9: one notification covers them, at the cost of
    // repainting unchanged rows between.
    uint32_t Lo = UINT32_MAX, Hi = 0;
    for (const QModelIndex& i : Rows) {
      uint32_t r = (uint32_t)i.row();
      if (r < m_pModel->GetNumSectors()) {
        _Toggle(p, r);
        Lo = r < Lo ? r : Lo;
        Hi = r > Hi ? r : Hi;
      }
    }
    if (Lo <= Hi) {
      m_pModel->NotifyChanged(Lo, Hi);
    }
    return true;
  }
  return QWidget::eventFilter(pObject, pEvent);
}
