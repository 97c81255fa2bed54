/*
 * CHexEditor: construction, configuration, the GUI-update requests, the
 * title and the messages. The request fields (update pending, read-only
 * and byte-order requests, data changed), the file path and the
 * modified-state query are guarded by the window's recursive lock; every
 * other member belongs to the GUI thread.
 */
#include "CHexEditor.h"

#include <string.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>

#include "CEditOverlay.h"
#include "CustScrollBar.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

// The constructor uses this twice: copied into m_Config before any helper runs, so none of them
// meets unset fields, and passed to ApplyConfig at the very end, once actions, boxes and timers
// exist.
static const HEXEDIT_CONFIG _DefaultConfig = {1, 1, 1, 1, 1, 1, 0};

/* Holds the window's request lock for one scope. */
class HEXEDIT_LOCK {
public:
  // Waits without a time limit. Scopes nest on one thread: _SlotOnGUIUpdate holds the lock while
  // SetEndianMode, SetReadOnly and UpdateTitle take it again, so the mutex must stay recursive.
  explicit HEXEDIT_LOCK(SYS_MUTEX* pMutex) : m_pMutex(pMutex) { SYS_MUTEX_Lock(m_pMutex, SYS_INFINITE); }
  ~HEXEDIT_LOCK() { SYS_MUTEX_Unlock(m_pMutex); }
  // A copy would unlock the same mutex a second time.
  HEXEDIT_LOCK(const HEXEDIT_LOCK&) = delete;
  HEXEDIT_LOCK& operator=(const HEXEDIT_LOCK&) = delete;

private:
  SYS_MUTEX* m_pMutex;
};

// The parent owns the timer, which is returned stopped; a single-shot one fires once per start.
static QTimer* _CreateTimer(QObject* pParent, const char* sName, int IntervalMs, bool SingleShot) {
  QTimer* pTimer = new QTimer(pParent);
  pTimer->setObjectName(QString::fromLatin1(sName));
  pTimer->setInterval(IntervalMs);
  pTimer->setSingleShot(SingleShot);
  return pTimer;
}

CHexEditor::CHexEditor(QWidget* pParent, Qt::WindowFlags Flags) : QMainWindow(pParent, Flags) {
  m_pImg = nullptr;
  m_pAPI = nullptr;
  memset(&m_Callbacks, 0, sizeof(m_Callbacks));
  m_acZone[0] = 0;
  m_AccessWidth = 0;
  // Allocated on its own because the two arrays take 2 MiB, too much for a window object placed on
  // a stack. The fills below set up the view's rule that bytes not loaded are data 0 and status
  // not read.
  m_pView = new HEXEDIT_VIEW;
  m_pView->Top = 0;
  m_pView->NumBytesLoaded = 0;
  memset(m_pView->abData, 0, sizeof(m_pView->abData));
  memset(m_pView->abStatus, HEXEDIT_STATUS_NOT_READ, sizeof(m_pView->abStatus));
  m_RequestedTop = 0;
  m_PendingScroll = 0;
  m_ItemSize = 1;
  m_ByteOrder = 0;
  m_LineHeight = 1;
  m_CharWidth = 1;
  // Must be set before the text area is built, which takes it as its document margin.
  m_LeftMargin = 2;
  m_CursorAddr = 0;
  m_CursorNibble = 0;
  m_InTextColumn = 0;
  m_SelAnchor = 0;
  m_SelEnd = 0;
  m_SelLength = 0;
  m_SelFirstLine = 0;
  m_SelLineEnd = 0;
  m_Selecting = 0;
  m_WheelRest = 0;
  m_NumLinesPainted = 0;
  m_LastGoToText = QStringLiteral("0");
  m_acFilePath[0] = 0;
  m_Config = _DefaultConfig;
  m_ReadOnly = 0;
  m_UpdatePending = 0;
  m_ReadOnlyRequest = 0;
  m_ByteOrderRequest = 0;
  m_DataChanged = 0;
  m_NumGUIUpdates = 0;
  m_Closed = 0;
  m_ContextMenuTime = 0;
  m_NumContextMenus = 0;
  m_LastKey = 0;
  m_AddrBoxReady = 1;
  m_pMutex = SYS_MUTEX_Create(nullptr);
  // Queued because RequestGUIUpdate may emit from another thread, with the lock held: the slot
  // then runs later from the event loop of the window's own thread. A direct call would touch
  // widgets in the requesting thread.
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateGUI()), this, SLOT(_SlotOnGUIUpdate()), Qt::QueuedConnection);

  setObjectName(QStringLiteral("HexEditor"));
  setWindowTitle(QStringLiteral("Form"));
  QWidget* pCentral = new QWidget(this);
  pCentral->setObjectName(QStringLiteral("pCentralWidget"));
  QHBoxLayout* pLayout = new QHBoxLayout(pCentral);
  pLayout->setObjectName(QStringLiteral("pHLayout"));
  pLayout->setSpacing(0);
  pLayout->setContentsMargins(0, 0, 0, 0);
  m_pTextEditor = new QPlainTextEdit(pCentral);
  m_pTextEditor->setObjectName(QStringLiteral("pTextEditor"));
  m_pTextEditor->setReadOnly(true);
  // Together with read-only this stops the widget's own selecting and typing; the window handles
  // input through its event filter.
  m_pTextEditor->setTextInteractionFlags(Qt::NoTextInteraction);
  m_pTextEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pTextEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pTextEditor->setFrameShape(QFrame::Box);
  m_pTextEditor->setFrameShadow(QFrame::Sunken);
  m_pTextEditor->setFocusPolicy(Qt::StrongFocus);
  m_pTextEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  m_pTextEditor->setAcceptDrops(false);
  m_pTextEditor->document()->setDocumentMargin(m_LeftMargin);
  // Qt no longer erases the background before a paint, so the painting code has to cover the whole
  // exposed region itself.
  m_pTextEditor->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  m_pTextEditor->viewport()->setCursor(Qt::IBeamCursor);
  m_pScrollBar = new CustScrollBar(Qt::Vertical, pCentral);
  m_pScrollBar->setObjectName(QStringLiteral("pScrollBar"));
  pLayout->addWidget(m_pTextEditor);
  pLayout->addWidget(m_pScrollBar);
  setCentralWidget(pCentral);
  // Both objects need the filter: in a Qt scroll area, mouse and paint events go to the viewport,
  // key and focus events to the widget itself.
  m_pTextEditor->installEventFilter(this);
  m_pTextEditor->viewport()->installEventFilter(this);
  QTUTIL_Connect(m_pScrollBar, SIGNAL(actionTriggered(int)), this, SLOT(OnScrollbarActionTriggered(int)));
  QTUTIL_Connect(m_pScrollBar, SIGNAL(sliderReleased()), this, SLOT(OnScrollbarReleased()));
  m_pOverlay = new CEditOverlay(m_pTextEditor);
  QTUTIL_Connect(m_pOverlay, SIGNAL(Closed()), this, SLOT(OnItemEditingFinished()));
  _CreateActions();
  _CreateToolBar();

  m_pRefreshTimer = _CreateTimer(this, "pRefreshTimer", 0, false);
  m_pEditUpdateTimer = _CreateTimer(this, "pEditUpdateTimer", 500, true);
  m_pAutoScrollTimer = _CreateTimer(this, "pAutoScrollTimer", 20, false);
  m_pResizeTimer = _CreateTimer(this, "pResizeTimer", 10, true);
  QTUTIL_Connect(m_pRefreshTimer, SIGNAL(timeout()), this, SLOT(OnAutoUpdateTimerTimeout()));
  QTUTIL_Connect(m_pEditUpdateTimer, SIGNAL(timeout()), this, SLOT(OnEditUpdateTimerTimeout()));
  QTUTIL_Connect(m_pAutoScrollTimer, SIGNAL(timeout()), this, SLOT(OnAutoScrollSelectionTimerTimeout()));
  QTUTIL_Connect(m_pResizeTimer, SIGNAL(timeout()), this, SLOT(OnResizeTimerTimeout()));

  ApplyFont(QApplication::font());
  m_AccessWidth = 0;  /* the check marks stay as the action table sets them */
  ClearSelection();
  m_ChangeMarks.clear();
  GoToAddress(0, true, false);
  SetItemFormat(1);
  ShowToolbar(true);
  _FillAddrBox(QStringList());
  _UpdateActionState();
  UpdateTitle();
  ApplyConfig(&_DefaultConfig);
}

/* The children outlive this body: nothing they do while they go may reach
 * the window's slots or its event filter. */
CHexEditor::~CHexEditor() {
  for (QObject* p : {(QObject*)m_pOverlay, (QObject*)m_pAddrBox, (QObject*)m_pAddrBox->lineEdit(),
                     (QObject*)m_pRateBox, (QObject*)m_pScrollBar}) {
    p->disconnect(this);
  }
  for (QObject* p : {(QObject*)m_pTextEditor, (QObject*)m_pTextEditor->viewport(), (QObject*)m_pAddrBox->lineEdit()}) {
    p->removeEventFilter(this);
  }
  // The view is no QObject, so no parent deletes it. It goes only after the links above are cut,
  // since slots and the event filter work on the window's state.
  delete m_pView;
  SYS_MUTEX_Delete(&m_pMutex);
}

/*********************************************************************
 * Configuration
 */
void CHexEditor::SetRefreshInterval(int Ms) {
  // Starting a running timer restarts it with the new interval.
  if (Ms > 0) {
    m_pRefreshTimer->start(Ms);
  } else {
    m_pRefreshTimer->stop();
    // stop() alone would keep the old interval; 0 restores the state the constructor set up.
    m_pRefreshTimer->setInterval(0);
  }
}

/* The requests keep the value set here, so that a later update applies
 * what the GUI thread set last rather than an older request. */
void CHexEditor::SetReadOnly(int Mode) {
  m_ReadOnly = (uint32_t)Mode;
  // Paste, fill and load are withheld in mode 1 only. Mode 2 leaves them available and, like mode
  // 1, closes the item editor.
  m_apAction[HEXEDIT_ACTION_PASTE]->setEnabled(Mode != 1);
  {
    HEXEDIT_LOCK Lock(m_pMutex);
    m_ReadOnlyRequest = Mode;
  }
  // Both conditions count: going back to mode 0 does not bring up a fill action that the
  // configuration hides.
  m_apAction[HEXEDIT_ACTION_FILL]->setVisible(m_Config.ShowFill != 0 && Mode != 1);
  m_apAction[HEXEDIT_ACTION_LOAD]->setVisible(m_Config.ShowLoad != 0 && Mode != 1);
  if (Mode != 0) {
    CloseItemEditor();
  }
}

void CHexEditor::SetEndianMode(int BigEndian) {
  m_ByteOrder = (uint32_t)BigEndian;
  {
    HEXEDIT_LOCK Lock(m_pMutex);
    m_ByteOrderRequest = BigEndian;
  }
  Redraw();
}

void CHexEditor::SetFilePath(const char* sPath) {
  // A null path is stored as empty, which UpdateTitle shows as "Memory". The title itself changes
  // only at the next UpdateTitle.
  HEXEDIT_LOCK Lock(m_pMutex);
  UTIL_CopyString(m_acFilePath, sPath != nullptr ? sPath : "", sizeof(m_acFilePath));
}

void CHexEditor::SetMemCallbacks(const HEXEDIT_MEM_CALLBACKS* pCallbacks) {
  // The structure is copied, so the caller's may be a local, as in SetTargetAccess. Null also
  // removes the message callback, after which reports are dropped silently.
  if (pCallbacks != nullptr) {
    m_Callbacks = *pCallbacks;
  } else {
    memset(&m_Callbacks, 0, sizeof(m_Callbacks));
  }
}

void CHexEditor::SetTargetAccess(const HEXEDIT_TARGET_CALLBACKS* pCallbacks) {
  HEXEDIT_MEM_CALLBACKS Cb = m_Callbacks;  /* the message callback stays */
  Cb.pfReadMem = nullptr;
  Cb.pfWriteMem = nullptr;
  Cb.pfGetZoneList = nullptr;
  if (pCallbacks != nullptr) {
    Cb.pfReadMem = pCallbacks->pfReadMem;
    Cb.pfWriteMem = pCallbacks->pfWriteMem;
    Cb.pfGetZoneList = pCallbacks->pfGetZoneList;
  }
  SetMemCallbacks(&Cb);
}

void CHexEditor::TriggerSave(void) {
  if (m_Config.ShowSave != 0) {
    m_apAction[HEXEDIT_ACTION_SAVE]->trigger();
  }
}

void CHexEditor::Refresh(void) {
  uint64_t Top = m_pView->Top;
  // A plain reload needs the view to start at the requested top and that top to lie within the
  // scroll range. With a top of 0x1000 and GetMaxTop() at 0x800 the other branch runs, which adds
  // nothing to the history.
  if (m_RequestedTop == Top && Top >= GetFirstLine() && Top <= GetMaxTop()) {
    ReloadPage();
  } else {
    GoToAddress(m_RequestedTop, true, false);  /* also brings a top outside a new image back into it */
  }
  UpdateTitle();
}

/*********************************************************************
 * Requests from other threads
 */
void CHexEditor::RequestGUIUpdate(void) {
  HEXEDIT_LOCK Lock(m_pMutex);
  // Test and set happen under one lock, so three requests made before the slot runs queue a single
  // signal and raise m_NumGUIUpdates by one.
  if (m_UpdatePending == 0) {
    m_UpdatePending = 1;
    emit _SignalUpdateGUI();
  }
}

void CHexEditor::_SlotOnGUIUpdate(void) {
  // Held to the end, so another thread's request waits until this update is applied and the
  // pending flag cleared; it then queues an update of its own.
  HEXEDIT_LOCK Lock(m_pMutex);
  m_NumGUIUpdates++;
  // Byte order and mode are applied on every update, whichever was requested. This changes nothing
  // unasked because the setters keep the request fields equal to the current values.
  SetEndianMode(m_ByteOrderRequest);
  if (m_DataChanged != 0) {
    ClearView();
    Refresh();
    m_DataChanged = 0;
    ClearChangeMarks();  /* a reload after a data change marks nothing as changed */
  }
  SetReadOnly(m_ReadOnlyRequest);
  m_UpdatePending = 0;
  UpdateTitle();
}

int CHexEditor::GetModifiedState(void) {
  HEXEDIT_LOCK Lock(m_pMutex);
  if (m_pImg == nullptr || m_pAPI == nullptr || m_pAPI->pfGetState == nullptr) {
    return 0;
  }
  // Zeroed first, so a state call that writes nothing reads as unmodified. Only the second byte is
  // used here.
  uint8_t abState[2] = {0, 0};
  m_pAPI->pfGetState(m_pImg, abState);
  return abState[1];
}

/*********************************************************************
 * Title and messages
 */
void CHexEditor::UpdateTitle(void) {
  QString Title;
  {
    HEXEDIT_LOCK Lock(m_pMutex);
    Title = m_acFilePath[0] != 0 ? QTUTIL_Local8BitToQString(m_acFilePath) : QStringLiteral("Memory");
  }
  // While the view's top is 0 the requested top is shown instead: a request for 0x2000 gives
  // "00002000".
  uint64_t Top = m_pView->Top != 0 ? m_pView->Top : m_RequestedTop;
  char acAddr[24];
  // Addresses above 32 bits are printed in two halves, the lower padded to eight digits:
  // 0x100000010 becomes "1" and "00000010", while 0x1000 alone becomes "00001000".
  if ((Top >> 32) != 0) {
    PRINTF_Snprintf(acAddr, sizeof(acAddr), "%X%.08X", (unsigned)(Top >> 32), (unsigned)(Top & 0xFFFFFFFFu));
  } else {
    PRINTF_Snprintf(acAddr, sizeof(acAddr), "%.08X", (unsigned)Top);
  }
  Title += QStringLiteral(" @ ") + QString::fromLatin1(acAddr);
  if (m_pRefreshTimer->isActive()) {
    Title += QStringLiteral(", ") + _RateText() + QStringLiteral(" refresh");
  }
  if (m_acZone[0] != 0) {
    Title += QStringLiteral(", Zone: ") + QString::fromLatin1(m_acZone);
  }
  if (GetModifiedState() != 0) {
    Title += QStringLiteral(" (*)");
  }
  // Refresh comes through here each time, so listeners are told only when the text really differs.
  if (Title != windowTitle()) {
    setWindowTitle(Title);
    emit SignalTitleUpdate(Title);
  }
}

void CHexEditor::ReportInfo(const QString& Text) {
  if (m_Callbacks.pfShowMessage != nullptr) {
    m_Callbacks.pfShowMessage(Text, 0);
  }
}

void CHexEditor::ReportError(const QString& Text) {
  if (m_Callbacks.pfShowMessage != nullptr) {
    m_Callbacks.pfShowMessage(Text, 1);
  }
}

/*********************************************************************
 * Closing: SignalClosed once in the window's life; a closed window stays
 * alive (its owner deletes it) and reads nothing on its own.
 */
void CHexEditor::closeEvent(QCloseEvent* pEvent) {
  // Later close events skip this block but are still accepted. The flag is set before the signal,
  // so a slot that closes the window again causes no second SignalClosed. The edit update timer is
  // not stopped here.
  if (m_Closed == 0) {
    m_Closed = 1;
    m_pRefreshTimer->stop();
    m_pAutoScrollTimer->stop();
    m_pResizeTimer->stop();
    m_Selecting = 0;
    emit SignalClosed();
  }
  pEvent->accept();
}
