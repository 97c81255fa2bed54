/*
 * SHOTS: the frame of the screenshot programs (guikit_shots and the
 * programs' own, such as gdbgui_shots; library shots_frame). A group is a
 * list of shots; each shot builds a widget with fixture data and hands back
 * its picture and the size that picture must have. SHOTS_Main runs one
 * group: every picture is written, read back and checked (decodes, has its
 * size, is not one colour), and index.md says what to look for in each.
 */
#ifndef SHOTS_H
#define SHOTS_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>
#include <QString>

class QObject;
class QWidget;
class CHexEditor;
struct MEMAREA;

struct SHOT {
  std::string Name;   /* file name part: NN-<Name>.png */
  std::string Check;  /* what a reviewer looks for */
  /* Takes the picture; false (with *pError) when it could not be taken. */
  std::function<bool(QImage* pImage, QSize* pExpected, std::string* pError)> Take;
};

struct SHOTS_GROUP {
  const char* sName;                   /* "--only <name>" */
  std::vector<SHOT> (*pfGroup)(void);  /* its shots, in order */
};

/* The program: "--only <group>" (the first by default), "--out <folder>"
 * (default screenshots/<group>); 0, 1 after a failed picture, 2 for a bad
 * command line. Top-level windows are deleted after each shot unless their
 * property SHOTS_KEEP_PROPERTY is true (a window several shots show). */
#define SHOTS_KEEP_PROPERTY "shotsKeep"
int SHOTS_Main(int argc, char** argv, const char* sProgram, const SHOTS_GROUP* paGroup, int NumGroups);

std::vector<SHOT> SHOTS_KitGroup(void);
std::vector<SHOT> SHOTS_HexeditGroup(void);
std::vector<SHOT> SHOTS_TextViewGroup(void);
std::vector<SHOT> SHOTS_HexcmdGroup(void);
std::vector<SHOT> SHOTS_ChoosersGroup(void);

/* The widget's picture with a strip above it that shows its window title
 * (a widget's own picture holds no title bar: the window manager draws
 * that around it); *pExpected gets the composed size. */
QImage SHOTS_WithTitle(QWidget* pWindow, const QImage& Picture, QSize* pExpected);
/* Shows the window, grabs it after settling and adds the title strip. */
bool SHOTS_ShowAndGrab(QWidget* pWidget, QImage* pImage, QSize* pExpected);
/* The picture (with its title strip) of the dialog, or with Popup the
 * popup menu, that Run opens with exec(); it is grabbed, then closed.
 * pScreen, unless null, gets the whole screen once the dialog is on it. */
bool SHOTS_ModalShot(const std::function<void()>& Run, QImage* pImage, QImage* pScreen, QSize* pExpected,
                     std::string* pError, bool Popup = false);

/* Data windows of the shots: an image with text, counting bytes and a gap
 * at Base (freed with the window), and a window's text area laid out at
 * Columns x Lines cells as the resize timer would. */
MEMAREA* SHOTS_HexImage(uint64_t Base);
void     SHOTS_HexDeleteWithWindow(QObject* pWindow, MEMAREA* pImg);
void     SHOTS_HexLayout(CHexEditor* pEdit, int Columns, int Lines);

#endif
