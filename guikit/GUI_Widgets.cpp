/*
 * GUI_Widgets: the status light and the two small widget factories of the
 * status panels. A light's colour lives in its style sheet only.
 */
#include "GUI_WIDGETS.h"

#include <QLabel>
#include <QTextEdit>

#include "QTUTIL.h"

namespace {

const char* const _asStyle[] = {
    "QLabel { background-color: #00D000; }",
    "QLabel { background-color: #F0C000; }",
    "QLabel { background-color: #E00000; }",
};

}  // namespace

const char* GUI_GetStatusLightStyle(int State) {
  return State >= 0 && State < (int)(sizeof(_asStyle) / sizeof(_asStyle[0])) ? _asStyle[State] : nullptr;
}

QLabel* GUI_CreateStatusLight(QWidget* pParent, int State) {
  QLabel* pLight = new QLabel(pParent);
  pLight->setFixedWidth(GUI_STATUS_LIGHT_WIDTH);
  pLight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
  GUI_SetStatusLight(pLight, State);
  return pLight;
}

int GUI_SetStatusLight(QLabel* pLight, int State) {
  const char* sStyle = GUI_GetStatusLightStyle(State);
  if (pLight == nullptr || sStyle == nullptr) {
    return -1;
  }
  QString Style = QString::fromLatin1(sStyle);
  if (pLight->styleSheet() != Style) {  /* a new style sheet polishes the label again: only on a change */
    pLight->setStyleSheet(Style);
  }
  return 0;
}

QLabel* GUI_CreateLabel(QWidget* pParent, const char* sText) {
  QLabel* pLabel = QTUTIL_CreateLabel(pParent, sText);
  pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return pLabel;
}

QTextEdit* GUI_CreateTextEdit(QWidget* pParent, int ReadOnly) {
  QTextEdit* pEdit = new QTextEdit(pParent);
  if (ReadOnly == 1) {
    pEdit->setReadOnly(true);
    QTUTIL_SetTransparentBase(pEdit);
  }
  return pEdit;
}
