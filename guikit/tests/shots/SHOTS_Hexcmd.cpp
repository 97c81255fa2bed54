/*
 * SHOTS: the "hexcmd" group: the commands of a data window. Its tool bar
 * with the icons, the overlay editor over a 4-byte item, the range dialog
 * in its three modes, the context menu, and the Go To and Periodic
 * Refresh dialogs, each on a small fixture image.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "CEditOverlay.h"
#include "CHexEditor.h"
#include "CMemDialog.h"
#include "GUITEST.h"
#include "HEXEDIT.h"
#include "QTUTIL.h"
#include "SHOTS.h"

/* A data window on the fixture image at 0x20000000, wide enough for the
 * whole tool bar (no chevron), 12 lines. */
static CHexEditor* _Window(void) {
  // The image is made first, because the window shows its bytes and must not outlive it.
  // SHOTS_HexDeleteWithWindow ties the image to the window's end, so callers get back only the
  // window and must not delete the image themselves.
  MEMAREA* pImg = SHOTS_HexImage(0x20000000);
  CHexEditor* pEdit = new CHexEditor(nullptr);
  SHOTS_HexDeleteWithWindow(pEdit, pImg);
  HEXEDIT_SetMemArea(pEdit, pImg);
  pEdit->show();
  SHOTS_HexLayout(pEdit, 80, 12);
  // The tool bar may need more room than 80 hex columns give. The window only grows here and never
  // shrinks: with a size hint of 700 pixels, Wide is 708, so a 650 pixel window becomes 708 wide
  // while an 800 pixel one is left alone. The height stays as the 12 lines set it.
  int Wide = pEdit->GetToolBar()->sizeHint().width() + 8;
  if (pEdit->width() < Wide) {
    pEdit->resize(Wide, pEdit->height());
    guitest::settle();
    // The resize timer would lay the window out some time later. Stopping it and calling its
    // handler directly does the layout now, once, so the picture does not depend on how fast the
    // machine is.
    pEdit->GetResizeTimer()->stop();
    pEdit->OnResizeTimerTimeout();
  }
  pEdit->GoToAddress(0x20000000, true, false);
  guitest::settle();
  return pEdit;
}

/* The screen position of a byte's high digit in the hex area. */
static QPoint _At(CHexEditor* pEdit, int Line, uint32_t Offset) {
  // The layout is read from the window at the time of the call, so SetItemFormat must come before
  // _At. Offset counts bytes within the line, not from the start of the image. The 2 extra pixels
  // and the half line height move the point off the cell's edges, so that rounding cannot put it
  // in a neighbour.
  HEXEDIT_LINE_LAYOUT L = {pEdit->GetBytesPerLine(), pEdit->GetItemSize(), pEdit->GetByteOrder()};
  return QPoint(HEXEDIT_GetByteColumn(&L, Offset, 0) * pEdit->GetCharWidth() + pEdit->GetLeftMargin() + 2,
                Line * pEdit->GetLineHeight() + pEdit->GetLineHeight() / 2);
}

/* The file dialogs answer with one name, without a dialog. */
static QString _sChosen;
// All arguments are ignored, and the answer comes from _sChosen, which therefore has to be set
// before the button is clicked.
static QString _ChooseFile(int, QWidget*, const QString&, const QString&, const QString&, QString*,
                           QFileDialog::Options) {
  return _sChosen;
}

// Makes the shot for one mode of the range dialog. The lambda copies Mode, since it runs after
// this function has returned; the window, the dialog and the file are created only then. Load
// takes its size from a real file, while save and fill get a size of 0x100 directly, which puts
// the end address at 0x20000040 + 0x100 - 1 = 0x2000013F.
static SHOT _RangeShot(int Mode, const char* sName, const char* sCheck) {
  return {sName, sCheck, [Mode](QImage* pImage, QSize* pExpected, std::string* pError) {
            CHexEditor* pEdit = _Window();
            CMemDialog* pDialog = new CMemDialog(pEdit);
            pDialog->SetStartAddr(0x20000040);
            pDialog->SetMode(Mode);
            if (Mode == CMEMDIALOG_MODE_LOAD) {
              /* a file chosen through the file button: its size, "Load" enabled */
              _sChosen = QDir::temp().filePath(QStringLiteral("zelvo_shots_firmware.bin"));
              // 300 bytes are 0x12C, so the dialog has to show the end address 0x20000040 + 0x12C
              // - 1 = 0x2000016B. A short write counts as a failure too, because the size in the
              // picture would then be wrong.
              QFile File(_sChosen);
              if (!File.open(QIODevice::WriteOnly) || File.write(QByteArray(300, '\x5A')) != 300) {
                *pError = "cannot write " + _sChosen.toStdString();
                return false;
              }
              // QFile buffers its writes. Closing it puts all 300 bytes on disk before the dialog
              // looks at the file.
              File.close();
              // The hook is set just for this one click and taken out right after it. If it
              // stayed, file dialogs opened by later shots would get this file name as well.
              QTUTIL_TEST_SetFileDialogHook(_ChooseFile);
              pDialog->show();
              QTest::mouseClick(pDialog->findChild<QToolButton*>(QStringLiteral("pButtonSelectFile")),
                                Qt::LeftButton);
              QTUTIL_TEST_SetFileDialogHook(nullptr);
              // mouseClick returns after the click has been handled, so the file has served its
              // purpose by now. It is removed before the grab, and no shot leaves it behind in the
              // temporary directory.
              QFile::remove(_sChosen);
            } else {
              pDialog->SetNumBytes(0x100);
              pDialog->show();
              // The same edit box holds the fill value in fill mode and the file name in save
              // mode, so the text to type depends on Mode.
              guitest::typeInto(pDialog->findChild<QLineEdit*>(QStringLiteral("pEditBoxGenVal")),
                                Mode == CMEMDIALOG_MODE_FILL ? QStringLiteral("A5") : QStringLiteral("readback.hex"));
            }
            return SHOTS_ShowAndGrab(pDialog, pImage, pExpected);
          }};
}

// Builds the list without opening a window: each entry holds a name, a description of what the
// picture must show, and a lambda that does the work when it is called. Each lambda starts from a
// new _Window, so the shots do not depend on each other or on their order. A lambda that cannot
// reach its state sets pError and returns false instead of giving a misleading picture.
std::vector<SHOT> SHOTS_HexcmdGroup(void) {
  std::vector<SHOT> aShot;
  aShot.push_back({"toolbar", "the tool bar above the data: \" Go To: 0x\", the address box holding \"20000040\", "
                              "the Go Back arrow, a separator, three view icons (1, 2, 4 boxes; \"1\" pressed), four "
                              "access icons (\"1\" pressed), fill, load and save icons, \" Periodic Refresh:\" and the "
                              "rate box \"off\"; no chevron",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     CHexEditor* pEdit = _Window();
                     QLineEdit* pLine = pEdit->GetAddrBox()->lineEdit();
                     pLine->setFocus(Qt::OtherFocusReason);
                     // The address is typed and confirmed with Return, as a user would do it, so
                     // the shot also goes through the box's own input handling.
                     QTest::keyClicks(pLine, QStringLiteral("20000040"));
                     QTest::keyClick(pLine, Qt::Key_Return);
                     // Qt gives the extension button of a tool bar this object name. The button
                     // can exist while hidden, so only a visible one means that icons were cut off
                     // and that the width set in _Window was too small.
                     QToolButton* pChevron =
                         pEdit->GetToolBar()->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
                     if (pChevron != nullptr && pChevron->isVisible()) {
                       *pError = "the tool bar does not fit: the chevron is shown";
                       return false;
                     }
                     return SHOTS_ShowAndGrab(pEdit, pImage, pExpected);
                   }});
  aShot.push_back({"overlay-item4", "4-byte items; over the item at 2000_0020 an editor with a grey frame just "
                                    "around the item, holding \"5\" as its first digit and the item's other seven "
                                    "digits (\"53726574\") exactly where the item's digits stand, the block cursor on "
                                    "the digit after the 5; the next item (6167202C) and the line 2000_0030 below "
                                    "show whole",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     CHexEditor* pEdit = _Window();
                     // The item size changes before the click position is computed, because _At
                     // takes the byte's column from the current layout.
                     pEdit->SetItemFormat(4);
                     pEdit->activateWindow();
                     // Only a widget in the active window has the keyboard focus, and activation
                     // is up to the window system. Without this wait, the look of the editor and
                     // its cursor would depend on timing.
                     if (!QTest::qWaitForWindowActive(pEdit)) {
                       *pError = "the window did not become active";
                       return false;
                     }
                     QWidget* pViewport = pEdit->GetTextArea()->viewport();
                     QTest::mouseClick(pViewport, Qt::LeftButton, Qt::NoModifier, _At(pEdit, 2, 3));
                     QTest::keyClick(pEdit->GetTextArea(), Qt::Key_5);
                     if (!pEdit->GetOverlay()->isVisible()) {
                       *pError = "the overlay editor did not open";
                       return false;
                     }
                     return SHOTS_ShowAndGrab(pEdit, pImage, pExpected);
                   }});
  aShot.push_back(_RangeShot(CMEMDIALOG_MODE_LOAD, "range-load",
                             "title strip \"Load Memory Data\"; rows File: (the chosen file and the \"...\" button), "
                             "Start Address: 20000040, End Address (2000016B) and Size (12C) greyed; buttons \"Load\" (enabled) "
                             "and Cancel"));
  aShot.push_back(_RangeShot(CMEMDIALOG_MODE_SAVE, "range-save",
                             "title strip \"Save Memory Data\"; File: readback.hex with the \"...\" button, Start "
                             "Address: 20000040, End Address: 2000013F, Size: 100; buttons \"Save\" and Cancel"));
  aShot.push_back(_RangeShot(CMEMDIALOG_MODE_FILL, "range-fill",
                             "title strip \"Fill Memory\"; Fill Value: A5 without a file button, Start Address: "
                             "20000040, End Address: 2000013F, Size: 100; buttons \"Fill\" and Cancel"));
  aShot.push_back({"context-menu", "the context menu: Copy, Copy Special (sub-menu arrow), the view entries (\"1\" "
                                   "checked), the access entries, Fill, Save, Load, Go Back, Go To..., Periodic "
                                   "Refresh..., Toolbar (checked), separators between the groups",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     CHexEditor* pEdit = _Window();
                     pEdit->GoToAddress(0x20000080, true, true);  /* a history: "Go Back" in the menu */
                     QWidget* pViewport = pEdit->GetTextArea()->viewport();
                     // The position is relative to the viewport. The event also needs it in screen
                     // coordinates, hence mapToGlobal below.
                     QPoint Pos(60, 20);
                     return SHOTS_ModalShot(
                         [&] {
                           QContextMenuEvent Event(QContextMenuEvent::Mouse, Pos, pViewport->mapToGlobal(Pos));
                           QApplication::sendEvent(pViewport, &Event);
                         },
                         pImage, nullptr, pExpected, pError, true);
                   }});
  aShot.push_back({"goto-dialog", "title strip \"Go To\"; \"Memory Location (hexadecimal):\" above a field holding "
                                  "0x20001000 (the pointer at the selection), OK and Cancel",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     CHexEditor* pEdit = _Window();
                     // Read as a little-endian pointer, these bytes are 0x20001000, the value the
                     // dialog has to offer.
                     uint8_t ab[4] = {0x00, 0x10, 0x00, 0x20};
                     MEMAREA_WriteData(HEXEDIT_GetMemArea(pEdit), 0x20000040, sizeof(ab), ab);
                     // The bytes were written straight into the memory area, past the window, so
                     // the window has to read its page again before the cursor and the dialog work
                     // on them.
                     pEdit->ReloadPage();
                     pEdit->MoveCursorTo(0x20000040, 0);
                     // The Shift key goes down and up with the cursor already on the pointer's
                     // first byte. The pair has to come after MoveCursorTo and before the action,
                     // since the dialog takes its address from the selection there.
                     QTest::keyPress(pEdit->GetTextArea(), Qt::Key_Shift);
                     QTest::keyRelease(pEdit->GetTextArea(), Qt::Key_Shift);
                     return SHOTS_ModalShot([&] { pEdit->GetAction(HEXEDIT_ACTION_GOTO)->trigger(); }, pImage, nullptr,
                                            pExpected, pError);
                   }});
  aShot.push_back({"refresh-dialog", "title strip \"Periodic Refresh\"; \"Interval\" above a box showing \" off\", "
                                     "OK and Cancel",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     CHexEditor* pEdit = _Window();
                     return SHOTS_ModalShot([&] { pEdit->GetAction(HEXEDIT_ACTION_AUTO_REFRESH)->trigger(); },
                                            pImage, nullptr, pExpected, pError);
                   }});
  return aShot;
}
