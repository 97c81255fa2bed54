/*
 * DIALOG_SelEmu: the list of probes a client found, with the picture of
 * the selected one; answers the row chosen.
 */
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "DIALOGS.h"
#include "MainWidget.h"
#include "QTUTIL.h"

// Builds a dialog with one table row per probe of the request and answers with the row the user
// takes. Rows, paEmu and m_asImage share one index, so a row serves as picture index and as
// answer. The constructor copies what the later slots need, leaving only SelEmuID to be written
// back. Both button slots write SelEmuID before close(), because closeEvent() runs _Complete(),
// which lets the client go on and drops the request.
DIALOG_SelEmu::DIALOG_SelEmu(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : GuiSrvDialog(pMain, pReq), m_pTable(nullptr), m_pPicture(nullptr), m_NumEmu(pReq->NumEmu) {
  static const QTUTIL_COLUMN _aNetwork[] = {{"#", 0},          {"Product", 0},     {"S/N", 0},
                                            {"Nickname", 0},   {"IP Address", 0},  {"MAC Address", 0},
                                            {"Ping", Qt::AlignHCenter}};
  static const QTUTIL_COLUMN _aIdent[] = {{"#", 0}, {"USB Identification", 0}};
  static const QTUTIL_COLUMN _aNormal[] = {{"#", 0}, {"Product", 0}, {"S/N", 0}, {"Nickname", 0}};
  // HIF is tested first: with HIF 2 the seven columns are used even if NoneIdentified is set. The
  // cells filled below must match the column counts: 1 + 3 + 3 for NETWORK, 1 + 1 for IDENT, 1 + 3
  // for NORMAL.
  enum { NETWORK, IDENT, NORMAL } Layout = (pReq->HIF == 2) ? NETWORK : (pReq->NoneIdentified ? IDENT : NORMAL);
  const QTUTIL_COLUMN* paColumn = (Layout == NETWORK) ? _aNetwork : (Layout == IDENT) ? _aIdent : _aNormal;
  int NumColumns = (Layout == NETWORK) ? 7 : (Layout == IDENT) ? 2 : 4;

  m_pPicture = QTUTIL_CreatePixmapLabel(this, nullptr, 0, "PNG", nullptr, 0);
  int Frame = m_pPicture->frameWidth();
  // The frame counts towards the widget's size, so it is added on both sides: a frame of 1 gives
  // 152 x 252 and leaves the 150 x 250 that _SlotOnCurCellChanged() scales to.
  m_pPicture->setFixedSize(2 * Frame + 150, 2 * Frame + 250);
  m_pPicture->setAlignment(Qt::AlignCenter);
  QLabel* pInfo = nullptr;
  if (pReq->sInfo != nullptr) {
    pInfo = QTUTIL_CreateLabel(this, pReq->sInfo);
    pInfo->setWordWrap(true);
  }
  m_pTable = QTUTIL_CreateTableWidget(this, paColumn, NumColumns, 400);
  m_pTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_pTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_pTable->setMinimumHeight(100);
  m_pTable->setRowCount(m_NumEmu);
  for (int r = 0; r < m_NumEmu; r++) {
    const GUISRV_EMU_INFO* p = &pReq->paEmu[r];
    QStringList Cells;
    Cells << QString::number(r);
    if (Layout == IDENT) {
      Cells << QString::fromLatin1(p->acIdent);
    } else {
      Cells << QString::fromLatin1(p->acProduct) << QString::number(p->SerialNo) << QString::fromLatin1(p->acNickname);
      if (Layout == NETWORK) {
        // acIdent fills the IP Address column here, but the USB Identification column in the IDENT
        // layout.
        Cells << QString::fromLatin1(p->acIdent) << QString::fromLatin1(p->acMAC)
              << QString::asprintf("%d us", (int)p->PingUS);
      }
    }
    for (int c = 0; c < Cells.size(); c++) {
      m_pTable->setItem(r, c, new QTableWidgetItem(Cells[c]));
    }
    m_asImage << QString::fromLatin1(p->acImage);
  }
  QTUTIL_Connect(m_pTable, SIGNAL(currentCellChanged(int,int,int,int)), this, SLOT(_SlotOnCurCellChanged(int,int,int,int)));
  QTUTIL_Connect(m_pTable, SIGNAL(cellDoubleClicked(int,int)), this, SLOT(_SlotOnCellDblClick(int,int)));
  m_pTable->resizeColumnsToContents();
  for (int c = 0; c < NumColumns; c++) {
    m_pTable->setColumnWidth(c, m_pTable->columnWidth(c) + 8);
  }
  m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_pTable->horizontalHeader()->setStretchLastSection(true);
  QHBoxLayout* pRow = QTUTIL_CreateHBoxLayout();
  pRow->setContentsMargins(0, 0, 0, 0);
  pRow->addWidget(QTUTIL_CreateFixedButton(this, "OK", this, SLOT(_SlotOnAccept())));
  pRow->addWidget(QTUTIL_CreateFixedButton(this, "Cancel", this, SLOT(_SlotOnReject())));
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);
  pGrid->addWidget(m_pPicture, 0, 0, 3, 1);
  if (pInfo != nullptr) {
    pGrid->addWidget(pInfo, 0, 1);
  }
  pGrid->addWidget(m_pTable, 1, 1);
  pGrid->addLayout(pRow, 2, 1, Qt::AlignRight);
  // Preset for a close by the window's own button, which runs neither slot and has to read as no
  // choice.
  pReq->SelEmuID = -1;
  QTUTIL_SetStayOnTop(this, 1);
  setWindowTitle(QString::fromLatin1(pReq->sTitle != nullptr ? pReq->sTitle : "Zelvo probe selection"));
  setFixedSize(sizeHint());
  if (pInfo != nullptr) {
    pInfo->setMinimumWidth(m_pTable->width());
  }
  if (m_NumEmu > 0) {
    // Comes after the connects: selecting the row makes its cell current, and that signal loads
    // the first picture.
    m_pTable->selectRow(0);
  }
}

void DIALOG_SelEmu::accept() {
  _SlotOnAccept();
}

// Escape reaches reject(), so the override gives it the same answer of -1 as the Cancel button.
void DIALOG_SelEmu::reject() {
  _SlotOnReject();
}

void DIALOG_SelEmu::_SlotOnCurCellChanged(int Row, int, int, int) {
  if (Row < 0 || Row >= m_NumEmu) {
    return;
  }
  QPixmap Pixmap = GUISRV_GetProbePicture(m_asImage[Row].toLatin1().constData());
  if (!Pixmap.isNull()) {
    m_pPicture->setPixmap(Pixmap.scaled(150, 250, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
}

void DIALOG_SelEmu::_SlotOnAccept() {
  if (m_pReq != nullptr) {
    QList<QTableWidgetItem*> Items = m_pTable->selectedItems();
    m_pReq->SelEmuID = Items.isEmpty() ? -1 : Items.first()->row();
  }
  close();
}

void DIALOG_SelEmu::_SlotOnCellDblClick(int Row, int) {
  // The selection must be set first, as _SlotOnAccept() reads the answer from it and not from Row.
  m_pTable->selectRow(Row);
  _SlotOnAccept();
}

void DIALOG_SelEmu::_SlotOnReject() {
  if (m_pReq != nullptr) {
    m_pReq->SelEmuID = -1;
  }
  close();
}

// QDialog::closeEvent() is not called: it would run reject(), which leads back to close().
void DIALOG_SelEmu::closeEvent(QCloseEvent* pEvent) {
  _Complete();
  pEvent->accept();
}

/*********************************************************************
 * Pictures
 */
QPixmap GUISRV_GetProbePicture(const char* sName) {
  static QPixmap _aLoaded[GUISRV_NUM_PICTURES];
  int i = GUISRV_FindProbePicture(sName);
  // Loaded on first use and kept per index; i = 3 reads probe_03.png. A load that fails leaves the
  // entry null, so the next call tries again.
  if (_aLoaded[i].isNull()) {
    GUISRV_InitResources();
    _aLoaded[i].load(QString::asprintf(":/guiserver/probe_%02d.png", i), "PNG");
  }
  return _aLoaded[i];
}

QIcon GUISRV_GetTrayPicture(const char* sName) {
  static QIcon _Tray;
  // The name matches in upper or lower case; null or another name gives an empty icon.
  if (sName == nullptr || QString::fromLatin1(sName).compare(QStringLiteral("Default"), Qt::CaseInsensitive) != 0) {
    return QIcon();
  }
  if (_Tray.isNull()) {
    GUISRV_InitResources();
    _Tray = QIcon(QStringLiteral(":/guiserver/tray.png"));
  }
  return _Tray;
}
