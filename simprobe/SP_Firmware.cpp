/* SP_Firmware: the raw exchange with the probe's firmware (Communicate,
 * CommunicateEx). A write goes to the firmware, which looks at its first
 * byte only and queues its answer; a read takes queued bytes first, in
 * order and across calls, then zeros. The queue belongs to the probe, so
 * every thread of the process reads from the same one: two users that
 * interleave a write and a later read without the probe lock get each
 * other's answers, as with a real probe.
 *
 * Commands the firmware model answers (all others queue nothing):
 *   1   version: 114 bytes, the probe's "firmware" text NUL-padded
 *   5   set speed {5, u16 kHz}: as SetSpeed; nothing queued
 *   244 write memory, form 1 {244, 1, u32 addr, u32 L, L bytes}: status 0,
 *       or 1 and {u32 failing address, i32 -1}
 *   245 read memory, form 1 {245, 1, u32 addr, u32 L}: status 0 and the L
 *       bytes, or 1, L zero bytes when L <= 64, and the same 8 bytes */
#include <cstring>

#include "SP.h"

uint32_t SP_WriteTarget(uint64_t Addr, uint32_t n, const void* pData);
uint32_t SP_ReadTarget(uint64_t Addr, uint32_t n, void* pData);

namespace {

constexpr uint8_t kCmdVersion = 1;
constexpr uint8_t kCmdSetSpeed = 5;
constexpr uint8_t kCmdWriteMem = 244;
constexpr uint8_t kCmdReadMem = 245;
constexpr uint32_t kVersionSize = 114;
/* Answers not read yet that the probe holds at most; an answer that would
 * go beyond is lost, as in a probe whose buffer overflows. */
constexpr uint64_t kMaxQueued = SP_MAX_MEMORY;

uint32_t _U32(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

void _PutU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) {
    v.push_back((uint8_t)(x >> (8 * i)));
  }
}

size_t _Queued() {
  SP_SESSION& S = SP_Session();
  return S.FwQueue.size() - S.FwHead;
}

/* Room for n more answer bytes at the queue's end, or null when the probe
 * would hold more than kMaxQueued. */
uint8_t* _Append(uint64_t n) {
  SP_SESSION& S = SP_Session();
  if (_Queued() + n > kMaxQueued) {
    return nullptr;
  }
  if (S.FwHead > 0 && S.FwHead == S.FwQueue.size()) {
    S.FwQueue.clear();
    S.FwHead = 0;
  }
  size_t At = S.FwQueue.size();
  S.FwQueue.resize(At + (size_t)n);
  return S.FwQueue.data() + At;
}

void _Queue(const std::vector<uint8_t>& v) {
  uint8_t* p = _Append(v.size());
  if (p != nullptr) {
    std::memcpy(p, v.data(), v.size());
  }
}

/* Status 1 with the failing address and -1. */
std::vector<uint8_t> _Failure(uint32_t Addr, uint32_t NumZeros) {
  std::vector<uint8_t> v(1 + NumZeros, 0);
  v[0] = 1;
  _PutU32(v, Addr);
  _PutU32(v, 0xFFFFFFFFu);
  return v;
}

void _Version() {
  std::vector<uint8_t> v(kVersionSize, 0);
  const std::string& s = SP_OpenProbeConf()->sFirmware;
  std::memcpy(v.data(), s.data(), std::min<size_t>(s.size(), kVersionSize));
  _Queue(v);
}

void _WriteMem(const uint8_t* p, uint32_t n) {
  if (n < 10 || p[1] != 1) {
    return;
  }
  uint32_t Addr = _U32(p + 2);
  uint32_t Len = _U32(p + 6);
  if (Len > n - 10) {  /* the data is not all there: nothing is written */
    _Queue(_Failure(Addr, 0));
    return;
  }
  uint32_t Done = SP_WriteTarget(Addr, Len, p + 10);
  _Queue(Done == Len ? std::vector<uint8_t>{0} : _Failure(Addr + Done, 0));
}

void _ReadMem(const uint8_t* p, uint32_t n) {
  if (n < 10 || p[1] != 1) {
    return;
  }
  uint32_t Addr = _U32(p + 2);
  uint32_t Len = _U32(p + 6);
  if (Len <= SP_MAX_MEMORY) {
    SP_SESSION& S = SP_Session();
    uint8_t* pAnswer = _Append(1 + (uint64_t)Len);
    if (pAnswer != nullptr) {
      size_t At = (size_t)(pAnswer - S.FwQueue.data());
      uint32_t Got = SP_ReadTarget(Addr, Len, pAnswer + 1);
      if (Got == Len) {
        S.FwQueue[At] = 0;
        return;
      }
      S.FwQueue.resize(At);  /* taken back: the failure answer follows */
      _Queue(_Failure(Addr + Got, Len <= 64 ? Len : 0));
      return;
    }
  }
  _Queue(_Failure(Addr, Len <= 64 ? Len : 0));
}

void _Firmware(const uint8_t* p, uint32_t n) {
  switch (p[0]) {
    case kCmdVersion:
      _Version();
      break;
    case kCmdSetSpeed:
      if (n >= 3) {
        SPI_SetSpeed((uint32_t)p[1] | (uint32_t)p[2] << 8);
      }
      break;
    case kCmdWriteMem:
      _WriteMem(p, n);
      break;
    case kCmdReadMem:
      _ReadMem(p, n);
      break;
    default:
      break;
  }
}

void _Read(uint8_t* p, uint32_t n) {
  SP_SESSION& S = SP_Session();
  size_t Take = std::min<size_t>(_Queued(), n);
  if (Take > 0) {
    std::memcpy(p, S.FwQueue.data() + S.FwHead, Take);
  }
  std::memset(p + Take, 0, n - Take);
  S.FwHead += Take;
  if (S.FwHead == S.FwQueue.size()) {
    S.FwQueue.clear();
    S.FwHead = 0;
  } else if (S.FwHead > (1u << 20) && S.FwHead > S.FwQueue.size() / 2) {
    S.FwQueue.erase(S.FwQueue.begin(), S.FwQueue.begin() + (std::ptrdiff_t)S.FwHead);
    S.FwHead = 0;
  }
}

void _HexMember(std::string& s, const char* sName, const void* pData, uint32_t n) {
  static const char acHex[] = "0123456789abcdef";
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  s += ",\"";
  s += sName;
  s += "\":\"";
  size_t At = s.size();
  s.resize(At + 2 * (size_t)n);
  for (uint32_t i = 0; i < n; ++i) {
    s[At + 2 * i] = acHex[p[i] >> 4];
    s[At + 2 * i + 1] = acHex[p[i] & 15];
  }
  s += '"';
}

int _Communicate(const void* pOut, int32_t NumOut, void* pIn, int32_t NumIn) {
  if (SP_OpenProbeConf() == nullptr || NumOut < 0 || NumIn < 0) {
    return -1;
  }
  uint32_t nOut = pOut != nullptr ? (uint32_t)NumOut : 0;
  uint32_t nIn = pIn != nullptr ? (uint32_t)NumIn : 0;
  if (nOut > 0) {
    _Firmware(static_cast<const uint8_t*>(pOut), nOut);
  }
  if (nIn > 0) {
    _Read(static_cast<uint8_t*>(pIn), nIn);
  }
  if (SP_TraceIsOn()) {
    std::string s;
    _HexMember(s, "w", pOut, nOut);
    _HexMember(s, "rd", pIn, nIn);
    SP_TraceCallExtra(s);
  }
  return nIn > 0 ? (int)nIn : (int)nOut;
}

}  // namespace

int SPI_Communicate(const void* pOut, int32_t NumBytesOut, void* pIn, int32_t NumBytesIn) {
  return _Communicate(pOut, NumBytesOut, pIn, NumBytesIn);
}

/* The flags are traced with the call's arguments; the model does not use them. */
int SPI_CommunicateEx(const void* pOut, int32_t NumBytesOut, void* pIn, int32_t NumBytesIn, uint8_t Flags) {
  (void)Flags;
  return _Communicate(pOut, NumBytesOut, pIn, NumBytesIn);
}
