/*
 * CustTextView: the log and terminal text view of every GUI program (the
 * "Log" dock, text panes of settings pages, terminal panes of the viewers).
 * A scroll area around one CustTextArea, with a context menu, shortcuts and
 * a find bar. Text arrives as C strings: AddText on the GUI thread, or
 * AddTextAsync from any thread, which stores the lines and hands the
 * display work to the GUI thread through one queued request.
 *
 *   CUSTTEXTVIEW_CONFIG Config = {"Log", CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, 100, 0};
 *   CustTextView* pLog = new CustTextView(pParent, &Config);
 *   CustTextView::AddTextAsync(pLog, "\x1b[31mERROR\x1b[0m: no target\n");  // any thread
 *
 * Text modes: 0 plain; 1 ANSI colour sequences (ESC "[" ... "m"); 2
 * terminal text, where 0xFF and a hex digit switch among 16 channels, each
 * line shown with its "%02d> " prefix and its channel's colour. A display
 * line holds at most 4096 characters: longer lines go on in the next
 * display line, and the line callback still sees the line whole. A
 * terminal view also takes the owner's messages ("##> " lines) and echoed
 * input ("IN> " lines) between the channels' text; worker code reaches it
 * through the Qt-free CUSTTEXTVIEW.h.
 */
#ifndef CUSTTEXTVIEW_H
#define CUSTTEXTVIEW_H

#include <stdint.h>

#include <QColor>
#include <QScrollArea>

#include "CustTextArea.h"

class QAction;
class QFrame;
class QMenu;
class QShortcut;
class CustLineEdit;

#define CUSTTEXTVIEW_MODE_PLAIN    0  /* plain text */
#define CUSTTEXTVIEW_MODE_ANSI     1  /* ANSI colour escape sequences */
#define CUSTTEXTVIEW_MODE_TERMINAL 2  /* terminal text with channel switches */

#define CUSTTEXTVIEW_SCHEME_WHITE       0  /* black on white */
#define CUSTTEXTVIEW_SCHEME_BLACK       1  /* white on black */
#define CUSTTEXTVIEW_SCHEME_TRANSPARENT 2  /* black on the parent's background */

/* Handed to the constructor and copied. Out-of-range Mode or ColourScheme
 * take the default's value; NumLines is kept within 1..10000. */
typedef struct CUSTTEXTVIEW_CONFIG {
  const char* sName;         /* name in report messages (may be null; 63 characters kept) */
  int         Mode;          /* CUSTTEXTVIEW_MODE_... */
  int         ColourScheme;  /* CUSTTEXTVIEW_SCHEME_... */
  uint32_t    NumLines;      /* initial line slots; the ring grows to 10000 */
  uint8_t     ShowClearAll;  /* not 0: the context menu offers "Clear All" */
} CUSTTEXTVIEW_CONFIG;

/* The default configuration: no name, ANSI, transparent, 100 slots. */
extern const CUSTTEXTVIEW_CONFIG CUSTTEXTVIEW_DefaultConfig;

class CustTextView : public QScrollArea {
  Q_OBJECT
public:
  explicit CustTextView(QWidget* pParent = nullptr);
  CustTextView(QWidget* pParent, const CUSTTEXTVIEW_CONFIG* pConfig);
  ~CustTextView() override;

  /* GUI thread: appends the text; 0, or CUSTTEXTVIEW_ERR_MEMORY. */
  int  AddText(const char* sText);
  /* Any thread: appends the text without touching a widget; the display
   * follows on the GUI thread. 0 without effect for a null view or text. */
  static int AddTextAsync(CustTextView* pView, const char* sText);
  int  AddTextAsync(const char* sText) { return AddTextAsync(this, sText); }
  /* As AddTextAsync for NumBytes bytes of text (it stops at a zero byte). */
  static int AddTextAsyncLen(CustTextView* pView, const char* sText, uint32_t NumBytes);
  /* GUI thread (or with the text lock of an asynchronous call): the
   * NumBytes bytes through the mode's writer, zero bytes skipped; the bytes
   * taken, or CUSTTEXTVIEW_ERR_MEMORY. */
  int  AddTextLen(const char* sText, uint32_t NumBytes);
  /* Terminal views only (else 0): a message line, or echoed input ended
   * when Complete is not 0 (CustTextArea::AddMessage, AddTextEx). */
  int  AddMessage(const char* sText);
  int  AddEcho(const char* sText, int Complete);
  /* Any thread: AddEcho; 0 for a null view or text. */
  static int AddEchoAsync(CustTextView* pView, const char* sText, int Complete);
  /* Any thread: Set/ClearLineCallback; 0, or -1 for a null view (or callback). */
  static int SetLineCallbackAsync(CustTextView* pView, CUSTTEXTVIEW_LINE_FUNC* pfLine);
  static int ClearLineCallbackAsync(CustTextView* pView);
  /* Any thread: deletes all lines without touching a widget; the display
   * follows on the GUI thread (one update). */
  static void ClearAsync(CustTextView* pView);
  int  SetText(const char* sText);
  void Clear(void);
  int  SetAutoUpdate(int OnOff);  /* previous value 0/1 */
  int  SetAutoScroll(int OnOff);  /* previous value 0/1 */
  int  SetLocal8Bit(int OnOff);   /* previous value 0/1; text and copies are local 8-bit */
  /* Every completed line goes to the callback, then "\r\n" (on the thread
   * that added the text, under the view's lock). */
  void SetLineCallback(CUSTTEXTVIEW_LINE_FUNC* pfLine);
  void ClearLineCallback(void);
  void SetReportCallbacks(CUSTTEXTVIEW_REPORT_FUNC* pfError, CUSTTEXTVIEW_REPORT_FUNC* pfWarning);
  /* Switches off the first shortcut, in table order, whose keys are sKey
   * ("F3"): 0, or -1 when the view has none such. */
  int  DisableShortcut(const char* sKey);
  void SetFontSizeOf(unsigned PointSize);  /* sizes above 64 are ignored */

  /* Test accessors. */
  CustTextArea* GetArea(void) const { return m_pArea; }
  QFrame*       GetFindBar(void) const { return m_pFindBar; }
  CustLineEdit* GetFindEdit(void) const { return m_pFindEdit; }
  QMenu*        GetContextMenu(void) const { return m_pMenu; }
  QColor        GetBarColour(void) const { return m_BarColour; }
  int           GetUpdateRunCount(void) const { return m_NumUpdateRuns; }

signals:
  void SignalRequestGUIUpdate(void);
  void SignalTextUpdated(void);

private slots:
  void _OnContextMenuRequest(const QPoint& Pos);
  void _OnUpdateGUI(void);
  void _OnTextUpdated(void);
  void _OnCopy(void);
  void _OnSelectAll(void);
  void _OnScrollToTop(void);
  void _OnScrollToBottom(void);
  void _SlotOnActFind(void);
  void _SlotOnClearAll(void);
  void _SlotOnActFindPrev(void);
  void _SlotOnActFindNext(void);
  void _SlotOnActFindExit(void);
  void _SlotOnEscape(void);

protected:
  void focusInEvent(QFocusEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;

private:
  friend int CUSTTEXTVIEW_AddTextAsyncLen(CustTextView* pView, const char* sText, uint32_t NumBytes);
  void _BuildCommands(int ShowClearAll);
  void _RequestUpdateLocked(void);
  /* Runs Op under the text lock with auto update off, then asks for the
   * queued display update; Op's result. */
  template <typename OP> static int _Async(CustTextView* pView, OP Op);
  void _BuildFindBar(void);
  void _PlaceFindBar(void);
  void _SetBarColour(const QColor& Colour);
  void _ResetFind(void);
  void _Find(int Backward);
  QByteArray _ToBytes(const QString& Text) const;
  QString    _FromBytes(const char* pData, int NumBytes) const;

  CustTextArea*    m_pArea;
  /* Find state, guarded by the area's lock. */
  CUSTTEXTVIEW_POS m_FindPos;
  uint8_t          m_Found;
  uint8_t          m_UpdateRequested;  /* a queued _OnUpdateGUI is on its way */
  int              m_NumUpdateRuns;
  QFrame*          m_pFindBar;
  CustLineEdit*    m_pFindEdit;
  QColor           m_BarColour;
  QMenu*           m_pMenu;
  QAction*         m_pActCopy;
  QShortcut*       m_apShortcut[12];  /* per command of the table; null where it has none */
};

#endif
