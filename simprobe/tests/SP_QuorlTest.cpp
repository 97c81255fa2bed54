/* Quorl channels, host side: the search for a control block that the
 * target writes at run time (and forgets at a reset), the channel
 * descriptors, reads that drain a producer's records, writes into a down
 * ring, and blocks or calls that must be refused. */
#include <cmath>

#include "SP_SamplerLib.h"

namespace {

/* A producer of "Vistrel_t4f4u2" records (10 bytes) every millisecond,
 * whose block appears 5 ms after the core starts. */
std::string Producer(const std::string& sExtra = "", uint32_t PeriodUs = 1000) {
  // sExtra follows "start_us" and must be empty or start with a comma. The clock setting of 10000
  // µs per read makes ten records of the default period due between two reads.
  return R"({"core": "virtual", "sampling": {"advance_per_read_us": 10000}, "activities": [
      {"kind": "quorl_producer", "ram": ["0x20001000", 2048], "channel": "Vistrel_t4f4u2", "buffer_size": 1024,
       "period_us": )" + std::to_string(PeriodUs) + R"(, "start_us": 5000)" + sExtra + R"(,
       "values": [{"kind": "sine", "offset": 0, "amplitude": 10, "cycle_us": 8000},
                  {"kind": "counter", "start": 7, "step": 2}]}]})";
}
constexpr uint32_t kBlock = 0x20001000u;
// The block starts with a 16-byte id and two 4-byte counts, so the first up record lies at offset
// 24. In it the write offset is at 12 and the read offset at 16.
constexpr uint32_t kUpRec = kBlock + 24;

/* Checks that Bytes are whole records 0, 1, ... of the producer above. */
void ExpectRecords(const std::vector<uint8_t>& Bytes, uint32_t PeriodUs) {
  // A partial record at the end fails here, so callers whose bytes may stop inside a record cut
  // the tail off first.
  ASSERT_EQ(Bytes.size() % 10, 0u);
  for (size_t j = 0; j < Bytes.size() / 10; ++j) {
    uint32_t dt = (uint32_t)j * PeriodUs;
    EXPECT_EQ(SL_Get<uint32_t>(Bytes, 10 * j), dt) << j;
    // Computed in double and rounded to float once, because the bytes are compared exactly. Record
    // 3 at 1000 µs has dt = 3000, a sine of 10 * sin(3π/4), about 7.07, and a counter of 7 + 2 * 3
    // = 13.
    float f = (float)(0 + 10 * std::sin(2.0 * M_PI * (double)dt / (double)8000));
    EXPECT_EQ(std::memcmp(Bytes.data() + 10 * j + 4, &f, 4), 0) << j;
    EXPECT_EQ(SL_Get<uint16_t>(Bytes, 10 * j + 8), (uint16_t)(7 + 2 * j)) << j;
  }
}

/* Polls the up-channel count until the block is there (at most n calls);
 * every answer before is -2, and the clock has passed At when it comes. */
void AwaitBlock(SamplerLib& L, uint64_t At, int n = 200) {
  // The clock is checked on both sides: while the answer is -2 it may not have passed At, and once
  // the block is seen it must have. A block found too early or too late fails either way.
  for (int i = 0; i < n; ++i) {
    int r = L.NumChannels(0);
    if (r != -2) {
      EXPECT_EQ(r, 1);
      EXPECT_GT(L.ClockUs(), At);
      return;
    }
    ASSERT_LE(L.ClockUs(), At) << "the block is there, the probe still answers -2";
  }
  FAIL() << "no block after " << n << " calls";
}

TEST(Quorl, TheProducersBlockAppearsAndItsRecordsDrainFromTheRing) {
  SamplerLib L(Producer());
  uint32_t Up = 0;
  // Up is 0 here as a direction, not as an index: command 3 reads the direction through the
  // pointer and returns the count.
  EXPECT_EQ(L.Control(3, &Up), -1) << "not started";
  ASSERT_EQ(L.Control(0, nullptr), 0);
  AwaitBlock(L, 5000);
  uint32_t Down = 1;
  EXPECT_EQ(L.Control(3, &Down), 0);
  ZELVO_QUORL_CHANNEL_DESC d = {0, 0, "", 0, 0};
  ASSERT_EQ(L.Control(2, &d), 0);
  EXPECT_STREQ(d.acName, "Vistrel_t4f4u2");
  EXPECT_EQ(d.SizeOfBuffer, 1024u);
  EXPECT_EQ(d.Flags, 0u);
  std::vector<std::string> Tr = L.TraceWith("\"fn\":\"ZELVO_QUORLTERMINAL_Control\"");
  EXPECT_NE(Tr.back().find(",\"cmd\":2,\"channel\":{\"index\":0,\"direction\":0,\"name\":\"Vistrel_t4f4u2\","
                           "\"size\":1024,\"flags\":0}"), std::string::npos) << Tr.back();
  // The one up channel has index 0, so index 1 is the first that does not exist.
  d.BufferIndex = 1;
  EXPECT_EQ(L.Control(2, &d), -1);
  d = {0, 1, "", 0, 0};
  EXPECT_EQ(L.Control(2, &d), -1) << "no down channel";
  std::vector<uint8_t> All;
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> v = L.ReadBytes(0, 4096);
    EXPECT_GE(v.size(), 90u) << "ten records per read of 10 ms";
    All.insert(All.end(), v.begin(), v.end());
    uint32_t Wr = L.U32(kUpRec + 12), Rd = L.U32(kUpRec + 16);
    EXPECT_EQ(Rd, Wr) << "drained: the read offset in target memory follows";
    // The read offset starts at 0 and moves by the bytes taken, so it equals the total modulo the
    // ring size: after 400 bytes it is 400, after 1030 it would be 6.
    EXPECT_EQ(Rd, All.size() % 1024);
  }
  ExpectRecords(All, 1000);
}

TEST(Quorl, ChunksOfTheStreamEndInsideRecords) {
  // The period equals the 10 ms that the clock advances per read, so each read finds one new
  // chunk: two whole records and 3 bytes of the next.
  SamplerLib L(Producer(R"(, "chunk_bytes": 23)", 10000));
  ASSERT_EQ(L.Control(0, nullptr), 0);
  AwaitBlock(L, 5000);
  std::vector<uint8_t> All = L.ReadBytes(0, 4096);  /* what the period of the block's start published */
  for (int i = 0; i < 6; ++i) {
    std::vector<uint8_t> v = L.ReadBytes(0, 4096);
    EXPECT_EQ(v.size(), 23u) << i;
    All.insert(All.end(), v.begin(), v.end());
  }
  // Cuts the unfinished record at the end. The six chunks alone make 138 bytes, of which 130 would
  // be kept.
  All.resize(All.size() - All.size() % 10);
  ExpectRecords(All, 10000);
}

TEST(Quorl, SearchRangesThatMissTheBlockKeepItHidden) {
  // Both spellings must be accepted: pairs with or without a comma between them, addresses with or
  // without 0x, sizes in decimal or hex.
  const char* const asRanges[] = {"SetQuorlSearchRanges 0x20008000 0x1000, 0x2000C000 256",
                                  "SetQuorlSearchRanges 20008000 4096 0x2000C000 0x100"};
  for (const char* sRanges : asRanges) {
    SamplerLib L(Producer());
    char ac[64];
    ASSERT_EQ(SIM_FN(L.Lib, ExecCommand)(sRanges, ac, sizeof(ac)), 0) << ac;
    ASSERT_EQ(L.Control(0, nullptr), 0);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(L.NumChannels(0), -2) << sRanges;
    }
    // The target writes its block at 5000 µs, so by now it exists and the -2 answers come from the
    // ranges, not from asking too early.
    EXPECT_GT(L.ClockUs(), 10000u);
  }
  SamplerLib L(Producer());  /* blanks alone, and the block's range among them */
  // The second range runs from 0x20000800 to 0x200017FF and so contains the block at 0x20001000.
  // The command also works without an answer buffer.
  ASSERT_EQ(SIM_FN(L.Lib, ExecCommand)("SetQuorlSearchRanges 0x20008000 0x1000 0x20000800 0x1000", nullptr, 0), 0);
  ASSERT_EQ(L.Control(0, nullptr), 0);
  AwaitBlock(L, 5000);
}

TEST(Quorl, AResetForgetsTheBlockUntilTheTargetWritesItAgain) {
  SamplerLib L(Producer());
  ASSERT_EQ(L.Control(0, nullptr), 0);
  AwaitBlock(L, 5000);
  ASSERT_EQ(SIM_FN(L.Lib, Reset)(), 0);
  // The core stands still until Go, so no number of polls may bring the block back; an answer of 1
  // would come from a block remembered from before the reset.
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(L.NumChannels(0), -2) << "halted after the reset: no block";
  }
  SIM_FN(L.Lib, Go)();
  // The clock is not back at 0 after the reset, so the 5 ms until the block appears are counted
  // from here.
  uint64_t Go = L.ClockUs();
  AwaitBlock(L, Go + 5000);
  EXPECT_EQ(L.NumChannels(0), 1);
  /* a block the host finds at its address alone, then read past */
  std::vector<uint8_t> v = L.ReadBytes(0, 4096);
  v.resize(v.size() - v.size() % 10);
  ExpectRecords(v, 1000);  /* records from 0 again: the firmware started anew */
}

/* A control block the test writes as the target would: one up and one
 * down channel of 64 bytes each, names "Up" and "Down". */
struct HAND_BLOCK {
  // The image has 72 bytes: the head of 24, the up record at 24 and the down record at 48. Names
  // and ring buffers lie outside it, at the fixed addresses below and in the constructor.
  static constexpr uint32_t kAt = 0x20002000u;
  static constexpr uint32_t kUp = kAt + 24, kDown = kAt + 48;
  static constexpr uint32_t kUpBuf = 0x20002200u, kDownBuf = 0x20002300u;
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(72, 0);
  HAND_BLOCK() {
    // Copies 7 characters; the rest of the 16-byte id stays zero from the vector's initial value.
    std::memcpy(Bytes.data(), "QuorlCB", 7);
    Set(16, 1);
    Set(20, 1);
    // The words of a record are name address, buffer address, size, write offset and read offset,
    // followed by one more that stays 0 here. Equal offsets mean an empty ring.
    uint32_t aUp[6] = {0x20002100u, kUpBuf, 64, 0, 0, 0}, aDown[6] = {0x20002104u, kDownBuf, 64, 0, 0, 0};
    std::memcpy(Bytes.data() + 24, aUp, 24);
    std::memcpy(Bytes.data() + 48, aDown, 24);
  }
  // Changes only the image in this object, so it has to be called before Install to reach the
  // target.
  void Set(size_t Off, uint32_t v) { std::memcpy(Bytes.data() + Off, &v, 4); }
  void Install(const SamplerLib& L, uint32_t At = kAt) const {
    // The second name starts 4 bytes in, at 0x20002104, where the down record points. The 10 bytes
    // include the literal's own closing zero.
    L.Poke(0x20002100u, "Up\0\0Down\0", 10);
    L.Poke(At, Bytes.data(), std::min<uint32_t>((uint32_t)Bytes.size(), SL_RAM + 0x10000u - At));  /* what RAM holds */
  }
};

// No activity runs on this target, so memory changes only through the test and the host calls. The
// caller owns the returned object.
SamplerLib* HandLib() { return new SamplerLib(R"({"core": "virtual", "sampling": {"advance_per_read_us": 100}})"); }

TEST(Quorl, ADownRingTakesWhatFitsAndNeverWaits) {
  std::unique_ptr<SamplerLib> L(HandLib());
  HAND_BLOCK B;
  B.Install(*L);
  uint32_t At = HAND_BLOCK::kAt;
  // Passing an address names the place of the block, where a null pointer leaves it to the search.
  ASSERT_EQ(L->Control(0, &At), 0);
  uint32_t Dir = 1;
  ASSERT_EQ(L->Control(3, &Dir), 1);
  uint8_t ab[100];
  // Each byte holds its own index, so a value found in the ring tells which byte of the input it
  // was.
  for (int i = 0; i < 100; ++i) {
    ab[i] = (uint8_t)i;
  }
  EXPECT_EQ(L->Write(0, ab, 100), 63) << "one byte stays free";
  EXPECT_EQ(L->U32(HAND_BLOCK::kDown + 12), 63u);
  EXPECT_EQ(L->Write(0, ab, 10), 0) << "full until the target reads";
  // With the write offset at 63 and the read offset at 40, 40 bytes are free after the one kept
  // back. The next 37 fit and move the write offset to 100 - 64 = 36.
  L->PokeU32(HAND_BLOCK::kDown + 16, 40);  /* the target took 40 bytes */
  EXPECT_EQ(L->Write(0, ab + 63, 37), 37);
  EXPECT_EQ(L->U32(HAND_BLOCK::kDown + 12), (63u + 37u) % 64u) << "wrapped";
  std::vector<uint8_t> Ring = L->Mem(HAND_BLOCK::kDownBuf, 64);
  for (uint32_t i = 63; i < 100; ++i) {
    ASSERT_EQ(Ring[i % 64], (uint8_t)i) << i;
  }
  std::vector<std::string> Tr = L->TraceWith("\"fn\":\"ZELVO_QUORLTERMINAL_Write\"");
  ASSERT_EQ(Tr.size(), 3u);
  std::string sHex;
  for (int i = 63; i < 100; ++i) {
    char ac[4];
    std::snprintf(ac, sizeof(ac), "%02x", i);
    sHex += ac;
  }
  EXPECT_NE(Tr[2].find(",\"data\":\"" + sHex + "\""), std::string::npos) << Tr[2];
  // The refused write is traced as well, with no data: the trace shows the bytes taken, not the
  // bytes offered.
  EXPECT_NE(Tr[1].find(",\"data\":\"\""), std::string::npos) << Tr[1];
  /* the up ring read across its end, offsets in target memory */
  L->Poke(HAND_BLOCK::kUpBuf + 60, "abcd", 4);
  L->Poke(HAND_BLOCK::kUpBuf, "ef", 2);
  // From offset 60 to 2 the ring holds 4 bytes before its end and 2 from its start, which one read
  // must join.
  L->PokeU32(HAND_BLOCK::kUp + 16, 60);
  L->PokeU32(HAND_BLOCK::kUp + 12, 2);
  std::vector<uint8_t> v = L->ReadBytes(0, 64);
  EXPECT_EQ(std::string(v.begin(), v.end()), "abcdef");
  EXPECT_EQ(L->U32(HAND_BLOCK::kUp + 16), 2u);
  EXPECT_EQ(L->ReadBytes(0, 64).size(), 0u) << "empty";
  /* offsets the target corrupted: that channel is refused */
  L->PokeU32(HAND_BLOCK::kDown + 12, 64);
  EXPECT_EQ(L->Write(0, ab, 1), -1);
  L->PokeU32(HAND_BLOCK::kUp + 16, 1000);
  EXPECT_EQ(L->Read(0, ab, 1), -1);
}

TEST(Quorl, ABlockThatBreaksARuleIsNotThere) {
  struct CASE {
    const char* sWhat;
    size_t Off;      /* the field changed */
    uint32_t Value;
    uint32_t At;     /* where the block lies */
  } aCase[] = {
      {"a whole block (control case)", 0, 0x726F7551u, HAND_BLOCK::kAt},
      {"an id written half-way", 4, 0x00000000u, HAND_BLOCK::kAt},
      {"1000 up channels", 16, 1000, HAND_BLOCK::kAt},
      {"257 down channels", 20, 257, HAND_BLOCK::kAt},
      {"a negative count", 16, 0xFFFFFFFFu, HAND_BLOCK::kAt},
      {"a name outside RAM", 24, 0x00001000u, HAND_BLOCK::kAt},
      {"an unmapped name", 48, 0x60000000u, HAND_BLOCK::kAt},
      {"a name without its end", 48, 0x20002400u, HAND_BLOCK::kAt},
      {"a buffer in flash", 28, 0x00002000u, HAND_BLOCK::kAt},
      {"a buffer across the end of RAM", 52, 0x2000FFF0u, HAND_BLOCK::kAt},
      {"a size beyond RAM", 32, 0xFFFFFFFFu, HAND_BLOCK::kAt},
      {"a block off its 4-byte grid", 0, 0x726F7551u, HAND_BLOCK::kAt + 2},
      {"channels across the end of RAM", 0, 0x726F7551u, 0x2000FFD0u},
  };
  std::unique_ptr<SamplerLib> L(HandLib());
  // Gives the case "a name without its end" its text: forty characters with no zero among them.
  L->Poke(0x20002400u, std::string(40, 'x').c_str(), 40);
  for (const CASE& c : aCase) {
    std::vector<uint8_t> Zeros(72, 0);  /* the block before stays no block */
    // Clears each of the three places where a case can put its block. Otherwise the search could
    // find the whole block of the control case again and hide a failure.
    L->Poke(HAND_BLOCK::kAt, Zeros.data(), 72);
    L->Poke(HAND_BLOCK::kAt + 2, Zeros.data(), 72);
    L->Poke(0x2000FFD0u, Zeros.data(), 48);
    HAND_BLOCK B;
    B.Set(c.Off, c.Value);
    B.Install(*L, c.At);
    ASSERT_EQ(L->Control(0, nullptr), 0);
    // Offset 0 alone does not mark the control case: the last two cases share it, but break a rule
    // by where they lie.
    bool Whole = c.Off == 0 && c.At == HAND_BLOCK::kAt;
    EXPECT_EQ(L->NumChannels(0), Whole ? 1 : -2) << c.sWhat;
    uint32_t At = c.At;
    // Asked again with the address given: naming the place must not bypass the rules that the
    // search applies.
    ASSERT_EQ(L->Control(0, &At), 0);
    EXPECT_EQ(L->NumChannels(0), Whole ? 1 : -2) << c.sWhat << " at its address";
  }
}

TEST(Quorl, BadCallsAreRefusedAndNothingIsWrittenOutside) {
  std::unique_ptr<SamplerLib> L(HandLib());
  HAND_BLOCK B;
  B.Install(*L);
  uint8_t ab[80] = {};
  EXPECT_EQ(L->Read(0, ab, 10), -1) << "stopped";
  EXPECT_EQ(L->Write(0, ab, 10), -1) << "stopped";
  ZELVO_QUORL_CHANNEL_DESC d = {0, 0, "", 0, 0};
  EXPECT_EQ(L->Control(2, &d), -1) << "stopped";
  ASSERT_EQ(L->Control(0, nullptr), 0);
  ASSERT_EQ(L->NumChannels(0), 1);
  uint32_t Dir = 2;
  struct CASE {
    const char* sWhat;
    // Result is filled while the array is built, in the order of the list, so all the calls are
    // done before the loop compares them. The last one leaves 63 bytes in the down ring.
    int Result, Expected;
  } aCase[] = {
      {"unknown command", L->Control(7, &Dir), -1},
      {"command 0xFFFFFFFF", L->Control(0xFFFFFFFFu, nullptr), -1},
      {"count without a direction", L->Control(3, nullptr), -1},
      {"count of direction 2", L->Control(3, &Dir), -1},
      {"descriptor without a record", L->Control(2, nullptr), -1},
      {"descriptor of index 2^31 - 1", (d = {0x7FFFFFFF, 0, "", 0, 0}, L->Control(2, &d)), -1},
      {"descriptor of index -2^31", (d = {INT32_MIN, 0, "", 0, 0}, L->Control(2, &d)), -1},
      {"read of channel 2^31", L->Read(0x80000000u, ab, 10), -1},
      {"read into null", L->Read(0, nullptr, 10), -1},
      {"read of 0 bytes", L->Read(0, ab, 0), 0},
      {"read of 0xFFFFFFFF bytes, ring empty", L->Read(0, ab, 0xFFFFFFFFu), 0},
      {"write to channel 2^31", L->Write(0x80000000u, ab, 10), -1},
      {"write from null", L->Write(0, nullptr, 10), -1},
      {"write of 0 bytes", L->Write(0, ab, 0), 0},
      {"write of 0xFFFFFFFF bytes: what fits", L->Write(0, ab, 0xFFFFFFFFu), 63},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(c.Result, c.Expected) << c.sWhat;
  }
  /* a ring of 63 bytes into a buffer offered as 0xFFFFFFFF: what the ring holds */
  L->PokeU32(HAND_BLOCK::kUp + 12, 63);
  uint8_t abBig[80];
  std::memset(abBig, 0xEE, sizeof(abBig));
  EXPECT_EQ(L->Read(0, abBig, 0xFFFFFFFFu), 63);
  // The byte behind the 63 copied still has its fill value, so the read stopped at what the ring
  // held and not at the size offered.
  EXPECT_EQ(abBig[63], 0xEE);
  EXPECT_EQ(L->Mem(0x20002100u, 10), std::vector<uint8_t>({'U', 'p', 0, 0, 'D', 'o', 'w', 'n', 0, 0}));
  ASSERT_EQ(L->Control(1, nullptr), 0);
  EXPECT_EQ(L->Read(0, ab, 10), -1) << "stopped again";
  // A stopped terminal answers -1, which differs from the -2 of a started one that has found no
  // block.
  EXPECT_EQ(L->NumChannels(0), -1);
}

}  // namespace
