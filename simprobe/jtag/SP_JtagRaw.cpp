/* SP_JtagRaw: the raw JTAG calls of the probe interface on the open
 * probe's chain. The chain lives in memory, so bits are clocked as soon as
 * a call hands them over and no call sleeps:
 * - JTAG_StoreGetRaw clocks its bits and fills TDO before it returns;
 * - JTAG_StoreRaw clocks its bits too and keeps their TDO for JTAG_GetU8,
 *   _GetU16, _GetU32 and _GetData, by bit position counted from the last
 *   sync; JTAG_SyncBits, JTAG_SyncBytes and WriteBits start the positions
 *   again at 0 (nothing is ever left unclocked).
 * Bit i of a stream is bit (i & 7) of byte i / 8, the first clocked bit
 * being bit 0 of byte 0. Each call that clocks writes one trace line
 * {"jtag":{"bits":n,"tms":"<hex>","tdi":"<hex>"[,"tdo":"<hex>"]}} (bytes in
 * order, unused high bits cleared), "tdo" only for JTAG_StoreGetRaw with a
 * TDO buffer; identical lines without TDO in a row merge into one with
 * "repeat". These two rows write no call line, so a long run of clocks
 * stays a few lines. */
#include <cstring>

#include "SP_Jtag.h"

namespace {

/* The open probe's chain, or null with an error text: no probe open, no
 * target behind it, or an interface other than JTAG selected. */
SP_JTAG_CHAIN* _Chain(const char* sCall) {
  SP_SESSION& S = SP_Session();
  if (SP_OpenProbeConf() == nullptr || S.pTarget == nullptr) {
    SP_ErrorOut("%s: no probe is open", sCall);
    return nullptr;
  }
  if (S.Interface != 0) {
    SP_ErrorOut("%s: the JTAG interface is not selected (interface %u)", sCall, S.Interface);
    return nullptr;
  }
  return &SP_JtagChainOf(S.pTarget);
}

int _Bit(const uint8_t* p, uint32_t i) { return (p[i >> 3] >> (i & 7)) & 1; }

/* The bytes of a NumBits stream as lower-case hex, unused high bits cleared. */
void _AppendHex(std::string& s, const uint8_t* p, uint32_t NumBits) {
  static const char acHex[] = "0123456789abcdef";
  uint32_t NumBytes = (NumBits + 7) / 8;
  for (uint32_t i = 0; i < NumBytes; ++i) {
    uint8_t b = p[i];
    if (i + 1 == NumBytes && (NumBits & 7) != 0) {
      b &= (uint8_t)((1u << (NumBits & 7)) - 1);
    }
    s += acHex[b >> 4];
    s += acHex[b & 15];
  }
}

void _Trace(uint32_t NumBits, const uint8_t* pTMS, const uint8_t* pTDI, const uint8_t* pTDO) {
  if (!SP_TraceIsOn()) {
    return;
  }
  std::string s = "{\"jtag\":{\"bits\":" + std::to_string(NumBits) + ",\"tms\":\"";
  _AppendHex(s, pTMS, NumBits);
  s += "\",\"tdi\":\"";
  _AppendHex(s, pTDI, NumBits);
  s += '"';
  if (pTDO != nullptr) {
    s += ",\"tdo\":\"";
    _AppendHex(s, pTDO, NumBits);
    s += "\"}}";
    SP_TraceLine(s);
  } else {
    SP_TraceRepeatable(s, "}}");
  }
}

/* Clocks the stream; with pTDO the TDO bits go there (whole bytes, unused
 * high bits 0), with pLog they are appended to the log. */
void _Clock(SP_JTAG_CHAIN& C, const uint8_t* pTDI, const uint8_t* pTMS, uint32_t NumBits, uint8_t* pTDO,
            SP_JTAG_LOG* pLog) {
  if (pTDO != nullptr) {
    std::memset(pTDO, 0, (NumBits + 7) / 8);
  }
  if (pLog != nullptr) {
    pLog->Tdo.resize((pLog->NumBits + NumBits + 7) / 8, 0);
  }
  for (uint32_t i = 0; i < NumBits; ++i) {
    int Tdo = C.Clock(_Bit(pTMS, i), _Bit(pTDI, i));
    if (pTDO != nullptr) {
      pTDO[i >> 3] |= (uint8_t)(Tdo << (i & 7));
    }
    if (pLog != nullptr) {
      uint32_t Pos = pLog->NumBits + i;
      pLog->Tdo[Pos >> 3] |= (uint8_t)(Tdo << (Pos & 7));
    }
  }
  if (pLog != nullptr) {
    pLog->NumBits += NumBits;
  }
}

SP_JTAG_LOG& _Log() {
  SP_SESSION& S = SP_Session();
  if (!S.pJtagLog) {
    S.pJtagLog = std::make_shared<SP_JTAG_LOG>();
  }
  return *S.pJtagLog;
}

/* NumBits TDO bits of the log from BitPos into pData (bits beyond what was
 * clocked read 0). */
void _ReadLog(uint8_t* pData, int32_t BitPos, int32_t NumBits) {
  std::memset(pData, 0, ((size_t)NumBits + 7) / 8);
  const SP_SESSION& S = SP_Session();
  if (!S.pJtagLog || BitPos < 0) {
    return;
  }
  const SP_JTAG_LOG& L = *S.pJtagLog;
  for (int32_t i = 0; i < NumBits; ++i) {
    uint64_t Pos = (uint64_t)BitPos + (uint64_t)i;
    if (Pos < L.NumBits && _Bit(L.Tdo.data(), (uint32_t)Pos)) {
      pData[i >> 3] |= (uint8_t)(1u << (i & 7));
    }
  }
}

uint32_t _GetBits(int32_t BitPos, int NumBits) {
  uint8_t ab[4];
  _ReadLog(ab, BitPos, NumBits);
  return (uint32_t)ab[0] | (uint32_t)ab[1] << 8 | (uint32_t)ab[2] << 16 | (uint32_t)ab[3] << 24;
}

void _Sync() {
  SP_SESSION& S = SP_Session();
  if (S.pJtagLog) {
    S.pJtagLog->Tdo.clear();
    S.pJtagLog->NumBits = 0;
  }
}

bool _CheckArgs(const char* sCall, const uint8_t* pTDI, const uint8_t* pTMS) {
  if (pTDI == nullptr || pTMS == nullptr) {
    SP_ErrorOut("%s: TDI and TMS are needed", sCall);
    return false;
  }
  return true;
}

}  // namespace

void SPI_JTAG_StoreGetRaw(const uint8_t* pTDI, uint8_t* pTDO, const uint8_t* pTMS, uint32_t NumBits) {
  if (NumBits == 0 || !_CheckArgs("JTAG_StoreGetRaw", pTDI, pTMS)) {
    return;
  }
  SP_JTAG_CHAIN* pC = _Chain("JTAG_StoreGetRaw");
  if (pC == nullptr) {
    return;
  }
  _Clock(*pC, pTDI, pTMS, NumBits, pTDO, nullptr);
  _Trace(NumBits, pTMS, pTDI, pTDO);
}

int SPI_JTAG_StoreRaw(const uint8_t* pTDI, const uint8_t* pTMS, uint32_t NumBits) {
  if (!_CheckArgs("JTAG_StoreRaw", pTDI, pTMS)) {
    return -1;
  }
  SP_JTAG_CHAIN* pC = _Chain("JTAG_StoreRaw");
  if (pC == nullptr) {
    return -1;
  }
  SP_JTAG_LOG& L = _Log();
  if ((uint64_t)L.NumBits + NumBits > SP_JTAG_LOG_MAX_BITS) {
    SP_ErrorOut("JTAG_StoreRaw: more than %u bits stored since the last sync", SP_JTAG_LOG_MAX_BITS);
    return -1;
  }
  int Pos = (int)L.NumBits;
  if (NumBits > 0) {
    _Clock(*pC, pTDI, pTMS, NumBits, nullptr, &L);
    _Trace(NumBits, pTMS, pTDI, nullptr);
  }
  return Pos;
}

uint8_t SPI_JTAG_GetU8(int32_t BitPos) { return (uint8_t)_GetBits(BitPos, 8); }
uint16_t SPI_JTAG_GetU16(int32_t BitPos) { return (uint16_t)_GetBits(BitPos, 16); }
uint32_t SPI_JTAG_GetU32(int32_t BitPos) { return _GetBits(BitPos, 32); }

void SPI_JTAG_GetData(uint8_t* pTDO, int32_t BitPos, int32_t NumBits) {
  if (pTDO != nullptr && NumBits > 0) {
    _ReadLog(pTDO, BitPos, NumBits);
  }
}

void SPI_JTAG_SyncBits(void) { _Sync(); }
void SPI_JTAG_SyncBytes(void) { _Sync(); }
void SPI_WriteBits(void) { _Sync(); }
