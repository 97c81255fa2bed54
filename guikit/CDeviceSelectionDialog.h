/*
 * CDeviceSelectionDialog: the target device chooser. The caller hands it
 * an array of DEVSEL_DEVICE rows (up to 65536) and the position of the row
 * to preselect; the dialog shows them in a sortable table (Manufacturer,
 * Device, Core, NumCores, Flash Size) with a filter editor under every
 * column title, OK and Cancel. After exec() the caller reads GetResult().
 *
 *   CDeviceSelectionDialog Dlg(this, paList, n, Position);   // or (this, paList, n, "SIM-CM4F")
 *   Dlg.exec();
 *   DEVSEL_RESULT r = Dlg.GetResult();
 *   if (r.Accepted && r.DeviceIndex >= 0) { ... paList[r.DeviceIndex] ... }
 *
 * OK (and Return or a double-click) accepts only while a row is current,
 * so an accepted result always names a device; the caller still treats a
 * DeviceIndex of -1 as a cancel. The dialog copies what it needs while it
 * is built and never reads the array afterwards. GUI thread only.
 *
 * Companion classes: CDeviceDataModel (rows = device positions, no
 * contents of its own), CDeviceDataProxyModel (the filter rules and the
 * sort with its tie-break on the column sorted before), CTableView.
 */
#ifndef CDEVICESELECTIONDIALOG_H
#define CDEVICESELECTIONDIALOG_H

#include <stdint.h>

#include <QAbstractItemModel>
#include <QDialog>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTableView>
#include <vector>

#include "DEVSEL.h"

class QKeyEvent;
class QPushButton;
class UtilFilterHeader;
class CDeviceSelectionDialog;

#define DEVSEL_NUM_COLUMNS 5
#define DEVSEL_COL_MANUFACTURER 0
#define DEVSEL_COL_DEVICE       1
#define DEVSEL_COL_CORE         2
#define DEVSEL_COL_NUMCORES     3
#define DEVSEL_COL_FLASHSIZE    4

/* What the dialog keeps of the input array, filled once. */
struct DEVSEL_TABLES {
  struct DEVICE {
    int32_t  DeviceId;
    int32_t  Manufacturer;  /* index into asManufacturer */
    uint32_t CoreId;
    uint32_t FlashSize;
    int32_t  CoreRank;      /* position of the core name in case-ignoring order */
    QString  sFlashSize;
  };
  std::vector<QString> asName;          /* device index -> name */
  std::vector<DEVICE>  aDevice;         /* device index -> the rest */
  QStringList          asManufacturer;  /* first-appearance order, exact text */
  std::vector<int32_t> aManufacturerRank;  /* per manufacturer: position in case-ignoring order */
  QHash<uint32_t, QString> CoreNames;   /* core id -> name */
  bool Has(int32_t Index) const { return Index >= 0 && (size_t)Index < aDevice.size(); }
};

/* The filter rule, ignoring case: with Exact the whole texts are equal;
 * else a leading "*" keeps cells ending with the rest, a trailing "*"
 * cells starting with the rest, any other text cells containing it (only
 * the first "*" is special). An empty filter keeps everything. */
bool DEVSEL_MatchFilter(const QString& Cell, const QString& Filter, bool Exact);
/* Ordered by lower-case text; names differing only in case collapse into one. */
QStringList DEVSEL_SortStringList(const QStringList& List);
/* Keeps the size, puts the centre on the parent's centre. */
void DEVSEL_CenterOnParent(QWidget* pWidget, QWidget* pParent);

/* The rows of a chooser's table: each row is a row id (also the internal
 * id of its model indexes), and the cells are read from the chooser's own
 * tables through it, so sorting and filtering never change what a row id
 * means. The column count is the derived model's. */
class CRowIdModel : public QAbstractItemModel {
public:
  explicit CRowIdModel(QObject* pParent) : QAbstractItemModel(pParent) {}
  /* Replaces the rows in one model reset. */
  void SetRows(std::vector<int32_t> aRows);
  int32_t RowIdAt(int Row) const { return Row >= 0 && (size_t)Row < m_aRows.size() ? m_aRows[(size_t)Row] : -1; }

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& Index) const override;
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

protected:
  std::vector<int32_t> m_aRows;
};

class CDeviceDataModel : public CRowIdModel {
  Q_OBJECT
public:
  CDeviceDataModel(QObject* pParent, const DEVSEL_TABLES* pTables);
  int32_t DeviceAt(int Row) const { return RowIdAt(Row); }

  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

  /* The display text of a cell of device Index (empty when unknown). */
  QString CellText(int32_t Index, int Column) const;
  /* The device of the first row, in the model's order, whose name equals
   * sName exactly; -1 when none does. */
  int32_t FindRowByName(const QString& sName) const;

private:
  const DEVSEL_TABLES* m_pTables;
};

class CDeviceDataProxyModel : public QSortFilterProxyModel {
  Q_OBJECT
public:
  CDeviceDataProxyModel(CDeviceSelectionDialog* pDialog, const DEVSEL_TABLES* pTables);

  void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
  uint8_t ExactManufacturer;
  int     SortColumn;
  Qt::SortOrder SortOrder;
  int     PrevSortColumn;  /* -1: none yet */
  Qt::SortOrder PrevSortOrder;

public slots:
  void OnColFilterChanged();
  void OnColSelectionChanged();
  void OnColTextChanged();

protected:
  bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;
  bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override;

private:
  void _ReadFilters(void);
  void _Refilter(bool Resort);
  int  _Diff(int Column, int32_t Left, int32_t Right) const;
  bool _Less(int Column, int32_t Left, int32_t Right) const;

  CDeviceSelectionDialog* m_pDialog;
  const DEVSEL_TABLES*    m_pTables;
  QString                 m_asFilter[DEVSEL_NUM_COLUMNS];  /* read when a filter changed */
  bool                    m_aValid[DEVSEL_NUM_COLUMNS];
  std::vector<int8_t>     m_aManufacturerPass;      /* per manufacturer: passes column 0's filter */
  std::vector<int8_t>     m_aManufacturerIsFilter;  /* per manufacturer: equals column 0's text */
  QHash<uint32_t, bool>   m_CorePass;               /* per core id: passes column 2's filter */
};

class CTableView : public QTableView {
  Q_OBJECT
public:
  explicit CTableView(QWidget* pParent = nullptr);

protected:
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint Hint) override;
};

/* The form every chooser shares: the plug icon, the table (made by the
 * caller) in "frameTable", a sunken line and the bar with "buttonOk" and
 * "buttonCancel" (neither a default button), the application font on every
 * widget and gray grid lines. */
typedef struct DEVSEL_FORM {
  QPushButton* pBtnOK;
  QPushButton* pBtnCancel;
} DEVSEL_FORM;
DEVSEL_FORM DEVSEL_BuildForm(QDialog* pDialog, QTableView* pTable);
/* Model, proxy (source: the model) and a new filter header (every option,
 * NumColumns filters, its SignalFilterChanged to the proxy's
 * OnColFilterChanged()) onto the table: a movable, clickable header with
 * the sort indicator on column 0 ascending and the last section stretched;
 * sorting on; rows the font's line spacing plus 4 high. */
UtilFilterHeader* DEVSEL_AttachModels(QTableView* pTable, QAbstractItemModel* pModel, QSortFilterProxyModel* pProxy,
                                      int NumColumns);
/* The row id of the table's current row (the table shows a proxy of a
 * CRowIdModel), -1 when none is current; and scrolling it to the middle. */
int32_t DEVSEL_CurrentRowId(const QTableView* pTable);
void    DEVSEL_ScrollToCurrent(QTableView* pTable);
/* Wide enough for every column (the stretched last one at what its texts
 * need) and high enough for 20 rows, with the frame and margins. */
QSize DEVSEL_ChooserSizeHint(const QDialog* pDialog, const QTableView* pTable, const UtilFilterHeader* pHeader,
                             const QPushButton* pBtnOK, int NumColumns);
/* Escape while a filter editor has the focus moves the focus to the table
 * (true: the key is taken) instead of closing the chooser. */
bool DEVSEL_FilterEscape(QKeyEvent* pEvent, QWidget* pTable);

class CDeviceSelectionDialog : public QDialog {
  Q_OBJECT
public:
  CDeviceSelectionDialog(QWidget* pParent, const DEVSEL_DEVICE* paDevice, uint32_t NumDevices, int32_t SelIndex);
  /* Preselects by name: the row of that device (exact text), row 0 for an
   * empty or null name, no row for a name that is not in the list. */
  CDeviceSelectionDialog(QWidget* pParent, const DEVSEL_DEVICE* paDevice, uint32_t NumDevices, const char* sDeviceName);
  ~CDeviceSelectionDialog() override;

  DEVSEL_RESULT GetResult(void) const { return m_Result; }
  int32_t GetSelectedDevice(void) const;  /* device position of the current row, -1 none */
  void    SelectDevice(int32_t Index);    /* current and centred; nothing when not among the rows */
  void    SelectDeviceByName(const char* sName);  /* the row of that name; none is current when no row has it */
  void    ScrollToCurrentDevice(void);

  /* For tests and the proxy. */
  CTableView*            GetTableView(void) const { return m_pTable; }
  CDeviceDataModel*      GetModel(void) const { return m_pModel; }
  CDeviceDataProxyModel* GetProxy(void) const { return m_pProxy; }
  UtilFilterHeader*      GetFilterHeader(void) const { return m_pHeader; }
  QPushButton*           GetOKButton(void) const { return m_pBtnOK; }

  QSize sizeHint(void) const override;

public slots:
  void accept() override;
  void reject() override;

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;

private slots:
  void OnTableCellActivated();

private:
  friend class CDeviceDataProxyModel;
  void _Init(const DEVSEL_DEVICE* paDevice, uint32_t NumDevices);
  int32_t _FindRowByName(const char* sName) const;
  void _SetupUi(void);
  void _FillTables(const DEVSEL_DEVICE* paDevice, uint32_t NumDevices);
  void _OnCurrentChanged(void);
  void _AfterFilter(void);

  DEVSEL_TABLES          m_Tables;
  DEVSEL_RESULT          m_Result;
  CTableView*            m_pTable;
  CDeviceDataModel*      m_pModel;
  CDeviceDataProxyModel* m_pProxy;
  UtilFilterHeader*      m_pHeader;
  QPushButton*           m_pBtnOK;
  QPushButton*           m_pBtnCancel;
  int32_t                m_LastDevice;  /* the device of the last current row: brought back when a filter shows it again */
};

#endif
