/*
 * CustTextArea: the line store and painter inside a CustTextView. Text is
 * kept as a ring of at most 10000 lines, each at most 4096 characters with
 * at most 100 colour runs; the text mode (plain, ANSI colours, terminal
 * channels) is fixed at construction and selects the handlers that turn
 * bytes into lines. Owners use CustTextView; this header is for the view
 * and for tests, which read lines, runs and geometry through the accessors.
 *
 *   std::string Text; std::vector<LINE_ATTR> Runs;
 *   pView->GetArea()->GetLineForTest(0, &Text, &Runs);
 *
 * Every access to lines, flags, selection and find state holds the area's
 * lock (recursive); only CustTextView::AddTextAsync runs on other threads,
 * and under the lock it only stores lines and records what the GUI thread
 * must do. After construction ran out of memory the area is inert: it
 * stores nothing, paints only the background and ignores every command.
 */
#ifndef CUSTTEXTAREA_H
#define CUSTTEXTAREA_H

#include <stdint.h>

#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "CUSTTEXTVIEW.h"
#include "SYS.h"

class QPainter;
class CustTextView;
struct CUSTTEXTVIEW_CONFIG;

#define CUSTTEXTVIEW_MAX_LINES    10000u  /* lines the ring holds at most */
#define CUSTTEXTVIEW_MAX_LINE_LEN 4096u   /* characters of one display line (prefix included) */
#define CUSTTEXTVIEW_MAX_ATTR     100u    /* colour runs of one line */
#define CUSTTEXTVIEW_PREFIX_LEN   4u      /* "%02d> " of a terminal line */

/* Line attributes of a terminal line besides the channels 0..15. */
#define CUSTTEXTVIEW_ATTR_MESSAGE 254u  /* the owner's own message: "##> " */
#define CUSTTEXTVIEW_ATTR_ECHO    255u  /* echoed input: "IN> " */

/* One colour run: from Pos to the next run's Pos (the last to the line end). */
typedef struct LINE_ATTR {
  uint32_t Pos;       /* first character of the run */
  uint32_t FgIndex;   /* palette index of the text */
  uint32_t BgIndex;   /* palette index of the background */
  uint8_t  FgBright;  /* 0 or 8, added to FgIndex when the colour is looked up */
  uint8_t  BgBright;  /* 0 or 8, added to BgIndex */
} LINE_ATTR;

/* One line slot; slots and their buffers are reused when the ring wraps. */
typedef struct LINE_CONTEXT {
  LINE_ATTR* paAttr;       /* colour runs (none in plain mode) */
  char*      pBuf;         /* the characters, NUL-terminated, no line breaks */
  uint32_t   BufSize;      /* bytes of pBuf */
  uint32_t   NumBytes;     /* length of the text */
  uint32_t   NumAttr;      /* runs in use */
  uint32_t   MaxAttr;      /* room in paAttr */
  uint8_t    IsAllocated;  /* pBuf (and paAttr) exist */
} LINE_CONTEXT;

/* A place in the text: line number (0 = oldest) and column (cell: one per
 * character, see CustTextArea_Cells.cpp). */
typedef struct CUSTTEXTVIEW_POS {
  uint32_t Line;
  uint32_t Col;
} CUSTTEXTVIEW_POS;

class CustTextArea : public QWidget {
  Q_OBJECT
public:
  CustTextArea(CustTextView* pView, const CUSTTEXTVIEW_CONFIG* pConfig);
  ~CustTextArea() override;

  /* Text: 0, or -1 when memory ran out (lines stored before stay). */
  int  AddText(const char* sText, uint32_t NumBytes);
  void Clear(void);
  int  SetText(const char* sText, uint32_t NumBytes);
  int  SetAutoUpdate(int OnOff);  /* previous value */
  int  SetAutoScroll(int OnOff);  /* previous value; on: scrolls to the last line */
  int  SetLocal8Bit(int OnOff);   /* previous value; repaints */
  void SetLineCallback(CUSTTEXTVIEW_LINE_FUNC* pfLine);
  void ClearLineCallback(void);   /* an incomplete last line goes to it once */
  /* Callbacks for "Insufficient memory" and the terminal-switch message
   * (pfError), and the line, run-count and SGR messages (pfWarning). */
  void SetReportCallbacks(CUSTTEXTVIEW_REPORT_FUNC* pfError, CUSTTEXTVIEW_REPORT_FUNC* pfWarning);
  /* Terminal mode only (else 0): the text as complete lines of their own
   * with the message attribute, or the echo attribute (ended only when
   * Complete is not 0). A line in progress is ended first. The attribute
   * of the terminal text stays. The bytes taken, or CUSTTEXTVIEW_ERR_MEMORY. */
  int  AddMessage(const char* sText);
  int  AddTextEx(const char* sText, int Complete);
  void _Lock(void);
  void _Unlock(void);

  /* Display, selection and search (GUI thread). */
  void             SetFontSize(unsigned PointSize);  /* ignored above 64 */
  CUSTTEXTVIEW_POS PosFromPoint(int x, int y);
  /* Ordered selection; the number of lines it touches (0 for none). */
  unsigned         GetSelection(CUSTTEXTVIEW_POS* pStart, CUSTTEXTVIEW_POS* pEnd);
  void             SetSelection(CUSTTEXTVIEW_POS Anchor, CUSTTEXTVIEW_POS End);
  int              HasSelection(void);
  void             SelectWord(int x, int y);
  /* Length of the selected text (lines joined by "\r\n"); copies at most
   * BufferSize - 1 of it into sBuffer (may be null) and terminates. */
  unsigned         GetSelectedText(char* sBuffer, unsigned BufferSize);
  void             CopySelection(void);
  void             SelectAll(void);
  /* Case-insensitive search from *pPos, wrapping: 0 with *pPos at the hit,
   * or -1 (*pPos unchanged). */
  int              FindNextString(const char* sText, unsigned Len, int Backward, CUSTTEXTVIEW_POS* pPos, int Continue);
  void             SetFindHighlight(int OnOff, CUSTTEXTVIEW_POS Pos, uint32_t Len);
  void             UpdateMinimumSize(void);
  void             ScrollToLastLine(void);
  /* Fixed once the constructor is done, so any thread may ask without the
   * lock (the slot array itself moves when the ring grows). */
  int              IsUsable(void) const { return m_Usable; }
  int              GetLocal8Bit(void) const { return m_Local8Bit; }
  /* Cells that NumBytes bytes of text take in the current mode (one per
   * character). */
  uint32_t         CountCells(const char* p, uint32_t NumBytes) const;

  /* The display work that AddTextAsync leaves for the GUI thread: minimum
   * size, scrolling, SignalTextUpdated when text was added, repaint. */
  void             ShowAddedText(void);

  /* Test accessors (the lock is taken inside). */
  bool     GetLineForTest(uint32_t Line, std::string* pText, std::vector<LINE_ATTR>* pRuns);
  uint32_t GetLineCount(void);
  uint32_t GetSlotCount(void);
  uint32_t GetMaxLineLen(void);
  int      GetAutoUpdate(void);
  qreal    GetLineHeight(void) const { return m_LineHeight; }
  qreal    GetCharWidth(void) const { return m_CharWidth; }
  qreal    GetDescent(void) const { return m_Descent; }
  /* Palette entry i (0..15) and the colours of the view's scheme. */
  static QColor PaletteColour(unsigned Index);
  QColor   TextColour(void) const { return PaletteColour(m_aSchemeIndex[0]); }
  QColor   BackgroundColour(void) const { return PaletteColour(m_aSchemeIndex[1]); }

signals:
  void SignalTextUpdated(void);

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
  friend class CustTextView;  /* reports of its commands go through the same hooks */

  /* Handlers of a text mode (member-function pointers set at construction). */
  typedef int (CustTextArea::*WRITER)(const char* sText, uint32_t NumBytes);
  typedef uint32_t (CustTextArea::*MEASURER)(const char* pData, uint32_t NumBytes, uint32_t Room, uint32_t* pNumChars);
  typedef int (CustTextArea::*PREPARER)(LINE_CONTEXT* pLine, uint32_t NumChars, int Append);
  typedef uint32_t (CustTextArea::*APPENDER)(LINE_CONTEXT* pLine, const char* pData, uint32_t NumBytes, int Append);
  typedef void (CustTextArea::*PAINTER)(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd);
  struct MODE_HANDLERS {
    WRITER   pfWrite;
    MEASURER pfMeasure;
    PREPARER pfPrepare;
    APPENDER pfAppend;
    PAINTER  pfPaint;
  };
  static const MODE_HANDLERS _aMode[3];

  /* Line store (CustTextArea_Store.cpp), lock held. */
  uint32_t      _NumLines(void) const;
  LINE_CONTEXT* _Line(uint32_t Line) const;
  uint32_t      _LastSlot(void) const;
  int           _Grow(void);
  int           _Advance(void);
  int           _StoreLine(const char* pData, uint32_t NumBytes, int Complete);
  void          _TextAdded(void);
  void          _ResetStore(void);
  void          _ClearInLine(LINE_CONTEXT* pLine, int NewLine);
  void          _PassIncompleteLine(void);
  void          _Report(int Warning, const char* sFormat, ...);
  void          _FreeSlots(void);

  /* Text modes (CustTextArea_Modes.cpp), lock held. */
  int      _WritePlain(const char* sText, uint32_t NumBytes);
  int      _WriteTerminal(const char* sText, uint32_t NumBytes);
  int      _WriteText(const char* sText, uint32_t NumBytes, int Terminal);
  int      _WalkText(const char* sText, uint32_t NumBytes, int Terminal);
  int      _AddOwnLines(const char* sText, uint8_t Attr, int Complete);
  uint32_t _MeasureBytes(const char* pData, uint32_t NumBytes, uint32_t Room, uint32_t* pNumChars);
  uint32_t _MeasureAnsi(const char* pData, uint32_t NumBytes, uint32_t Room, uint32_t* pNumChars);
  int      _PreparePlain(LINE_CONTEXT* pLine, uint32_t NumChars, int Append);
  int      _PrepareAnsi(LINE_CONTEXT* pLine, uint32_t NumChars, int Append);
  int      _PrepareTerminal(LINE_CONTEXT* pLine, uint32_t NumChars, int Append);
  int      _PrepareBuffer(LINE_CONTEXT* pLine, uint32_t Needed, int Append, uint32_t NumRuns);
  uint32_t _AppendPlain(LINE_CONTEXT* pLine, const char* pData, uint32_t NumBytes, int Append);
  uint32_t _AppendAnsi(LINE_CONTEXT* pLine, const char* pData, uint32_t NumBytes, int Append);
  uint32_t _AppendTerminal(LINE_CONTEXT* pLine, const char* pData, uint32_t NumBytes, int Append);
  int      _ApplySequence(LINE_CONTEXT* pLine, const char* pSeq, uint32_t SeqLen, int Append);
  void     _RecordRun(LINE_CONTEXT* pLine);
  void     _ResetAttr(void);

  /* Cells (CustTextArea_Cells.cpp). */
  uint32_t _CharLen(const char* p, uint32_t NumBytes) const;   /* bytes of the character at p, at least 1 */
  QString  _CharText(const char* p, uint32_t NumBytes) const;  /* what the character's cell shows */
  uint32_t _NumCells(const LINE_CONTEXT* pLine) const;
  uint32_t _CellToByte(const LINE_CONTEXT* pLine, uint32_t Cell) const;  /* the line length past the end */
  uint32_t _ByteToCell(const LINE_CONTEXT* pLine, uint32_t Byte) const;  /* characters that begin before Byte */

  /* Painting (CustTextArea_Paint.cpp). */
  void   _PaintPlain(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd);
  void   _PaintRuns(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd);
  void   _DrawCells(const LINE_CONTEXT* pLine, uint32_t From, uint32_t To, int y, const QColor& Colour);
  void   _DrawSelection(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd);
  QColor _RunColour(uint32_t Index, uint8_t Bright) const;
  void   _MeasureFont(void);

  CustTextView* m_pView;

  /* The ring of lines. */
  LINE_CONTEXT** m_ppaLines;       /* NumLinesAlloc slot pointers, every slot allocated */
  uint32_t       m_NumLinesAlloc;
  uint32_t       m_FirstLine;      /* slot of the oldest line */
  uint32_t       m_NextLine;       /* slot the next new line goes to */
  uint8_t        m_Wrapped;        /* the ring is full, old lines are overwritten */
  uint8_t        m_LineComplete;   /* 0: the next text continues the last line */
  uint8_t        m_LineFromThisCall;  /* the last line was begun by the running writer call */
  uint32_t       m_StoreSlot;      /* slot the store step is writing */
  uint32_t       m_MaxLineLen;     /* longest line since the last clear */
  LINE_ATTR      m_CurAttr;        /* current ANSI colours, carried from line to line */
  uint8_t        m_Channel;        /* current terminal channel, or an own line's attribute */
  uint8_t        m_SwitchPending;  /* the last text ended in a channel switch byte */
  uint8_t        m_LineAttr;       /* attribute of the last writer of the last line */
  uint8_t        m_AutoUpdate;
  uint8_t        m_UpdatePending;
  uint8_t        m_AutoScroll;
  uint8_t        m_Local8Bit;
  CUSTTEXTVIEW_LINE_FUNC*   m_pfLine;
  CUSTTEXTVIEW_REPORT_FUNC* m_pfReportError;
  CUSTTEXTVIEW_REPORT_FUNC* m_pfReportWarning;
  char           m_acName[64];
  int            m_Mode;
  int            m_Scheme;
  uint32_t       m_aSchemeIndex[4];  /* text, background, channel 1, other channels */
  SYS_MUTEX*     m_pMutex;
  int            m_Usable;         /* slots and lock were had */

  /* Display. */
  QPainter*        m_pPainter;
  qreal            m_LineHeight;
  qreal            m_CharWidth;
  qreal            m_Descent;
  CUSTTEXTVIEW_POS m_aSel[2];       /* anchor, moving end */
  uint8_t          m_Selecting;
  uint8_t          m_FindHighlight;
  CUSTTEXTVIEW_POS m_FindPos;
  uint32_t         m_FindLen;
  QColor           m_aSelColour[2][2];  /* [focused][0 background, 1 text] */
};

#endif
