/*
 * QTUTIL: the widget factories. Each makes one kind of widget with the
 * suite's settings and connects the one signal that matters through the
 * checked connect.
 */
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>

#include "CustDockWidgetTitleBar.h"
#include "CustLineEdit.h"
#include "CustProgBar.h"
#include "CustTextView.h"
#include "QTUTIL.h"

// Builds the kit's widgets, layouts, menus and actions on the heap and returns them ready to
// place. Specialised factories call a general one and then narrow the result, so a change to the
// push button, line edit, label, group box or action factory reaches those built on it. Starting
// states are set before the signal is connected, which keeps slots quiet while a dialog is still
// being built. The decimal field's creator and reader share one clamping parser, so both treat
// text the same way.
static QString _Text(const char* s) {
  return QString::fromLatin1(s);
}

/* Connects when a slot (and, where the caller needs one, a receiver) is given. */
static void _ConnectIfGiven(const QObject* pSender, const char* sSignal, const QObject* pReceiver, const char* sSlot) {
  // The receiver is not tested here: a slot with a null receiver reaches QTUTIL_Connect and counts
  // as a failed connection. Factories whose receiver is optional test it before calling.
  if (sSlot != nullptr) {
    QTUTIL_Connect(pSender, sSignal, pReceiver, sSlot);
  }
}

QHBoxLayout* QTUTIL_CreateHBoxLayout(void) {
  // The caller owns the layout until it is added to another layout or set on a widget.
  return new QHBoxLayout();
}

QPushButton* QTUTIL_CreatePushButton(QWidget* pParent, const char* sText, const QObject* pReceiver, const char* sSlot) {
  QPushButton* pButton = new QPushButton(pParent);
  if (sText != nullptr) {
    pButton->setText(_Text(sText));
  }
  // released() has no arguments, so a slot that expects one makes the connection fail.
  _ConnectIfGiven(pButton, SIGNAL(released()), pReceiver, sSlot);
  // Some styles give auto-default buttons a larger size hint, so this has to be set before
  // QTUTIL_CreateFixedButton reads that hint.
  pButton->setAutoDefault(true);
  return pButton;
}

QPushButton* QTUTIL_CreateFixedButton(QWidget* pParent, const char* sText, const QObject* pReceiver, const char* sSlot) {
  QPushButton* pButton = QTUTIL_CreatePushButton(pParent, sText, pReceiver, sSlot);
  // The size is frozen for the present text; a longer text set later does not widen the button.
  pButton->setFixedSize(pButton->sizeHint());
  return pButton;
}

QPushButton* QTUTIL_CreateTextButton(QWidget* pParent, const char* sText, const QObject* pReceiver, const char* sSlot) {
  QPushButton* pButton = QTUTIL_CreatePushButton(pParent, sText, pReceiver, sSlot);
  // A text 40 pixels wide gives a button of 52: the padding below takes 4 on each side and leaves
  // 4 for the frame.
  pButton->setFixedWidth((int)QTUTIL_GetTextWidth(pButton, sText) + 12);
  pButton->setStyleSheet(QString::asprintf("padding: %dpx;", 4));
  return pButton;
}

QCheckBox* QTUTIL_CreateCheckBox(QWidget* pParent, const char* sText, const char* sSignal, const QObject* pReceiver,
                                 const char* sSlot) {
  QCheckBox* pBox = new QCheckBox(pParent);
  if (sText != nullptr) {
    pBox->setText(_Text(sText));
  }
  _ConnectIfGiven(pBox, sSignal, pReceiver, sSlot);
  return pBox;
}

QRadioButton* QTUTIL_CreateRadioButton(QWidget* pParent, const char* sText, int State, const QObject* pReceiver,
                                       const char* sSlot) {
  QRadioButton* pButton = new QRadioButton(pParent);
  if (sText != nullptr) {
    pButton->setText(_Text(sText));
  }
  // Set ahead of the connection, so the starting state does not call the slot.
  pButton->setChecked(State != 0);
  _ConnectIfGiven(pButton, SIGNAL(toggled(bool)), pReceiver, sSlot);
  return pButton;
}

QComboBox* QTUTIL_CreateComboBox(QWidget* pParent, const QTUTIL_COMBO_ITEM* paItem, int NumItems) {
  QComboBox* pBox = new QComboBox(pParent);
  pBox->setEditable(false);
  if (NumItems != 0) {
    QTUTIL_AddComboItems(pBox, paItem, NumItems);
  }
  return pBox;
}

void QTUTIL_AddComboItems(QComboBox* pBox, const QTUTIL_COMBO_ITEM* paItem, int NumItems) {
  if (pBox == nullptr || paItem == nullptr) {
    return;
  }
  // With NumItems 5 and a null text in entry 2, entries 0 and 1 are added. In a box that was empty
  // before, row numbers equal table indices, which QTUTIL_GetComboItemValue relies on when given
  // the box's current index.
  for (int i = 0; i < NumItems && paItem[i].sText != nullptr; i++) {
    pBox->addItem(QIcon(), _Text(paItem[i].sText), QVariant((uint)paItem[i].Value));
  }
}

uint32_t QTUTIL_GetComboItemValue(const QTUTIL_COMBO_ITEM* paItem, int NumItems, int Index) {
  if (paItem == nullptr || NumItems <= 0) {
    return 0;
  }
  // A combo box without a selection reports -1, which lands on the first row here. Null texts are
  // not looked at, so NumItems alone bounds the lookup.
  if (Index < 0 || Index >= NumItems) {
    Index = 0;
  }
  return paItem[Index].Value;
}

QSpinBox* QTUTIL_CreateSpinBox(QWidget* pParent, int Min, int Max, const QObject* pReceiver, const char* sSlot) {
  QSpinBox* pBox = new QSpinBox(pParent);
  // A new spin box holds 0, so a Min of 5 moves it to 5 and emits valueChanged; the connection
  // comes later and the slot misses that change.
  pBox->setRange(Min, Max);
  pBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
  if (pReceiver != nullptr) {
    _ConnectIfGiven(pBox, SIGNAL(valueChanged(int)), pReceiver, sSlot);
  }
  return pBox;
}

CustLineEdit* QTUTIL_CreateLineEdit(QWidget* pParent, const char* sText, int ReadOnly) {
  CustLineEdit* pEdit = new CustLineEdit(pParent);
  if (sText != nullptr) {
    pEdit->setText(_Text(sText));
  }
  if (ReadOnly == 1) {
    pEdit->setReadOnly(true);
    QTUTIL_SetTransparentBase(pEdit);
  }
  // The hex and decimal fields are built on this function and get the same minimum width.
  pEdit->setMinimumWidth(150);
  return pEdit;
}

CustLineEdit* QTUTIL_CreateHexEditEx(QWidget* pParent, const QObject* pReceiver, int Signed, const char* sSlot) {
  CustLineEdit* pEdit = QTUTIL_CreateLineEdit(pParent, nullptr, 0);
  // The validator matches the whole text: "-1F" passes in the signed form, a ninth digit is
  // refused. Both counts start at 0, so an empty field is acceptable too and still emits
  // editingFinished().
  QRegularExpression Pattern(QStringLiteral("[-]{0,1}[A-Fa-f0-9]{0,8}"));
  if (Signed == 0) {
    Pattern.setPattern(QStringLiteral("[A-Fa-f0-9]{0,8}"));
  }
  // setValidator does not take ownership; the field as parent is what deletes the validator.
  pEdit->setValidator(new QRegularExpressionValidator(Pattern, pEdit));
  _ConnectIfGiven(pEdit, SIGNAL(editingFinished()), pReceiver, sSlot);
  return pEdit;
}

CustLineEdit* QTUTIL_CreateHexEdit(QWidget* pParent, const QObject* pReceiver, const char* sSlot) {
  return QTUTIL_CreateHexEditEx(pParent, pReceiver, 0, sSlot);
}

/* Decimal text to a value clamped into [Min, Max]; no digits count as 0. */
static int64_t _ParseDecimalClamped(const QByteArray& Text, int64_t Min, int64_t Max) {
  const char* s = Text.constData();
  bool Negative = *s == '-';
  s += Negative ? 1 : 0;
  uint64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    // The limit leaves room for the largest digit, so v * 10 + 9 cannot wrap. Twenty nines
    // saturate at the last digit, and a saturated value stays so for any digits that follow.
    v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + (uint64_t)(*s - '0');
  }
  int64_t Value;
  if (Negative) {
    // A magnitude of 9223372036854775808 has no positive int64_t to negate, so it becomes
    // INT64_MIN directly, which is its exact value.
    Value = v > (uint64_t)INT64_MAX ? INT64_MIN : -(int64_t)v;
  } else {
    Value = v > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)v;
  }
  // Needs Min <= Max. In 1..10 an empty text gives 1 and "300" gives 10.
  return Value < Min ? Min : (Value > Max ? Max : Value);
}

CustLineEdit* QTUTIL_CreateDecimalEdit(QWidget* pParent, int64_t Min, int64_t Max, uint32_t Value) {
  CustLineEdit* pEdit = QTUTIL_CreateLineEdit(pParent, nullptr, 0);
  // The pattern limits characters and length, not the range: a field for 0..255 can show 999 until
  // its value is read and clamped.
  QString Pattern = QString::fromLatin1(Min < 0 ? "[-]{0,1}[0-9]{0,20}" : "[0-9]{0,20}");
  pEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(Pattern), pEdit));
  // Value is formatted as unsigned, so 0xFFFFFFFF enters as 4294967295 and not as -1.
  pEdit->setText(QString::number(_ParseDecimalClamped(QByteArray::number(Value), Min, Max)));
  return pEdit;
}

int64_t QTUTIL_GetDecimalEditValue(const QLineEdit* pEdit, int64_t Min, int64_t Max) {
  // The field does not store its range; pass the same Min and Max as at creation.
  return _ParseDecimalClamped(pEdit->text().toLatin1(), Min, Max);
}

QLabel* QTUTIL_CreateLabel(QWidget* pParent, const char* sText) {
  QLabel* pLabel = new QLabel(pParent);
  if (sText != nullptr) {
    pLabel->setText(_Text(sText));
  }
  return pLabel;
}

QLabel* QTUTIL_CreateFixedLabel(QWidget* pParent, const char* sText) {
  QLabel* pLabel = QTUTIL_CreateLabel(pParent, sText);
  pLabel->setFixedSize(pLabel->minimumSizeHint());
  return pLabel;
}

QLabel* QTUTIL_CreatePixmapLabel(QWidget* pParent, const void* pData, unsigned NumBytes, const char* sFormat,
                                 const char* sStyleSheet, int Percent) {
  QLabel* pLabel = new QLabel(pParent);
  pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pLabel->setStyleSheet(_Text(sStyleSheet != nullptr ? sStyleSheet : "background-color: white;"));
  pLabel->setAlignment(Qt::AlignCenter);
  QPixmap Pixmap;
  // Frame and style are already set, so the early return still gives a finished panel. A null
  // sFormat lets Qt detect the format from the data.
  if (pData == nullptr || NumBytes == 0 ||
      !Pixmap.loadFromData(static_cast<const uchar*>(pData), NumBytes, sFormat)) {
    return pLabel;  /* an empty panel: no picture, or one that does not decode */
  }
  if (Percent > 0 && Percent != 100) {
    // Integer division: 15 pixels at 50 percent give 7, and 1 pixel gives 0, which is raised to 1
    // because a zero width would yield a null pixmap.
    int Width = Pixmap.width() * Percent / 100;
    Pixmap = Pixmap.scaledToWidth(Width > 0 ? Width : 1, Qt::SmoothTransformation);
  }
  pLabel->setPixmap(Pixmap);
  return pLabel;
}

QFrame* QTUTIL_CreateFrame(QWidget* pParent, QFrame::Shape Shape) {
  QFrame* pFrame = new QFrame(pParent);
  pFrame->setFrameShape(Shape);
  pFrame->setFrameShadow(QFrame::Sunken);
  return pFrame;
}

QPlainTextEdit* QTUTIL_CreatePlainTextEdit(QWidget* pParent, int ReadOnly) {
  QPlainTextEdit* pEdit = new QPlainTextEdit(pParent);
  if (ReadOnly == 1) {
    pEdit->setReadOnly(true);
    QTUTIL_SetTransparentBase(pEdit);
  }
  return pEdit;
}

CustProgBar* QTUTIL_CreateProgressBar(QWidget* pParent) {
  CustProgBar* pBar = new CustProgBar(pParent);
  pBar->setMinimumWidth(350);
  pBar->setTextVisible(true);
  pBar->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  pBar->setStyleSheet(QStringLiteral("QProgressBar {color: black}"));
  return pBar;
}

QTableWidget* QTUTIL_CreateTableWidget(QWidget* pParent, const QTUTIL_COLUMN* paColumn, int NumColumns, int MinWidth) {
  QTableWidget* pTable = new QTableWidget(0, NumColumns > 0 ? NumColumns : 0, pParent);
  pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  pTable->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int i = 0; paColumn != nullptr && i < NumColumns; i++) {
    QTableWidgetItem* pItem = new QTableWidgetItem(_Text(paColumn[i].sTitle));
    if (paColumn[i].Alignment != 0) {
      pItem->setTextAlignment(Qt::Alignment(paColumn[i].Alignment));
    }
    // The table takes ownership of the header item.
    pTable->setHorizontalHeaderItem(i, pItem);
  }
  QHeaderView* pHeader = pTable->horizontalHeader();
  // Must precede resizeColumnsToContents, which would otherwise keep narrow columns at the style's
  // larger minimum.
  pHeader->setMinimumSectionSize(1);
  pHeader->setHighlightSections(false);
  // There are no rows yet, so the widths come from the headers; callers that fill the table resize
  // again if the contents should count.
  pTable->resizeColumnsToContents();
  QHeaderView* pRows = pTable->verticalHeader();
  pRows->hide();
  // The hidden header still controls the row height, here the smallest the style allows.
  pRows->setDefaultSectionSize(pRows->minimumSectionSize());
  pTable->setShowGrid(false);
  pTable->setFont(QApplication::font());
  if (MinWidth != 0) {
    pTable->setMinimumWidth(MinWidth);
  }
  return pTable;
}

QGroupBox* QTUTIL_CreateGroupBox(QWidget* pParent, const char* sTitle, QLayout* pLayout) {
  QGroupBox* pBox = new QGroupBox(pParent);
  if (sTitle != nullptr) {
    pBox->setTitle(_Text(sTitle));
  }
  if (pLayout != nullptr) {
    // The box becomes the layout's owner and the parent of its widgets, so pLayout must not
    // already belong to another widget.
    pBox->setLayout(pLayout);
  }
  return pBox;
}

QGroupBox* QTUTIL_CreateCheckableGroupBox(QWidget* pParent, const char* sTitle, QLayout* pLayout, int Checkable,
                                          const QObject* pReceiver, const char* sSlot) {
  QGroupBox* pBox = QTUTIL_CreateGroupBox(pParent, sTitle, pLayout);
  // A group box that is made checkable starts out checked.
  pBox->setCheckable(Checkable != 0);
  if (pReceiver != nullptr) {
    _ConnectIfGiven(pBox, SIGNAL(toggled(bool)), pReceiver, sSlot);
  }
  return pBox;
}

QGridLayout* QTUTIL_CreateGridLayout(QWidget* pParent) {
  // With a parent, the grid installs itself as that widget's layout at once, so the parent must
  // not have one yet. Pass null for a grid meant for QTUTIL_CreateGroupBox or QTUTIL_CreateWidget.
  return new QGridLayout(pParent);
}

QGridLayout* QTUTIL_CreateGridLayoutMargins(QWidget* pParent, const QTUTIL_MARGINS* pMargins) {
  QGridLayout* pLayout = QTUTIL_CreateGridLayout(pParent);
  if (pMargins != nullptr) {
    pLayout->setContentsMargins(pMargins->Left, pMargins->Top, pMargins->Right, pMargins->Bottom);
  }
  return pLayout;
}

QWidget* QTUTIL_CreateWidget(QWidget* pParent, QLayout* pLayout) {
  QWidget* pWidget = new QWidget(pParent);
  if (pLayout != nullptr) {
    pWidget->setLayout(pLayout);
  }
  return pWidget;
}

QWidget* QTUTIL_CreateCentralWidget(QMainWindow* pWindow, QLayout* pLayout) {
  QWidget* pWidget = QTUTIL_CreateWidget(pWindow, pLayout);
  if (pWindow != nullptr) {
    // The window deletes a central widget it had before, so pointers to the old one go stale.
    pWindow->setCentralWidget(pWidget);
  }
  return pWidget;
}

CustTextView* QTUTIL_CreateTextView(QWidget* pParent) {
  return new CustTextView(pParent);
}

QDockWidget* QTUTIL_CreateDockWidget(QMainWindow* pMainWindow, const char* sTitle, QWidget* pContent, Qt::DockWidgetArea Area) {
  QDockWidget* pDock = new QDockWidget(_Text(sTitle), pMainWindow);
  pDock->setWidget(pContent);
  pDock->setAllowedAreas(Qt::AllDockWidgetAreas);
  // With its own title bar widget the dock has no native window decoration, even when floating.
  pDock->setTitleBarWidget(new CustDockWidgetTitleBar(pDock));
  if (pMainWindow != nullptr) {
    pMainWindow->addDockWidget(Area, pDock);
  }
  return pDock;
}

QMenu* QTUTIL_CreateMenu(QWidget* pParent, const char* sTitle, QMenuBar* pMenuBar) {
  QMenu* pMenu = new QMenu(_Text(sTitle), pParent);
  // addMenu does not take ownership; pParent is what deletes the menu, so a null parent leaves
  // that to the caller.
  if (pMenuBar != nullptr) {
    pMenuBar->addMenu(pMenu);
  }
  return pMenu;
}

QMenu* QTUTIL_CreateSubMenu(QWidget* pParent, const char* sTitle, QMenu* pMenu) {
  QMenu* pSub = new QMenu(_Text(sTitle), pParent);
  if (pMenu != nullptr) {
    pMenu->addMenu(pSub);
  }
  return pSub;
}

QAction* QTUTIL_CreateAction(QObject* pParent, QWidget* pWidget, const char* sText, const char* sShortcut,
                             const QObject* pReceiver, const char* sSlot) {
  QAction* pAction = new QAction(_Text(sText), pParent);
  if (sShortcut != nullptr) {
    // Portable text reads "Ctrl+C" the same way whatever the user's language.
    pAction->setShortcut(QKeySequence(_Text(sShortcut), QKeySequence::PortableText));
  }
  _ConnectIfGiven(pAction, SIGNAL(triggered()), pReceiver, sSlot);
  if (pWidget != nullptr) {
    // This makes the shortcut work without a menu entry. With a null pWidget the caller has to add
    // the action to a menu or widget before the shortcut can fire.
    pWidget->addAction(pAction);
  }
  return pAction;
}

QAction* QTUTIL_CreateActionWithTip(QObject* pParent, QWidget* pWidget, const char* sText, const char* sShortcut,
                                    const QObject* pReceiver, const char* sSlot, const char* sTip) {
  QAction* pAction = QTUTIL_CreateAction(pParent, pWidget, sText, sShortcut, pReceiver, sSlot);
  // Without a tip, Qt derives the tool tip from the action's text.
  if (sTip != nullptr) {
    pAction->setToolTip(_Text(sTip));
  }
  return pAction;
}

QActionGroup* QTUTIL_CreateActionGroup(QObject* pParent) {
  // A new group is exclusive, so one checkable action at a time stays checked. Passing the group
  // as pParent of QTUTIL_CreateAction puts the action into it.
  return new QActionGroup(pParent);
}
