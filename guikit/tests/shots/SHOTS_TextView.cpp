/*
 * SHOTS: the "textview" group: the ANSI colour grid in the white and the
 * black scheme, terminal channels, the find bar with a hit and after a
 * miss, and local 8-bit text.
 */
#include <QApplication>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "SHOTS.h"

// Returns the view without showing it, so text can be added before the first paint. The title is
// used twice, for the configuration and for the window, and is read as Latin-1.
static CustTextView* _View(const char* sTitle, int Mode, int Scheme, QSize Size) {
  CUSTTEXTVIEW_CONFIG Config = {sTitle, Mode, Scheme, 100, 0};
  CustTextView* pView = new CustTextView(nullptr, &Config);
  pView->setWindowTitle(QString::fromLatin1(sTitle));
  pView->resize(Size);
  return pView;
}

// Last step of the shots in this group. show() does nothing for a view that is already visible, as
// after a search. A null picture makes the shot fail, even though the title strip has been added
// by then.
static bool _Grab(CustTextView* pView, QImage* pImage, QSize* pExpected) {
  pView->show();
  guitest::settle();
  QImage Picture = guitest::img(pView);
  *pImage = SHOTS_WithTitle(pView, Picture, pExpected);
  return !Picture.isNull();
}

/* Rows: backgrounds 40..47; columns: texts 30..37, then the same bright. */
static std::string _ColourGrid(void) {
  // Each cell starts with its own escape sequence and is 6 characters wide in both halves, because
  // the plain half has two spaces where the bright one has "1;". Background 1, bright, text colour
  // 3 gives ESC[1;41;33m and then " 1;33 ". The leading 0 in the plain half is a reset, so nothing
  // carries over from the cell before.
  std::string Text;
  for (int Bg = 0; Bg < 8; Bg++) {
    for (int Bright = 0; Bright < 2; Bright++) {
      for (int Fg = 0; Fg < 8; Fg++) {
        Text += "\x1b[" + std::to_string(Bright) + ";4" + std::to_string(Bg) + ";3" + std::to_string(Fg) + "m " +
                (Bright ? "1;" : "  ") + "3" + std::to_string(Fg) + " ";
      }
    }
    // The reset comes before the row's name, so "41" at the end of the second row stands in the
    // view's default colours and the line break carries none over.
    Text += "\x1b[0m  4" + std::to_string(Bg) + "\n";
  }
  return Text;
}

static SHOT _GridShot(const char* sName, int Scheme, const char* sLook) {
  return {sName, sLook, [=](QImage* pImage, QSize* pExpected, std::string*) {
            CustTextView* pView = _View(Scheme == 0 ? "ANSI colours, white scheme" : "ANSI colours, black scheme",
                                        CUSTTEXTVIEW_MODE_ANSI, Scheme, QSize(1000, 140));
            pView->AddText(_ColourGrid().c_str());
            return _Grab(pView, pImage, pExpected);
          }};
}

/* A find bar with the given search run once. */
static bool _FindShot(const char* sSearch, QImage* pImage, QSize* pExpected) {
  // The order matters: the view is shown first, then the find bar is opened, then its field gets
  // the text, and only then does the search run. The slots are called by name and finish before
  // the next line, so the result is there when the grab starts.
  CustTextView* pView = _View("Log with find bar", CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, QSize(520, 160));
  pView->AddText("Connecting to the target...\n"
                 "\x1b[32mConnected\x1b[0m: Cortex-M4 at 4000 kHz\n"
                 "Erasing flash bank 0 (64 sectors)\n"
                 "Programming flash bank 0: 65536 bytes\n"
                 "Verifying flash bank 0 by CRC\n"
                 "Done in 1.250 sec\n");
  pView->show();
  guitest::settle();
  QMetaObject::invokeMethod(pView, "_SlotOnActFind");
  pView->GetFindEdit()->setText(QString::fromLatin1(sSearch));
  QMetaObject::invokeMethod(pView, "_SlotOnActFindNext");
  return _Grab(pView, pImage, pExpected);
}

std::vector<SHOT> SHOTS_TextViewGroup(void) {
  std::vector<SHOT> aShot;
  aShot.push_back(_GridShot("ansi-grid-white", CUSTTEXTVIEW_SCHEME_WHITE,
                            "8 rows (backgrounds 40..47, named at the right end), 16 columns: texts 30..37 plain, "
                            "then bright (\"1;3x\"); row 40 black, 41 dark red ... 47 light grey; bright texts are "
                            "the light palette entries"));
  aShot.push_back(_GridShot("ansi-grid-black", CUSTTEXTVIEW_SCHEME_BLACK,
                            "the same grid on the black scheme: the view's background black, cells as above"));
  aShot.push_back({"terminal-channels",
                   "terminal lines \"00> ...\" in black, \"01> ...\" in dark red, \"05> ...\" in grey; the escape "
                   "sequence in the last line does not show and colours nothing",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     CustTextView* pView =
                         _View("Terminal", CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE, QSize(520, 120));
                     // A 0xFF byte and a digit switch the channel for what follows; the first line
                     // has no such pair and belongs to channel 0. The literals are split after
                     // \xFF because the compiler would take the digit as part of the hex escape.
                     // The last line goes back to channel 0 and has a colour sequence in its
                     // middle, which this mode must drop.
                     pView->AddText("Boot ROM v1.2\n"
                                    "\xFF" "1Assertion failed: buffer.c:42\n"
                                    "\xFF" "5sensor: 21.5 C, 48 % rH\n"
                                    "\xFF" "0main loop \x1b[31mrunning\n");
                     return _Grab(pView, pImage, pExpected);
                   }});
  aShot.push_back({"find-hit", "find bar in the top-right corner (field with \"flash bank 0\", up, down and close "
                               "buttons); the first hit in line 3 selected and tinted orange",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     return _FindShot("flash bank 0", pImage, pExpected);
                   }});
  aShot.push_back({"find-miss", "the same bar in yellow (244, 208, 63) after a search for \"voltage\" found nothing",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     return _FindShot("voltage", pImage, pExpected);
                   }});
  aShot.push_back({"local-8bit", "three lines, every character in one cell and the next one right behind it: "
                                 "\"Opening C:/Projekte/Pfad fw/\xC3\xA9.hex\", \"Saved D:/Daten/gr\xC3\xBCn/"
                                 "\xC3\xBC" "bersicht.mot\" (no gap after \"\xC3\xBC\" or \"\xC3\xA9\"), and \"raw byte "
                                 "[\xEF\xBF\xBD] in its own cell|\" with the invalid byte as the replacement mark",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     CustTextView* pView =
                         _View("Local 8-bit text", CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, QSize(520, 100));
                     // Set before the text is added, so that the bytes are decoded as local 8-bit
                     // text from the first line on.
                     pView->SetLocal8Bit(1);
                     // In a UTF-8 locale, C3 A9 and C3 BC are one character each and have to take
                     // one cell, not two. 0xFF never occurs in UTF-8, so it becomes the
                     // replacement mark; the "]" and the closing "|" behind it show whether the
                     // cells after it are still in place.
                     pView->AddText("Opening C:/Projekte/Pfad fw/\xC3\xA9.hex\n"
                                    "Saved D:/Daten/gr\xC3\xBCn/\xC3\xBC" "bersicht.mot\n"
                                    "raw byte [\xFF] in its own cell|\n");
                     return _Grab(pView, pImage, pExpected);
                   }});
  return aShot;
}
