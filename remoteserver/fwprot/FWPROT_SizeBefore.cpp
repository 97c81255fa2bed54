/*
 * Sizing of a firmware command before it goes to the probe: its write size W
 * (code byte included) and read size R from its code and parameters. One
 * rule per code in a 256-row table: fixed sizes, refused codes, or a sizing
 * function that fetches the parameter bytes it reads, and no more. Sizes are
 * 64-bit values computed from 32-bit client fields; the caps are checked
 * once, behind the rule, before the rest of the command is read.
 */
#include "FWPROT_Internal.h"

#include <array>

namespace {

constexpr int SIZE_OK = 0;
constexpr int SIZE_FAIL = -1;  // the client's stream failed
constexpr int SIZE_STOP = -2;  // refused: reported as an unknown command

// The command being sized: fetches bytes on demand and reads values from
// them. A read behind the fetched bytes gives 0 and marks the command, which
// is then refused; the rules below never do it.
struct CMD {
  FWPROT_CONTEXT* p;
  int             Code;
  int64_t         W;
  int64_t         R;
  bool            ReadPastFetched;

  int Need(uint64_t n) {
    if (p->fetched >= n) {
      return SIZE_OK;
    }
    return FWPROT_FetchClient(p, n - p->fetched) == 0 ? SIZE_OK : SIZE_FAIL;
  }
  uint8_t C(uint64_t i) {
    if (i >= p->fetched) {
      ReadPastFetched = true;
      return 0;
    }
    return p->wrBuf[p->cmd + i];
  }
  uint32_t C16(uint64_t i) { return (uint32_t)C(i) | (uint32_t)C(i + 1) << 8; }
  uint32_t C32(uint64_t i) { return C16(i) | C16(i + 2) << 16; }
  int Set(int64_t WrSize, int64_t RdSize) {
    W = WrSize;
    R = RdSize;
    return SIZE_OK;
  }
};

#define NEED(c, n)                           \
  do {                                       \
    if ((c).Need(n) != SIZE_OK) {            \
      return SIZE_FAIL;                      \
    }                                        \
  } while (0)

// Bytes for n bits.
int64_t K(uint32_t n) {
  return ((int64_t)n + 7) / 8;
}

// A product of two 32-bit fields, held at 2^62 so that small sums on top of
// it cannot overflow; anything that large is refused by the caps anyway.
int64_t Mul(uint32_t a, uint32_t b) {
  uint64_t n = (uint64_t)a * b;
  return n > ((uint64_t)1 << 62) ? (int64_t)1 << 62 : (int64_t)n;
}

/*********************************************************************
 * Parameter lists. Each stops with SIZE_STOP as soon as its position would
 * pass FWPROT_MAX_LIST: real lists are a few dozen bytes.
 */
// Items of {length L, one byte, L bytes}, ended by a zero length byte: *pEnd
// is behind the zero byte. *pLast3, when given, becomes the value of the last
// item of type 3 (its 32-bit data when L is 4, else -1).
int _ItemList(CMD& c, uint64_t i, uint64_t* pEnd, int64_t* pLast3) {
  uint64_t k = i;
  for (;;) {
    if (k + 1 > FWPROT_MAX_LIST) {
      return SIZE_STOP;
    }
    NEED(c, k + 1);
    uint32_t L = c.C(k);
    if (L == 0) {
      *pEnd = k + 1;
      return SIZE_OK;
    }
    uint64_t Next = k + L + 2;
    if (Next + 1 > FWPROT_MAX_LIST) {
      return SIZE_STOP;
    }
    NEED(c, Next);
    if (pLast3 != nullptr && c.C(k + 1) == 3) {
      *pLast3 = L == 4 ? (int64_t)(int32_t)c.C32(k + 2) : -1;
    }
    k = Next;
  }
}

// Bytes up to a byte 255: *pEnd is behind it.
int _ByteList(CMD& c, uint64_t i, uint64_t* pEnd) {
  for (uint64_t k = i;; k++) {
    if (k + 1 > FWPROT_MAX_LIST) {
      return SIZE_STOP;
    }
    NEED(c, k + 1);
    if (c.C(k) == 255) {
      *pEnd = k + 1;
      return SIZE_OK;
    }
  }
}

// Pairs of a byte and a 32-bit value, ended by a byte 255 in place of the
// next pair: *pEnd is behind it.
int _PairList(CMD& c, uint64_t i, uint64_t* pEnd) {
  for (uint64_t k = i;; k += 5) {
    if (k + 1 > FWPROT_MAX_LIST) {
      return SIZE_STOP;
    }
    NEED(c, k + 1);
    if (c.C(k) == 255) {
      *pEnd = k + 1;
      return SIZE_OK;
    }
  }
}

/*********************************************************************
 * Codes whose sizes follow from their parameters
 */
int _SetSpeed(CMD& c) {  // 5
  NEED(c, 3);
  uint32_t v = c.C16(1);
  if (c.p->ops->SpeedChanged != nullptr) {
    c.p->ops->SpeedChanged(c.p, v == 0xFFFF ? -1 : (int32_t)(v * 1000));
  }
  return c.Set(3, 0);
}

int _Indicators(CMD& c) {  // 10
  NEED(c, 3);
  return c.Set(10 * (int64_t)c.C16(1) + 3, 0);
}

int _Gpio(CMD& c) {  // 16
  NEED(c, 2);
  if (c.C(1) == 1) {
    return c.Set(4, 4);
  }
  NEED(c, 4);
  return c.Set(2 * (int64_t)c.C16(2) + 4, c.C16(2));
}

int _Merge(CMD& c) {  // 17
  NEED(c, 4);
  if (c.p->mergeLeft != 0) {
    return SIZE_STOP;  // a block inside a block has no size rule
  }
  c.p->mergeLeft = (int32_t)c.C16(2);
  return c.Set(4, 0);
}

int _UpdateFirmwareEx(CMD& c) {  // 20
  NEED(c, 6);
  return c.Set((int64_t)c.C32(2) + 10, 4);
}

int _Spi(CMD& c) {  // 21
  NEED(c, 12);
  return c.Set((int64_t)c.C32(4) + 12, c.C32(8));
}

int _OtsxConfigx(CMD& c) {  // 22
  NEED(c, 6);
  return c.Set(c.C32(2) == 0 ? 14 : (int64_t)c.C32(2) + 18, 4);
}

int _C2(CMD& c) {  // 23
  NEED(c, 4);
  return c.Set(c.C(2) + 4, c.C(3) + 4);
}

int _Code24(CMD& c) {  // 24
  NEED(c, 2);
  return c.Set(c.C(1) != 0 ? 6 : 10, 4);
}

int _TraceRead(CMD& c) {  // 102
  NEED(c, 5);
  return c.Set(5, 8 * (int64_t)c.C32(1));
}

int _BitCount(CMD& c) {  // 193, 194
  NEED(c, 5);
  return c.Set(5, 4 * (int64_t)__builtin_popcount(c.C32(1)));
}

int _TestNetSpeed(CMD& c) {  // 195
  NEED(c, 10);
  int64_t n = Mul(c.C32(2), c.C32(6));
  if (c.C(1) == 100) {
    return c.Set(10 + n, 0);
  }
  return c.Set(10, n);
}

int _Cpu2SetConfig(CMD& c) {  // 196
  uint64_t End = 0;
  if (int r = _ItemList(c, 2, &End, nullptr); r != SIZE_OK) {
    return r;
  }
  return c.Set((int64_t)End, 0);
}

int _Jtag(CMD& c) {  // 205
  NEED(c, 3);
  return c.Set(2 * K(c.C16(1)) + 3, K(c.C16(1)));
}

int _Jtag2(CMD& c) {  // 206
  NEED(c, 4);
  return c.Set(2 * K(c.C16(2)) + 4, K(c.C16(2)));
}

int _Jtag3(CMD& c) {  // 207
  NEED(c, 4);
  return c.Set(2 * K(c.C16(2)) + 4, K(c.C16(2)) + 1);
}

int _ReleaseResetStop(CMD& c) {  // 208, 209
  NEED(c, 3);
  return c.Set(2 * (int64_t)c.C16(1) + 11, c.C16(1));
}

int _EcodeDownload(CMD& c) {  // 210
  NEED(c, 3);
  return c.Set((int64_t)c.C16(1) + 7, 0);
}

int _JtagWrite(CMD& c) {  // 213
  NEED(c, 4);
  return c.Set(2 * K(c.C16(2)) + 4, 0);
}

int _FineWriteRead(CMD& c) {  // 224
  NEED(c, 9);
  return c.Set((int64_t)c.C32(1) + 13, (int64_t)c.C32(5) + 4);
}

int _CdcExec(CMD& c) {  // 225
  NEED(c, 2);
  if (c.C(1) >= 5) {
    return SIZE_STOP;
  }
  NEED(c, 6);
  return c.Set((int64_t)c.C32(2) + 6, 8);
}

int _CdcSetHookFuncs(CMD& c) {  // 226
  NEED(c, 5);
  return c.Set((int64_t)c.C32(1) + 5, 4);
}

int _RawTrace(CMD& c) {  // 236
  NEED(c, 2);
  uint8_t Sub = c.C(1);
  if (Sub >= 5) {
    return SIZE_STOP;
  }
  return c.Set(Sub == 3 ? 6 : 2, 4);
}

int _Emucom(CMD& c) {  // 238
  NEED(c, 2);
  if (c.C(1) == 0) {
    return c.Set(10, 4);
  }
  if (c.C(1) != 1) {
    return SIZE_STOP;
  }
  NEED(c, 10);
  return c.Set((int64_t)c.C32(6) + 10, 4);
}

int _TestNet(CMD& c) {  // 239
  NEED(c, 4);
  return c.Set((int64_t)c.C16(2) + 4, (int64_t)c.C16(2) + 1);
}

int _WriteDcc(CMD& c) {  // 241
  NEED(c, 15);
  return c.Set(2 * (K(c.C16(1)) + K(c.C16(3)) + K(c.C16(5)) + 2 * (int64_t)c.C16(13)) + 15, 1);
}

int _WriteMemArm79(CMD& c) {  // 247
  NEED(c, 18);
  return c.Set((int64_t)c.C32(14) + 18, 1);
}

int _ReadMemArm79(CMD& c) {  // 248
  NEED(c, 18);
  uint32_t n = c.C32(14);
  return c.Set(18, n <= 64 ? (int64_t)n + 1 : 1);
}

int _WriteDccEx(CMD& c) {  // 251
  NEED(c, 16);
  return c.Set(2 * (K(c.C16(2)) + K(c.C16(4)) + K(c.C16(6)) + 2 * (int64_t)c.C16(14) + 8), 4);
}

int _Code254(CMD& c) {  // 254
  NEED(c, 9);
  return c.Set(9, c.C32(5));
}

// 244 and 245: the form byte, the form's blocks, eight bytes ending in the
// data length L.
int _MemHead(CMD& c, uint64_t* pHead, uint32_t* pL) {
  NEED(c, 2);
  uint8_t Form = c.C(1);
  if (Form == 0 || Form == 2) {
    NEED(c, 34);
  }
  uint64_t Blocks = FWPROT__MemHeadBlocks(c.p->wrBuf + c.p->cmd);
  NEED(c, Blocks + 10);
  *pHead = Blocks + 10;
  *pL = c.C32(Blocks + 6);
  return SIZE_OK;
}

int _WriteMem(CMD& c) {  // 244
  uint64_t Head = 0;
  uint32_t L = 0;
  if (int r = _MemHead(c, &Head, &L); r != SIZE_OK) {
    return r;
  }
  return c.Set((int64_t)Head + L, 1);
}

int _ReadMem(CMD& c) {  // 245
  uint64_t Head = 0;
  uint32_t L = 0;
  if (int r = _MemHead(c, &Head, &L); r != SIZE_OK) {
    return r;
  }
  return c.Set((int64_t)Head, L <= 64 ? (int64_t)L + 1 : 1);
}

/*********************************************************************
 * Codes with sub-commands
 */
int _PcodeExec(CMD& c) {  // 12, sub-command c[1]
  NEED(c, 2);
  switch (c.C(1)) {
    case 0: case 1: return c.Set(2, 4);
    case 6:  return c.Set(2, 8);
    case 7:  return c.Set(10, 80);
    case 8:  return c.Set(2, 0);
    case 12: return c.Set(6, 8);
    case 2: case 5: case 14: {
      NEED(c, 6);
      int64_t W = (int64_t)c.C32(2) + 6;
      return c.Set(W, c.C(1) == 2 ? 20 : c.C(1) == 5 ? 8 : 12);
    }
    case 11: case 13: case 15: {
      NEED(c, 10);
      int64_t W = (int64_t)c.C32(6) + 10;
      return c.Set(W, c.C(1) == 11 ? 8 : c.C(1) == 13 ? 20 : 4);
    }
    case 16:
      NEED(c, 14);
      return c.Set((int64_t)c.C32(6) + 4 * (int64_t)c.C32(10) + 14, 20);
    case 17:
      NEED(c, 14);
      return c.Set((int64_t)c.C32(10) + 14, 4);
    default: return SIZE_STOP;
  }
}

void _UnknownSub(CMD& c) {
  FWPROT__Report(c.p, "Unknown sub command received for command %d", c.Code);
}

int _PinOverride(CMD& c) {  // 25, sub-command c[1]
  NEED(c, 2);
  switch (c.C(1)) {
    case 0:  return c.Set(12, 4);
    case 1:  return c.Set(44, 36);
    case 2:  return c.Set(12, 36);
    default: _UnknownSub(c); return c.Set(12, 0);
  }
}

int _Coresight(CMD& c) {  // 26, sub-command c[2]
  NEED(c, 3);
  switch (c.C(2)) {
    case 0:
      NEED(c, 8);
      return c.Set((int64_t)c.C32(4) + 8, 4);
    case 1:
      NEED(c, 8);
      return c.Set(20 * (int64_t)c.C32(4) + 8, 8 * (int64_t)c.C32(4));
    default: _UnknownSub(c); return c.Set(4, 0);
  }
}

int _GetProbeInfo(CMD& c) {  // 28, sub-command c[1]
  NEED(c, 2);
  switch (c.C(1)) {
    case 0:  return c.Set(2, 4);
    case 1:  return c.Set(2, 12);
    case 2:  return c.Set(2, 8);
    case 3:  return c.Set(10, 4);
    case 4:
      NEED(c, 10);
      return c.Set((int64_t)c.C32(6) + 10, 4);
    default: _UnknownSub(c); return c.Set(2, 0);
  }
}

int _FileIo(CMD& c) {  // 30, sub-command c[1]; items from byte 3
  NEED(c, 2);
  uint8_t Sub = c.C(1);
  switch (Sub) {
    case 100: case 101: case 104: {
      uint64_t End = 0;
      int64_t  Last3 = 0;
      if (int r = _ItemList(c, 3, &End, &Last3); r != SIZE_OK) {
        return r;
      }
      if (Sub == 100) {
        return c.Set((int64_t)End, 4 + Last3);
      }
      return c.Set(Sub == 101 ? (int64_t)End + Last3 : (int64_t)End, 4);
    }
    case 102: case 103:
      NEED(c, 4);
      return c.Set(c.C(3) + 6, 4);
    case 105: return c.Set(3, 4);
    case 106: return c.Set(7, 4);
    case 107: return c.Set(15, 4);
    case 108: return c.Set(3, 20);
    case 109: case 110:  // what follows their first answer has no rule; these sizes only
      NEED(c, 4);
      return c.Set(c.C(3) + 7, 4);
    case 111: {  // two names, each behind its length byte
      NEED(c, 4);
      uint32_t n1 = c.C(3);
      NEED(c, 5 + n1);
      return c.Set(5 + n1 + c.C(4 + n1), 4);
    }
    default: return SIZE_STOP;
  }
}

int _TifUart(CMD& c) {  // 185, sub-command c[1]
  NEED(c, 2);
  switch (c.C(1)) {
    case 0: case 4: return c.Set(2, 4);
    case 1: return c.Set(10, 4);
    case 2:
      NEED(c, 6);
      return c.Set((int64_t)c.C32(2) + 6, 4);
    case 3: return c.Set(6, 4);
    default: return c.Set(2, 0);
  }
}

int _Cpu2ExecCmd(CMD& c) {  // 197, sub-command c[2]
  NEED(c, 3);
  uint64_t End = 0;
  switch (c.C(2)) {
    case 0:
      NEED(c, 11);
      return c.Set(11, (int64_t)(c.C32(7) & 0xFFFF) + 4);
    case 1:
      NEED(c, 11);
      return c.Set((int64_t)(c.C32(7) & 0xFFFF) + 11, 4);
    case 2:
      if (int r = _ByteList(c, 3, &End); r != SIZE_OK) {
        return r;
      }
      return c.Set((int64_t)End, 4 + 4 * (int64_t)(End - 1 - 3));
    case 3:
      if (int r = _PairList(c, 3, &End); r != SIZE_OK) {
        return r;
      }
      return c.Set((int64_t)End, 4);
    case 4: case 11: return c.Set(4, 4);
    case 5: case 6: case 7: return c.Set(3, 4);
    case 8: case 9:
      if (int r = _ItemList(c, 3, &End, nullptr); r != SIZE_OK) {
        return r;
      }
      return c.Set((int64_t)End, 4);
    case 10: return c.Set(7, 4);
    case 12:
      NEED(c, 4);
      return c.Set(c.C(3) + 8, 4);
    case 13:
      NEED(c, 9);
      if (c.C(8) == 0) {
        return c.Set(11, 4);
      }
      if (c.C(8) != 1) {
        return SIZE_STOP;
      }
      NEED(c, 11);
      return c.Set((int64_t)c.C16(9) + 11, 4);
    case 14:
      NEED(c, 4);
      switch (c.C(3)) {
        case 0: return c.Set(4, 36);
        case 1:
          NEED(c, 8);
          return c.Set(16 * ((int64_t)c.C32(4) + 1), 4);
        case 2: return c.Set(4, 4);
        case 3: return c.Set(8, 4);
        default: return c.Set(4, 0);
      }
    case 15: {
      NEED(c, 4);
      uint8_t Sub = c.C(3);
      return c.Set(Sub == 1 ? 12 : Sub == 3 ? 8 : 4, Sub >= 4 ? 0 : 4);
    }
    case 16: return c.Set(11, 4);
    case 17:
      NEED(c, 4);
      return c.Set(4 * c.C(3) + 7, 4);
    case 18:
      NEED(c, 5);
      return c.Set(4 * c.C(3) * (c.C(4) + 1) + 5, 4);
    case 19:
      NEED(c, 15);
      return c.Set(19, (int64_t)(c.C32(11) & 0xFFFF) + 4);
    case 20:
      NEED(c, 15);
      return c.Set((int64_t)(c.C32(11) & 0xFFFF) + 19, 4);
    default: return SIZE_STOP;
  }
}

int _PowerTrace(CMD& c) {  // 215, sub-command c[1]; items from byte 2
  NEED(c, 2);
  uint8_t Sub = c.C(1);
  if (Sub <= 1) {
    return c.Set(2, 4);
  }
  if (Sub == 4) {
    return c.Set(2, 8);
  }
  if (Sub >= 6) {
    return SIZE_STOP;
  }
  uint64_t End = 0;
  if (int r = _ItemList(c, 2, &End, nullptr); r != SIZE_OK) {
    return r;
  }
  return c.Set((int64_t)End, Sub == 2 ? 8 : Sub == 3 ? 4 : 12);
}

int _ExecCpuCmd(CMD& c) {  // 234, sub-command c[1], block of c16[5] bytes from byte 7
  NEED(c, 7);
  uint64_t n = c.C16(5);
  uint64_t P = n + 7;
  uint64_t End = 0;
  switch (c.C(1)) {
    case 100:
      NEED(c, n + 15);
      return c.Set((int64_t)n + 15, (int64_t)(c.C32(P + 4) & 0xFFFFFF) + 4);
    case 101:
      NEED(c, n + 15);
      return c.Set((int64_t)n + 15 + (c.C32(P + 4) & 0xFFFFFF), 4);
    case 110:
      if (int r = _ByteList(c, P, &End); r != SIZE_OK) {
        return r;
      }
      return c.Set((int64_t)End, 4 + 4 * (int64_t)(End - 1 - P));
    case 111:
      if (int r = _PairList(c, P, &End); r != SIZE_OK) {
        return r;
      }
      return c.Set((int64_t)End, 4);
    case 121: return c.Set((int64_t)P + 1, 4);
    case 122: case 123: case 124: return c.Set((int64_t)P, 4);
    case 130:
      if (int r = _ItemList(c, P, &End, nullptr); r != SIZE_OK) {
        return r;
      }
      return c.Set((int64_t)End, 4);
    default: return SIZE_STOP;
  }
}

int _Swo(CMD& c) {  // 235, sub-command c[1]; items from byte 2
  NEED(c, 2);
  uint8_t Sub = c.C(1);
  if (Sub != 100 && Sub != 101 && Sub != 102 && Sub != 110) {
    return SIZE_STOP;
  }
  uint64_t End = 0;
  if (int r = _ItemList(c, 2, &End, nullptr); r != SIZE_OK) {
    return r;
  }
  return c.Set((int64_t)End, Sub == 102 ? 8 : 4);
}

int _Stop(CMD&) {
  return SIZE_STOP;
}

/*********************************************************************
 * The table of rules
 */
typedef int SIZE_FUNC(CMD& c);

struct RULE {
  SIZE_FUNC* pfSize;  // null: the fixed sizes W, R
  uint16_t   W;
  uint16_t   R;
};

struct FIXED_ROW {
  uint8_t  Code;
  uint16_t W;
  uint16_t R;
};

constexpr FIXED_ROW _aFixed[] = {
  {1, 1, 114},   {4, 1, 6},     {192, 1, 6},   {6, 1, 1},     {200, 1, 1},   {214, 1, 1},   {7, 1, 8},
  {8, 2, 0},     {9, 14, 76},   {13, 5, 4},    {100, 5, 4},   {198, 5, 4},   {233, 5, 4},   {253, 5, 4},
  {14, 17, 4},   {250, 17, 4},  {15, 9, 8},    {18, 269, 4},  {19, 269, 4},  {101, 1, 10},  {190, 6, 1},
  {191, 2, 4},   {199, 2, 4},   {212, 1, 4},   {232, 1, 4},   {240, 1, 4},   {228, 133, 1}, {229, 7, 4},
  {230, 1, 256}, {242, 1, 256}, {231, 257, 1}, {237, 1, 32},  {243, 257, 0}, {246, 1, 16},  {249, 9, 4},
};

struct FUNC_ROW {
  uint8_t    Code;
  SIZE_FUNC* pfSize;
};

constexpr FUNC_ROW _aFunc[] = {
  {5, _SetSpeed},          {10, _Indicators},     {12, _PcodeExec},        {16, _Gpio},
  {17, _Merge},            {20, _UpdateFirmwareEx}, {21, _Spi},            {22, _OtsxConfigx},
  {23, _C2},               {24, _Code24},         {25, _PinOverride},      {26, _Coresight},
  {28, _GetProbeInfo},     {30, _FileIo},         {102, _TraceRead},       {185, _TifUart},
  {193, _BitCount},        {194, _BitCount},      {195, _TestNetSpeed},    {196, _Cpu2SetConfig},
  {197, _Cpu2ExecCmd},     {205, _Jtag},          {206, _Jtag2},           {207, _Jtag3},
  {208, _ReleaseResetStop}, {209, _ReleaseResetStop}, {210, _EcodeDownload}, {213, _JtagWrite},
  {215, _PowerTrace},      {224, _FineWriteRead}, {225, _CdcExec},         {226, _CdcSetHookFuncs},
  {234, _ExecCpuCmd},      {235, _Swo},           {236, _RawTrace},        {238, _Emucom},
  {239, _TestNet},         {241, _WriteDcc},      {244, _WriteMem},        {245, _ReadMem},
  {247, _WriteMemArm79},   {248, _ReadMemArm79},  {251, _WriteDccEx},      {254, _Code254},
};

constexpr std::array<RULE, 256> _MakeRules() {
  std::array<RULE, 256> a{};
  for (RULE& Rule : a) {
    Rule = {nullptr, 1, 0};  // the codes without parameters or answer
  }
  for (int Code = 0; Code < 256; Code++) {
    bool Stop = Code == 0 || Code == 27 || Code == 29 || (Code >= 31 && Code <= 99) ||
                (Code >= 103 && Code <= 184) || Code == 227 || Code == 252;
    if (Stop) {
      a[Code] = {_Stop, 0, 0};
    }
  }
  for (const FIXED_ROW& Row : _aFixed) {
    a[Row.Code] = {nullptr, Row.W, Row.R};
  }
  for (const FUNC_ROW& Row : _aFunc) {
    a[Row.Code] = {Row.pfSize, 0, 0};
  }
  return a;
}

constexpr std::array<RULE, 256> _aRule = _MakeRules();

// The caps: the rest of the command is never negative, no size is above
// what one command may move, and an open merge block stays within its sums
// (a gathered command gets a byte 7 in front of it with protocol kind 2).
bool _WithinCaps(const FWPROT_CONTEXT* p, const CMD& c, bool Gathered) {
  if (c.W < (int64_t)p->fetched || c.R < 0 || c.W > (int64_t)FWPROT_MAX_TRANSFER || c.R > (int64_t)FWPROT_MAX_TRANSFER) {
    return false;
  }
  if (Gathered) {
    int64_t Prefix = p->kind == 2 ? 1 : 0;
    if (p->mergeWr + c.W + Prefix > (int64_t)FWPROT_MAX_MERGE || p->mergeRd + c.R > (int64_t)FWPROT_MAX_MERGE) {
      return false;
    }
  }
  return true;
}

}  // namespace

uint32_t FWPROT__MemHeadBlocks(const uint8_t* c) {
  if (c[1] != 0 && c[1] != 2) {
    return 0;
  }
  uint32_t g = c[1] == 0 ? 36 : 50;
  return g + ((uint32_t)c[32] | (uint32_t)c[33] << 8);
}

int _ParseUnencryptedBefore(FWPROT_CONTEXT* p, int* pCode) {
  *pCode = -1;
  if (FWPROT_FetchClient(p, 1) != 0) {
    return FWPROT_ERROR;
  }
  CMD c = {p, p->wrBuf[p->cmd], 0, 0, false};
  *pCode = c.Code;
  if (p->ops->CommandStart != nullptr) {
    p->ops->CommandStart(p, c.Code);
  }
  bool Gathered = p->mergeLeft != 0;
  const RULE& Rule = _aRule[c.Code];
  int r = Rule.pfSize == nullptr ? c.Set(Rule.W, Rule.R) : Rule.pfSize(c);
  if (r == SIZE_FAIL) {
    return FWPROT_ERROR;
  }
  if (r == SIZE_STOP || c.ReadPastFetched || !_WithinCaps(p, c, Gathered)) {
    return FWPROT__Refuse(p, c.Code);
  }
  p->wrSize = (uint64_t)c.W;
  p->rdSize = (uint64_t)c.R;
  FWPROT__TraceSizes(p, "_ParseUnencryptedBefore: Command: %s , WrSize:0x%08X, RdSize:0x%08X", c.Code);
  return FWPROT_OK;
}
