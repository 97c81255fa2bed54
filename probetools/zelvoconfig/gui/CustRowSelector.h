/*
 * CustRowSelector: the first cell of a probe row, a check box and a status
 * light side by side. It names its probe by serial number and interface and
 * looks the record up in the display list under the display-set mutex, so
 * a refresh that replaced the list's array never leaves it pointing into
 * freed memory; the check mark lives in the record and follows the probe.
 *
 *   CustRowSelector* p = new CustRowSelector(pTable, &aLists[1], EMULIST_IF_USB, &Rec);
 *   p->SetState(Rec.MissingCount);   // green, amber, red
 */
#ifndef PCFG_CUSTROWSELECTOR_H
#define PCFG_CUSTROWSELECTOR_H

#include <QWidget>

#include "EMULIST.h"

class QCheckBox;
class QLabel;

class CustRowSelector : public QWidget {
  Q_OBJECT
public:
  CustRowSelector(QWidget* pParent, EMU_LIST_SET* pDisplay, uint32_t Interface, const EMU_INFO* pInfo);

  bool IsChecked() const;
  /* Sets the box; the record's checked flag follows through the slot. */
  void SetChecked(bool Checked);
  /* Light by missing count: 0 green, 1 amber, 2 or more red. */
  void SetState(int MissingCount);
  /* Binds the row to another record (its serial number) and takes its
   * checked flag. */
  void SetEmuInfo(const EMU_INFO* pInfo);
  uint32_t SerialNo() const { return m_SerialNo; }
  uint32_t Interface() const { return m_Interface; }

  /* Test accessors. */
  QCheckBox* CheckBox() const { return m_pChkBox; }
  QLabel*    Light() const { return m_pLight; }
  int        LightState() const { return m_State; }

public slots:
  void _Slot_OnChkBox();

private:
  EMU_LIST_SET* m_pDisplay;
  uint32_t      m_Interface;
  uint32_t      m_SerialNo;
  int           m_State;
  QCheckBox*    m_pChkBox;
  QLabel*       m_pLight;
};

/* The display record of a serial number in the list, or null. Call with
 * the display-set mutex held; the pointer is good until it is released. */
EMU_INFO* PCFG_FindRecord(EMU_LIST* pList, uint32_t SerialNo);

#endif
