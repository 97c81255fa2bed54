/*
 * EditCustStepDlg: edits one custom step of an SPI project (an init, exit
 * or quad-enable step): its action, the two values as the action's
 * descriptors say (a spin box, a hexadecimal field or the byte-stream
 * field of "Write Data") and its comment.
 *
 *   SPI_STEP Step = aSteps[i];
 *   EditCustStepDlg* p = new EditCustStepDlg(this, "Edit custom CPU step", &Step);
 *   if (p->exec() == QDialog::Accepted) { aSteps[i] = Step; }  delete p;
 *
 * OK writes the record; a byte-stream text that does not parse shows its
 * message and keeps the editor open. A step whose action lies beyond the
 * table opens with no current action and its values read-only; OK then
 * keeps the step as it is. GUI thread only.
 */
#ifndef EDITCUSTSTEPDLG_H
#define EDITCUSTSTEPDLG_H

#include <QDialog>

#include "SPI_STEP.h"

class CustComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class EditCustStepDlg : public QDialog {
  Q_OBJECT
public:
  EditCustStepDlg(QWidget* pParent, const char* sTitle, SPI_STEP* pStep);

  /* For tests. */
  CustComboBox* GetActionBox(void) const { return m_pAction; }
  QLineEdit*    GetHexEdit(int i) const { return m_aPara[i & 1].pHex; }
  QLineEdit*    GetByteStreamEdit(int i) const { return m_aPara[i & 1].pBytes; }
  QSpinBox*     GetSpinBox(int i) const { return m_aPara[i & 1].pSpin; }
  QLabel*       GetNameLabel(int i) const { return m_aPara[i & 1].pName; }
  QLabel*       GetUnitLabel(int i) const { return m_aPara[i & 1].pUnit; }
  QLineEdit*    GetCommentEdit(void) const { return m_pComment; }
  int           GetParamKind(int i) const { return m_aPara[i & 1].Kind; }

private slots:
  void _SlotCustStepDlg_OnComBox();
  void _SlotCustStepDlg_OnLEditPara();
  void _SlotCustStepDlg_OnBtnOK();

private:
  struct PARA {
    QLabel*    pName;
    QLabel*    pUnit;
    QLineEdit* pHex;
    QLineEdit* pBytes;
    QSpinBox*  pSpin;
    int        Kind;  /* PROJDLG_PARAM_* of the current action */
  };
  void _ShowValues(void);

  SPI_STEP*     m_pStep;
  CustComboBox* m_pAction;
  QLineEdit*    m_pComment;
  PARA          m_aPara[2];
};

#endif
