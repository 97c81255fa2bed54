/*
 * Reading memory: how a failed read is narrowed down (and how far), what
 * scrolling and go-to read, and the images, hosts and window sizes that
 * must neither crash nor read what is not shown.
 */
#include <limits.h>
#include <string.h>

#include <QPlainTextEdit>
#include <QTest>

#include "CustScrollBar.h"
#include "HEXEDIT_Fixtures.h"

namespace {

using HexFake::Call;

// Read fills both buffers with marker values first (0xEE and "not read"), so a byte that
// ReadMemory leaves alone can be told from one it has set. Both vectors are replaced by each call.
class CHexEditorReadTest : public HexWindowTest {
protected:
  std::vector<uint8_t> Data, Status;
  int Read(uint64_t Addr, uint64_t NumBytes) {
    Data.assign(NumBytes, 0xEE);
    Status.assign(NumBytes, HEXEDIT_STATUS_NOT_READ);
    return pEdit->ReadMemory(Addr, NumBytes, Data.data(), Status.data());
  }
  // From and To are offsets from the top of the view, not addresses, and To is excluded. An empty
  // range gives true.
  bool AllStatus(uint64_t From, uint64_t To, uint8_t Value) {
    for (uint64_t i = From; i < To; i++) {
      if (pEdit->GetViewStatusForTest()[i] != Value) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(CHexEditorReadTest, FailedBlockIsNarrowedInOrder) {
  Open(nullptr);
  const uint64_t A = 0x4000;
  HexFake::Fail(A + 5);
  HexFake::SetResult(2);
  // Each successful attempt returns 2, and of the eleven listed below five fail: the ones that
  // contain A + 5. That leaves 6 * 2 = 12.
  EXPECT_EQ(6 * 2, Read(A, 33));  /* the sum of the six successful attempts */
  // A failed block is split from 33 bytes to 16, then 4, 2 and 1, and only the pieces that fail
  // again are split further. The order is by address, so A + 6 follows once A + 5 has failed
  // alone. The 33rd byte fills no block of 16 and is not read again.
  std::vector<Call> Expected = {{A, 33},     {A, 16},     {A, 4},      {A + 4, 4},  {A + 4, 2},  {A + 4, 1},
                                {A + 5, 1},  {A + 6, 2},  {A + 8, 4},  {A + 12, 4}, {A + 16, 16}};
  EXPECT_EQ(Expected, HexFake::Reads());
  for (uint64_t i = 0; i < 33; i++) {
    EXPECT_EQ(i == 5 ? HEXEDIT_STATUS_UNREADABLE : HEXEDIT_STATUS_VALID, Status[i]) << i;
  }
  EXPECT_EQ(HexFake::DefaultByte(A + 32), Data[32]);  /* the remainder keeps the first attempt */
}

TEST_F(CHexEditorReadTest, NarrowingHasABudget) {
  Open(nullptr);
  HexFake::FailAll(true);
  Read(0, HEXEDIT_VIEW_SIZE);
  // The extra one is the first attempt at the whole block, which the budget does not count.
  EXPECT_LE(HexFake::Reads().size(), 1u + HEXEDIT_READ_BUDGET);
  // Bytes the budget no longer reached must be marked unreadable too, rather than keep the marker
  // that Read put there.
  for (size_t i = 0; i < Status.size(); i++) {
    ASSERT_EQ(HEXEDIT_STATUS_UNREADABLE, Status[i]) << i;
  }
  /* A page of 50 lines is narrowed completely: 1 + 50 x 29 attempts. */
  HexFake::ClearCalls();
  Read(0, 50 * 16);
  // A line that fails everywhere costs 1 attempt of 16 bytes, 4 of 4, 8 of 2 and 16 of 1, together
  // 29. For 50 lines and the first attempt that is 1451.
  EXPECT_EQ(1u + 50 * 29, HexFake::Reads().size());
}

TEST_F(CHexEditorReadTest, ResultsAreSummedNeverUsedAsLengths) {
  Open(nullptr);
  HexFake::SetResult(INT_MAX);
  EXPECT_EQ(INT_MAX, Read(0x100, 16));
  HexFake::Fail(0x105);
  // The successful pieces are 4, 1, 2, 4 and 4 bytes long. Adding up their results in a plain int
  // would overflow, so the sum has to stop at INT_MAX.
  EXPECT_EQ(INT_MAX, Read(0x100, 16));  /* five successes saturate */
  EXPECT_EQ(HEXEDIT_STATUS_UNREADABLE, Status[5]);
  EXPECT_EQ(HEXEDIT_STATUS_VALID, Status[6]);
  pEdit->ReloadPage();
  // The loaded length comes from the page, whatever the callback returned; taken from the result
  // it would reach far beyond the view's buffers.
  EXPECT_EQ(pEdit->GetPageSize(), pEdit->GetLoadedLengthForTest());
}

TEST_F(CHexEditorReadTest, NoSourceReportsAnError) {
  Open(nullptr);
  HEXEDIT_MEM_CALLBACKS Cb = HexFake::Callbacks();
  // Only the two memory callbacks are taken away. The message callback stays, so that the errors
  // can be seen.
  Cb.pfReadMem = nullptr;
  Cb.pfWriteMem = nullptr;
  pEdit->SetMemCallbacks(&Cb);
  // Zero bytes succeed even without a source and show no message, which the count of two below
  // confirms.
  EXPECT_EQ(0, Read(0, 0));
  EXPECT_EQ(-1, Read(0, 16));
  uint8_t b = 1;
  EXPECT_EQ(-1, pEdit->WriteMemory(0, 1, &b));
  ASSERT_EQ(2u, HexFake::Messages().size());
  EXPECT_EQ("Failed to read target memory", HexFake::Messages()[0].Text);
  EXPECT_EQ(1, HexFake::Messages()[0].Kind);
  EXPECT_EQ("Failed to write target memory", HexFake::Messages()[1].Text);
}

TEST_F(CHexEditorReadTest, WritesGoWholeIntoOneRangeOrNowhere) {
  Open(HexImageTwoRanges());
  uint8_t ab[4] = {1, 2, 3, 4};
  // The four bytes would cover 0x10FE to 0x1101. The first two have a place in the image, yet
  // nothing is written and the image does not count as modified.
  EXPECT_EQ(-1, pEdit->WriteMemory(0x10FE, 4, ab));  /* touches the gap */
  EXPECT_EQ(0, HEXEDIT_IsModified(pEdit));
  EXPECT_EQ(0, MEMAREA_ContainsRange(pImg, 0x1100, 1));
  // 0x10FC to 0x10FF ends exactly on the last byte of the first range, the furthest a write of
  // four may go.
  EXPECT_EQ(0, pEdit->WriteMemory(0x10FC, 4, ab));
  EXPECT_EQ(1, HEXEDIT_IsModified(pEdit));
  uint8_t Back[4];
  MEMAREA_Read(pImg, 0x10FC, 4, Back, 0);
  EXPECT_EQ(0, memcmp(ab, Back, 4));
}

TEST_F(CHexEditorReadTest, ScrollingReadsOnlyTheNewLines) {
  Open(nullptr, 20);
  pEdit->GoToAddress(0x1000, true, false);
  pEdit->MoveCursorTo(0x1053, 1);  /* screen row 5 */
  HexFake::ClearCalls();
  // A negative count moves to higher addresses: the top goes from 0x1000 to 0x1010, and only the
  // line that appears at the bottom, 0x1140, is read. The cursor moves along with the view and
  // keeps its screen row.
  pEdit->ScrollLines(-1);
  EXPECT_EQ(std::vector<Call>({{0x1000 + 20 * 16, 16}}), HexFake::Reads());
  EXPECT_EQ(0x1010u, pEdit->GetTopForTest());
  EXPECT_EQ(0x1063u, pEdit->GetCursorForTest());  /* still row 5 */
  EXPECT_TRUE(pEdit->FormatLineForTest(0x1010).startsWith(QStringLiteral("0000_1010  ")));
  EXPECT_FALSE(pEdit->FormatLineForTest(0x1010).contains(QStringLiteral("..")));
  HexFake::ClearCalls();
  pEdit->ScrollLines(2);
  EXPECT_EQ(std::vector<Call>({{0x0FF0, 32}}), HexFake::Reads());
  EXPECT_EQ(0x0FF0u, pEdit->GetTopForTest());
  EXPECT_EQ(0x1043u, pEdit->GetCursorForTest());
  /* The moved lines keep their bytes: every line of the view is valid. */
  for (uint64_t i = 0; i < pEdit->GetLoadedLengthForTest(); i++) {
    ASSERT_EQ(HEXEDIT_STATUS_VALID, pEdit->GetViewStatusForTest()[i]) << i;
  }
}

TEST_F(CHexEditorReadTest, LongScrollsReadOnePage) {
  Open(nullptr, 20);
  pEdit->GoToAddress(0x1000, true, false);
  HexFake::ClearCalls();
  // At 25 lines no line of the old view remains on the 20-line screen, so the whole page at 0x1190
  // is read in one call and the lines skipped on the way are not read.
  pEdit->ScrollLines(-25);
  EXPECT_EQ(std::vector<Call>({{0x1000 + 25 * 16, 20 * 16}}), HexFake::Reads());
  EXPECT_EQ(0x1000u + 25 * 16, pEdit->GetTopForTest());
  HexFake::ClearCalls();
  pEdit->ScrollLines(30);
  EXPECT_EQ(std::vector<Call>({{0x1000 - 5 * 16, 20 * 16}}), HexFake::Reads());
  HexFake::ClearCalls();
  pEdit->ScrollLines(1000000);  /* stops at the first line */
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  // INT_MIN has no positive counterpart in an int, so the distance must be worked out in a wider
  // type before it is limited.
  pEdit->ScrollLines(INT_MIN);  /* stops at the scroll limit */
  EXPECT_EQ(pEdit->GetMaxTop(), pEdit->GetTopForTest());
  HexFake::ClearCalls();
  pEdit->ScrollLines(-1);
  EXPECT_TRUE(HexFake::Reads().empty());
}

TEST_F(CHexEditorReadTest, GoToTheTopOfTheAddressSpace) {
  Open(nullptr, 20);
  const uint64_t MaxTop = 0x100000000ull + 16 - 20 * 16;
  EXPECT_EQ(MaxTop, pEdit->GetMaxTop());
  // The largest 64-bit value is among them because adding a page to it before limiting it would
  // wrap round to a small address.
  for (uint64_t a : {0xFFFFFFF0ull, 0xFFFFFFFFFFFFFFFFull, 0x100000000ull}) {
    HexFake::ClearCalls();
    pEdit->GoToAddress(a, true, false);
    EXPECT_EQ(MaxTop, pEdit->GetTopForTest()) << a;
    ASSERT_EQ(1u, HexFake::Reads().size());
    EXPECT_EQ(MaxTop, HexFake::Reads()[0].Addr);
    // The size is 0x130, which is 19 lines: the 20th line of the view starts at 4 GiB and has
    // nothing to read.
    EXPECT_EQ(0x100000000ull - MaxTop, HexFake::Reads()[0].NumBytes);  /* nothing at or above 4 GiB */
  }
  EXPECT_EQ(MaxTop, pEdit->GetCursorForTest());
}

TEST_F(CHexEditorReadTest, NarrowOrHiddenWindowsReadNothing) {
  Open(nullptr, 20);
  struct {
    int  Columns;
    int  Lines;
    bool Hidden;
  } aCase[] = {{24, 20, false}, {0, 0, false}, {80, 20, true}};
  for (const auto& c : aCase) {
    pEdit->show();
    Layout(c.Columns, c.Lines);
    if (c.Hidden) {
      pEdit->hide();
    }
    HexFake::ClearCalls();
    EXPECT_EQ(0u, pEdit->GetPageSize()) << c.Columns;
    pEdit->GoToAddress(0x2000, true, false);
    pEdit->ReloadPage();
    pEdit->ScrollLines(-3);
    pEdit->OnAutoUpdateTimerTimeout();
    pEdit->Refresh();
    EXPECT_TRUE(HexFake::Reads().empty()) << c.Columns;
    // The go-to is remembered although nothing could be shown, and the scroll of three lines after
    // it must not change the address asked for.
    EXPECT_EQ(0x2000u, pEdit->GetRequestedTopForTest());
    // A viewport without area or one that is hidden gives no picture to compare. The narrow one
    // must be plain background, with no cut-off lines.
    if (!c.Hidden && c.Columns > 0) {
      QImage Image = guitest::img(Viewport());
      auto Colour = guitest::solid(Image, Image.rect());
      ASSERT_TRUE(Colour.has_value());
      EXPECT_EQ(Base().rgba(), Colour->rgba());
    }
  }
  /* Shown at a usable size again, the window goes where it was asked to. */
  pEdit->show();
  Layout(80, 20);
  EXPECT_EQ(0x2000u, pEdit->GetTopForTest());
  EXPECT_FALSE(HexFake::Reads().empty());
}

TEST_F(CHexEditorReadTest, ImagesThatShowNothing) {
  struct {
    const char* sName;
    uint64_t    Addr;  /* 0: no range at all */
  } aCase[] = {{"empty image", 0}, {"only above 4 GiB", 0x100001000ull}};
  for (const auto& c : aCase) {
    MEMAREA* p = MEMAREA_Create();
    if (c.Addr != 0) {
      uint8_t ab[64] = {1, 2, 3};
      MEMAREA_AddData(p, c.Addr, sizeof(ab), ab);
    }
    Open(p, 10);
    // Each key is sent with Ctrl and without, so that jumps, pages and single steps all run with
    // no address to go to.
    for (int Key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Right}) {
      QTest::keyClick(pEdit->GetTextArea(), (Qt::Key)Key, Qt::ControlModifier);
      QTest::keyClick(pEdit->GetTextArea(), (Qt::Key)Key);
    }
    pEdit->GoToAddress(c.Addr, true, false);
    pEdit->ScrollLines(-100);
    pEdit->OnAutoUpdateTimerTimeout();
    EXPECT_TRUE(AllStatus(0, pEdit->GetLoadedLengthForTest(), HEXEDIT_STATUS_NOT_READ)) << c.sName;
    QImage Image = guitest::img(Viewport());
    auto Colour = guitest::solid(Image, Image.rect());
    ASSERT_TRUE(Colour.has_value()) << c.sName;
    EXPECT_EQ(Base().rgba(), Colour->rgba()) << c.sName;
    // The editor goes before the image it shows. Both pointers are cleared so that neither the
    // next Open nor the fixture's clean-up meets a deleted object.
    delete pEdit;
    pEdit = nullptr;
    MEMAREA_Delete(pImg);
    pImg = nullptr;
  }
}

TEST_F(CHexEditorReadTest, ImageAcrossTheWholeSpanStaysInRange) {
  MEMAREA* p = MEMAREA_Create();
  uint8_t ab[0x100];
  memset(ab, 0xA5, sizeof(ab));
  MEMAREA_AddData(p, 0, sizeof(ab), ab);
  MEMAREA_AddData(p, 0xFFFFFF00ull, sizeof(ab), ab);
  Open(p, 20);
  const uint64_t MaxTop = 0x100000000ull + 16 - 20 * 16;
  QWidget* pText = pEdit->GetTextArea();
  QTest::keyClick(pText, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(MaxTop, pEdit->GetTopForTest());
  // The cursor goes to the last byte, 0xFFFFFFFF, although the view ends one line further down.
  EXPECT_EQ(0xFFFFFFFFull, pEdit->GetCursorForTest());
  EXPECT_TRUE(pEdit->FormatLineForTest(0xFFFFFFF0).startsWith(QStringLiteral("FFFF_FFF0  A5 A5")));
  QTest::keyClick(pText, Qt::Key_PageDown);
  EXPECT_EQ(MaxTop, pEdit->GetTopForTest());
  QTest::keyClick(pText, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  QTest::keyClick(pText, Qt::Key_PageUp);
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  CustScrollBar* pBar = pEdit->GetScrollBar();
  pBar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(MaxTop, pEdit->GetTopForTest());
  guitest::settle();
  // The scroll bar holds 32-bit signed values, so addresses are shifted down by 0x7FFFFFFF: top 0
  // becomes -0x7FFFFFFF and the highest top, 0xFFFFFED0, becomes 0x7FFFFED1.
  EXPECT_EQ((int32_t)(MaxTop - 0x7FFFFFFF), pBar->GetMaximum());
  EXPECT_EQ(-0x7FFFFFFF, pBar->GetMinimum());
  EXPECT_EQ((int32_t)(MaxTop - 0x7FFFFFFF), pBar->GetValue());
  pBar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  /* The middle of the span is a gap: "--" lines, read as such. */
  pEdit->GoToAddress(0x80000000, true, false);
  EXPECT_TRUE(pEdit->FormatLineForTest(0x80000000).startsWith(QStringLiteral("8000_0000  -- --")));
}

TEST_F(CHexEditorReadTest, OneLineWindowAtTheTopOfTheSpan) {
  MEMAREA* p = MEMAREA_Create();
  uint8_t ab[16] = {};
  MEMAREA_AddData(p, 0xFFFFFFF0ull, sizeof(ab), ab);
  Open(p, 20);
  /* A window cannot be one line high; a child window can. */
  QWidget* pHost = new QWidget;  /* deleted with the top-level widgets */
  pHost->resize(800, 300);
  pEdit->setParent(pHost);
  // The minimum heights must go as well, or the layout could not shrink to a single line.
  pEdit->GetScrollBar()->setMinimumHeight(1);
  pEdit->GetTextArea()->setMinimumHeight(1);
  pHost->show();
  pEdit->show();
  Layout(80, 1);
  ASSERT_EQ(1, pEdit->GetVisibleLines());
  EXPECT_EQ(0x100000000ull, pEdit->GetMaxTop());  /* beyond what the scroll bar can hold */
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(0x100000000ull, pEdit->GetTopForTest());
  guitest::settle();
  // The shifted top would be 0x100000000 - 0x7FFFFFFF = 0x80000001, two more than an int32_t can
  // hold. The bar stops at its largest value while the editor keeps the exact top.
  EXPECT_EQ(INT32_MAX, pEdit->GetScrollBar()->GetMaximum());
  EXPECT_EQ(INT32_MAX, pEdit->GetScrollBar()->GetValue());
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Home, Qt::ControlModifier);
  // Ctrl+Home goes to the first line of the image, not to address 0.
  EXPECT_EQ(0xFFFFFFF0ull, pEdit->GetTopForTest());
}

TEST_F(CHexEditorReadTest, GapsOnEveryLine) {
  MEMAREA* p = MEMAREA_Create();
  uint8_t ab[8];
  memset(ab, 0x3C, sizeof(ab));
  // Every line gets a separate range of 8 bytes at offsets 4 to 11, 64 ranges in all, so each line
  // starts and ends in a gap.
  for (uint64_t Line = 0x1000; Line < 0x1400; Line += 16) {
    MEMAREA_AddData(p, Line + 4, sizeof(ab), ab);
  }
  Open(p, 20);
  pEdit->GoToAddress(0x1000, true, false);
  /* Before the first address: outside; after each range: a gap. */
  EXPECT_EQ(QStringLiteral("0000_1000  ") + QString(12, QLatin1Char(' ')) +
                QStringLiteral("3C 3C 3C 3C  3C 3C 3C 3C -- -- -- --  ....<<<<<<<<...."),
            pEdit->FormatLineForTest(0x1000));
  EXPECT_EQ(QStringLiteral("0000_1010  -- -- -- -- 3C 3C 3C 3C  3C 3C 3C 3C -- -- -- --  ....<<<<<<<<...."),
            pEdit->FormatLineForTest(0x1010));
  // The ranges start and end on 4-byte borders, so each item is either complete or missing. As all
  // bytes are 3C, the byte order makes no difference.
  pEdit->SetItemFormat(4);
  EXPECT_EQ(QStringLiteral("0000_1010  -------- 3C3C3C3C  3C3C3C3C --------  ....<<<<<<<<...."),
            pEdit->FormatLineForTest(0x1010));
}

TEST_F(CHexEditorReadTest, HostFailuresShowAsGaps) {
  Open(nullptr, 10);
  HexFake::FailAll(true);
  pEdit->GoToAddress(0x100, true, false);
  EXPECT_EQ(QStringLiteral("0000_0100  -- -- -- -- -- -- -- --  -- -- -- -- -- -- -- --  ................"),
            pEdit->FormatLineForTest(0x100));
  HexFake::FailAll(false);
  HexFake::Fail(0x113);
  pEdit->ReloadPage();
  QString Line = pEdit->FormatLineForTest(0x110);
  // 0x113 is the fourth byte of its line, and three bytes of three columns each stand before it.
  EXPECT_EQ(QStringLiteral("--"), Line.mid(HEXEDIT_COL_HEX + 9, 2)) << Line.toStdString();
  EXPECT_EQ(Line.count(QStringLiteral("--")), 1) << Line.toStdString();
}

TEST_F(CHexEditorReadTest, LargeImageOpensWithoutCopies) {
  const uint64_t Size = 64ull << 20;
  Open(HexImageBuffer(0x08000000, Size), 48);
  pEdit->GoToAddress(0x08000000, true, false);
  EXPECT_EQ(48u * 16, pEdit->GetLoadedLengthForTest());
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_End, Qt::ControlModifier);
  // This is 0x0BFFFD10. As at the end of the address space, the 48th line lies just past the last
  // byte, here at 0x0C000000.
  EXPECT_EQ(0x08000000 + Size + 16 - 48 * 16, pEdit->GetTopForTest());
  uint64_t Last = 0x08000000 + Size - 16;
  uint64_t i = Size - 1;
  char acLast[3];
  // The last byte worked out from its offset 0x3FFFFFF: the low bytes F9 and FF add up to F8. It
  // is printed at column 57, the 16th byte of the line.
  snprintf(acLast, sizeof(acLast), "%02X", (unsigned)((i * 7 + (i >> 12)) & 0xFF));
  EXPECT_TRUE(pEdit->FormatLineForTest(Last).mid(57, 2) == QLatin1String(acLast)) << pEdit->FormatLineForTest(Last).toStdString();
}

}  // namespace
