/*
 * Protocol helpers: cursor parsing, hex and binary-escape coding with their
 * bounds, byte order and address formatting, as tables of cases.
 */
#include "UTIL_NET.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The address and length are hex, and a missing length gives 0. A colon after the length is
// consumed. On an error the cursor stays at the start, but the outputs have already changed:
// "2000z000,4" leaves address 0x2000 and length 0.
TEST(UTIL_NET, ParseAddrLenTable) {
  struct CASE {
    const char* sText;
    int         Result;
    uint64_t    Addr;
    uint32_t    Len;
    const char* sRest;  /* text at the cursor afterwards */
  } aCase[] = {
    {"20000000,4:rest", 0, 0x20000000, 4, "rest"},
    {"20000000", 0, 0x20000000, 0, ""},
    {"20000000,", 0, 0x20000000, 0, ""},
    {"8000000000,1f", 0, 0x8000000000ull, 0x1F, ""},
    {"2000z000,4", UTIL_NET_ERR_GENERAL, 0x2000, 0, "2000z000,4"},
    {"10,4z", UTIL_NET_ERR_GENERAL, 0x10, 0, "10,4z"},
    {"ffffffffffffffff,FFFFFFFF:", 0, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFu, ""},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    const char* s = c.sText;
    // Both outputs start at 1, so an expected 0 proves that the parser wrote it.
    uint64_t Addr = 1;
    uint32_t Len  = 1;
    EXPECT_EQ(UTIL_ParseAddrLen(&s, &Addr, &Len), c.Result);
    EXPECT_EQ(Addr, c.Addr);
    EXPECT_EQ(Len, c.Len);
    EXPECT_STREQ(s, c.sRest);
  }
}

TEST(UTIL_NET, CursorParsersTable) {
  uint32_t v = 0;
  const char* s = "  1aF,";
  EXPECT_EQ(UTIL_ParseHexU32(&s, &v), 0);
  EXPECT_EQ(v, 0x1AFu);
  EXPECT_STREQ(s, ",");
  EXPECT_EQ(UTIL_EatChar(&s, ','), 0);
  // The comma was the last character, so the cursor now stands on the terminating NUL and nothing
  // matches.
  EXPECT_EQ(UTIL_EatChar(&s, ','), UTIL_NET_ERR_GENERAL);
  s = "  xyz";
  EXPECT_EQ(UTIL_ParseHexU32(&s, &v), UTIL_NET_ERR_GENERAL);
  // A failed parse gives back the skipped blanks too, so the caller can try another parser from
  // the same place.
  EXPECT_STREQ(s, "  xyz");
  uint64_t v64 = 0;
  s = " -0x10 ";
  EXPECT_EQ(UTIL_ParseNumberU64(&s, &v64), 0);
  // The minus sign wraps in 64 bits: -0x10 becomes 0xFFFFFFFFFFFFFFF0.
  EXPECT_EQ(v64, (uint64_t)-16);
  s = "\t\r\n x";
  EXPECT_STREQ(UTIL_SkipWhite(&s), "x");

  // The separator after the token is consumed with the blanks before it, but blanks after a comma
  // stay. A token too long for the buffer is cut, not refused: size 4 keeps "abc", returns 3, and
  // the cursor still passes the whole "abcdefgh ,". An open quote ends at the line end, and a
  // quote inside a plain word ends that word.
  struct QCASE {
    const char* sText;
    uint32_t    Size;
    const char* sToken;
    const char* sRest;
  } aQ[] = {
    {"  \"my file.bin\" , next", 32, "my file.bin", " next"},
    {"plain rest", 32, "plain", "rest"},
    {"abcdefgh ,x", 4, "abc", "x"},
    {"\"open quote\r\nline2", 32, "open quote", "line2"},
    {"a\"b c", 32, "a", "b c"},
  };
  for (const QCASE& q : aQ) {
    SCOPED_TRACE(q.sText);
    char ac[32];
    s = q.sText;
    EXPECT_EQ(UTIL_ParseQuotedString(&s, ac, q.Size), (int)strlen(q.sToken));
    EXPECT_STREQ(ac, q.sToken);
    EXPECT_STREQ(s, q.sRest);
  }

  // Success is a null pointer, failure an error text. Size counts the NUL, so "name" fits in 5
  // while "toolong" does not fit in 7. Unlike the quoted parser above, this one refuses a long
  // token, leaves the cursor before the blanks and empties the buffer.
  struct TCASE {
    const char* sText;
    uint32_t    Size;
    const char* sError;
    const char* sToken;
    const char* sRest;
  } aT[] = {
    {"  name=value", 16, nullptr, "name", "=value"},
    {"name", 5, nullptr, "name", ""},
    {"toolong", 7, "Maximum string length exceeded", "", "toolong"},
    {"   =x", 16, "Expected a string", "", "   =x"},
  };
  for (const TCASE& t : aT) {
    SCOPED_TRACE(t.sText);
    char ac[16] = "junk";
    s = t.sText;
    const char* sErr = UTIL_ParseToken(&s, ac, t.Size, '=');
    if (t.sError) {
      EXPECT_STREQ(sErr, t.sError);
    } else {
      EXPECT_EQ(sErr, nullptr);
    }
    EXPECT_STREQ(ac, t.sToken);
    EXPECT_STREQ(s, t.sRest);
  }
}

// A plain name ends at a colon or white space, which stays at the cursor; quotes let a name
// contain both. Blank text succeeds with an empty name. Size 8 holds seven characters and the NUL,
// with the quotes not counted. Errors empty the buffer and leave the cursor where it was.
TEST(UTIL_NET, HostNameTokensTable) {
  struct CASE {
    const char* sText;
    uint32_t    Size;
    int         Result;
    const char* sHost;  /* what the buffer holds afterwards */
    const char* sRest;  /* where the cursor is afterwards */
  } aCase[] = {
    {"myhost:19020", 32, 0, "myhost", ":19020"},
    {"  \"my host\":1 x", 32, 0, "my host", ":1 x"},
    {"\"a:b\" rest", 32, 0, "a:b", " rest"},
    {"h\tnext", 32, 0, "h", "\tnext"},
    {"name\r\nmore", 32, 0, "name", "\r\nmore"},
    {"   ", 32, 0, "", ""},
    {"", 32, 0, "", ""},
    {"\"never closed", 32, UTIL_NET_ERR_QUOTE, "", "\"never closed"},
    {"abcdefgh rest", 8, UTIL_NET_ERR_NO_ROOM, "", "abcdefgh rest"},
    {"abcdefg rest", 8, 0, "abcdefg", " rest"},
    {"\"abcdefgh\"", 8, UTIL_NET_ERR_NO_ROOM, "", "\"abcdefgh\""},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    char ac[32] = "junk";
    const char* s = c.sText;
    EXPECT_EQ(UTIL_ParseHostName(&s, ac, c.Size), c.Result);
    EXPECT_STREQ(ac, c.sHost);
    EXPECT_STREQ(s, c.sRest);
  }
  char ac[4];
  const char* s = "x";
  EXPECT_EQ(UTIL_ParseHostName(&s, nullptr, 4), UTIL_NET_ERR_GENERAL);
  EXPECT_EQ(UTIL_ParseHostName(&s, ac, 0), UTIL_NET_ERR_GENERAL);
  EXPECT_EQ(UTIL_ParseHostName(nullptr, ac, sizeof(ac)), UTIL_NET_ERR_GENERAL);
}

// The results are compared with exactly 0 or 1, so returning some other nonzero value would fail.
// 0xC1 is 'A' with the top bit set and must not pass as a letter.
TEST(UTIL_NET, CharacterClassesTable) {
  struct CASE {
    int c, Alpha, Alnum, Ident, Printable;
  } aCase[] = {
    {'a', 1, 1, 1, 1}, {'Z', 1, 1, 1, 1}, {'5', 0, 1, 1, 1}, {'_', 0, 0, 1, 1},
    {' ', 0, 0, 0, 1}, {'~', 0, 0, 0, 1}, {0x7F, 0, 0, 0, 0}, {0x1F, 0, 0, 0, 0}, {0xC1, 0, 0, 0, 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(UTIL_IsAlpha(c.c), c.Alpha);
    EXPECT_EQ(UTIL_IsAlnum(c.c), c.Alnum);
    EXPECT_EQ(UTIL_IsIdentChar(c.c), c.Ident);
    EXPECT_EQ(UTIL_IsPrintable(c.c), c.Printable);
  }
}

// Room for the whole result, including a requested NUL, is checked before the first byte is
// stored, so those failures write nothing. A bad digit is found only on the way: "0011G233" leaves
// 00 and 11 behind.
TEST(UTIL_NET, HexCodingStaysInItsBuffers) {
  struct CASE {
    const char* sHex;
    uint32_t    n;
    int         Options;
    uint32_t    Size;
    int         Result;
    std::vector<uint8_t> Out;  /* bytes stored */
  } aCase[] = {
    {"0a1B2c", 3, 0, 3, 0, {0x0A, 0x1B, 0x2C}},
    {"0a1B2c", 3, UTIL_HEX_ADD_NUL, 4, 0, {0x0A, 0x1B, 0x2C, 0x00}},
    {"G0112233", 4, 0, 4, UTIL_NET_ERR_NOT_HEX, {}},
    {"0011G233", 4, 0, 4, UTIL_NET_ERR_NOT_HEX, {0x00, 0x11}},
    {"001", 2, 0, 8, UTIL_NET_ERR_NOT_HEX, {0x00}},                 /* the text ends inside a pair */
    {"00112233", 4, 0, 3, UTIL_NET_ERR_NO_ROOM, {}},                /* no room */
    {"00112233", 4, UTIL_HEX_ADD_NUL, 4, UTIL_NET_ERR_NO_ROOM, {}}, /* no room for the NUL */
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sHex);
    uint8_t ab[8];
    memset(ab, 0xEE, sizeof(ab));
    EXPECT_EQ(UTIL_HexToBin(ab, c.sHex, c.n, c.Options, c.Size), c.Result);
    for (size_t i = 0; i < c.Out.size(); i++) {
      EXPECT_EQ(ab[i], c.Out[i]) << i;
    }
    // The byte after the expected ones must still hold the filler. The longest result is four
    // bytes, so this index stays inside the eight-byte buffer.
    EXPECT_EQ(ab[c.Out.size()], 0xEE);
  }

  const uint8_t abData[] = {0x00, 0xAB, 0x7F, 0xFF};
  char ac[16];
  memset(ac, '#', sizeof(ac));
  // Four bytes need eight digits and a NUL, which is 9. With size 8 the call further down fails
  // before it writes anything.
  EXPECT_EQ(UTIL_BinToHex(ac, abData, 4, UTIL_HEX_ADD_NUL, 9), 0);
  EXPECT_STREQ(ac, "00AB7FFF");
  EXPECT_EQ(UTIL_BinToHex(ac, abData, 4, UTIL_HEX_ADD_NUL | UTIL_HEX_LOWER, 9), 0);
  EXPECT_STREQ(ac, "00ab7fff");
  memset(ac, '#', sizeof(ac));
  EXPECT_EQ(UTIL_BinToHex(ac, abData, 4, UTIL_HEX_ADD_NUL, 8), UTIL_NET_ERR_GENERAL);
  EXPECT_EQ(ac[0], '#');
  EXPECT_EQ(UTIL_BinToHexStr(ac, abData, 2, 1, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "00AB");
  /* In place: the bytes at the start of the buffer become their digits. */
  char acInPlace[9] = {'\x12', '\x34', '\xCD', 0};
  // The digits of the first byte cover positions 0 and 1, so a plain forward pass would destroy
  // 0x34 before reading it.
  EXPECT_EQ(UTIL_BinToHex(acInPlace, acInPlace, 3, UTIL_HEX_ADD_NUL, sizeof(acInPlace)), 0);
  EXPECT_STREQ(acInPlace, "1234CD");

  uint8_t ab4[4];
  // The digits read as 08 00 01 20 and are stored in the opposite order. The result is the number
  // of bytes parsed.
  EXPECT_EQ(UTIL_ParseHexBytes("08000120", ab4, 4, UTIL_HEXBYTES_REVERSE), 4);
  EXPECT_EQ(memcmp(ab4, "\x20\x01\x00\x08", 4), 0);
  EXPECT_EQ(UTIL_ParseHexBytes("0801x", ab4, 4, 0), 2);
  // The last byte was 08 after the call before, so this also shows that the unused tail of the
  // output is cleared.
  EXPECT_EQ(memcmp(ab4, "\x08\x01\x00\x00", 4), 0);
}

TEST(UTIL_NET, BinaryEscapeRoundTripAndItsBounds) {
  const uint8_t abIn[] = {0x23, 0x41};
  uint8_t abEsc[8];
  ASSERT_EQ(UTIL_EscapeBinary(abEsc, abIn, 2, sizeof(abEsc)), 3);
  // An escaped byte becomes 0x7D followed by the byte XOR 0x20: 0x23 gives 7D 03. The 0x41 passes
  // unchanged.
  EXPECT_EQ(memcmp(abEsc, "\x7D\x03\x41", 3), 0);
  uint8_t abOut[8];
  EXPECT_EQ(UTIL_UnescapeBinary(abOut, abEsc, 3), 2);
  EXPECT_EQ(memcmp(abOut, abIn, 2), 0);

  /* Every byte value survives the round trip. */
  uint8_t abAll[256];
  for (int i = 0; i < 256; i++) {
    abAll[i] = (uint8_t)i;
  }
  uint8_t abAllEsc[512];
  int n = UTIL_EscapeBinary(abAllEsc, abAll, 256, sizeof(abAllEsc));
  // Four values take two bytes each, 0x23, 0x24, 0x2A and the escape byte 0x7D itself, so 256 + 4
  // = 260.
  EXPECT_EQ(n, 260);
  for (int i = 0; i < n; i++) {
    if (abAllEsc[i] == 0x7D) {
      // The byte after an escape belongs to the pair and is skipped, so only bytes sent as they
      // are get checked.
      i++;
    } else {
      EXPECT_TRUE(abAllEsc[i] != 0x23 && abAllEsc[i] != 0x24 && abAllEsc[i] != 0x2A) << i;
    }
  }
  uint8_t abBack[256];
  EXPECT_EQ(UTIL_UnescapeBinary(abBack, abAllEsc, (uint32_t)n), 256);
  EXPECT_EQ(memcmp(abBack, abAll, 256), 0);

  /* A lone "}" at the end is refused; the unescape reads no byte beyond
   * its input (the heap buffer holds exactly the input). */
  std::unique_ptr<uint8_t[]> p(new uint8_t[2]{0x41, 0x7D});
  EXPECT_LT(UTIL_UnescapeBinary(abOut, p.get(), 2), 0);
  // With length 1 the trailing 0x7D lies outside the input and must not matter.
  EXPECT_EQ(UTIL_UnescapeBinary(abOut, p.get(), 1), 1);
  /* Escaping into too small a buffer fails instead of writing past it. */
  EXPECT_EQ(UTIL_EscapeBinary(abEsc, abIn, 2, 2), UTIL_NET_ERR_GENERAL);
  EXPECT_EQ(UTIL_EscapeBinary(abEsc, abIn, 2, 3), 3);
}

TEST(UTIL_NET, ByteOrderTable) {
  const uint8_t ab[] = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  // Each 32-bit word is little endian, but the first word is the high half, unlike in the plain
  // little endian load below.
  EXPECT_EQ(UTIL_LoadU64WordSwapped(ab), 0x0000000100000002ull);
  EXPECT_EQ(UTIL_LoadU64LE(ab), 0x0000000200000001ull);
  EXPECT_EQ(UTIL_LoadU64(ab, 0), 0x0000000200000001ull);
  EXPECT_EQ(UTIL_LoadU64(ab, 1), 0x0100000002000000ull);  // big endian
  const uint8_t ab3[] = {0x12, 0x34, 0x56};
  EXPECT_EQ(UTIL_LoadU24BE(ab3), 0x123456u);
  EXPECT_EQ(UTIL_LoadU24LE(ab3), 0x563412u);
  EXPECT_EQ(UTIL_LoadU24(ab3, 1), 0x123456u);
  EXPECT_EQ(UTIL_LoadU16LEAsInt(ab3), 0x3412);
  const uint8_t* p = ab;
  EXPECT_EQ(UTIL_ReadU32LEAt(&p), 1u);
  // The reader moves the caller's pointer past what it read, which is why p is set back before the
  // 64-bit read.
  EXPECT_EQ(p, ab + 4);
  p = ab;
  EXPECT_EQ(UTIL_ReadU64LEAt(&p), 0x0000000200000001ull);
  EXPECT_EQ(p, ab + 8);
  uint8_t abOut[8];
  UTIL_StoreU64BE(abOut, 0x0102030405060708ull);
  EXPECT_EQ(memcmp(abOut, "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0);
  UTIL_StoreU64(abOut, 0x0102030405060708ull, 0);
  EXPECT_EQ(memcmp(abOut, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
  EXPECT_EQ(UTIL_SwapU64(0x0102030405060708ull), 0x0807060504030201ull);
  uint8_t abRev[] = {1, 2, 3, 4, 5};
  UTIL_ReverseBytes(abRev, 5);
  EXPECT_EQ(memcmp(abRev, "\x05\x04\x03\x02\x01", 5), 0);
  EXPECT_EQ(UTIL_AbsDiff(-5, 7), 12u);
  // The distance is 2^32 - 1, which fits only the unsigned result; a subtraction in int would
  // overflow.
  EXPECT_EQ(UTIL_AbsDiff(INT32_MIN, INT32_MAX), 0xFFFFFFFFu);
}

TEST(UTIL_NET, IPv4TextsParsed) {
  struct CASE {
    const char* sText;
    int         Result;
    uint32_t    Addr;
  } aCase[] = {
      {"192.168.1.10", 0, 0x0A01A8C0},      {"0.0.0.0", 0, 0},
      {"255.255.255.255", 0, 0xFFFFFFFF},   {"0xC0.0xa8.0X01.10", 0, 0x0A01A8C0},
      {"10.0.0.1 (DHCP)", 0, 0x0100000A},   {"10.0.0.1.7", 0, 0x0100000A},  /* after the fourth: ignored */
      {"256.0.0.1", -1, 0},                 {"1.2.3", -1, 0},
      {"", -1, 0},                          {"1..2.3", -1, 0},
      {" 1.2.3.4", -1, 0},                  {"1.2.3.0x", -1, 0},
      {"1.2.3.4294967297", -1, 0},          {"0x100.1.1.1", -1, 0},
      {"-1.2.3.4", -1, 0},
  };
  for (const CASE& c : aCase) {
    uint32_t Addr = 0x5A5A5A5A;
    EXPECT_EQ(UTIL_ParseIPv4(c.sText, &Addr), c.Result) << c.sText;
    // On failure the caller's old address must survive.
    EXPECT_EQ(Addr, c.Result == 0 ? c.Addr : 0x5A5A5A5Au) << c.sText;
  }
  EXPECT_EQ(UTIL_ParseIPv4(nullptr, nullptr), -1);
}

TEST(UTIL_NET, FormattingTable) {
  char ac[64];
  struct V4 {
    uint32_t    Addr;
    const char* sText;
  } aV4[] = {{0x0100007F, "127.0.0.1"}, {0, "0.0.0.0"}, {0xFFFFFFFF, "255.255.255.255"}, {0x0A01A8C0, "192.168.1.10"}};
  for (const V4& v : aV4) {
    UTIL_FormatIPv4(v.Addr, ac, sizeof(ac));
    EXPECT_STREQ(ac, v.sText);
  }
  const uint8_t abV6[16] = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0, 1};
  // Eight groups of four digits and seven colons make 39; runs of zeros are not shortened.
  EXPECT_EQ(UTIL_FormatIPv6(abV6, ac, sizeof(ac)), 39);
  EXPECT_STREQ(ac, "2001:0db8:0000:0000:0000:0000:abcd:0001");
  char acSmall[8];
  UTIL_FormatIPv6(abV6, acSmall, sizeof(acSmall));
  // A small buffer cuts the text to seven characters and still gets its NUL.
  EXPECT_STREQ(acSmall, "2001:0d");
  UTIL_FormatAddr0x(ac, sizeof(ac), 0x12345678);
  EXPECT_STREQ(ac, "0x12345678");
  UTIL_FormatAddr0x(ac, sizeof(ac), 0x100000000ull);
  // An address above 32 bits is padded to 16 digits instead of 8.
  EXPECT_STREQ(ac, "0x0000000100000000");
  struct TIF {
    int         n;
    const char* s;
  } aTif[] = {{0, "JTAG"}, {1, "SWD"}, {2, "Unknown TIF"}, {3, "FINE"}, {4, "ICSP"}, {7, "cJTAG"}, {-1, "Unknown TIF"}};
  // 2 lies between known numbers, so a range check alone would not be enough to pick out unknown
  // ones.
  for (const TIF& t : aTif) {
    EXPECT_STREQ(UTIL_GetTIFName(t.n), t.s);
  }
}
