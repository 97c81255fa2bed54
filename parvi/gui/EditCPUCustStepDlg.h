/*
 * EditCPUCustStepDlg: edits one init or exit step against the step action
 * table: the action, its two parameters (each a hexadecimal field, a
 * decimal spin box or field, or a list of register names or JTAG
 * instructions, as the action's descriptor says) and the comment.
 *
 *   PROJ_STEP Step = aSteps[i];
 *   EditCPUCustStepDlg* p = new EditCPUCustStepDlg(this, "Edit custom CPU step", &Step);
 *   if (p->exec() == QDialog::Accepted) { aSteps[i] = Step; }  delete p;
 *
 * OK writes the record; a parameter that the chosen action does not use
 * keeps its stored value, so OK on an unchanged step changes nothing. A
 * stored action outside the table is shown as no action and kept unless
 * the user picks one. GUI thread only.
 */
#ifndef EDITCPUCUSTSTEPDLG_H
#define EDITCPUCUSTSTEPDLG_H

#include <stdint.h>

#include <QDialog>

#include "INITSTEP.h"
#include "PROJ.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class CustComboBox;

/* How a parameter is entered. */
#define STEPDLG_PARAM_UNUSED  0  /* the action does not use it */
#define STEPDLG_PARAM_LIST    1  /* a register name or a JTAG instruction */
#define STEPDLG_PARAM_HEX     2  /* hexadecimal field */
#define STEPDLG_PARAM_SPIN    3  /* decimal spin box, range in Min..Max */
#define STEPDLG_PARAM_DECIMAL 4  /* decimal field: a maximum beyond what a spin box holds */

typedef struct STEPDLG_PARAM_KIND {
  int     Kind;  /* STEPDLG_PARAM_* */
  int32_t Min;   /* the spin box's range: [max(min, 0), min(max, 0x7FFFFFFF)] */
  int32_t Max;
} STEPDLG_PARAM_KIND;

class EditCPUCustStepDlg : public QDialog {
  Q_OBJECT
public:
  EditCPUCustStepDlg(QWidget* pParent, const char* sTitle, PROJ_STEP* pStep);

  /* How the descriptor's parameter is entered (null: unused). */
  static STEPDLG_PARAM_KIND ParamKind(const INITSTEP_PARA* pPara);

  /* For tests. */
  CustComboBox* GetActionBox(void) const { return m_pAction; }
  QLineEdit*    GetHexField(int i) const { return m_aPara[i & 1].pHex; }
  QSpinBox*     GetSpinBox(int i) const { return m_aPara[i & 1].pSpin; }
  QLineEdit*    GetDecimalField(int i) const { return m_aPara[i & 1].pDecimal; }
  QComboBox*    GetList(int i) const { return m_aPara[i & 1].pList; }
  QLineEdit*    GetCommentField(void) const { return m_pComment; }
  int           GetParamKind(int i) const { return m_aPara[i & 1].Kind.Kind; }

private slots:
  void _SlotOnComBox();
  void _SlotOnLEditPara();
  void _SlotOnBtnOK();

private:
  struct PARAM {
    QLabel*    pName;
    QLabel*    pUnit;
    QLineEdit* pHex;
    QSpinBox*  pSpin;
    QLineEdit* pDecimal;  /* made when the action needs it */
    QComboBox* pList;
    STEPDLG_PARAM_KIND Kind;
    const INITSTEP_PARA* pDesc;
    int Column;
  };
  void     _BuildParam(int i, int Column);
  void     _ShowParam(int i, const INITSTEP_PARA* pPara);
  void     _SetParamValue(int i, uint32_t Value);
  uint32_t _ParamValue(int i, uint32_t Stored) const;

  PROJ_STEP*    m_pStep;
  CustComboBox* m_pAction;
  QLineEdit*    m_pComment;
  PARAM         m_aPara[2];
};

#endif
