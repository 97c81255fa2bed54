/*
 * Copy and paste: the four copy formats of a selection made with the
 * mouse (forwards or backwards, across lines, in every item size), the
 * raw bytes every copy carries beside its text, and paste of raw bytes,
 * of foreign text and of what the clipboard cannot give.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include "HEXEDIT_Fixtures.h"

namespace {

// The MIME type under which a copy puts the raw bytes, and which a paste prefers over text when
// both are there.
const char _sOctets[] = "application/octet-stream";

// Adds to the window fixture what a copy or paste needs: Put sets memory and refreshes the view,
// Select drags over it, Mark spoils the clipboard beforehand, and Octets and Bytes fetch both
// sides of the comparison.
class CHexEditorClipboardTest : public HexWindowTest {
protected:
  QAction* A(int i) const { return pEdit->GetAction(i); }
  void Put(uint64_t Addr, const std::vector<uint8_t>& Bytes) {
    MEMAREA_WriteData(pImg, Addr, Bytes.size(), Bytes.data());
    // The bytes went straight into the image, so the view has to load them again before a test
    // selects or clicks on them.
    pEdit->ReloadPage();
  }
  std::vector<uint8_t> Bytes(MEMAREA* pImage, uint64_t Addr, size_t n) {
    std::vector<uint8_t> v(n);
    MEMAREA_Read(pImage, Addr, n, v.data(), 0);
    return v;
  }
  /* A mouse drag over the hex cells from one byte to another (the window shows 0x0 on). */
  void Select(uint64_t From, uint64_t To) {
    // The layout takes item size and byte order from the window as it is now, so the drag lands on
    // the cell that shows the wanted byte. In little-endian 2-byte items byte 0 stands to the
    // right of byte 1.
    HEXEDIT_LINE_LAYOUT L = {16, pEdit->GetItemSize(), pEdit->GetByteOrder()};
    auto At = [&](uint64_t a) {
      return Cell((int)(a / 16), HEXEDIT_GetByteColumn(&L, (uint32_t)(a % 16), 0)).center();
    };
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(From));
    QTest::mouseMove(Viewport(), At(From) + QPoint(8, 0));
    QTest::mouseMove(Viewport(), At(To));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(To));
  }
  /* Puts a marker on the clipboard, to see what a copy leaves. */
  void Mark() {
    QMimeData* p = new QMimeData();
    p->setText(QStringLiteral("marker"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(p);
  }
  QByteArray Octets() const { return guitest::clipboardData(QString::fromLatin1(_sOctets)); }
  // The length is passed explicitly so that zero bytes do not end the array early.
  static QByteArray Raw(const std::vector<uint8_t>& v) { return QByteArray((const char*)v.data(), (int)v.size()); }
};

struct COPY_CASE {
  const char*          sName;
  uint8_t              ItemSize;
  uint64_t             From;   /* where the drag starts */
  uint64_t             To;     /* where it ends */
  // May be longer than the selection: Count20 has 20 bytes, while one of its rows selects 16 and
  // another 6.
  std::vector<uint8_t> Put;    /* bytes from the lower end on */
  int                  Action;
  const char*          sText;  /* the clipboard's text */
  // A size set after the drag and before the copy, to show that the text follows the size at copy
  // time while the selection keeps its length.
  uint8_t              ItemSizeAtCopy;  /* 0: as selected */
};

TEST_F(CHexEditorClipboardTest, CopyFormatsTable) {
  Open(HexImageBuffer(0, 0x10000), 10);
  pEdit->GoToAddress(0, false, false);
  std::vector<uint8_t> Count20(20);
  for (int i = 0; i < 20; i++) {
    Count20[i] = (uint8_t)i;
  }
  const std::vector<uint8_t> ABCD = {0xAA, 0xBB, 0xCC, 0xDD};
  // A hex copy starts a new line where the view does and keeps the wider blank after the eighth
  // byte. The initializer list breaks after 16 bytes, even when nothing follows, hence the newline
  // that ends the whole-line row. Six bytes at 4-byte items give one complete item, 0x03020100;
  // the last two bytes are left out of the text but stay in the raw bytes.
  const COPY_CASE aCase[] = {
      {"hex", 1, 0x10, 0x13, ABCD, HEXEDIT_ACTION_COPY, "AA BB CC DD", 0},
      {"hex through Copy Hex", 1, 0x10, 0x13, ABCD, HEXEDIT_ACTION_COPY_HEX, "AA BB CC DD", 0},
      {"hex, backwards", 1, 0x13, 0x10, ABCD, HEXEDIT_ACTION_COPY, "AA BB CC DD", 0},
      {"hex across two lines", 1, 0x0E, 0x11, {0x0E, 0x0F, 0x10, 0x11}, HEXEDIT_ACTION_COPY, "0E 0F\n10 11", 0},
      {"hex across the group blank", 1, 0x26, 0x29, ABCD, HEXEDIT_ACTION_COPY, "AA BB  CC DD", 0},
      {"hex of 2-byte items", 2, 0x30, 0x33, ABCD, HEXEDIT_ACTION_COPY, "BBAA DDCC", 0},
      {"hex of 4-byte items, backwards", 4, 0x33, 0x30, ABCD, HEXEDIT_ACTION_COPY, "DDCCBBAA", 0},
      {"text", 1, 0x10, 0x13, {0x41, 0x42, 0x0A, 0x43}, HEXEDIT_ACTION_COPY_TEXT, "AB.C", 0},
      {"text, backwards", 1, 0x13, 0x10, {0x41, 0x42, 0x0A, 0x43}, HEXEDIT_ACTION_COPY_TEXT, "AB.C", 0},
      {"text across lines", 1, 0x0E, 0x11, {'w', 'x', 'y', 'z'}, HEXEDIT_ACTION_COPY_TEXT, "wxyz", 0},
      {"C initializer, 2-byte items", 2, 0x20, 0x33, Count20, HEXEDIT_ACTION_COPY_INTLIST,
       "0x0100, 0x0302, 0x0504, 0x0706, 0x0908, 0x0B0A, 0x0D0C, 0x0F0E\n0x1110, 0x1312", 0},
      {"C initializer, 1-byte items, one whole line", 1, 0x40, 0x4F, Count20, HEXEDIT_ACTION_COPY_INTLIST,
       "0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F\n", 0},
      {"C initializer, 6 bytes at 4-byte items", 2, 0x40, 0x45, Count20, HEXEDIT_ACTION_COPY_INTLIST, "0x03020100",
       4},
      {"C initializer, backwards", 1, 0x43, 0x40, ABCD, HEXEDIT_ACTION_COPY_INTLIST, "0xAA, 0xBB, 0xCC, 0xDD", 0},
  };
  for (const COPY_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    // Set for every row, because a row with ItemSizeAtCopy leaves its own size behind.
    pEdit->SetItemFormat(c.ItemSize);
    // A backwards drag starts at the higher address, but the bytes and the expected text begin at
    // the lower one.
    uint64_t Low = std::min(c.From, c.To);
    Put(Low, c.Put);
    Select(c.From, c.To);
    // Both ends are widened to whole items, which works because item sizes are powers of two. For
    // 2-byte items from 0x20 to 0x33, 0x33 | 1 stays 0x33 and 0x20 stays 0x20, giving 20 bytes.
    uint64_t Len = (std::max(c.From, c.To) | (c.ItemSize - 1)) - (Low & ~(uint64_t)(c.ItemSize - 1)) + 1;
    ASSERT_EQ(Len, pEdit->GetSelLengthForTest());
    if (c.ItemSizeAtCopy != 0) {
      pEdit->SetItemFormat(c.ItemSizeAtCopy);
    }
    // Neighbouring rows can expect the same text, such as the first two, so without the marker a
    // copy that did nothing would pass on the previous row's result.
    Mark();
    A(c.Action)->trigger();
    QByteArray Expected = c.sText;
    if (c.Action == HEXEDIT_ACTION_COPY_INTLIST) {
      EXPECT_EQ(Expected, guitest::clipboardData(QStringLiteral("text/plain")));
    } else {
      EXPECT_EQ(QString::fromLatin1(c.sText), guitest::clipboardText());
    }
    /* Every copy carries the selected bytes as they are. */
    EXPECT_EQ(Raw(Bytes(pImg, Low, (size_t)Len)), Octets());
  }
}

TEST_F(CHexEditorClipboardTest, MessagesAndTheEmptySelection) {
  Open(HexImageBuffer(0, 0x10000), 10);
  pEdit->GoToAddress(0, false, false);
  Put(0x10, {0xAA, 0xBB, 0xCC, 0xDD});
  Select(0x10, 0x13);
  // The plain copy and Copy Hex both report the format "hex".
  struct {
    int         Action;
    const char* sFormat;
  } aCopy[] = {{HEXEDIT_ACTION_COPY, "hex"},
               {HEXEDIT_ACTION_COPY_HEX, "hex"},
               {HEXEDIT_ACTION_COPY_TEXT, "text"},
               {HEXEDIT_ACTION_COPY_BINARY, "binary"},
               {HEXEDIT_ACTION_COPY_INTLIST, "hex as C initializer"}};
  for (const auto& c : aCopy) {
    A(c.Action)->trigger();
    ASSERT_FALSE(HexFake::Messages().empty());
    EXPECT_EQ(std::string("Memory selection copied to the clipboard (format=") + c.sFormat + ")",
              HexFake::Messages().back().Text);
    // Kind 0 goes with a copy that was done, kind 1 with a refusal.
    EXPECT_EQ(0, HexFake::Messages().back().Kind);
  }
  // The last copy in the loop was the initializer list, so these are the bytes carried beside its
  // text.
  EXPECT_EQ(QByteArray("\xAA\xBB\xCC\xDD"), Octets());  /* binary: the bytes alone */
  /* Ctrl+C is "&Copy". */
  Mark();
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QStringLiteral("AA BB CC DD"), guitest::clipboardText());
  /* Without a selection. */
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Escape);
  ASSERT_EQ(0u, pEdit->GetSelLengthForTest());
  // These two formats refuse an empty selection and leave the clipboard as it was; the hex copy
  // further down replaces it with an empty text and still reports success.
  for (int Action : {HEXEDIT_ACTION_COPY_BINARY, HEXEDIT_ACTION_COPY_INTLIST}) {
    Mark();
    A(Action)->trigger();
    EXPECT_EQ("Copy action could not be performed: no data to copy", HexFake::Messages().back().Text);
    EXPECT_EQ(1, HexFake::Messages().back().Kind);
    EXPECT_EQ(QStringLiteral("marker"), guitest::clipboardText());
  }
  Mark();
  A(HEXEDIT_ACTION_COPY)->trigger();
  EXPECT_EQ(QString(), guitest::clipboardText());
  // An empty string compares equal to a missing one, so this tells an empty text on the clipboard
  // from no text at all.
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasText());
  EXPECT_TRUE(Octets().isEmpty());
  EXPECT_EQ("Memory selection copied to the clipboard (format=hex)", HexFake::Messages().back().Text);
}

/* Every copy reads memory again: a byte changed behind the view's back is copied as it is now. */
TEST_F(CHexEditorClipboardTest, CopiesReadMemoryNotTheView) {
  // Without an image the window reads through HexFake, which can change a byte or make a read fail
  // without the view noticing.
  Open(nullptr, 10);
  pEdit->GoToAddress(0, false, false);
  Select(0x10, 0x11);
  HexFake::SetByte(0x10, 0x5A);
  HexFake::Fail(0x11);
  // Cleared after the view has loaded its page, so that any read found below was made by the copy.
  HexFake::ClearCalls();
  A(HEXEDIT_ACTION_COPY)->trigger();
  EXPECT_FALSE(HexFake::Reads().empty());
  // A byte that cannot be read is copied as "--" and does not stop the copy.
  EXPECT_EQ(QStringLiteral("5A --"), guitest::clipboardText());
}

/* A selection of far more lines than a view's read may narrow, across a
 * gap: every byte that is there is copied, the gap as zeros. */
TEST_F(CHexEditorClipboardTest, LargeSelectionAcrossAGapCopiesEveryByte) {
  MEMAREA* pImage = HexImageBuffer(0, 0x20000);
  const char acTail[] = "tail";
  // Only four bytes are added, without the terminating zero, which leaves a gap from 0x20000 to
  // 0x2FFFF.
  MEMAREA_AddData(pImage, 0x30000, 4, acTail);
  Open(pImage, 10);
  pEdit->MoveCursorTo(0, 0);
  QTest::keyPress(pEdit->GetTextArea(), Qt::Key_Shift);
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyRelease(pEdit->GetTextArea(), Qt::Key_Shift);
  uint64_t Length = pEdit->GetSelLengthForTest();  /* to the end of the last line */
  // Also guards the subtraction below, which is unsigned and would wrap if the selection were
  // shorter.
  ASSERT_GE(Length, 0x30004u);
  A(HEXEDIT_ACTION_COPY_BINARY)->trigger();
  // Four parts in address order: the first range, the gap as 0x10000 zeros, the four tail bytes,
  // and zeros for the rest of the last line. With 16-byte lines Length is 0x30010, so 12 zeros
  // follow the tail.
  QByteArray Expected = Raw(Bytes(pImg, 0, 0x20000)) + QByteArray(0x10000, '\0') + QByteArray(acTail, 4) +
                        QByteArray((int)(Length - 0x30004), '\0');
  EXPECT_EQ(Expected, Octets());
  EXPECT_EQ(0, HexFake::Messages().back().Kind);
}

TEST_F(CHexEditorClipboardTest, Paste) {
  Open(HexImageBuffer(0, 0x10000), 10);
  pEdit->GoToAddress(0, false, false);
  Put(0x20, {0, 0, 0, 0, 0, 0});
  pEdit->SetItemFormat(2);
  /* Foreign text pastes its characters, at the item start in the hex area. */
  HEXEDIT_LINE_LAYOUT L = {16, 2, 0};
  // The click goes to the second digit of byte 0x21, in the middle of the item at 0x20, so a paste
  // that started at the cursor would be seen one byte too high.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(2, HEXEDIT_GetByteColumn(&L, 1, 1)).center());
  ASSERT_EQ(0x21u, pEdit->GetCursorForTest());
  QApplication::clipboard()->setText(QStringLiteral("12"));
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_V, Qt::ControlModifier);
  // The text "12" arrives as its character codes 0x31 and 0x32, not as the hex value 0x12.
  EXPECT_EQ((std::vector<uint8_t>{0x31, 0x32, 0, 0}), Bytes(pImg, 0x20, 4));
  EXPECT_TRUE(pEdit->windowTitle().endsWith(QStringLiteral(" (*)")));
  /* In the character area at the cursor itself. */
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(2, HEXEDIT_GetCharStart(&L) + 3).center());
  ASSERT_EQ(0x23u, pEdit->GetCursorForTest());
  QMimeData* pMime = new QMimeData();
  pMime->setData(QString::fromLatin1(_sOctets), QByteArray("\x01\x02", 2));
  pMime->setText(QStringLiteral("ignored"));  /* raw bytes win over text */
  QApplication::clipboard()->setMimeData(pMime);
  A(HEXEDIT_ACTION_PASTE)->trigger();
  // The paste starts at 0x23 although the item size is still 2: the character area does not go
  // back to the item start at 0x22.
  EXPECT_EQ((std::vector<uint8_t>{0x31, 0x32, 0, 1, 2, 0}), Bytes(pImg, 0x20, 6));
  /* What cannot be pasted. */
  size_t NumMessages = HexFake::Messages().size();
  QImage Picture(4, 4, QImage::Format_ARGB32);
  Picture.fill(Qt::red);
  QApplication::clipboard()->setImage(Picture);
  A(HEXEDIT_ACTION_PASTE)->trigger();
  ASSERT_EQ(NumMessages + 1, HexFake::Messages().size());
  EXPECT_EQ("Cannot paste clipboard contents: unsupported content type", HexFake::Messages().back().Text);
  EXPECT_EQ(1, HexFake::Messages().back().Kind);
  guitest::clearClipboard();
  A(HEXEDIT_ACTION_PASTE)->trigger();
  pMime = new QMimeData();
  pMime->setData(QString::fromLatin1(_sOctets), QByteArray());
  QApplication::clipboard()->setMimeData(pMime);
  A(HEXEDIT_ACTION_PASTE)->trigger();
  EXPECT_EQ(NumMessages + 1, HexFake::Messages().size());
  EXPECT_EQ((std::vector<uint8_t>{0x31, 0x32, 0, 1, 2, 0}), Bytes(pImg, 0x20, 6));
  /* Read-only mode 1 takes no paste, not even by key; mode 2 does. */
  QApplication::clipboard()->setText(QStringLiteral("Z"));
  pEdit->SetReadOnly(1);
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(1, Bytes(pImg, 0x23, 1)[0]);
  pEdit->SetReadOnly(2);
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_V, Qt::ControlModifier);
  // The cursor is still at 0x23, where the raw bytes were pasted, so a paste does not move it.
  EXPECT_EQ('Z', Bytes(pImg, 0x23, 1)[0]);
}

TEST_F(CHexEditorClipboardTest, PasteThatDoesNotFitChangesNothing) {
  Open(HexImageTwoRanges(), 10);
  HEXEDIT_LINE_LAYOUT L = {16, 1, 0};
  pEdit->GoToAddress(0x10F0, false, false);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, HEXEDIT_GetCharStart(&L) + 14).center());
  ASSERT_EQ(0x10FEu, pEdit->GetCursorForTest());
  std::vector<uint8_t> Before = Bytes(pImg, 0x10FE, 2);
  QApplication::clipboard()->setText(QStringLiteral("abcd"));
  A(HEXEDIT_ACTION_PASTE)->trigger();
  ASSERT_FALSE(HexFake::Messages().empty());
  EXPECT_EQ("Failed to write target memory", HexFake::Messages().back().Text);
  // The two bytes that would have fitted are not written either, and the gap gets no data: a paste
  // is done whole or not at all.
  EXPECT_EQ(Before, Bytes(pImg, 0x10FE, 2));
  EXPECT_EQ(0, MEMAREA_HasDataInRange(pImg, 0x1100, 0x11FF));
}

/* A copy in one data window pastes the bytes in another, not their hex text. */
TEST_F(CHexEditorClipboardTest, CopyInOneWindowPastesBytesInAnother) {
  Open(HexImageBuffer(0, 0x10000), 10);
  pEdit->GoToAddress(0, false, false);
  Put(0x10, {0xAA, 0xBB, 0xCC, 0xDD});
  Select(0x10, 0x13);
  A(HEXEDIT_ACTION_COPY)->trigger();
  // Makes sure the hex text is on offer too. A paste that took it would write 41 41 20 42, the
  // codes of "AA B".
  ASSERT_EQ(QStringLiteral("AA BB CC DD"), guitest::clipboardText());
  MEMAREA* pOtherImg = HexImageBuffer(0, 0x100);
  CHexEditor* pOther = new CHexEditor(nullptr);
  HEXEDIT_SetMemArea(pOther, pOtherImg);
  pOther->resize(pEdit->size());
  pOther->show();
  guitest::settle();
  // The resize handler is called by hand in place of waiting for its timer, so the second window
  // is laid out before the cursor moves.
  pOther->GetResizeTimer()->stop();
  pOther->OnResizeTimerTimeout();
  pOther->MoveCursorTo(0x40, 0);
  pOther->GetAction(HEXEDIT_ACTION_PASTE)->trigger();
  EXPECT_EQ((std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}), Bytes(pOtherImg, 0x40, 4));
  // The window goes before the image it shows.
  delete pOther;
  MEMAREA_Delete(pOtherImg);
}

}  // namespace
