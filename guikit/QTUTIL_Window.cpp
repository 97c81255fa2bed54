/*
 * QTUTIL: window-flag, palette and field helpers. The window-flag helpers
 * change one bit and apply the flags again; setWindowFlags hides a visible
 * widget, so the kit's dialogs call them before they show themselves.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include "QTUTIL.h"
#include "UTIL.h"

static void _SetWindowFlag(QWidget* pWidget, Qt::WindowType Flag, bool On) {
  if (pWidget == nullptr) {
    return;
  }
  Qt::WindowFlags Flags = pWidget->windowFlags();
  Flags.setFlag(Flag, On);
  pWidget->setWindowFlags(Flags);
}

void QTUTIL_SetStayOnTop(QWidget* pWidget, int OnOff) {
  _SetWindowFlag(pWidget, Qt::WindowStaysOnTopHint, OnOff != 0);
}

void QTUTIL_RemoveHelpButton(QWidget* pWidget) {
  _SetWindowFlag(pWidget, Qt::WindowContextHelpButtonHint, false);
}

void QTUTIL_InheritPalette(QWidget* pWidget) {
  if (pWidget == nullptr) {
    return;
  }
  QWidget* pParent = pWidget->parentWidget();
  pWidget->setPalette(pParent ? pParent->palette() : QApplication::palette());
}

void QTUTIL_SetTransparentBase(QWidget* pWidget) {
  if (pWidget == nullptr) {
    return;
  }
  QPalette Palette = pWidget->palette();
  for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    Palette.setBrush(Group, QPalette::Base, QBrush(Qt::transparent));
  }
  pWidget->setPalette(Palette);
}

int QTUTIL_GetLineEditValue(QLineEdit* pEdit, uint32_t* pValue) {
  QByteArray Text = pEdit->text().left(15).toLatin1();
  if (Text.isEmpty()) {
    pEdit->setText(QStringLiteral("0"));
    return -1;
  }
  const char* s = Text.constData();
  int32_t v = 0;
  if (UTIL_ParseHex(&s, &v) < 0) {
    v = 0;
  }
  if (pValue != nullptr) {
    *pValue = (uint32_t)v;
  }
  return 0;
}
