/* The decoder of compressed loader images: hand-made streams for each token
 * and each refusal, and the library's packer as the encoder of random and
 * repetitive data. */
#include <gtest/gtest.h>

#include <random>

#include "FLASH_TestSupport.h"
#include "RAMCODE_DECOMPRESS.h"

using namespace flashtest;

namespace {

/* Writes a stream bit by bit, least significant bit first. */
class Bits {
 public:
  explicit Bits(uint32_t W) { Put(W, 3); }
  Bits& Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i, ++m_n) {
      if (m_n % 8 == 0) {
        m_v.push_back(0);
      }
      m_v.back() |= (uint8_t)(((v >> i) & 1u) << (m_n % 8));
    }
    return *this;
  }
  Bits& Literal(uint8_t b) { return Put(0, 1).Put(b, 8); }
  Bits& Len3() { return Put(1, 1).Put(0, 1).Put(1, 1); }              /* 1 0 1 */
  Bits& Dist1(uint32_t X, uint32_t W) { return Put(1, 3).Put(X, (int)W + 2); }
  Bits& End() {                                                       /* length 259 */
    Put(1, 1).Put(1, 1).Put(0, 1);
    for (int k = 0; k < 6; ++k) {
      Put(1, 1).Put(0, 1);
    }
    return Put(1, 1);
  }
  const Bytes& Data() const { return m_v; }

 private:
  Bytes m_v;
  int m_n = 0;
};

int Decode(const Bytes& In, Bytes* pOut, uint32_t Room) {
  pOut->assign(Room, 0xEE);
  return RAMCODE_Decompress(In.data(), (uint32_t)In.size(), pOut->data(), Room);
}

TEST(RamcodeDecompress, HandMadeStreams) {
  struct Case {
    const char* sWhat;
    Bytes       In;
    uint32_t    Room;
    int         Result;
    Bytes       Out;  /* the first bytes written */
  } const aCase[] = {
      {"a single 0x00 writes one zero byte, then ends inside a token", {0x00}, 4, RAMCODE_ERR_TRUNCATED, {0x00}},
      {"a single 0x00 without room", {0x00}, 0, RAMCODE_ERR_NO_ROOM, {}},
      {"empty", {}, 4, RAMCODE_ERR_TRUNCATED, {}},
      {"window parameter 7", {0x07}, 4, RAMCODE_ERR_WINDOW, {}},
      {"literal and a match of 3 at distance 1", Bits(0).Literal(0x5A).Len3().Dist1(0, 0).End().Data(), 8, 4,
       {0x5A, 0x5A, 0x5A, 0x5A}},
      {"the same with W = 6", Bits(6).Literal(0x5A).Len3().Dist1(0, 6).End().Data(), 8, 4, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"just the end mark", Bits(3).End().Data(), 0, 0, {}},
      {"a match before any output", Bits(0).Len3().Dist1(0, 0).End().Data(), 8, RAMCODE_ERR_DISTANCE, {}},
      {"a match reaching before the start", Bits(0).Literal(1).Len3().Dist1(1, 0).End().Data(), 8,
       RAMCODE_ERR_DISTANCE, {1}},
      {"distance code 0 before the first match", Bits(0).Literal(1).Len3().Put(0, 3).End().Data(), 8,
       RAMCODE_ERR_NO_PREV_DIST, {1}},
      {"distance code 0 repeats the previous distance",
       Bits(0).Literal(1).Literal(2).Len3().Dist1(1, 0).Len3().Put(0, 3).End().Data(), 16, 8,
       {1, 2, 1, 2, 1, 2, 1, 2}},
      {"a match without room", Bits(0).Literal(9).Len3().Dist1(0, 0).End().Data(), 3, RAMCODE_ERR_NO_ROOM, {9}},
      {"no end mark", Bits(0).Literal(7).Literal(8).Data(), 8, RAMCODE_ERR_TRUNCATED, {7, 8}},
  };
  for (const Case& c : aCase) {
    Bytes Out;
    EXPECT_EQ(Decode(c.In, &Out, c.Room), c.Result) << c.sWhat;
    ASSERT_GE(Out.size(), c.Out.size()) << c.sWhat;
    EXPECT_EQ(Bytes(Out.begin(), Out.begin() + c.Out.size()), c.Out) << c.sWhat;
  }
  EXPECT_EQ(RAMCODE_Decompress(nullptr, 4, nullptr, 0), RAMCODE_ERR_TRUNCATED);
}

TEST(RamcodeDecompress, EveryLengthCode) {
  /* Lengths 2..258 as the packer codes them, each copying from distance 1. */
  for (uint32_t Len = 2; Len <= 258; ++Len) {
    Bits b(2);
    b.Literal(0x33);
    if (Len < 4) {
      b.Put(1, 1).Put(0, 1).Put(Len - 2, 1);
    } else if (Len < 6) {
      b.Put(1, 1).Put(1, 1).Put(1, 1).Put(Len - 4, 1);
    } else {
      b.Put(1, 1).Put(1, 1).Put(0, 1);
      uint32_t n = Len - 4, k = 0;
      while ((n >> (k + 1)) != 0) {
        ++k;
      }
      for (uint32_t i = 0; i < k; ++i) {
        b.Put((n >> i) & 1u, 1);
        if (i < 6) {
          b.Put(i == k - 1 ? 1 : 0, 1);
        }
      }
    }
    b.Dist1(0, 2).End();
    Bytes Out;
    ASSERT_EQ(Decode(b.Data(), &Out, 300), (int)Len + 1) << Len;
    EXPECT_EQ(Out[Len], 0x33) << Len;
  }
}

TEST(RamcodeDecompress, PackerStreamsRoundTrip) {
  TempDir Tmp;
  std::mt19937 Rng(20);
  struct Case {
    size_t Size;
    int    Kind;  /* 0 random, 1 repetitive, 2 zeros */
  } const aCase[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {257, 1}, {4096, 0}, {20000, 1}, {65536, 0}, {65536, 1},
                     {65536, 2}};
  for (const Case& c : aCase) {
    Bytes In(c.Size);
    for (size_t i = 0; i < c.Size; ++i) {
      In[i] = c.Kind == 0 ? (uint8_t)Rng() : c.Kind == 1 ? (uint8_t)("flash loader "[i % 13] + (i / 997) % 3) : 0;
    }
    WriteBytes(Tmp.Path("in.bin"), In);
    for (const char* sOpt : {"", "--literal", "--window 0"}) {
      std::string sLog;
      ASSERT_EQ(RunCommand("'" + Packer() + "' --stream " + sOpt + " '" + Tmp.Path("in.bin") + "' '" +
                           Tmp.Path("out.bin") + "'", &sLog), 0) << sLog;
      Bytes Stream = ReadBytes(Tmp.Path("out.bin"));
      Bytes Out;
      ASSERT_EQ(Decode(Stream, &Out, (uint32_t)c.Size), (int)c.Size) << c.Size << " " << sOpt;
      EXPECT_TRUE(Out == In) << c.Size << " " << sOpt;
      if (c.Size > 0) {
        EXPECT_EQ(Decode(Stream, &Out, (uint32_t)c.Size - 1), RAMCODE_ERR_NO_ROOM) << c.Size << " " << sOpt;
      }
      if (c.Kind != 0 && c.Size > 1000 && *sOpt == 0) {
        EXPECT_LT(Stream.size(), c.Size / 4) << c.Size;  /* matches were found */
      }
    }
  }
}

TEST(RamcodeDecompress, EveryCutOfAStreamFails) {
  TempDir Tmp;
  Bytes In(3000);
  for (size_t i = 0; i < In.size(); ++i) {
    In[i] = (uint8_t)(i % 251 < 120 ? i % 7 : i * 31);
  }
  WriteBytes(Tmp.Path("in.bin"), In);
  ASSERT_EQ(RunCommand("'" + Packer() + "' --stream '" + Tmp.Path("in.bin") + "' '" + Tmp.Path("out.bin") + "'"), 0);
  Bytes Stream = ReadBytes(Tmp.Path("out.bin"));
  for (size_t n = 0; n < Stream.size(); ++n) {
    Bytes Cut(Stream.begin(), Stream.begin() + n), Out;
    EXPECT_LT(Decode(Cut, &Out, (uint32_t)In.size()), 0) << n;
  }
}

}  // namespace
