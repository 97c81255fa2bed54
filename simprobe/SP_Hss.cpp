/* SP_Hss: high-speed sampling. HSS_Start fixes the blocks and the period;
 * the records are taken on the probe clock, at t_k = t_start + k * period,
 * each a snapshot of its instant (the u32 time stamp t_k - t_start, little
 * endian, then every block's bytes in list order), and queued. The queue
 * keeps at most "queue_bytes" in whole records: on overflow the oldest
 * whole records go, counted. HSS_Read moves the clock by a sampling read's
 * span and hands out as many whole records as fit. */
#include <cstring>

#include "SP.h"

namespace {

constexpr uint32_t kCapHSS = 53;  /* caps_ex bit of a probe that samples */

/* A block's bytes; the sizes of variables without a call. */
inline void _Copy(uint8_t* p, const uint8_t* q, uint32_t n) {
  switch (n) {
    case 1: *p = *q; break;
    case 2: std::memcpy(p, q, 2); break;
    case 4: std::memcpy(p, q, 4); break;
    case 8: std::memcpy(p, q, 8); break;
    default: std::memcpy(p, q, n); break;
  }
}

}  // namespace

class SP_HSS : public SP_TIMED {
 public:
  struct BLOCK {
    uint32_t Addr, NumBytes;
    const uint8_t* pDirect;  /* plain RAM: read in place; null: through the memory path */
  };

  SP_HSS(std::vector<BLOCK> Blocks, uint32_t PeriodUs, uint64_t StartUs, uint64_t QueueBytes)
      : m_Blocks(std::move(Blocks)), m_PeriodUs(PeriodUs), m_StartUs(StartUs) {
    m_RecSize = 4;
    for (const BLOCK& b : m_Blocks) {
      m_RecSize += b.NumBytes;
    }
    m_Cap = QueueBytes / m_RecSize;
    NextUs = StartUs;
  }

  /* The record of the instant NextUs. */
  void Fire(SP_TARGET* pT) override {
    (void)pT;
    uint8_t* p = _Slot();
    if (p != nullptr) {
      uint32_t Stamp = (uint32_t)(NextUs - m_StartUs);
      std::memcpy(p, &Stamp, 4);  /* little endian (the host's), whatever the target */
      p += 4;
      for (const BLOCK& b : m_Blocks) {
        if (b.pDirect != nullptr) {
          _Copy(p, b.pDirect, b.NumBytes);
        } else {
          uint32_t Got = SP_ReadTarget(b.Addr, b.NumBytes, p);
          std::memset(p + Got, 0, b.NumBytes - Got);
        }
        p += b.NumBytes;
      }
    }
    ++m_K;
    NextUs = m_StartUs + m_K * m_PeriodUs;
  }

  /* Whole records into p (at most Size bytes); the bytes given. */
  uint32_t Take(uint8_t* p, uint32_t Size) {
    uint64_t k = std::min<uint64_t>({m_Count, Size / m_RecSize, 0x7FFFFFFFu / m_RecSize});
    if (k == 0) {
      return 0;
    }
    uint64_t First = std::min<uint64_t>(k, m_Alloc - m_Head);
    std::memcpy(p, m_Buf.data() + m_Head * m_RecSize, First * m_RecSize);
    std::memcpy(p + First * m_RecSize, m_Buf.data(), (k - First) * m_RecSize);
    m_Head = m_Alloc != 0 ? (m_Head + k) % m_Alloc : 0;
    m_Count -= k;
    return (uint32_t)(k * m_RecSize);
  }

  uint64_t TakeDropped() {
    uint64_t n = m_DroppedUntold;
    m_DroppedUntold = 0;
    return n;
  }
  uint64_t Dropped() const { return m_Dropped; }

 private:
  /* Room for one more record at the tail, the oldest dropped when the
   * queue is full; null when not even one record fits. */
  uint8_t* _Slot() {
    if (m_Count == m_Alloc && m_Alloc < m_Cap) {
      _Grow();
    }
    if (m_Alloc == 0) {
      _Drop();
      return nullptr;
    }
    if (m_Count == m_Alloc) {
      m_Head = m_Head + 1 == m_Alloc ? 0 : m_Head + 1;
      --m_Count;
      _Drop();
    }
    uint64_t Tail = m_Head + m_Count;
    Tail -= Tail >= m_Alloc ? m_Alloc : 0;
    ++m_Count;
    return m_Buf.data() + Tail * m_RecSize;
  }
  void _Drop() {
    ++m_Dropped;
    ++m_DroppedUntold;
  }
  /* The queue's storage grows with what it holds, up to its cap. */
  void _Grow() {
    uint64_t New = std::min<uint64_t>(m_Cap, std::max<uint64_t>(1024, 2 * m_Alloc));
    std::vector<uint8_t> Buf(New * m_RecSize);
    if (m_Count == 0) {
      m_Buf.swap(Buf);
      m_Alloc = New;
      m_Head = 0;
      return;
    }
    uint64_t First = std::min(m_Count, m_Alloc - m_Head);
    std::memcpy(Buf.data(), m_Buf.data() + m_Head * m_RecSize, First * m_RecSize);
    std::memcpy(Buf.data() + First * m_RecSize, m_Buf.data(), (m_Count - First) * m_RecSize);
    m_Buf.swap(Buf);
    m_Alloc = New;
    m_Head = 0;
  }

  std::vector<BLOCK> m_Blocks;
  uint32_t m_PeriodUs;
  uint64_t m_StartUs;
  uint32_t m_RecSize;
  uint64_t m_K = 0;             /* index of the next instant */
  uint64_t m_Cap = 0;           /* records the queue may hold */
  std::vector<uint8_t> m_Buf;   /* ring of m_Alloc records */
  uint64_t m_Alloc = 0, m_Head = 0, m_Count = 0;
  uint64_t m_Dropped = 0, m_DroppedUntold = 0;
};

SP_TIMED* SP_HssSource() { return SP_Session().Sampling.pHss.get(); }

void SP_HssStop() {
  SP_SAMPLING_STATE& St = SP_Session().Sampling;
  if (St.pHss) {
    St.HssDropped = St.pHss->Dropped();
    St.pHss.reset();
  }
}

uint64_t SP_HssDropped() {
  SP_HSS* p = SP_Session().Sampling.pHss.get();
  return p != nullptr ? p->Dropped() : SP_Session().Sampling.HssDropped;
}

int SPI_HSS_GetCaps(ZELVO_HSS_CAPS* pCaps) {
  SP_SESSION& S = SP_Session();
  if (pCaps == nullptr || S.pTarget == nullptr) {
    return -1;
  }
  const SP_SAMPLER_CONF& C = S.pTarget->pConf->Sampler;
  std::memset(pCaps, 0, sizeof(*pCaps));
  pCaps->SizeOfStruct = sizeof(*pCaps);
  pCaps->MaxBlocks = C.HssMaxBlocks;
  pCaps->MaxBytesPerSample = C.HssMaxBytesPerSample;
  pCaps->MinPeriod_us = C.HssMinPeriodUs;
  return 0;
}

int SPI_HSS_Start(ZELVO_HSS_MEM_BLOCK_DESC* paDesc, int32_t NumBlocks, int32_t Period_us, int32_t Flags) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  const SP_SAMPLER_CONF& C = pT->pConf->Sampler;
  const SP_PROBE_CONF* pProbe = SP_OpenProbeConf();
  if (pProbe->CapsEx.count(kCapHSS) == 0) {
    return -4;
  }
  if (S.Sampling.pHss || paDesc == nullptr || NumBlocks < 1 || Period_us < 0) {
    return -1;  /* a second start without a stop stays visible */
  }
  if ((uint32_t)NumBlocks > C.HssMaxBlocks) {
    return -3;
  }
  uint64_t Bytes = 0;
  for (int32_t i = 0; i < NumBlocks; ++i) {
    if (paDesc[i].NumBytes == 0) {
      return -1;
    }
    Bytes += paDesc[i].NumBytes;
  }
  if (Bytes > C.HssMaxBytesPerSample) {
    return -2;
  }
  std::vector<SP_HSS::BLOCK> Blocks;
  for (int32_t i = 0; i < NumBlocks; ++i) {
    const ZELVO_HSS_MEM_BLOCK_DESC& d = paDesc[i];
    uint32_t Mapped = pT->Bus.Walk(d.Addr, d.NumBytes, [](SP_BUS_REGION&, uint32_t, uint32_t, uint32_t) { return true; });
    if (Mapped != d.NumBytes) {
      return -1;
    }
    SP_BUS_REGION* r = pT->Bus.Find(d.Addr);
    bool Plain = r->Win.Kind == SP_WIN_RAM && !r->pMmio && (uint64_t)d.Addr + d.NumBytes <= (uint64_t)r->Win.Base + r->Win.Size;
    Blocks.push_back({d.Addr, d.NumBytes, Plain ? r->Data.data() + (d.Addr - r->Win.Base) : nullptr});
  }
  uint32_t Period = std::max<uint32_t>((uint32_t)Period_us, C.HssMinPeriodUs);
  uint64_t Now = SP_ClockUs(pT);
  S.Sampling.pHss = std::make_shared<SP_HSS>(std::move(Blocks), Period, Now, C.HssQueueBytes);
  S.Sampling.HssDropped = 0;
  SP_MarkSamplingStart();
  if (SP_TraceIsOn()) {
    std::string s = ",\"blocks\":[";
    for (int32_t i = 0; i < NumBlocks; ++i) {
      s += (i ? ",[" : "[") + std::to_string(paDesc[i].Addr) + "," + std::to_string(paDesc[i].NumBytes) + "]";
    }
    s += "],\"period_us\":" + std::to_string(Period_us) + ",\"flags\":" + std::to_string(Flags) +
         ",\"t_us\":" + std::to_string(Now);
    SP_TraceCallExtra(s);
  }
  return 0;
}

int SPI_HSS_Read(void* pBuffer, uint32_t BufferSize) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  if (!S.Sampling.pHss || (pBuffer == nullptr && BufferSize > 0)) {
    SP_PassQuantum(pT);  /* a refused read is an ordinary call */
    return -1;
  }
  SP_PassReadTime(pT);
  SP_HSS& H = *S.Sampling.pHss;
  uint64_t Dropped = H.TakeDropped();
  if (Dropped > 0) {
    SP_TraceLine("{\"hss\":\"dropped\",\"records\":" + std::to_string(Dropped) + "}");
  }
  return (int)H.Take(static_cast<uint8_t*>(pBuffer), BufferSize);
}

int SPI_HSS_Stop(void) {
  SP_HssStop();
  return 0;
}
