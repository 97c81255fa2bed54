/*
 * SHOTS: the screenshot program's frame. A group is a list of shots; each
 * shot builds a widget with fixture data and hands back its picture and
 * the size that picture must have.
 */
#ifndef SHOTS_H
#define SHOTS_H

#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>
#include <QString>

class QWidget;

struct SHOT {
  std::string Name;   /* file name part: NN-<Name>.png */
  std::string Check;  /* what a reviewer looks for */
  /* Takes the picture; false (with *pError) when it could not be taken. */
  std::function<bool(QImage* pImage, QSize* pExpected, std::string* pError)> Take;
};

std::vector<SHOT> SHOTS_KitGroup(void);
std::vector<SHOT> SHOTS_HexeditGroup(void);
std::vector<SHOT> SHOTS_TextViewGroup(void);

/* The widget's picture with a strip above it that shows its window title
 * (the X server of the screenshots runs no window manager, so windows have
 * no title bars of their own); *pExpected gets the composed size. */
QImage SHOTS_WithTitle(QWidget* pWindow, const QImage& Picture, QSize* pExpected);
/* Shows the window, grabs it after settling and adds the title strip. */
bool SHOTS_ShowAndGrab(QWidget* pWidget, QImage* pImage, QSize* pExpected);

#endif
