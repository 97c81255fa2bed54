/*
 * What every chooser dialog shares with the device chooser: the form around
 * its table, the models and filter header on the table, the size and the
 * Escape key in a filter editor.
 */
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "CDeviceSelectionDialog.h"
#include "QTUTIL.h"
#include "UtilFilterHeader.h"

// Puts a caller's table view into a dialog and later answers for it: which row is current and how
// large the dialog wants to be. DEVSEL_BuildForm comes first and returns the two buttons
// unconnected. DEVSEL_AttachModels then stacks view, sort and filter proxy and source model, and
// takes the row height from the font of the window the table now sits in. After that the view's
// indexes are proxy positions, which DEVSEL_CurrentRowId maps back. All state lives in the objects
// passed in.
DEVSEL_FORM DEVSEL_BuildForm(QDialog* pDialog, QTableView* pTable) {
  pDialog->setWindowIcon(QIcon(QStringLiteral(":/Resources/Icons/plug-connect.png")));
  QGridLayout* pGrid = new QGridLayout(pDialog);
  pGrid->setObjectName(QStringLiteral("gridLayout"));
  pGrid->setSpacing(7);
  pGrid->setContentsMargins(7, 2, 7, 9);

  QFrame* pFrame = new QFrame(pDialog);
  pFrame->setObjectName(QStringLiteral("frameTable"));
  pFrame->setFrameShape(QFrame::NoFrame);
  pFrame->setFrameShadow(QFrame::Plain);
  QVBoxLayout* pFrameLayout = new QVBoxLayout(pFrame);
  pFrameLayout->setObjectName(QStringLiteral("verticalLayout_2"));
  pFrameLayout->setSpacing(0);
  pFrameLayout->setContentsMargins(0, 0, 0, 0);
  pTable->setParent(pFrame);
  pTable->setObjectName(QStringLiteral("tableView"));
  pTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  pTable->setContextMenuPolicy(Qt::CustomContextMenu);
  pTable->setAutoFillBackground(true);
  pTable->setFrameShape(QFrame::Box);
  pTable->setTabKeyNavigation(false);
  pTable->setSelectionMode(QAbstractItemView::SingleSelection);
  pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  pTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  pTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  pTable->verticalHeader()->hide();
  pFrameLayout->addWidget(pTable);
  pGrid->addWidget(pFrame, 1, 0);

  QFrame* pLine = new QFrame(pDialog);
  pLine->setObjectName(QStringLiteral("lineButtons"));
  pLine->setFrameShape(QFrame::HLine);
  pLine->setFrameShadow(QFrame::Sunken);
  pGrid->addWidget(pLine, 3, 0);

  QWidget* pButtons = new QWidget(pDialog);
  pButtons->setObjectName(QStringLiteral("widget"));
  QHBoxLayout* pRow = new QHBoxLayout(pButtons);
  pRow->setObjectName(QStringLiteral("horizontalLayout"));
  pRow->setContentsMargins(0, 0, 0, 0);
  pRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  DEVSEL_FORM Form;
  Form.pBtnOK = new QPushButton(QStringLiteral("OK"), pButtons);
  Form.pBtnOK->setObjectName(QStringLiteral("buttonOk"));
  Form.pBtnCancel = new QPushButton(QStringLiteral("Cancel"), pButtons);
  Form.pBtnCancel->setObjectName(QStringLiteral("buttonCancel"));
  // Push buttons in a dialog are auto-default unless told otherwise, so without this Enter typed
  // in a filter editor would press OK.
  for (QPushButton* p : {Form.pBtnOK, Form.pBtnCancel}) {
    p->setDefault(false);
    p->setAutoDefault(false);
    pRow->addWidget(p);
  }
  pGrid->addWidget(pButtons, 4, 0);

  pDialog->setFont(QApplication::font());
  for (QWidget* p : pDialog->findChildren<QWidget*>()) {
    p->setFont(QApplication::font());
  }
  pDialog->setStyleSheet(QStringLiteral("gridline-color: gray;"));
  return Form;
}

UtilFilterHeader* DEVSEL_AttachModels(QTableView* pTable, QAbstractItemModel* pModel, QSortFilterProxyModel* pProxy,
                                      int NumColumns) {
  pProxy->setSourceModel(pModel);
  pTable->setModel(pProxy);
  UtilFilterHeader* pHeader = new UtilFilterHeader(UTILFILTER_FLAG_ALL, Qt::Horizontal, pTable);
  pHeader->SetFilterCount(NumColumns);
  // QSortFilterProxyModel itself has no OnColFilterChanged(); the slot is looked up by name at run
  // time, so the proxy passed in must be of a class that declares it.
  QTUTIL_Connect(pHeader, SIGNAL(SignalFilterChanged()), pProxy, SLOT(OnColFilterChanged()));
  pTable->setHorizontalHeader(pHeader);
  pHeader->setSectionsMovable(true);
  pHeader->setSectionsClickable(true);
  pHeader->setSortIndicatorShown(true);
  // Set before setSortingEnabled, which sorts at once by the indicator: the rows first appear
  // ascending by column 0.
  pHeader->setSortIndicator(0, Qt::AscendingOrder);
  pHeader->setStretchLastSection(true);
  pTable->setSortingEnabled(true);
  int RowHeight = QFontMetrics(pTable->window()->font()).lineSpacing() + 4;
  // The default height is bounded by the minimum, so a style's larger minimum would otherwise win
  // over the line height plus 4 pixels.
  pTable->verticalHeader()->setMinimumSectionSize(1);
  pTable->verticalHeader()->setDefaultSectionSize(RowHeight);
  return pHeader;
}

// In a sorted or filtered table, view row 0 may be source row 7, and the id is then RowIdAt(7).
// Gives -1 without a current row, without a proxy on the view, or when the source is no
// CRowIdModel.
int32_t DEVSEL_CurrentRowId(const QTableView* pTable) {
  QModelIndex Current = pTable->currentIndex();
  const QSortFilterProxyModel* pProxy = qobject_cast<const QSortFilterProxyModel*>(pTable->model());
  if (!Current.isValid() || pProxy == nullptr) {
    return -1;
  }
  const CRowIdModel* pRows = dynamic_cast<const CRowIdModel*>(pProxy->sourceModel());
  return pRows != nullptr ? pRows->RowIdAt(pProxy->mapToSource(Current).row()) : -1;
}

void DEVSEL_ScrollToCurrent(QTableView* pTable) {
  QModelIndex Current = pTable->currentIndex();
  if (Current.isValid()) {
    pTable->scrollTo(Current, QAbstractItemView::PositionAtCenter);
  }
}

// Sums what the widgets need, for 20 rows. With columns of 600 in all, a bar of 17 and a frame of
// 1, the width is 600 + 17 + 2 + 7 + 7 = 633. The two spacings in the height separate the form's
// three filled grid rows. The dialog must already have its layout.
QSize DEVSEL_ChooserSizeHint(const QDialog* pDialog, const QTableView* pTable, const UtilFilterHeader* pHeader,
                             const QPushButton* pBtnOK, int NumColumns) {
  int Width = 0;
  // Sections can be dragged, so the stretched one is the last in visual order, which need not be
  // column NumColumns - 1.
  int Last = pHeader->logicalIndex(pHeader->count() - 1);
  for (int c = 0; c < NumColumns; c++) {
    int w = pTable->columnWidth(c);
    if (c == Last) {  /* stretched: its width is what is left, not what its texts need */
      // The cast reaches the public declaration, as QTableView makes its override protected; the
      // call still runs the table's version.
      w = qMax(static_cast<const QAbstractItemView*>(pTable)->sizeHintForColumn(c), pHeader->sectionSizeHint(c));
    }
    Width += w;
  }
  QScrollBar* pBar = pTable->verticalScrollBar();
  // isVisibleTo also answers before the dialog is on screen, when isVisible would be false.
  int BarWidth = pBar->isVisibleTo(pTable) ? pBar->sizeHint().width() : 0;
  Width += BarWidth > 0 ? BarWidth : 0;
  const QAbstractItemModel* pModel = pTable->model();
  int Row = pModel != nullptr && pModel->rowCount() > 0 ? pTable->rowHeight(0) : pTable->verticalHeader()->defaultSectionSize();
  int Height = pBtnOK->sizeHint().height() + pHeader->sizeHint().height() + 20 * Row;
  /* and the frame and margins around the table, so that the columns fit without scrolling */
  QMargins m = pDialog->layout()->contentsMargins();
  int Frame = 2 * pTable->frameWidth();
  return QSize(Width + Frame + m.left() + m.right(), Height + Frame + m.top() + m.bottom() + 2 * pDialog->layout()->spacing());
}

// The first Escape only moves from a filter editor to the table; a false return leaves the key to
// the caller. Without a focus widget both casts give null and the answer is false.
bool DEVSEL_FilterEscape(QKeyEvent* pEvent, QWidget* pTable) {
  QWidget* pFocus = QApplication::focusWidget();
  bool InFilter = qobject_cast<QLineEdit*>(pFocus) != nullptr || qobject_cast<QComboBox*>(pFocus) != nullptr;
  if (pEvent->key() != Qt::Key_Escape || !InFilter) {
    return false;
  }
  pTable->setFocus(Qt::OtherFocusReason);
  pEvent->accept();
  return true;
}
