/*
 * CustTableWidget: the list editor of the GUI programs. A read-only table
 * with one row per element of a list that the owner keeps, a button row
 * (add, insert, delete, edit, move up, move down), two optional info labels
 * left of the table, a context menu and the shortcuts Ctrl+C, Ctrl+V and
 * Del. It holds no list data: every request reaches the owner as
 * SignalAction(row, action); the owner changes its list and refills the
 * table through the row and cell operations.
 *
 *   static const QTUTIL_COLUMN _aCol[] = {{"#", Qt::AlignCenter}, {"Name", Qt::AlignLeft}};
 *   CustTableWidget* p = new CustTableWidget(this, _aCol, 2);
 *   QTUTIL_Connect(p, SIGNAL(SignalAction(int,int)), this, SLOT(_SlotOnTbl(int,int)));
 *
 * Every key that reaches the widget's keyPressEvent is consumed (Escape
 * too: a dialog around the table stays open). GUI thread only.
 */
#ifndef CUSTTABLEWIDGET_H
#define CUSTTABLEWIDGET_H

#include <QWidget>

#include "QTUTIL.h"

class QLabel;
class QPushButton;
class QTableWidget;

#define CUSTTBL_ACTION_ADD       0  /* " + ", menu "&Add" */
#define CUSTTBL_ACTION_INSERT    1  /* "&Insert" */
#define CUSTTBL_ACTION_DELETE    2  /* " x ", menu "De&lete", Del */
#define CUSTTBL_ACTION_EDIT      3  /* "&Edit", Return, double-click */
#define CUSTTBL_ACTION_MOVE_UP   4
#define CUSTTBL_ACTION_MOVE_DOWN 5
#define CUSTTBL_ACTION_COPY      6  /* Ctrl+C */
#define CUSTTBL_ACTION_PASTE     7  /* Ctrl+V */

class CustTableWidget : public QWidget {
  Q_OBJECT
public:
  CustTableWidget(QWidget* pParent, const QTUTIL_COLUMN* paColumn, int NumColumns);

  void ClearRows(void);
  void SetRowCount(int Count);
  int  GetCurrentRow(void) const;  /* -1 when none */
  /* A new item with the text in the cell; then the columns fit their
   * contents (between BeginBatch and EndBatch: once, at EndBatch). */
  void SetItemText(int Row, int Column, const char* sText);
  /* Around the refill of many cells, so that the columns are fitted once. */
  void BeginBatch(void) { m_Batch++; }
  void EndBatch(void);
  /* Negative: nothing; past the end: the last row; an empty table: nothing. */
  void SelectRow(int Row);
  /* Each text that is not null goes into its label, which is shown. */
  void SetInfoTexts(const char* sFirst, const char* sSecond);

  QTableWidget* GetTable(void) const { return m_pTable; }  /* for tests and layouts */
  QPushButton*  GetButton(int Action) const;                /* CUSTTBL_ACTION_ADD .. MOVE_DOWN, else null */
  QLabel*       GetInfoLabel(int i) const { return i == 0 ? m_pInfo0 : (i == 1 ? m_pInfo1 : nullptr); }

signals:
  void SignalAction(int Index, int Action);
  void SignalSelection(int Index);

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;

private slots:
  void _SlotOnBtn(int BtnAction);
  void _SlotOnTblMenu(QPoint Pos);
  void _SlotOnTblSelection();
  void _SlotOnTblDoubleClick(int Row, int Col);
  void _SlotOnCopyItem();
  void _SlotOnPasteItem();
  void _SlotOnDeleteItem();

private:
  QPushButton*  m_pBtnAdd;
  QPushButton*  m_pBtnInsert;
  QPushButton*  m_pBtnDelete;
  QPushButton*  m_pBtnEdit;
  QPushButton*  m_pBtnUp;
  QPushButton*  m_pBtnDown;
  QFrame*       m_pSeparator;
  QLabel*       m_pInfo0;
  QLabel*       m_pInfo1;
  QTableWidget* m_pTable;
  int           m_NumColumns;
  int           m_Batch;  /* open BeginBatch calls */
};

#endif
