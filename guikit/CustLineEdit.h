/*
 * CustLineEdit: the kit's line edit. On Windows 10 (read once from the OS
 * version by the first instance) a disabled field gets a flat look of its
 * own; elsewhere it behaves as a plain QLineEdit.
 */
#ifndef CUSTLINEEDIT_H
#define CUSTLINEEDIT_H

#include <QLineEdit>

#define CUSTLINEEDIT_DISABLED_STYLE                                                  \
  "QLineEdit{border: 1px solid #CCCCCC; background-color: transparent;} "            \
  "QLineEdit:hover{border: 1px solid #CCCCCC; background-color: transparent;}"

class CustLineEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit CustLineEdit(QWidget* pParent = nullptr);

protected:
  void changeEvent(QEvent* pEvent) override;
};

#endif
