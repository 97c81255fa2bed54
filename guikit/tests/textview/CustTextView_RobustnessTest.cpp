/*
 * What must never break the view: font sizes out of range, configuration
 * values out of range, and construction running out of memory at each of
 * its allocations in turn (the view then stays inert and every command
 * does nothing).
 */
#include <QMenu>
#include <QTest>

#include "CustLineEdit.h"
#include "QTUTIL.h"
#include "TEXTVIEW_Support.h"

namespace {

class CustTextView_Robustness : public TextViewTest {};

TEST_F(CustTextView_Robustness, FontSizesOutOfRangeChangeNothing) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  pView->AddText("some text\n");
  qreal LineHeight = pArea->GetLineHeight();
  qreal CharWidth = pArea->GetCharWidth();
  EXPECT_EQ(8, pArea->font().pointSize());
  EXPECT_EQ(QStringLiteral("DejaVu Sans Mono"), QFontInfo(pArea->font()).family());
  for (unsigned Size : {72u, 65u, 0u}) {
    pArea->SetFontSize(Size);
    EXPECT_EQ(LineHeight, pArea->GetLineHeight()) << Size;
    EXPECT_EQ(8, pArea->font().pointSize()) << Size;
  }
  pArea->SetFontSize(16);  /* a size that is taken: metrics and minimum size follow */
  EXPECT_GT(pArea->GetLineHeight(), LineHeight * 1.5);
  EXPECT_GT(pArea->GetCharWidth(), CharWidth * 1.5);
  EXPECT_EQ(16, pView->font().pointSize());
  EXPECT_EQ((int)(pArea->GetLineHeight() + 10), pArea->minimumHeight());
}

TEST_F(CustTextView_Robustness, ModeAndSchemeOutOfRangeTakeTheDefaults) {
  CustTextView* pView = Make(7, 9);
  EXPECT_EQ(0, pView->AddText("\x1b[31mX\n"));  /* ANSI mode */
  std::vector<LINE_ATTR> Runs = textview::Runs(pView, 0);
  EXPECT_EQ("X", textview::Text(pView, 0));
  ASSERT_EQ(1u, Runs.size());
  EXPECT_EQ(1u, Runs[0].FgIndex);
  EXPECT_EQ(QColor(Qt::transparent), pView->palette().color(QPalette::Window));  /* scheme 2 */
  CustTextView* pNegative = Make(-1, -1);
  EXPECT_EQ(0, pNegative->AddText("\x1b[32mY\n"));
  EXPECT_EQ(2u, textview::Runs(pNegative, 0)[0].FgIndex);
  CustTextView* pFactory = QTUTIL_CreateTextView(nullptr);  /* the default configuration */
  aView.push_back(pFactory);
  pFactory->AddText("\x1b[33mZ\n");
  EXPECT_EQ(3u, textview::Runs(pFactory, 0)[0].FgIndex);
  EXPECT_EQ(QColor(Qt::transparent), pFactory->palette().color(QPalette::Window));
  EXPECT_EQ(100u, pFactory->GetArea()->GetSlotCount());
}

/* Every command on a view, for a view that may be inert. */
void UseEverything(CustTextView* pView, bool Usable) {
  int Result = pView->AddText("line one\n\x1b[31mline two\nthird");
  EXPECT_EQ(Usable ? 0 : CUSTTEXTVIEW_ERR_MEMORY, Result);
  EXPECT_EQ(Usable ? 0 : CUSTTEXTVIEW_ERR_MEMORY, CustTextView::AddTextAsync(pView, "more\n"));
  pView->show();
  pView->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(pView));
  QImage Image = guitest::img(pView);  /* paints */
  EXPECT_FALSE(Image.isNull());
  QTest::keyClick(pView, Qt::Key_A, Qt::ControlModifier);  /* select all */
  EXPECT_EQ(Usable, pView->GetArea()->HasSelection() != 0);
  guitest::clearClipboard();
  QTest::keyClick(pView, Qt::Key_C, Qt::ControlModifier);  /* copy */
  EXPECT_EQ(Usable ? QStringLiteral("line one\r\nline two\r\nthirdmore") : QString(), guitest::clipboardText());
  QTest::keyClick(pView, Qt::Key_F, Qt::ControlModifier);  /* find */
  pView->GetFindEdit()->setText(QStringLiteral("two"));
  QTest::keyClick(pView->GetFindEdit(), Qt::Key_Return);
  QTest::keyClick(pView, Qt::Key_F3, Qt::ShiftModifier);
  QTest::keyClick(pView, Qt::Key_Escape);
  QTest::keyClick(pView, Qt::Key_Escape);
  QTest::mouseDClick(pView->GetArea(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  QTest::mouseClick(pView->GetArea(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  pView->SetLocal8Bit(1);
  pView->SetLineCallback(textview::CaptureLine);
  pView->ClearLineCallback();
  pView->SetText("replaced\n");
  pView->Clear();
  guitest::settle();
  if (!Usable) {  /* the context menu does nothing: no popup appears */
    guitest::ModalAnswerer* pNone = guitest::ModalAnswerer::ExpectNone();
    emit pView->customContextMenuRequested(QPoint(10, 10));
    guitest::settle();
    delete pNone;
  }
}

TEST_F(CustTextView_Robustness, ConstructionOutOfMemoryAtEachAllocation) {
  static int s_NumBoxes;
  SYS_MESSAGEBOX_HANDLER* pfOld = SYS_SetMessageBoxHandler([](const char*, const char*, uint32_t) {
    s_NumBoxes++;
    return SYS_IDOK;
  });
  uint32_t Pass = 0;
  for (;; Pass++) {
    s_NumBoxes = 0;
    SYS_TEST_FailAllocationsAfter(Pass, 1);
    CUSTTEXTVIEW_CONFIG Config = {"OOM", CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, 3, 1};
    CustTextView* pView = new CustTextView(nullptr, &Config);
    SYS_TEST_FailAllocations(0);
    bool Failed = s_NumBoxes != 0;
    EXPECT_EQ(!Failed, pView->GetArea()->IsUsable() != 0) << Pass;
    UseEverything(pView, !Failed);
    delete pView;  /* frees what exists (ASan checks for leaks and double frees) */
    if (!Failed) {
      break;
    }
    ASSERT_LT(Pass, 20u);
  }
  EXPECT_EQ(5u, Pass);  /* the slot array, three slots, the lock */
  SYS_SetMessageBoxHandler(pfOld);
}

}  // namespace
