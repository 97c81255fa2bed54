/* SP_SwoStimulus: the probe's separation of the SWO stream into its 32
 * stimulus ports (SWO_ReadStimulus). The decoder takes the capture bytes it
 * has not taken yet (from DecodePos on; the raw bytes stay for SWO_Read) and
 * appends each source packet's payload to its port's queue, which keeps its
 * newest SP_SWO_BUFFER_BYTES. Packets of the trace protocol:
 *   source        header bits 1..0 = 1, 2, 3 (1, 2, 4 payload bytes), bit 2
 *                 = 0, port in bits 7..3, payload little endian: queued;
 *   hardware      the same with bit 2 set: skipped by its length;
 *   sync          five or more 0x00, then 0x80: skipped;
 *   overflow      0x70: skipped;
 *   time stamps   0xC0, 0xD0, 0xE0, 0xF0 and up to four continuation bytes
 *                 (bit 7 set = another follows), and the one-byte forms
 *                 0x10 to 0x60: skipped;
 * any other byte is skipped alone. A packet whose bytes have not all
 * arrived stays for the next read. */
#include <algorithm>

#include "SP.h"

namespace {

constexpr uint32_t kCapSWO = 0x00800000u;
constexpr size_t kNumPorts = 32;

constexpr long kWait = -1;  /* the packet is not complete yet */

/* The length of the packet that starts at Buf[Pos], or kWait. */
long _PacketLength(const std::deque<uint8_t>& Buf, size_t Pos) {
  const size_t Avail = Buf.size() - Pos;
  const uint8_t b = Buf[Pos];
  if (b == 0x00) {
    size_t z = 0;
    while (z < Avail && Buf[Pos + z] == 0x00) {
      ++z;
    }
    if (z == Avail) {
      return kWait;  /* may still become a sync packet */
    }
    /* Each zero that does not start a sync packet is skipped alone, and so
     * is every zero behind it: the run goes at once. */
    return Buf[Pos + z] == 0x80 && z >= 5 ? (long)z + 1 : (long)z;
  }
  if ((b & 0x03u) != 0) {  /* source or hardware packet */
    size_t n = 1 + ((b & 0x03u) == 3 ? 4u : (b & 0x03u));
    return n <= Avail ? (long)n : kWait;
  }
  if ((b & 0xCFu) == 0xC0u) {  /* local time stamp with continuation bytes */
    for (size_t k = 1; k <= 4; ++k) {
      if (k >= Avail) {
        return kWait;
      }
      if ((Buf[Pos + k] & 0x80u) == 0 || k == 4) {
        return (long)k + 1;
      }
    }
  }
  return 1;  /* overflow, one-byte time stamp, anything else */
}

void _Queue(std::deque<uint8_t>* pQ, const std::deque<uint8_t>& Buf, size_t From, size_t n) {
  pQ->insert(pQ->end(), Buf.begin() + (long)From, Buf.begin() + (long)(From + n));
  if (pQ->size() > SP_SWO_BUFFER_BYTES) {
    pQ->erase(pQ->begin(), pQ->begin() + (long)(pQ->size() - SP_SWO_BUFFER_BYTES));
  }
}

void _Decode(SP_SESSION::SWO_CAPTURE* pC) {
  const std::deque<uint8_t>& Buf = pC->Buf;
  size_t Pos = pC->DecodePos;
  while (Pos < Buf.size()) {
    long n = _PacketLength(Buf, Pos);
    if (n == kWait) {
      break;
    }
    uint8_t b = Buf[Pos];
    if ((b & 0x03u) != 0 && (b & 0x04u) == 0) {
      _Queue(&pC->aPort[b >> 3], Buf, Pos + 1, (size_t)n - 1);
    }
    Pos += (size_t)n;
  }
  pC->DecodePos = Pos;
}

void _TraceDelivered(const uint8_t* p, uint32_t n) {
  static const char acHex[] = "0123456789abcdef";
  std::string s = ",\"rd\":\"";
  s.reserve(s.size() + 2 * (size_t)n + 1);
  for (uint32_t i = 0; i < n; ++i) {
    s += acHex[p[i] >> 4];
    s += acHex[p[i] & 15];
  }
  SP_TraceCallExtra(s + "\"");
}

}  // namespace

int SPI_SWO_ReadStimulus(int32_t Port, uint8_t* pData, uint32_t NumBytes) {
  SP_SESSION& S = SP_Session();
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p == nullptr || (p->EmuCaps & kCapSWO) == 0 || S.pTarget == nullptr || !S.Connected || Port < 0 ||
      (size_t)Port >= kNumPorts || (pData == nullptr && NumBytes > 0)) {
    return -1;
  }
  SP_SwoTakeInput();
  _Decode(&S.SWO);
  std::deque<uint8_t>& Q = S.SWO.aPort[Port];
  uint32_t n = (uint32_t)std::min<size_t>(NumBytes, Q.size());
  std::copy(Q.begin(), Q.begin() + n, pData);
  Q.erase(Q.begin(), Q.begin() + n);
  if (SP_TraceIsOn()) {
    _TraceDelivered(pData, n);
  }
  return (int)n;
}
