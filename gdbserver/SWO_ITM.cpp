/* SWO_ITM: the ITM packet walk over the SWO bytes read from the probe. The
 * payload of stimulus packets (any port) goes to the ITM output; every
 * other packet is skipped. A packet split across two reads stays for the
 * next one; an invalid packet is skipped as one byte. */
#include <atomic>

#include "SWO.h"

namespace {

std::atomic<SWO_ITM_OUTPUT_FUNC*> _pfOutput{nullptr};

/* A source packet: header bits 0-1 give 1, 2 or 4 payload bytes; bit 2 set
 * means a hardware source (discriminator in bits 3-7). */
int _SourcePacket(uint8_t h, uint32_t NumBytes) {
  static const int aLen[4] = {0, 1, 2, 4};
  int n = aLen[h & 3u];
  if ((h & 4u) != 0) {
    uint32_t Disc = h >> 3;
    if ((Disc == 0 && n != 1) || (Disc == 1 && n != 2) || (Disc == 2 && n == 2)) {
      return -1;
    }
  }
  return NumBytes >= (uint32_t)(1 + n) ? 1 + n : 0;
}

/* Synchronisation: four zero bytes and 0x80 after the first zero. */
int _SyncPacket(const uint8_t* p, uint32_t NumBytes) {
  for (uint32_t i = 1; i <= 5; ++i) {
    if (i >= NumBytes) {
      return 0;
    }
    if (i < 5 ? p[i] != 0 : p[i] != 0x80u) {
      return 1;
    }
  }
  return 6;
}

/* Extension packet: continuation bit 7 in up to three following bytes; the
 * fourth ends it (unless the header's low nibble is 0 and it continues). */
int _ExtensionPacket(const uint8_t* p, uint32_t NumBytes) {
  for (uint32_t i = 1; i <= 3; ++i) {
    if (i >= NumBytes) {
      return 0;
    }
    if ((p[i] & 0x80u) == 0) {
      return (int)i + 1;
    }
  }
  if (NumBytes < 5) {
    return 0;
  }
  return ((p[0] & 0x0Fu) == 0 && (p[4] & 0x80u) != 0) ? -1 : 5;
}

}  // namespace

void SWO_SetITMOutput(SWO_ITM_OUTPUT_FUNC* pfOutput) { _pfOutput.store(pfOutput); }

int SWO_ParseITMPacket(const uint8_t* pData, uint32_t NumBytes) {
  if (pData == nullptr || NumBytes == 0) {
    return 0;
  }
  uint8_t h = pData[0];
  if (h == 0) {
    return _SyncPacket(pData, NumBytes);
  }
  if (h == 0x70u) {
    return 1;  /* overflow */
  }
  if ((h & 3u) != 0) {
    return _SourcePacket(h, NumBytes);
  }
  if ((h & 0x80u) == 0) {
    return 1;
  }
  return _ExtensionPacket(pData, NumBytes);
}

uint32_t SWO_ConsumeITMPackets(const uint8_t* pData, uint32_t NumBytes) {
  SWO_ITM_OUTPUT_FUNC* pfOut = _pfOutput.load();
  uint32_t Pos = 0;
  while (Pos < NumBytes) {
    int r = SWO_ParseITMPacket(pData + Pos, NumBytes - Pos);
    if (r == 0) {
      break;
    }
    if (r < 0) {
      ++Pos;
      continue;
    }
    uint8_t h = pData[Pos];
    if (h != 0 && (h & 3u) != 0 && (h & 4u) == 0 && pfOut != nullptr) {
      pfOut(pData + Pos + 1, (uint32_t)r - 1);
    }
    Pos += (uint32_t)r;
  }
  return Pos;
}
