/*
 * Copying the selection (lines joined by "\r\n", long selections whole,
 * local 8-bit text decoded), Select All, and the context menu.
 */
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include "CustLineEdit.h"
#include "TEXTVIEW_Support.h"

namespace {

// Drives the text view with key presses and its context menu, and compares the clipboard, the
// selection and the menu entries with what is expected. A test adds text, selects a range by line
// and column, then goes through CopyKeys or Menu. CopyKeys sends Ctrl+C and lets events settle
// before the clipboard is read. Menu requests the context menu by signal and answers it from a
// ModalAnswerer, which must be in place beforehand.
class CustTextView_CopyMenu : public TextViewTest {
protected:
  void CopyKeys(CustTextView* pView) {
    QTest::keyClick(pView, Qt::Key_C, Qt::ControlModifier);
    guitest::settle();
  }
  /* The texts of the visible entries of the context menu ("-" for a
   * separator) and whether "&Copy" was enabled; Choose is triggered. */
  QStringList Menu(CustTextView* pView, bool* pCopyEnabled, const QString& Choose = QString()) {
    QStringList Entries;
    // The lambda runs on the opened menu while the emit below is still in progress, so it can fill
    // the local Entries by reference. answered() is checked straight after the emit and fails the
    // test if no menu came up.
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          QMenu* pMenu = qobject_cast<QMenu*>(w);
          // A failed ASSERT leaves the lambda and not Menu, so the caller would then get an empty
          // list.
          ASSERT_NE(nullptr, pMenu);
          for (QAction* a : pMenu->actions()) {
            if (a->isVisible()) {
              Entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
            }
            if (a->text() == QLatin1String("&Copy")) {
              *pCopyEnabled = a->isEnabled();
            }
          }
          // The entries are gathered before this point, so the returned list shows the menu as it
          // was before the chosen action changed anything.
          if (Choose.isEmpty()) {
            pMenu->close();
          } else {
            guitest::ModalAnswerer::TriggerMenu(Choose)(w);
          }
        },
        guitest::ModalAnswerer::Any(), true);
    emit pView->customContextMenuRequested(QPoint(20, 20));
    EXPECT_TRUE(Answer.answered());
    guitest::settle();
    return Entries;
  }
};

// The selection is given from its end to its start, and the copy must still run forwards. The
// length is 4 + 2 + 6 + 2 + 4 = 18, as the colour sequence before "middle" is not part of the
// stored text. With a null buffer the call just measures; with 8 bytes it writes 7 characters and
// the terminator, yet still returns the full 18.
TEST_F(CustTextView_CopyMenu, CopiesLinesJoinedByCrLf) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText("xxxtail\n\x1b[31mmiddle\nheadyyy\n");
  pView->GetArea()->SetSelection({2, 4}, {0, 3});
  CopyKeys(pView);
  EXPECT_EQ(QStringLiteral("tail\r\nmiddle\r\nhead"), guitest::clipboardText());
  EXPECT_EQ(18u, pView->GetArea()->GetSelectedText(nullptr, 0));
  char ac[8];
  EXPECT_EQ(18u, pView->GetArea()->GetSelectedText(ac, sizeof(ac)));
  EXPECT_STREQ("tail\r\nm", ac);  /* cut to the buffer, terminated */
}

TEST_F(CustTextView_CopyMenu, LongSelectionIsCopiedWhole) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  std::string Line;
  // Letters in a repeating sequence make a lost or doubled piece visible in the comparison, which
  // one repeated letter would show by length alone.
  for (int i = 0; i < 70; i++) {
    Line += (char)('a' + i % 26);
  }
  pView->AddText((Line + "\n").c_str());
  pView->GetArea()->SetSelection({0, 0}, {0, 70});
  CopyKeys(pView);
  EXPECT_EQ(QString::fromLatin1(Line.c_str()), guitest::clipboardText());
  pView->AddText("x\n");  /* new text empties the selection: the clipboard keeps its text */
  CopyKeys(pView);
  EXPECT_EQ(QString::fromLatin1(Line.c_str()), guitest::clipboardText());
}

TEST_F(CustTextView_CopyMenu, CopyRunsOutOfMemory) {
  // The replacement handler answers at once with SYS_IDOK, so an error message cannot hold up the
  // test.
  SYS_MESSAGEBOX_HANDLER* pfOld = SYS_SetMessageBoxHandler([](const char*, const char*, uint32_t) { return SYS_IDOK; });
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText((std::string(100, 'q') + "\n").c_str());
  pView->GetArea()->SetSelection({0, 0}, {0, 100});
  // A known text tells an untouched clipboard from one that was emptied by the failed copy.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  SYS_TEST_FailAllocations(1);
  CopyKeys(pView);
  SYS_TEST_FailAllocations(0);
  EXPECT_EQ((std::vector<std::string>{"Insufficient memory"}), textview::aError);
  EXPECT_EQ(QStringLiteral("before"), guitest::clipboardText());
  // The selection is not set again: it has to survive the failed copy, so that a second Ctrl+C
  // succeeds.
  CopyKeys(pView);
  EXPECT_EQ(QString(100, QLatin1Char('q')), guitest::clipboardText());
  // The handler outlives the view, so the previous one is put back. The checks above are EXPECTs,
  // which carry on after a failure and still reach this line.
  SYS_SetMessageBoxHandler(pfOld);
}

TEST_F(CustTextView_CopyMenu, SelectAllOnAnEmptyViewSelectsNothing) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  QTest::keyClick(pView, Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(pView->GetArea()->HasSelection());
  EXPECT_EQ(0, pView->AddText("usable\nstill\n"));  /* the lock was released */
  QTest::keyClick(pView, Qt::Key_A, Qt::ControlModifier);
  // Select All covers both lines, and the copy has a line break between them but none after the
  // last.
  CopyKeys(pView);
  EXPECT_EQ(QStringLiteral("usable\r\nstill"), guitest::clipboardText());
}

TEST_F(CustTextView_CopyMenu, LocalEightBitTextCopiesDecoded) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText("caf\xC3\xA9\n");
  // Columns 3 to 5 are the two bytes of the last character, each a cell of its own while the text
  // counts as Latin-1. After SetLocal8Bit(1) the same selection, not set again, must give the
  // single decoded character.
  pView->GetArea()->SetSelection({0, 3}, {0, 5});
  CopyKeys(pView);
  EXPECT_EQ(QString::fromLatin1("\xC3\xA9"), guitest::clipboardText());  /* bytes as Latin-1 */
  EXPECT_EQ(0, pView->SetLocal8Bit(1));
  CopyKeys(pView);
  EXPECT_EQ(QString(QChar(0xE9)), guitest::clipboardText());
}

TEST_F(CustTextView_CopyMenu, ContextMenuEntries) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText("some text\n");
  // Starts as true so that the false expected below must have been written by the menu.
  bool CopyEnabled = true;
  QStringList Expected = {QStringLiteral("&Copy"), QStringLiteral("-"), QStringLiteral("Select All"),
                          QStringLiteral("Find...")};
  EXPECT_EQ(Expected, Menu(pView, &CopyEnabled));
  EXPECT_FALSE(CopyEnabled);
  pView->GetArea()->SetSelection({0, 0}, {0, 4});
  EXPECT_EQ(Expected, Menu(pView, &CopyEnabled, QStringLiteral("&Copy")));
  EXPECT_TRUE(CopyEnabled);
  EXPECT_EQ(QStringLiteral("some"), guitest::clipboardText());
  Menu(pView, &CopyEnabled, QStringLiteral("Find..."));
  EXPECT_TRUE(pView->GetFindBar()->isVisible());
  EXPECT_EQ(QStringLiteral("some"), pView->GetFindEdit()->text());
}

TEST_F(CustTextView_CopyMenu, ClearAllWhenConfigured) {
  // The last argument is what adds "Clear All"; the view in ContextMenuEntries is made without it
  // and lists four entries.
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, QSize(400, 200), 1);
  pView->AddText("to be cleared\n");
  bool CopyEnabled;
  QStringList Entries = Menu(pView, &CopyEnabled, QStringLiteral("Clear All"));
  EXPECT_EQ((QStringList{QStringLiteral("&Copy"), QStringLiteral("-"), QStringLiteral("Select All"),
                         QStringLiteral("Find..."), QStringLiteral("Clear All")}),
            Entries);
  EXPECT_EQ(0u, pView->GetArea()->GetLineCount());
}

TEST_F(CustTextView_CopyMenu, ShortcutsShowInTheMenu) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  QStringList Keys;
  // Unlike Menu, this loop does not skip hidden actions. An action without a shortcut, such as the
  // separator in second place, gives an empty string.
  for (QAction* a : pView->GetContextMenu()->actions()) {
    Keys << a->shortcut().toString();
  }
  EXPECT_EQ((QStringList{QStringLiteral("Ctrl+C"), QString(), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+F"),
                         QString()}),
            Keys);
}

}  // namespace
