/*
 * DIALOG_CustMsgBox: the message box of every GUI program: icon, text with
 * clickable web links, up to two buttons, an optional check box and an
 * optional count-down after which it closes by itself. Driven by one
 * CUSTMSGBOX_PARA, whose outputs are written when the box closes; the box
 * deletes itself then (WA_DeleteOnClose).
 *
 *   DIALOG_CustMsgBox* p = new DIALOG_CustMsgBox(this, &Para);
 *   p->exec();   // then read Para.Result, Para.Cancelled, Para.CheckStateOut
 */
#ifndef DIALOG_CUSTMSGBOX_H
#define DIALOG_CUSTMSGBOX_H

#include <QDialog>

#include "CUSTMSGBOX.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

#define CUSTMSGBOX_HTML_SIZE   32768  /* buffer of the converted text */
#define CUSTMSGBOX_TITLE_SIZE  256    /* titles, NUL included */
#define CUSTMSGBOX_COPY_SIZE   2048   /* Ctrl+C text, NUL included */
#define CUSTMSGBOX_TICK_MS     10     /* count-down tick */

class DIALOG_CustMsgBox : public QDialog {
  Q_OBJECT
public:
  DIALOG_CustMsgBox(QWidget* pParent, CUSTMSGBOX_PARA* pPara);
  ~DIALOG_CustMsgBox() override;

  /* Test accessors. */
  QTimer*      GetTimer(void) const { return m_pTimer; }
  QLabel*      GetTextLabel(void) const { return m_pLabel; }
  QLabel*      GetIconLabel(void) const { return m_pIcon; }
  QCheckBox*   GetCheckBox(void) const { return m_pCheckBox; }
  QPushButton* GetButton(int i) const { return i == 0 ? m_pBtn0 : m_pBtn1; }

public slots:
  void reject() override;

private slots:
  void _SlotOnBtn0(void);
  void _SlotOnBtn1(void);
  void _SlotOnTimer(void);
  void _SlotOnCopy(void);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  void _CloseSelf(void);
  void _SetTitle(const char* sTitle);

  CUSTMSGBOX_PARA* m_pPara;
  QCheckBox*       m_pCheckBox;
  QPushButton*     m_pBtn0;
  QPushButton*     m_pBtn1;
  QLabel*          m_pLabel;
  QLabel*          m_pIcon;
  QTimer*          m_pTimer;
  char*            m_pHtml;
  bool             m_SelfClose;  /* the box closes itself (button, Escape, count-down) */
  bool             m_Closed;     /* the outputs are collected */
};

#endif
