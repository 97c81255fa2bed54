/*
 * Lengths of the firmware commands in a client's write stream, for the
 * write-stream tracker: one rule per code in a 256-row table (a fixed
 * length, a length function, or unknown). A rule reads only the bytes it
 * needs and answers "more" when they have not all arrived. Lengths are
 * 64-bit values from the 32-bit fields, so none wraps; one above
 * FWPROT_MAX_TRANSFER stops tracking like an unknown code.
 */
#include "RSRV_Track_Internal.h"

#include "FWPROT.h"

#include <array>

namespace {

constexpr int64_t MORE = RSRV_LENGTH_MORE;

// The bytes of one command head.
struct HEAD {
  RSRV_SESSION*  pSession;
  const uint8_t* b;
  uint64_t       n;

  bool     Has(uint64_t k) const { return k <= n; }  // the first k bytes are there
  uint32_t U16(uint64_t k) const { return (uint32_t)b[k] | (uint32_t)b[k + 1] << 8; }
  uint32_t U32(uint64_t k) const { return U16(k) | U16(k + 2) << 16; }

  // Elements of {length byte, that many bytes, one more} from offset s, ended
  // by a zero length byte: the length up to and including it.
  int64_t Chain(uint64_t s) const {
    for (uint64_t k = s;;) {
      if (!Has(k + 1)) {
        return MORE;
      }
      if (b[k] == 0) {
        return (int64_t)k + 1;
      }
      k += (uint64_t)b[k] + 2;
    }
  }
  // The first k >= s with b[k] = 0xFF, stepping by Step: the length k + 1.
  int64_t UpToFF(uint64_t s, uint64_t Step) const {
    for (uint64_t k = s;; k += Step) {
      if (!Has(k + 1)) {
        return MORE;
      }
      if (b[k] == 0xFF) {
        return (int64_t)k + 1;
      }
    }
  }
};

int64_t K(uint32_t Bits) {  // bytes for that many bits
  return ((int64_t)Bits + 7) / 8;
}

int64_t _SetSpeed(HEAD& h) {  // 5
  if (!h.Has(3)) {
    return MORE;
  }
  uint32_t v = h.U16(1);
  h.pSession->ClientSpeed = v == 0xFFFF ? -1 : (int32_t)(v * 1000);
  RSRV_SetLastSpeedSent(v);  // the command is about to reach the probe
  return 3;
}

int64_t _UpdateFirmware(HEAD& h) {  // 6
  return h.Has(3) ? ((int64_t)h.U16(1) + 255) / 256 * 256 + 3 : MORE;
}

int64_t _Indicators(HEAD& h) {  // 10
  return h.Has(3) ? (int64_t)h.U16(1) * 10 + 3 : MORE;
}

int64_t _U32At2Plus6(HEAD& h) {  // 12, 225
  return h.Has(6) ? (int64_t)h.U32(2) + 6 : MORE;
}

int64_t _Gpio(HEAD& h) {  // 16
  return h.Has(4) ? (int64_t)h.U16(2) * 2 + 4 : MORE;
}

int64_t _UpdateFirmwareEx(HEAD& h) {  // 20
  return h.Has(10) ? (int64_t)h.U32(2) + 10 : MORE;
}

int64_t _ChainFrom3(HEAD& h) {  // 30
  return h.Chain(3);
}

int64_t _SendConfigData(HEAD& h) {  // 190
  return h.Has(10) ? (int64_t)h.U32(6) + 10 : MORE;
}

int64_t _ChainFrom2(HEAD& h) {  // 196
  return h.Chain(2);
}

int64_t _Cpu2ExecCmd(HEAD& h) {  // 197, sub-command b[2]
  if (!h.Has(3)) {
    return MORE;
  }
  switch (h.b[2]) {
    case 0: case 16: return 11;
    case 1: return h.Has(9) ? (int64_t)h.U16(7) + 11 : MORE;
    case 2: return h.UpToFF(3, 1);
    case 3: return h.UpToFF(3, 5);
    case 4: case 11: return 4;
    case 8: case 9: return h.Chain(3);
    case 10: return 7;
    case 12: return h.Has(4) ? (int64_t)h.b[3] + 8 : MORE;
    case 13: return h.Has(11) ? (int64_t)h.U16(9) + 11 : MORE;
    case 14:
      if (!h.Has(4)) {
        return MORE;
      }
      if (h.b[3] == 1) {
        return h.Has(8) ? (int64_t)h.U32(4) * 16 + 16 : MORE;
      }
      return h.b[3] == 3 ? 8 : 4;
    case 15:
      if (!h.Has(4)) {
        return MORE;
      }
      return h.b[3] == 1 ? 12 : h.b[3] == 3 ? 8 : 4;
    case 17: return h.Has(5) ? (int64_t)h.b[3] * 4 + 7 : MORE;
    case 18: return h.Has(5) ? ((int64_t)h.b[4] + 1) * h.b[3] * 4 + 5 : MORE;
    case 19: return 19;
    case 20: return h.Has(15) ? (int64_t)h.U16(11) + 19 : MORE;
    default: return 3;
  }
}

int64_t _Jtag(HEAD& h) {  // 205
  return h.Has(3) ? K(h.U16(1)) * 2 + 3 : MORE;
}

int64_t _Jtag2(HEAD& h) {  // 206, 207, 213
  return h.Has(4) ? K(h.U16(2)) * 2 + 4 : MORE;
}

int64_t _ReleaseResetStop(HEAD& h) {  // 208, 209
  return h.Has(11) ? (int64_t)h.U16(1) * 2 + 11 : MORE;
}

int64_t _EcodeDownload(HEAD& h) {  // 210
  return h.Has(7) ? (int64_t)h.U16(1) + 7 : MORE;
}

int64_t _EcodeExec(HEAD& h) {  // 211: the embedded code's data cannot be followed
  h.pSession->TrackState = RSRV_TRACK_PAUSED;
  return MORE;
}

int64_t _PowerTrace(HEAD& h) {  // 215
  if (!h.Has(2)) {
    return MORE;
  }
  uint8_t Sub = h.b[1];
  return Sub == 2 || Sub == 3 || Sub == 5 ? h.Chain(2) : 2;
}

int64_t _FineWriteRead(HEAD& h) {  // 224
  return h.Has(5) ? (int64_t)h.U32(1) + 13 : MORE;
}

int64_t _CdcSetHookFuncs(HEAD& h) {  // 226
  return h.Has(5) ? (int64_t)h.U32(1) + 5 : MORE;
}

int64_t _ExecCpuCmd(HEAD& h) {  // 234, sub-command b[1], block of u16(5) bytes from byte 7
  if (!h.Has(7)) {
    return MORE;
  }
  uint64_t L = h.U16(5);
  switch (h.b[1]) {
    case 100: return (int64_t)L + 15;
    case 101: return h.Has(L + 15) ? (int64_t)L + 15 + (h.U32(L + 11) & 0xFFFFFF) : MORE;
    case 110: return h.UpToFF(L + 7, 1);
    case 111: return h.UpToFF(L + 7, 5);
    case 121: return (int64_t)L + 8;
    case 122: case 123: case 124: return (int64_t)L + 7;
    case 130: return h.Chain(L + 7);
    default: return MORE;  // no length rule: held until the head outgrows the buffer
  }
}

int64_t _Swo(HEAD& h) {  // 235
  if (!h.Has(2)) {
    return MORE;
  }
  uint8_t Sub = h.b[1];
  return Sub == 100 || Sub == 101 || Sub == 102 || Sub == 110 ? h.Chain(2) : MORE;
}

int64_t _RawTrace(HEAD& h) {  // 236
  return h.Has(2) ? (h.b[1] == 3 ? 6 : 2) : MORE;
}

int64_t _TestNet(HEAD& h) {  // 239
  return h.Has(4) ? (int64_t)h.U16(2) + 4 : MORE;
}

int64_t _WriteDcc(HEAD& h) {  // 241
  return h.Has(15) ? (K(h.U16(5)) + (int64_t)h.U16(13) * 2 + K(h.U16(3)) + K(h.U16(1))) * 2 + 15 : MORE;
}

// 244 and 245 forms 0 and 2: a block of c (36 or 50) bytes with the size d of
// a further block at byte 32 (the caller has checked that 34 bytes are there).
int64_t _MemBlocks(const HEAD& h) {
  return (h.b[1] == 0 ? 36 : 50) + (int64_t)h.U16(32);
}

int64_t _WriteMem(HEAD& h) {  // 244
  if (!h.Has(2)) {
    return MORE;
  }
  if (h.b[1] != 0 && h.b[1] != 2) {
    return h.Has(10) ? (int64_t)h.U32(6) + 10 : MORE;
  }
  if (!h.Has(34)) {
    return MORE;
  }
  int64_t cd = _MemBlocks(h);
  return h.Has((uint64_t)cd + 10) ? (int64_t)h.U32((uint64_t)cd + 6) + cd + 10 : MORE;
}

int64_t _ReadMem(HEAD& h) {  // 245
  if (!h.Has(2)) {
    return MORE;
  }
  if (h.b[1] != 0 && h.b[1] != 2) {
    return h.Has(10) ? 10 : MORE;
  }
  if (!h.Has(34)) {
    return MORE;
  }
  return _MemBlocks(h) + 10;
}

int64_t _WriteMemArm79(HEAD& h) {  // 247
  return h.Has(18) ? (int64_t)h.U32(14) + 18 : MORE;
}

int64_t _ReadMemArm79(HEAD& h) {  // 248
  return h.Has(18) ? 18 : MORE;
}

int64_t _WriteDccEx(HEAD& h) {  // 251
  return h.Has(16) ? (K(h.U16(6)) + (int64_t)h.U16(14) * 2 + K(h.U16(4)) + K(h.U16(2)) + 8) * 2 : MORE;
}

/*********************************************************************
 * The table
 */
typedef int64_t LENGTH_FUNC(HEAD& h);

struct RULE {
  LENGTH_FUNC* pfLength;  // null: the fixed Length, or unknown when Length is 0
  uint16_t     Length;
};

struct FIXED_ROW {
  uint8_t  Code;
  uint16_t Length;
};

constexpr FIXED_ROW _aFixed[] = {
  {1, 1},    {2, 1},    {3, 1},    {4, 1},    {7, 1},    {11, 1},   {101, 1},  {186, 1},  {187, 1},  {188, 1},
  {189, 1},  {192, 1},  {200, 1},  {201, 1},  {202, 1},  {203, 1},  {204, 1},  {212, 1},  {214, 1},  {216, 1},
  {217, 1},  {218, 1},  {219, 1},  {220, 1},  {221, 1},  {222, 1},  {223, 1},  {230, 1},  {232, 1},  {237, 1},
  {240, 1},  {242, 1},  {246, 1},  {255, 1},  {8, 2},    {191, 2},  {199, 2},  {13, 5},   {100, 5},  {102, 5},
  {193, 5},  {194, 5},  {198, 5},  {233, 5},  {253, 5},  {9, 14},   {14, 17},  {250, 17}, {15, 9},   {249, 9},
  {254, 9},  {17, 4},   {18, 269}, {19, 269}, {195, 10}, {238, 10}, {228, 133}, {229, 7}, {231, 257}, {243, 257},
};

struct FUNC_ROW {
  uint8_t      Code;
  LENGTH_FUNC* pfLength;
};

constexpr FUNC_ROW _aFunc[] = {
  {5, _SetSpeed},          {6, _UpdateFirmware},    {10, _Indicators},      {12, _U32At2Plus6},
  {16, _Gpio},             {20, _UpdateFirmwareEx}, {30, _ChainFrom3},      {190, _SendConfigData},
  {196, _ChainFrom2},      {197, _Cpu2ExecCmd},     {205, _Jtag},           {206, _Jtag2},
  {207, _Jtag2},           {208, _ReleaseResetStop}, {209, _ReleaseResetStop}, {210, _EcodeDownload},
  {211, _EcodeExec},       {213, _Jtag2},           {215, _PowerTrace},     {224, _FineWriteRead},
  {225, _U32At2Plus6},     {226, _CdcSetHookFuncs}, {234, _ExecCpuCmd},     {235, _Swo},
  {236, _RawTrace},        {239, _TestNet},         {241, _WriteDcc},       {244, _WriteMem},
  {245, _ReadMem},         {247, _WriteMemArm79},   {248, _ReadMemArm79},   {251, _WriteDccEx},
};

constexpr std::array<RULE, 256> _MakeRules() {
  std::array<RULE, 256> a{};  // every row unknown until a rule fills it
  for (const FIXED_ROW& Row : _aFixed) {
    a[Row.Code] = {nullptr, Row.Length};
  }
  for (const FUNC_ROW& Row : _aFunc) {
    a[Row.Code] = {Row.pfLength, 0};
  }
  return a;
}

constexpr std::array<RULE, 256> _aRule = _MakeRules();

}  // namespace

int64_t RSRV_GetCmdLength(RSRV_SESSION* pSession, const uint8_t* pData, uint64_t NumBytes) {
  if (NumBytes < 1) {
    return 0;
  }
  int         Code = pData[0];
  const RULE& Rule = _aRule[Code];
  if (Rule.pfLength == nullptr && Rule.Length == 0) {
    RSRV__StopTracking(pSession, Code);
    return MORE;
  }
  HEAD    h = {pSession, pData, NumBytes};
  int64_t L = Rule.pfLength != nullptr ? Rule.pfLength(h) : Rule.Length;
  if (L > (int64_t)FWPROT_MAX_TRANSFER) {
    RSRV__StopTracking(pSession, Code);
    return MORE;
  }
  return L;
}
