/*
 * CHexEditor: the commands' widgets. Twenty actions from one table, the
 * tool bar with the address and rate boxes, the configuration and
 * read-only mode acting on them, the enable state, the context menu with
 * the host's memory zones, and the tool bar's chevron, which opens the
 * context menu unless one closed just before.
 *
 * Every action but "Set access width automatically" is also added to the
 * window; their shortcuts act while the focus is inside this window (so
 * several data windows in one main window never compete for a key).
 */
#include "CHexEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "CEditOverlay.h"
#include "QTUTIL.h"

// Null until a clock is installed, and null means the system clock. The pointer is shared by all
// editors in the program, not kept per window.
static HEXEDIT_CLOCK_FUNC* _pfClock;

// The replacement must count in milliseconds, because its values are subtracted and compared with
// HEXEDIT_MENU_GUARD_MS. Passing null goes back to the system clock.
void HEXEDIT_TEST_SetClock(HEXEDIT_CLOCK_FUNC* pfClock) {
  _pfClock = pfClock;
}

static int64_t _Now(void) {
  return _pfClock != nullptr ? _pfClock() : QDateTime::currentMSecsSinceEpoch();
}

#define CHECK_NONE    0  /* not checkable */
#define CHECK_OFF     1  /* checkable */
#define CHECK_ON      2  /* checkable, checked */

typedef struct {
  const char* sName;
  const char* sText;
  const char* sTip;
  const char* sStatusTip;
  const char* sShortcut;  /* portable text, or null */
  int         Check;
  const char* sIcon;      /* resource path, or null */
  const char* sSlot;
} ACTION_ROW;

#define ICON(n) ":/Resources/Icons/hexedit-" n ".png"

// Row i becomes m_apAction[i], so the row order must match the HEXEDIT_ACTION_* indices. Code
// below also walks index ranges: VIEW1 to VIEW4, ACCESS1 to ACCESS_AUTO, and VIEW1 to SAVE for the
// tool bar. A new row must therefore not be put inside one of these ranges unless it belongs
// there, and its index constant must be added at the same position.
static const ACTION_ROW _aAction[HEXEDIT_NUM_ACTIONS] = {
    {"pActionMemoryView1ByteItems", "Display &1 Byte Items", "Display 1 Byte Items", "Display 1 Byte Items", "Ctrl+1",
     CHECK_ON, ICON("view1"), SLOT(OnActionViewFormatTriggered())},
    {"pActionMemoryView2ByteItems", "Display &2 Byte Items", "Display 2 Byte Items", "Display 2 Byte Items", "Ctrl+2",
     CHECK_OFF, ICON("view2"), SLOT(OnActionViewFormatTriggered())},
    {"pActionMemoryView4ByteItems", "Display &4 Byte Items", "Display 4 Byte Items", "Display 4 Byte Items", "Ctrl+3",
     CHECK_OFF, ICON("view4"), SLOT(OnActionViewFormatTriggered())},
    {"pActionMemoryAccess1ByteItems", "Access 1 Byte Items", "Access 1 Byte Items", "Access 1 Byte Items", nullptr,
     CHECK_ON, ICON("access1"), SLOT(OnActionAccessWidthTriggered())},
    {"pActionMemoryAccess2ByteItems", "Access 2 Byte Items", "Access 2 Byte Items", "Access 2 Byte Items", nullptr,
     CHECK_OFF, ICON("access2"), SLOT(OnActionAccessWidthTriggered())},
    {"pActionMemoryAccess4ByteItems", "Access 4 Byte Items", "Access 4 Byte Items", "Access 4 Byte Items", nullptr,
     CHECK_OFF, ICON("access4"), SLOT(OnActionAccessWidthTriggered())},
    {"pActionMemoryAccessAuto", "Set access width automatically", "Set access width automatically",
     "Set access width automatically", nullptr, CHECK_OFF, ICON("access-auto"), SLOT(OnActionAccessWidthTriggered())},
    {"pActionMemoryFill", "&Fill", "Fill Memory Area", "Fill Memory Area", "Ctrl+I", CHECK_NONE, ICON("fill"),
     SLOT(OnActionFillTriggered())},
    {"pActionMemoryLoad", "&Load", "Load Memory Data from File", "Load Memory Data from File", nullptr, CHECK_NONE,
     ICON("load"), SLOT(OnActionLoadTriggered())},
    {"pActionMemorySave", "Sav&e", "Save Memory Data to File", "Save Memory Data to File", nullptr, CHECK_NONE,
     ICON("save"), SLOT(OnActionSaveTriggered())},
    {"pActionMemoryGoto", "&Go To...", "Go To Memory Location", "Go To Memory Location", "Ctrl+G", CHECK_NONE,
     ICON("goto"), SLOT(OnActionGotoTriggered())},
    {"pActionMemoryAutoRefresh", "Periodic &Refresh...", "Set Auto Refresh Interval", "Set Auto Refresh Interval",
     "Ctrl+R", CHECK_NONE, ICON("refresh"), SLOT(OnActionAutoRefreshTriggered())},
    {"pActionMemoryShowToolbar", "&Toolbar", "Show/Hide Toolbar", "Toggles the Memory Window Toolbar", nullptr,
     CHECK_OFF, ICON("toolbar"), SLOT(OnActionShowToolbarTriggered())},
    {"pActionMemoryCopy", "&Copy", "Copy", "Copy", "Ctrl+C", CHECK_NONE, nullptr, SLOT(OnActionCopyTriggered())},
    {"pActionMemoryPaste", "&Paste", "Paste", "Paste", "Ctrl+V", CHECK_NONE, nullptr, SLOT(OnActionPasteTriggered())},
    {"pActionMemoryCopyText", "Copy &Text", "Copy Text", "Copy As Text", nullptr, CHECK_NONE, nullptr,
     SLOT(OnActionCopyTextTriggered())},
    {"pActionMemoryCopyHex", "Copy &Hex", "Copy Hex", "Copy Hex", nullptr, CHECK_NONE, nullptr,
     SLOT(OnActionCopyHexTriggered())},
    {"pActionMemoryCopyBinary", "Copy &Binary", "Copy Binary", "Copy Raw Binary Data", nullptr, CHECK_NONE, nullptr,
     SLOT(OnActionCopyBinaryTriggered())},
    {"pActionMemoryCopyIntList", "Copy Hex As C &Initializer", "Copy Hex as C &Initializer", "Copy As C Initializer",
     nullptr, CHECK_NONE, nullptr, SLOT(OnActionCopyIntListTriggered())},
    {"pActionMemoryGoBack", "&Go Back", "Return to previous address", "Return to previous address", "Alt+Left",
     CHECK_NONE, ICON("go-back"), SLOT(OnActionGoBackTriggered())},
};

static QString _Tr(const char* sText) {
  return QCoreApplication::translate("HexEditor", sText);
}

// Fills m_apAction, which _CreateToolBar, ApplyConfig and the menu code dereference without a
// check, so this has to run before any of them.
void CHexEditor::_CreateActions(void) {
  m_pViewGroup = new QActionGroup(this);
  m_pAccessGroup = new QActionGroup(this);
  for (int i = 0; i < HEXEDIT_NUM_ACTIONS; i++) {
    const ACTION_ROW& r = _aAction[i];
    QWidget* pAddTo = i == HEXEDIT_ACTION_ACCESS_AUTO ? nullptr : this;
    QAction* p = QTUTIL_CreateAction(this, pAddTo, nullptr, r.sShortcut, this, r.sSlot);
    p->setObjectName(QString::fromLatin1(r.sName));
    p->setText(_Tr(r.sText));
    p->setToolTip(_Tr(r.sTip));
    p->setStatusTip(_Tr(r.sStatusTip));
    p->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Checkable has to be set before checked, since a check state means nothing on an action that
    // is not checkable.
    if (r.Check != CHECK_NONE) {
      p->setCheckable(true);
      p->setChecked(r.Check == CHECK_ON);
    }
    if (r.sIcon != nullptr) {
      p->setIcon(QIcon(QString::fromLatin1(r.sIcon)));
    }
    // Grouping goes by index alone: the view rows come first, then the access rows. Both groups
    // are exclusive, Qt's default, so checking one width unchecks the others in its group.
    // "&Toolbar" is checkable too but lies past both ranges, so it toggles on its own.
    if (i <= HEXEDIT_ACTION_VIEW4) {
      m_pViewGroup->addAction(p);
    } else if (i <= HEXEDIT_ACTION_ACCESS_AUTO) {
      m_pAccessGroup->addAction(p);
    }
    m_apAction[i] = p;
  }
}

// Needs the finished actions from _CreateActions, and creates the two widget actions that
// ShowRefreshControls uses, so it must run before ApplyConfig.
void CHexEditor::_CreateToolBar(void) {
  m_pToolBar = new QToolBar(this);
  m_pToolBar->setObjectName(QStringLiteral("pToolBar"));
  m_pToolBar->setMovable(false);
  m_pToolBar->setAutoFillBackground(true);
  // Icons scale with the window's font: a line spacing of 16 pixels gives 24, and 15 gives 22
  // because the cast drops the fraction.
  int Icon = (int)(1.5 * fontMetrics().lineSpacing());
  m_pToolBar->setIconSize(QSize(Icon, Icon));
  addToolBar(Qt::TopToolBarArea, m_pToolBar);

  QLabel* pGoTo = new QLabel(QStringLiteral(" Go To: 0x  "), m_pToolBar);
  pGoTo->setObjectName(QStringLiteral("pLabelGoTo"));
  m_pAddrBox = new QComboBox(m_pToolBar);
  m_pAddrBox->setObjectName(QStringLiteral("pComboBoxAddr"));
  // Must precede the calls below: a combo box has a completer and a line edit only once it is
  // editable, and both pointers would be null before that.
  m_pAddrBox->setEditable(true);
  m_pAddrBox->setInsertPolicy(QComboBox::NoInsert);
  m_pAddrBox->setMinimumContentsLength(7);
  m_pAddrBox->completer()->setCaseSensitivity(Qt::CaseSensitive);
  // Only hex digits are accepted, without a prefix, as the label in front already shows "0x".
  // Empty text counts as incomplete, so pressing Return in an empty box does not emit
  // returnPressed(). The pattern does not limit the number of digits.
  m_pAddrBox->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9A-Fa-f]+$")),
                                                           m_pAddrBox));
  m_pAddrBox->lineEdit()->installEventFilter(this);
  QLabel* pGap = new QLabel(QStringLiteral(" "), m_pToolBar);
  m_pRateLabel = new QLabel(QStringLiteral(" Periodic Refresh: "), m_pToolBar);
  m_pRateLabel->setObjectName(QStringLiteral("pLabelRefresh"));
  m_pRateBox = new QComboBox(m_pToolBar);
  m_pRateBox->setObjectName(QStringLiteral("pComboBoxRefresh"));
  m_pRateBox->setEditable(false);
  m_pRateBox->setFrame(false);
  // Filled before currentIndexChanged is connected below, so index changes during filling do not
  // reach OnRefreshRateChanged.
  _FillRateBox();

  m_pToolBar->addWidget(pGoTo);
  m_pToolBar->addWidget(m_pAddrBox);
  m_pToolBar->addWidget(pGap);
  m_pToolBar->addAction(m_apAction[HEXEDIT_ACTION_GO_BACK]);
  m_pToolBar->addSeparator();
  // Covers the view, access, fill, load and save rows. "&Go To..." and "Periodic &Refresh..." lie
  // beyond the range; on the tool bar the address and rate boxes take their place.
  for (int i = HEXEDIT_ACTION_VIEW1; i <= HEXEDIT_ACTION_SAVE; i++) {
    m_pToolBar->addAction(m_apAction[i]);
  }
  // The returned actions are kept because a widget placed in a tool bar is shown and hidden
  // through its action, not through the widget's own setVisible().
  m_pRateLabelAction = m_pToolBar->addWidget(m_pRateLabel);
  m_pRateBoxAction = m_pToolBar->addWidget(m_pRateBox);
  // The size hint depends on the content, so the height is fixed only after the last widget has
  // been added.
  m_pToolBar->setMaximumHeight(m_pToolBar->sizeHint().height());
  // Starts hidden, which agrees with the "&Toolbar" row being CHECK_OFF.
  m_pToolBar->hide();

  // Typing an address and picking one from the list end in the same slot.
  QTUTIL_Connect(m_pAddrBox->lineEdit(), SIGNAL(returnPressed()), this, SLOT(OnAddrBoxEditingFinished()));
  QTUTIL_Connect(m_pAddrBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnAddrBoxEditingFinished()));
  QTUTIL_Connect(m_pRateBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnRefreshRateChanged()));
  // This is the object name Qt itself gives the tool bar's extension button. It is not part of
  // Qt's public interface, hence the null check: without the button, only the link to the context
  // menu is missing.
  QToolButton* pChevron = m_pToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  if (pChevron != nullptr) {
    QTUTIL_Connect(pChevron, SIGNAL(clicked()), this, SLOT(OnToolbarChevronClicked()));
  }
}

/*********************************************************************
 * Configuration, read-only mode, tool bar
 */
void CHexEditor::ApplyConfig(const HEXEDIT_CONFIG* pConfig) {
  if (pConfig == nullptr) {
    return;
  }
  m_Config = *pConfig;
  ShowRefreshControls(m_Config.ShowRefresh != 0);
  m_apAction[HEXEDIT_ACTION_LOAD]->setVisible(m_Config.ShowLoad != 0);
  m_apAction[HEXEDIT_ACTION_SAVE]->setVisible(m_Config.ShowSave != 0);
  m_apAction[HEXEDIT_ACTION_FILL]->setVisible(m_Config.ShowFill != 0);
  for (int i = HEXEDIT_ACTION_ACCESS1; i <= HEXEDIT_ACTION_ACCESS_AUTO; i++) {
    m_apAction[i]->setVisible(m_Config.ShowAccessWidth != 0);
  }
  // With its controls hidden the user could no longer change the width, so it returns to 0, the
  // value the "automatically" action also sets.
  if (m_Config.ShowAccessWidth == 0) {
    SetAccessWidth(0);
  }
  for (int i = HEXEDIT_ACTION_VIEW1; i <= HEXEDIT_ACTION_VIEW4; i++) {
    m_apAction[i]->setVisible(m_Config.ShowViewFormat != 0);
  }
  // For the same reason the display falls back to 1 byte items.
  if (m_Config.ShowViewFormat == 0) {
    SetItemFormat(1);
  }
}

// Hiding also stops a running refresh, which the user would otherwise have no control left to
// stop. Showing the controls again does not restart it.
void CHexEditor::ShowRefreshControls(bool Show) {
  m_apAction[HEXEDIT_ACTION_AUTO_REFRESH]->setVisible(Show);
  m_pRateLabelAction->setVisible(Show);
  m_pRateBoxAction->setVisible(Show);
  if (!Show) {
    SetRefreshInterval(0);
  }
}

// Sets the check mark as well, so that a call from code keeps the action and the bar in step. When
// the call comes from the action itself, the mark already has this value and setChecked() changes
// nothing.
void CHexEditor::ShowToolbar(bool Show) {
  m_apAction[HEXEDIT_ACTION_SHOW_TOOLBAR]->setChecked(Show);
  m_pToolBar->setVisible(Show);
  Refresh();
}

// Qt has already flipped the check mark when this runs, so isChecked() is the wanted new state.
void CHexEditor::OnActionShowToolbarTriggered(void) {
  ShowToolbar(m_apAction[HEXEDIT_ACTION_SHOW_TOOLBAR]->isChecked());
}

/* "&Copy" is always enabled; "&Go Back" while there is a top to go back to. */
void CHexEditor::_UpdateActionState(void) {
  m_apAction[HEXEDIT_ACTION_COPY]->setEnabled(true);
  m_apAction[HEXEDIT_ACTION_GO_BACK]->setEnabled(!m_History.empty());
}

// Relies on sender() and so only makes sense as a slot: a direct call has no sender and selects 1
// byte items.
void CHexEditor::OnActionViewFormatTriggered(void) {
  QObject* p = sender();
  SetItemFormat(p == m_apAction[HEXEDIT_ACTION_VIEW4] ? 4 : (p == m_apAction[HEXEDIT_ACTION_VIEW2] ? 2 : 1));
}

void CHexEditor::OnActionAccessWidthTriggered(void) {
  QObject* p = sender();
  // Stays 0 for the "automatically" action, which is not tested for below.
  uint8_t Width = 0;
  if (p == m_apAction[HEXEDIT_ACTION_ACCESS1]) {
    Width = 1;
  } else if (p == m_apAction[HEXEDIT_ACTION_ACCESS2]) {
    Width = 2;
  } else if (p == m_apAction[HEXEDIT_ACTION_ACCESS4]) {
    Width = 4;
  }
  SetAccessWidth(Width);
}

/*********************************************************************
 * Context menu and memory zones
 */
static void _AddIfShown(QMenu* pMenu, QAction* pAction) {
  if (pAction->isVisible()) {
    pMenu->addAction(pAction);
  }
}

/* The host's zones as checkable entries " <name>": null when it has none. */
QMenu* CHexEditor::_CreateZoneMenu(QMenu* pParent) {
  if (m_Callbacks.pfGetZoneList == nullptr) {
    return nullptr;
  }
  char acList[256] = {0};
  int NumZones = m_Callbacks.pfGetZoneList(acList, (int)sizeof(acList));
  acList[sizeof(acList) - 1] = 0;  /* a host that did not terminate the list */
  if (NumZones <= 0) {
    return nullptr;
  }
  QMenu* pMenu = new QMenu(QStringLiteral("Memory &Zone"), pParent);
  QActionGroup* pGroup = new QActionGroup(pMenu);
  QStringList Names = QString::fromLatin1(acList).split(QLatin1Char(','));
  for (int i = 0; i < Names.size() && i < NumZones; i++) {
    QAction* p = pMenu->addAction(QStringLiteral(" ") + Names[i]);
    p->setCheckable(true);
    // The current zone is found by name; while none has been chosen, the first entry is checked. A
    // chosen zone that the host no longer lists leaves all entries unchecked.
    p->setChecked(m_acZone[0] != 0 ? Names[i] == QString::fromLatin1(m_acZone) : i == 0);
    pGroup->addAction(p);
  }
  QTUTIL_Connect(pMenu, SIGNAL(triggered(QAction*)), this, SLOT(OnMemZoneMenuActionTriggered(QAction*)));
  return pMenu;
}

void CHexEditor::OnMemZoneMenuActionTriggered(QAction* pAction) {
  if (pAction != nullptr) {
    // Trimming removes the blank that _CreateZoneMenu puts before each name.
    SetZone(pAction->text().trimmed());
  }
}

// Pos is in the coordinates of the text editor's viewport. The menu is built anew for each
// request, so it follows the current configuration, history and zones.
void CHexEditor::OnContextMenuRequested(QPoint Pos) {
  // Has to come first, because the enabled states of Copy and Go Back are read further down.
  _UpdateActionState();
  QMenu* pMenu = new QMenu(this);
  pMenu->setObjectName(QStringLiteral("pContextMenu"));
  pMenu->addAction(m_apAction[HEXEDIT_ACTION_COPY]);
  QMenu* pSpecial = pMenu->addMenu(QStringLiteral("Copy &Special"));
  for (int i : {HEXEDIT_ACTION_COPY_TEXT, HEXEDIT_ACTION_COPY_HEX, HEXEDIT_ACTION_COPY_INTLIST,
                HEXEDIT_ACTION_COPY_BINARY}) {
    pSpecial->addAction(m_apAction[i]);
  }
  pSpecial->setEnabled(m_apAction[HEXEDIT_ACTION_COPY]->isEnabled());
  pMenu->addSeparator();
  for (int i = HEXEDIT_ACTION_VIEW1; i <= HEXEDIT_ACTION_VIEW4; i++) {
    _AddIfShown(pMenu, m_apAction[i]);
  }
  // If the configuration hides a whole group, separators become neighbours; QMenu by default shows
  // such a run as one.
  pMenu->addSeparator();
  for (int i = HEXEDIT_ACTION_ACCESS1; i <= HEXEDIT_ACTION_ACCESS_AUTO; i++) {
    _AddIfShown(pMenu, m_apAction[i]);
  }
  if (QMenu* pZones = _CreateZoneMenu(pMenu)) {
    pMenu->addMenu(pZones);
  }
  pMenu->addSeparator();
  for (int i : {HEXEDIT_ACTION_FILL, HEXEDIT_ACTION_SAVE, HEXEDIT_ACTION_LOAD}) {
    _AddIfShown(pMenu, m_apAction[i]);
  }
  pMenu->addSeparator();
  // With an empty history the entry is left out here, while the tool bar button stays and is
  // greyed.
  if (m_apAction[HEXEDIT_ACTION_GO_BACK]->isEnabled()) {
    _AddIfShown(pMenu, m_apAction[HEXEDIT_ACTION_GO_BACK]);
  }
  _AddIfShown(pMenu, m_apAction[HEXEDIT_ACTION_GOTO]);
  _AddIfShown(pMenu, m_apAction[HEXEDIT_ACTION_AUTO_REFRESH]);
  pMenu->addSeparator();
  _AddIfShown(pMenu, m_apAction[HEXEDIT_ACTION_SHOW_TOOLBAR]);
  // Counted before exec(), which blocks until the menu closes, so the count includes a menu that
  // is still open.
  m_NumContextMenus++;
  pMenu->exec(m_pTextEditor->viewport()->mapToGlobal(Pos));
  // Taken after exec() returns, so this is the closing time, which OnToolbarChevronClicked
  // measures from.
  m_ContextMenuTime = _Now();
  // Deletes the submenus too, but not the shared actions: adding an existing action to a menu does
  // not hand over ownership.
  delete pMenu;
}

/* A click on the chevron that closed a context menu must not open the next. */
void CHexEditor::OnToolbarChevronClicked(void) {
  // The limit is inclusive: a click exactly HEXEDIT_MENU_GUARD_MS after the closing is still
  // ignored, and one a millisecond later opens the menu.
  if (_Now() - m_ContextMenuTime <= HEXEDIT_MENU_GUARD_MS) {
    return;
  }
  // The pointer position is turned into viewport coordinates because OnContextMenuRequested maps
  // them back to the screen; the menu therefore opens at the mouse pointer.
  OnContextMenuRequested(m_pTextEditor->viewport()->mapFromGlobal(QCursor::pos()));
}
