/*
 * The sample store fed with records built here, on the real worker: the
 * trigger rows, the statistics against the formula, the wrap and the
 * bounds, synthesised time stamps, a reader racing the worker, bit-fields,
 * and a start that cannot have its rings.
 */
#include "VIZ_StoreSupport.h"

#include <float.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

namespace {

// Turns a plain number into the slot word that RECORDS::Add cuts down to the node's size. Integers
// pass through int64_t because converting a negative double straight to an unsigned type is
// undefined: -5 for an S16 ends in the bytes FB FF. A bit-field value is moved up to its offset
// but not masked, so it has to fit its width.
uint64_t _Bits(const VIZ_NODE* pNode, double v) {
  switch (pNode->TypeID) {
    case VIZ_TYPE_F32: return F32Bits((float)v);
    case VIZ_TYPE_F64: return F64Bits(v);
    case VIZ_TYPE_BOOL: return v != 0;
    case VIZ_TYPE_BITFIELD: return (uint64_t)v << pNode->BitOffset;
    default: return (uint64_t)(int64_t)v;
  }
}

/* The node's value of a slot word as the test reads it. */
double _Value(const VIZ_NODE* pNode, uint64_t w) {
  // The narrowing casts bring the sign back: a slot word of 0xFB read as S8 is -5. 64-bit integers
  // end in the default 0, so callers have to skip them. The bit-field mask works only below 64
  // bits, since a shift by 64 is undefined; the field used with it has 9.
  switch (pNode->TypeID) {
    case VIZ_TYPE_F32: { float f; uint32_t u = (uint32_t)w; memcpy(&f, &u, 4); return f; }
    case VIZ_TYPE_F64: { double d; memcpy(&d, &w, 8); return d; }
    case VIZ_TYPE_BOOL: case VIZ_TYPE_U8: return (uint8_t)w;
    case VIZ_TYPE_U16: return (uint16_t)w;
    case VIZ_TYPE_U32: return (uint32_t)w;
    case VIZ_TYPE_S8: return (int8_t)w;
    case VIZ_TYPE_S16: return (int16_t)w;
    case VIZ_TYPE_S32: return (int32_t)w;
    case VIZ_TYPE_BITFIELD: return (double)((w >> pNode->BitOffset) & ((1ull << pNode->BitSize) - 1));
    default: return 0;
  }
}

/* The bytes of a slot that a value of Size bytes fills. */
uint64_t _SizeMask(uint32_t Size) { return Size >= 8 ? ~0ull : (1ull << (8 * Size)) - 1; }

// The extremes start reversed so that the first real value replaces both of them.
void _ExpectInitialStats(const VIZ_NODE* p) {
  EXPECT_EQ(p->YMaxSampled, -DBL_MAX) << p->Name;
  EXPECT_EQ(p->YMinSampled, DBL_MAX) << p->Name;
  EXPECT_EQ(p->YAvgSampled, 0) << p->Name;
}

}  // namespace

class VizStore : public VizStoreTest {};

TEST_F(VizStore, TriggerRows) {
  struct ROW {
    const char* sCase;
    int TypeID;
    uint32_t Size, BitSize;
    int Rise, Fall;
    double Level, Prev, Cur;
    bool Fires;
  };
  // A rise needs the previous value below the level and the new one at or above it, a fall the
  // mirror image. Hence 9.5 to 10 fires at level 10, while 10 to 11 does not, having started on
  // the level.
  const ROW aRow[] = {
      {"rise f32 9.5 -> 10", VIZ_TYPE_F32, 4, 0, 1, 0, 10, 9.5, 10, true},
      {"rise f32 10 -> 11", VIZ_TYPE_F32, 4, 0, 1, 0, 10, 10, 11, false},
      {"fall f32 10.5 -> 10", VIZ_TYPE_F32, 4, 0, 0, 1, 10, 10.5, 10, true},
      {"fall f32 10 -> 9", VIZ_TYPE_F32, 4, 0, 0, 1, 10, 10, 9, false},
      {"rise f64", VIZ_TYPE_F64, 8, 0, 1, 0, 10, 9.5, 10, true},
      {"rise s16 across 0", VIZ_TYPE_S16, 2, 0, 1, 0, 0, -5, 3, true},
      {"fall u32 above 2^31", VIZ_TYPE_U32, 4, 0, 0, 1, 3e9, 4e9, 3e9, true},
      {"rise u8", VIZ_TYPE_U8, 1, 0, 1, 0, 200, 100, 250, true},
      {"both edges s8 falling", VIZ_TYPE_S8, 1, 0, 1, 1, -10, 5, -20, true},
      {"bool never", VIZ_TYPE_BOOL, 1, 0, 1, 1, 0.5, 0, 1, false},
      {"u64 never", VIZ_TYPE_U64, 8, 0, 1, 1, 10, 9, 11, false},
      {"s64 never", VIZ_TYPE_S64, 8, 0, 1, 1, 10, 9, 11, false},
      {"bit-field never", VIZ_TYPE_BITFIELD, 1, 4, 1, 1, 5, 1, 9, false},
      {"neither edge never", VIZ_TYPE_F32, 4, 0, 0, 0, 10, 9.5, 10, false},
  };
  Start();
  OpenProject();
  for (const ROW& Row : aRow) {
    SCOPED_TRACE(Row.sCase);
    VIZ_ClearSelected();
    // The selection owns the nodes, so the fixture's pointers must be dropped together with it.
    Nodes.clear();
    VIZ_NODE* p = Select("x", Row.TypeID, Row.Size, Row.BitSize, 0);
    Prepare();
    SetTrigger(p, Row.Level, Row.Rise, Row.Fall);
    // Taken after the trigger is set, so that only a change made by the firing itself is counted.
    const int Modified = PROJ_GetModified();
    RECORDS r(this);
    // The value crosses twice, in the third record (time stamp 30) and the fifth (50). A trigger
    // that fired again would start over at 50.
    const double aSeq[] = {Row.Prev, Row.Prev, Row.Cur, Row.Prev, Row.Cur};
    for (int i = 0; i < 5; i++) r.Add(10u * (i + 1), {_Bits(p, aSeq[i])});
    Feed(r.Bytes);
    VIZ_TRIGGER t;
    PROJ_GetTrigger(&t);
    if (Row.Fires) {
      // restarted once, at the first crossing: the firing record is slot 0
      EXPECT_EQ(VIZ_GetSampleCount(), 2u);
      // The records at 30, 40 and 50 fill positions 0 to 2. The sample count reads one less than
      // the write position as long as the ring has not wrapped.
      EXPECT_EQ(VIZ_GetWritePos(), 3u);
      EXPECT_EQ(VIZ_GetTimeStamp(0), 30u);
      // Only the bytes of the type are stored and the rest of the slot is zero, so the
      // sign-extended word is masked first: -20 as S8 is expected as 0xEC.
      EXPECT_EQ(SlotValue(p, 0), _Bits(p, Row.Cur) & _SizeMask(Row.Size));
      EXPECT_EQ(PROJ_GetModified(), Modified + 1);
      EXPECT_EQ(t.Fired, 1);
      EXPECT_EQ(VIZ_NODE_IsSampleValid(p), 1);
    } else {
      EXPECT_EQ(VIZ_GetSampleCount(), 4u);
      EXPECT_EQ(VIZ_GetTimeStamp(0), 10u);
      // An armed trigger that has not fired must not mark the project as changed.
      EXPECT_EQ(PROJ_GetModified(), Modified);
      EXPECT_EQ(t.Fired, 0);
      EXPECT_EQ(VIZ_NODE_IsSampleValid(p), 0);  // armed and waiting: no statistics
      _ExpectInitialStats(p);
    }
  }
}

TEST_F(VizStore, StatisticsFollowTheFormula) {
  Start();
  OpenProject();
  struct TYPE {
    const char* sName;
    int TypeID;
    uint32_t Size, BitSize, BitOffset;
  };
  const TYPE aType[] = {
      {"f32", VIZ_TYPE_F32, 4, 0, 0},  {"f64", VIZ_TYPE_F64, 8, 0, 0},   {"bool", VIZ_TYPE_BOOL, 1, 0, 0},
      {"u8", VIZ_TYPE_U8, 1, 0, 0},    {"u16", VIZ_TYPE_U16, 2, 0, 0},   {"u32", VIZ_TYPE_U32, 4, 0, 0},
      {"s8", VIZ_TYPE_S8, 1, 0, 0},    {"s16", VIZ_TYPE_S16, 2, 0, 0},   {"s32", VIZ_TYPE_S32, 4, 0, 0},
      {"bits", VIZ_TYPE_BITFIELD, 2, 9, 3}, {"u64", VIZ_TYPE_U64, 8, 0, 0}, {"s64", VIZ_TYPE_S64, 8, 0, 0},
  };
  for (const TYPE& t : aType) Select(t.sName, t.TypeID, t.Size, t.BitSize, t.BitOffset);
  Prepare();
  // the first record after a reset updates nothing
  RECORDS First(this);
  First.Add(1, std::vector<uint64_t>(Nodes.size(), 0x55));
  Feed(First.Bytes);
  for (VIZ_NODE* p : Nodes) _ExpectInitialStats(p);
  // The current sample follows even this record, although the statistics ignore it.
  EXPECT_EQ(VIZ_NODE_GetCurrentSample(Nodes[0]), VIZ_GetRingSlot(Nodes[0], 0));

  // trigger off: every record after the first, weighted by its write position
  const int N = 200;
  // Entry 0 stays empty, so that index k is also the slot that record k lands in; slot 0 holds the
  // record fed above.
  std::vector<std::vector<uint64_t>> aWords(N);
  uint64_t Seed = 12345;
  RECORDS r(this);
  for (int k = 1; k < N; k++) {
    for (VIZ_NODE* p : Nodes) {
      // A fixed seed gives the same values in every run. The unsigned product is meant to wrap,
      // and the shift below drops the lowest bits, which vary least in such a generator.
      Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
      uint64_t w = Seed >> 7;
      // Built from an integer so that no NaN or infinity can occur; the values run from -8000 to
      // about 8777.
      if (p->TypeID == VIZ_TYPE_F32) w = F32Bits((float)((int64_t)(Seed >> 40) - 8000000) / 1000.0f);
      // The shift leaves 52 bits, which a double holds exactly before it is scaled.
      if (p->TypeID == VIZ_TYPE_F64) w = F64Bits((double)(int64_t)(Seed >> 12) * 1e-9);
      if (p->TypeID == VIZ_TYPE_BOOL) w &= 1;
      aWords[k].push_back(w);
    }
    r.Add(1 + k, aWords[k]);
  }
  Feed(r.Bytes);
  for (size_t j = 0; j < Nodes.size(); j++) {
    const VIZ_NODE* p = Nodes[j];
    SCOPED_TRACE(p->Name);
    // 64-bit integers are stored like the others but get no statistics, so their initial values
    // must survive 199 records.
    if (p->TypeID == VIZ_TYPE_U64 || p->TypeID == VIZ_TYPE_S64) {
      _ExpectInitialStats(p);
      continue;
    }
    double Max = -DBL_MAX, Min = DBL_MAX, Avg = 0;
    for (uint32_t n = 1; n < (uint32_t)N; n++) {
      const double v = _Value(p, SlotValue(p, n));  // the stored slot
      ASSERT_EQ(SlotValue(p, n), aWords[n][j] & _SizeMask(p->Size));
      Max = v > Max ? v : Max;
      Min = v < Min ? v : Min;
      // Running mean in the same order of operations as the store is expected to use: with n = 3,
      // a mean of 4 and a new value of 10 it gives (2 * 4 + 10) / 3 = 6. At n = 1 the old mean has
      // weight 0.
      Avg = ((double)(n - 1) * Avg + v) / n;
    }
    EXPECT_EQ(p->YMaxSampled, Max);
    EXPECT_EQ(p->YMinSampled, Min);
    // The extremes are copies of samples and must match exactly; the mean is rounded at each step,
    // so a few units in the last place are allowed.
    EXPECT_DOUBLE_EQ(p->YAvgSampled, Avg);
    EXPECT_EQ(VIZ_NODE_IsSampleValid(p), 1);
    EXPECT_EQ(VIZ_NODE_GetCurrentSample(p), VIZ_GetRingSlot(p, N - 1));
  }

  // armed and not yet fired: no statistics for any symbol
  VIZ_ClearSelected();
  Nodes.clear();
  VIZ_NODE* a = Select("a", VIZ_TYPE_F32, 4);
  VIZ_NODE* b = Select("b", VIZ_TYPE_S32, 4);
  Prepare();
  // No value from 0 to 9 reaches this level, so the trigger stays armed throughout.
  SetTrigger(a, 1e30, 1, 0);
  RECORDS Armed(this);
  for (int k = 0; k < 10; k++) Armed.Add(k, {F32Bits((float)k), (uint64_t)(k * 7)});
  Feed(Armed.Bytes);
  _ExpectInitialStats(a);
  _ExpectInitialStats(b);
  // An armed trigger on one symbol holds back the statistics of the other as well.
  EXPECT_EQ(VIZ_NODE_IsSampleValid(b), 0);
  EXPECT_EQ(VIZ_NODE_GetCurrentSample(a), VIZ_GetRingSlot(a, 9));  // the trigger symbol still follows
  EXPECT_EQ(VIZ_GetSampleCount(), 9u);
}

TEST_F(VizStore, WrapAndBounds) {
  Start();
  OpenProject();
  VIZ_NODE* p = Select("u", VIZ_TYPE_U32, 4);
  Prepare();
  // Four bytes of time stamp and four of value; the chunks below are laid out as pairs of 32-bit
  // words to match.
  ASSERT_EQ(VIZ_GetRecordSize(), 8u);
  // 0x800000 + 5 records, fed in chunks of the largest read
  const uint32_t Total = VIZ_NUM_SAMPLES + 5;
  OnWorker([&] {
    std::vector<uint32_t> Chunk(0x200000 / 4);
    // The outer index advances inside the inner loop. A chunk holds 262144 records, so 32 full
    // ones fill the ring exactly and a last one brings the 5 that wrap.
    for (uint32_t i = 0; i < Total;) {
      uint32_t n = 0;
      for (; n < Chunk.size() / 2 && i < Total; n++, i++) {
        Chunk[2 * n] = i;
        Chunk[2 * n + 1] = i * 3;
      }
      APP_ProcessRecords(n * 8, Chunk.data());
    }
  });
  EXPECT_EQ(VIZ_GetSampleCount(), VIZ_NUM_SAMPLES);
  // The 5 extra records have overwritten positions 0 to 4. Index 0 now means the oldest record
  // held, at position 5, and no longer the start of the array.
  EXPECT_EQ(VIZ_GetWritePos(), 5u);
  EXPECT_EQ(VIZ_GetTimeStamp(0), 5u);                       // the oldest held
  EXPECT_EQ(VIZ_GetTimeStamp(0x7FFFFF), Total - 1);         // the newest
  EXPECT_EQ(SlotValue(p, 0x7FFFFF), (uint64_t)(Total - 1) * 3 & 0xFFFFFFFFu);
  EXPECT_EQ(VIZ_GetBufferFillPercent(), 100.0);
  // An index past the end is answered with 0 or null instead of being wrapped back into the ring.
  EXPECT_EQ(VIZ_GetTimeStamp(0x800001), 0u);
  EXPECT_EQ(VIZ_GetSampleSlot(p, 0x800001), nullptr);
  EXPECT_EQ(VIZ_GetLastTimeStamp(), Total - 1);

  // a chunk of 0 bytes changes nothing but the records in the last chunk
  EXPECT_NE(VIZ_GetRecordsInLastChunk(), 0u);
  OnWorker([&] { EXPECT_EQ(APP_ProcessRecords(0, nullptr), 0); });
  EXPECT_EQ(VIZ_GetRecordsInLastChunk(), 0u);
  EXPECT_EQ(VIZ_GetWritePos(), 5u);
  // a remainder shorter than a record is left alone
  RECORDS Two(this);
  Two.Add(7, {1});
  Two.Add(8, {2});
  // 19 bytes are two records of 8 and 3 bytes over, so the write position moves from 5 to 7.
  Two.Bytes.resize(Two.Bytes.size() + 3);
  Feed(Two.Bytes);
  EXPECT_EQ(VIZ_GetRecordsInLastChunk(), 2u);
  EXPECT_EQ(VIZ_GetWritePos(), 7u);

  // paused records move the positions and the time stamps, not the slots
  Prepare();
  RECORDS One(this);
  One.Add(1, {10});
  Feed(One.Bytes);
  OnWorker([&] {
    VIZ_SetNotRecording(1);
    // The values carry a pattern that would show in a slot if a paused record were stored; the
    // time stamps are all set to 77.
    std::vector<uint32_t> Chunk(0x200000 / 4, 0xABABABABu);
    for (uint32_t i = 0; i < Chunk.size(); i += 2) Chunk[i] = 77;
    uint32_t Left = VIZ_NUM_SAMPLES - 2;  // up to write position 0x7FFFFF
    while (Left > 0) {
      // The last chunk is cut short so that the write position stops exactly one before the wrap.
      const uint32_t n = Left < Chunk.size() / 2 ? Left : (uint32_t)Chunk.size() / 2;
      APP_ProcessRecords(n * 8, Chunk.data());
      Left -= n;
    }
    VIZ_SetNotRecording(0);
  });
  ASSERT_EQ(VIZ_GetWritePos(), 0x7FFFFFu);
  EXPECT_EQ(VIZ_LoadTimeStamp(&VIZ_GetTimeStampArray()[0x7FFFFE]), 77u);
  // The slots still hold the zero left by Prepare, while the time stamp beside them was written.
  EXPECT_EQ(SlotValue(p, 1), 0u);
  EXPECT_EQ(SlotValue(p, 0x7FFFFE), 0u);
  // the record at write position 0x7FFFFF wraps the ring; its value 0 sits below the level
  RECORDS Low(this);
  Low.Add(500, {0});
  // The trigger is not set yet, so this record only supplies the previous value for the comparison
  // across the wrap.
  Feed(Low.Bytes);
  EXPECT_EQ(VIZ_GetWritePos(), 0u);
  EXPECT_EQ(VIZ_GetWrapStart(), 1u);
  EXPECT_EQ(VIZ_GetSampleCount(), VIZ_NUM_SAMPLES - 1);  // wrapped once the next record is in
  // slot 0 is compared with slot 0x7FFFFF: 0 -> 10 rises through 5
  SetTrigger(p, 5, 1, 0);
  RECORDS High(this);
  High.Add(600, {10});
  Feed(High.Bytes);
  // The firing discards the full ring: the record at 600 becomes slot 0 and the write position 1.
  EXPECT_EQ(VIZ_GetSampleCount(), 0u);
  EXPECT_EQ(VIZ_GetTimeStamp(0), 600u);
  EXPECT_EQ(VIZ_GetWritePos(), 1u);
}

TEST_F(VizStore, TimeStampsWithoutTheProbes) {
  Start();
  Select("q", VIZ_TYPE_U16, 2);
  // Without time stamps in the stream a record is just the 2-byte value, and the store counts up
  // in steps of 100 by itself.
  Prepare(true);
  ASSERT_EQ(VIZ_GetRecordSize(), 2u);
  RECORDS r(this, false);
  for (int i = 0; i < 3; i++) r.Add(0, {(uint64_t)i});
  Feed(r.Bytes);
  EXPECT_EQ(VIZ_GetTimeStamp(0), 0u);
  EXPECT_EQ(VIZ_GetTimeStamp(1), 100u);
  EXPECT_EQ(VIZ_GetLastTimeStamp(), 200u);
  // on across the wrap: last + 100
  OnWorker([&] {
    std::vector<uint8_t> Chunk(0x200000);
    uint32_t Left = VIZ_NUM_SAMPLES;  // three more than the ring holds
    while (Left > 0) {
      const uint32_t n = Left < Chunk.size() / 2 ? Left : (uint32_t)Chunk.size() / 2;
      APP_ProcessRecords(n * 2, Chunk.data());
      Left -= n;
    }
  });
  EXPECT_EQ(VIZ_GetWritePos(), 3u);
  // Counting from 0, the newest record is number 0x800002, which gives 838861000 and still fits 32
  // bits.
  EXPECT_EQ(VIZ_GetTimeStamp(0x7FFFFF), (VIZ_NUM_SAMPLES + 2) * 100u);
  EXPECT_EQ(VIZ_GetTimeStamp(0), 3 * 100u);
  // Read by array position, not by sample index: position 0 was overwritten by record 0x800000,
  // while the oldest record held is number 3.
  EXPECT_EQ(VIZ_LoadTimeStamp(&VIZ_GetTimeStampArray()[0]), VIZ_NUM_SAMPLES * 100u);
}

// The worker writes a 64-bit counter whose halves are equal while a second thread reads without
// pause. Unequal halves betray a torn read, and a counter beyond what was fed betrays a read from
// the wrong place.
TEST_F(VizStore, AReaderRacingTheWorkerSeesWholeValues) {
  Start();
  VIZ_NODE* p = Select("c", VIZ_TYPE_U64, 8);
  VIZ_NODE* q = Select("h", VIZ_TYPE_U16, 2);
  Prepare();
  std::atomic<bool> Done{false};
  std::atomic<uint64_t> Written{0}, Reads{0}, Torn{0}, Ahead{0};
  std::thread Reader([&] {
    while (!Done.load()) {
      const uint32_t n = VIZ_GetSampleCount();
      // Written is updated only after a whole chunk, so a reader may rightly see up to 149796
      // records more. The margin covers that with room to spare.
      const uint64_t Limit = Written.load() + 0x800000;  // counters written so far, with the chunk under way
      // Oldest, middle, newest and the index at the count itself. The guard keeps n - 1 from
      // wrapping to a huge index while the ring is empty.
      for (uint32_t i : {0u, n / 2, n > 0 ? n - 1 : 0u, n}) {
        const uint64_t w = VIZ_LoadSlot(VIZ_GetSampleSlot(p, i));
        // A slot that is still zero has equal halves and passes, so reading before the first
        // record is no failure.
        if ((w >> 32) != (w & 0xFFFFFFFFu)) Torn++;
        if ((w & 0xFFFFFFFFu) > Limit) Ahead++;
        (void)VIZ_GetTimeStamp(i);
        (void)VIZ_LoadSlot(VIZ_GetSampleSlot(q, i));
        Reads++;
      }
      (void)VIZ_GetBufferFillPercent();
      (void)VIZ_GetTimeStampArray();
      (void)VIZ_GetWritePos();
      (void)VIZ_GetLastTimeStamp();
      double a, b, c;
      // The results are ignored; the calls are there to run against the writer, which the thread
      // checker can then watch.
      VIZ_NODE_GetStats(q, &a, &b, &c);
      (void)VIZ_LoadSlot(VIZ_NODE_GetCurrentSample(p));
      (void)VIZ_NODE_IsSampleValid(q);
      std::this_thread::yield();
    }
  });
#if defined(__SANITIZE_THREAD__)
  const uint32_t Total = 1000000;  // the race on slots and positions, at the thread checker's pace
#elif defined(__SANITIZE_ADDRESS__)
  const uint32_t Total = 9000000;  // still past the wrap
#else
  const uint32_t Total = 20000000;
#endif
  OnWorker([&] {
    const uint32_t Size = 14;  // time stamp, u64, u16
    // Rounded down to whole records, as a remainder would be left unprocessed.
    std::vector<uint8_t> Chunk(0x200000 / Size * Size);
    for (uint32_t i = 0; i < Total;) {
      uint32_t n = 0;
      for (uint8_t* r = Chunk.data(); n < Chunk.size() / Size && i < Total; n++, i++, r += Size) {
        // The number is widened before the shift, or the upper half would be lost: i = 6 gives
        // 0x0000000700000007.
        const uint64_t c = (uint64_t)(i + 1) << 32 | (i + 1);
        memcpy(r, &i, 4);
        memcpy(r + 4, &c, 8);
        memcpy(r + 12, &i, 2);
      }
      APP_ProcessRecords(n * Size, Chunk.data());
      // Stored after the call, so the reader's limit never counts records that were not yet handed
      // over.
      Written.store(i);
    }
  }, 300000);
  // Reached even when the worker times out, because the assertion in OnWorker leaves only that
  // helper. The reader is therefore stopped and joined either way.
  Done.store(true);
  Reader.join();
  EXPECT_GT(Reads.load(), 0u);
  EXPECT_EQ(Torn.load(), 0u);
  EXPECT_EQ(Ahead.load(), 0u);
  // The smallest total does not fill the ring, where the count is one less than the records fed;
  // the larger ones do.
  EXPECT_EQ(VIZ_GetSampleCount(), Total < VIZ_NUM_SAMPLES ? Total - 1 : VIZ_NUM_SAMPLES);
  EXPECT_EQ(VIZ_LoadSlot(VIZ_NODE_GetCurrentSample(p)), (uint64_t)Total << 32 | Total);
}

TEST_F(VizStore, BitFieldsReadTheirOwnBits) {
  Start();
  struct FIELD {
    const char* sName;
    uint32_t Size, BitSize, BitOffset;
    uint64_t Slot, Value;
  };
  // The 3-bit row: 0xE8 shifted down by 3 is 11101 in binary, and its low three bits are 5. The
  // 7-bit row crosses a byte border: 0xFF80 shifted by 7 is 0x1FF, masked to 0x7F. The bits
  // outside each field are set to show that they are left out.
  const FIELD aField[] = {
      {"32 bits", 4, 32, 0, 0xDEADBEEFull, 0xDEADBEEFull},
      {"3 bits at 3", 1, 3, 3, 0xE8ull /* 1110 1000 */, 5},
      {"40 bits of 5 bytes", 5, 40, 0, 0xFF12345678ull, 0xFF12345678ull},
      {"64 bits", 8, 64, 0, 0xF00DCAFE12345678ull, 0xF00DCAFE12345678ull},
      {"7 bits at 7 of 2 bytes", 2, 7, 7, 0xFF80ull, 0x7F},
  };
  for (const FIELD& f : aField) Select(f.sName, VIZ_TYPE_BITFIELD, f.Size, f.BitSize, f.BitOffset);
  Prepare();
  RECORDS r(this);
  std::vector<uint64_t> Small, Big;
  for (const FIELD& f : aField) {
    // A one in the lowest bit of the field, so each field reads as 1.
    Small.push_back(1ull << f.BitOffset);
    Big.push_back(f.Slot);
  }
  // The first record after a reset is not counted, so a second small one supplies the minimum. The
  // small one after the big one shows that the maximum is kept.
  r.Add(1, Small);
  r.Add(2, Small);
  r.Add(3, Big);
  r.Add(4, Small);
  Feed(r.Bytes);
  for (size_t i = 0; i < Nodes.size(); i++) {
    SCOPED_TRACE(aField[i].sName);
    EXPECT_EQ(VIZ_NODE_GetBitFieldValue(SlotValue(Nodes[i], 2), Nodes[i]), aField[i].Value);
    EXPECT_EQ(Nodes[i]->YMaxSampled, (double)aField[i].Value);
    EXPECT_EQ(Nodes[i]->YMinSampled, 1.0);
  }
  EXPECT_GT(Nodes[2]->YMaxSampled, 4294967296.0);  // the 40-bit field above 2^32
  // Without a node there is no field to cut out, and the answer is 0.
  EXPECT_EQ(VIZ_NODE_GetBitFieldValue(~0ull, nullptr), 0u);
}

TEST_F(VizStore, RingsThatCannotBeHadStopTheStart) {
  for (int i = 0; i < 40; i++) Select(("s" + std::to_string(i)).c_str(), VIZ_TYPE_U32, 4);
  // a child whose address space leaves room for a few rings only
  std::vector<pid_t> Child = TestForkChildren(1, [&](int) {
    unsigned long long Kb = 0;
    std::ifstream f("/proc/self/status");
    for (std::string s; std::getline(f, s);) {
      if (s.rfind("VmSize:", 0) == 0) Kb = strtoull(s.c_str() + 7, nullptr, 10);
    }
    // Room for three and a half rings on top of what is already mapped, so that allocation for the
    // 40 symbols fails after it has begun.
    const rlim_t Limit = (rlim_t)Kb * 1024 + 3 * (rlim_t)VIZ_RING_SIZE + VIZ_RING_SIZE / 2;
    struct rlimit r = {Limit, Limit};
    // The child reports by exit code, a different one for each step, since a failed expectation in
    // its copy of the process would not reach the parent.
    if (setrlimit(RLIMIT_AS, &r) != 0) return 10;
    if (VIZ_AllocRings() != -1) return 11;
    for (VIZ_NODE* p : Nodes) {
      // All or nothing: rings obtained before the failure must be given back, or the block and the
      // two rings below would not fit.
      if (p->pRing != nullptr) return 12;
    }
    if (Gui.BoxTexts() != std::vector<std::string>{"Insufficient memory!"}) return 13;
    // still usable: memory for the heap and for two rings
    void* pBlock = malloc(16 << 20);
    if (pBlock == nullptr) return 14;
    free(pBlock);
    while (VIZ_GetSelectedCount() > 2) VIZ_RemoveSelected(VIZ_GetSelected()->pNode);
    // With two symbols left the same limit is enough, so a failed start can be repeated with a
    // smaller selection.
    if (VIZ_AllocRings() != 0 || VIZ_GetSelected()->pNode->pRing == nullptr) return 15;
    return 0;
  });
  ASSERT_EQ(Child.size(), 1u);
  int Status = -1;
  ASSERT_EQ(waitpid(Child[0], &Status, 0), Child[0]);
  // The exit code means something only if the child ended by itself; one killed by a signal fails
  // the first half.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
}
