/*
 * Restoring the window's stored rectangle onto one of the screens that are
 * there now (a screen may have gone, or shrunk, since it was stored).
 */
#include "QVIEW_GEOMETRY.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int GUI_CalcRestoredRect(const QRect& Stored, const QRect& Area, const QSize& CurSize, QRect* pResult) {
  if (Area.contains(Stored)) {
    *pResult = Stored;
    return 1;
  }
  const QRect Common = Stored.intersected(Area);
  QRect r = Stored;
  r.moveTopLeft(Common.isEmpty() ? Area.topLeft() : Common.topLeft());
  if (!Area.contains(r)) {
    r = QRect(r.topLeft(), CurSize);
  }
  *pResult = r;
  return 0;
}

int GUI_RestoreGeometry(QWidget* pWindow, const QRect& Stored, int iScreen) {
  if (pWindow == nullptr) {
    return -1;
  }
  const QList<QScreen*> aScreen = QGuiApplication::screens();
  QScreen* pScreen = (iScreen >= 0 && iScreen < aScreen.size()) ? aScreen[iScreen] : QGuiApplication::primaryScreen();
  if (pScreen == nullptr) {
    return -1;
  }
  QRect r;
  const int Inside = GUI_CalcRestoredRect(Stored, pScreen->availableGeometry(), pWindow->size(), &r);
  pWindow->resize(r.size());
  pWindow->move(r.topLeft());
  return Inside;
}
