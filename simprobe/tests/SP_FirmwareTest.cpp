/* The raw firmware exchange: the firmware's answers to writes (version, set
 * speed, memory write and read in form 1, everything else ignored), reads
 * that take queued answers first and then zeros, results, the queue shared
 * by all threads, the trace members of a transfer, and entry 33's protocol
 * kind. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SP_TestLib.h"

namespace {

using namespace TestByteNames;  // B(...), U16(v), U32(v), F(n)

// Sends raw byte strings to the simulated probe and compares the bytes that come back. Writes can
// queue answers and reads drain that queue, so the tests depend on how many bytes each exchange
// takes: anything left over would come first in the next read. Further tests follow the same
// transfers into the trace file and the log callback. The first probe is adaptive with a limit of
// 12000 kHz for the speed test, and the second differs in its protocol kind.
const char kConfig[] = R"({
  "probes": [{"serial": 77, "firmware": "Zelvo FW under test", "adaptive": true, "max_speed_khz": 12000},
             {"serial": 78, "protocol_kind": 2}],
  "devices": [{"name": "RAM1M", "ram": ["0x20000000", "0x100000"],
               "banks": [{"name": "Flash", "base": 0, "regions": [[4, "0x1000", 0]]}]}]
})";

constexpr uint32_t kRAM = 0x20000000;
// The first address behind the RAM, which is also the address a failing access reports when it
// runs off the end.
constexpr uint32_t kRAMEnd = kRAM + 0x100000;

struct Firmware : public ::testing::Test {
  SimLib Lib{kConfig};
  void SetUp() override { ASSERT_EQ(nullptr, SIM_FN(Lib, Open)()); }
  /* One exchange: the write, then NumRead bytes read in the same call. */
  std::string Exchange(const std::string& sOut, uint32_t NumRead, int* pResult = nullptr) {
    // Prefilled with 0x5A rather than zero, so that a byte the library leaves untouched cannot
    // pass for one of the zeros a read must deliver.
    std::string sIn(NumRead, '\x5A');
    // A direction without data gets a null pointer along with its length of 0.
    int r = SIM_FN(Lib, CommunicateEx)(sOut.empty() ? nullptr : sOut.data(), (int32_t)sOut.size(),
                                       NumRead == 0 ? nullptr : &sIn[0], (int32_t)NumRead, 0);
    if (pResult != nullptr) {
      *pResult = r;
    }
    return sIn;
  }
  std::string Read(uint32_t n) { return Exchange("", n); }
};

// Status 1, optional zeros in place of data, the failing address and a word of ones. That makes 1
// + 4 + 4 = 9 bytes, or 25 with 16 zeros, matching the read lengths in the table.
std::string Failure(uint32_t Addr, uint32_t NumZeros = 0) { return B(1) + F(NumZeros, 0) + U32(Addr) + U32(0xFFFFFFFF); }

TEST(FirmwareClosed, WithoutAnOpenProbeEveryTransferFails) {
  SimLib Lib(kConfig);
  uint8_t ab[4] = {1, 0, 0, 0};
  EXPECT_EQ(-1, SIM_FN(Lib, Communicate)(ab, 1, ab, 4));
  EXPECT_EQ(-1, SIM_FN(Lib, CommunicateEx)(ab, 1, nullptr, 0, 0));
}

TEST_F(Firmware, AnswersOfTheFirmwareModel) {
  const std::string sData = "0123456789abcdefghij";
  struct CASE {
    const char* sWhat;
    std::string sWrite;
    uint32_t NumRead;
    std::string sExpected;
  };
  // The cases run in order on one probe: the read-back cases need the writes before them. Each
  // NumRead takes the complete answer, so nothing spills into the next case. The write at kRAMEnd
  // - 2 has two bytes that fit, and the failure names the first one that does not. A failed read
  // of 16 bytes still sends 16 zeros, while one of 100 bytes sends none.
  const CASE aCase[] = {
      {"version", B(1), 114, std::string("Zelvo FW under test") + F(114 - 19, 0)},
      {"write into RAM", B(244, 1) + U32(kRAM + 0x100) + U32(20) + sData, 1, B(0)},
      {"read it back", B(245, 1) + U32(kRAM + 0x100) + U32(20), 21, B(0) + sData},
      {"write into flash by the download rules", B(244, 1) + U32(0x10) + U32(4) + "\x11\x22\x33\x44", 1, B(0)},
      {"flash reads back", B(245, 1) + U32(0x10) + U32(6), 7, B(0) + "\x11\x22\x33\x44\xFF\xFF"},
      {"write to an unmapped address", B(244, 1) + U32(0x60000000) + U32(4) + "abcd", 9, Failure(0x60000000)},
      {"write that runs past RAM fails where RAM ends", B(244, 1) + U32(kRAMEnd - 2) + U32(4) + "abcd", 9,
       Failure(kRAMEnd)},
      {"write shorter than its length writes nothing", B(244, 1) + U32(kRAM) + U32(8) + "abc", 9, Failure(kRAM)},
      {"short read of up to 64 bytes: zeros in place of the data", B(245, 1) + U32(kRAMEnd - 4) + U32(16), 25,
       Failure(kRAMEnd, 16)},
      {"failed read of more than 64 bytes: no data", B(245, 1) + U32(0x60000000) + U32(100), 9, Failure(0x60000000)},
      {"read of more than the probe holds", B(245, 1) + U32(kRAM) + U32(0xFFFFFFFF), 9, Failure(kRAM)},
      {"other forms of 245 answer nothing", B(245, 0) + U32(kRAM) + U32(4), 4, F(4, 0)},
      {"a 245 head without its address answers nothing", B(245, 1), 2, F(2, 0)},
      {"other codes answer nothing", B(7), 8, F(8, 0)},
      {"nothing written: zeros", "", 3, F(3, 0)},
  };
  for (const CASE& c : aCase) {
    int r = 0;
    EXPECT_EQ(c.sExpected, Exchange(c.sWrite, c.NumRead, &r)) << c.sWhat;
    // When a call both writes and reads, the result is the number of bytes read, not written.
    EXPECT_EQ((int)c.NumRead, r) << c.sWhat;
  }
}

TEST_F(Firmware, ReadsTakeQueuedAnswersInOrderAcrossCalls) {
  int r = 0;
  // The write has 2 + 4 + 4 + 3 = 13 bytes. Its status byte stays queued because nothing is read
  // here.
  Exchange(B(244, 1) + U32(kRAM) + U32(3) + "xyz", 0, &r);
  EXPECT_EQ(13, r) << "a pure write returns the bytes written";
  Exchange(B(245, 1) + U32(kRAM) + U32(3), 0);
  // The queue now holds 0 from the write, then 0 x y z from the read. This read takes one status
  // byte from each answer, which shows that reads ignore the borders between answers.
  EXPECT_EQ(B(0, 0), Read(2));
  EXPECT_EQ("xy", Read(2));
  EXPECT_EQ(std::string("z") + F(3, 0), Read(4)) << "then zeros";
  uint8_t ab[2];
  EXPECT_EQ(0, SIM_FN(Lib, Communicate)(nullptr, 0, nullptr, 0)) << "nothing to do";
  EXPECT_EQ(2, SIM_FN(Lib, Communicate)(nullptr, 0, ab, 2));
  // A negative length is refused with -1, whereas two zero lengths are a valid call that returns
  // 0.
  EXPECT_EQ(-1, SIM_FN(Lib, Communicate)(ab, -1, nullptr, 0));
}

TEST_F(Firmware, SetSpeedActsAsTheSpeedFunction) {
  Exchange(B(5) + U16(1000), 0);
  EXPECT_EQ(1000, SIM_FN(Lib, GetSpeed)());
  Exchange(B(5) + U16(0xFFFF), 0);
  EXPECT_EQ(0xFFFF, SIM_FN(Lib, GetSpeed)()) << "the probe is adaptive";
  Exchange(B(5) + U16(60000), 0);
  EXPECT_EQ(12000, SIM_FN(Lib, GetSpeed)()) << "limited to the probe's maximum";
  // Only the low byte of 1000 (0x03E8) follows the code, so the command is incomplete and the
  // speed must stay as it was.
  Exchange(B(5, 0xE8), 0);
  EXPECT_EQ(12000, SIM_FN(Lib, GetSpeed)()) << "a write of two bytes is no set-speed";
  EXPECT_EQ(F(2, 0), Read(2)) << "nothing queued";
}

TEST_F(Firmware, TheQueueIsSharedByAllThreads) {
  Exchange(B(245, 1) + U32(kRAM) + U32(4), 0);
  std::string sOther;
  std::thread t([&] { sOther = Read(5); });
  // Joining before the comparison makes sOther safe to read here and ensures that the other thread
  // has drained the queue.
  t.join();
  EXPECT_EQ(B(0) + F(4, 0), sOther) << "another thread gets the answer";
}

TEST_F(Firmware, TraceLinesCarryTheThreadAndTheBytes) {
  std::vector<std::string> LogCom;
  // The callback has no context argument, so the lambda must not capture anything. A static
  // pointer gives it access to the local vector.
  static std::vector<std::string>* s_p;
  s_p = &LogCom;
  SIM_FN(Lib, EnableLogCom)([](const char* s) { s_p->push_back(s); });
  Exchange(B(1), 3);
  uint8_t abOut[3] = {5, 0xE8, 0x03};
  SIM_FN(Lib, Communicate)(abOut, 3, nullptr, 0);
  // Stops the callback before its target goes out of scope. This call is the last line of the
  // trace, which is why the two transfers are found at size - 3 and size - 2.
  SIM_FN(Lib, EnableLogCom)(nullptr);
  std::vector<std::string> v = Lib.Trace();
  ASSERT_GE(v.size(), 3u);
  const std::string sThread = "\"thread\":" + std::to_string((long long)gettid());
  const std::string sPidThread = "\"pid\":" + std::to_string((long long)getpid()) + "," + sThread;
  const std::string& sEx = v[v.size() - 3];
  EXPECT_NE(std::string::npos, sEx.find("\"fn\":\"VEZOREVI_CommunicateEx\"")) << sEx;
  // "5a656c" is "Zel", the first three bytes of the configured firmware text. Here the result 3
  // counts bytes read; in the next line it counts bytes written.
  EXPECT_NE(std::string::npos, sEx.find(",\"result\":3," + sPidThread + ",\"w\":\"01\",\"rd\":\"5a656c\"}")) << sEx;
  const std::string& sCom = v[v.size() - 2];
  EXPECT_NE(std::string::npos, sCom.find(",\"result\":3," + sPidThread + ",\"w\":\"05e803\",\"rd\":\"\"}")) << sCom;
  // The call that installs the callback is reported to it, but the one that removes it is not: one
  // line plus two transfers.
  ASSERT_EQ(3u, LogCom.size());  // the transfers and EnableLogCom itself
  for (const std::string& s : LogCom) {
    EXPECT_NE(std::string::npos, s.find(sThread)) << s;
    EXPECT_EQ(std::string::npos, s.find("\"w\":")) << "the log callback's copy stays short: " << s;
  }
}

TEST(FirmwareTrace, WithoutATraceFileNothingIsFormatted) {
  // The third argument turns the trace file off. The log callback must still receive its short
  // lines, without the transferred bytes.
  SimLib Lib(kConfig, nullptr, false);
  ASSERT_EQ(nullptr, SIM_FN(Lib, Open)());
  std::vector<std::string> LogCom;
  static std::vector<std::string>* s_p;
  s_p = &LogCom;
  SIM_FN(Lib, EnableLogCom)([](const char* s) { s_p->push_back(s); });
  uint8_t ab[1] = {1};
  EXPECT_EQ(1, SIM_FN(Lib, Communicate)(ab, 1, nullptr, 0));
  ASSERT_EQ(2u, LogCom.size());
  EXPECT_NE(std::string::npos, LogCom.back().find("\"fn\":\"VEZOREVI_Communicate\"")) << LogCom.back();
  EXPECT_EQ(std::string::npos, LogCom.back().find("\"w\":")) << LogCom.back();
  EXPECT_TRUE(Lib.Trace().empty());
}

TEST(FirmwareProbeInfo, ProtocolKindComesFromTheProbe) {
  SimLib Lib(kConfig);
  // The entry is fetched before a probe is open and used across close and reopen. It looks up the
  // current probe on each call, so the same pointer returns -1, then 2, then 1.
  auto Info = reinterpret_cast<ZELVO_ENTRY_PROBE_INFO*>(SIM_FN(Lib, GetpFunc)(33));
  ASSERT_NE(nullptr, Info);
  ZELVO_PROBE_INFO r;
  EXPECT_EQ(-1, Info(&r)) << "no probe open";
  // The probe is selected before Open. To change to the other one, the test closes first, selects
  // and opens again.
  ASSERT_EQ(0, SIM_FN(Lib, EMU_SelectByUSBSN)(78));
  ASSERT_EQ(nullptr, SIM_FN(Lib, Open)());
  ASSERT_EQ(0, Info(&r));
  EXPECT_EQ(2u, r.ProtocolKind);
  SIM_FN(Lib, Close)();
  ASSERT_EQ(0, SIM_FN(Lib, EMU_SelectByUSBSN)(77));
  ASSERT_EQ(nullptr, SIM_FN(Lib, Open)());
  ASSERT_EQ(0, Info(&r));
  EXPECT_EQ(1u, r.ProtocolKind) << "the default";
}

TEST(FirmwareProbeInfo, OtherProtocolKindsAreConfigurationErrors) {
  SimLib Lib(R"({"probes": [{"serial": 1, "protocol_kind": 3}]})");
  // The bad value surfaces as the error text of Open rather than when the configuration is handed
  // over.
  const char* s = SIM_FN(Lib, Open)();
  ASSERT_NE(nullptr, s);
  EXPECT_NE(std::string::npos, std::string(s).find("\"protocol_kind\" must be 1 or 2")) << s;
}

}  // namespace
