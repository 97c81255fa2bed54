/*
 * CustTableWidget: construction (labels, table, button row, shortcuts), the
 * button states that follow the current row, and the one signal through
 * which every button, menu entry, key and double-click reaches the owner.
 * Buttons and menu entries carry their action code in a lambda.
 */
#include "CustTableWidget.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

CustTableWidget::CustTableWidget(QWidget* pParent, const QTUTIL_COLUMN* paColumn, int NumColumns)
    : QWidget(pParent), m_NumColumns(NumColumns > 0 ? NumColumns : 0), m_Batch(0) {
  QLabel* pSpacer = QTUTIL_CreateLabel(this, nullptr);
  m_pInfo0 = QTUTIL_CreateLabel(this, nullptr);
  m_pInfo1 = QTUTIL_CreateLabel(this, nullptr);
  pSpacer->setFixedWidth(0);
  m_pInfo0->hide();
  m_pInfo1->hide();

  // Uses m_NumColumns, in which a negative count has already become 0.
  m_pTable = QTUTIL_CreateTableWidget(this, paColumn, m_NumColumns, 0);
  m_pTable->setContextMenuPolicy(Qt::CustomContextMenu);
  pSpacer->setFixedHeight(m_pTable->horizontalHeader()->sizeHint().height());  /* first info label level with row 0 */
  QTUTIL_Connect(m_pTable, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(_SlotOnTblMenu(QPoint)));
  QTUTIL_Connect(m_pTable, SIGNAL(itemSelectionChanged()), this, SLOT(_SlotOnTblSelection()));
  QTUTIL_Connect(m_pTable, SIGNAL(cellDoubleClicked(int,int)), this, SLOT(_SlotOnTblDoubleClick(int,int)));

  m_pBtnAdd = QTUTIL_CreateFixedButton(this, " + ", nullptr, nullptr);
  m_pBtnInsert = QTUTIL_CreatePushButton(this, "&Insert", nullptr, nullptr);
  m_pBtnDelete = QTUTIL_CreateFixedButton(this, " x ", nullptr, nullptr);
  m_pBtnEdit = QTUTIL_CreatePushButton(this, "&Edit", nullptr, nullptr);
  m_pBtnUp = QTUTIL_CreatePushButton(this, "Move &Up", nullptr, nullptr);
  m_pBtnDown = QTUTIL_CreatePushButton(this, "Move &Down", nullptr, nullptr);
  // The index in this array is the action code sent to the owner. The order must stay the same as
  // in GetButton and agree with the CUSTTBL_ACTION_* codes the menu uses.
  QPushButton* apButton[] = {m_pBtnAdd, m_pBtnInsert, m_pBtnDelete, m_pBtnEdit, m_pBtnUp, m_pBtnDown};
  for (int Code = 0; Code < 6; Code++) {
    // Code is captured by value because the loop variable is gone by the time a button is
    // released.
    connect(apButton[Code], &QPushButton::released, this, [this, Code] { _SlotOnBtn(Code); });
  }
  for (QPushButton* p : {m_pBtnAdd, m_pBtnDelete}) {
    QFont Font = p->font();
    QTUTIL_SetMonospaceFont(&Font);
    Font.setPointSize(15);
    Font.setWeight(QFont::DemiBold);
    p->setFont(Font);
  }
  m_pBtnDelete->setStyleSheet(QStringLiteral("QPushButton {  color: darkorange;}"));
  m_pBtnAdd->setStyleSheet(QStringLiteral("QPushButton {  font: bold;  font-size: 12;  font-weight: 900;  color: green;}"));

  m_pSeparator = QTUTIL_CreateFrame(this, QFrame::VLine);
  QGridLayout* pRow = new QGridLayout();
  pRow->setAlignment(Qt::AlignLeft);
  pRow->addWidget(m_pBtnAdd, 0, 0);
  pRow->addWidget(m_pBtnInsert, 0, 1);
  pRow->addWidget(m_pBtnDelete, 0, 2);
  pRow->addWidget(m_pBtnEdit, 0, 3);
  pRow->addWidget(m_pSeparator, 0, 4);
  pRow->addWidget(m_pBtnUp, 0, 5);
  pRow->addWidget(m_pBtnDown, 0, 6);
  // The spacer takes up the spare width, which keeps the buttons together at the left.
  pRow->addItem(new QSpacerItem(1, 0, QSizePolicy::Expanding, QSizePolicy::Fixed), 0, 7);

  QGridLayout* pLayout = new QGridLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(pSpacer, 0, 0);
  pLayout->addWidget(m_pInfo0, 1, 0, Qt::AlignTop);
  pLayout->addWidget(m_pInfo1, 2, 0, Qt::AlignBottom);
  // The table spans rows 0 to 2, beside the spacer and both info labels; the button row lies below
  // it in row 3.
  pLayout->addWidget(m_pTable, 0, 1, 3, 1);
  pLayout->addLayout(pRow, 3, 1);

  static const struct {
    const char* sKey;
    const char* sSlot;
  } _aShortcut[] = {{"Ctrl+C", SLOT(_SlotOnCopyItem())}, {"Ctrl+V", SLOT(_SlotOnPasteItem())},
                    {"Del", SLOT(_SlotOnDeleteItem())}};
  for (const auto& s : _aShortcut) {
    QAction* pAction = new QAction(this);
    pAction->setShortcut(QKeySequence(QString::fromLatin1(s.sKey)));
    // The keyboard focus is normally in the table, a child, so the shortcuts must also work there,
    // yet not in the rest of the window.
    pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QTUTIL_Connect(pAction, SIGNAL(triggered()), this, s.sSlot);
    addAction(pAction);
  }
  setFocusPolicy(Qt::ClickFocus);
  // The new table has no current row, so this first call leaves only the add button enabled. No
  // owner can be connected yet to hear the signal it emits.
  _SlotOnTblSelection();
  // Qt does not show a child by itself when it is added to a parent that is already visible.
  show();
}

QPushButton* CustTableWidget::GetButton(int Action) const {
  QPushButton* const apButton[] = {m_pBtnAdd, m_pBtnInsert, m_pBtnDelete, m_pBtnEdit, m_pBtnUp, m_pBtnDown};
  return Action >= 0 && Action < 6 ? apButton[Action] : nullptr;
}

// Removing the rows deletes their items but keeps the column headers.
void CustTableWidget::ClearRows(void) { m_pTable->setRowCount(0); }

void CustTableWidget::SetRowCount(int Count) { m_pTable->setRowCount(Count > 0 ? Count : 0); }

int CustTableWidget::GetCurrentRow(void) const { return m_pTable->currentRow(); }

// The row must exist already, so SetRowCount comes first. The table owns the new item and deletes
// the one it replaces.
void CustTableWidget::SetItemText(int Row, int Column, const char* sText) {
  m_pTable->setItem(Row, Column, new QTableWidgetItem(QString::fromLatin1(sText != nullptr ? sText : "")));
  // Fitting the columns measures their cells, which is slow when repeated for each cell of a large
  // fill. While m_Batch is above 0 it is left to EndBatch.
  if (m_Batch == 0) {
    m_pTable->resizeColumnsToContents();
  }
}

// Batches may be nested: going from 2 to 1 does nothing, going from 1 to 0 fits the columns once.
// A surplus call has no effect.
void CustTableWidget::EndBatch(void) {
  if (m_Batch > 0 && --m_Batch == 0) {
    m_pTable->resizeColumnsToContents();
  }
}

// A row past the end selects the last one. After row 4 of 5 is deleted, SelectRow(4) selects row
// 3, so the selection stays near its old place. A negative row leaves it unchanged.
void CustTableWidget::SelectRow(int Row) {
  int n = m_pTable->rowCount();
  if (Row < 0 || n == 0) {
    return;
  }
  m_pTable->selectRow(Row < n ? Row : n - 1);
}

// A null text leaves its label as it is, while an empty string still shows the label, without
// text.
void CustTableWidget::SetInfoTexts(const char* sFirst, const char* sSecond) {
  if (sFirst != nullptr) {
    m_pInfo0->setText(QString::fromLatin1(sFirst));
    m_pInfo0->show();
  }
  if (sSecond != nullptr) {
    m_pInfo1->setText(QString::fromLatin1(sSecond));
    m_pInfo1->show();
  }
}

void CustTableWidget::keyPressEvent(QKeyEvent* pEvent) {
  int r = GetCurrentRow();
  if (pEvent->key() == Qt::Key_Return && r >= 0) {
    emit SignalAction(r, CUSTTBL_ACTION_EDIT);
  }
  // Accepting stops the key from going on to the parent, where Return could press a dialog's
  // default button.
  pEvent->accept();  /* every key that gets here is consumed */
}

// The row is -1 when none is current, as when adding to an empty table, so the owner must expect
// that value.
void CustTableWidget::_SlotOnBtn(int BtnAction) { emit SignalAction(GetCurrentRow(), BtnAction); }

void CustTableWidget::_SlotOnTblMenu(QPoint Pos) {
  QMenu Menu(this);
  auto Add = [&](const char* sText, int Code) {
    QAction* pAction = Menu.addAction(QString::fromLatin1(sText));
    connect(pAction, &QAction::triggered, this, [this, Code] { _SlotOnBtn(Code); });
  };
  // The position only decides which menu appears. The chosen action is sent with the current row,
  // through _SlotOnBtn.
  if (m_pTable->itemAt(Pos) != nullptr) {
    Add("&Edit", CUSTTBL_ACTION_EDIT);
    Menu.addSeparator();
    Add("&Add", CUSTTBL_ACTION_ADD);
    Add("&Insert", CUSTTBL_ACTION_INSERT);
    Add("De&lete", CUSTTBL_ACTION_DELETE);
    Menu.addSeparator();
    Add("Move &up", CUSTTBL_ACTION_MOVE_UP);
    Add("Move &down", CUSTTBL_ACTION_MOVE_DOWN);
  } else {
    Add("&Add", CUSTTBL_ACTION_ADD);
  }
  // Pos is relative to the table's viewport, which lies below the header, so it must be mapped
  // from there. exec returns only after the menu has closed, so the local Menu outlives its
  // actions.
  Menu.exec(m_pTable->viewport()->mapToGlobal(Pos));
}

// With 3 rows, row 0 can only move down and row 2 only up; a single row can do neither. The signal
// goes out last, when the buttons already match the row.
void CustTableWidget::_SlotOnTblSelection() {
  int r = GetCurrentRow();
  m_pBtnAdd->setEnabled(true);
  m_pBtnInsert->setEnabled(r >= 0);
  m_pBtnDelete->setEnabled(r >= 0);
  m_pBtnEdit->setEnabled(r >= 0);
  m_pBtnUp->setEnabled(r > 0);
  m_pBtnDown->setEnabled(r >= 0 && r != m_pTable->rowCount() - 1);
  emit SignalSelection(r);
}

void CustTableWidget::_SlotOnTblDoubleClick(int Row, int Col) {
  (void)Col;
  // Sends the row that was clicked instead of asking for the current one.
  emit SignalAction(Row, CUSTTBL_ACTION_EDIT);
}

void CustTableWidget::_SlotOnCopyItem() {
  int r = GetCurrentRow();
  if (r >= 0) {
    emit SignalAction(r, CUSTTBL_ACTION_COPY);
  }
}

// No row check here, unlike copy and delete: pasting also makes sense in an empty table, and the
// owner then gets -1.
void CustTableWidget::_SlotOnPasteItem() { emit SignalAction(GetCurrentRow(), CUSTTBL_ACTION_PASTE); }

void CustTableWidget::_SlotOnDeleteItem() {
  int r = GetCurrentRow();
  // The shortcut still fires while the delete button is disabled, so the row is checked again.
  if (r >= 0) {
    emit SignalAction(r, CUSTTBL_ACTION_DELETE);
  }
}
