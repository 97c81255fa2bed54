/*
 * EditValueDialog: a small modal dialog that asks for a list of 32-bit
 * numbers, each with a label: hex fields ("0x" in front) or decimal fields
 * with a range. The caller's variables are written only on OK.
 *
 *   EditValueDialog* p = new EditValueDialog(this, "Fill", aItem, 2);
 *   int r = p->exec(); delete p;   // QDialog::Accepted: values written
 *
 * A decimal item whose range fits a signed 32-bit int is a spin box;
 * otherwise it is a decimal line edit whose value is clamped into the
 * range on OK.
 */
#ifndef EDITVALUEDIALOG_H
#define EDITVALUEDIALOG_H

#include <vector>

#include <QDialog>

#include "EDITVALUE.h"

class EditValueDialog : public QDialog {
  Q_OBJECT
public:
  EditValueDialog(QWidget* pParent, const char* sTitle, EDITVALUE_ITEM* paItem, int NumItems);

  QWidget* GetValueWidget(int i) const { return m_apWidget[(size_t)i]; }  /* test accessor */

private slots:
  void _SlotOnBtnOK(void);
  void _SlotOnHexEdit(void);

private:
  EDITVALUE_ITEM*       m_paItem;
  int                   m_NumItems;
  std::vector<QWidget*> m_apWidget;  /* one value widget per item */
};

#endif
