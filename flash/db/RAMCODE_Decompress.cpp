/* RAMCODE_Decompress: the decoder of the compressed loader images (format
 * in RAMCODE.h). The bit reader never reads past the source; every copy is
 * checked against what was written so far and against the room left. */
#include "RAMCODE_DECOMPRESS.h"

namespace {

const uint32_t kEndLength = 259;
const uint32_t kMaxWindow = 6;

class BITREADER {
 public:
  BITREADER(const uint8_t* p, uint32_t n) : m_p(p), m_NumBits((uint64_t)n * 8) {}
  uint64_t Left() const { return m_Pos < m_NumBits ? m_NumBits - m_Pos : 0; }
  /* Reads n bits (n <= 24), lowest first; false when fewer remain. */
  bool Get(uint32_t n, uint32_t* pValue) {
    if (Left() < n) {
      return false;
    }
    *pValue = GetPadded(n);
    return true;
  }
  /* Reads n bits; bits past the end of the source read as 0. */
  uint32_t GetPadded(uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++m_Pos) {
      if (m_Pos < m_NumBits && ((m_p[m_Pos >> 3] >> (m_Pos & 7)) & 1u) != 0) {
        v |= 1u << i;
      }
    }
    return v;
  }

 private:
  const uint8_t* m_p;
  uint64_t m_NumBits;
  uint64_t m_Pos = 0;
};

/* The length of a match whose first code bit (1) was read: 2..259, or 0
 * when the source ends inside the code. */
uint32_t _ReadLength(BITREADER& r) {
  uint32_t b = 0;
  if (!r.Get(1, &b)) {
    return 0;
  }
  if (b == 0) {                       /* 1 0 L */
    return r.Get(1, &b) ? 2 + b : 0;
  }
  if (!r.Get(1, &b)) {
    return 0;
  }
  if (b == 1) {                       /* 1 1 1 L */
    return r.Get(1, &b) ? 4 + b : 0;
  }
  uint32_t V = 0;                     /* 1 1 0, then (value, stop) pairs */
  for (uint32_t k = 1;; ++k) {
    uint32_t Value = 0, Stop = 0;
    if (!r.Get(1, &Value)) {
      return 0;
    }
    V |= Value << (k - 1);
    if (k == 7) {                     /* the seventh pair has no stop bit */
      return 4 + (1u << k) + V;
    }
    if (!r.Get(1, &Stop)) {
      return 0;
    }
    if (Stop != 0) {
      return 4 + (1u << k) + V;
    }
  }
}

}  // namespace

int RAMCODE_Decompress(const void* pSource, uint32_t SourceSize, void* pDest, uint32_t DestSize) {
  const uint8_t* pSrc = static_cast<const uint8_t*>(pSource);
  uint8_t* pOut = static_cast<uint8_t*>(pDest);
  if (pSrc == nullptr || SourceSize == 0) {
    return RAMCODE_ERR_TRUNCATED;
  }
  if (pOut == nullptr) {
    DestSize = 0;
  }
  if (DestSize > 0x7FFFFFFFu) {
    DestSize = 0x7FFFFFFFu;  /* the count must fit the result */
  }
  BITREADER r(pSrc, SourceSize);
  uint32_t W = r.GetPadded(3);
  if (W > kMaxWindow) {
    return RAMCODE_ERR_WINDOW;
  }
  uint32_t n = 0;          /* bytes written */
  uint32_t LastDist = 0;   /* 0: no match yet */
  for (;;) {
    uint32_t Flag = 0;
    if (!r.Get(1, &Flag)) {
      return RAMCODE_ERR_TRUNCATED;
    }
    if (Flag == 0) {
      uint32_t Byte = r.GetPadded(8);  /* a literal cut by the end is still written */
      if (n >= DestSize) {
        return RAMCODE_ERR_NO_ROOM;
      }
      pOut[n++] = (uint8_t)Byte;
      continue;
    }
    uint32_t Len = _ReadLength(r);
    if (Len == 0) {
      return RAMCODE_ERR_TRUNCATED;
    }
    if (Len == kEndLength) {
      return (int)n;
    }
    uint32_t D = 0;
    if (!r.Get(3, &D)) {
      return RAMCODE_ERR_TRUNCATED;
    }
    uint32_t Dist = 0;
    if (D == 0) {
      if (LastDist == 0) {
        return RAMCODE_ERR_NO_PREV_DIST;
      }
      Dist = LastDist;
    } else {
      uint32_t NumBits = D == 1 ? W + 2 : W + D;
      uint32_t X = 0;
      if (!r.Get(NumBits, &X)) {
        return RAMCODE_ERR_TRUNCATED;
      }
      Dist = D == 1 ? X + 1 : (1u << NumBits) + X + 1;
    }
    if (Dist > n) {
      return RAMCODE_ERR_DISTANCE;
    }
    if (Len > DestSize - n) {
      return RAMCODE_ERR_NO_ROOM;
    }
    for (uint32_t i = 0; i < Len; ++i, ++n) {
      pOut[n] = pOut[n - Dist];
    }
    LastDist = Dist;
  }
}
