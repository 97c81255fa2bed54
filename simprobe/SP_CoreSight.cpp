/* SP_CoreSight: the debug port of the connected target and its one MEM-AP
 * (APSEL 0), as CORESIGHT_ReadAPDPReg / CORESIGHT_WriteAPDPReg reach them
 * (register number 0-3 = address bits [3:2]; APnDP 0 = DP, 1 = AP), and
 * the chip erase. See README.md, "Debug port". */
#include <cstring>

#include "SP.h"

namespace {

constexpr uint32_t kDPIDR = 0x2BA01477u;
constexpr uint32_t kAPIDR = 0x24770011u;  /* AHB MEM-AP */
constexpr uint32_t kAPBASE = 0xE00FF003u; /* ROM table, format ADIv5 */

/* CSW size field: bytes per access (0 for a size the model does not take). */
uint32_t _AccessBytes(uint32_t CSW) {
  switch (CSW & 7u) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
  }
}

/* A DRW access at TAR with CSW's size, the data in its byte lanes; TAR
 * advances by the size when CSW's increment field says "single". */
int _DRW(SP_SESSION& S, bool Write, uint32_t* pValue) {
  SP_SESSION::CORESIGHT& D = S.DAP;
  uint32_t n = _AccessBytes(D.CSW);
  uint32_t Lane = (D.TAR & 3u) * 8u;
  if (n == 0 || (D.TAR % n) != 0) {
    D.CtrlStat |= 1u << 5;  /* STICKYERR */
    return -1;
  }
  uint8_t ab[4] = {};
  if (Write) {
    uint32_t v = *pValue >> Lane;
    for (uint32_t i = 0; i < n; ++i) {
      ab[i] = (uint8_t)(v >> (8 * i));
    }
    if (SP_WriteTarget(D.TAR, n, ab) != n) {
      D.CtrlStat |= 1u << 5;
      return -1;
    }
  } else {
    if (SP_ReadTarget(D.TAR, n, ab) != n) {
      D.CtrlStat |= 1u << 5;
      return -1;
    }
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) {
      v |= (uint32_t)ab[i] << (8 * i);
    }
    *pValue = v << Lane;
  }
  if (((D.CSW >> 4) & 3u) == 1u) {
    D.TAR += n;
  }
  return 0;
}

int _ReadAP(SP_SESSION& S, uint32_t Index, uint32_t* pValue) {
  SP_SESSION::CORESIGHT& D = S.DAP;
  uint32_t Bank = (D.Select >> 4) & 0xFu;
  *pValue = 0;
  if ((D.Select >> 24) != 0) {
    return 0;  /* no AP there: reads 0 */
  }
  if (Bank == 0) {
    switch (Index) {
      case 0: *pValue = D.CSW; break;
      case 1: *pValue = D.TAR; break;
      case 3:
        if (_DRW(S, false, pValue) != 0) {
          return -1;
        }
        break;
      default: break;
    }
  } else if (Bank == 0xF) {
    if (Index == 3) {
      *pValue = kAPIDR;
    } else if (Index == 2) {
      *pValue = kAPBASE;
    }
  }
  D.RdBuff = *pValue;
  return 0;
}

int _WriteAP(SP_SESSION& S, uint32_t Index, uint32_t Value) {
  SP_SESSION::CORESIGHT& D = S.DAP;
  if ((D.Select >> 24) != 0) {
    return -1;
  }
  uint32_t Bank = (D.Select >> 4) & 0xFu;
  if (Bank != 0) {
    return Bank == 0xF ? -1 : 0;  /* IDR and BASE are read-only */
  }
  switch (Index) {
    case 0: D.CSW = (Value & ~0x3000000u) | (D.CSW & 0x3000000u); return 0;  /* keep the status bits */
    case 1: D.TAR = Value; return 0;
    case 3: return _DRW(S, true, &Value);
    default: return 0;
  }
}

}  // namespace

int SP_ReadAPSpace(uint32_t RegOff, uint32_t* pData) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  if (SP_ConnectedTarget() == nullptr) {
    return -1;
  }
  switch (RegOff) {
    case 0x00: *pData = S.DAP.CSW; break;
    case 0x04: *pData = S.DAP.TAR; break;
    case 0xF8: *pData = kAPBASE; break;
    case 0xFC: *pData = kAPIDR; break;
    default:   *pData = 0; break;
  }
  return 0;
}

int SPI_CORESIGHT_ReadAPDPReg(uint8_t RegIndex, uint8_t APnDP, uint32_t* pData) {
  SP_SESSION& S = SP_Session();
  if (pData == nullptr || RegIndex > 3 || SP_ConnectedTarget() == nullptr) {
    return -1;
  }
  if (APnDP != 0) {
    return _ReadAP(S, RegIndex, pData);
  }
  switch (RegIndex) {
    case 0: *pData = kDPIDR; break;
    case 1: *pData = S.DAP.CtrlStat; break;
    case 2: *pData = S.DAP.Select; break;
    default: *pData = S.DAP.RdBuff; break;
  }
  return 0;
}

int SPI_CORESIGHT_WriteAPDPReg(uint8_t RegIndex, uint8_t APnDP, uint32_t Data) {
  SP_SESSION& S = SP_Session();
  if (RegIndex > 3 || SP_ConnectedTarget() == nullptr) {
    return -1;
  }
  if (APnDP != 0) {
    return _WriteAP(S, RegIndex, Data);
  }
  switch (RegIndex) {
    case 0:  /* ABORT: clears the sticky flags it names */
      if (Data & (1u << 2)) {
        S.DAP.CtrlStat &= ~(1u << 5);
      }
      return 0;
    case 1: {
      uint32_t v = Data & ~0xA0000000u;
      if (v & (1u << 28)) {
        v |= 1u << 29;  /* CDBGPWRUPACK */
      }
      if (v & (1u << 30)) {
        v |= 1u << 31;  /* CSYSPWRUPACK */
      }
      S.DAP.CtrlStat = v;
      return 0;
    }
    case 2: S.DAP.Select = Data; return 0;
    default: return -1;  /* RDBUFF is read-only */
  }
}

/* Every enabled flash bank to 0xFF: refused as a whole (nothing erased)
 * when a sector is locked or the device secured. */
int SPI_EraseChip(void) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    SP_ErrorOut("Erasing flash failed: no target connection");
    return -1;
  }
  std::vector<SP_BUS_REGION*> Banks;
  for (SP_BUS_REGION& r : pT->Bus.Regions()) {
    if (r.Win.Kind == SP_WIN_FLASH && SP_BankIsEnabled(r.Win.Base)) {
      if (pT->pFlashCtrl && !pT->pFlashCtrl->HostMayProgram(r.Win.Base, r.Win.Size)) {
        SP_ErrorOut("Erasing flash at 0x%08X failed: the flash is %s", r.Win.Base,
                    pT->pFlashCtrl->IsSecured() ? "secured" : "write protected");
        return -1;
      }
      Banks.push_back(&r);
    }
  }
  SP_ReportProgress("Erase", "Erasing chip", 0);
  for (SP_BUS_REGION* r : Banks) {
    std::memset(r->Data.data(), 0xFF, r->Data.size());
    pT->Bus.Changed(r->Win.Base, r->Win.Size);
  }
  SP_ReportProgress("Erase", "Erasing chip", 100);
  return 0;
}
