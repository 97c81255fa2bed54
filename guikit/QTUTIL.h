/*
 * QTUTIL: the widget factories and helpers of the GUI kit. Every dialog and
 * window of the suite is built in code from these functions, so that each
 * button, field, table and menu carries the same settings. Plain functions
 * on C strings; GUI thread only.
 *
 *   QPushButton* p = QTUTIL_CreateFixedButton(this, "&OK", this, SLOT(_SlotOnBtnOK()));
 *   QLineEdit* pHex = QTUTIL_CreateHexEdit(this, this, SLOT(_SlotOnHexEdit()));
 *
 * Conventions:
 * - Texts are Latin-1 C strings; a null text sets no text. File and folder
 *   names are local 8-bit (UTF-8 here).
 * - Signals and slots are given in Qt's string form (SIGNAL()/SLOT()); a null
 *   slot makes no connection. Every connection is checked: a failed one
 *   aborts Debug builds with a message naming object, signal and slot, and
 *   is written to stderr in release builds.
 * - New objects belong to their Qt parent.
 */
#ifndef QTUTIL_H
#define QTUTIL_H

#include <stdint.h>

#include <QFileDialog>
#include <QFrame>
#include <QString>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QIcon;
class QLabel;
class QLayout;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;
class CustLineEdit;
class CustProgBar;
class CustTextView;

typedef struct QTUTIL_COMBO_ITEM {
  const char* sText;  /* shown text; null ends a list */
  uint32_t    Value;  /* stored as the item's user data */
} QTUTIL_COMBO_ITEM;

typedef struct QTUTIL_COLUMN {
  const char* sTitle;     /* header text */
  int         Alignment;  /* Qt::Alignment of the header text, 0 = default */
} QTUTIL_COLUMN;

typedef struct QTUTIL_MARGINS {
  int Left;    /* pixels */
  int Top;
  int Right;
  int Bottom;
} QTUTIL_MARGINS;

/*********************************************************************
 * Widget factories
 */
QHBoxLayout*    QTUTIL_CreateHBoxLayout(void);  /* a horizontal box layout without parent (button rows) */
QPushButton*    QTUTIL_CreatePushButton(QWidget* pParent, const char* sText, const QObject* pReceiver, const char* sSlot);  /* released() -> slot, autoDefault */
QPushButton*    QTUTIL_CreateFixedButton(QWidget* pParent, const char* sText, const QObject* pReceiver, const char* sSlot);  /* fixed to its size hint */
QPushButton*    QTUTIL_CreateTextButton(QWidget* pParent, const char* sText, const QObject* pReceiver, const char* sSlot);   /* width = text width + 12 */
QCheckBox*      QTUTIL_CreateCheckBox(QWidget* pParent, const char* sText, const char* sSignal, const QObject* pReceiver, const char* sSlot);
QRadioButton*   QTUTIL_CreateRadioButton(QWidget* pParent, const char* sText, int State, const QObject* pReceiver, const char* sSlot);  /* toggled(bool) */
QComboBox*      QTUTIL_CreateComboBox(QWidget* pParent, const QTUTIL_COMBO_ITEM* paItem, int NumItems);  /* not editable */
/* Appends the entries in order; an entry with a null text ends the list. */
void            QTUTIL_AddComboItems(QComboBox* pBox, const QTUTIL_COMBO_ITEM* paItem, int NumItems);
/* The value of row Index of the table, or of row 0 when Index is not below NumItems (also for -1);
 * 0 for a null or empty table. */
uint32_t        QTUTIL_GetComboItemValue(const QTUTIL_COMBO_ITEM* paItem, int NumItems, int Index);
/* valueChanged(int) -> slot when receiver and slot are given; no buttons. */
QSpinBox*       QTUTIL_CreateSpinBox(QWidget* pParent, int Min, int Max, const QObject* pReceiver, const char* sSlot);
/* ReadOnly 1: read-only with a transparent base; any other value: editable. */
CustLineEdit*   QTUTIL_CreateLineEdit(QWidget* pParent, const char* sText, int ReadOnly);
/* Up to 8 hex digits (Signed: one leading minus too); editingFinished() -> slot. */
CustLineEdit*   QTUTIL_CreateHexEditEx(QWidget* pParent, const QObject* pReceiver, int Signed, const char* sSlot);
CustLineEdit*   QTUTIL_CreateHexEdit(QWidget* pParent, const QObject* pReceiver, const char* sSlot);
/* A decimal field for a value of Min..Max that a spin box cannot hold (a
 * range beyond the signed 32 bits): up to 20 digits, a leading minus when
 * Min is negative; it shows Value (read unsigned) clamped into the range. */
CustLineEdit*   QTUTIL_CreateDecimalEdit(QWidget* pParent, int64_t Min, int64_t Max, uint32_t Value);
/* Its digits as a number clamped into Min..Max (no digits count as 0). */
int64_t         QTUTIL_GetDecimalEditValue(const QLineEdit* pEdit, int64_t Min, int64_t Max);
QLabel*         QTUTIL_CreateLabel(QWidget* pParent, const char* sText);
QLabel*         QTUTIL_CreateFixedLabel(QWidget* pParent, const char* sText);  /* fixed to its minimum size hint */
/* A sunken panel showing the picture decoded from NumBytes of pData in
 * sFormat ("PNG"), scaled to Percent of its width (0 or 100: as it is), on
 * the style sheet (null: a white background). No or undecodable data: the
 * empty panel. */
QLabel*         QTUTIL_CreatePixmapLabel(QWidget* pParent, const void* pData, unsigned NumBytes, const char* sFormat,
                                         const char* sStyleSheet, int Percent);
QFrame*         QTUTIL_CreateFrame(QWidget* pParent, QFrame::Shape Shape);      /* sunken line */
QPlainTextEdit* QTUTIL_CreatePlainTextEdit(QWidget* pParent, int ReadOnly);
CustProgBar*    QTUTIL_CreateProgressBar(QWidget* pParent);
/* No editing, whole rows selected one at a time, no grid; paColumn may be null. */
QTableWidget*   QTUTIL_CreateTableWidget(QWidget* pParent, const QTUTIL_COLUMN* paColumn, int NumColumns, int MinWidth);
QGroupBox*      QTUTIL_CreateGroupBox(QWidget* pParent, const char* sTitle, QLayout* pLayout);
QGroupBox*      QTUTIL_CreateCheckableGroupBox(QWidget* pParent, const char* sTitle, QLayout* pLayout, int Checkable,
                                               const QObject* pReceiver, const char* sSlot);  /* toggled(bool) */
QGridLayout*    QTUTIL_CreateGridLayout(QWidget* pParent);
QGridLayout*    QTUTIL_CreateGridLayoutMargins(QWidget* pParent, const QTUTIL_MARGINS* pMargins);
QWidget*        QTUTIL_CreateWidget(QWidget* pParent, QLayout* pLayout);
/* A plain widget holding the layout, made the window's central widget. */
QWidget*        QTUTIL_CreateCentralWidget(QMainWindow* pWindow, QLayout* pLayout);
/* Log view with the default configuration (ANSI colours, transparent). */
CustTextView*   QTUTIL_CreateTextView(QWidget* pParent);
/* Dock with the content and a CustDockWidgetTitleBar, added in the area. */
QDockWidget*    QTUTIL_CreateDockWidget(QMainWindow* pMainWindow, const char* sTitle, QWidget* pContent, Qt::DockWidgetArea Area);
QMenu*          QTUTIL_CreateMenu(QWidget* pParent, const char* sTitle, QMenuBar* pMenuBar);
QMenu*          QTUTIL_CreateSubMenu(QWidget* pParent, const char* sTitle, QMenu* pMenu);
/* triggered() -> slot; the shortcut is a portable key text ("Ctrl+C"). */
QAction*        QTUTIL_CreateAction(QObject* pParent, QWidget* pWidget, const char* sText, const char* sShortcut,
                                    const QObject* pReceiver, const char* sSlot);
QAction*        QTUTIL_CreateActionWithTip(QObject* pParent, QWidget* pWidget, const char* sText, const char* sShortcut,
                                           const QObject* pReceiver, const char* sSlot, const char* sTip);
QActionGroup*   QTUTIL_CreateActionGroup(QObject* pParent);

/*********************************************************************
 * Window, palette and field helpers
 */
void QTUTIL_SetStayOnTop(QWidget* pWidget, int OnOff);
void QTUTIL_RemoveHelpButton(QWidget* pWidget);
void QTUTIL_InheritPalette(QWidget* pWidget);      /* the parent's palette, or the application's */
void QTUTIL_SetTransparentBase(QWidget* pWidget);  /* Base brush transparent in every group */
/* Parses the field's first 15 characters as hex into *pValue (may be null;
 * 0 when it does not parse): 0. An empty field becomes "0": -1, *pValue
 * untouched. */
int  QTUTIL_GetLineEditValue(QLineEdit* pEdit, uint32_t* pValue);
/* A checked string-form connect (see the conventions above); true when made. */
bool QTUTIL_Connect(const QObject* pSender, const char* sSignal, const QObject* pReceiver, const char* sSlot,
                    Qt::ConnectionType Type = Qt::AutoConnection);

/*********************************************************************
 * Text, links and clipboard
 */
/* Plain text to label HTML: entities, "<br>" for each line break, web
 * links as <a> elements. Writes only whole pieces and always terminates
 * within OutSize - 1 (nothing for size 0). 1 when the text holds a link. */
int  QTUTIL_TextToHtml(const char* sSource, char* sOut, unsigned OutSize);
void QTUTIL_SetLabelRichText(QLabel* pLabel, int MouseLinks, int KeyboardLinks);
/* Opens a web address or a file in the desktop's program: 0, or -1. */
int  QTUTIL_OpenUrl(const char* sUrl);
void QTUTIL_SetClipboardData(const void* pData, unsigned NumBytes, const char* sFormat);
/* Copies at most DestSize bytes of the clipboard's data in that format;
 * the full size of the data, or -1 when the format is absent. */
int  QTUTIL_GetClipboardData(void* pDest, int DestSize, const char* sFormat);
/* A fixed-size record from the clipboard: 0 when it holds exactly Size
 * bytes of that format (copied into pRecord), else -1 with pRecord
 * unchanged. The bytes come from any program: the caller terminates its
 * text fields and checks its indices. */
int  QTUTIL_GetClipboardRecord(const char* sFormat, void* pRecord, int Size);
QString QTUTIL_Local8BitToQString(const char* sText);
void QTUTIL_QStringToBuffer(char* sDest, const QString& Text, int DestSize);
/* A GUI text back into its Latin-1 bytes (characters beyond Latin-1 become
 * "?"), cut to DestSize - 1 and terminated. */
void QTUTIL_QStringToLatin1(char* sDest, const QString& Text, int DestSize);

/*********************************************************************
 * File dialogs. Results are local 8-bit paths with native separators; 0
 * when chosen, -1 when cancelled or when the path does not fit the buffer
 * (the buffer then holds an empty text). The selected filter (may be null)
 * is in/out and bounded by its size.
 */
int QTUTIL_GetExistingDirectory(QWidget* pParent, char* sBuffer, int BufferSize, const char* sCaption, const char* sStartDir);
int QTUTIL_GetOpenFileName(QWidget* pParent, char* sBuffer, int BufferSize, const char* sCaption, const char* sStart,
                           const char* sFilter, char* sSelectedFilter, int SelectedFilterSize);
/* As QTUTIL_GetOpenFileName; a chosen name without extension gets the one
 * of the selected filter. */
int QTUTIL_GetSaveFileName(QWidget* pParent, char* sBuffer, int BufferSize, const char* sCaption, const char* sStart,
                           const char* sFilter, char* sSelectedFilter, int SelectedFilterSize);

/*********************************************************************
 * Fonts, metrics, pictures and the application
 */
void     QTUTIL_SetMonospaceFont(QFont* pFont);
unsigned QTUTIL_GetFontHeight(const QWidget* pWidget);
unsigned QTUTIL_GetTextWidth(const QWidget* pWidget, const char* sText);  /* in the widget's font */
/* The icon's largest pixmap that fits Width x Height, halving the box down
 * to 8 x 8: 0, or -1 when none fits. */
int      QTUTIL_GetFittingPixmap(const QIcon& Icon, QPixmap* pPixmap, int Width, int Height);
/* Called by every GUI program right after creating its QApplication; the
 * application's end then calls QTUTIL_EndPooledThreads. */
void     QTUTIL_InitApplication(void);
/* Empties Qt's global thread pool and waits (at most 2 s) until its threads
 * are gone: the number still there, 0 when all have ended. */
int      QTUTIL_EndPooledThreads(void);
unsigned QTUTIL_GetDefaultFontSize(void);  /* 8 */

/*********************************************************************
 * Test seam (tests only): the three file dialogs call the hook instead of
 * opening a dialog, with the arguments the dialog would get. It returns the
 * chosen path (empty = cancelled) and may change *pSelectedFilter.
 */
#define QTUTIL_FILE_DIALOG_OPEN 0
#define QTUTIL_FILE_DIALOG_SAVE 1
#define QTUTIL_FILE_DIALOG_DIR  2
typedef QString QTUTIL_FILE_DIALOG_HOOK(int Kind, QWidget* pParent, const QString& Caption, const QString& Start,
                                        const QString& Filter, QString* pSelectedFilter, QFileDialog::Options Options);
void QTUTIL_TEST_SetFileDialogHook(QTUTIL_FILE_DIALOG_HOOK* pfHook);  /* null: real dialogs */

#endif
