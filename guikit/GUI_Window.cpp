/*
 * GUI_WINDOW: centring a window on a screen. The frame geometry gives the
 * size with the frame; move() places a window's frame, so the inner size
 * stays as it is.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "GUI_WINDOW.h"

/* The screen that shows the widget: the one under its centre, else the
 * screen of its window's native handle; null when there is none. */
static QScreen* _ScreenOf(QWidget* pWidget) {
  QPoint   Centre = pWidget->mapToGlobal(pWidget->rect().center());
  QScreen* pScreen = QGuiApplication::screenAt(Centre);
  if (pScreen == nullptr) {
    QWidget* pWindow = pWidget->window();
    if (pWindow != nullptr && pWindow->windowHandle() != nullptr) {
      pScreen = pWindow->windowHandle()->screen();
    }
  }
  return pScreen;
}

static void _CenterIn(QWidget* pWindow, const QRect& Area) {
  QRect Frame = pWindow->frameGeometry();
  int   x;
  int   y;
  GUI_CalcCenterPos(Frame.width(), Frame.height(), Area.x(), Area.y(), Area.width(), Area.height(), &x, &y);
  pWindow->move(x, y);
}

void GUI_CenterOnScreenOf(QWidget* pWindow, QWidget* pReference) {
  if (pWindow == nullptr || pReference == nullptr) {
    return;
  }
  QScreen* pScreen = _ScreenOf(pReference);
  if (pScreen != nullptr) {
    _CenterIn(pWindow, pScreen->geometry());
  }
}

void GUI_CenterOnScreen(QWidget* pWindow) {
  if (pWindow == nullptr) {
    return;
  }
  QScreen* pScreen = _ScreenOf(pWindow);
  if (pScreen != nullptr) {
    _CenterIn(pWindow, pScreen->availableGeometry());
  }
}
