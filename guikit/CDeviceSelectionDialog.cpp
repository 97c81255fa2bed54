/*
 * CDeviceSelectionDialog: building the chooser from the caller's array
 * (copied once into the tables), the form, showing and centring, the keys
 * and the result. OK is enabled exactly while a row is current; a filter
 * that brings the last current device back makes it current again.
 */
#include "CDeviceSelectionDialog.h"

#include <string.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <numeric>

#include "QTUTIL.h"
#include "UTIL.h"
#include "UtilFilterHeader.h"

/* At most Max bytes of a field that need not hold a NUL. */
static QString _Field(const char* s, size_t Max) {
  return QString::fromLatin1(s, (qsizetype)strnlen(s, Max));
}

/* Ranks of the texts in case-ignoring order; equal texts share a rank. */
static std::vector<int32_t> _Ranks(const std::vector<QString>& asText) {
  // Sorts positions instead of texts, so each rank can be written back to its text's place. For
  // "b", "A", "a" the order is 1, 2, 0 and the ranks are 1, 0, 0.
  std::vector<int32_t> aOrder(asText.size());
  std::iota(aOrder.begin(), aOrder.end(), 0);
  std::stable_sort(aOrder.begin(), aOrder.end(), [&](int32_t a, int32_t b) {
    return asText[(size_t)a].compare(asText[(size_t)b], Qt::CaseInsensitive) < 0;
  });
  std::vector<int32_t> aRank(asText.size());
  int32_t Rank = 0;
  for (size_t i = 0; i < aOrder.size(); i++) {
    if (i > 0 && asText[(size_t)aOrder[i - 1]].compare(asText[(size_t)aOrder[i]], Qt::CaseInsensitive) != 0) {
      Rank++;
    }
    aRank[(size_t)aOrder[i]] = Rank;
  }
  return aRank;
}

void DEVSEL_CenterOnParent(QWidget* pWidget, QWidget* pParent) {
  if (pWidget == nullptr || pParent == nullptr) {
    return;
  }
  // A window's geometry is already in screen coordinates, but a child's is relative to its own
  // parent and must be mapped.
  QRect Parent = pParent->isWindow() ? pParent->geometry() : QRect(pParent->mapToGlobal(QPoint(0, 0)), pParent->size());
  QRect r = pWidget->geometry();
  // With a parent at x 100 that is 800 wide and a widget 300 wide, x is 100 + 400 - 150 = 350.
  int x = Parent.x() + Parent.width() / 2 - r.width() / 2;
  int y = Parent.y() + Parent.height() / 2 - r.height() / 2;
  pWidget->move(x, y);
}

CDeviceSelectionDialog::CDeviceSelectionDialog(QWidget* pParent, const DEVSEL_DEVICE* paDevice, uint32_t NumDevices,
                                               int32_t SelIndex)
    : QDialog(pParent),
      m_pTable(nullptr),
      m_pModel(nullptr),
      m_pProxy(nullptr),
      m_pHeader(nullptr),
      m_pBtnOK(nullptr),
      m_pBtnCancel(nullptr),
      m_LastDevice(-1) {
  QTUTIL_RemoveHelpButton(this);
  _Init(paDevice, NumDevices);
  // Needs the models and rows that _Init() sets up. An index out of range selects nothing.
  SelectDevice(SelIndex);
}

CDeviceSelectionDialog::CDeviceSelectionDialog(QWidget* pParent, const DEVSEL_DEVICE* paDevice, uint32_t NumDevices,
                                               const char* sDeviceName)
    : QDialog(pParent),
      m_pTable(nullptr),
      m_pModel(nullptr),
      m_pProxy(nullptr),
      m_pHeader(nullptr),
      m_pBtnOK(nullptr),
      m_pBtnCancel(nullptr),
      m_LastDevice(-1) {
  QTUTIL_RemoveHelpButton(this);
  _Init(paDevice, NumDevices);
  // No name selects the first device, whereas a name that is not found leaves no row current.
  if (sDeviceName == nullptr || sDeviceName[0] == 0) {
    SelectDevice(0);
  } else {
    SelectDeviceByName(sDeviceName);
  }
}

/* The editors lose their focus while the children are deleted: their
 * signals must not reach the proxy and this dialog any more. */
CDeviceSelectionDialog::~CDeviceSelectionDialog() {
  QObject::disconnect(m_pHeader, nullptr, m_pProxy, nullptr);
  // The child widgets are deleted by the base class destructor, when m_Tables is already gone. A
  // late currentChanged would then call into a dialog that is partly destroyed.
  QObject::disconnect(m_pTable->selectionModel(), nullptr, this, nullptr);
}

void CDeviceSelectionDialog::_Init(const DEVSEL_DEVICE* paDevice, uint32_t NumDevices) {
  // Until accept() or reject() runs, the result reads as not accepted, with -1 for the ids and the
  // index.
  memset(&m_Result, 0, sizeof(m_Result));
  m_Result.DeviceId = -1;
  m_Result.CoreId = -1;
  m_Result.DeviceIndex = -1;
  _SetupUi();
  // pressed() fires when the mouse button goes down, not on its release.
  QTUTIL_Connect(m_pBtnOK, SIGNAL(pressed()), this, SLOT(accept()));
  QTUTIL_Connect(m_pBtnCancel, SIGNAL(pressed()), this, SLOT(reject()));
  QTUTIL_Connect(m_pTable, SIGNAL(activated(QModelIndex)), this, SLOT(OnTableCellActivated()));
  // Rows are positions in the tables, so the model is emptied before the tables are replaced and
  // gets its new rows only when they are complete.
  m_pModel->SetRows({});
  _FillTables(paDevice, NumDevices);
  if (paDevice != nullptr) {
    m_pHeader->SetFilterComboBox(DEVSEL_COL_MANUFACTURER, m_Tables.asManufacturer);
    QStringList asCore;
    for (const QString& s : m_Tables.CoreNames) {
      asCore.append(s);
    }
    m_pHeader->SetFilterComboBox(DEVSEL_COL_CORE, DEVSEL_SortStringList(asCore));
  }
  // Also done when the array is null: there are then NumDevices rows that exist and can be chosen
  // but have no contents.
  if (NumDevices != 0) {
    std::vector<int32_t> aRows(NumDevices);
    // Row i is device i; SelectDevice() relies on this when it uses a position as a source row.
    std::iota(aRows.begin(), aRows.end(), 0);
    m_pModel->SetRows(std::move(aRows));
  }
  // Sets the state of OK directly, as no change of the current row need have been signalled so
  // far.
  _OnCurrentChanged();
}

/* Names, devices, manufacturers (first appearance, exact text) and core
 * names (once per core id) from the caller's array. */
void CDeviceSelectionDialog::_FillTables(const DEVSEL_DEVICE* paDevice, uint32_t NumDevices) {
  m_Tables = DEVSEL_TABLES();
  if (paDevice == nullptr) {
    return;
  }
  m_Tables.asName.reserve(NumDevices);
  m_Tables.aDevice.reserve(NumDevices);
  QHash<QString, int32_t> ManufacturerIndex;
  for (uint32_t i = 0; i < NumDevices; i++) {
    const DEVSEL_DEVICE& d = paDevice[i];
    m_Tables.asName.push_back(_Field(d.acDevice, sizeof(d.acDevice) - 1));
    QString Manufacturer = _Field(d.acManufacturer, sizeof(d.acManufacturer) - 1);
    // The lookup is case-sensitive: "Acme" and "ACME" become two manufacturers, though _Ranks()
    // gives them the same rank.
    auto it = ManufacturerIndex.constFind(Manufacturer);
    int32_t m;
    if (it == ManufacturerIndex.constEnd()) {
      m = (int32_t)m_Tables.asManufacturer.size();
      ManufacturerIndex.insert(Manufacturer, m);
      m_Tables.asManufacturer.append(Manufacturer);
    } else {
      m = it.value();
    }
    // The 0 is the core rank, which is filled in by the last loop once the names of all cores are
    // known.
    m_Tables.aDevice.push_back({d.DeviceId, m, d.CoreId, d.FlashSize, 0, _Field(d.acFlashSize, sizeof(d.acFlashSize) - 1)});
    if (!m_Tables.CoreNames.contains(d.CoreId)) {
      char ac[129];
      UTIL_GetCoreName(d.CoreId, ac, sizeof(ac));
      m_Tables.CoreNames.insert(d.CoreId, QString::fromLatin1(ac));
    }
  }
  m_Tables.aManufacturerRank = _Ranks(std::vector<QString>(m_Tables.asManufacturer.begin(), m_Tables.asManufacturer.end()));
  // The hash has no positions, so ids and names go into two parallel vectors; entry i of the ranks
  // then belongs to entry i of the ids.
  std::vector<uint32_t> aCoreId;
  std::vector<QString> asCore;
  for (auto it = m_Tables.CoreNames.cbegin(); it != m_Tables.CoreNames.cend(); ++it) {
    aCoreId.push_back(it.key());
    asCore.push_back(it.value());
  }
  std::vector<int32_t> aCoreRank = _Ranks(asCore);
  QHash<uint32_t, int32_t> CoreRank;
  for (size_t i = 0; i < aCoreId.size(); i++) {
    CoreRank.insert(aCoreId[i], aCoreRank[i]);
  }
  for (DEVSEL_TABLES::DEVICE& d : m_Tables.aDevice) {
    // Core ids with equal names share a rank and so compare as equal when sorting by core.
    d.CoreRank = CoreRank.value(d.CoreId);
  }
}

void CDeviceSelectionDialog::_SetupUi(void) {
  setObjectName(QStringLiteral("DeviceSelectionDialog"));
  setWindowTitle(QStringLiteral("Target Device Settings"));
  m_pTable = new CTableView(nullptr);
  DEVSEL_FORM Form = DEVSEL_BuildForm(this, m_pTable);
  m_pBtnOK = Form.pBtnOK;
  m_pBtnCancel = Form.pBtnCancel;

  // Model and proxy keep a pointer to m_Tables and read it on each request, so the tables can
  // still be empty here.
  m_pModel = new CDeviceDataModel(m_pTable, &m_Tables);
  m_pProxy = new CDeviceDataProxyModel(this, &m_Tables);
  m_pHeader = DEVSEL_AttachModels(m_pTable, m_pModel, m_pProxy, DEVSEL_NUM_COLUMNS);
  QTUTIL_Connect(m_pHeader, SIGNAL(SignalSelectionChanged()), m_pProxy, SLOT(OnColSelectionChanged()));
  QTUTIL_Connect(m_pHeader, SIGNAL(SignalTextChanged()), m_pProxy, SLOT(OnColTextChanged()));
  // Connected after the models are attached, because a view gets a new selection model when its
  // model is set.
  connect(m_pTable->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { _OnCurrentChanged(); });
}

// Callers take a negative result as "no current row" and other values as positions in the device
// array, not as rows on the screen.
int32_t CDeviceSelectionDialog::GetSelectedDevice(void) const { return DEVSEL_CurrentRowId(m_pTable); }

void CDeviceSelectionDialog::SelectDevice(int32_t Index) {
  if (Index < 0 || Index >= m_pModel->rowCount()) {
    return;
  }
  QModelIndex Row = m_pProxy->mapFromSource(m_pModel->index(Index, 0));  /* rows are the positions in order */
  // A device hidden by the filter has no proxy row. The current row and m_LastDevice then stay as
  // they are.
  if (!Row.isValid()) {
    return;
  }
  // A change of the current row comes back through currentChanged to _OnCurrentChanged(), which
  // updates m_LastDevice and OK.
  m_pTable->selectionModel()->setCurrentIndex(Row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_pTable->scrollTo(Row, QAbstractItemView::PositionAtCenter);
}

/* The names are kept as Latin-1 texts of at most 127 characters: a longer
 * name matches no row. */
int32_t CDeviceSelectionDialog::_FindRowByName(const char* sName) const {
  if (sName == nullptr) {
    return -1;
  }
  return m_pModel->FindRowByName(QString::fromLatin1(sName));
}

void CDeviceSelectionDialog::SelectDeviceByName(const char* sName) {
  int32_t Index = _FindRowByName(sName);
  if (Index < 0) {
    m_LastDevice = -1;  /* a filter must not bring back the row current before */
    m_pTable->selectionModel()->clear();
    // Called directly because clear() signals no current change if there was no current row.
    _OnCurrentChanged();
    return;
  }
  SelectDevice(Index);
}

void CDeviceSelectionDialog::ScrollToCurrentDevice(void) { DEVSEL_ScrollToCurrent(m_pTable); }

void CDeviceSelectionDialog::_OnCurrentChanged(void) {
  int32_t Device = GetSelectedDevice();
  // Losing the current row does not reset m_LastDevice; _AfterFilter() needs it to find the device
  // again.
  if (Device >= 0) {
    m_LastDevice = Device;
  }
  m_pBtnOK->setEnabled(Device >= 0);
}

void CDeviceSelectionDialog::_AfterFilter(void) {
  // If device 7 was the last current one and a filter left no row current, the next filter that
  // shows it selects it again. While it stays hidden, SelectDevice() changes nothing and OK
  // remains disabled.
  if (!m_pTable->currentIndex().isValid() && m_LastDevice >= 0) {
    SelectDevice(m_LastDevice);
  }
  _OnCurrentChanged();
  ScrollToCurrentDevice();
}

// Goes through accept(), so activating a cell obeys the same check as the OK button.
void CDeviceSelectionDialog::OnTableCellActivated() { accept(); }

void CDeviceSelectionDialog::accept() {
  int32_t Index = GetSelectedDevice();
  if (Index < 0) {
    return;  /* nothing is chosen: OK is disabled, Return and activation do nothing */
  }
  m_Result.Accepted = 1;
  m_Result.DeviceIndex = Index;
  m_Result.DeviceId = -1;
  m_Result.CoreId = -1;
  m_Result.DeviceName[0] = 0;
  // A row without contents is still accepted: it reports its index, with -1 for both ids and an
  // empty name.
  if (m_Tables.Has(Index)) {
    m_Result.DeviceId = m_Tables.aDevice[(size_t)Index].DeviceId;
    m_Result.CoreId = (int32_t)m_Tables.aDevice[(size_t)Index].CoreId;
    QTUTIL_QStringToLatin1(m_Result.DeviceName, m_Tables.asName[(size_t)Index], sizeof(m_Result.DeviceName));
  }
  // Last, because it ends exec() and emits accepted(); the result must be complete by then.
  QDialog::accept();
}

// Also reached by the Escape key through QDialog. It wipes the result, so nothing of an earlier
// accept() remains when the dialog is used again.
void CDeviceSelectionDialog::reject() {
  m_Result.Accepted = 0;
  m_Result.DeviceIndex = -1;
  m_Result.DeviceId = -1;
  m_Result.CoreId = -1;
  m_Result.DeviceName[0] = 0;
  QDialog::reject();
}

void CDeviceSelectionDialog::keyPressEvent(QKeyEvent* pEvent) {
  // A key that the filter helper reports as handled stops here; otherwise QDialog would treat
  // Escape as a cancel.
  if (!DEVSEL_FilterEscape(pEvent, m_pTable)) {
    QDialog::keyPressEvent(pEvent);
  }
}

void CDeviceSelectionDialog::showEvent(QShowEvent* pEvent) {
  // Fits the columns afresh at each showing, so the widening below does not add up: a fitted width
  // of 80 becomes 120 every time.
  m_pTable->resizeColumnsToContents();
  for (int c : {DEVSEL_COL_DEVICE, DEVSEL_COL_CORE}) {
    m_pTable->setColumnWidth(c, (int)(m_pTable->columnWidth(c) * 1.5));
  }
  m_pHeader->SetFilterFocus(DEVSEL_COL_DEVICE);
  // The order matters: the size hint is given the table with its final columns, centring uses the
  // new size, and scrolling depends on the height of the table.
  resize(sizeHint());
  DEVSEL_CenterOnParent(this, parentWidget());
  ScrollToCurrentDevice();
  QDialog::showEvent(pEvent);
}

QSize CDeviceSelectionDialog::sizeHint(void) const {
  return DEVSEL_ChooserSizeHint(this, m_pTable, m_pHeader, m_pBtnOK, DEVSEL_NUM_COLUMNS);
}
