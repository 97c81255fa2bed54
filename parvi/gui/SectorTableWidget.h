/*
 * SectorTableWidget: the sector selection of one flash bank, a table with a
 * row per sector (check box and number, address range) and the buttons
 * "All", "None" and "Invert". It edits the bank's sector bitmap in place
 * (bit n = bit n % 8 of byte n / 8, set = selected) and announces every
 * change with SignalOnChkBoxStatesChanged().
 *
 *   SectorTableWidget* p = new SectorTableWidget(this);
 *   p->SetSectors(NumSectors, Bank.aSectorSel, paRegions, Bank.BaseAddr);
 *
 * SectorTblModel formats its texts on demand and keeps no per-row storage;
 * bitmap and layout belong to the caller and must outlive the next
 * SetSectors. At most SECTORTBL_MAX_ROWS rows are shown (the bitmap's
 * bits); the caller passes the count it was given and reads back with
 * GetNumSectors what is shown. GUI thread only.
 */
#ifndef SECTORTABLEWIDGET_H
#define SECTORTABLEWIDGET_H

#include <stdint.h>

#include <QAbstractTableModel>
#include <QFont>
#include <QWidget>

#include "FLASH.h"

class QPushButton;
class QTableView;

#define SECTORTBL_MAX_ROWS 65536u /* 8192 bytes of bitmap */

class SectorTblModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  SectorTblModel(QObject* pParent, int PointSize);
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  /* NumSectors above SECTORTBL_MAX_ROWS is cut to it; paRegions holds
   * FLASH_MAX_REGIONS entries (a zero count ends it) or is null. */
  void SetSectors(uint32_t NumSectors, uint8_t* pBitmap, const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr);
  uint32_t GetNumSectors(void) const { return m_NumSectors; }
  uint8_t* GetBitmap(void) const { return m_pBitmap; }
  const FLASH_SECTOR_REGION* GetRegions(void) const { return m_paRegions; }
  uint32_t GetBaseAddr(void) const { return m_BaseAddr; }
  /* "0x%.8X - 0x%.8X" of sector Row; empty beyond the layout. */
  QString RangeText(uint32_t Row) const;
  /* The rows' bits changed: repaint First..Last (column 0) and announce it. */
  void NotifyChanged(uint32_t First, uint32_t Last);

 signals:
  void SignalOnChkBoxStatesChanged();

 private:
  QFont m_Font;
  uint32_t m_NumSectors;
  uint8_t* m_pBitmap;
  const FLASH_SECTOR_REGION* m_paRegions;
  uint32_t m_BaseAddr;
};

class SectorTableWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SectorTableWidget(QWidget* pParent);
  void SetSectors(uint32_t NumSectors, uint8_t* pBitmap, const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr);
  SectorTblModel* GetModel(void) const { return m_pModel; }
  QTableView* GetView(void) const { return m_pView; }

 signals:
  void SignalOnChkBoxStatesChanged();

 public slots:
  void _SlotOnBtnSel(int BtnAction); /* 0 all, 1 none, 2 invert */

 protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override;

 private:
  SectorTblModel* m_pModel;
  QTableView* m_pView;
  QPushButton* m_apBtn[3];
};

#endif
