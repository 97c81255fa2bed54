/*
 * FlashDeviceSelectionDialog: picks the chip of an external flash bank
 * from the whole flash device list (manufacturer, device, size, sectors,
 * the two identification codes, bus width), in list order. The project
 * settings dialog makes it once, with the list job 15 delivered, and runs
 * it for every later selection.
 *
 *   FlashDeviceSelectionDialog* p = new FlashDeviceSelectionDialog(this, paList, n);
 *   if (p->exec() == QDialog::Accepted && p->GetSelectedIndex() >= 0) { ... }
 *
 * The size and sector count of entry i are asked from the loaded list
 * itself (FLASHDEV_GetFlashSize, FLASHDEV_GetNumSectors). GUI thread only.
 */
#ifndef FLASHDEVICESELECTIONDIALOG_H
#define FLASHDEVICESELECTIONDIALOG_H

#include <stdint.h>

#include <QDialog>

#include "FLASHDEV.h"

class QTableWidget;

#define FLASHDEVDLG_CELL_MARGIN 2  /* pixels around a cell's text */

class FlashDeviceSelectionDialog : public QDialog {
  Q_OBJECT
public:
  FlashDeviceSelectionDialog(QWidget* pParent, const FLASHDEV_INFO* paDevice, uint32_t NumDevices);
  /* The row of the last acceptance (-1 at first, and after OK without a
   * current row); Cancel keeps it. */
  int32_t GetSelectedIndex(void) const { return m_Selected; }
  QTableWidget* GetTable(void) const { return m_pTable; }  /* for tests */

private slots:
  void _SlotOnCellDoubleClicked(int Row, int Col);
  void _SlotOnAccept();

private:
  QTableWidget* m_pTable;
  int32_t       m_Selected;
};

#endif
