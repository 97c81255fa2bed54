/* ParviSPI's option table: which row an argument finds, the passes of the
 * rows that act early, and the help box's text. */
#include <gtest/gtest.h>

#include <string>

#include "CMDLINE_SPI.h"

namespace {

// Installs ParviSPI's option table for each test and takes it out again afterwards, since CMDLINE
// keeps one current table that its lookups work on. The tests ask CMDLINE_FindOption for a row
// number and compare it with the table's texts, handlers and pass masks. The help text is checked
// against the same row order.
class SpiOptionsTest : public ::testing::Test {
protected:
  void SetUp() override { CMDLINE_SetOptionTable(CMDLINE_GetSpiOptions(), CMDLINE_SPI_NUM_OPTIONS); }
  void TearDown() override { CMDLINE_SetOptionTable(nullptr, 0); }
  // Turns "no row" into a text, so the cases can list a miss in the same column as a hit.
  static std::string Found(const char* sArg) {
    int Row = CMDLINE_FindOption(sArg);
    return Row < 0 ? std::string("(none)") : std::string(CMDLINE_GetOptionText(Row));
  }
};

// An argument matches a row when it begins with the row's option, in upper or lower case; the rest
// is left over as the parameter. So "-openfw.bin,0" finds "-open", while "-prog" is shorter than
// the options it resembles and finds nothing.
TEST_F(SpiOptionsTest, TheFirstRowThatBeginsTheArgumentWins) {
  const struct {
    const char* sArg;
    const char* sRow;
  } aCase[] = {
      {"-programverify", "-programverify"},
      {"-program", "-program"},
      {"-programx", "-program"},
      {"-openprjboard.parvi", "-openprj"},
      {"-openfw.bin,0", "-open"},
      {"-saveprjasx.parvi", "-saveprjas"},
      {"-saveprj", "-saveprj"},
      {"-saveasout.hex", "-saveas"},
      {"-save0,FF", "-save"},
      {"-READCHIP", "-readchip"},
      {"-ReadRange1000", "-readrange"},
      {"-generatetestdata100", "-generatetestdata"},
      {"-?", "-?"},
      {"?", "?"},
      {"-USB123456", "-usb"},
      {"-ip127.0.0.1", "-ip"},
      {"-exit", "-exit"},
      {"-hide", "-hide"},
      {"-foo", "(none)"},
      {"-prog", "(none)"},
      {"", "(none)"},
      {"-testspeed", "(none)"},  /* the console edition's; not ParviSPI's */
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(Found(c.sArg), c.sRow) << c.sArg;
  }
  EXPECT_EQ(CMDLINE_FindOption(nullptr), -1);
}

TEST_F(SpiOptionsTest, EveryOptionFindsItsOwnRowAndNoLaterRowHidesBehindAnEarlierOne) {
  const CMDLINE_OPTION* p = CMDLINE_GetSpiOptions();
  for (int i = 0; i < CMDLINE_SPI_NUM_OPTIONS; ++i) {
    // A row placed behind a shorter option that begins its text could not be reached: with "-save"
    // ahead of "-saveas", looking up "-saveas" would return the row of "-save". New options have
    // to keep the longer text first.
    EXPECT_EQ(CMDLINE_FindOption(p[i].sOption), i) << p[i].sOption;
    ASSERT_NE(p[i].pfHandler, nullptr) << p[i].sOption;
  }
}

TEST_F(SpiOptionsTest, PassesOfTheRows) {
  // The mask has one bit for each pass, 1 and 2; a row with 3 takes part in both.
  const struct {
    const char* sOption;
    int Mask;
  } aCase[] = {
      {"-openprj", 3}, {"-open", 3},    {"-exit", 3},    {"-help", 2},    {"-parvilog", 2}, {"-usb", 2},
      {"-min", 2},     {"-hide", 2},    {"-auto", 1},    {"-save", 1},    {"-download", 1}, {"-readchip", 1},
  };
  const CMDLINE_OPTION* p = CMDLINE_GetSpiOptions();
  for (const auto& c : aCase) {
    int Row = CMDLINE_FindOption(c.sOption);
    ASSERT_GE(Row, 0) << c.sOption;
    EXPECT_EQ(p[Row].PassMask, c.Mask) << c.sOption;
  }
  // "-save" begins "-saveas", "-saveprj" and "-saveprjas", so it has to stay behind them; here it
  // is the last row.
  EXPECT_STREQ(p[CMDLINE_SPI_NUM_OPTIONS - 1].sOption, "-save");
}

TEST_F(SpiOptionsTest, HelpTextIsTheHeadThenEveryRowInOrder) {
  // Without a buffer the call just returns the length, not counting the terminator, hence the n +
  // 1 bytes below.
  uint32_t n = CMDLINE_GetSpiHelpText(nullptr, 0);
  std::string s(n + 1, '\0');
  EXPECT_EQ(CMDLINE_GetSpiHelpText(&s[0], n + 1), n);
  // Drops the terminator, so that the comparison with the tail starts at the right place.
  s.resize(n);
  const std::string Head = "Valid command line options:\r\n\r\n"
                           "-openprj\t\t Opens an existing project\n\t\t   Syntax:\t -openprj<FILENAME>\r\n"
                           "-saveprjas  \t Saves current project in a different file\n\t\t   Syntax:\t "
                           "-saveprjas<FILENAME>\r\n";
  EXPECT_EQ(s.substr(0, Head.size()), Head);
  const std::string Tail = "-min\t\t Starts application minimized\r\n"
                           "-hide\t\t Starts application hidden\r\n"
                           "-save\t\t Saves current data file\n\t\t   Syntax:\t -save[<SADDR>,<EADDR>]\r\n";
  ASSERT_GE(s.size(), Tail.size());
  EXPECT_EQ(s.substr(s.size() - Tail.size()), Tail);
  EXPECT_NE(s.find("-generatetestdata  \t Generated test data\n\t\t   Syntax:\t -generatetestdata<SIZE>\r\n"),
            std::string::npos);
  /* a short buffer gets a cut, terminated text */
  char ac[8];
  // Eight bytes hold seven characters and the terminator. The result is still the full length n,
  // which tells a caller that the text was cut.
  EXPECT_EQ(CMDLINE_GetSpiHelpText(ac, sizeof(ac)), n);
  EXPECT_STREQ(ac, "Valid c");
}

}  // namespace
