/*
 * The ring of lines: growth of the slot array, wrapping at 10000 lines, a
 * clear that makes room for 10000 lines again, the line callback, and the
 * configuration values the view keeps within range.
 */
#include <string.h>

#include "TEXTVIEW_Support.h"

using textview::Lines;

namespace {

// Fills views with numbered lines and checks which lines remain, how many slots hold them and what
// the line callback receives. AddLines writes the text of LineText for a range of numbers, so a
// line's content tells its place in the input and a lost or misplaced line shows up at once. The
// callback and report tests read what the capture functions of the textview namespace recorded.
class CustTextView_Ring : public TextViewTest {};

std::string LineText(int i) {
  return "line " + std::to_string(i);
}

// The range excludes To. ASSERT_EQ leaves only this helper when it fails, so the calling test goes
// on with fewer lines than it asked for.
void AddLines(CustTextView* pView, int From, int To) {
  for (int i = From; i < To; i++) {
    ASSERT_EQ(0, pView->AddText((LineText(i) + "\n").c_str()));
  }
}

TEST_F(CustTextView_Ring, SlotsDoubleAsLinesArriveUpTo10000) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE, 100);
  CustTextArea* pArea = pView->GetArea();
  pView->SetAutoUpdate(0);
  AddLines(pView, 0, 99);
  EXPECT_EQ(100u, pArea->GetSlotCount());
  // The array grows when the last free slot is used up and not one line later: 99 finished lines
  // fit in 100 slots, the 100th doubles them to 200.
  AddLines(pView, 99, 100);
  EXPECT_EQ(200u, pArea->GetSlotCount());
  struct {
    int      NumLines;
    uint32_t NumSlots;
  } aStep[] = {{199, 200}, {200, 400}, {400, 800}, {3200, 6400}, {6400, 10000}, {10000, 10000}};
  int Done = 100;
  // Each step adds only the lines missing since the previous one. At 6400 lines doubling would
  // give 12800 slots, so the limit of 10000 applies instead.
  for (const auto& s : aStep) {
    AddLines(pView, Done, s.NumLines);
    Done = s.NumLines;
    EXPECT_EQ(s.NumSlots, pArea->GetSlotCount()) << s.NumLines;
    EXPECT_EQ((uint32_t)s.NumLines, pArea->GetLineCount());
  }
  std::vector<std::string> a = Lines(pView);
  ASSERT_EQ(10000u, a.size());
  for (int i = 0; i < 10000; i++) {
    ASSERT_EQ(LineText(i), a[i]) << i;  /* nothing lost while growing */
  }
}

TEST_F(CustTextView_Ring, The10001stLineRemovesTheOldest) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE, 10000);
  pView->SetAutoUpdate(0);
  AddLines(pView, 0, 10001);
  EXPECT_EQ(10000u, pView->GetArea()->GetLineCount());
  EXPECT_EQ(10000u, pView->GetArea()->GetSlotCount());
  EXPECT_EQ(LineText(1), textview::Text(pView, 0));
  EXPECT_EQ(LineText(10000), textview::Text(pView, 9999));
  // The last number written is 24999, so the 10000 lines kept start at 15000.
  AddLines(pView, 10001, 25000);  /* around the ring more than once */
  std::vector<std::string> a = Lines(pView);
  ASSERT_EQ(10000u, a.size());
  for (int i = 0; i < 10000; i++) {
    ASSERT_EQ(LineText(15000 + i), a[i]) << i;
  }
}

TEST_F(CustTextView_Ring, ClearMakesRoomFor10000LinesAgain) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE, 100);
  pView->SetAutoUpdate(0);
  AddLines(pView, 0, 3000);
  pView->Clear();
  EXPECT_EQ(0u, pView->GetArea()->GetLineCount());
  EXPECT_EQ(0u, pView->GetArea()->GetMaxLineLen());
  // 12000 lines after the clear, numbers 100000 to 111999. The first 2000 drop out again, which
  // leaves 102000 as the oldest. The high numbers cannot be mistaken for lines from before the
  // clear.
  AddLines(pView, 100000, 112000);
  std::vector<std::string> a = Lines(pView);
  ASSERT_EQ(10000u, a.size());
  EXPECT_EQ(LineText(102000), a.front());
  EXPECT_EQ(LineText(111999), a.back());
}

TEST_F(CustTextView_Ring, TextWithoutLineEndContinuesAndReachesTheCallbackWhole) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->SetLineCallback(textview::CaptureLine);
  pView->AddText("a");
  EXPECT_TRUE(textview::aCallback.empty());
  pView->AddText("b");
  EXPECT_EQ((std::vector<std::string>{"ab"}), Lines(pView));
  EXPECT_TRUE(textview::aCallback.empty());
  pView->AddText("\nc\n");
  // The callback gets the line's text in one piece once its end arrives, although it was added in
  // two, and then the line end as a separate "\r\n".
  EXPECT_EQ((std::vector<std::string>{"ab", "\r\n", "c", "\r\n"}), textview::aCallback);
  EXPECT_EQ((std::vector<std::string>{"ab", "c"}), Lines(pView));
}

TEST_F(CustTextView_Ring, ClearingTheCallbackPassesTheIncompleteLineOnce) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->SetLineCallback(textview::CaptureLine);
  pView->AddText("done\nhalf");
  pView->ClearLineCallback();
  // The incomplete "half" is handed over without a line end, as none has arrived yet.
  EXPECT_EQ((std::vector<std::string>{"done", "\r\n", "half"}), textview::aCallback);
  pView->AddText(" line\n");
  EXPECT_EQ(3u, textview::aCallback.size());  /* the callback is gone */
  EXPECT_EQ((std::vector<std::string>{"done", "half line"}), Lines(pView));
  pView->SetLineCallback(textview::CaptureLine);
  // The new callback has to be installed before this text, because the clear below passes the open
  // line to whichever callback is set then.
  pView->AddText("open");
  pView->Clear();  /* a clear passes an incomplete line too */
  EXPECT_EQ("open", textview::aCallback.back());
}

TEST_F(CustTextView_Ring, ConfigurationValuesAreKeptInRange) {
  std::string Long(80, 'n');
  struct {
    uint32_t NumLines;
    uint32_t NumSlots;
  } aCase[] = {{0, 1}, {1, 1}, {10000, 10000}, {20000, 10000}};
  for (const auto& c : aCase) {
    // Line counts are forced into 1 to 10000, so 0 gives one slot and 20000 gives 10000. Of the 80
    // character name, the first 63 are kept.
    CustTextView* pView = Make(CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE, c.NumLines, 0, Long.c_str());
    EXPECT_EQ(c.NumSlots, pView->GetArea()->GetSlotCount()) << c.NumLines;
    pView->AddText("\xFFzx");  /* a report names the view */
    EXPECT_EQ(std::string(63, 'n'), textview::sReportName);
  }
  // A single slot is only the starting size: the array grows from there, and all three lines stay.
  CustTextView* pOne = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE, 1);
  pOne->AddText("a\nb\nc\n");
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Lines(pOne));
  CustTextView Unnamed;  /* the default configuration: no name, ANSI, 100 slots */
  // This view is not created through Make, so the test installs the report callbacks itself.
  Unnamed.SetReportCallbacks(textview::CaptureError, textview::CaptureWarning);
  Unnamed.AddText("\x1b[3m");
  EXPECT_EQ("", textview::sReportName);
  EXPECT_EQ(100u, Unnamed.GetArea()->GetSlotCount());
}

TEST_F(CustTextView_Ring, NullTextChangesNothing) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText("kept\n");
  EXPECT_EQ(0, CustTextView::AddTextAsync(pView, nullptr));
  EXPECT_EQ(0, CustTextView::AddTextAsync(nullptr, "x"));
  EXPECT_EQ(0, pView->AddText(nullptr));
  // Lets pending events run first, so that an update queued by the calls above would have taken
  // effect before the lines are compared.
  guitest::settle();
  EXPECT_EQ((std::vector<std::string>{"kept"}), Lines(pView));
}

}  // namespace
