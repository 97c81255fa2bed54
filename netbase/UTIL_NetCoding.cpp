/*
 * Hexadecimal and binary-escape coding of protocol packets. Packet bytes come
 * from outside: every routine is bounded by its input length and by the
 * capacity of its output.
 */
#include "UTIL_NET.h"

#include <cstring>

namespace {

// Converts packet bytes to and from hex digits and the '}' escape form. Encoding to hex looks up
// ready digit pairs in a table filled during static initialization and not changed afterwards;
// decoding goes digit by digit through UTIL_HexCharToVal. The hex coders check the room once
// before they write, while the escape coder checks it per byte, since its output length depends on
// the data.
struct HEX_PAIRS {
  char ac[2][256][2];  /* [lower case][byte] -> two digits */
  HEX_PAIRS() {
    for (int Lower = 0; Lower < 2; Lower++) {
      const char* sDigits = Lower ? "0123456789abcdef" : "0123456789ABCDEF";
      for (int b = 0; b < 256; b++) {
        ac[Lower][b][0] = sDigits[b >> 4];
        ac[Lower][b][1] = sDigits[b & 15];
      }
    }
  }
};

const HEX_PAIRS _HexPairs;

// '}' has to be in this set, otherwise a plain 0x7D in the data would be taken for an escape mark
// when decoding.
bool _IsEscaped(uint8_t b) {
  return b == 0x23 || b == 0x24 || b == 0x2A || b == 0x7D;
}

}  // namespace

int UTIL_HexToBin(void* pDest, const char* sHex, uint32_t NumBytes, int Options, uint32_t DestSize) {
  // Summed in 64 bits: 0xFFFFFFFF bytes plus the NUL would wrap to 0 and pass the size test.
  uint64_t Need = (uint64_t)NumBytes + ((Options & UTIL_HEX_ADD_NUL) ? 1 : 0);
  if (pDest == nullptr || sHex == nullptr || Need > DestSize) {
    return UTIL_NET_ERR_NO_ROOM;
  }
  uint8_t* p = (uint8_t*)pDest;
  for (uint32_t i = 0; i < NumBytes; i++) {
    int Hi = UTIL_HexCharToVal((unsigned char)sHex[0]);
    if (Hi < 0) {
      // Leaving before sHex[1] is read matters when sHex[0] is the terminating NUL.
      return UTIL_NET_ERR_NOT_HEX;
    }
    int Lo = UTIL_HexCharToVal((unsigned char)sHex[1]);
    if (Lo < 0) {
      return UTIL_NET_ERR_NOT_HEX;
    }
    *p++ = (uint8_t)((Hi << 4) | Lo);
    sHex += 2;
  }
  if (Options & UTIL_HEX_ADD_NUL) {
    *p = 0;
  }
  return 0;
}

int UTIL_BinToHex(char* pDest, const void* pData, uint32_t NumBytes, int Flags, uint32_t DestSize) {
  uint64_t Need = (uint64_t)NumBytes * 2 + ((Flags & UTIL_HEX_ADD_NUL) ? 1 : 0);
  if (pDest == nullptr || (pData == nullptr && NumBytes) || Need > DestSize) {
    return UTIL_NET_ERR_GENERAL;
  }
  const uint8_t* pSrc = (const uint8_t*)pData;
  const int Lower = (Flags & UTIL_HEX_LOWER) ? 1 : 0;
  if (Flags & UTIL_HEX_ADD_NUL) {
    // Index 2 * NumBytes lies behind the last source byte, so storing the NUL first does no harm
    // when encoding in place.
    pDest[(size_t)NumBytes * 2] = '\0';
  }
  /* Backwards: byte i is read before its two digits overwrite bytes 2i, 2i+1. */
  for (uint32_t i = NumBytes; i-- > 0;) {
    const char* pPair = _HexPairs.ac[Lower][pSrc[i]];
    pDest[(size_t)i * 2]     = pPair[0];
    pDest[(size_t)i * 2 + 1] = pPair[1];
  }
  return 0;
}

int UTIL_BinToHexStr(char* pDest, const void* pData, uint32_t NumBytes, int Flag, uint32_t DestSize) {
  return UTIL_BinToHex(pDest, pData, NumBytes, Flag ? UTIL_HEX_ADD_NUL : 0, DestSize);
}

int UTIL_ParseHexBytes(const char* sHex, void* pBuffer, uint32_t BufferSize, int Mode) {
  if (pBuffer == nullptr) {
    return 0;
  }
  uint8_t* p = (uint8_t*)pBuffer;
  memset(p, 0, BufferSize);
  uint32_t n = 0;
  if (sHex) {
    while (n < BufferSize) {
      int Hi = UTIL_HexCharToVal((unsigned char)sHex[0]);
      if (Hi < 0) {
        break;
      }
      int Lo = UTIL_HexCharToVal((unsigned char)sHex[1]);
      if (Lo < 0) {
        break;
      }
      p[n++] = (uint8_t)((Hi << 4) | Lo);
      sHex += 2;
    }
  }
  if (Mode == UTIL_HEXBYTES_REVERSE) {
    // The zero padding is reversed too: "1234" in a 4-byte buffer goes from 12 34 00 00 to 00 00
    // 34 12.
    UTIL_ReverseBytes(p, BufferSize);
  }
  return (int)n;
}

int UTIL_EscapeBinary(void* pDest, const void* pData, uint32_t NumBytes, uint32_t DestSize) {
  if (pDest == nullptr || (pData == nullptr && NumBytes)) {
    return UTIL_NET_ERR_GENERAL;
  }
  const uint8_t* pSrc = (const uint8_t*)pData;
  uint8_t*       pOut = (uint8_t*)pDest;
  uint32_t       n    = 0;
  for (uint32_t i = 0; i < NumBytes; i++) {
    uint8_t b = pSrc[i];
    if (_IsEscaped(b)) {
      // n never exceeds DestSize, so the subtraction cannot wrap, whereas n + 2 could near the top
      // of the range. Output can run ahead of the input, so the two buffers must not overlap.
      if (DestSize - n < 2) {
        return UTIL_NET_ERR_GENERAL;
      }
      pOut[n++] = 0x7D;
      pOut[n++] = (uint8_t)(b ^ 0x20);
    } else {
      if (DestSize - n < 1) {
        return UTIL_NET_ERR_GENERAL;
      }
      pOut[n++] = b;
    }
  }
  return (int)n;
}

int UTIL_UnescapeBinary(void* pDest, const void* pData, uint32_t NumBytes) {
  if (pDest == nullptr || (pData == nullptr && NumBytes)) {
    return UTIL_NET_ERR_GENERAL;
  }
  const uint8_t* pSrc = (const uint8_t*)pData;
  uint8_t*       pOut = (uint8_t*)pDest;
  uint32_t       n    = 0;
  for (uint32_t i = 0; i < NumBytes; i++) {
    uint8_t b = pSrc[i];
    if (b == 0x7D) {
      if (i + 1 >= NumBytes) {
        return UTIL_NET_ERR_GENERAL;
      }
      // Taking the second byte here keeps it from being seen as a new mark: 7D 5D gives one 7D,
      // and 7D 03 gives 23.
      b = (uint8_t)(pSrc[++i] ^ 0x20);
    }
    pOut[n++] = b;
  }
  return (int)n;
}
