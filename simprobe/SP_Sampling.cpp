/* SP_Sampling: raw trace and high-speed sampling of the connected target.
 *
 * Raw trace: RAWTRACE_Control command 2 answers the target's "trace_hz"
 * (0: nothing measured), 0 starts and 1 stops; RAWTRACE_Read delivers a
 * fixed pattern while started (byte i = i & 0xFF, counted across reads).
 *
 * Sampling: HSS_Start takes memory blocks that must be readable and a
 * period; HSS_Read gives the records due since the last read in virtual
 * time (one per period, as many whole ones as fit), each a u32 time stamp
 * in virtual microseconds followed by the blocks' bytes as they are at
 * the time of the read. */
#include <cstring>

#include "SP.h"

namespace {

constexpr uint32_t kMaxHssRecord = 64u * 1024u;  /* bytes of one record the probe can sample */

uint64_t _NowUs(const SP_TARGET* pT) {
  uint64_t Hz = pT->pConf->CPUHz != 0 ? pT->pConf->CPUHz : 1;
  return pT->pCore->InstCount() * 1000000ull / Hz;
}

uint32_t _RecordSize(const SP_SESSION::HSS& H) {
  uint32_t n = 4;
  for (const ZELVO_HSS_MEM_BLOCK_DESC& d : H.Blocks) {
    n += d.NumBytes;
  }
  return n;
}

}  // namespace

int SPI_RAWTRACE_Control(uint32_t Cmd, uint64_t Arg) {
  (void)Arg;
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  switch (Cmd) {
    case 0:
      S.RawTraceOn = true;
      S.RawTraceBytes = 0;
      return 0;
    case 1:
      S.RawTraceOn = false;
      return 0;
    case 2:
      return (int)(pT->pConf->TraceHz & 0x7FFFFFFFu);
    default:
      return -1;
  }
}

int SPI_RAWTRACE_Read(uint8_t* pData, uint32_t NumBytes) {
  SP_SESSION& S = SP_Session();
  if (!S.RawTraceOn || (pData == nullptr && NumBytes > 0) || NumBytes > 0x7FFFFFFFu) {
    return -1;
  }
  for (uint32_t i = 0; i < NumBytes; ++i) {
    pData[i] = (uint8_t)(S.RawTraceBytes++ & 0xFF);
  }
  return (int)NumBytes;
}

int SPI_HSS_Start(ZELVO_HSS_MEM_BLOCK_DESC* paDesc, int32_t NumBlocks, int32_t Period_us, int32_t Flags) {
  (void)Flags;
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || paDesc == nullptr || NumBlocks < 1 || Period_us <= 0) {
    return -1;
  }
  uint64_t Size = 4;
  for (int32_t i = 0; i < NumBlocks; ++i) {
    const ZELVO_HSS_MEM_BLOCK_DESC& d = paDesc[i];
    Size += d.NumBytes;
    if (d.NumBytes == 0 || Size > kMaxHssRecord) {
      return -1;
    }
    std::vector<uint8_t> Probe(d.NumBytes);
    if (SP_ReadTarget(d.Addr, d.NumBytes, Probe.data()) != d.NumBytes) {
      return -1;
    }
  }
  S.Hss.Blocks.assign(paDesc, paDesc + NumBlocks);
  S.Hss.PeriodUs = (uint32_t)Period_us;
  S.Hss.StartUs = _NowUs(pT);
  S.Hss.Taken = 0;
  S.Hss.On = true;
  return 0;
}

int SPI_HSS_Read(void* pBuffer, uint32_t BufferSize) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || !S.Hss.On || (pBuffer == nullptr && BufferSize > 0)) {
    return -1;
  }
  uint32_t RecSize = _RecordSize(S.Hss);
  uint64_t Due = (_NowUs(pT) - S.Hss.StartUs) / S.Hss.PeriodUs - S.Hss.Taken;
  uint64_t Fit = std::min<uint64_t>(BufferSize / RecSize, 0x7FFFFFFFu / RecSize);
  uint64_t n = std::min(Due, Fit);
  uint8_t* p = static_cast<uint8_t*>(pBuffer);
  for (uint64_t k = 0; k < n; ++k) {
    uint32_t Stamp = (uint32_t)(S.Hss.StartUs + (S.Hss.Taken + k + 1) * S.Hss.PeriodUs);
    std::memcpy(p, &Stamp, 4);
    p += 4;
    for (const ZELVO_HSS_MEM_BLOCK_DESC& d : S.Hss.Blocks) {
      if (SP_ReadTarget(d.Addr, d.NumBytes, p) != d.NumBytes) {
        std::memset(p, 0, d.NumBytes);
      }
      p += d.NumBytes;
    }
  }
  S.Hss.Taken += n;
  return (int)(n * RecSize);
}

int SPI_HSS_Stop(void) {
  SP_SESSION& S = SP_Session();
  S.Hss.On = false;
  S.Hss.Blocks.clear();
  return 0;
}
