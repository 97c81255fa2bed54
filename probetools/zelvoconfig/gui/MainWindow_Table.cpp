/*
 * MainWindow tables: creation, filling from the display lists (rows bound
 * by serial number), the cell texts, the one-time column sizing, the
 * current-row flag, the selection buttons and the column clicks that sort.
 * Every access to a display record happens under the display-set mutex,
 * which the GUI thread may take again (selecting a row re-enters it).
 */
#include <string.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "CustRowSelector.h"
#include "FWINFO.h"
#include "MainWindow.h"
#include "PCFG.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

/* Columns of both tables: title, alignment, sort column. */
typedef struct {
  const char* sTitle;
  int         Alignment;
  // The EMULIST_COL_ value that ColumnClicked stores in the list when this column's header is
  // clicked.
  uint32_t    SortColumn;
  uint8_t     InUSB;  /* the USB table shows it too */
} PCFG_COLUMN;

static const int _Right = (int)(Qt::AlignRight | Qt::AlignVCenter);

// The order is that of the TCP/IP table; the USB table leaves out the entries whose last field is
// 0. The COL_ indices further down must follow this order: Host Firmware is index 7 among all
// eleven columns, but 5 in the USB table, where IP Address and MAC Address are skipped.
static const PCFG_COLUMN _aColumn[] = {
    {"", 0, EMULIST_COL_CHECKED, 1},
    {"#", 0, EMULIST_COL_POSITION, 1},
    {"Product", 0, EMULIST_COL_PRODUCT, 1},
    {"Nickname", 0, EMULIST_COL_NICKNAME, 1},
    {"SN", 0, EMULIST_COL_SN, 1},
    {"IP Address", 0, EMULIST_COL_IP_ADDR, 0},
    {"MAC Address", 0, EMULIST_COL_MAC_ADDR, 0},
    {"Host Firmware", 0, EMULIST_COL_HOST_FW, 1},
    {"Probe/ Programmer Firmware", 0, EMULIST_COL_PROBE_FW, 1},
    {"React. Time", _Right, EMULIST_COL_REACT_TIME, 0},
    {"Connections", _Right, EMULIST_COL_CONNECTIONS, 0},
};
#define NUM_COLUMNS ((int)(sizeof(_aColumn) / sizeof(_aColumn[0])))

/* The row of the column table behind a table's column index, or null. */
static const PCFG_COLUMN* _ColumnAt(uint32_t Interface, int Index) {
  // n counts only the columns this table shows. For USB and Index 5, entries 0 to 4 bring n to 5,
  // the two address entries are passed over, and Host Firmware is returned. An index beyond the
  // last column gives null.
  int n = 0;
  for (int i = 0; i < NUM_COLUMNS; i++) {
    if (Interface == EMULIST_IF_IP || _aColumn[i].InUSB) {
      if (n++ == Index) {
        return &_aColumn[i];
      }
    }
  }
  return nullptr;
}

/* Column indices of the cells that differ between the tables. */
#define COL_SEL      0
#define COL_POS      1
#define COL_PRODUCT  2
#define COL_NICKNAME 3
#define COL_SN       4
#define COL_IP_ADDR  5   /* TCP/IP only, as the next five */
#define COL_IP_MAC   6
#define COL_IP_HOST  7
#define COL_IP_PROBE 8
#define COL_IP_REACT 9
#define COL_IP_CONNS 10
#define COL_USB_HOST 5
#define COL_USB_PROBE 6

QTableWidget* MainWindow::CreateProbeTable(uint32_t Interface) {
  QTUTIL_COLUMN aCol[NUM_COLUMNS];
  int n = 0;
  for (int i = 0; i < NUM_COLUMNS; i++) {
    if (Interface == EMULIST_IF_IP || _aColumn[i].InUSB) {
      aCol[n].sTitle = _aColumn[i].sTitle;
      aCol[n].Alignment = _aColumn[i].Alignment;
      n++;
    }
  }
  QTableWidget* pTable = QTUTIL_CreateTableWidget(this, aCol, n, 0);
  // _Slot_OnTblItemSelected looks only at the first selected range, which relies on single
  // selection.
  pTable->setSelectionMode(QAbstractItemView::SingleSelection);
  pTable->verticalHeader()->hide();
  pTable->setShowGrid(false);
  pTable->horizontalHeader()->setMinimumSectionSize(50);
  pTable->setContextMenuPolicy(Qt::CustomContextMenu);
  QTUTIL_Connect(pTable, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(_Slot_OnTblContextMenu(QPoint)));
  QTUTIL_Connect(pTable, SIGNAL(cellDoubleClicked(int,int)), this, SLOT(_Slot_OnTblCellDoubleClick(int,int)));
  QTUTIL_Connect(pTable, SIGNAL(itemSelectionChanged()), this, SLOT(_Slot_OnTblItemSelected()));
  return pTable;
}

CustRowSelector* MainWindow::Selector(QTableWidget* pTable, int Row) {
  return qobject_cast<CustRowSelector*>(pTable->cellWidget(Row, COL_SEL));
}

/* Changes the text of the cell's item, or creates one. */
static void GUI_SetCellText(QTableWidget* pTable, int Row, int Column, const char* sText, int Alignment = 0) {
  QString Text = QString::fromLatin1(sText);
  QTableWidgetItem* pItem = pTable->item(Row, Column);
  if (pItem == nullptr) {
    pItem = new QTableWidgetItem(Text);
    // Alignment is set only when the item is created; later calls change just the text.
    if (Alignment != 0) {
      pItem->setTextAlignment(Qt::Alignment(Alignment));
    }
    pTable->setItem(Row, Column, pItem);
  } else if (pItem->text() != Text) {
    pItem->setText(Text);
  }
}

void MainWindow::UpdateCommonCells(QTableWidget* pTable, int Row, const EMU_INFO* pInfo, int Interface) {
  CustRowSelector* pSel = Selector(pTable, Row);
  if (pSel == nullptr) {
    pSel = new CustRowSelector(pTable, &m_aLists[1], (uint32_t)Interface, pInfo);
    pTable->setCellWidget(Row, COL_SEL, pSel);
  } else {
    // Rows are reused by position, so after a sort this row may show another probe and the
    // selector must be given the new record.
    pSel->SetEmuInfo(pInfo);
  }
  pSel->SetState(pInfo->MissingCount);
  char ac[600];
  if (pInfo->MissingCount > 0) {
    // Position 3 and MissingCount 2 give "3 (2*n/a)".
    PRINTF_Snprintf(ac, sizeof(ac), "%d (%d*n/a)", (int)pInfo->Position, (int)pInfo->MissingCount);
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "%d", (int)pInfo->Position);
  }
  GUI_SetCellText(pTable, Row, COL_POS, ac);
  GUI_SetCellText(pTable, Row, COL_PRODUCT, pInfo->acDisplayName);
  const char* sNick = pInfo->acNickname;
  // With the bootloader flag set in ProbeFW, a USB probe shows a question mark instead of the
  // nickname in its record; the TCP/IP table shows the nickname regardless.
  if (Interface == (int)EMULIST_IF_USB && (pInfo->ProbeFW.Flags & FW_DATE_BOOTLOADER) != 0) {
    sNick = "?";
  }
  GUI_SetCellText(pTable, Row, COL_NICKNAME, sNick);
  // All bits set is shown as -1; every other serial number is printed unsigned, so 4294967294
  // stays positive.
  if (pInfo->SerialNo == 0xFFFFFFFFu) {
    GUI_SetCellText(pTable, Row, COL_SN, "-1");
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "%u", (unsigned)pInfo->SerialNo);
    GUI_SetCellText(pTable, Row, COL_SN, ac);
  }
}

/* Host firmware (a link label for programmers, else the date) and probe
 * firmware with "(New)" or "(Old)". */
void MainWindow::SetFirmwareCells(QTableWidget* pTable, int Row, int HostCol, const EMU_INFO* pInfo) {
  char ac[128];
  QLabel* pLink = qobject_cast<QLabel*>(pTable->cellWidget(Row, HostCol));
  if (pInfo->sHostFWLink != nullptr) {
    if (pLink == nullptr) {
      pLink = new QLabel(pTable);
      QTUTIL_SetLabelRichText(pLink, 1, 0);
      pLink->setContentsMargins(QTUTIL_GetTextWidth(pLink, " "), 0, 0, 0);
      pTable->setCellWidget(Row, HostCol, pLink);
    }
    pLink->setText(QString::fromLatin1(pInfo->sHostFWLink));
    // Empties the item under the label, or an earlier date would remain beneath the link.
    GUI_SetCellText(pTable, Row, HostCol, "");
  } else {
    if (pLink != nullptr) {
      // A label left in place would cover the date that is now written to the item.
      pTable->removeCellWidget(Row, HostCol);
    }
    FWINFO_Format(ac, sizeof(ac), &pInfo->HostFW, nullptr);
    GUI_SetCellText(pTable, Row, HostCol, ac);
  }
  FWINFO_Format(ac, sizeof(ac), &pInfo->ProbeFW, &pInfo->HostFW);
  // Relies on the probe firmware column following the host column in both tables: 5 and 6 for USB,
  // 7 and 8 for TCP/IP.
  GUI_SetCellText(pTable, Row, HostCol + 1, ac);
}

void MainWindow::UpdateUSBRow(QTableWidget* pTable, int Row, const EMU_INFO* pInfo) {
  UpdateCommonCells(pTable, Row, pInfo, EMULIST_IF_USB);
  SetFirmwareCells(pTable, Row, COL_USB_HOST, pInfo);
}

void MainWindow::UpdateIPRow(QTableWidget* pTable, int Row, const EMU_INFO* pInfo) {
  char ac[64];
  UpdateCommonCells(pTable, Row, pInfo, EMULIST_IF_IP);
  GUI_FormatIPAddr(ac, sizeof(ac), pInfo);
  // GUI_SetCellText makes a QString of its own from the buffer, so ac can be reused for the next
  // cell.
  GUI_SetCellText(pTable, Row, COL_IP_ADDR, ac);
  UTIL_FormatMAC(pInfo->abMAC, ':', ac, sizeof(ac));
  GUI_SetCellText(pTable, Row, COL_IP_MAC, ac);
  SetFirmwareCells(pTable, Row, COL_IP_HOST, pInfo);
  PCFG_FormatReactTime(ac, sizeof(ac), pInfo);
  GUI_SetCellText(pTable, Row, COL_IP_REACT, ac, _Right);
  // -1 leaves the cell blank, while 0 is shown as a number.
  if (pInfo->NumConnections == -1) {
    ac[0] = '\0';
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "%d", (int)pInfo->NumConnections);
  }
  GUI_SetCellText(pTable, Row, COL_IP_CONNS, ac, _Right);
}

// Row i shows record i, so the list's order is the table's order, and a shorter list drops the
// surplus rows. The caller must hold the display mutex for the whole fill, because p points into
// the list.
void MainWindow::FillTable(QTableWidget* pTable, EMU_LIST* pList) {
  int Current = -1;
  pTable->setRowCount((int)pList->Count);
  for (uint32_t i = 0; i < pList->Count; i++) {
    const EMU_INFO* p = &pList->paInfo[i];
    if (pList->Interface == EMULIST_IF_USB) {
      UpdateUSBRow(pTable, (int)i, p);
    } else {
      UpdateIPRow(pTable, (int)i, p);
    }
    if (p->IsCurrentRow) {
      Current = (int)i;
    }
  }
  if (Current >= 0 && pTable->currentRow() != Current) {
    pTable->selectRow(Current);
  }
}

void MainWindow::_Slot_OnTblUpdate() {
  if (m_Closed) {
    return;
  }
  if (m_HoldingGUIMutex > 0) {
    m_TblUpdatePending = true;  /* after the dialog (see HoldGUIMutex) */
    return;
  }
  LockDisplay();
  // Changing the row count or selecting a row can fire itemSelectionChanged. The flag makes
  // _Slot_OnTblItemSelected ignore that, or it would rewrite IsCurrentRow in the lists while they
  // are being read.
  m_Filling = true;
  FillTable(m_pTblUSB, &m_aLists[1].USB);
  FillTable(m_pTblIP, &m_aLists[1].IP);
  m_Filling = false;
  UnlockDisplay();
}

// Fills one row per table with a sample of wide values through the normal cell functions, fits the
// columns to it and removes the row again, so only the widths stay. The sample is zeroed first,
// which leaves sHostFWLink null and makes the host cell show a date.
void MainWindow::SizeColumns() {
  EMU_INFO Sample;
  memset(&Sample, 0, sizeof(Sample));
  Sample.Position = 999;
  Sample.MissingCount = 3;
  Sample.SerialNo = 111111111;
  UTIL_CopyString(Sample.acNickname, "Some long nickname!", sizeof(Sample.acNickname));
  UTIL_CopyString(Sample.acDisplayName, "Zelvo PRO WiFi Plus V11.00", sizeof(Sample.acDisplayName));
  Sample.IPAddr = 0xFFFFFFFFu;
  // 0 selects " (Manually assigned)", the longer of the two suffixes.
  Sample.DHCP = 0;
  memset(Sample.abMAC, 0xCC, 6);
  Sample.ReactionTime = 10000;
  Sample.NumConnections = 999;
  FWINFO_Parse("compiled Dec 20 9999 20:20:00", &Sample.ProbeFW);
  FWINFO_Parse("compiled Dec 20 5555 20:20:00", &Sample.HostFW);
  Sample.ProbeFW.Flags |= FW_DATE_FILLED;  /* as a refresh leaves them */
  Sample.HostFW.Flags |= FW_DATE_FILLED;
  QTableWidget* apTable[2] = {m_pTblUSB, m_pTblIP};
  for (int t = 0; t < 2; t++) {
    apTable[t]->setRowCount(1);
    if (t == 0) {
      UpdateUSBRow(apTable[t], 0, &Sample);
    } else {
      UpdateIPRow(apTable[t], 0, &Sample);
    }
    apTable[t]->resizeColumnsToContents();
    apTable[t]->setRowCount(0);
  }
}

/*********************************************************************
 * Selection, check boxes, sorting
 */
void MainWindow::_Slot_OnTblItemSelected() {
  if (m_Filling || m_Closed) {
    return;
  }
  LockDisplay();
  QTableWidget* apTable[2] = {m_pTblUSB, m_pTblIP};
  for (int t = 0; t < 2; t++) {
    QList<QTableWidgetSelectionRange> Ranges = apTable[t]->selectedRanges();
    if (Ranges.isEmpty()) {
      continue;
    }
    CustRowSelector* pSel = Selector(apTable[t], Ranges.first().topRow());
    EMU_LIST* pList = &(t == 0 ? m_aLists[1].USB : m_aLists[1].IP);
    for (uint32_t i = 0; i < pList->Count; i++) {
      // Sets the flag for the selected serial number and clears it on the other records, so
      // FillTable can find the row again after a sort. Without a selector all flags of the list
      // are cleared.
      pList->paInfo[i].IsCurrentRow = pSel != nullptr && pList->paInfo[i].SerialNo == pSel->SerialNo() ? 1 : 0;
    }
  }
  UnlockDisplay();
  _Slot_OnGUIUpdate();
}

void MainWindow::_Slot_OnBtnSelEmus(int Selection) {
  // Bit 1 picks the table and bit 0 the new state: 0 unchecks and 1 checks the USB rows, 2
  // unchecks and 3 checks the TCP/IP rows.
  QTableWidget* pTable = (Selection & 2) != 0 ? m_pTblIP : m_pTblUSB;
  LockDisplay();
  for (int r = 0; r < pTable->rowCount(); r++) {
    CustRowSelector* pSel = Selector(pTable, r);
    if (pSel != nullptr) {
      pSel->SetChecked((Selection & 1) != 0);
    }
  }
  UnlockDisplay();
}

/* SortRows completion (worker): the tables follow. */
static void _OnSortDone(CFG_JOB* pJob) { MainWindow::FromOwner(APP_GetJobOwner(pJob))->OnListDone(); }

void MainWindow::ColumnClicked(uint32_t Interface, int Index) {
  const PCFG_COLUMN* pCol = _ColumnAt(Interface, Index);
  if (pCol == nullptr) {
    return;
  }
  LockDisplay();
  EMU_LIST* pList = DisplayList(Interface);
  if (pList->SortColumn == pCol->SortColumn) {
    // A second click on the same column turns the direction round; a click on another column keeps
    // it. After SN descending, a click on Product sorts by Product, still descending.
    pList->IsDescending = pList->IsDescending ? 0 : 1;
  } else {
    pList->SortColumn = pCol->SortColumn;
  }
  UnlockDisplay();
  // Only the sort settings were changed above; the sorting itself is a job, requested after the
  // mutex is released.
  APP_SortRows(&m_Owner, m_aLists, Interface, _OnSortDone);
}

void MainWindow::_Slot_OnUSBTblColClicked(int Index) { ColumnClicked(EMULIST_IF_USB, Index); }

void MainWindow::_Slot_OnIPTblColClicked(int Index) { ColumnClicked(EMULIST_IF_IP, Index); }
