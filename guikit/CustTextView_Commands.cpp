/*
 * CustTextView: the user's commands. One table gives every command its
 * text, shortcut, slot and place in the context menu; each shortcut is a
 * QShortcut on the view (so it also works from the find bar). The find
 * bar floats in the top-right corner of the view; a search goes on from
 * its last hit, ignores the case of ASCII letters and wraps around.
 */
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QTransform>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "QTUTIL.h"

namespace {

// Turns a table of commands into menu entries and shortcuts, builds the find bar and runs the
// searches. The constructor builds both once, before a slot can use them. A search takes the
// edit's text as bytes, lets the area look for it from the remembered position, then selects the
// hit and scrolls to it. That position and m_Found are also reset by the text calls, so they are
// used under the area's lock.
struct TEXTVIEW_COMMAND {
  const char* sText;      /* null: not in the menu (or a separator) */
  const char* sShortcut;  /* null: none */
  const char* sSlot;      /* null: a separator */
  int         InMenu;     /* MENU_... */
};

enum { MENU_NO, MENU_YES, MENU_CLEAR_ALL /* only with ShowClearAll */ };

const QColor _MissColour(244, 208, 63);  /* the bar after a search found nothing */
const int    MAX_FIND_LEN = 255;

}  // namespace

void CustTextView::_BuildCommands(int ShowClearAll) {
  const TEXTVIEW_COMMAND aCommand[] = {
    {"&Copy", "Ctrl+C", SLOT(_OnCopy()), MENU_YES},  /* first: the action enabled by the selection */
    {nullptr, nullptr, nullptr, MENU_YES},
    {"Select All", "Ctrl+A", SLOT(_OnSelectAll()), MENU_YES},
    {"Find...", "Ctrl+F", SLOT(_SlotOnActFind()), MENU_YES},
    {"Clear All", nullptr, SLOT(_SlotOnClearAll()), MENU_CLEAR_ALL},
    {nullptr, "Home", SLOT(_OnScrollToTop()), MENU_NO},
    {nullptr, "End", SLOT(_OnScrollToBottom()), MENU_NO},
    {nullptr, "Shift+F3", SLOT(_SlotOnActFindPrev()), MENU_NO},
    {nullptr, "Shift+Ctrl+G", SLOT(_SlotOnActFindPrev()), MENU_NO},
    {nullptr, "F3", SLOT(_SlotOnActFindNext()), MENU_NO},
    {nullptr, "Ctrl+G", SLOT(_SlotOnActFindNext()), MENU_NO},
    {nullptr, "Escape", SLOT(_SlotOnEscape()), MENU_NO},
  };
  static_assert(sizeof(aCommand) / sizeof(aCommand[0]) == sizeof(m_apShortcut) / sizeof(m_apShortcut[0]),
                "one shortcut place per command");
  m_pMenu = new QMenu(this);
  int Index = 0;
  for (const TEXTVIEW_COMMAND& c : aCommand) {
    // Counted for each row, separators included, so a place in m_apShortcut matches its row: Home
    // is row 5, counted from 0. Rows without a shortcut keep null, which DisableShortcut skips.
    m_apShortcut[Index++] = nullptr;
    if (c.sSlot == nullptr) {
      m_pMenu->addSeparator();
      continue;
    }
    QAction* pAction =
        QTUTIL_CreateAction(this, c.InMenu != MENU_NO ? m_pMenu : nullptr, c.sText, c.sShortcut, this, c.sSlot);
    if (c.sShortcut != nullptr) {
      QShortcut* pShortcut = new QShortcut(QKeySequence(QString::fromLatin1(c.sShortcut)), this);
      // Active while the view or one of its children has the focus. Qt's default window context
      // would make Ctrl+F ambiguous between two views in one window.
      pShortcut->setContext(Qt::WidgetWithChildrenShortcut);
      QTUTIL_Connect(pShortcut, SIGNAL(activated()), this, c.sSlot);
      m_apShortcut[Index - 1] = pShortcut;
    }
    // Only the first row finds this null; with Copy further down the table, _OnContextMenuRequest
    // would enable another entry.
    if (m_pActCopy == nullptr) {
      m_pActCopy = pAction;
    }
    if (c.InMenu == MENU_CLEAR_ALL) {
      pAction->setVisible(ShowClearAll != 0);
    }
  }
}

// Compares parsed key sequences, not strings, so the order of modifiers does not matter. "F3"
// switches off that one shortcut and leaves Shift+F3 and Ctrl+G enabled. A shortcut already
// switched off still matches and gives 0.
int CustTextView::DisableShortcut(const char* sKey) {
  if (sKey == nullptr) {
    return -1;
  }
  QKeySequence Key(QString::fromLatin1(sKey));
  for (QShortcut* pShortcut : m_apShortcut) {
    if (pShortcut != nullptr && pShortcut->key() == Key) {
      pShortcut->setEnabled(false);
      return 0;
    }
  }
  return -1;
}

/* The picture at the bar font's line spacing, turned when asked. */
static QIcon _BarIcon(const QWidget* pBar, const char* sPath, int Turn) {
  int Size = QFontMetrics(pBar->font()).lineSpacing();
  QPixmap Pixmap =
      QPixmap(QString::fromLatin1(sPath)).scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (Turn) {
    Pixmap = Pixmap.transformed(QTransform().rotate(180), Qt::SmoothTransformation);
  }
  return QIcon(Pixmap);
}

void CustTextView::_BuildFindBar(void) {
  // A child of the view itself, so the bar stays in place while the text scrolls.
  m_pFindBar = new QFrame(this);
  m_BarColour = palette().color(QPalette::AlternateBase);
  m_pFindBar->setAutoFillBackground(true);
  _SetBarColour(m_BarColour);
  m_pFindEdit = QTUTIL_CreateLineEdit(m_pFindBar, nullptr, 0);
  m_pFindEdit->setMaxLength(MAX_FIND_LEN);
  QTUTIL_Connect(m_pFindEdit, SIGNAL(returnPressed()), this, SLOT(_SlotOnActFindNext()));
  QToolBar* pTools = new QToolBar(m_pFindBar);
  pTools->setStyleSheet(QStringLiteral("QToolBar { border: 0px }"));
  int Size = QFontMetrics(m_pFindBar->font()).lineSpacing();
  pTools->setIconSize(QSize(Size, Size));
  struct {
    const char* sSlot;
    const char* sTip;
    const char* sPicture;
    int         Turn;
  } aButton[] = {
    {SLOT(_SlotOnActFindPrev()), "Previous", ":/Resources/Icons/find-up.png", 0},
    {SLOT(_SlotOnActFindNext()), "Next", ":/Resources/Icons/find-up.png", 1},
    {SLOT(_SlotOnActFindExit()), "Close find bar", ":/Resources/Icons/find-close.png", 0},
  };
  for (const auto& b : aButton) {
    QAction* pAction = QTUTIL_CreateActionWithTip(m_pFindBar, nullptr, nullptr, nullptr, this, b.sSlot, b.sTip);
    pAction->setIcon(_BarIcon(m_pFindBar, b.sPicture, b.Turn));
    pTools->addAction(pAction);
  }
  QGridLayout* pLayout = QTUTIL_CreateGridLayout(m_pFindBar);
  pLayout->setSpacing(0);
  pLayout->setContentsMargins(3, 3, 3, 3);
  pLayout->addWidget(m_pFindEdit, 0, 0);
  pLayout->addWidget(pTools, 0, 1);
  // Without an explicit hide, Qt would show the bar together with the view.
  m_pFindBar->hide();
}

void CustTextView::_SetBarColour(const QColor& Colour) {
  QPalette Palette = m_pFindBar->palette();
  Palette.setColor(QPalette::All, QPalette::Window, Colour);
  m_pFindBar->setPalette(Palette);
}

// The size is settled first because the place depends on it: a viewport 600 wide and a bar 200
// wide give x = 600 - 200 - 5 = 395.
void CustTextView::_PlaceFindBar(void) {
  m_pFindBar->adjustSize();
  m_pFindBar->move(viewport()->width() - m_pFindBar->width() - 5, 5);
}

// Must follow the same setting as _FromBytes, so that a selection put into the edit is converted
// back the same way for the search.
QByteArray CustTextView::_ToBytes(const QString& Text) const {
  return m_pArea->GetLocal8Bit() ? Text.toLocal8Bit() : Text.toLatin1();
}

QString CustTextView::_FromBytes(const char* pData, int NumBytes) const {
  return m_pArea->GetLocal8Bit() ? QString::fromLocal8Bit(pData, NumBytes) : QString::fromLatin1(pData, NumBytes);
}

void CustTextView::_OnContextMenuRequest(const QPoint& Pos) {
  if (!m_pArea->IsUsable()) {
    return;
  }
  m_pActCopy->setEnabled(m_pArea->HasSelection() != 0);
  m_pMenu->exec(mapToGlobal(Pos));
}

void CustTextView::_OnCopy(void) {
  m_pArea->CopySelection();
}

void CustTextView::_OnSelectAll(void) {
  m_pArea->SelectAll();
}

void CustTextView::_SlotOnClearAll(void) {
  Clear();
}

void CustTextView::_SlotOnActFind(void) {
  if (!m_pArea->IsUsable()) {
    return;
  }
  m_pArea->_Lock();
  if (m_pArea->HasSelection()) {
    char ac[64];
    // The result is taken as the length of the whole selection: 63 characters fit ac with the end
    // zero, 100 need a block of 101 bytes, 300 are cut to 255. The lock covers both reads, so the
    // length still holds for the second. If the allocation fails, the edit keeps its old text and
    // the bar still opens.
    unsigned Len = m_pArea->GetSelectedText(ac, sizeof(ac));
    Len = Len < MAX_FIND_LEN ? Len : MAX_FIND_LEN;
    char* pText = ac;
    if (Len >= sizeof(ac)) {
      pText = (char*)SYS_MEM_Alloc(Len + 1, "CustTextView: find text");
      if (pText == nullptr) {
        m_pArea->_Report(0, "Insufficient memory");
      } else {
        m_pArea->GetSelectedText(pText, Len + 1);
      }
    }
    if (pText != nullptr) {
      m_pFindEdit->setText(_FromBytes(pText, (int)Len));
    }
    if (pText != ac) {
      SYS_MEM_Free(pText);
    }
  }
  m_pArea->_Unlock();
  m_pFindBar->show();
  m_pFindEdit->setFocus();
  m_pFindEdit->selectAll();
  _PlaceFindBar();
}

void CustTextView::_Find(int Backward) {
  if (!m_pArea->IsUsable()) {
    return;
  }
  // The edit limits characters, this limits bytes: in a local 8-bit encoding 200 characters can
  // take 400 bytes, of which 255 are searched for.
  QByteArray Text = _ToBytes(m_pFindEdit->text()).left(MAX_FIND_LEN);
  m_pArea->_Lock();
  CUSTTEXTVIEW_POS Pos = m_FindPos;
  int Result = m_pArea->FindNextString(Text.constData(), (unsigned)Text.size(), Backward, &Pos, m_Found);
  if (Result < 0) {
    _ResetFind();  /* the next search starts at line 0 */
    m_pArea->_Unlock();
    _SetBarColour(_MissColour);
    m_pArea->SetFindHighlight(0, Pos, 0);
    return;
  }
  uint32_t Cells = m_pArea->CountCells(Text.constData(), (uint32_t)Text.size());
  // Columns count cells, not bytes: a hit of 3 cells at column 10 ends at 13.
  CUSTTEXTVIEW_POS End = {Pos.Line, Pos.Col + Cells};
  m_pArea->SetSelection(Pos, End);
  // F3 also searches with the bar closed; the hit is then selected but not highlighted.
  m_pArea->SetFindHighlight(m_pFindBar->isVisible(), Pos, Cells);
  m_Found = 1;
  m_FindPos = Pos;
  m_pArea->_Unlock();
  _SetBarColour(m_BarColour);
  qreal LineHeight = m_pArea->GetLineHeight();
  ensureVisible((int)(Pos.Col * m_pArea->GetCharWidth() + 5), (int)(Pos.Line * LineHeight + 5), 5,
                (int)(LineHeight + 5));
}

void CustTextView::_SlotOnActFindPrev(void) {
  _Find(1);
}

void CustTextView::_SlotOnActFindNext(void) {
  _Find(0);
}

// Selection, m_FindPos and m_Found stay, so F3 goes on from the last hit.
void CustTextView::_SlotOnActFindExit(void) {
  m_pFindBar->hide();
  m_pArea->SetFindHighlight(0, CUSTTEXTVIEW_POS(), 0);
}

// With the bar open, Escape closes it and keeps the selection and the find position; with the bar
// closed, it drops both. The visibility test therefore has to come before hide().
void CustTextView::_SlotOnEscape(void) {
  m_pArea->SetFindHighlight(0, CUSTTEXTVIEW_POS(), 0);
  if (!m_pFindBar->isVisible()) {
    m_pArea->SetSelection(CUSTTEXTVIEW_POS(), CUSTTEXTVIEW_POS());
    m_pArea->_Lock();
    _ResetFind();
    m_pArea->_Unlock();
  }
  m_pFindBar->hide();
  setFocus();
}
