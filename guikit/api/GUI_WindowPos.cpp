/*
 * GUI_WINDOW: the position of a centred frame (free of Qt, so headless code
 * and the tests reach it without a screen).
 */
#include "GUI_WINDOW.h"

/* Half of v rounded down, also for a negative v. */
static long long _HalfDown(long long v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

static int _ClampToInt(long long v) {
  const long long Max = 0x7FFFFFFF;
  return (int)(v > Max ? Max : (v < -Max - 1 ? -Max - 1 : v));
}

void GUI_CalcCenterPos(int FrameW, int FrameH, int ScreenX, int ScreenY, int ScreenW, int ScreenH,
                       int* pX, int* pY) {
  if (pX != nullptr) {
    *pX = _ClampToInt((long long)ScreenX + _HalfDown(ScreenW) - _HalfDown(FrameW));
  }
  if (pY != nullptr) {
    *pY = _ClampToInt((long long)ScreenY + _HalfDown(ScreenH) - _HalfDown(FrameH));
  }
}
