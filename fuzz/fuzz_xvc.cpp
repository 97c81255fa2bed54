/* libFuzzer target: the XVC command parse of ZelvoXVCDServer on a byte
 * stream delivered the way its serve step takes it (received pieces piled
 * into an 8192-byte buffer, commands parsed off the front until one is
 * incomplete). Each parse sees the unconsumed bytes in a heap block of
 * exactly their size, so any read past them shows. The hooks check what
 * they are handed: a shift has bits and whole vectors inside the block,
 * its TDO fits the reply; the speed hooks answer speeds the input chooses,
 * 0 included. A parse consumes no more than it got, answers no more than
 * the reply holds, and answers nothing when it consumes nothing. */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "XVCD_Internal.h"

namespace {

const uint8_t* _pBlock;
size_t _BlockSize;
uint32_t _Speed;
volatile uint8_t _Sink;

bool _Inside(const uint8_t* p, size_t n) { return p >= _pBlock && p + n <= _pBlock + _BlockSize; }

int _Jtag(const uint8_t* pTDI, uint8_t* pTDO, const uint8_t* pTMS, uint32_t NumBits) {
  size_t n = ((size_t)NumBits + 7) / 8;
  if (NumBits == 0 || n > XVCD_BUFFER_SIZE || !_Inside(pTDI, n) || !_Inside(pTMS, n) || pTMS + n != pTDI) {
    std::abort();
  }
  for (size_t i = 0; i < n; ++i) {
    pTDO[i] = (uint8_t)(pTDI[i] ^ pTMS[i]);
  }
  return 0;
}

uint32_t _SetSpeed(uint32_t kHz) {
  _Sink = (uint8_t)kHz;
  return _Speed;
}
uint32_t _GetSpeed(void) { return _Speed; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 2) {
    return 0;
  }
  size_t Piece = 1 + pData[0] % 64 * 64;  /* how TCP cut the stream */
  _Speed = pData[1] % 4 == 0 ? 0 : pData[1] * 997u;
  pData += 2;
  Size -= 2;
  XVCD_HOOKS Hooks = {_Jtag, _SetSpeed, _GetSpeed};
  std::vector<uint8_t> Rx;
  std::vector<uint8_t> Reply(XVCD_BUFFER_SIZE);
  size_t Pos = 0;
  while (Pos < Size) {
    if (Rx.size() >= (size_t)XVCD_BUFFER_SIZE) {
      return 0;  /* the serve step ends such a connection */
    }
    size_t n = std::min({Piece, Size - Pos, (size_t)XVCD_BUFFER_SIZE - Rx.size()});
    Rx.insert(Rx.end(), pData + Pos, pData + Pos + n);
    Pos += n;
    size_t Done = 0;
    while (Done < Rx.size()) {
      size_t Left = Rx.size() - Done;
      uint8_t* pBlock = (uint8_t*)std::malloc(Left);
      std::memcpy(pBlock, Rx.data() + Done, Left);
      _pBlock = pBlock;
      _BlockSize = Left;
      int ReplyLen = -7;
      int Used = XVCD_ParseCommand(&Hooks, pBlock, (int)Left, Reply.data(), (int)Reply.size(), &ReplyLen);
      std::free(pBlock);
      if (Used < 0) {
        return 0;  /* the connection ends */
      }
      if ((size_t)Used > Left || ReplyLen < 0 || ReplyLen > (int)Reply.size() || (Used == 0 && ReplyLen != 0)) {
        std::abort();
      }
      if (Used == 0) {
        break;
      }
      Done += (size_t)Used;
    }
    Rx.erase(Rx.begin(), Rx.begin() + (long)Done);
  }
  return 0;
}
