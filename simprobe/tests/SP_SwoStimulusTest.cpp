/* The probe's stimulus-port separation (SWO_ReadStimulus) over SWO frames
 * written by hand from the trace packet layout, the generator of volume,
 * the speed tolerance and the ITM of the virtual core. */
#include <cstring>

#include "SP_TestBench.h"

namespace {

struct SwoStimulus : public TargetBench {
  /* The target with its feed: the virtual core, so nothing but the feed writes SWO. */
  void StartFeed(const std::vector<std::string>& Feed, const std::string& sMore = std::string()) {
    std::string s = R"({"core": "virtual", "swo_feed": [)";
    for (size_t i = 0; i < Feed.size(); ++i) {
      s += (i > 0 ? ", \"" : "\"") + Feed[i] + "\"";
    }
    Start(s + "]" + sMore + "}");
  }
  static void StartCapture() {
    uint32_t aStart[3] = {12, 0, 4000000};
    ASSERT_EQ(TB_FN(SWO_Control)(0, aStart), 0);
  }
  /* Up to Max bytes of a port (one call). */
  static std::string Read(int32_t Port, uint32_t Max = 4096) {
    std::vector<uint8_t> v(Max);
    int n = TB_FN(SWO_ReadStimulus)(Port, v.data(), Max);
    EXPECT_GE(n, 0) << Port;
    return std::string(v.begin(), v.begin() + std::max(n, 0));
  }
  static std::string Raw() {
    std::vector<uint8_t> v(1 << 16);
    uint32_t n = (uint32_t)v.size();
    TB_FN(SWO_Read)(v.data(), 0, &n);
    return std::string(v.begin(), v.begin() + n);
  }
};

TEST_F(SwoStimulus, EachPacketKindGoesToItsPortOrIsSkipped) {
  struct CASE {
    const char* sWhat;
    std::vector<std::string> Feed;    /* one entry per read of port 0 */
    std::string Port0, Port3, Port31; /* what each port delivers; every other port stays empty */
  };
  const CASE aCase[] = {
      {"1-byte packets", {"01 48 01 69"}, "Hi", "", ""},
      {"2-byte packet of port 3", {"1a 0d 0a"}, "", "\r\n", ""},
      {"4-byte packet, little endian", {"03 41 42 43 44"}, "ABCD", "", ""},
      {"port 31", {"f9 5a fa 31 32"}, "", "", "Z12"},
      {"synchronisation packet", {"00 00 00 00 00 80 01 41"}, "A", "", ""},
      {"long synchronisation packet", {"00 00 00 00 00 00 00 00 80 01 42"}, "B", "", ""},
      {"zeros without 0x80, too few zeros", {"00 00 01 43 00 00 80 01 44"}, "CD", "", ""},
      {"overflow", {"70 01 45 70"}, "E", "", ""},
      {"local time stamps with continuation bytes", {"c0 05 d0 81 82 03 e0 81 02 f0 81 81 81 81 01 46"}, "F", "", ""},
      {"one-byte local time stamps", {"10 20 30 40 50 60 01 47"}, "G", "", ""},
      {"hardware source packets", {"05 41 0e 41 42 07 41 42 43 44 01 48"}, "H", "", ""},
      {"bytes that start no packet", {"80 94 08 01 49"}, "I", "", ""},
      {"a packet split across three entries", {"03 4a", "4b 4c", "4d 1a 0d 0a"}, "JKLM", "\r\n", ""},
      {"a synchronisation packet split", {"00 00 00", "00 00 80 01 4e"}, "N", "", ""},
      {"a time stamp split", {"c0 81", "01 01 4f"}, "O", "", ""},
      {"ports interleaved", {"01 61 19 78 02 62 63 1b 79 7a 31 32 01 64"}, "abcd", "xyz12", ""},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    StartFeed(c.Feed);
    StartCapture();
    std::string Port0;
    for (size_t i = 0; i < c.Feed.size(); ++i) {
      Port0 += Read(0);  /* each read appends the next entry first */
    }
    EXPECT_EQ(Port0, c.Port0);
    EXPECT_EQ(Read(3), c.Port3);
    EXPECT_EQ(Read(31), c.Port31);
    for (int32_t p = 1; p < 31; ++p) {
      if (p != 3) {
        EXPECT_EQ(Read(p), "") << "port " << p;
      }
    }
    TearDown();
  }
}

TEST_F(SwoStimulus, ReadsTakeBytesInOrderAndLeaveTheRawStream) {
  StartFeed({"01 41 03 42 43 44 45 19 7a"});
  EXPECT_EQ(Read(0), "");  /* capture has not started: the feed waits */
  StartCapture();
  EXPECT_EQ(Read(0, 3), "ABC");
  EXPECT_EQ(Read(0, 3), "DE");
  EXPECT_EQ(Read(0), "");
  EXPECT_EQ(Raw(), std::string("\x01\x41\x03\x42\x43\x44\x45\x19\x7a", 9));  /* SWO_Read sees what came */
  uint32_t n = 4;
  ASSERT_EQ(TB_FN(SWO_Control)(2, &n), 0);  /* dropping decoded bytes changes nothing delivered */
  EXPECT_EQ(Read(3), "z");
  EXPECT_EQ(TB_FN(SWO_ReadStimulus)(0, nullptr, 0), 0);
  EXPECT_EQ(TB_FN(SWO_ReadStimulus)(0, nullptr, 1), -1);
  uint8_t b = 0;
  EXPECT_EQ(TB_FN(SWO_ReadStimulus)(32, &b, 1), -1);
  EXPECT_EQ(TB_FN(SWO_ReadStimulus)(-1, &b, 1), -1);
  VEZOREVI_Close();
  m_Open = false;
  EXPECT_EQ(TB_FN(SWO_ReadStimulus)(0, &b, 1), -1);  /* no probe open, no connected target */
}

TEST_F(SwoStimulus, AProbeWithoutSWODeliversNothing) {
  m_sProbes = R"([{"emu_caps": 0}])";
  StartFeed({"01 41"});
  uint8_t b = 0;
  EXPECT_EQ(TB_FN(SWO_ReadStimulus)(0, &b, 1), -1);
}

TEST_F(SwoStimulus, APortKeepsItsNewestMebibyte) {
  /* Three reads append 3 x 419428 payload bytes of the generator: more than a port keeps. */
  StartFeed({}, R"(, "swo_generator": {"port": 5, "text": "0123456789abcdef!", "bytes_per_call": 1000000})");
  StartCapture();
  const std::string sText = "0123456789abcdef!";
  const size_t kPerCall = 419428, kKept = 1u << 20;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(TB_FN(SWO_ReadStimulus)(5, nullptr, 0), 0);
  }
  ASSERT_EQ(TB_FN(SWO_Control)(1, nullptr), 0);  /* capture stopped: the reads below add nothing */
  std::string Got = Read(5, 2 * kKept);
  ASSERT_EQ(Got.size(), kKept);
  size_t First = 3 * kPerCall - kKept;  /* position in the endless text of the oldest byte kept */
  std::string Want;
  for (size_t i = 0; i < kKept; ++i) {
    Want += sText[(First + i) % sText.size()];
  }
  EXPECT_TRUE(Got == Want) << "first bytes " << Got.substr(0, 20) << " want " << Want.substr(0, 20);
  EXPECT_EQ(Read(5), "");
}

TEST_F(SwoStimulus, TheGeneratorAppendsItsTextAsPacketsOfItsPort) {
  StartFeed({"01 41"}, R"(, "swo_generator": {"port": 2, "text": "abc", "bytes_per_call": 7})");
  StartCapture();
  EXPECT_EQ(Raw(), std::string("\x01\x41" "\x13" "abca" "\x12" "bc" "\x11" "a", 12));  /* feed, then 4 + 2 + 1 */
  EXPECT_EQ(Read(0), "A");  /* the next read appends 7 more */
  EXPECT_EQ(Read(2), "abcabcabcabcabcabcabc");  /* 3 x 7 bytes: the text without end */
}

TEST_F(SwoStimulus, TheGeneratorNeedsPortTextAndCount) {
  for (const char* s : {R"({"port": 32, "text": "a", "bytes_per_call": 1})", R"({"port": 0, "text": "", "bytes_per_call": 1})",
                        R"({"port": 0, "text": "a", "bytes_per_call": 0})", R"({"port": 0, "text": "a", "size": 1})"}) {
    std::string sErr = OpenError(std::string(R"({"targets": {"t": {"swo_generator": )") + s + "}}}");
    EXPECT_NE(sErr.find("swo_generator"), std::string::npos) << s << ": " << sErr;
  }
}

TEST_F(SwoStimulus, SpeedsKeptInKilohertzAreAccepted) {
  Start(R"({"core": "virtual"})");
  struct CASE { uint32_t Hz; int Want; };
  for (const CASE& c : {CASE{16667000u, 0}, CASE{16666166u, 0}, CASE{16600000u, -1}, CASE{16667167u, -1},
                        CASE{25000500u, 0}, CASE{50000000u, 0}, CASE{50000501u, -1}, CASE{0u, -1}}) {
    EXPECT_EQ(TB_FN(SWO_EnableTarget)(64000000u, c.Hz, 0, 1), c.Want) << c.Hz;
  }
}

TEST_F(SwoStimulus, TheLargestDividerEndsTheSpeedList) {
  m_sProbes = R"([{"swo_min_div": 2, "swo_max_div": 4}])";
  Start(R"({"core": "virtual"})");
  uint32_t a[30] = {};
  ASSERT_EQ(TB_FN(SWO_GetCompatibleSpeeds)(64000000u, 0, a, 30), 3);
  EXPECT_EQ(std::vector<uint32_t>(a, a + 4), (std::vector<uint32_t>{25000000u, 16666666u, 12500000u, 0}));
  EXPECT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 12500000u, 0, 1), 0);
  EXPECT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 10000000u, 0, 1), -1);  /* divider 5 */
  EXPECT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 50000000u, 0, 1), -1);  /* divider 1 */
}

TEST_F(SwoStimulus, TheVirtualCoreHasAnITMThatOnlyTheHostWrites) {
  Start(R"({"core": "virtual"})");
  ASSERT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 50000000u, 0, 0x9), 0);
  uint32_t v = 0;
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0000E00u, 4, &v), 0);
  EXPECT_EQ(v, 0x9u);  /* TER as enabled */
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0000E80u, 4, &v), 0);
  EXPECT_EQ(v & 1u, 1u);  /* ITMENA */
  ASSERT_EQ(VEZOREVI_WriteU8(0xE000000Cu, 'q'), 0);  /* port 3 */
  ASSERT_EQ(VEZOREVI_WriteU8(0xE0000004u, 'r'), 0);  /* port 1: not enabled */
  EXPECT_EQ(Raw(), "\x19q");
  EXPECT_EQ(Read(3), "q");
  ASSERT_EQ(TB_FN(SWO_DisableTarget)(0x8), 0);
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0000E00u, 4, &v), 0);
  EXPECT_EQ(v, 0x1u);
}

}  // namespace

/* The SWO firmware on the executing core: nothing until the host enables
 * the ports, then both texts, each on its own port. */
struct SwoFirmware : public SwoStimulus {
  /* The image in flash, the core out of reset with capture running. */
  void Boot(const char* sImage) {
    std::vector<uint8_t> Bin = ReadBinary(TargetFile(sImage));
    ASSERT_FALSE(Bin.empty()) << sImage;
    ASSERT_EQ(VEZOREVI_WriteMem(0, (uint32_t)Bin.size(), Bin.data()), 0);
    ASSERT_EQ(VEZOREVI_Reset(), 0);
    StartCapture();
    VEZOREVI_Go();
  }
  /* What the ports deliver within a number of reads (each runs a quantum). */
  static void ReadFor(int Reads, std::string* p0, std::string* p3) {
    for (int i = 0; i < Reads; ++i) {
      *p0 += Read(0);
      *p3 += Read(3);
    }
  }
};

TEST_F(SwoFirmware, WritesItsLinesOncePortsAreEnabled) {
  Start(R"({"core": "cortex-m", "initial_state": "halted"})");
  Boot("swo_fw.bin");
  std::string p0, p3;
  ReadFor(5, &p0, &p3);
  EXPECT_EQ(p0 + p3, "");  /* capture runs, but the ITM is not enabled yet */
  ASSERT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 50000000u, 0, 0xFFFFFFFFu), 0);
  ReadFor(40, &p0, &p3);
  EXPECT_EQ(p0.substr(0, 44), "port0 line 1\r\nport0 line 2\r\nport0 line 3\r\npo");
  EXPECT_EQ(p3.substr(0, 12), "p3:1\rp3:2\rp3");
  EXPECT_NE(p0.find("port0 line 10\r\n"), std::string::npos);
}

TEST_F(SwoFirmware, TheAttachVariantEnablesTheITMItself) {
  Start(R"({"core": "cortex-m", "initial_state": "halted"})");
  Boot("swo_fw_attach.bin");
  std::string p0, p3;
  ReadFor(40, &p0, &p3);
  uint32_t v = 0;
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0000E00u, 4, &v), 0);
  EXPECT_EQ(v, 0x9u);
  EXPECT_EQ(p0.substr(0, 14), "port0 line 1\r\n");
  EXPECT_EQ(p3.substr(0, 5), "p3:1\r");
}
