/*
 * The Vorder file table: columns, drag and drop, the marked folder row and
 * the drop overlay. Rows of an item view are taken only from this table
 * itself; PC files only as copies.
 */
#include "VorderFileTbl.h"

#include <cstring>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

#include "QTUTIL.h"
#include "UTIL.h"
#include "VorderFileDialog.h"

namespace {

// A four-column file table that handles its own drag and drop and leaves the file work to the
// dialog. dragEnterEvent classes a drag as internal or external, and the move, drop and paint
// handlers act on those two flags until a leave or drop clears them. _UpdateDropTarget turns a
// cursor height into a target path in m_acDropTarget, which dropEvent passes to the dialog and
// paintEvent shows beside the cursor. The marked row's own icon is kept in m_HoverIcon and must be
// put back before another row is marked.
const char* const kRowsFormat = "application/x-qabstractitemmodeldatalist";

}  // namespace

VorderFileTbl::VorderFileTbl(VorderFileDialog* pDialog)
    : QTableWidget(pDialog),
      m_pHoverItem(nullptr),
      m_pDialog(pDialog),
      m_FontHeight(0),
      m_CursorX(0),
      m_CursorY(0),
      m_InternalDrag(0),
      m_ExternalDrag(0) {
  m_acDropTarget[0] = 0;
  setColumnCount(4);
  const char* const asHeader[] = {"Name", "Date modified", "Type", "Size"};
  for (int c = 0; c < 4; ++c) {
    QTableWidgetItem* p = new QTableWidgetItem(asHeader[c]);
    p->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(c, p);
  }
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  resizeColumnsToContents();
  // Row height is pinned to the smallest section size; dragMoveEvent scales the open-folder icon
  // to the same size, so marking a row does not make it taller.
  verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize());
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  setShowGrid(false);
  setFont(QApplication::font());
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  m_FileIcon = QPixmap(":/Resources/Icons/vorder-file.png");
  m_OpenFolderIcon = QPixmap(":/Resources/Icons/vorder-folder-open.png");
  // Measured after setFont(), because the overlay in paintEvent takes its whole geometry from this
  // height.
  m_FontHeight = (int)QTUTIL_GetFontHeight(this);
}

void VorderFileTbl::StartRowDrag() { startDrag(Qt::CopyAction | Qt::MoveAction); }

// Harmless when no row is marked. The pointer is dereferenced here, so whoever deletes the marked
// item must call ForgetHoverItem() first.
void VorderFileTbl::_RestoreHoverIcon() {
  if (m_pHoverItem != nullptr) {
    m_pHoverItem->setIcon(m_HoverIcon);
  }
  m_pHoverItem = nullptr;
}

// Returns the row when the dialog accepts it as a target (result 0), else -1 with an empty
// m_acDropTarget. An accepted "Jobs" is stored as "Jobs/". Only the height counts, so the cursor
// may be over any column; below the last row rowAt() gives -1.
int VorderFileTbl::_UpdateDropTarget(int y) {
  int Row = rowAt(y);
  int r = m_pDialog->_GetDropTarget(Row, m_acDropTarget, sizeof(m_acDropTarget));
  if (Row >= 0 && r == 0) {
    UTIL_AppendString(m_acDropTarget, "/", sizeof(m_acDropTarget));
    return Row;
  }
  m_acDropTarget[0] = 0;
  return -1;
}

void VorderFileTbl::dragEnterEvent(QDragEnterEvent* pEvent) {
  const QMimeData* pData = pEvent->mimeData();
  // The row format is tested first, so a drag that carries both formats counts as a row drag and
  // must come from this table.
  if (pData->hasFormat(kRowsFormat)) {
    if (pEvent->source() != this) {
      pEvent->ignore();  /* rows of another view are not ours to move */
      return;
    }
    m_InternalDrag = 1;
  } else if (pData->hasFormat("text/uri-list")) {
    m_ExternalDrag = 1;
  } else {
    pEvent->ignore();
    return;
  }
  pEvent->setDropAction(Qt::CopyAction);  /* never a move of the source: the originals stay */
  pEvent->accept();
  m_CursorX = pEvent->position().toPoint().x();
  m_CursorY = pEvent->position().toPoint().y();
  viewport()->update();
}

void VorderFileTbl::dragMoveEvent(QDragMoveEvent* pEvent) {
  if (m_InternalDrag == 0 && m_ExternalDrag == 0) {
    pEvent->ignore();
    return;
  }
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
  QPoint Pos = pEvent->position().toPoint();
  int Row = _UpdateDropTarget(Pos.y());
  if (Row >= 0) {
    QTableWidgetItem* pItem = item(Row, 0);
    // Acts only when the row changes. Marking the same item again would save the open-folder icon
    // as its original icon, and the real one would be lost.
    if (pItem != m_pHoverItem) {
      _RestoreHoverIcon();
      if (pItem != nullptr) {
        m_HoverIcon = pItem->icon();
        m_pHoverItem = pItem;
        int h = verticalHeader()->minimumSectionSize();
        pItem->setIcon(QIcon(m_OpenFolderIcon.scaledToHeight(h > 0 ? h : 16, Qt::SmoothTransformation)));
      }
    }
  } else {
    _RestoreHoverIcon();
  }
  m_CursorX = Pos.x();
  m_CursorY = Pos.y();
  viewport()->update();
}

void VorderFileTbl::dragLeaveEvent(QDragLeaveEvent* pEvent) {
  (void)pEvent;
  _RestoreHoverIcon();
  m_InternalDrag = 0;
  m_ExternalDrag = 0;
  viewport()->update();
}

void VorderFileTbl::dropEvent(QDropEvent* pEvent) {
  // Done again here because the drop decides the target, not the last move event.
  _UpdateDropTarget(pEvent->position().toPoint().y());  /* the target where it was dropped */
  if (m_ExternalDrag != 0) {
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
    // An empty target is passed on as well: files dropped beside a folder row are still
    // downloaded, whereas dragged rows need a folder row and are otherwise left alone.
    m_pDialog->_DownloadFiles(pEvent->mimeData()->urls(), m_acDropTarget);
  } else if (m_InternalDrag != 0) {
    pEvent->setDropAction(Qt::CopyAction);  /* the view must not remove the dragged rows itself */
    pEvent->accept();
    if (m_acDropTarget[0] != 0) {
      m_pDialog->_MoveFiles(m_acDropTarget);
    }
  } else {
    pEvent->ignore();
  }
  // Qt sends no leave event after a drop, so the mark and both flags are cleared here too. If the
  // dialog replaced the rows during the call above, the mark must already have been forgotten.
  _RestoreHoverIcon();
  m_InternalDrag = 0;
  m_ExternalDrag = 0;
  viewport()->update();
}

void VorderFileTbl::paintEvent(QPaintEvent* pEvent) {
  // The base class paints the cells first, so that the overlay lies on top of them.
  QTableWidget::paintEvent(pEvent);
  if (m_ExternalDrag == 0) {
    return;
  }
  QPainter P(viewport());
  int x = m_CursorX;
  int y = m_CursorY;
  int h = m_FontHeight;
  const char* sLabel = m_acDropTarget[0] != 0 ? m_acDropTarget : "/";
  int w = (int)QTUTIL_GetTextWidth(this, sLabel);
  // With h = 16 and y = 10, 32 > 10 moves y to 67; the box then spans 43 to 66 and stays clear of
  // the cursor.
  if (2 * h > y) {
    y = y + 2 * h + 25;  /* near the top edge the overlay goes below the cursor */
  }
  if (!m_FileIcon.isNull()) {
    P.drawPixmap(x - m_FileIcon.width(), y - 2 * h, m_FileIcon.scaledToHeight(2 * h, Qt::SmoothTransformation));
  }
  QRect Box(QPoint(x, y - h - 8), QPoint(x + w + 23, y - 1));
  P.fillRect(Box, Qt::white);
  P.setPen(Qt::black);
  P.drawRect(Box);
  // Middle of the arrow beside the text. With h = 16 and y = 100 the box spans 76 to 99, m is 88,
  // and the arrow head runs from 83 and 93 to its tip at 88.
  int m = y - 4 - h / 2;
  P.drawLine(x + 4, m, x + 16, m);
  P.drawLine(x + 16, m, x + 12, m - h / 3);
  P.drawLine(x + 16, m, x + 12, m + h / 3);
  P.setPen(Qt::blue);
  P.setFont(font());
  P.drawText(x + 20, y - 4, QString::fromLocal8Bit(sLabel));
}
