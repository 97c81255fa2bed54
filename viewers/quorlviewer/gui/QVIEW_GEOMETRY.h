/*
 * QVIEW_GEOMETRY: putting the viewer's window back where it was closed.
 *
 *   GUI_RestoreGeometry(this, QRect(x, y, w, h), iScreen);
 *
 * The stored screen number picks the screen (a negative number, or one not
 * below the number of screens, means the primary screen); its available
 * area is what the window must fit in.
 */
#ifndef QVIEW_GEOMETRY_H
#define QVIEW_GEOMETRY_H

#include <QRect>
#include <QSize>

class QWidget;

/* Where a window of CurSize, stored at Stored, goes on a screen whose
 * available area is Area: Stored itself when it lies wholly inside (1);
 * else Stored moved to the corner of its intersection with Area (the
 * area's corner when they do not meet), with the current size instead
 * when it still does not fit (0). */
int GUI_CalcRestoredRect(const QRect& Stored, const QRect& Area, const QSize& CurSize, QRect* pResult);

/* Moves and resizes pWindow by GUI_CalcRestoredRect on the chosen screen.
 * 1 when the stored rectangle was inside, 0 when it was moved into the
 * area, -1 without a window or a screen. */
int GUI_RestoreGeometry(QWidget* pWindow, const QRect& Stored, int iScreen);

#endif
