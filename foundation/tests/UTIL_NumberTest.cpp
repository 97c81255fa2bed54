// Numbers from text, LEB128, bit arrays, buffer queries and byte order.
#include "UTIL.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

// Checks the small helpers for parsing, bits, bounds and byte order with inputs at their limits.
// The parsers share a cursor rule: on success the caller's pointer moves past the characters used,
// and on failure it stays where it was. They differ in what happens to large values, since some
// keep only the low bits while the range-checked form refuses them. The other helpers are checked
// mainly at their edges, such as empty ranges, null pointers, unaligned data and ends that would
// wrap.
TEST(UTIL_Number, ParseNumber) {
  // The base applies only to text without a 0x prefix. "  -0x1F," is read as hex although decimal
  // was asked for, and uses 2 blanks, the sign and 4 characters, which makes 7.
  struct {
    const char* sText;
    int         Base;
    int         Result;
    int64_t     Value;
    int         Consumed;  // characters the cursor moves on success
  } aCase[] = {
    {"  -0x1F,", UTIL_BASE_DEC, 0, -31, 7},
    {"0x ", UTIL_BASE_DEC, UTIL_ERR_GENERAL, 0, 0},  // "0x" needs a hex digit
    {"123abc", UTIL_BASE_DEC, 0, 123, 3},
    {"1F", UTIL_BASE_HEX, 0, 0x1F, 2},
    {"1F", UTIL_BASE_DEC, 0, 1, 1},
    {"\t\r\n42", UTIL_BASE_DEC, 0, 42, 5},
    {"-", UTIL_BASE_DEC, UTIL_ERR_GENERAL, 0, 0},
    {"", UTIL_BASE_HEX, UTIL_ERR_GENERAL, 0, 0},
    {"0X10", UTIL_BASE_DEC, 0, 16, 4},
    {"18446744073709551617", UTIL_BASE_DEC, 0, 1, 20},  // wraps at 64 bits
  };
  for (const auto& c : aCase) {
    const char* s = c.sText;
    // Starts at 99 so that a failure is seen to store 0 instead of leaving the old value.
    uint64_t    v = 99;
    EXPECT_EQ(c.Result, UTIL_ParseNumber(&s, &v, c.Base)) << c.sText;
    EXPECT_EQ(c.Value, (int64_t)v) << c.sText;
    EXPECT_EQ(c.sText + c.Consumed, s) << c.sText;
  }
}

TEST(UTIL_Number, ParseFormsAndStrToU32) {
  const char* s = "4294967297 x";
  uint32_t    u = 0;
  EXPECT_EQ(0, UTIL_ParseInt(&s, &u));
  // 4294967297 is 2^32 + 1, which leaves 1.
  EXPECT_EQ(1u, u);  // low 32 bits
  s = "-1";
  int32_t i = 0;
  EXPECT_EQ(0, UTIL_ParseHex(&s, &i));
  EXPECT_EQ(-1, i);
  s = "ffffffff";
  EXPECT_EQ(0, UTIL_ParseHex(&s, &i));
  EXPECT_EQ(-1, i);
  s = "123456789ab";
  uint64_t v = 0;
  EXPECT_EQ(0, UTIL_ParseHex64(&s, &v));
  EXPECT_EQ(0x123456789ABull, v);

  // Unlike the cursor forms, this one takes no leading blank or sign, and on failure it leaves the
  // output alone, so the preset 7 remains. Text after the digits is ignored.
  struct {
    const char* sText;
    int         Result;
    uint32_t    Value;
  } aCase[] = {
    {"12abc", 0, 12},            {"0x1fG", 0, 0x1F},           {"0XAB", 0, 0xAB},            {"007", 0, 7},
    {"0x", UTIL_ERR_GENERAL, 7}, {"0xZ", UTIL_ERR_GENERAL, 7}, {" 12", UTIL_ERR_GENERAL, 7},
    {"-1", UTIL_ERR_GENERAL, 7}, {"", UTIL_ERR_GENERAL, 7},
  };
  for (const auto& c : aCase) {
    uint32_t x = 7;
    EXPECT_EQ(c.Result, UTIL_StrToU32(c.sText, &x)) << c.sText;
    EXPECT_EQ(c.Value, x) << c.sText;
  }
}

TEST(UTIL_Number, DecodeULEB128StaysInsideItsBound) {
  // Each byte adds 7 bits, lowest group first, and a set top bit means that more follow. E5 8E 26
  // gives 0x65 + (0x0E << 7) + (0x26 << 14) = 624485, and the 0x55 behind it stays unread.
  struct {
    std::vector<uint8_t> Bytes;
    uint32_t             Value;
    size_t               Consumed;
  } aCase[] = {
    {{0x02}, 2, 1},
    {{0xE5, 0x8E, 0x26, 0x55}, 624485, 3},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, 5},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0x08, 6},  // the sixth group wraps into bit 3 (35 mod 32)
    {{0x80, 0x81}, 0x80, 2},                          // cut by the end: stops there
  };
  for (const auto& c : aCase) {
    // A heap copy of exactly the bytes: AddressSanitizer catches any read past the end.
    uint8_t* p = new uint8_t[c.Bytes.size()];
    memcpy(p, c.Bytes.data(), c.Bytes.size());
    const uint8_t* q = p;
    EXPECT_EQ(c.Value, UTIL_DecodeULEB128(&q, p + c.Bytes.size()));
    EXPECT_EQ(c.Consumed, (size_t)(q - p));
    delete[] p;
  }
  // The end equals the start, so the 5 must not be read although it is there.
  const uint8_t ab[1] = {0x05};
  const uint8_t* q = ab;
  EXPECT_EQ(0u, UTIL_DecodeULEB128(&q, ab));  // empty range
  EXPECT_EQ(ab, q);
}

// Bit n lies in byte n / 8 at position n % 8, counted from the lowest bit. The arguments are first
// bit and count, so 3 and 10 cover bits 3 to 12 across two bytes.
TEST(UTIL_Number, BitArrays) {
  uint8_t ab[3] = {0, 0, 0};
  UTIL_ToggleBits(ab, 3, 10);
  EXPECT_EQ(0xF8, ab[0]);  // bits 3-7
  EXPECT_EQ(0x1F, ab[1]);  // bits 0-4
  EXPECT_EQ(0x00, ab[2]);
  UTIL_ToggleBits(ab, 3, 10);
  EXPECT_EQ(0, ab[0] | ab[1]);
  UTIL_SetBits(ab, 4, 16);
  EXPECT_EQ(0xF0, ab[0]);
  EXPECT_EQ(0xFF, ab[1]);
  EXPECT_EQ(0x0F, ab[2]);
  // Clears bits 6 to 17: F0 keeps 30, the middle byte becomes 0 and 0F keeps 0C.
  UTIL_ClrBits(ab, 6, 12);
  EXPECT_EQ(0x30, ab[0]);
  EXPECT_EQ(0x00, ab[1]);
  EXPECT_EQ(0x0C, ab[2]);
  EXPECT_EQ(1, UTIL_TestBit(ab, 4));
  EXPECT_EQ(0, UTIL_TestBit(ab, 6));
  // A count of 0 and a null array both have to leave everything unchanged.
  UTIL_SetBits(ab, 0, 0);
  UTIL_SetBits(nullptr, 0, 8);
  EXPECT_EQ(0x30, ab[0]);
  EXPECT_EQ(3, UTIL_CountBits(0x10101u));
  EXPECT_EQ(11, UTIL_Log2(2048));
  EXPECT_EQ(UTIL_NOT_FOUND, UTIL_Log2(0));
  // The logarithm is rounded down to the position of the highest set bit.
  EXPECT_EQ(31, UTIL_Log2(0x80000001u));
  EXPECT_EQ(4, UTIL_FindLowestBit(0x30));
  EXPECT_EQ(UTIL_NOT_FOUND, UTIL_FindLowestBit(0));
}

TEST(UTIL_Number, BufferQueries) {
  uint8_t ab[16];
  memset(ab, 0xFF, sizeof(ab));
  EXPECT_EQ(1, UTIL_IsFilled(ab, 0xFF, sizeof(ab)));
  // An empty range counts as filled with any value.
  EXPECT_EQ(1, UTIL_IsFilled(ab, 0x00, 0));
  ab[15] = 0xFE;
  EXPECT_EQ(0, UTIL_IsFilled(ab, 0xFF, sizeof(ab)));
  // The changed byte is the sixteenth, just outside this length.
  EXPECT_EQ(1, UTIL_IsFilled(ab, 0xFF, 15));
  uint8_t ab2[16];
  memcpy(ab2, ab, sizeof(ab));
  EXPECT_EQ(UTIL_NOT_FOUND, UTIL_FindMismatch(ab, ab2, sizeof(ab)));
  ab2[9] = 0;
  EXPECT_EQ(9, UTIL_FindMismatch(ab, ab2, sizeof(ab)));
  EXPECT_EQ(9u, UTIL_PtrDiff(ab2 + 9, ab2));
  // The distance is the same whichever pointer comes first.
  EXPECT_EQ(9u, UTIL_PtrDiff(ab2, ab2 + 9));
}

TEST(UTIL_Number, TableBounds) {
  // An empty range may start exactly at the end (10 of 10) but not behind it (11 of 10). A plain
  // 64-bit sum would wrap in the last two cases, to 4 and 1, and seem to fit.
  struct {
    uint64_t Off, NumBytes, Size;
    int      In;
  } aCase[] = {
      {0, 0, 0, 1},          {0, 10, 10, 1}, {10, 0, 10, 1}, {1, 10, 10, 0},
      {11, 0, 10, 0},        {5, ~0ull, 10, 0},  // no wrap-around
      {~0ull, 2, ~0ull, 0},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(c.In, UTIL_IsInBounds(c.Off, c.NumBytes, c.Size)) << c.Off << "+" << c.NumBytes << " in " << c.Size;
  }
  const char acTab[] = {'\0', 'a', 'b', '\0', 'c', 'd'};  // the last text has no NUL
  EXPECT_STREQ("", UTIL_GetTableString(acTab, sizeof(acTab), 0));
  EXPECT_STREQ("ab", UTIL_GetTableString(acTab, sizeof(acTab), 1));
  EXPECT_STREQ("", UTIL_GetTableString(acTab, sizeof(acTab), 3));
  // "cd" reaches the end of the table without a terminator, so no pointer is given out that a
  // reader could run past.
  EXPECT_EQ(nullptr, UTIL_GetTableString(acTab, sizeof(acTab), 4));
  EXPECT_EQ(nullptr, UTIL_GetTableString(acTab, sizeof(acTab), 6));
  EXPECT_EQ(nullptr, UTIL_GetTableString(nullptr, 0, 0));
}

TEST(UTIL_Number, ByteOrder) {
  // The leading byte is there to make the loads start at an odd offset from the array.
  const uint8_t ab[5] = {0x00, 0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(0x12345678u, UTIL_LoadU32BE(ab + 1));  // unaligned
  EXPECT_EQ(0x78563412u, UTIL_LoadU32LE(ab + 1));
  // A nonzero last argument selects big-endian, 0 little-endian.
  EXPECT_EQ(0x12345678u, UTIL_LoadU32(ab + 1, 1));
  EXPECT_EQ(0x3412u, UTIL_LoadU16LE(ab + 1));
  EXPECT_EQ(0x1234u, UTIL_LoadU16(ab + 1, 1));
  const uint8_t ab64[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(0x0102030405060708ull, UTIL_LoadU64BE(ab64 + 1));
  EXPECT_EQ(0x0807060504030201ull, UTIL_LoadU64LE(ab64 + 1));
  EXPECT_EQ(0x0102030405060708ull, UTIL_LoadU64(ab64 + 1, 1));
  EXPECT_EQ(0x0807060504030201ull, UTIL_LoadU64(ab64 + 1, 0));
  uint8_t out[4];
  UTIL_StoreU32(out, 0xA1B2C3D4u, 0);
  EXPECT_EQ(0xD4, out[0]);
  UTIL_StoreU32(out, 0xA1B2C3D4u, 1);
  EXPECT_EQ(0xA1, out[0]);
  EXPECT_EQ(0x3412u, UTIL_Swap16(0x1234));
  EXPECT_EQ(0x78563412u, UTIL_Swap32(0x12345678u));
  uint8_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The count is in 32-bit words, not bytes, and source and destination may be the same buffer.
  UTIL_Swap32Array(words, words, 2);  // in place
  const uint8_t expected[8] = {4, 3, 2, 1, 8, 7, 6, 5};
  EXPECT_EQ(0, memcmp(expected, words, 8));
  // The ninth byte is a guard: two stores move the cursor by 8 and must leave it 0.
  uint8_t  Put[9] = {0};
  uint8_t* p      = Put;
  UTIL_PutU32LE(&p, 0x11223344u);
  UTIL_PutU32LE(&p, 0xA1B2C3D4u);
  const uint8_t PutExpected[9] = {0x44, 0x33, 0x22, 0x11, 0xD4, 0xC3, 0xB2, 0xA1, 0};
  EXPECT_EQ(Put + 8, p);
  EXPECT_EQ(0, memcmp(PutExpected, Put, 9));
}

/* Numbers that must not wrap: the ParseInt grammar with a range. */
TEST(UTIL_Number, ParseIntInRangeRefusesWhatDoesNotFit) {
  // Both limits belong to the range, as 65535 and -16 show. UTIL_ERR_RANGE stands for a
  // well-formed number that does not fit, even one beyond 64 bits, and UTIL_ERR_GENERAL for text
  // without a number.
  struct CASE {
    const char* sText;
    int64_t     Min, Max;
    int         Result;
    int64_t     Value;  /* stored on success */
    size_t      Used;   /* characters the cursor moved */
  } aCase[] = {
    {" 2000 x", 1, 65535, 0, 2000, 5},
    {"0x4E20", 1, 65535, 0, 20000, 6},
    {"65535", 1, 65535, 0, 65535, 5},
    {"65536", 1, 65535, UTIL_ERR_RANGE, 0, 0},
    {"0", 1, 65535, UTIL_ERR_RANGE, 0, 0},
    {"-1", 1, 65535, UTIL_ERR_RANGE, 0, 0},
    {"4294987296", 1, 65535, UTIL_ERR_RANGE, 0, 0},  /* 2^32 + 20000: wraps to 20000 in UTIL_ParseInt */
    {"4294967295", 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 10},
    {"4294967296", 0, 0xFFFFFFFF, UTIL_ERR_RANGE, 0, 0},
    {"99999999999999999999999", 0, 0xFFFFFFFF, UTIL_ERR_RANGE, 0, 0},
    {"0x1ffffffffffffffff", INT64_MIN, INT64_MAX, UTIL_ERR_RANGE, 0, 0},
    {"-9223372036854775807", INT64_MIN, INT64_MAX, 0, -INT64_MAX, 20},
    {"-0x10", -16, 0, 0, -16, 5},
    {"", 0, 10, UTIL_ERR_GENERAL, 0, 0},
    {"  x", 0, 10, UTIL_ERR_GENERAL, 0, 0},
    {"0x", 0, 10, UTIL_ERR_GENERAL, 0, 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    const char* s = c.sText;
    int64_t     v = 0;
    EXPECT_EQ(c.Result, UTIL_ParseIntInRange(&s, c.Min, c.Max, &v));
    EXPECT_EQ(c.Value, v);
    EXPECT_EQ(c.Used, (size_t)(s - c.sText));
  }
  EXPECT_EQ(UTIL_ERR_GENERAL, UTIL_ParseIntInRange(nullptr, 0, 1, nullptr));
}

}  // namespace
