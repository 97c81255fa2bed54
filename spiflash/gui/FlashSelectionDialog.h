/*
 * CFlashSelectionDialog: picks one device of a flash type (1 SPI NOR,
 * 2 FRAM, 3 SPI EEPROM) from the flash-device database in a table of
 * Manufacturer, Device and Size, sortable by a click on a title and
 * filtered through the editors under the titles. The database is read
 * once, when the dialog is built. GUI thread only.
 *
 *   CFlashSelectionDialog* p = new CFlashSelectionDialog(this, SPI_FLASH_TYPE_FRAM);
 *   p->exec();
 *   FLASHSEL_RESULT r = p->GetResult();   // r.Accepted: r.Name, r.Id, r.DbIndex
 *   delete p;
 *
 * Row ids count the shown devices in the database's order; a row's model
 * index carries its row id, so the tables are read through it whatever the
 * sort and filter. Filter rules (case ignored): "*text" keeps cells ending
 * with text, "text*" cells beginning with it, other texts cells containing
 * them, except that the Manufacturer filter (a combo box) keeps cells equal
 * to it. Size sorts by the device size in bytes, larger first when
 * ascending; rows equal in a column keep the order of the column sorted
 * before.
 */
#ifndef FLASHSELECTIONDIALOG_H
#define FLASHSELECTIONDIALOG_H

#include <stdint.h>

#include <QDialog>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <vector>

#include "CDeviceSelectionDialog.h"

class QPushButton;
class UtilFilterHeader;
class CFlashSelectionDialog;

#define FLASHSEL_NUM_COLUMNS 3
#define FLASHSEL_COL_VENDOR  0
#define FLASHSEL_COL_DEVICE  1
#define FLASHSEL_COL_SIZE    2

typedef struct FLASHSEL_RESULT {
  uint8_t  Accepted;
  int32_t  RowId;    /* -1 none */
  uint32_t Id;       /* the 24-bit ID, first ID byte in bits 0-7 (0xFFFFFFFF none) */
  int32_t  DbIndex;  /* in the EEPROM list for flash type 3, else in the NOR/FRAM list; -1 none */
  QString  Name;
} FLASHSEL_RESULT;

/* What the dialog keeps per row id, filled once. */
struct FLASHSEL_TABLES {
  std::vector<QString>  asName;
  std::vector<QString>  asVendor;
  std::vector<QString>  asSize;   /* empty for a device of 1 byte */
  std::vector<uint32_t> aSize;    /* bytes: NumPages times the page size */
  std::vector<uint32_t> aId;
  std::vector<int32_t>  aDbIndex;
  QStringList           asManufacturer;  /* each Vendor once, first met first (exact text) */
  bool Has(int32_t r) const { return r >= 0 && (size_t)r < asName.size(); }
};

class CFlashDataModel : public CRowIdModel {
public:
  CFlashDataModel(QObject* pParent, const FLASHSEL_TABLES* pTables);
  void Clear(void) { SetRows({}); }

  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

  /* By row id: empty texts, Id 0xFFFFFFFF and DbIndex -1 for an unknown one. */
  QString  GetDeviceName(int32_t r) const;
  QString  GetManufacturer(int32_t r) const;
  QString  GetSizeText(int32_t r) const;
  uint32_t GetDeviceId(int32_t r) const;
  int32_t  GetDbIndex(int32_t r) const;
  uint32_t GetSize(int32_t r) const;  /* bytes, 0 unknown */

private:
  const FLASHSEL_TABLES* m_pTables;
};

class CFlashDataProxyModel : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit CFlashDataProxyModel(CFlashSelectionDialog* pDialog);

  void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
  /* The filter rule of one cell (see the file comment). */
  static bool _MatchFilter(const QString& Cell, const QString& Filter, int Column);
  /* Public for tests: the order of two source cells of one column. */
  bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override;

  int           SortColumn = 0;
  Qt::SortOrder SortOrder = Qt::AscendingOrder;
  int           PrevSortColumn = 0;
  Qt::SortOrder PrevSortOrder = Qt::AscendingOrder;

public slots:
  void OnColFilterChanged();

protected:
  bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;

private:
  int  _Compare(int Column, int32_t Left, int32_t Right) const;
  bool _Less(int Column, int32_t Left, int32_t Right) const;

  CFlashSelectionDialog* m_pDialog;
};

/* The device chooser's table view, as it is. */
class CTableViewFlash : public CTableView {
public:
  explicit CTableViewFlash(QWidget* pParent = nullptr) : CTableView(pParent) {}
};

class CFlashSelectionDialog : public QDialog {
  Q_OBJECT
public:
  CFlashSelectionDialog(QWidget* pParent, int FlashType);
  ~CFlashSelectionDialog() override;

  FLASHSEL_RESULT GetResult(void) const { return m_Result; }
  int32_t GetCurrentRowId(void) const;  /* -1 none */
  /* A row's size in bytes and its text (tests: sizes no database device
   * has); nothing for an unknown row. */
  void SetRowSize(int32_t RowId, uint32_t Size);

  /* For tests and the proxy. */
  CTableViewFlash*      GetTableView(void) const { return m_pTable; }
  CFlashDataModel*      GetModel(void) const { return m_pModel; }
  CFlashDataProxyModel* GetProxy(void) const { return m_pProxy; }
  UtilFilterHeader*     GetFilterHeader(void) const { return m_pHeader; }
  QPushButton*          GetOKButton(void) const { return m_pBtnOK; }

  QSize sizeHint(void) const override;

public slots:
  void accept() override;
  void reject() override;
  void OnTableCellActivated();
  void OnLabelSelectedFlashClicked();

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;

private:
  void _Init(int FlashType);
  void _SetupUi(void);
  void _FillTables(int FlashType);
  static QString _SizeText(uint32_t Size);
  void _CenterOnParent(void);

  FLASHSEL_TABLES       m_Tables;
  FLASHSEL_RESULT       m_Result;
  CTableViewFlash*      m_pTable = nullptr;
  CFlashDataModel*      m_pModel = nullptr;
  CFlashDataProxyModel* m_pProxy = nullptr;
  UtilFilterHeader*     m_pHeader = nullptr;
  QPushButton*          m_pBtnOK = nullptr;
  QPushButton*          m_pBtnCancel = nullptr;
};

#endif
