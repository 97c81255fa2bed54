/*
 * CHexEditor: going to addresses and periodic refresh. Go-to texts come
 * from the address box, the Go To dialog or a host's action data; each
 * enters the box's history (at most 10 entries, most recent first), and
 * only a text that parses whole as a 64-bit hexadecimal number moves the
 * view. "&Go Back" returns to the tops that go-to left behind. The rate
 * box picks the refresh interval; the Periodic Refresh dialog and action
 * data pick one of its entries.
 */
#include "CHexEditor.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "HEXEDIT_Text.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

/* Entries of the rate box after their leading blank, with their intervals;
 * the last one is "off". */
static const struct {
  const char* sText;
  int         Ms;
} _aRate[] = {{"100 ms", 100}, {"200 ms", 200}, {"500 ms", 500}, {"1 s", 1000},
              {"2 s", 2000},   {"5 s", 5000},   {"off", 0}};

#define NUM_RATES ((int)(sizeof(_aRate) / sizeof(_aRate[0])))

static const char _sHexPattern[] = "^[0-9A-Fa-f]+$";

/*********************************************************************
 * Go-to texts and the history of the address box
 */
bool CHexEditor::_ParseGoToText(const QString& Text, uint64_t* pAddr) const {
  QByteArray Latin1 = Text.toLatin1();
  return HEXEDIT_ParseHexText(Latin1.constData(), pAddr) == 0;
}

/* A text that parses as a 32-bit number is shown in upper case; a leading
 * "0x" keeps its lower-case x. */
static QString _Normalise(const QString& Text) {
  uint64_t Value;
  QByteArray Latin1 = Text.toLatin1();
  if (HEXEDIT_ParseHexText(Latin1.constData(), &Value) != 0 || Value > 0xFFFFFFFFull) {
    return Text;
  }
  QString Upper = Text.toUpper();
  int i = 0;
  while (i < Text.size() && Text[i].isSpace()) {
    i++;
  }
  if (Text.mid(i, 2) == QLatin1String("0x")) {
    Upper[i + 1] = QLatin1Char('x');
  }
  return Upper;
}

void CHexEditor::_FillAddrBox(const QStringList& Entries) {
  m_AddrBoxReady = 0;
  m_pAddrBox->clear();
  for (const QString& Entry : Entries) {
    m_pAddrBox->addItem(_Normalise(Entry));
  }
  m_AddrBoxReady = 1;
}

void CHexEditor::_AddToHistory(const QString& Text) {
  QString Entry = _Normalise(Text);
  m_AddrBoxReady = 0;
  m_pAddrBox->setEditText(Entry);
  m_AddrBoxReady = 1;
  QStringList Entries;
  for (int i = 0; i < m_pAddrBox->count(); i++) {
    Entries.append(m_pAddrBox->itemText(i));
  }
  if (Entries.contains(Entry)) {
    Entries.removeAll(Entry);
  } else if (Entries.size() > HEXEDIT_HISTORY_MAX - 1) {
    Entries.removeLast();
  }
  Entries.prepend(Entry);
  _FillAddrBox(Entries);
}

void CHexEditor::OnAddrBoxEditingFinished(void) {
  if (m_AddrBoxReady == 0 || m_pAddrBox->view()->isVisible()) {
    return;
  }
  m_pTextEditor->setFocus(Qt::OtherFocusReason);
  QString Text = m_pAddrBox->currentText();
  _AddToHistory(Text);
  uint64_t Addr;
  if (_ParseGoToText(Text, &Addr)) {
    GoToAddress(Addr, true, true);
    Redraw();
  }
}

/*********************************************************************
 * Go To and Go Back
 */
/* The 32-bit value at the selection's anchor when its four bytes are in
 * the view (a pointer to follow), else the last go-to text. */
QString CHexEditor::_ProposeGoToText(void) const {
  const HEXEDIT_VIEW* v = m_pView;
  uint64_t Anchor = m_SelAnchor;
  if (Anchor >= v->Top && Anchor - v->Top + 4 <= v->NumBytesLoaded) {
    char ac[16];
    PRINTF_Snprintf(ac, sizeof(ac), "0x%.08X", (unsigned)UTIL_LoadU32(v->abData + (Anchor - v->Top), 0));
    return QString::fromLatin1(ac);
  }
  return m_LastGoToText;
}

static void _SetUpInputDialog(QInputDialog* pDialog, const QString& Title, const QIcon& Icon, const QString& Label) {
  pDialog->setWindowTitle(Title);
  pDialog->setWindowIcon(Icon);
  pDialog->setLabelText(Label);
  QTUTIL_RemoveHelpButton(pDialog);
}

QString CHexEditor::_RunGoToDialog(void) {
  QInputDialog Dialog(this);
  Dialog.setObjectName(QStringLiteral("HexEditorGoToDialog"));
  _SetUpInputDialog(&Dialog, QStringLiteral("Go To"), m_apAction[HEXEDIT_ACTION_GOTO]->icon(),
                    QStringLiteral("Memory Location (hexadecimal):"));
  Dialog.setInputMode(QInputDialog::TextInput);
  Dialog.setTextValue(_ProposeGoToText());
  if (QLineEdit* pEdit = Dialog.findChild<QLineEdit*>()) {
    pEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(_sHexPattern)), pEdit));
  }
  return Dialog.exec() == QDialog::Accepted ? Dialog.textValue() : QString();
}

/* The single text of a string list the host put on the action (taken off
 * it, so that the next trigger opens the dialog again): 1, 0 for a list of
 * another length, -1 when the action carries none. */
static int _TakeActionText(QAction* pAction, QString* pText) {
  QVariant Data = pAction->data();
  if (Data.typeId() != QMetaType::QStringList) {
    return -1;
  }
  pAction->setData(QVariant());
  QStringList List = Data.toStringList();
  if (List.size() != 1) {
    return 0;
  }
  *pText = List[0];
  return 1;
}

void CHexEditor::OnActionGotoTriggered(void) {
  QString Target;
  int r = _TakeActionText(m_apAction[HEXEDIT_ACTION_GOTO], &Target);
  if (r == 0) {
    return;
  }
  if (r < 0) {
    Target = _RunGoToDialog();
    if (!Target.isEmpty()) {
      m_LastGoToText = Target;
    }
  }
  if (!Target.isEmpty()) {
    _AddToHistory(Target);
    OnAddrBoxEditingFinished();
  }
}

void CHexEditor::OnActionGoBackTriggered(void) {
  if (!m_History.empty()) {
    uint64_t Addr = m_History.back();
    m_History.pop_back();
    GoToAddress(Addr, true, false);
  }
  _UpdateActionState();
}

/*********************************************************************
 * Periodic refresh
 */
void CHexEditor::_FillRateBox(void) {
  for (const auto& Rate : _aRate) {
    m_pRateBox->addItem(QStringLiteral(" ") + QString::fromLatin1(Rate.sText));
  }
  m_pRateBox->setCurrentIndex(NUM_RATES - 1);
}

QString CHexEditor::_RateText(void) const {
  return m_pRateBox->currentText().trimmed();
}

void CHexEditor::OnRefreshRateChanged(void) {
  if (!m_pRateBoxAction->isVisible()) {
    return;
  }
  int i = m_pRateBox->currentIndex();
  SetRefreshInterval(i >= 0 && i < NUM_RATES ? _aRate[i].Ms : 0);
  UpdateTitle();
}

/* An entry's exact text, or "off" for a text that names none. */
void CHexEditor::_SelectRateText(const QString& Text) {
  int i = m_pRateBox->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  m_pRateBox->setCurrentIndex(i >= 0 ? i : NUM_RATES - 1);
}

QString CHexEditor::_RunRefreshDialog(void) {
  QAction* pAction = m_apAction[HEXEDIT_ACTION_AUTO_REFRESH];
  QString Title = pAction->text().remove(QStringLiteral("...")).remove(QLatin1Char('&'));
  QInputDialog Dialog(this);
  Dialog.setObjectName(QStringLiteral("HexEditorRefreshDialog"));
  _SetUpInputDialog(&Dialog, Title, pAction->icon(), QStringLiteral("Interval"));
  QStringList Entries;
  for (int i = 0; i < m_pRateBox->count(); i++) {
    Entries.append(m_pRateBox->itemText(i));
  }
  Dialog.setComboBoxItems(Entries);
  Dialog.setComboBoxEditable(false);
  Dialog.setTextValue(m_pRateBox->currentText());
  return Dialog.exec() == QDialog::Accepted ? Dialog.textValue() : QString();
}

void CHexEditor::OnActionAutoRefreshTriggered(void) {
  QString Text;
  int r = _TakeActionText(m_apAction[HEXEDIT_ACTION_AUTO_REFRESH], &Text);
  if (r == 0) {
    return;
  }
  if (r < 0) {
    Text = _RunRefreshDialog();
  }
  if (!Text.isEmpty()) {
    _SelectRateText(Text);
  }
  UpdateTitle();
}
