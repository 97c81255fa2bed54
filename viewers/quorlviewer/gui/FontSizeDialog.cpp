/*
 * The font-size dialog: a label, the combo box of sizes, OK and Cancel.
 */
#include "FontSizeDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QTUTIL.h"
#include "QVIEW.h"

namespace {
// These sizes fill the combo box in this order. Each row also carries its size as item data, so
// _OnOK reads a number back instead of parsing the label.
const int _aSize[] = {8, 10, 12, 14, 16, 18, 20};
}

FontSizeDialog::FontSizeDialog(QWidget* pParent, int* pSize) : QDialog(pParent), _pSize(pSize) {
  setWindowTitle(QString::asprintf("%s Font size", QVIEW_GetProgramTitle()));
  QTUTIL_RemoveHelpButton(this);
  _pCombo = new QComboBox;
  for (int Size : _aSize) {
    _pCombo->addItem(QString::number(Size), Size);
    // A *pSize that is not in the list, say 11, matches no row. The box then stays on its first
    // entry, and OK stores 8.
    if (pSize != nullptr && *pSize == Size) {
      _pCombo->setCurrentIndex(_pCombo->count() - 1);
    }
  }
  auto* pRow = new QHBoxLayout;
  pRow->addWidget(new QLabel("Select font size:"));
  pRow->addWidget(_pCombo);
  auto* pOK = new QPushButton("&O.K.");
  auto* pCancel = new QPushButton("&Cancel");
  auto* pButtons = new QHBoxLayout;
  pButtons->addWidget(pOK);
  pButtons->addWidget(pCancel);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->addLayout(pRow);
  pLayout->addLayout(pButtons);
  pOK->setDefault(true);
  connect(pOK, &QPushButton::clicked, this, &FontSizeDialog::_OnOK);
  connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedHeight(sizeHint().height());
}

void FontSizeDialog::_OnOK() {
  // The size is stored before accept() ends exec(), so the caller can read it as soon as exec()
  // returns. Cancel never gets here and leaves *pSize alone.
  if (_pSize != nullptr && _pCombo->currentIndex() >= 0) {
    *_pSize = _pCombo->currentData().toInt();
  }
  accept();
}

// Closing by the frame hides the dialog with its result still Rejected.
void FontSizeDialog::closeEvent(QCloseEvent* pEvent) { pEvent->accept(); }
