/*
 * GUI_WINDOW: placing a program's window in the middle of a screen.
 *
 *   GUI_CenterOnScreenOf(this, centralWidget());   // the screen that shows the widget
 *   GUI_CenterOnScreen(this);                      // the window's own screen
 *
 * One rule serves both: the frame's top-left is the screen rectangle's
 * origin plus half the screen minus half the frame, each half rounded down
 * (GUI_CalcCenterPos, which is free of Qt). The window is moved so that its
 * frame lands there; its size is kept.
 */
#ifndef GUI_WINDOW_H
#define GUI_WINDOW_H

class QWidget;

/* The top-left of a FrameW by FrameH frame centred in the screen rectangle
 * (ScreenX, ScreenY, ScreenW, ScreenH): x = ScreenX + ScreenW / 2 - FrameW / 2,
 * y likewise, each half rounded down (a frame larger than the screen starts
 * left of or above the rectangle). */
void GUI_CalcCenterPos(int FrameW, int FrameH, int ScreenX, int ScreenY, int ScreenW, int ScreenH,
                       int* pX, int* pY);

/* Centres the window's frame on the full geometry of the screen that shows
 * pReference (the screen under its centre, else its window's screen);
 * nothing for a null argument or when no screen shows it. */
void GUI_CenterOnScreenOf(QWidget* pWindow, QWidget* pReference);

/* Centres the window's frame on the available geometry of the screen the
 * window is on; nothing for a null window or when it is on no screen. */
void GUI_CenterOnScreen(QWidget* pWindow);

#endif
