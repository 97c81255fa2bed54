/*
 * CRC over buffers: the carry-less multiply path for long runs where the
 * CPU has it, 16 bytes per step through the sliced tables otherwise, and
 * single bytes for the rest. Every path gives the register that processing
 * the bytes one by one gives.
 */
#include "CRC.h"
#include "CRC_Internal.h"

#include <string.h>

namespace {

inline uint32_t _Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);  // the suite runs on little-endian hosts
  return v;
}

uint32_t _Calc(const uint8_t* p, size_t NumBytes, uint32_t Crc, uint32_t Poly) {
  const CRC_TABLES* pT = CRC__GetTables(Poly);
  if (pT == nullptr) {
    return CRC__CalcBitwise(p, NumBytes, Crc, Poly);
  }
  if (pT->UseClmul && NumBytes >= 64) {
    size_t n = NumBytes & ~(size_t)15;
    Crc = CRC__CalcClmul(&pT->Fold, p, n, Crc);
    p += n;
    NumBytes -= n;
  }
  return CRC__CalcSliced(pT, p, NumBytes, Crc);
}

}  // namespace

uint32_t CRC__CalcSliced(const CRC_TABLES* pT, const uint8_t* p, size_t NumBytes, uint32_t Crc) {
  const uint32_t (*T)[256] = pT->aT;
  while (NumBytes >= 16) {
    uint32_t a = _Load32(p) ^ Crc;
    uint32_t b = _Load32(p + 4);
    uint32_t c = _Load32(p + 8);
    uint32_t d = _Load32(p + 12);
    Crc = T[15][a & 0xFF] ^ T[14][(a >> 8) & 0xFF] ^ T[13][(a >> 16) & 0xFF] ^ T[12][a >> 24] ^
          T[11][b & 0xFF] ^ T[10][(b >> 8) & 0xFF] ^ T[9][(b >> 16) & 0xFF] ^ T[8][b >> 24] ^
          T[7][c & 0xFF] ^ T[6][(c >> 8) & 0xFF] ^ T[5][(c >> 16) & 0xFF] ^ T[4][c >> 24] ^
          T[3][d & 0xFF] ^ T[2][(d >> 8) & 0xFF] ^ T[1][(d >> 16) & 0xFF] ^ T[0][d >> 24];
    p += 16;
    NumBytes -= 16;
  }
  while (NumBytes-- != 0) {
    Crc = (Crc >> 8) ^ T[0][(Crc ^ *p++) & 0xFF];
  }
  return Crc;
}

uint32_t CRC__CalcBitwise(const uint8_t* p, size_t NumBytes, uint32_t Crc, uint32_t Poly) {
  while (NumBytes-- != 0) {
    Crc ^= *p++;
    for (int k = 0; k < 8; k++) {
      Crc = (Crc >> 1) ^ ((Crc & 1u) ? Poly : 0u);
    }
  }
  return Crc;
}

uint32_t CRC_Calc(const void* pData, uint32_t NumBytes, uint32_t Crc, uint32_t Poly) {
  if (pData == nullptr || NumBytes == 0) {
    return Crc;
  }
  return _Calc((const uint8_t*)pData, NumBytes, Crc, Poly);
}

uint32_t CRC_Calc32(const void* pData, uint32_t NumBytes, uint32_t Crc) {
  return CRC_Calc(pData, NumBytes, Crc, CRC_POLY_CRC32);
}

uint32_t CRC_Calc32C(const void* pData, uint32_t NumBytes, uint32_t Crc) {
  return CRC_Calc(pData, NumBytes, Crc, CRC_POLY_CRC32C);
}

uint32_t CRC_CalcFill(uint8_t Value, uint32_t Count, uint32_t Crc, uint32_t Poly) {
  uint8_t ab[4096];
  memset(ab, Value, sizeof(ab));
  while (Count != 0) {
    uint32_t n = Count < sizeof(ab) ? Count : (uint32_t)sizeof(ab);
    Crc = _Calc(ab, n, Crc, Poly);
    Count -= n;
  }
  return Crc;
}
