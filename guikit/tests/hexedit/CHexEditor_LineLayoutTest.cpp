/*
 * The text of a line (address, items in the window's byte order, the
 * characters), the column arithmetic shared by painting and the cursor,
 * gaps and the end of an image on screen, and cells that line up with the
 * glyphs of the fixed-pitch font.
 */
#include <QApplication>
#include <QPlainTextEdit>

#include "HEXEDIT_Fixtures.h"
#include "HEXEDIT_Line.h"

namespace {

class CHexEditorLineTest : public HexWindowTest {};

struct BYTE_SETTING {
  uint32_t Offset;
  uint8_t  Data;
  uint8_t  Status;
};

struct LINE_CASE {
  const char*               sName;
  uint8_t                   ItemSize;
  int                       BigEndian;
  std::vector<BYTE_SETTING> aByte;
  int                       Column;     /* where the expected text starts; -1: the whole line */
  const char*               sExpected;  /* Latin-1 */
};

TEST_F(CHexEditorLineTest, LineTextTable) {
  Open(nullptr);
  const uint64_t A = 0x20000100;
  std::vector<BYTE_SETTING> Sample;
  for (uint32_t i = 0; i < 16; i++) {
    Sample.push_back({i, (uint8_t)(i * 0x11), 0});
  }
  const LINE_CASE aCase[] = {
      {"all valid, 1-byte items", 1, 0, Sample, -1,
       "2000_0100  00 11 22 33 44 55 66 77  88 99 AA BB CC DD EE FF  ..\"3DUfw..\xAA\xBB\xCC\xDD\xEE\xFF"},
      {"4-byte item, little endian", 4, 0, {{0, 0x11, 0}, {1, 0x22, 0}, {2, 0x33, 0}, {3, 0x44, 0}}, 11, "44332211 "},
      {"4-byte item, big endian", 4, 1, {{0, 0x11, 0}, {1, 0x22, 0}, {2, 0x33, 0}, {3, 0x44, 0}}, 11, "11223344 "},
      {"2-byte item, high byte unreadable", 2, 0, {{0, 0x5A, 0}, {1, 0x00, 1}}, 11, "--5A "},
      {"2-byte item, low byte unreadable, big endian", 2, 1, {{0, 0x5A, 0}, {1, 0x00, 1}}, 11, "5A-- "},
      {"2-byte item outside", 2, 0, {{0, 0x12, 4}, {1, 0x34, 4}}, 11, "     "},
      {"2-byte item, one outside one valid", 2, 0, {{0, 0x12, 0}, {1, 0x34, 4}}, 11, "--12 "},
      {"odd status shown as outside", 1, 0, {{0, 0x12, 7}, {1, 0x34, 2}}, 11, "      "},
      {"blank, letter, soft hyphen", 1, 0, {{0, 0x20, 0}, {1, 0x41, 0}, {2, 0xAD, 0}, {3, 0xE9, 0}, {4, 0x7F, 0}}, 61,
       ".A.\xE9."},
  };
  for (const LINE_CASE& c : aCase) {
    HexFake::Reset();
    for (const BYTE_SETTING& b : c.aByte) {
      HexFake::SetByte(A + b.Offset, b.Data, b.Status);
    }
    pEdit->SetItemFormat(c.ItemSize);
    pEdit->SetEndianMode(c.BigEndian);
    pEdit->GoToAddress(A, true, false);
    ASSERT_EQ(A, pEdit->GetTopForTest()) << c.sName;
    QString Line = pEdit->FormatLineForTest(A);
    QString Expected = QString::fromLatin1(c.sExpected);
    if (c.Column < 0) {
      EXPECT_EQ(Expected, Line) << c.sName;
    } else {
      EXPECT_EQ(Expected, Line.mid(c.Column, Expected.size())) << c.sName << ": " << Line.toStdString();
    }
  }
}

TEST_F(CHexEditorLineTest, LineWithoutDataShowsDots) {
  Open(nullptr);
  pEdit->GoToAddress(0x1000, true, false);
  uint64_t Outside = 0x1000 + pEdit->GetLoadedLengthForTest();  /* the line after the view */
  QString Line = pEdit->FormatLineForTest(Outside);
  EXPECT_EQ(QStringLiteral("0000_1140  .. .. .. .. .. .. .. ..  .. .. .. .. .. .. .. ..  ................"), Line);
}

/* Every digit of every byte maps back to that byte and digit, and the
 * line text shows that digit there: a cursor never lands in another item. */
TEST(HEXEDIT_Columns, ByteColumnsRoundTrip) {
  uint8_t abData[16];
  uint8_t abStatus[16] = {};
  for (int i = 0; i < 16; i++) {
    abData[i] = (uint8_t)(0x10 * (i & 0xF) + (15 - i));
  }
  for (uint32_t S : {1u, 2u, 4u}) {
    for (int BigEndian : {0, 1}) {
      HEXEDIT_LINE_LAYOUT L = {16, S, BigEndian};
      char acLine[HEXEDIT_LINE_SIZE];
      HEXEDIT_FormatLine(acLine, sizeof(acLine), 0, &L, abData, abStatus, nullptr, nullptr, 0, nullptr);
      for (uint32_t o = 0; o < 16; o++) {
        for (int d = 0; d < 2; d++) {
          int c = HEXEDIT_GetByteColumn(&L, o, d);
          EXPECT_EQ(o, HEXEDIT_GetColumnOffset(&L, c)) << S << BigEndian << " offset " << o;
          EXPECT_EQ(d, HEXEDIT_GetColumnNibble(&L, c)) << S << BigEndian << " offset " << o;
          EXPECT_EQ("0123456789ABCDEF"[(abData[o] >> (d ? 0 : 4)) & 0xF], acLine[c]) << S << BigEndian << " " << o;
        }
        int Char = HEXEDIT_GetCharStart(&L) + (int)o;
        EXPECT_EQ(o, HEXEDIT_GetColumnOffset(&L, Char));
        EXPECT_EQ(1, HEXEDIT_GetColumnNibble(&L, Char));
      }
      EXPECT_EQ(0u, HEXEDIT_GetColumnOffset(&L, 3));      /* address columns */
      EXPECT_EQ(1, HEXEDIT_GetColumnNibble(&L, 3));
      EXPECT_EQ(15u, HEXEDIT_GetColumnOffset(&L, 500));   /* far right */
    }
  }
  HEXEDIT_LINE_LAYOUT L1 = {16, 1, 0};
  EXPECT_EQ(61, HEXEDIT_GetCharStart(&L1));
  EXPECT_EQ(48, HEXEDIT_GetHexWidth(&L1));
}

TEST(HEXEDIT_Columns, BoundedBufferAndColourRuns) {
  HEXEDIT_LINE_LAYOUT L = {16, 2, 0};
  uint8_t abData[16] = {};
  uint8_t abStatus[16] = {};
  uint8_t abAge[16] = {};
  abAge[1] = 3;  /* the first item: one run coloured by the youngest age */
  abAge[0] = 2;
  abAge[9] = 1;
  abAge[15] = 4;  /* not coloured any more */
  char acLine[HEXEDIT_LINE_SIZE];
  HEXEDIT_COLOR_RUN aRun[HEXEDIT_MAX_COLOR_RUNS];
  int NumRuns = -1;
  int n = HEXEDIT_FormatLine(acLine, sizeof(acLine), 0x1234, &L, abData, abStatus, abAge, aRun, 256, &NumRuns);
  EXPECT_EQ('\n', acLine[n - 1]);
  ASSERT_EQ(5, NumRuns);
  EXPECT_EQ(11, aRun[0].Column);
  EXPECT_EQ(4, aRun[0].Length);
  EXPECT_EQ(HEXEDIT_COLOR_AGE2, aRun[0].TextColor);
  EXPECT_EQ(HEXEDIT_GetByteColumn(&L, 9, 0), aRun[1].Column);  /* byte 9 is the leftmost of its item */
  EXPECT_EQ(HEXEDIT_COLOR_AGE1, aRun[1].TextColor);
  int cs = HEXEDIT_GetCharStart(&L);
  EXPECT_EQ(cs + 0, aRun[2].Column);
  EXPECT_EQ(cs + 1, aRun[3].Column);
  EXPECT_EQ(HEXEDIT_COLOR_AGE3, aRun[3].TextColor);
  EXPECT_EQ(cs + 9, aRun[4].Column);
  /* A short buffer is cut and terminated; runs past it are dropped. */
  for (int Size = 1; Size < 80; Size++) {
    std::vector<char> Buf(Size, '#');
    n = HEXEDIT_FormatLine(Buf.data(), Size, 0x1234, &L, abData, abStatus, abAge, aRun, 256, &NumRuns);
    ASSERT_LT(n, Size);
    EXPECT_EQ(0, Buf[n]);
    for (int i = 0; i < NumRuns; i++) {
      EXPECT_LE(aRun[i].Column + aRun[i].Length, Size - 1) << Size;
    }
  }
}

TEST_F(CHexEditorLineTest, GapsAndEndOfTheImage) {
  Open(HexImageTwoRanges(), 50);
  pEdit->GoToAddress(0x1000, true, false);
  ASSERT_EQ(0x1000u, pEdit->GetTopForTest());
  ASSERT_EQ(0x1300u, pEdit->GetEnd());
  for (uint64_t a = 0x1000; a < 0x1300; a += 16) {
    QString Line = pEdit->FormatLineForTest(a);
    bool Gap = a >= 0x1100 && a < 0x1200;
    QString Cells = Line.mid(11, 48).remove(QLatin1Char(' '));
    if (Gap) {
      EXPECT_EQ(QString(32, QLatin1Char('-')), Cells) << Line.toStdString();
      EXPECT_EQ(QString(16, QLatin1Char('.')), Line.mid(61)) << Line.toStdString();
    } else {
      EXPECT_EQ(QStringLiteral("%1").arg((unsigned)((a & 0xFF) ^ 0x5A), 2, 16, QLatin1Char('0')).toUpper(),
                Cells.left(2)) << Line.toStdString();
      EXPECT_FALSE(Cells.contains(QLatin1Char('-'))) << Line.toStdString();
    }
  }
  pEdit->MoveCursorTo(0x0F00, 0);  /* cursor and selection off the lines looked at */
  QImage Image = guitest::img(Viewport());
  int lh = pEdit->GetLineHeight();
  for (int k : {0, 16, 47}) {  /* data, gap and the last data line carry ink */
    EXPECT_FALSE(guitest::inkColours(Image, QRect(0, k * lh, Image.width(), lh), Base()).empty()) << k;
  }
  for (int k : {48, 49}) {  /* 0x1300 and beyond: nothing drawn */
    QRect Strip(0, k * lh, Image.width(), lh);
    auto Colour = guitest::solid(Image, Strip.intersected(Image.rect()));
    ASSERT_TRUE(Colour.has_value()) << k;
    EXPECT_EQ(Base().rgba(), Colour->rgba()) << k;
  }
}

/* Cells are columns of whole pixels: a glyph drawn as part of the line
 * sits exactly where the same glyph drawn alone at its column would. */
TEST_F(CHexEditorLineTest, GlyphsSitInTheirCells) {
  QFont Font = QApplication::font();
  Open(HexImageLine(), 10);
  Font = pEdit->GetTextArea()->font();
  QFontMetrics Metrics(Font);
  int cw = pEdit->GetCharWidth();
  EXPECT_EQ(7, cw);
  EXPECT_EQ(13, pEdit->GetLineHeight());
  EXPECT_EQ(78 * cw, Metrics.horizontalAdvance(QStringLiteral(
                         "0000_0000  00 11 22 33 44 55 66 77  88 99 AA BB CC DD EE FF  wwwwwwwwwwwwwwww ")));
  struct {
    uint8_t ItemSize;
    int     Column;
  } aCase[] = {{1, 11}, {1, 57}, {1, 64}, {1, 76}, {2, 60}, {4, 60}};
  for (const auto& c : aCase) {
    pEdit->SetItemFormat(c.ItemSize);
    pEdit->GoToAddress(0x20000100, true, false);
    pEdit->MoveCursorTo(0x20000000, 0);
    QString Line = pEdit->FormatLineForTest(0x20000100);
    QImage Image = guitest::img(Viewport());
    QImage Ref = guitest::renderReference(Font, Line.mid(c.Column, 1), Text(), Base(), QSize(cw, pEdit->GetLineHeight()));
    QImage Got = Image.copy(Cell(0, c.Column));
    EXPECT_EQ(Ref, Got) << "item size " << (int)c.ItemSize << " column " << c.Column << " '"
                        << Line.mid(c.Column, 1).toStdString() << "'";
  }
}

}  // namespace
