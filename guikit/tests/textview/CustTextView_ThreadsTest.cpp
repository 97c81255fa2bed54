/*
 * Text from other threads: AddTextAsync stores whole lines in order, calls
 * no widget function (the test handler fails on Qt's thread warnings and
 * the cases run under ThreadSanitizer too), leaves the owner's AutoUpdate
 * as it was and asks for the display work once while a request is on its
 * way.
 */
#include <stdio.h>

#include <memory>

#include <QScrollBar>
#include <QSignalSpy>

#include "TEXTVIEW_Support.h"

using textview::Lines;

namespace {

class CustTextView_Threads : public TextViewTest {};

TEST_F(CustTextView_Threads, FourWritersLoseAndTearNoLine) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  QSignalSpy Updated(pView, SIGNAL(SignalTextUpdated()));
  const int NumThreads = 4;
  const int NumLines = 2000;
  std::vector<std::unique_ptr<guitest::TestThread>> aThread;
  for (int t = 0; t < NumThreads; t++) {
    aThread.emplace_back(new guitest::TestThread([pView, t] {
      for (int i = 0; i < NumLines; i++) {
        /* in pieces, so a torn line would show */
        std::string Head = "\x1b[3" + std::to_string(t) + "mthread " + std::to_string(t);
        std::string Tail = " line " + std::to_string(i) + "\n";
        CustTextView::AddTextAsync(pView, (Head + Tail).c_str());
      }
    }));
  }
  for (auto& p : aThread) {
    EXPECT_TRUE(p->Join());
  }
  guitest::settle();
  std::vector<std::string> a = Lines(pView);
  ASSERT_EQ((size_t)(NumThreads * NumLines), a.size());
  int aNext[NumThreads] = {};
  for (const std::string& s : a) {
    int t = -1;
    int i = -1;
    ASSERT_EQ(2, sscanf(s.c_str(), "thread %d line %d", &t, &i)) << s;
    ASSERT_TRUE(t >= 0 && t < NumThreads) << s;
    ASSERT_EQ(aNext[t], i) << s;  /* each thread's lines in its own order */
    ASSERT_EQ("thread " + std::to_string(t) + " line " + std::to_string(i), s);
    aNext[t]++;
  }
  EXPECT_GE(Updated.count(), 1);
  EXPECT_GE(pView->GetUpdateRunCount(), 1);
  EXPECT_EQ(pView->verticalScrollBar()->maximum(), pView->verticalScrollBar()->value());  /* the last line shows */
  int MinHeight = (int)(NumThreads * NumLines * pView->GetArea()->GetLineHeight() + 10);
  EXPECT_EQ(MinHeight, pView->GetArea()->minimumHeight());
}

TEST_F(CustTextView_Threads, OwnersAutoUpdateStays) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  for (int Owner = 0; Owner < 2; Owner++) {
    pView->SetAutoUpdate(Owner);
    guitest::TestThread Worker([pView] { CustTextView::AddTextAsync(pView, "from the worker\n"); });
    EXPECT_TRUE(Worker.Join());
    EXPECT_EQ(Owner, pView->GetArea()->GetAutoUpdate());
  }
  guitest::settle();
  EXPECT_EQ(2u, pView->GetArea()->GetLineCount());
}

/* A flood asks for the display work once; text after that run asks again. */
TEST_F(CustTextView_Threads, OneDisplayRunPerRequest) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  QSignalSpy Updated(pView, SIGNAL(SignalTextUpdated()));
  guitest::TestThread Worker([pView] {
    for (int i = 0; i < 1000; i++) {
      CustTextView::AddTextAsync(pView, "flood\n");
    }
  });
  EXPECT_TRUE(Worker.Wait());  /* no events processed meanwhile */
  EXPECT_EQ(0, pView->GetUpdateRunCount());
  guitest::settle();
  EXPECT_EQ(1, pView->GetUpdateRunCount());
  EXPECT_EQ(1, Updated.count());
  EXPECT_EQ(1000u, pView->GetArea()->GetLineCount());
  CustTextView::AddTextAsync(pView, "later\n");
  guitest::settle();
  EXPECT_EQ(2, pView->GetUpdateRunCount());
  EXPECT_EQ(2, Updated.count());
}

}  // namespace

namespace {

TEST_F(CustTextView_Threads, ClearAsyncFromAThreadEmptiesTheViewWithOneUpdate) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText("one\ntwo\nhalf a line");
  guitest::settle();
  const int RunsBefore = pView->GetUpdateRunCount();
  guitest::TestThread Clearer([pView] {
    CustTextView::ClearAsync(pView);
    CustTextView::ClearAsync(pView);  /* an update already on its way: no second one */
  });
  EXPECT_TRUE(Clearer.Join());
  guitest::settle();
  EXPECT_TRUE(Lines(pView).empty());
  EXPECT_EQ(pView->GetUpdateRunCount(), RunsBefore + 1);
  CustTextView::AddTextAsync(pView, "after\n");
  guitest::settle();
  EXPECT_EQ(Lines(pView), std::vector<std::string>{"after"});  /* the half line is gone too */
}

TEST_F(CustTextView_Threads, AddTextAsyncLenTakesTheGivenBytesUpToAZero) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  guitest::TestThread Writer([pView] {
    CustTextView::AddTextAsyncLen(pView, "abc\ndef", 4);
    CustTextView::AddTextAsyncLen(pView, "gh\0ij\n", 6);
    CustTextView::AddTextAsyncLen(pView, "\n", 1);
  });
  EXPECT_TRUE(Writer.Join());
  guitest::settle();
  EXPECT_EQ(Lines(pView), (std::vector<std::string>{"abc", "gh"}));
}

}  // namespace
