/* SP_QuorlProducer: activities that stand in for firmware with a Quorl
 * control block. They run while the core runs: after power-up and after
 * each reset a producer waits for the core to run, takes that instant as
 * the start of its firmware, writes its control block start_us later (id
 * last) and then acts at every period_us from there on, skipping the
 * instants at which the core is halted. A reset wipes the block's id
 * (vistrel_plus with forget_on_reset false keeps block and configuration).
 *
 * Layout in "ram": the control block, the names, then the rings (each
 * buffer_size bytes), every piece 4-byte aligned.
 *
 * "quorl_producer": one up channel named "channel"; each period one record
 * in the format the name gives ("t" + any digit: u32 time stamp of the
 * record, r * period_us; "f4"/"f8", "u1".."u8", "i1".."i8", "b1": the next
 * value formula at record r). With chunk_bytes n the records form a byte
 * stream of which each period publishes its next n bytes; a record that
 * does not fit into the ring is dropped (whole records), stream bytes that
 * do not fit wait for the next period.
 *
 * "vistrel_plus": up channel "Vistrel_Data_t" or "Vistrel_Data", down
 * channel "Vistrel_Config". It reads 16-byte entries {u64 address, u32
 * size, u32 0} until an all-zero entry, checks them, answers a 256-byte
 * status block (byte 0 = 0, or a text) on the up channel and then sends one
 * record per period: the time stamp (for "_t") and each entry's bytes, read
 * at that instant. Bytes arriving on the down channel stop the records
 * until the new list is answered. */
#include <cstring>

#include "SP.h"
#include "target/quorl.h"

namespace {

constexpr uint32_t kStatusSize = 256;
constexpr uint32_t kEntrySize = 16;
constexpr size_t kMaxEntries = 1024;  /* a longer list is refused */
constexpr char kConfigName[] = "Vistrel_Config";

uint32_t _Align4(uint64_t v) { return (uint32_t)((v + 3) & ~3ull); }

/* The addresses of a producer's pieces, from the start of its "ram". */
struct LAYOUT {
  uint32_t Block;
  SP_QUORL_CHANNEL Up, Down;  /* Down: vistrel_plus only */
  uint32_t End;               /* first byte after the last ring */
};

LAYOUT _Layout(const SP_ACTIVITY_CONF& C) {
  LAYOUT L;
  bool Plus = C.Kind == SP_ACT_VISTREL_PLUS;
  uint32_t NumCh = Plus ? 2 : 1;
  L.Block = _Align4(C.RAMAddr);
  uint64_t At = (uint64_t)L.Block + sizeof(QUORL_HEADER) + NumCh * sizeof(QUORL_CHANNEL);
  L.Up.Rec = L.Block + (uint32_t)sizeof(QUORL_HEADER);
  L.Down.Rec = L.Up.Rec + (uint32_t)sizeof(QUORL_CHANNEL);
  L.Up.sName = C.sChannel;
  L.Down.sName = kConfigName;
  L.Up.Name = (uint32_t)At;
  At = _Align4(At + L.Up.sName.size() + 1);
  if (Plus) {
    L.Down.Name = (uint32_t)At;
    At = _Align4(At + L.Down.sName.size() + 1);
  }
  L.Up.Buffer = (uint32_t)At;
  L.Up.Size = C.BufferSize;
  At = _Align4(At + C.BufferSize);
  if (Plus) {
    L.Down.Buffer = (uint32_t)At;
    L.Down.Size = C.BufferSize;
    At = _Align4(At + C.BufferSize);
  }
  L.End = (uint32_t)std::min<uint64_t>(At, 0xFFFFFFFFu);
  return L;
}

class SP_PRODUCER : public SP_FIRMWARE {
 public:
  explicit SP_PRODUCER(const SP_ACTIVITY_CONF& Conf)
      : SP_FIRMWARE(Conf.StartUs, Conf.PeriodUs, _Layout(Conf).Block), m_C(Conf), m_L(_Layout(Conf)) {}

 protected:
  bool KeepOnReset() const override { return m_C.Kind == SP_ACT_VISTREL_PLUS && !m_C.ForgetOnReset; }

  void Restart() override {
    m_Stream.clear();
    m_Head = 0;
    m_NextRecord = 0;
    m_Down.clear();
    m_Pending.clear();
    m_Overflow = false;
    m_Config.clear();
    m_Configured = false;
    m_Status.clear();  /* m_Refused stays: "error_once" refuses one configuration in the target's life */
  }

  void Period(SP_TARGET* pT) override {
    if (m_C.Kind == SP_ACT_QUORL_PRODUCER) {
      _Produce(pT);
    } else {
      _Serve(pT);
    }
  }

  /* The block as its firmware sets it up: names, channels, counts, id last. */
  void WriteBlock(SP_TARGET* pT) override {
    std::vector<SP_QUORL_CHANNEL> Down;
    if (m_C.Kind == SP_ACT_VISTREL_PLUS) {
      Down.push_back(m_L.Down);
    }
    SP_QuorlWriteBlock(pT, m_L.Block, {m_L.Up}, Down);
  }

 private:
  struct ENTRY {
    uint64_t Addr;
    uint32_t Size;
  };

  /* Record r of a quorl_producer: its items in the channel's format. */
  void _AppendRecord(SP_TARGET* pT, uint64_t r, std::vector<uint8_t>* pOut) {
    bool BE = SP_TargetIsBigEndian(pT);
    uint64_t dt = r * m_C.PeriodUs;
    size_t v = 0;
    for (size_t i = 0; i < m_C.Format.size(); ++i) {
      uint8_t ab[8];
      if (m_C.IsStamp[i]) {
        SP_StoreBytes((uint32_t)dt, 4, BE, ab);
        pOut->insert(pOut->end(), ab, ab + 4);
        continue;
      }
      SP_EncodeValue(SP_FormulaValue(m_C.Values[v++], r, dt), m_C.Format[i], 0, BE, ab);
      pOut->insert(pOut->end(), ab, ab + m_C.Format[i].Size);
    }
  }

  void _Produce(SP_TARGET* pT) {
    if (m_C.ChunkBytes == 0) {
      std::vector<uint8_t> Rec;
      _AppendRecord(pT, m_J, &Rec);
      if (SP_QuorlRingFree(pT, m_L.Up) >= (int)Rec.size()) {
        SP_QuorlRingWrite(pT, m_L.Up, Rec.data(), (uint32_t)Rec.size());
      }
      return;
    }
    while (m_Stream.size() - m_Head < m_C.ChunkBytes) {
      _AppendRecord(pT, m_NextRecord++, &m_Stream);
    }
    int n = SP_QuorlRingWrite(pT, m_L.Up, m_Stream.data() + m_Head, m_C.ChunkBytes);
    m_Head += n > 0 ? (size_t)n : 0;
    if (m_Head >= 4096) {
      m_Stream.erase(m_Stream.begin(), m_Stream.begin() + (long)m_Head);
      m_Head = 0;
    }
  }

  /* vistrel_plus: the configuration channel, the status, the records. */
  void _Serve(SP_TARGET* pT) {
    bool BE = SP_TargetIsBigEndian(pT);
    uint8_t ab[256];
    for (int n; (n = SP_QuorlRingRead(pT, m_L.Down, ab, sizeof(ab))) > 0;) {
      m_Down.insert(m_Down.end(), ab, ab + n);
      m_Configured = false;  /* a new list is coming */
    }
    size_t Used = 0;
    for (; m_Down.size() - Used >= kEntrySize; Used += kEntrySize) {
      const uint8_t* p = m_Down.data() + Used;
      ENTRY e{SP_LoadBytes(p, 8, BE), (uint32_t)SP_LoadBytes(p + 8, 4, BE)};
      if (e.Addr == 0 && e.Size == 0 && SP_LoadBytes(p + 12, 4, BE) == 0) {
        _Configure(pT);
      } else if (m_Pending.size() < kMaxEntries) {
        m_Pending.push_back(e);
      } else {
        m_Overflow = true;
      }
    }
    m_Down.erase(m_Down.begin(), m_Down.begin() + (long)Used);
    if (!m_Status.empty() && SP_QuorlRingFree(pT, m_L.Up) >= (int)kStatusSize) {
      SP_QuorlRingWrite(pT, m_L.Up, m_Status.data(), kStatusSize);
      m_Status.clear();
    }
    if (!m_Configured || !m_Status.empty()) {
      return;
    }
    std::vector<uint8_t> Rec;
    if (m_C.TimeStamps) {
      SP_StoreBytes((uint32_t)(m_J * m_C.PeriodUs), 4, BE, ab);
      Rec.insert(Rec.end(), ab, ab + 4);
    }
    for (const ENTRY& e : m_Config) {
      std::memset(ab, 0, e.Size);
      pT->Bus.Read(e.Addr, e.Size, ab);
      Rec.insert(Rec.end(), ab, ab + e.Size);
    }
    if (SP_QuorlRingFree(pT, m_L.Up) >= (int)Rec.size()) {
      SP_QuorlRingWrite(pT, m_L.Up, Rec.data(), (uint32_t)Rec.size());
    }
  }

  /* A whole list arrived: check it and answer. */
  void _Configure(SP_TARGET* pT) {
    std::vector<ENTRY> List;
    List.swap(m_Pending);
    bool Overflow = m_Overflow;
    m_Overflow = false;
    if (m_C.Answer == SP_PLUS_NEVER) {
      return;
    }
    char acErr[kStatusSize] = "";
    uint64_t RecSize = m_C.TimeStamps ? 4 : 0;
    if (m_C.Answer == SP_PLUS_ERROR_ONCE && !m_Refused) {
      m_Refused = true;
      std::snprintf(acErr, sizeof(acErr), "Configuration refused");
    } else if (Overflow) {
      std::snprintf(acErr, sizeof(acErr), "More than %u entries not supported", (unsigned)kMaxEntries);
    }
    for (size_t i = 0; i < List.size() && acErr[0] == '\0'; ++i) {
      const ENTRY& e = List[i];
      uint32_t Mapped = e.Addr <= 0xFFFFFFFFu && e.Size >= 1 && e.Size <= 8
                            ? pT->Bus.Walk(e.Addr, e.Size, [](SP_BUS_REGION&, uint32_t, uint32_t, uint32_t) { return true; })
                            : 0;
      if (e.Size < 1 || e.Size > 8) {
        std::snprintf(acErr, sizeof(acErr), "Size %u at address 0x%08llX not supported", e.Size, (unsigned long long)e.Addr);
      } else if (Mapped != e.Size) {
        std::snprintf(acErr, sizeof(acErr), "Address 0x%08llX not readable", (unsigned long long)e.Addr);
      }
      RecSize += e.Size;
    }
    if (acErr[0] == '\0' && RecSize >= m_C.BufferSize) {
      std::snprintf(acErr, sizeof(acErr), "Records of %llu bytes do not fit the data channel", (unsigned long long)RecSize);
    }
    m_Status.assign(kStatusSize, 0);
    std::memcpy(m_Status.data(), acErr, std::strlen(acErr));
    if (acErr[0] == '\0') {
      m_Config = List;
      m_Configured = true;
    }
  }

  const SP_ACTIVITY_CONF& m_C;
  LAYOUT m_L;
  std::vector<uint8_t> m_Stream;  /* quorl_producer with chunks: records not yet published from m_Head */
  size_t m_Head = 0;
  uint64_t m_NextRecord = 0;
  std::vector<uint8_t> m_Down;    /* vistrel_plus: configuration bytes not yet a whole entry */
  std::vector<ENTRY> m_Pending;   /* entries of the list being received */
  bool m_Overflow = false;
  std::vector<ENTRY> m_Config;
  bool m_Configured = false;
  bool m_Refused = false;         /* "error_once" has refused its one configuration */
  std::vector<uint8_t> m_Status;  /* status block waiting for room in the up ring */
};

}  // namespace

void SP_FIRMWARE::BeginSpan(SP_TARGET* pT) {
  if (m_State == WAIT_RUN && !pT->pCore->IsHalted()) {
    m_State = PENDING;
    m_BlockUs = SP_ClockUs(pT) + m_StartUs;
    m_J = 0;
    NextUs = m_BlockUs;
  }
}

void SP_FIRMWARE::Reset(SP_TARGET* pT) {
  if (KeepOnReset()) {
    return;
  }
  static const uint8_t abZero[QUORL_ID_SIZE] = {};
  pT->Bus.Write(m_BlockAddr, QUORL_ID_SIZE, abZero);  /* the firmware starts again: no block yet */
  m_State = WAIT_RUN;
  NextUs = UINT64_MAX;
  Restart();
}

void SP_FIRMWARE::Fire(SP_TARGET* pT) {
  if (!pT->pCore->IsHalted()) {
    if (m_State == PENDING) {
      WriteBlock(pT);
      m_State = LIVE;
    }
    Period(pT);
  }
  ++m_J;
  NextUs = m_BlockUs + m_J * m_PeriodUs;
}

uint32_t SP_ProducerBytes(const SP_ACTIVITY_CONF& Conf) {
  LAYOUT L = _Layout(Conf);
  return L.End - Conf.RAMAddr;
}

std::unique_ptr<SP_TIMED> SP_CreateProducer(const SP_ACTIVITY_CONF& Conf) {
  return std::unique_ptr<SP_TIMED>(new SP_PRODUCER(Conf));
}
