/*
 * FlashDeviceSelectionDialog: one row per entry of the flash device list;
 * each cell is a table item with its column's alignment, drawn with a
 * 2-pixel margin on every side (label widgets per cell cost about 20 times
 * as much to build for a list of some thousand chips). An acceptance (OK
 * or a double-click) stores the current row.
 */
#include "FlashDeviceSelectionDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "APP.h"
#include "APP_PROJECT.h"
#include "PRINTF.h"
#include "QTUTIL.h"

static const int _kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
static const int _kLeft = Qt::AlignLeft | Qt::AlignVCenter;
static const int _kRight = Qt::AlignRight | Qt::AlignVCenter;
// The order here fixes the cell order: the constructor takes its column count from this table and
// fills asText by the same index, so a column added or moved here needs the same change there.
static const QTUTIL_COLUMN _aColumn[] = {{"Manufacturer", _kLeft}, {"Device", _kLeft},   {"Size", _kRight},
                                         {"NumSectors", _kCentre}, {"8 bit ID", _kCentre}, {"16 bit ID", _kCentre},
                                         {"Buswidth", _kCentre}};

/* The cell's background over the whole cell, its text inside the margin. */
class _MarginDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Draws the item twice. The first pass has no text and covers the full cell, so background,
  // selection and focus frame reach the edges; the second draws the text in the reduced rectangle.
  void paint(QPainter* pPainter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem o(Option);
    initStyleOption(&o, Index);
    const QWidget* pWidget = o.widget;
    QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
    QStyleOptionViewItem Panel(o);
    Panel.text.clear();
    pStyle->drawControl(QStyle::CE_ItemViewItem, &Panel, pPainter, pWidget);
    o.rect.adjust(FLASHDEVDLG_CELL_MARGIN, FLASHDEVDLG_CELL_MARGIN, -FLASHDEVDLG_CELL_MARGIN, -FLASHDEVDLG_CELL_MARGIN);
    // The first pass has already drawn these two; left in, the focus frame and the item's brush
    // would appear again inside the margin.
    o.state &= ~QStyle::State_HasFocus;
    o.backgroundBrush = QBrush();
    pStyle->drawControl(QStyle::CE_ItemViewItem, &o, pPainter, pWidget);
  }
  // Room for the margin on both sides: with 2 pixels, a 50 x 16 hint becomes 54 x 20. Without it
  // the text pass would have too little space in columns sized to their contents.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return QStyledItemDelegate::sizeHint(Option, Index) + QSize(2 * FLASHDEVDLG_CELL_MARGIN, 2 * FLASHDEVDLG_CELL_MARGIN);
  }
};

FlashDeviceSelectionDialog::FlashDeviceSelectionDialog(QWidget* pParent, const FLASHDEV_INFO* paDevice,
                                                       uint32_t NumDevices)
    : QDialog(pParent), m_Selected(-1) {
  hide();
  // A null list gives an empty table, whatever count came with it.
  if (paDevice == nullptr) {
    NumDevices = 0;
  }
  const int NumColumns = (int)(sizeof(_aColumn) / sizeof(_aColumn[0]));
  m_pTable = QTUTIL_CreateTableWidget(this, _aColumn, NumColumns, 600);
  // The view does not take ownership of a delegate; the table as parent frees it.
  m_pTable->setItemDelegate(new _MarginDelegate(m_pTable));
  m_pTable->setRowCount((int)NumDevices);
  for (uint32_t i = 0; i < NumDevices; i++) {
    const FLASHDEV_INFO& d = paDevice[i];
    char aac[NumColumns][32];
    // Size and sector count are looked up by index, not read from d, so paDevice must be in the
    // index order of the FLASHDEV functions.
    APP_FormatSize(aac[2], sizeof(aac[2]), FLASHDEV_GetFlashSize((int)i, 1, 0));
    PRINTF_Snprintf(aac[3], sizeof(aac[3]), "%u", FLASHDEV_GetNumSectors((int)i));
    PRINTF_Snprintf(aac[4], sizeof(aac[4]), "%X", d.Id8);
    PRINTF_Snprintf(aac[5], sizeof(aac[5]), "%X", d.Id16);
    PRINTF_Snprintf(aac[6], sizeof(aac[6]), "%u", (unsigned)d.DataWidth);
    const char* asText[NumColumns] = {d.sManu != nullptr ? d.sManu : "", d.sName != nullptr ? d.sName : "",
                                      aac[2], aac[3], aac[4], aac[5], aac[6]};
    for (int c = 0; c < NumColumns; c++) {
      // The item holds its own copy of the text, so aac can be reused for the next row; setItem()
      // hands the item to the table.
      QTableWidgetItem* pItem = new QTableWidgetItem(QString::fromLatin1(asText[c]));
      pItem->setTextAlignment(Qt::Alignment(_aColumn[c].Alignment));
      m_pTable->setItem((int)i, c, pItem);
    }
  }
  // Must follow the fill, as the widths come from the items present.
  m_pTable->resizeColumnsToContents();
  QTUTIL_Connect(m_pTable, SIGNAL(cellDoubleClicked(int,int)), this, SLOT(_SlotOnCellDoubleClicked(int,int)));
  QDialogButtonBox* pBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QTUTIL_Connect(pBox, SIGNAL(accepted()), this, SLOT(accept()));
  QTUTIL_Connect(pBox, SIGNAL(rejected()), this, SLOT(reject()));
  QGridLayout* pLayout = new QGridLayout(this);
  pLayout->addWidget(m_pTable, 0, 0);
  pLayout->addWidget(pBox, 1, 0, Qt::AlignRight);
  QTUTIL_RemoveHelpButton(this);
  // Has to precede show(): modality set on a visible window has no effect until it is shown again.
  setModal(true);
  setMinimumHeight(400);
  QTUTIL_Connect(this, SIGNAL(accepted()), this, SLOT(_SlotOnAccept()));
  char acTitle[128];
  PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s - Select flash device", APP_GetProductVersion());
  setWindowTitle(QString::fromLatin1(acTitle));
  show();
}

// Takes the same path as OK: accept() emits accepted(), which runs _SlotOnAccept().
void FlashDeviceSelectionDialog::_SlotOnCellDoubleClicked(int Row, int Col) {
  (void)Row;
  (void)Col;
  accept();
}

// Not run on Cancel, so m_Selected then keeps its initial -1. currentRow() is also -1 when no cell
// is current, and FlashBankWidget::SetDevice() ignores negative indices.
void FlashDeviceSelectionDialog::_SlotOnAccept() { m_Selected = m_pTable->currentRow(); }
