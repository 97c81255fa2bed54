/*
 * CHexEditor: the data window of the GUI programs. It shows a stretch of
 * memory as lines of hexadecimal items followed by their characters, with
 * an edit cursor on one digit, a selection of whole items, gaps shown as
 * gaps and recently changed bytes in red. Its memory is a bound memory
 * image (HEXEDIT_SetMemArea) or target memory that the host reads through
 * HEXEDIT_MEM_CALLBACKS; with both, the image wins.
 *
 *   CHexEditor* p = new CHexEditor(pParent);
 *   HEXEDIT_SetMemArea(p, pImg);  p->ApplyConfig(&Config);  p->Refresh();
 *
 * The window never copies the image and never holds more than it shows:
 * one view of at most 1 MiB of data and status from the top line on.
 * Addresses are 64-bit values confined to the first 4 GiB. Everything here
 * runs on the GUI thread except the HEXEDIT_ functions of HEXEDIT.h, which
 * record requests under the window's lock; one queued update
 * (_SignalUpdateGUI) applies them.
 *
 * Commands: twenty actions (tool bar, context menu, shortcuts while the
 * focus is inside the window), the address box with its history, Go To and
 * Go Back, periodic refresh, memory zones of the host, typing over items
 * (CEditOverlay), four clipboard formats and paste, and fill, load and save
 * of a range (CMemDialog). Every command that changes memory writes through
 * WriteMemory and reads the range back, so the view shows what the memory
 * holds.
 */
#ifndef CHEXEDITOR_H
#define CHEXEDITOR_H

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QPoint>
#include <QRawFont>
#include <QString>

#include "HEXEDIT.h"
#include "HEXEDIT_Line.h"
#include "SYS.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QRegion;
class QTimer;
class QToolBar;
class CEditOverlay;
class CustScrollBar;

/* Host access to target memory; every member may be null. */
typedef struct HEXEDIT_MEM_CALLBACKS {
  /* Reads NumBytes at Addr into pData and one HEXEDIT_STATUS_ byte per byte
   * into pStatus: negative on failure. */
  int (*pfReadMem)(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, uint8_t* pData,
                   uint8_t* pStatus);
  int (*pfWriteMem)(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, const uint8_t* pData);
  /* Writes the zone names separated by "," into the buffer: the zone count. */
  int (*pfGetZoneList)(char* sBuffer, int BufferSize);
  /* Shows a message: Kind 0 information, 1 error. */
  void (*pfShowMessage)(QString Text, int Kind);
} HEXEDIT_MEM_CALLBACKS;

/* Target access of a program whose editor shows target memory only: the
 * read and write callbacks and the zone list, each may be null. */
typedef struct HEXEDIT_TARGET_CALLBACKS {
  int (*pfReadMem)(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, uint8_t* pData,
                   uint8_t* pStatus);
  int (*pfWriteMem)(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, const uint8_t* pData);
  int (*pfGetZoneList)(char* sBuffer, int BufferSize);
} HEXEDIT_TARGET_CALLBACKS;

#define HEXEDIT_VIEW_SIZE   0x100000  /* bytes a view holds at most */
#define HEXEDIT_ZONE_SIZE   128       /* zone name, NUL included */
#define HEXEDIT_ADDR_LIMIT  0x100000000ull  /* addresses are confined below 4 GiB */
#define HEXEDIT_READ_BUDGET 4096      /* narrowing attempts of one failed read */
#define HEXEDIT_PIECE_SIZE  0x100000  /* fill, load and save work in pieces of at most 1 MiB */
#define HEXEDIT_HISTORY_MAX 10        /* entries of the address box */
#define HEXEDIT_MENU_GUARD_MS 500     /* a chevron click this soon after a context menu closed opens none */

/* The window's actions, in their order of creation. */
enum {
  HEXEDIT_ACTION_VIEW1,         /* "Display &1 Byte Items" */
  HEXEDIT_ACTION_VIEW2,
  HEXEDIT_ACTION_VIEW4,
  HEXEDIT_ACTION_ACCESS1,       /* "Access 1 Byte Items" */
  HEXEDIT_ACTION_ACCESS2,
  HEXEDIT_ACTION_ACCESS4,
  HEXEDIT_ACTION_ACCESS_AUTO,   /* "Set access width automatically" (not added to the window) */
  HEXEDIT_ACTION_FILL,
  HEXEDIT_ACTION_LOAD,
  HEXEDIT_ACTION_SAVE,
  HEXEDIT_ACTION_GOTO,
  HEXEDIT_ACTION_AUTO_REFRESH,
  HEXEDIT_ACTION_SHOW_TOOLBAR,
  HEXEDIT_ACTION_COPY,
  HEXEDIT_ACTION_PASTE,
  HEXEDIT_ACTION_COPY_TEXT,
  HEXEDIT_ACTION_COPY_HEX,
  HEXEDIT_ACTION_COPY_BINARY,
  HEXEDIT_ACTION_COPY_INTLIST,  /* "Copy Hex As C &Initializer" */
  HEXEDIT_ACTION_GO_BACK,
  HEXEDIT_NUM_ACTIONS
};

/* One typed change not yet written: a copy of its bytes. */
typedef struct HEXEDIT_EDIT {
  uint64_t             Addr;
  std::vector<uint8_t> Data;
} HEXEDIT_EDIT;

/* Test seam (tests only): the clock of the chevron guard, in milliseconds
 * since the epoch; null restores the real clock. */
typedef int64_t HEXEDIT_CLOCK_FUNC(void);
void HEXEDIT_TEST_SetClock(HEXEDIT_CLOCK_FUNC* pfClock);

/* The bytes of the lines on screen. Bytes from NumBytesLoaded on are
 * always data 0 and status HEXEDIT_STATUS_NOT_READ. */
typedef struct HEXEDIT_VIEW {
  uint64_t Top;             /* address of the first byte of the first line */
  uint64_t NumBytesLoaded;  /* bytes held, at most HEXEDIT_VIEW_SIZE */
  uint8_t  abData[HEXEDIT_VIEW_SIZE];
  uint8_t  abStatus[HEXEDIT_VIEW_SIZE];
} HEXEDIT_VIEW;

class CHexEditor : public QMainWindow {
  Q_OBJECT
  friend class CMemDialog;
  friend void HEXEDIT_NotifyDataChanged(CHexEditor* pWindow);
  friend int  HEXEDIT_IsModified(CHexEditor* pWindow);
  friend void HEXEDIT_SetEndianMode(CHexEditor* pWindow, int BigEndian);
  friend void HEXEDIT_SetFilePath(CHexEditor* pWindow, const char* sPath);
  friend void HEXEDIT_SetReadOnly(CHexEditor* pWindow, int Mode);
  friend const MEMAREA_API* HEXEDIT_SetMemArea(CHexEditor* pWindow, MEMAREA* pImg);
  friend MEMAREA* HEXEDIT_GetMemArea(CHexEditor* pWindow);
  friend int  HEXEDIT_GetFilePath(CHexEditor* pWindow, char* sBuffer, int BufferSize);

public:
  explicit CHexEditor(QWidget* pParent = nullptr, Qt::WindowFlags Flags = Qt::WindowFlags());
  ~CHexEditor() override;

  bool  eventFilter(QObject* pObject, QEvent* pEvent) override;
  QSize sizeHint() const override;

  /* Configuration */
  void ApplyConfig(const HEXEDIT_CONFIG* pConfig);
  void ApplyFont(const QFont& Font);
  void SetReadOnly(int Mode);                /* 0 editable, 1 read-only, 2 no typing */
  void SetEndianMode(int BigEndian);
  void SetFilePath(const char* sPath);       /* local 8-bit; at most 511 characters kept */
  void SetMemCallbacks(const HEXEDIT_MEM_CALLBACKS* pCallbacks);
  /* Installs the three target callbacks through SetMemCallbacks, keeping
   * the message callback installed before; null removes the three. */
  void SetTargetAccess(const HEXEDIT_TARGET_CALLBACKS* pCallbacks);
  /* Triggers "Sav&e" when the configuration shows it; otherwise nothing. */
  void TriggerSave(void);
  void SetItemFormat(uint8_t ItemSize);      /* 1, 2 or 4; anything else becomes 1 */
  void SetAccessWidth(uint8_t AccessWidth);  /* 0 automatic, 1, 2 or 4; anything else becomes 0 */
  void SetZone(const QString& Zone);         /* "Default" or empty: no zone */
  void SetRefreshInterval(int Ms);           /* > 0 starts the refresh timer, else stops it */
  void ShowRefreshControls(bool Show);       /* hiding also stops the refresh */
  void ShowToolbar(bool Show);

  /* Memory: reads narrow a failure down to the bytes that fail; a read
   * returns 0 or the sum of the host's results, negative on failure. */
  int  ReadMemory(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus);
  /* For the commands (copy, save): reads every byte of a range below 4 GiB
   * that can be read, whatever its size. An image answers exactly, range
   * by range; a host's failed piece is split in halves down to single
   * bytes, with at most *pBudget failed attempts (shared by the caller's
   * pieces). 0, or -1 when the budget ran out (the rest is status 1). */
  int  ReadEveryByte(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus, int* pBudget);
  int  WriteMemory(uint64_t Addr, uint64_t NumBytes, const uint8_t* pData);

  /* View */
  int  GoToAddress(uint64_t Addr, bool MoveCursor, bool PushHistory);  /* 0 */
  void ReloadRange(uint64_t Addr, uint64_t NumBytes);
  void ReloadPage(void);
  void ScrollLines(int NumLines);  /* positive: towards lower addresses */
  void Refresh(void);
  void ClearView(void);
  void ClearChangeMarks(void);
  void Redraw(void);
  void MoveCursorTo(uint64_t Addr, uint8_t Nibble);
  void ClearSelection(void);
  void UpdateTitle(void);
  void RequestGUIUpdate(void);
  int  GetModifiedState(void);
  void ReportInfo(const QString& Text);
  void ReportError(const QString& Text);

  /* Editing: the overlay editor over one item, and the edits it leaves. */
  void OpenItemEditor(uint64_t Addr, uint8_t Nibble, const QString& Typed);
  void CloseItemEditor(void);  /* discards an unfinished item edit */
  void AddEdit(uint64_t Addr, uint64_t NumBytes, const uint8_t* pData);

  /* Ranges (the range dialog's operations); each reports its failures.
   * Fill and load work in pieces of at most 1 MiB; a save keeps gaps as
   * gaps in the record formats. 0, or -1. */
  int  FillRange(uint64_t Addr, uint64_t NumBytes, uint8_t Value);
  int  LoadFileToMemory(const char* sPath, uint64_t Addr, uint64_t NumBytes);
  int  SaveRangeToFile(const char* sPath, uint64_t Addr, uint64_t NumBytes);

  /* Geometry, from the font and the text area's size */
  uint32_t GetBytesPerLine(void) const;  /* N; 0 below 25 columns */
  int      GetVisibleLines(void) const;  /* 0 while the window is not visible */
  uint64_t GetPageSize(void) const;
  uint64_t GetEnd(void) const;           /* first address after the last line */
  uint64_t GetFirstLine(void) const;
  uint64_t GetScrollLimit(void) const;
  uint64_t GetMaxTop(void) const;
  int      GetLineHeight(void) const { return m_LineHeight; }
  int      GetCharWidth(void) const { return m_CharWidth; }
  int      GetLeftMargin(void) const { return m_LeftMargin; }

  /* State */
  uint8_t  GetItemSize(void) const { return m_ItemSize; }
  int      GetByteOrder(void) const { return (int)m_ByteOrder; }
  uint8_t  GetAccessWidth(void) const { return m_AccessWidth; }
  int      GetReadOnly(void) const { return (int)m_ReadOnly; }
  const HEXEDIT_CONFIG& GetConfig(void) const { return m_Config; }
  QPlainTextEdit* GetTextArea(void) const { return m_pTextEditor; }
  CustScrollBar*  GetScrollBar(void) const { return m_pScrollBar; }
  QTimer* GetRefreshTimer(void) const { return m_pRefreshTimer; }
  QTimer* GetEditUpdateTimer(void) const { return m_pEditUpdateTimer; }
  QTimer* GetAutoScrollTimer(void) const { return m_pAutoScrollTimer; }
  QTimer* GetResizeTimer(void) const { return m_pResizeTimer; }
  QAction*   GetAction(int Index) const { return Index >= 0 && Index < HEXEDIT_NUM_ACTIONS ? m_apAction[Index] : nullptr; }
  QToolBar*  GetToolBar(void) const { return m_pToolBar; }
  QComboBox* GetAddrBox(void) const { return m_pAddrBox; }
  QComboBox* GetRateBox(void) const { return m_pRateBox; }
  QLabel*    GetRateLabel(void) const { return m_pRateLabel; }
  CEditOverlay* GetOverlay(void) const { return m_pOverlay; }

  /* Test accessors */
  QString  FormatLineForTest(uint64_t Addr) const;  /* the line's text without its line feed */
  uint64_t GetCursorForTest(void) const { return m_CursorAddr; }
  uint8_t  GetCursorNibbleForTest(void) const { return m_CursorNibble; }
  uint8_t  GetInTextColumnForTest(void) const { return m_InTextColumn; }
  uint64_t GetSelAnchorForTest(void) const { return m_SelAnchor; }
  uint64_t GetSelEndForTest(void) const { return m_SelEnd; }
  uint64_t GetSelLengthForTest(void) const { return m_SelLength; }
  uint8_t  GetSelectingForTest(void) const { return m_Selecting; }
  uint64_t GetTopForTest(void) const { return m_pView->Top; }
  uint64_t GetLoadedLengthForTest(void) const { return m_pView->NumBytesLoaded; }
  uint64_t GetRequestedTopForTest(void) const { return m_RequestedTop; }
  const uint8_t* GetViewStatusForTest(void) const { return m_pView->abStatus; }
  std::set<int> GetDirtyLinesForTest(void) const { return m_DirtyLines; }
  int      GetPaintedLinesForTest(void) const { return m_NumLinesPainted; }  /* by the last paint */
  int      GetGUIUpdateCountForTest(void) const { return m_NumGUIUpdates; }
  int      GetChangeAgeForTest(uint64_t Addr) const { return m_ChangeMarks.value(Addr, 0); }
  const std::vector<uint64_t>& GetHistoryForTest(void) const { return m_History; }
  const QString& GetLastGoToTextForTest(void) const { return m_LastGoToText; }
  const QString& GetLastLoadFileForTest(void) const { return m_LastLoadFile; }
  const QString& GetLastSaveFileForTest(void) const { return m_LastSaveFile; }
  size_t   GetNumPendingEditsForTest(void) const { return m_Edits.size(); }
  int      GetContextMenuCountForTest(void) const { return m_NumContextMenus; }
  QString  GetZoneForTest(void) const { return QString::fromLatin1(m_acZone); }

signals:
  void SignalTitleUpdate(QString Title);
  void SignalClosed(void);
  void SignalFocusIn(void);
  void SignalEditingFinished(void);
  void _SignalUpdateGUI(void);

public slots:
  bool OnPaint(QPaintEvent* pEvent);
  void OnShow(void);
  void OnMouseWheelScrolled(QWheelEvent* pEvent);
  void OnMouseButtonPressed(QMouseEvent* pEvent);
  void OnMouseButtonReleased(QMouseEvent* pEvent);
  void OnMouseMoved(QMouseEvent* pEvent);
  bool OnKeyEvent(QKeyEvent* pEvent);
  void OnKeyUpPressed(void);
  void OnKeyDownPressed(void);
  void OnKeyRightPressed(void);
  void OnKeyLeftPressed(void);
  void OnKeyPageUpPressed(void);
  void OnKeyPageDownPressed(void);
  void OnHomeKeyPressed(Qt::KeyboardModifiers Modifiers);
  void OnEndKeyPressed(Qt::KeyboardModifiers Modifiers);
  void OnKeyPastePressed(void);
  void OnEscapeKeyPressed(void);
  void OnKeyOtherPressed(QKeyEvent* pEvent);
  void OnKeyPageUpReleased(void);
  void OnKeyPageDownReleased(void);
  void OnAddrBoxEditingFinished(void);
  void OnRefreshRateChanged(void);
  void OnItemFormatChanged(void);
  void OnItemEditingFinished(void);
  void OnSizeChanged(int Width, int Height);
  void OnScrollbarActionTriggered(int Action);
  void OnActionPasteTriggered(void);
  void OnActionViewFormatTriggered(void);
  void OnActionAccessWidthTriggered(void);
  void OnActionGotoTriggered(void);
  void OnActionFillTriggered(void);
  void OnActionLoadTriggered(void);
  void OnActionSaveTriggered(void);
  void OnActionAutoRefreshTriggered(void);
  void OnActionShowToolbarTriggered(void);
  void OnActionCopyTriggered(void);
  void OnActionCopyHexTriggered(void);
  void OnActionCopyTextTriggered(void);
  void OnActionCopyBinaryTriggered(void);
  void OnActionCopyIntListTriggered(void);
  void OnActionGoBackTriggered(void);
  void OnAutoUpdateTimerTimeout(void);
  void OnEditUpdateTimerTimeout(void);
  void OnAutoScrollSelectionTimerTimeout(void);
  void OnResizeTimerTimeout(void);
  void OnScrollbarReleased(void);
  void OnToolbarChevronClicked(void);
  void OnContextMenuRequested(QPoint Pos);
  void OnMemZoneMenuActionTriggered(QAction* pAction);
  void _SlotOnGUIUpdate(void);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  /* Construction of the commands */
  void _CreateActions(void);
  void _CreateToolBar(void);
  void _UpdateActionState(void);
  QMenu* _CreateZoneMenu(QMenu* pParent);
  /* Go-to texts and the address box's history */
  void _AddToHistory(const QString& Text);
  void _FillAddrBox(const QStringList& Entries);
  bool _ParseGoToText(const QString& Text, uint64_t* pAddr) const;
  QString _ProposeGoToText(void) const;
  QString _RunGoToDialog(void);
  QString _RunRefreshDialog(void);
  void _FillRateBox(void);
  void _SelectRateText(const QString& Text);
  QString _RateText(void) const;
  /* Editing and write-back */
  bool _IsImageBound(void) const;
  void _WriteEdits(void);
  void _TypeChar(QKeyEvent* pEvent);
  uint64_t _NextItemLeft(uint64_t Item) const;
  /* Clipboard */
  int  _ReadSelection(QByteArray* pBytes);
  QString _SelectionText(bool Hex);
  void _SetClipboard(const QString& Text, const QByteArray& Bytes, const char* sFormat, const QByteArray& Data);
  uint64_t _PasteTarget(void) const;
  /* Ranges */
  bool _RangeOfCommand(uint64_t* pAddr, uint64_t* pNumBytes) const;
  bool _CheckRange(uint64_t Addr, uint64_t NumBytes);
  /* Reading */
  int  _ReadAttempt(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus);
  int  _ReadFromImage(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus);
  /* Navigation and geometry helpers */
  void _GoToStart(void);
  void _GoToEnd(void);
  void _ExtendSelection(void);
  void _WidenSelection(void);
  void _SetScrollBarValue(void);
  int64_t  _LineOf(uint64_t Addr) const;
  uint64_t _LineStart(uint64_t Addr) const;
  uint64_t _ItemStart(uint64_t Addr) const;
  uint64_t _AddrAt(QPoint Pos) const;
  int      _ColumnAt(int x) const;
  int      _LineAt(int y) const;
  HEXEDIT_LINE_LAYOUT _Layout(void) const;
  /* Painting */
  void _MarkDirty(int Line);
  void _MarkDirtyAddr(uint64_t Addr);
  void _MarkAllVisibleDirty(void);
  void _UpdateDirty(void);
  QRect _LineRect(int Line) const;
  QRect _CellRect(int Line, int Column1, int Column2) const;
  int  _FormatLine(uint64_t Addr, char* sBuf, int BufSize, HEXEDIT_COLOR_RUN* paRun, int* pNumRuns) const;
  void _PaintLine(QPainter* pPainter, int Line, uint64_t First, uint64_t End);
  void _PaintSelection(QPainter* pPainter, int Line, uint64_t LineAddr);
  void _BuildGlyphTable(const QFont& Font);
  void _DrawCells(QPainter* pPainter, const QString& Text, int Column, int Length, int x0, int Baseline) const;

  /* Memory source */
  MEMAREA*              m_pImg;
  const MEMAREA_API*    m_pAPI;
  HEXEDIT_MEM_CALLBACKS m_Callbacks;
  char                  m_acZone[HEXEDIT_ZONE_SIZE];
  uint8_t               m_AccessWidth;
  /* View window */
  HEXEDIT_VIEW*         m_pView;
  uint64_t              m_RequestedTop;
  int32_t               m_PendingScroll;   /* lines of a scroll in progress, negative: to higher addresses */
  /* Display */
  uint8_t               m_ItemSize;
  uint32_t              m_ByteOrder;       /* 0 little endian */
  int32_t               m_LineHeight;
  int32_t               m_CharWidth;
  int32_t               m_LeftMargin;
  QRawFont              m_GlyphFont;       /* the text font, for drawing cells glyph by glyph */
  quint32               m_aGlyph[256];     /* its glyph of each Latin-1 character, 0 = draw as text */
  /* Cursor and selection */
  uint64_t              m_CursorAddr;
  uint8_t               m_CursorNibble;
  uint8_t               m_InTextColumn;
  uint64_t              m_SelAnchor;
  uint64_t              m_SelEnd;
  uint64_t              m_SelLength;
  uint64_t              m_SelFirstLine;
  uint64_t              m_SelLineEnd;
  uint8_t               m_Selecting;
  QPoint                m_PressPos;
  QPoint                m_MousePos;        /* last viewport position of a move */
  int                   m_WheelRest;       /* wheel angle below one notch, kept between events */
  /* Marks */
  QHash<uint64_t, uint8_t> m_ChangeMarks;  /* address -> age 1..4 */
  std::set<int>         m_DirtyLines;
  int                   m_NumLinesPainted;
  /* History */
  std::vector<uint64_t> m_History;
  QString               m_LastGoToText;
  QString               m_LastLoadFile;
  QString               m_LastSaveFile;
  char                  m_acFilePath[HEXEDIT_PATH_SIZE];
  /* Configuration */
  HEXEDIT_CONFIG        m_Config;
  uint32_t              m_ReadOnly;
  /* Requests, under m_pMutex */
  uint8_t               m_UpdatePending;
  int32_t               m_ReadOnlyRequest;   /* mode to apply on the next update */
  int32_t               m_ByteOrderRequest;  /* byte order to apply on the next update */
  uint8_t               m_DataChanged;
  SYS_MUTEX*            m_pMutex;
  int                   m_NumGUIUpdates;
  uint8_t               m_Closed;          /* SignalClosed was emitted */
  /* Editing */
  std::vector<HEXEDIT_EDIT> m_Edits;       /* in order of entry */
  /* Misc */
  int64_t               m_ContextMenuTime;  /* ms since the epoch when the last context menu closed */
  int                   m_NumContextMenus;
  int                   m_LastKey;
  uint8_t               m_AddrBoxReady;     /* 0 while the box is refilled or an item edit finishes */
  /* Widgets */
  QPlainTextEdit*       m_pTextEditor;
  CustScrollBar*        m_pScrollBar;
  QToolBar*             m_pToolBar;
  QComboBox*            m_pAddrBox;
  QComboBox*            m_pRateBox;
  QLabel*               m_pRateLabel;
  QAction*              m_pRateLabelAction;  /* the tool bar's entries of the label and the box */
  QAction*              m_pRateBoxAction;
  QAction*              m_apAction[HEXEDIT_NUM_ACTIONS];
  QActionGroup*         m_pViewGroup;
  QActionGroup*         m_pAccessGroup;
  CEditOverlay*         m_pOverlay;
  QTimer*               m_pRefreshTimer;
  QTimer*               m_pEditUpdateTimer;
  QTimer*               m_pAutoScrollTimer;
  QTimer*               m_pResizeTimer;
};

#endif
