/* Record types at the edges of the 16-, 24- and 32-bit address spaces,
 * against lines written out by hand: a record's type follows its last
 * address (srec_cat 1.64 writes "S123FFF8..." for data 0xFFF8..0x10017,
 * whose 16-bit address cannot name 0x10000, so it is no judge here). */
#include "COND_TestSupport.h"

namespace {

TEST_F(CondTest, RecordTypeFollowsTheLastAddress) {
  struct CASE {
    const char* sWhat;
    const char* sPieces;  /* fdn gen pieces */
    const char* sWant;    /* the whole file */
  };
  const CASE aCase[] = {
      {"data 0xFFF8..0x10017: one S2 record", "0xFFF8:32:inc",
       "S22400FFF8000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FF4\r\n"
       "S9030000FC\r\n"},
      {"data ending at 0xFFFF: S1", "0xFFE0:32:inc",
       "S123FFE0000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F0D\r\n"
       "S9030000FC\r\n"},
      {"data above 0xFFFFFF: S3", "0x01000000:4:inc", "S3090100000000010203EF\r\nS9030000FC\r\n"},
      {"16 bytes at 0xFFFFFFF0, ending at the top of the address space", "0xFFFFFFF0:16:03",
       "S315FFFFFFF003030303030303030303030303030303CD\r\nS9030000FC\r\n"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    Gen(c.sPieces, "in.hex");
    std::string Out;
    ASSERT_EQ(0, Sorvel("in.hex", &Out)) << Out;
    EXPECT_EQ(c.sWant, TestReadFile(P("in.srec")));
  }
}

}  // namespace
