/*
 * Going to addresses: the address box and its history, the Go To dialog
 * and the action's data, Go Back, the texts that parse and those that do
 * not, and periodic refresh through the rate box, its dialog and data.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QValidator>

#include "HEXEDIT_Fixtures.h"
#include "HEXEDIT_Text.h"

namespace {

class CHexEditorGoToTest : public HexWindowTest {
protected:
  QAction* A(int i) const { return pEdit->GetAction(i); }
  QStringList History() const {
    QStringList Entries;
    for (int i = 0; i < pEdit->GetAddrBox()->count(); i++) {
      Entries << pEdit->GetAddrBox()->itemText(i);
    }
    return Entries;
  }
  /* Types into the address box key by key (its validator judges each key)
   * and presses Return; the keys go where the focus is (the box, which
   * hands them to its line edit). */
  void EnterAddress(const QString& Text) {
    QLineEdit* pLine = pEdit->GetAddrBox()->lineEdit();
    pLine->setFocus(Qt::OtherFocusReason);
    pLine->selectAll();
    QWidget* pFocus = QApplication::focusWidget();
    ASSERT_NE(nullptr, pFocus);
    QTest::keyClicks(pFocus, Text);
    QTest::keyClick(pFocus, Qt::Key_Return);
  }
  /* After a dialog: the window active again, the focus in its text area
   * (what the window system does when a dialog closes). */
  void Refocus() {
    pEdit->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pEdit));
    pEdit->GetTextArea()->setFocus(Qt::OtherFocusReason);
  }
  void GoToData(const QStringList& List) {
    A(HEXEDIT_ACTION_GOTO)->setData(List);
    A(HEXEDIT_ACTION_GOTO)->trigger();
  }
};

/* A dialog answer: what the dialog showed, then a typed text (unless
 * null) and a click on the button. */
struct DialogSeen {
  QString Title;
  QString Label;
  QString Text;
  bool    HelpButton = true;
  bool    Validator = false;
  bool    Icon = false;
};

guitest::ModalAnswerer::Action AnswerDialog(DialogSeen* pSeen, const QString* pType, const QString& Button) {
  return [=](QWidget* w) {
    QInputDialog* pDialog = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(nullptr, pDialog);
    pSeen->Title = pDialog->windowTitle();
    pSeen->Label = pDialog->labelText();
    pSeen->Text = pDialog->textValue();
    pSeen->HelpButton = (pDialog->windowFlags() & Qt::WindowContextHelpButtonHint) != 0;
    pSeen->Icon = !pDialog->windowIcon().isNull();
    QLineEdit* pEdit = pDialog->findChild<QLineEdit*>();
    pSeen->Validator = pEdit != nullptr && pEdit->validator() != nullptr;
    if (pType != nullptr && pEdit != nullptr) {
      guitest::typeInto(pEdit, *pType);
    }
    if (guitest::clickButtonByText(pDialog, Button) == nullptr) {
      ADD_FAILURE() << "no button " << Button.toStdString();
      pDialog->reject();
    }
  };
}

TEST(HEXEDIT_TextTest, HexTextsParseWholeOrNotAtAll) {
  struct {
    const char* sText;
    int         Result;
    uint64_t    Value;
  } aCase[] = {
      {"1a2b", 0, 0x1A2B},
      {"0x1A2B", 0, 0x1A2B},
      {"0X1a2b", 0, 0x1A2B},
      {"  ff\t", 0, 0xFF},
      {"0", 0, 0},
      {"FFFFFFFFFFFFFFFF", 0, UINT64_MAX},
      {"0000FFFFFFFFFFFFFFFF", 0, UINT64_MAX},  /* leading zeros do not count */
      {"10000000000000000", -1, 0},             /* 17 digits: never wrapped to 0 */
      {"", -1, 0},
      {"   ", -1, 0},
      {"0x", -1, 0},
      {"zz", -1, 0},
      {"12zz", -1, 0},
      {"-1", -1, 0},
      {"1 2", -1, 0},
      {"0x-1", -1, 0},
  };
  for (const auto& c : aCase) {
    uint64_t Value = 12345;
    EXPECT_EQ(c.Result, HEXEDIT_ParseHexText(c.sText, &Value)) << "\"" << c.sText << "\"";
    EXPECT_EQ(c.Value, Value) << "\"" << c.sText << "\"";
    EXPECT_EQ(c.Value, HEXEDIT_HexTextValue(c.sText)) << "\"" << c.sText << "\"";
  }
  EXPECT_EQ(-1, HEXEDIT_ParseHexText(nullptr, nullptr));
}

TEST_F(CHexEditorGoToTest, AddressBoxGoesAndKeepsAHistory) {
  Open(HexImageBuffer(0, 0x10000));
  EnterAddress(QStringLiteral("1a2b"));
  EXPECT_EQ(0x1A20u, pEdit->GetTopForTest());
  EXPECT_EQ(0x1A2Bu, pEdit->GetCursorForTest());
  EXPECT_EQ(QStringList{"1A2B"}, History());
  EXPECT_TRUE(pEdit->GetTextArea()->hasFocus());
  EnterAddress(QStringLiteral("1A2B"));
  EXPECT_EQ(QStringList{"1A2B"}, History());
  /* The validator admits hex digits only: "x" and "z" never reach the box. */
  EnterAddress(QStringLiteral("0x2z0"));
  EXPECT_EQ((QStringList{"020", "1A2B"}), History());
  EXPECT_EQ(0x20u, pEdit->GetTopForTest());
  /* Eleven distinct addresses: the oldest entry goes. */
  for (int i = 0; i < 10; i++) {
    EnterAddress(QString::number(0x100 * (i + 1), 16));
  }
  QStringList Entries = History();
  EXPECT_EQ(10, Entries.size());
  EXPECT_EQ(QStringLiteral("A00"), Entries.first());
  EXPECT_FALSE(Entries.contains(QStringLiteral("020")));
  EXPECT_TRUE(Entries.contains(QStringLiteral("100")));
  /* Choosing an entry of the list goes there too. */
  pEdit->GetAddrBox()->setCurrentIndex(Entries.indexOf(QStringLiteral("300")));
  EXPECT_EQ(0x300u, pEdit->GetTopForTest());
  EXPECT_EQ(QStringLiteral("300"), History().first());
}

TEST_F(CHexEditorGoToTest, ActionDataGoesOrOnlyEntersTheHistory) {
  Open(HexImageBuffer(0, 0x10000));
  std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());  /* data opens no dialog */
  GoToData({QStringLiteral("0x1a2b")});
  EXPECT_EQ(0x1A20u, pEdit->GetTopForTest());
  EXPECT_EQ(QStringLiteral("0x1A2B"), History().first());
  struct {
    QStringList Data;
    QString     Entry;  /* empty: the history is unchanged */
  } aCase[] = {
      {{QStringLiteral("zz")}, QStringLiteral("zz")},
      {{QStringLiteral("10000000000000000")}, QStringLiteral("10000000000000000")},
      {{QStringLiteral("")}, QString()},
      {{QStringLiteral("0x")}, QStringLiteral("0x")},
      {{QStringLiteral("100"), QStringLiteral("200")}, QString()},
      {{}, QString()},
  };
  for (const auto& c : aCase) {
    QStringList Before = History();
    GoToData(c.Data);
    EXPECT_EQ(0x1A20u, pEdit->GetTopForTest()) << c.Data.join(QLatin1Char('|')).toStdString();
    if (c.Entry.isEmpty()) {
      EXPECT_EQ(Before, History());
    } else {
      EXPECT_EQ(c.Entry, History().first());
    }
  }
  /* Above the end of the space: the last top there is. */
  pEdit->SetMemCallbacks(nullptr);
  HEXEDIT_SetMemArea(pEdit, nullptr);
  HEXEDIT_MEM_CALLBACKS Cb = HexFake::Callbacks();
  pEdit->SetMemCallbacks(&Cb);
  GoToData({QStringLiteral("123456789")});
  EXPECT_EQ(pEdit->GetMaxTop(), pEdit->GetTopForTest());
  EXPECT_EQ(QStringLiteral("123456789"), History().first());  /* more than 32 bits: kept as typed */
  /* The data is used once: the next trigger asks again. */
  EXPECT_FALSE(A(HEXEDIT_ACTION_GOTO)->data().isValid());
}

TEST_F(CHexEditorGoToTest, GoToDialogProposesAndGoes) {
  Open(HexImageBuffer(0, 0x10000));
  uint8_t ab[4] = {0x00, 0x10, 0x00, 0x20};
  MEMAREA_WriteData(pImg, 0x40, sizeof(ab), ab);
  pEdit->ReloadPage();
  pEdit->MoveCursorTo(0x40, 0);
  QTest::keyPress(pEdit->GetTextArea(), Qt::Key_Shift);  /* the selection starts at the cursor */
  QTest::keyRelease(pEdit->GetTextArea(), Qt::Key_Shift);
  ASSERT_EQ(0x40u, pEdit->GetSelAnchorForTest());
  DialogSeen Seen;
  {
    guitest::ModalAnswerer Answer(AnswerDialog(&Seen, nullptr, QStringLiteral("Cancel")));
    A(HEXEDIT_ACTION_GOTO)->trigger();
    ASSERT_TRUE(Answer.answered());
  }
  EXPECT_EQ(QStringLiteral("Go To"), Seen.Title);
  EXPECT_EQ(QStringLiteral("Memory Location (hexadecimal):"), Seen.Label);
  EXPECT_EQ(QStringLiteral("0x20001000"), Seen.Text);
  EXPECT_FALSE(Seen.HelpButton);
  EXPECT_TRUE(Seen.Validator);
  EXPECT_TRUE(Seen.Icon);
  /* Cancel changed nothing. */
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  EXPECT_EQ(QStringLiteral("0"), pEdit->GetLastGoToTextForTest());
  EXPECT_TRUE(History().isEmpty());
  /* The anchor's bytes outside the view: the last go-to text ("0" at first). */
  Refocus();
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Escape);
  pEdit->GoToAddress(0x800, true, false);
  QString Typed = QStringLiteral("100");
  {
    guitest::ModalAnswerer Answer(AnswerDialog(&Seen, &Typed, QStringLiteral("OK")));
    QTest::keyClick(pEdit->GetTextArea(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(Answer.answered());
  }
  EXPECT_EQ(QStringLiteral("0"), Seen.Text);
  EXPECT_EQ(0x100u, pEdit->GetTopForTest());
  EXPECT_EQ(0x100u, pEdit->GetCursorForTest());
  EXPECT_EQ(QStringLiteral("100"), pEdit->GetLastGoToTextForTest());
  EXPECT_EQ(QStringList{"100"}, History());
  /* The next dialog proposes that text; the validator refuses what is not hex. */
  QString Bad = QStringLiteral("x7g");
  {
    guitest::ModalAnswerer Answer(AnswerDialog(&Seen, &Bad, QStringLiteral("OK")));
    pEdit->GoToAddress(0x800, true, false);
    A(HEXEDIT_ACTION_GOTO)->trigger();
    ASSERT_TRUE(Answer.answered());
  }
  EXPECT_EQ(QStringLiteral("100"), Seen.Text);
  EXPECT_EQ(0u, pEdit->GetTopForTest());  /* "7" went to 0x7: top 0 */
  EXPECT_EQ(QStringLiteral("7"), pEdit->GetLastGoToTextForTest());
}

TEST_F(CHexEditorGoToTest, GoBackReturnsToEarlierTops) {
  Open(HexImageBuffer(0, 0x10000));
  EXPECT_FALSE(A(HEXEDIT_ACTION_GO_BACK)->isEnabled());
  EnterAddress(QStringLiteral("1000"));
  EnterAddress(QStringLiteral("2000"));
  EXPECT_TRUE(A(HEXEDIT_ACTION_GO_BACK)->isEnabled());
  EXPECT_EQ((std::vector<uint64_t>{0, 0x1000}), pEdit->GetHistoryForTest());
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(0x1000u, pEdit->GetTopForTest());
  EXPECT_EQ(0x1000u, pEdit->GetCursorForTest());
  A(HEXEDIT_ACTION_GO_BACK)->trigger();
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  EXPECT_FALSE(A(HEXEDIT_ACTION_GO_BACK)->isEnabled());
  /* With nothing to go back to, Alt+Left reaches the key handling and does nothing. */
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(0u, pEdit->GetTopForTest());
}

TEST_F(CHexEditorGoToTest, PeriodicRefresh) {
  Open(HexImageBuffer(0, 0x10000));
  QComboBox* pRate = pEdit->GetRateBox();
  QTimer* pTimer = pEdit->GetRefreshTimer();
  pRate->setCurrentIndex(pRate->findText(QStringLiteral(" 500 ms")));
  EXPECT_TRUE(pTimer->isActive());
  EXPECT_EQ(500, pTimer->interval());
  EXPECT_EQ(QStringLiteral("Memory @ 00000000, 500 ms refresh"), pEdit->windowTitle());
  pRate->setCurrentIndex(pRate->findText(QStringLiteral(" off")));
  EXPECT_FALSE(pTimer->isActive());
  EXPECT_EQ(QStringLiteral("Memory @ 00000000"), pEdit->windowTitle());
  /* The dialog offers the box's entries. */
  DialogSeen Seen;
  QStringList Items;
  {
    guitest::ModalAnswerer Answer([&](QWidget* w) {
      QInputDialog* pDialog = qobject_cast<QInputDialog*>(w);
      Items = pDialog->comboBoxItems();
      guitest::ModalAnswerer::ChooseCombo(0, QStringLiteral(" 1 s"))(w);
      AnswerDialog(&Seen, nullptr, QStringLiteral("OK"))(w);
    });
    QTest::keyClick(pEdit->GetTextArea(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Answer.answered());
  }
  EXPECT_EQ(QStringLiteral("Periodic Refresh"), Seen.Title);
  EXPECT_EQ(QStringLiteral("Interval"), Seen.Label);
  EXPECT_FALSE(Seen.HelpButton);
  EXPECT_TRUE(Seen.Icon);
  EXPECT_EQ((QStringList{" 100 ms", " 200 ms", " 500 ms", " 1 s", " 2 s", " 5 s", " off"}), Items);
  EXPECT_EQ(1000, pTimer->interval());
  EXPECT_TRUE(pTimer->isActive());
  EXPECT_EQ(QStringLiteral("Memory @ 00000000, 1 s refresh"), pEdit->windowTitle());
  /* Cancel changes nothing. */
  {
    guitest::ModalAnswerer Answer(AnswerDialog(&Seen, nullptr, QStringLiteral("Cancel")));
    A(HEXEDIT_ACTION_AUTO_REFRESH)->trigger();
  }
  EXPECT_EQ(1000, pTimer->interval());
  std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
  struct {
    QStringList Data;
    int         Interval;  /* 0: stopped */
  } aCase[] = {{{" 2 s"}, 2000}, {{" 100 ms", " 5 s"}, 2000}, {{"7 s"}, 0}, {{" 5 s"}, 5000}, {{"5 s"}, 0}};
  for (const auto& c : aCase) {
    A(HEXEDIT_ACTION_AUTO_REFRESH)->setData(c.Data);
    A(HEXEDIT_ACTION_AUTO_REFRESH)->trigger();
    EXPECT_EQ(c.Interval != 0, pTimer->isActive()) << c.Data.join(QLatin1Char('|')).toStdString();
    if (c.Interval != 0) {
      EXPECT_EQ(c.Interval, pTimer->interval());
    }
  }
}

}  // namespace
