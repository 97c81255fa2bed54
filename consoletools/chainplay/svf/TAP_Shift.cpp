/* TAP_Shift: shifting one segment of a scan and the SDR and SIR commands,
 * which shift header, data and trailer in one pass through the shift state
 * (TMS 1 on the very last bit) and then move to their end state. TDO is
 * compared byte by byte under the mask; the first difference is the error. */
#include <string.h>

#include "PRINTF.h"
#include "PROBE.h"
#include "SYS_MEM.h"
#include "TAP.h"
#include "TAP_Internal.h"

// The chain must already be in the shift state. The tracked TAP state is not touched here, so a
// caller that passes LastTMS has to record the move to Exit1 itself.
void SVF_ShiftSegment(uint32_t NumBits, const uint8_t* pTDI, const uint8_t* pTDO, const uint8_t* pMASK,
                      const uint8_t* pSMASK, int LastTMS) {
  (void)pSMASK;  /* takes no part */
  if (NumBits == 0 || pTDI == nullptr) {
    return;
  }
  // The sum is made in 64 bits because NumBits + 7 could wrap in 32; 13 bits need 2 bytes.
  uint32_t NumBytes = (uint32_t)(((uint64_t)NumBits + 7) / 8);
  uint8_t* pTMS = (uint8_t*)SYS_MEM_Alloc(NumBytes, "SVF: TMS data");
  if (pTMS == nullptr) {
    SVF_SetError("Failed to allocate buffer for TMS data !", SVF_CLASS_MEMORY);
    return;
  }
  memset(pTMS, 0, NumBytes);
  if (LastTMS) {
    // Bits go out from bit 0 of byte 0 upwards. For 13 bits the last is bit 12, so byte 1 gets
    // 0x10.
    pTMS[(NumBits - 1) / 8] |= (uint8_t)(1u << ((NumBits - 1) % 8));
  }
  uint8_t* pRx = nullptr;
  if (pTDO != nullptr) {
    pRx = (uint8_t*)SYS_MEM_Alloc(NumBytes, "SVF: TDO data");
    if (pRx == nullptr) {
      SVF_SetError("Failed to allocate buffer for TDO data !", SVF_CLASS_MEMORY);
      SYS_MEM_Free(pTMS);
      return;
    }
    memset(pRx, 0, NumBytes);
  }
  VEZOREVI_JTAG_StoreGetRaw(pTDI, pRx, pTMS, NumBits);
  if (pTDO != nullptr) {
    // Clears the unused high bits of the last byte, for 13 bits with the mask 0x1F. pTDO is not
    // trimmed, so its unused bits must be zero or masked out to compare equal.
    if (NumBits % 8 != 0) {
      pRx[NumBytes - 1] &= (uint8_t)((1u << (NumBits % 8)) - 1);
    }
    for (uint32_t i = 0; i < NumBytes; ++i) {
      uint8_t m = pMASK != nullptr ? pMASK[i] : 0xFF;
      // Only bits set in the mask count: expected 0xA5 and found 0x35 agree under 0x0F, as both
      // give 0x05. The message shows the masked values.
      if ((pTDO[i] & m) != (pRx[i] & m)) {
        char ac[96];
        UTIL_Snprintf(ac, (int32_t)sizeof(ac), "Received wrong TDO data from target! (Expected: 0x%.2X, Found: 0x%.2X)",
                      (unsigned)(pTDO[i] & m), (unsigned)(pRx[i] & m));
        SVF_SetError(ac, SVF_CLASS_TDO);
        break;
      }
    }
  }
  SYS_MEM_Free(pRx);
  SYS_MEM_Free(pTMS);
}

namespace {
// Holds what differs between a data and an instruction scan, so that _ExecScan can serve both.
// Header, Data and Trailer are kinds for SVF_GetScanParams.
struct SCAN_KIND {
  const char* sName;     /* "ExecSDR" */
  int Header, Data, Trailer;
  const char* sHeader;   /* "HDR" */
  const char* sTrailer;  /* "TDR" */
  int ShiftState, Exit1State;
};
const SCAN_KIND _DR = {"ExecSDR", SVF_SCAN_HDR, SVF_SCAN_SDR, SVF_SCAN_TDR, "HDR", "TDR", TAP_DRSHIFT, TAP_DREXIT1};
const SCAN_KIND _IR = {"ExecSIR", SVF_SCAN_HIR, SVF_SCAN_SIR, SVF_SCAN_TIR, "HIR", "TIR", TAP_IRSHIFT, TAP_IREXIT1};

void _Shift(const ScanParams* p, int LastTMS) { SVF_ShiftSegment(p->NumBits, p->pTDI, p->pTDO, p->pMASK, p->pSMASK, LastTMS); }

// Works on the stored parameter sets, so the command's handler must have merged its parameters
// before this runs.
void _ExecScan(const SCAN_KIND& K, int EndState) {
  const ScanParams* pH = SVF_GetScanParams(K.Header);
  const ScanParams* pD = SVF_GetScanParams(K.Data);
  const ScanParams* pT = SVF_GetScanParams(K.Trailer);
  SVF_Log("%s()", K.sName);
  if (TAP_GetState() != K.ShiftState) {
    SVF_Log("%s(): %s -> ... -> %s", K.sName, TAP_GetDisplayName(TAP_GetState()), TAP_GetDisplayName(K.ShiftState));
    TAP_GotoState(K.ShiftState);
  }
  SVF_Log("%s(): Shift %d bits %s", K.sName, (int)pH->NumBits, K.sHeader);
  // TMS 1 belongs on the last bit of the last segment that has bits; set earlier, it would leave
  // the shift state too soon. With 4 header bits, 8 data bits and no trailer, the data segment
  // gets it.
  _Shift(pH, pD->NumBits == 0 && pT->NumBits == 0);
  SVF_Log("%s(): Shift %d bits data", K.sName, (int)pD->NumBits);
  _Shift(pD, pT->NumBits == 0);
  SVF_Log("%s(): Shift %d bits %s", K.sName, (int)pT->NumBits, K.sTrailer);
  // Always flagged as last, since nothing follows; an empty trailer returns at once and clocks
  // nothing.
  _Shift(pT, 1);
  // The final TMS 1 took the chain out of the shift state, which SVF_ShiftSegment does not record.
  // TAP_GotoState needs the right starting state to pick its path.
  TAP_SetState(K.Exit1State);
  if (EndState != K.Exit1State) {
    SVF_Log("%s() end state: %s -> ... -> %s", K.sName, TAP_GetDisplayName(K.Exit1State), TAP_GetDisplayName(EndState));
    TAP_GotoState(EndState);
  }
}
}  // namespace

void ExecSDR(void) { _ExecScan(_DR, SVF_GetEndDR()); }
void ExecSIR(void) { _ExecScan(_IR, SVF_GetEndIR()); }
