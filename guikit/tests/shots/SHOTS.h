/*
 * SHOTS: the screenshot program's frame. A group is a list of shots; each
 * shot builds a widget with fixture data and hands back its picture.
 */
#ifndef SHOTS_H
#define SHOTS_H

#include <functional>
#include <string>
#include <vector>

#include <QImage>

struct SHOT {
  std::string Name;   /* file name part: NN-<Name>.png */
  std::string Check;  /* what a reviewer looks for */
  std::function<bool(QImage* pImage, QSize* pExpected)> Take;  /* false: could not be taken */
};

std::vector<SHOT> SHOTS_KitGroup(void);

#endif
