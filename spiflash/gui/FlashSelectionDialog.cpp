/*
 * CFlashSelectionDialog: its tables from the database, the form (the
 * device chooser's), showing and centring, the result.
 */
#include "FlashSelectionDialog.h"

#include <QHeaderView>
#include <QPushButton>

#include "FLASHDB.h"
#include "QTUTIL.h"
#include "SPI_FLASH.h"
#include "UTIL.h"
#include "UtilFilterHeader.h"

// Offers the devices of one flash type in a table and keeps the user's choice in m_Result.
// Construction builds the table, model, proxy and filter header, reads the database into m_Tables
// and then gives the model one row id per device. From there the row id alone links the view to
// the tables. Closing goes through accept or reject, which fill or empty m_Result before the base
// class ends the dialog, and showEvent settles widths, size and position.
CFlashSelectionDialog::CFlashSelectionDialog(QWidget* pParent, int FlashType) : QDialog(pParent) {
  QTUTIL_RemoveHelpButton(this);
  _Init(FlashType);
}

/* The editors lose their focus while the children are deleted: their
 * signals must not reach the proxy any more. */
CFlashSelectionDialog::~CFlashSelectionDialog() { QObject::disconnect(m_pHeader, nullptr, m_pProxy, nullptr); }

void CFlashSelectionDialog::_Init(int FlashType) {
  // Starts as if cancelled, so GetResult reports no device until one is accepted.
  m_Result.Accepted = 0;
  m_Result.RowId = -1;
  m_Result.Id = 0xFFFFFFFFu;
  m_Result.DbIndex = -1;
  _SetupUi();
  QTUTIL_Connect(m_pBtnOK, SIGNAL(pressed()), this, SLOT(accept()));
  QTUTIL_Connect(m_pBtnCancel, SIGNAL(pressed()), this, SLOT(reject()));
  QTUTIL_Connect(m_pTable, SIGNAL(activated(QModelIndex)), this, SLOT(OnTableCellActivated()));
  m_pModel->Clear();
  // The tables must be complete before SetRows below, since the proxy reads them to filter and
  // sort the new rows.
  _FillTables(FlashType);
  m_pHeader->SetFilterComboBox(FLASHSEL_COL_VENDOR, m_Tables.asManufacturer);
  std::vector<int32_t> aRows(m_Tables.asName.size());
  for (size_t r = 0; r < aRows.size(); r++) {
    aRows[r] = (int32_t)r;
  }
  m_pModel->SetRows(std::move(aRows));
  m_pHeader->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_pHeader->setStretchLastSection(true);
  m_pTable->sortByColumn(FLASHSEL_COL_VENDOR, Qt::AscendingOrder);
}

/* The shown devices of the type, in the database's order. */
void CFlashSelectionDialog::_FillTables(int FlashType) {
  m_Tables = FLASHSEL_TABLES();
  // EEPROMs have a list of their own, so a DbIndex has a meaning only together with the flash
  // type.
  const bool Eeprom = FlashType == SPI_FLASH_TYPE_EEPROM;
  for (int i = 0;; i++) {
    FLASHDB_DEVICE d;
    if ((Eeprom ? FLASHDB_GetEepromDevice(i, &d) : FLASHDB_GetDevice(i, &d)) != 0) {
      break;
    }
    // Skipped entries still advance i but get no row. If entry 0 has no name, entry 1 becomes row
    // id 0 with DbIndex 1, which is why the index is stored.
    if (d.sName == nullptr || d.sName[0] == 0) {
      continue;
    }
    // A device of type 0 is listed for every type asked for.
    if (d.FlashType != 0 && d.FlashType != (uint32_t)FlashType) {
      continue;
    }
    QString Vendor = QString::fromLatin1(d.sVendor != nullptr ? d.sVendor : "");
    // Each pass adds one element to every per-row array; a new array must do the same, because
    // Has() looks at the length of asName only.
    m_Tables.asName.push_back(QString::fromLatin1(d.sName));
    m_Tables.asVendor.push_back(Vendor);
    m_Tables.aId.push_back((uint32_t)d.Id);
    m_Tables.aDbIndex.push_back(i);
    if (!m_Tables.asManufacturer.contains(Vendor, Qt::CaseSensitive)) {
      m_Tables.asManufacturer.append(Vendor);
    }
    // Number of pages times page size: shifts of 24 and 8 give 65536 pages of 256 bytes, 16777216
    // in all. The mask keeps the shift count below 32, beyond which the result is undefined. Two
    // zero shifts give 1, which _SizeText shows as no text.
    uint32_t Size = (1u << ((d.DevSizeShift - d.PageSizeShift) & 31u)) << d.PageSizeShift;
    m_Tables.aSize.push_back(Size);
    m_Tables.asSize.push_back(_SizeText(Size));
  }
}

/* No text for a device of 1 byte (no sizes given). */
QString CFlashSelectionDialog::_SizeText(uint32_t Size) {
  if (Size == 1) {
    return QString();
  }
  char ac[32];
  UTIL_FormatSize(Size, ac, sizeof(ac));
  return QString::fromLatin1(ac);
}

void CFlashSelectionDialog::SetRowSize(int32_t RowId, uint32_t Size) {
  if (!m_Tables.Has(RowId)) {
    return;
  }
  // Changes the tables without a model signal, so the row keeps its place until the proxy sorts
  // again.
  m_Tables.aSize[(size_t)RowId] = Size;
  m_Tables.asSize[(size_t)RowId] = _SizeText(Size);
}

void CFlashSelectionDialog::_SetupUi(void) {
  if (objectName().isEmpty()) {
    setObjectName(QStringLiteral("FlashSelectionDialog"));
  }
  setWindowTitle(QStringLiteral("Select device"));
  m_pTable = new CTableViewFlash(nullptr);
  DEVSEL_FORM Form = DEVSEL_BuildForm(this, m_pTable);
  m_pBtnOK = Form.pBtnOK;
  m_pBtnCancel = Form.pBtnCancel;
  // Model and proxy are stored in their members before they are attached, because the proxy
  // fetches the model through the dialog as soon as it compares rows.
  m_pModel = new CFlashDataModel(m_pTable, &m_Tables);
  m_pProxy = new CFlashDataProxyModel(this);
  m_pTable->setEditTriggers(QAbstractItemView::AllEditTriggers);
  m_pHeader = DEVSEL_AttachModels(m_pTable, m_pModel, m_pProxy, FLASHSEL_NUM_COLUMNS);
}

int32_t CFlashSelectionDialog::GetCurrentRowId(void) const { return DEVSEL_CurrentRowId(m_pTable); }

void CFlashSelectionDialog::OnTableCellActivated() { accept(); }

void CFlashSelectionDialog::OnLabelSelectedFlashClicked() { DEVSEL_ScrollToCurrent(m_pTable); }

void CFlashSelectionDialog::accept() {
  // Without a current row the id is -1 and the getters return their empty values. The dialog still
  // closes as accepted, so callers have to test Accepted and not the return value of exec().
  int32_t r = GetCurrentRowId();
  m_Result.RowId = r;
  m_Result.Accepted = r >= 0 ? 1 : 0;
  m_Result.Name = m_pModel->GetDeviceName(r);
  m_Result.Id = m_pModel->GetDeviceId(r);
  m_Result.DbIndex = m_pModel->GetDbIndex(r);
  QDialog::accept();
}

// Also reached by the Escape key through QDialog, hence the full reset here and not in a button
// slot.
void CFlashSelectionDialog::reject() {
  m_Result.Accepted = 0;
  m_Result.RowId = -1;
  m_Result.Name.clear();
  m_Result.Id = 0xFFFFFFFFu;
  m_Result.DbIndex = -1;
  QDialog::reject();
}

void CFlashSelectionDialog::keyPressEvent(QKeyEvent* pEvent) {
  // A key the filter takes does not reach QDialog, where Escape would close the dialog.
  if (!DEVSEL_FilterEscape(pEvent, m_pTable)) {
    QDialog::keyPressEvent(pEvent);
  }
}

/* Keeps the size; the top-left corner goes to the parent's centre less
 * half the size. */
void CFlashSelectionDialog::_CenterOnParent(void) { DEVSEL_CenterOnParent(this, parentWidget()); }

void CFlashSelectionDialog::showEvent(QShowEvent* pEvent) {
  // Has to come before the widths are set: while sections resize to their contents, a width set by
  // hand does not last.
  m_pHeader->setSectionResizeMode(QHeaderView::Interactive);  /* the user's widths from now on */
  m_pTable->resizeColumnsToContents();
  m_pTable->setColumnWidth(FLASHSEL_COL_DEVICE, (int)(m_pTable->columnWidth(FLASHSEL_COL_DEVICE) * 1.5));
  m_pHeader->SetFilterFocus(FLASHSEL_COL_DEVICE);
  /* the Size column keeps the width of its filter editor: the stretched
   * last column of the chooser's hint counts its texts only */
  QSize Hint = sizeHint();
  // The cast is needed because QTableView makes sizeHintForColumn protected, while it is public in
  // QAbstractItemView.
  const int Texts = qMax(static_cast<const QAbstractItemView*>(m_pTable)->sizeHintForColumn(FLASHSEL_COL_SIZE),
                         m_pHeader->sectionSizeHint(FLASHSEL_COL_SIZE));
  // Adds only what the column has beyond its texts: a width of 90 with texts of 60 adds 30, a
  // narrower column nothing.
  Hint.rwidth() += qMax(0, m_pTable->columnWidth(FLASHSEL_COL_SIZE) - Texts);
  // Resized before centring, which works from the dialog's current size.
  resize(Hint);
  _CenterOnParent();
  OnLabelSelectedFlashClicked();
  QDialog::showEvent(pEvent);
}

QSize CFlashSelectionDialog::sizeHint(void) const {
  return DEVSEL_ChooserSizeHint(this, m_pTable, m_pHeader, m_pBtnOK, FLASHSEL_NUM_COLUMNS);
}
