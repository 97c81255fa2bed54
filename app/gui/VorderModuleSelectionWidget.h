/*
 * VorderModuleSelectionWidget: the selection of a gang programmer's
 * modules that receive the configuration and data files (a checkable
 * group box titled "Vorder module selection"): one check box per module in
 * columns of a given height, "All", "None" and "Invert" below them and an
 * "Info" button. The group box's own check state is the selection-on flag;
 * the settings dialog that places it sets the boxes and reads them back.
 *
 *   VorderModuleSelectionWidget* p = new VorderModuleSelectionWidget(this, 24, 8);
 *   p->SetSelection(aSel);  ...  p->GetSelection(aSel);
 */
#ifndef VORDERMODULESELECTIONWIDGET_H
#define VORDERMODULESELECTIONWIDGET_H

#include <stdint.h>

#include <QGroupBox>

class QCheckBox;
class QPushButton;

#define VORDER_SEL_ALL    0  /* _SlotOnSelectBtn: check every module */
#define VORDER_SEL_NONE   1  /* uncheck every module */
#define VORDER_SEL_INVERT 2  /* invert each module */

class VorderModuleSelectionWidget : public QGroupBox {
  Q_OBJECT
public:
  /* NumRowsPerCol 0 puts every module into one column. */
  VorderModuleSelectionWidget(QWidget* pParent, uint32_t NumModules, uint32_t NumRowsPerCol);
  ~VorderModuleSelectionWidget() override;

  uint32_t GetNumModules(void) const { return m_NumModules; }
  /* One byte per module into pSel (GetNumModules() bytes): 1 checked, 0 not. */
  void GetSelection(uint8_t* pSel) const;
  /* Checks each module whose byte in pSel is not 0 and unchecks the others. */
  void SetSelection(const uint8_t* pSel);

  /* Test accessors. */
  QCheckBox*   GetModuleBox(uint32_t i) const { return i < m_NumModules ? m_papBox[i] : nullptr; }
  QPushButton* GetInfoButton(void) const { return m_pBtnInfo; }

signals:
  void SignalSelectionUpdate(void);

private slots:
  void _SlotOnBtnModuleInfo(void);
  void _SlotOnSelectBtn(int Action);

private:
  uint32_t     m_NumModules;
  QCheckBox**  m_papBox;  /* m_NumModules boxes (Qt children; the array is ours) */
  QPushButton* m_pBtnInfo;
};

#endif
