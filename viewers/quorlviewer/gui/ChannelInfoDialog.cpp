/*
 * The channel dialog: one table per direction, sized to its contents.
 */
#include "ChannelInfoDialog.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "QTUTIL.h"
#include "QVIEW.h"

namespace {

// Shows a channel table as two read-only grids, one per direction, in a dialog of fixed size. The
// constructor has _MakeTable build each grid and copies the row texts into its cells, so the
// channel table is not needed once construction is over. A missing row array or a count of 0 or
// less gives a grid with headers only.
QTableWidget* _MakeTable(const QVIEW_CHANNEL_LIST& List) {
  const int NumRows = List.paRows != nullptr && List.NumChannels > 0 ? List.NumChannels : 0;
  auto* pTable = new QTableWidget(NumRows, 4);
  pTable->setHorizontalHeaderLabels({"Id", "Name", "Size", "Mode"});
  pTable->verticalHeader()->hide();
  pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < NumRows; ++i) {
    const QVIEW_CHANNEL_ROW& r = List.paRows[i];
    // The bounded length copes with a name that fills its field without a terminating zero.
    const QString Name = QString::fromUtf8(r.acName, (int)strnlen(r.acName, sizeof(r.acName)));
    const QString aCell[4] = {QString::asprintf("#%d", r.Index), Name.isEmpty() ? QString("---") : Name,
                              QString::asprintf("%d", r.BufferSize), QString(QVIEW_ChannelModeText(r.Mode))};
    for (int c = 0; c < 4; ++c) {
      // The table takes ownership of the item, so nothing here deletes it.
      pTable->setItem(i, c, new QTableWidgetItem(aCell[c]));
    }
  }
  pTable->resizeColumnsToContents();
  pTable->resizeRowsToContents();
  // Adjusting to contents goes with the fixed size policy below: the grid asks for the room its
  // cells need and the layout does not stretch it.
  pTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  pTable->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return pTable;
}

}  // namespace

const char* QVIEW_ChannelModeText(int Mode) {
  static const char* const as[] = {"Non-blocking, skip", "Non-blocking, trim", "Blocking"};
  return Mode >= 0 && Mode < 3 ? as[Mode] : "Unknown";
}

ChannelInfoDialog::ChannelInfoDialog(QWidget* pParent, const QVIEW_CHANNEL_TABLE* pTable) : QDialog(pParent) {
  // Stands in for a null table, so both grids are still created and UpTable and DownTable have
  // something to return.
  static const QVIEW_CHANNEL_TABLE Empty = {};
  const QVIEW_CHANNEL_TABLE& t = pTable != nullptr ? *pTable : Empty;
  const QString Title = QString::asprintf("%s Channel Description", QVIEW_GetProgramTitle());
  setWindowTitle(Title);
  QTUTIL_RemoveHelpButton(this);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(new QLabel("Up channels:"));
  _pUp = _MakeTable(t.Up);
  pLayout->addWidget(_pUp);
  pLayout->addWidget(new QLabel("Down channels:"));
  _pDown = _MakeTable(t.Down);
  pLayout->addWidget(_pDown);
  setFixedWidth((int)QTUTIL_GetTextWidth(this, Title.toUtf8().constData()) + 150);
  // Taken last, because the size hint depends on the labels and grids already being in the layout.
  setFixedHeight(sizeHint().height());
}

void ChannelInfoDialog::closeEvent(QCloseEvent* pEvent) { pEvent->accept(); }
