// CRC-32 and CRC-32C: check values, chaining, fills, all code paths against
// a bit-by-bit reference, independence of polynomials across threads, and
// agreement with python3's zlib.
#include "CRC.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the CRC functions against a slow model that shifts one bit at a time and so needs no
// tables. The model takes the polynomial in reflected form, works from the lowest bit up and
// inverts neither the start value nor the result, which is the convention the tests expect of the
// library. Known check values come first, then fills, lengths and offsets, changing polynomials
// and parallel threads. The last test runs the fdn tool on files and compares its output with
// python3 and with the model.
uint32_t Reference(const uint8_t* p, size_t n, uint32_t Crc, uint32_t Poly) {
  while (n-- != 0) {
    Crc ^= *p++;
    for (int k = 0; k < 8; k++) {
      Crc = (Crc >> 1) ^ ((Crc & 1u) ? Poly : 0u);
    }
  }
  return Crc;
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Each byte is the
// low 8 bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t Seed) {
  std::mt19937         Gen(Seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    b = (uint8_t)Gen();
  }
  return v;
}

TEST(CRC, CheckValuesAndChaining) {
  const char* s = "123456789";
  EXPECT_EQ(0x2DFD2D88u, CRC_Calc32(s, 9, 0));
  EXPECT_EQ(0x58E3FA20u, CRC_Calc32C(s, 9, 0));
  // The CRC of the first 4 bytes is the start value for the other 5. This works because neither
  // end is inverted; with an inverted result the caller would have to undo it between the pieces.
  EXPECT_EQ(CRC_Calc32(s, 9, 0), CRC_Calc32(s + 4, 5, CRC_Calc32(s, 4, 0)));
  EXPECT_EQ(CRC_Calc32C(s, 9, 0), CRC_Calc32C(s + 4, 5, CRC_Calc32C(s, 4, 0)));
  // No data leaves the start value as it is, and a null pointer is treated the same way even with
  // a length of 5.
  EXPECT_EQ(0x1234u, CRC_Calc32(s, 0, 0x1234u));
  EXPECT_EQ(0x1234u, CRC_Calc32(nullptr, 5, 0x1234u));
}

TEST(CRC, FillEqualsBuffer) {
  EXPECT_EQ(0xDEBB20E3u, CRC_CalcFill(0xFF, 4, 0, CRC_POLY_CRC32));
  const uint8_t ab[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0xDEBB20E3u, CRC_Calc32(ab, 4, 0));
  // The counts lie at and next to 8, 64 and 4096, where code working in blocks would change its
  // path, and go up to 70000. The start value 0x77 shows that the fill continues a running CRC.
  for (uint32_t Count : {0u, 1u, 7u, 8u, 63u, 64u, 100u, 4096u, 4097u, 70000u}) {
    std::vector<uint8_t> v(Count, 0xA5);
    EXPECT_EQ(Reference(v.data(), Count, 0x77u, CRC_POLY_CRC32C), CRC_CalcFill(0xA5, Count, 0x77u, CRC_POLY_CRC32C))
        << Count;
  }
}

TEST(CRC, EveryLengthAndAlignmentMatchesBitwise) {
  std::vector<uint8_t> v = RandomBytes(1200, 1);
  for (uint32_t Poly : {CRC_POLY_CRC32, CRC_POLY_CRC32C, 0xA001u /* CRC-16 */, 0xEB31D82Eu /* Koopman */}) {
    for (size_t Offset = 0; Offset < 3; Offset++) {
      // Steps by 1 up to length 300 and by 37 from there, so short tails are covered without a gap
      // while the bitwise reference stays affordable. The condition keeps offset plus length
      // within the 1200 bytes.
      for (size_t n = 0; n + Offset <= v.size(); n += (n < 300 ? 1 : 37)) {
        ASSERT_EQ(Reference(v.data() + Offset, n, 0xFFFFFFFFu, Poly),
                  CRC_Calc(v.data() + Offset, (uint32_t)n, 0xFFFFFFFFu, Poly))
            << std::hex << Poly << std::dec << " length " << n << " offset " << Offset;
      }
    }
  }
}

TEST(CRC, AlternatingPolynomials) {
  const char* s = "123456789";
  // Switching back and forth shows that tables built for one polynomial are not used for the
  // other.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(0x2DFD2D88u, CRC_Calc32(s, 9, 0));
    EXPECT_EQ(0x58E3FA20u, CRC_Calc32C(s, 9, 0));
  }
  // More polynomials than the table cache holds still give right results.
  std::vector<uint8_t> v = RandomBytes(300, 2);
  // Runs 20 polynomials, 0x80000001 to 0x80000027 in steps of 2.
  for (uint32_t Poly = 0x80000001u; Poly < 0x80000001u + 20 * 2; Poly += 2) {
    EXPECT_EQ(Reference(v.data(), v.size(), 0, Poly), CRC_Calc(v.data(), (uint32_t)v.size(), 0, Poly));
  }
}

TEST(CRC, ThreadsWithDifferentPolynomialsAgree) {
  std::vector<uint8_t> v = RandomBytes(1 << 20, 3);
  const uint32_t Want32  = Reference(v.data(), v.size(), 0, CRC_POLY_CRC32);
  const uint32_t Want32C = Reference(v.data(), v.size(), 0, CRC_POLY_CRC32C);
  std::vector<std::thread> aThread;
  // One counter per thread, so no two threads write the same element; they are read after the
  // joins.
  std::vector<int>         aBad(4, 0);
  for (int t = 0; t < 4; t++) {
    // t is captured by value because the loop goes on changing it while the threads run.
    aThread.emplace_back([&, t] {
      for (int i = 0; i < 8; i++) {
        // Small pieces too, so that both threads keep switching tables.
        uint32_t Crc = 0;
        // 1 MiB makes 16 pieces of 65536 bytes, each starting from the CRC of the one before. The
        // result must therefore equal the reference over the whole buffer.
        for (size_t Off = 0; Off < v.size(); Off += 65536) {
          Crc = (t & 1) ? CRC_Calc32C(&v[Off], 65536, Crc) : CRC_Calc32(&v[Off], 65536, Crc);
        }
        if (Crc != ((t & 1) ? Want32C : Want32)) {
          aBad[t]++;
        }
      }
    });
  }
  for (auto& th : aThread) {
    th.join();
  }
  for (int t = 0; t < 4; t++) {
    EXPECT_EQ(0, aBad[t]) << "thread " << t;
  }
}

std::string RunCommand(const std::string& Cmd) {
  std::string Out;
  TestRunCommand(Cmd, &Out);
  // Strips the line end, so that one line of output can be compared directly with a string.
  while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r')) {
    Out.pop_back();
  }
  return Out;
}

TEST(CRC, FdnMatchesPythonZlib) {
  const std::string Fdn = std::string(ZELVO_BIN_DIR) + "/fdn";
  ASSERT_EQ(0, access(Fdn.c_str(), X_OK)) << Fdn << " is not built";
  TestTempFolder    Tmp("crc_fdn_test_");
  const std::string Dir = Tmp.Dir();
  // All files first, then one python3 run over all of them.
  const size_t aSize[] = {0, 1, 9, 63, 64, 1000, 65536 + 3, 1048576 + 17};
  std::string  Paths;
  std::vector<std::vector<uint8_t>> aData;
  for (size_t Size : aSize) {
    aData.push_back(RandomBytes(Size, (uint32_t)Size + 5));
    const std::string Path = Tmp.Write("data_" + std::to_string(Size) + ".bin",
                                       std::string(aData.back().begin(), aData.back().end()));
    Paths += " '" + Path + "'";
  }
  // zlib inverts the CRC on entry and on return. Passing 0xFFFFFFFF makes its inner start value 0,
  // and the final XOR undoes the closing inversion, which gives the convention of CRC_Calc32 with
  // start 0.
  std::string Py = RunCommand("python3 -c \"import sys,zlib\n"
                              "for p in sys.argv[1:]: print('%08X' % (zlib.crc32(open(p,'rb').read(), 0xFFFFFFFF) ^ 0xFFFFFFFF))\"" +
                              Paths);
  // Each file gives 8 hex digits and a newline; the last newline is stripped, so 8 files give 8 *
  // 9 - 1 = 71 characters. The substr below relies on this spacing: file 2 starts at 18.
  ASSERT_EQ(sizeof(aSize) / sizeof(aSize[0]) * 9 - 1, Py.size()) << "python3 gave: " << Py;
  for (size_t i = 0; i < sizeof(aSize) / sizeof(aSize[0]); i++) {
    const std::string Path = Dir + "/data_" + std::to_string(aSize[i]) + ".bin";
    EXPECT_EQ(Py.substr(i * 9, 8), RunCommand("'" + Fdn + "' crc32 '" + Path + "'")) << aSize[i];
    char acWant[16];
    // Python's zlib module has no CRC-32C, so the expected text comes from the reference.
    snprintf(acWant, sizeof(acWant), "%08X", Reference(aData[i].data(), aSize[i], 0, CRC_POLY_CRC32C));
    EXPECT_EQ(acWant, RunCommand("'" + Fdn + "' crc32c '" + Path + "'")) << aSize[i];
  }
  // A file that cannot be opened has to show in the exit status; the error text is discarded.
  EXPECT_NE(0, system(("'" + Fdn + "' crc32 '" + Dir + "/missing.bin' 2>/dev/null").c_str()));
  EXPECT_TRUE(Tmp.Remove());
}

}  // namespace
