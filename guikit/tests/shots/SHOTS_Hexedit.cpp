/*
 * SHOTS: the "hexedit" group: data windows with 1-, 2- and 4-byte items,
 * and the data-window area with docked, tabbed and floating docks, each
 * built with a small fixture image (SHOTS_HexImage, which the "hexcmd"
 * group uses too).
 */
#include <string.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "CHexEditor.h"
#include "CustDockWidget.h"
#include "CustScrollBar.h"
#include "DataWindowArea.h"
#include "GUITEST.h"
#include "HEXEDIT.h"
#include "SHOTS.h"

/* Text and counting bytes at Base, a gap of 0x40 bytes after 0xC0 of them,
 * then 0x40 bytes more. Owned by the shot's window (freed on its end). */
MEMAREA* SHOTS_HexImage(uint64_t Base) {
  // sizeof counts the closing zero, so the - 1 keeps it out of the data. The text has 44
  // characters and starts again at byte 44 (0x2C); the 0x40 text bytes are one full pass and 20
  // characters more.
  static const char sText[] = "Zelvo data window: bytes, characters, gaps. ";
  uint8_t ab[0xC0];
  for (int i = 0; i < (int)sizeof(ab); i++) {
    // From 0x40 on, the value is i * 5 cut to 8 bits: byte 0x62 is 98 * 5 = 490 = 0x1EA, stored as
    // 0xEA.
    ab[i] = i < 0x40 ? (uint8_t)sText[i % (sizeof(sText) - 1)] : (uint8_t)(i * 5);
  }
  MEMAREA* pImg = MEMAREA_Create();
  MEMAREA_AddData(pImg, Base, sizeof(ab), ab);
  // The first block ends at Base + 0xBF and this one starts at Base + 0x100, which leaves the gap.
  // It repeats the bytes 0x40 to 0x7F of the array, well inside its 0xC0.
  MEMAREA_AddData(pImg, Base + 0x100, 0x40, ab + 0x40);
  // Adding data may count as a change. With the count back at 0, the fixture starts as unchanged
  // data.
  MEMAREA_SetChangeCnt(pImg, 0);
  return pImg;
}

// The destroyed signal comes from the QObject destructor, after the destructors of the derived
// window classes have run, so these can still use the image. Call it once per image: a second
// connection would delete the same image again.
void SHOTS_HexDeleteWithWindow(QObject* pWindow, MEMAREA* pImg) {
  QObject::connect(pWindow, &QObject::destroyed, [pImg] { MEMAREA_Delete(pImg); });
}

/* The text area at Columns x Lines cells, laid out as the resize timer would. */
void SHOTS_HexLayout(CHexEditor* pEdit, int Columns, int Lines) {
  // The width covers the character cells, the frame on both sides and the vertical scroll bar. The
  // height needs the lines and the frame only.
  int Width = Columns * pEdit->GetCharWidth() + 2 * pEdit->GetTextArea()->frameWidth() +
              pEdit->GetScrollBar()->sizeHint().width();
  pEdit->resize(Width, Lines * pEdit->GetLineHeight() + 2 * pEdit->GetTextArea()->frameWidth());
  // The first settle delivers the resize event, the handler then does the layout that the timer
  // would have done later, and the second settle lets the result be painted. Stopping the timer
  // keeps the layout from running a second time in the middle of a shot.
  guitest::settle();
  pEdit->GetResizeTimer()->stop();
  pEdit->OnResizeTimerTimeout();
  guitest::settle();
}

/* A drag over the hex cells from one byte to another. */
static void _Select(CHexEditor* pEdit, int Line1, int Column1, int Line2, int Column2) {
  QWidget* pViewport = pEdit->GetTextArea()->viewport();
  auto At = [pEdit](int Line, int Column) {
    return QPoint(Column * pEdit->GetCharWidth() + pEdit->GetLeftMargin() + 2, Line * pEdit->GetLineHeight() + 4);
  };
  QTest::mousePress(pViewport, Qt::LeftButton, Qt::NoModifier, At(Line1, Column1));
  // A small move near the start comes before the jump to the end, so the window sees a drag under
  // way and not just a press and a release far apart. The release is at the last move's position
  // and does not change the selection.
  QTest::mouseMove(pViewport, At(Line1, Column1) + QPoint(8, 0));
  QTest::mouseMove(pViewport, At(Line2, Column2));
  QTest::mouseRelease(pViewport, Qt::LeftButton, Qt::NoModifier, At(Line2, Column2));
}

// Makes the shot for one item size. std::to_string turns the uint8_t into a number, so size 2
// gives "window-items2" and not a control character. The selection is placed by byte offset, so it
// covers the same bytes at all three sizes although their columns differ.
static SHOT _ItemShot(uint8_t ItemSize) {
  std::string Name = "window-items" + std::to_string(ItemSize);
  std::string Check = std::to_string(ItemSize) + "-byte items from 2000_0000: text bytes in the first four lines, "
                      "a light selection from 2000_0024 to 2000_0049 (whole items), the cursor (highlighted digit and "
                      "character) at its end, byte 2000_0062 in red in both areas, lines 2000_00C0 to 2000_00F0 all "
                      "\"--\" (a gap)";
  return {Name, Check, [ItemSize](QImage* pImage, QSize* pExpected, std::string* pError) {
            MEMAREA* pImg = SHOTS_HexImage(0x20000000);
            CHexEditor* pEdit = new CHexEditor(nullptr);
            SHOTS_HexDeleteWithWindow(pEdit, pImg);
            HEXEDIT_SetMemArea(pEdit, pImg);
            pEdit->SetItemFormat(ItemSize);
            pEdit->show();
            SHOTS_HexLayout(pEdit, 80, 20);
            pEdit->GoToAddress(0x20000000, true, false);
            if (pEdit->GetBytesPerLine() != 16) {
              *pError = "not 16 bytes per line";
              return false;
            }
            HEXEDIT_LINE_LAYOUT L = {16, ItemSize, 0};
            _Select(pEdit, 2, HEXEDIT_GetByteColumn(&L, 4, 0), 4, HEXEDIT_GetByteColumn(&L, 9, 0));
            // The byte at 0x62 holds 0xEA in the fixture, so 0xEE is a real change. It is written
            // after the window has been laid out with the old data, and the update handler is then
            // called directly to find the difference and mark it.
            uint8_t b = 0xEE;
            MEMAREA_WriteData(pImg, 0x20000062, 1, &b);
            pEdit->OnAutoUpdateTimerTimeout();
            return SHOTS_ShowAndGrab(pEdit, pImage, pExpected);
          }};
}

/* An area with three data windows; the first two tabbed together. */
static DataWindowArea* _Area(CustDockWidget** papDock) {
  DataWindowArea* pArea = new DataWindowArea(nullptr, "Drag & Drop data file here");
  pArea->setWindowTitle(QStringLiteral("Data-window area"));
  pArea->resize(900, 640);
  static const char* const asTitle[] = {"app.hex", "readback.bin", "testdata.mot"};
  for (int i = 0; i < 3; i++) {
    // Each window gets an image of its own, 0x1000 apart: 0x08000000, 0x08001000 and 0x08002000.
    // These bases appear in the dock titles, and separate images let each window free its own.
    MEMAREA* pImg = SHOTS_HexImage(0x08000000 + 0x1000 * (uint64_t)i);
    CHexEditor* pEdit = new CHexEditor(pArea);
    SHOTS_HexDeleteWithWindow(pEdit, pImg);
    HEXEDIT_SetMemArea(pEdit, pImg);
    HEXEDIT_SetFilePath(pEdit, asTitle[i]);
    papDock[i] = pArea->AddDataWindow(pEdit, "Memory window");
  }
  pArea->GetHost()->tabifyDockWidget(papDock[0], papDock[1]);
  pArea->show();
  guitest::settle();
  for (int i = 0; i < 3; i++) {
    papDock[i]->GetEditor()->GetResizeTimer()->stop();
    papDock[i]->GetEditor()->OnResizeTimerTimeout();
  }
  // The order 1, 0 leaves the first dock in front of the tab pair. Raising a dock can resize its
  // window again, so the timer is stopped and its handler called once more for each.
  for (int i : {1, 0}) {  /* each tab shown once, so each window has read its data */
    papDock[i]->raise();
    guitest::settle();
    papDock[i]->GetEditor()->GetResizeTimer()->stop();
    papDock[i]->GetEditor()->OnResizeTimerTimeout();
  }
  // This comes after the raising, so that the third dock is the active one in the end and its
  // title the bold one.
  pArea->SetActiveDataWindow(papDock[2]);
  guitest::settle();
  return pArea;
}

std::vector<SHOT> SHOTS_HexeditGroup(void) {
  std::vector<SHOT> aShot;
  for (uint8_t Size : {1, 2, 4}) {
    aShot.push_back(_ItemShot(Size));
  }
  aShot.push_back({"area-docks", "two docks tabbed (tabs \"app.hex @ 08000000\" and \"readback.bin @ 08001000\") "
                                 "above a third dock \"testdata.mot @ 08002000\", whose title alone is bold",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     CustDockWidget* apDock[3];
                     DataWindowArea* pArea = _Area(apDock);
                     return SHOTS_ShowAndGrab(pArea, pImage, pExpected);
                   }});
  aShot.push_back({"area-floating", "every dock floating (outside the picture): the area shows \"Drag & Drop data "
                                    "file here\" in large letters in its middle",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     CustDockWidget* apDock[3];
                     DataWindowArea* pArea = _Area(apDock);
                     for (CustDockWidget* p : apDock) {
                       p->setFloating(true);
                       // Once floating, a dock is a window of its own and move takes screen
                       // coordinates. An x of 1000 is more than the area's width of 900.
                       p->move(1000, 50);
                     }
                     guitest::settle();
                     // The hint appears only when no dock is left inside the area. The settle
                     // before this lets the area handle the three docks' leaving first.
                     if (!pArea->IsHintShown()) {
                       *pError = "the hint is not shown";
                       return false;
                     }
                     return SHOTS_ShowAndGrab(pArea, pImage, pExpected);
                   }});
  return aShot;
}
