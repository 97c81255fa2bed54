/* SP_Probe: identity, capabilities, versions and status of the open probe;
 * target interface and speed. Without an open probe the identity calls
 * answer neutrally (empty texts, 0, -1 for the serial number). */
#include <cstring>

#include "SP.h"

uint32_t SPI_GetDLLVersion(void) { return SP_Session().Config.DLLVersion; }

const char* SPI_GetCompileDateTime(void) { return SP_Session().Config.sCompileDate.c_str(); }

void SPI_GetFirmwareString(char* sBuf, uint32_t BufSize) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  SP_CopyText(sBuf, BufSize, p != nullptr ? p->sFirmware : std::string());
}

int SPI_GetEmbeddedFWString(const char* sFW, char* sBuf, uint32_t BufSize) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  SP_SESSION& S = SP_Session();
  if (p == nullptr && sFW != nullptr) {
    for (const SP_PROBE_CONF& q : S.Config.Probes) {
      if (std::strncmp(q.sFirmware.c_str(), sFW, std::strlen(sFW)) == 0) {
        p = &q;
        break;
      }
    }
  }
  if (p == nullptr) {
    SP_CopyText(sBuf, BufSize, "");
    return -1;
  }
  SP_CopyText(sBuf, BufSize, p->sHostFirmware);
  return 0;
}

uint32_t SPI_GetHardwareVersion(void) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr ? p->HWVersion : 0;
}

int SPI_GetSN(void) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr ? (int)p->SerialNo : -1;
}

int SPI_GetOEMString(char* sBuf) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  SP_CopyText(sBuf, 16, p != nullptr ? p->sOEM : std::string());
  return p != nullptr ? 0 : -1;
}

uint32_t SPI_EMU_GetProductId(void) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr ? p->ProductId : 0;
}

void SPI_EMU_GetProductName(char* sBuf, uint32_t BufSize) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  SP_CopyText(sBuf, BufSize, p != nullptr ? p->sProductName : std::string());
}

int SPI_EMU_HasCapEx(uint32_t Cap) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr && p->CapsEx.count(Cap) != 0 ? 1 : 0;
}

uint32_t SPI_GetEmuCaps(void) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr ? p->EmuCaps : 0;
}

uint32_t SPI_EMU_GetMaxMemBlock(void) { return 0x4000; }

int SPI_GetHWStatus(ZELVO_HW_STATUS* pStatus) {
  SP_SESSION& S = SP_Session();
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (pStatus == nullptr || p == nullptr) {
    return -1;
  }
  std::memset(pStatus, 0, sizeof(*pStatus));
  uint32_t mV = 0;
  if (S.ControlVTref >= 0) {
    mV = (uint32_t)S.ControlVTref;
  } else if (S.VTrefTmp >= 0) {
    mV = (uint32_t)S.VTrefTmp;
  } else if (S.pTarget != nullptr && S.pTarget->pConf != nullptr) {
    const SP_TARGET_CONF& T = *S.pTarget->pConf;
    uint32_t Supply = S.pTarget->VTrefMV >= 0 ? (uint32_t)S.pTarget->VTrefMV : T.VTrefMV;
    mV = (!T.PoweredByProbe || S.SupplyPower) ? Supply : 0;
  }
  pStatus->VTarget = (uint16_t)mV;
  pStatus->TCK = S.TCK;
  pStatus->TDI = S.TDI;
  pStatus->TDO = (uint8_t)SP_JtagTdoLevel();
  pStatus->TMS = S.TMS;
  const SP_PROBE_CONF* pProbe = SP_OpenProbeConf();
  pStatus->TRES = S.ResetLineLow && (pProbe == nullptr || !pProbe->ResetStuckHigh) ? 0 : 1;
  pStatus->TRST = S.TRST;
  return 0;
}

/* One value per bit of the mask, in bit order: item 0x4000 the uptime in
 * seconds, item 0x10000 the address DHCP gave (host order, 0 = none yet);
 * every other item, and every item without an open probe, 0xFFFFFFFF (not
 * supported). */
int SPI_GetHWInfo(uint32_t Mask, uint32_t* paInfo) {
  if (paInfo == nullptr) {
    return -1;
  }
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  int n = 0;
  for (uint32_t Bit = 0; Bit < 32; ++Bit) {
    uint32_t Item = 1u << Bit;
    if (Mask & Item) {
      uint32_t v = 0xFFFFFFFFu;
      if (p != nullptr && Item == 0x4000u) {
        v = p->UptimeS;
      } else if (p != nullptr && Item == 0x10000u) {
        v = p->DhcpIP;
      }
      paInfo[n++] = v;
    }
  }
  return 0;
}

int SPI_GetHWInfoEx(uint32_t Value, uint32_t Mask, uint32_t* paInfo) {
  (void)Value;
  return SPI_GetHWInfo(Mask, paInfo);
}

void SPI_TIF_GetAvailable(uint32_t* pMask) {
  if (pMask == nullptr) {
    return;
  }
  *pMask = 0;
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p != nullptr) {
    for (uint32_t i : p->Interfaces) {
      if (i < 32) {
        *pMask |= 1u << i;
      }
    }
  }
}

int SPI_TIF_Select(uint32_t Interface) {
  SP_SESSION& S = SP_Session();
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p == nullptr) {
    return -1;
  }
  for (uint32_t i : p->Interfaces) {
    if (i == Interface) {
      S.Interface = Interface;
      return 0;
    }
  }
  SP_ErrorOut("Target interface %u is not supported by this probe", Interface);
  return -1;
}

void SPI_SetSpeed(uint32_t Speed) {
  SP_SESSION& S = SP_Session();
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p == nullptr) {
    /* kept for the next Open, and part of the main preset data */
    S.ConnSrv.PresetSpeedKHz = (uint16_t)(Speed == 0xFFFF ? Speed : std::min<uint32_t>(std::max<uint32_t>(Speed, 1), 0xFFFE));
    return;
  }
  if (Speed == 0xFFFF) {
    if (p->Adaptive) {
      S.SpeedKHz = 0xFFFF;
    }
    return;  /* no adaptive clocking: the speed stays */
  }
  S.SpeedKHz = (uint16_t)std::min<uint32_t>(std::max<uint32_t>(Speed, 1), std::min<uint32_t>(p->MaxSpeedKHz, 0xFFFE));
}

void SPI_SetMaxSpeed(void) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p != nullptr) {
    SP_Session().SpeedKHz = (uint16_t)std::min<uint32_t>(p->MaxSpeedKHz, 0xFFFE);
  }
}

/* {size, base frequency in Hz, minimum divider, adaptive clocking} of the
 * open probe: its max_speed_khz as the base at divider 1. Filled only for a
 * record of at least 12 bytes (nothing without an open probe); the trace
 * line carries the size field the caller handed in. */
void SPI_GetSpeedInfo(void* pInfo) {
  uint32_t Size = 0;
  if (pInfo != nullptr) {
    memcpy(&Size, pInfo, 4);
  }
  SP_TraceCallExtra(",\"size\":" + std::to_string(Size));
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p == nullptr || Size < 12) {
    return;
  }
  uint32_t BaseFreq = p->MaxSpeedKHz * 1000u;
  uint16_t ah[2] = {1, (uint16_t)(p->Adaptive ? 1 : 0)};
  memcpy(static_cast<uint8_t*>(pInfo) + 4, &BaseFreq, 4);
  memcpy(static_cast<uint8_t*>(pInfo) + 8, ah, 4);
}

/* Without an open probe: the speed the next Open starts with (4000 kHz
 * unless one was set). */
uint16_t SPI_GetSpeed(void) {
  SP_SESSION& S = SP_Session();
  if (SP_OpenProbeConf() != nullptr) {
    return S.SpeedKHz;
  }
  return S.ConnSrv.PresetSpeedKHz != 0 ? S.ConnSrv.PresetSpeedKHz : 4000;
}

int SPI_ReadEmuConfigMem(uint8_t* pData, uint32_t Off, uint32_t NumBytes) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p == nullptr || (pData == nullptr && NumBytes > 0)) {
    return -1;
  }
  if ((uint64_t)Off + NumBytes > p->ConfigMem.size()) {
    return 1;
  }
  if (NumBytes > 0) {
    std::memcpy(pData, p->ConfigMem.data() + Off, NumBytes);
  }
  return 0;
}

int SPI_WriteEmuConfigMem(const uint8_t* pData, uint32_t Off, uint32_t NumBytes) {
  SP_SESSION& S = SP_Session();
  if (S.OpenProbe < 0 || (pData == nullptr && NumBytes > 0)) {
    return -1;
  }
  SP_PROBE_CONF& P = S.Config.Probes[S.OpenProbe];
  if ((uint64_t)Off + NumBytes > P.ConfigMem.size()) {
    return 1;
  }
  if (NumBytes > 0) {
    std::memcpy(P.ConfigMem.data() + Off, pData, NumBytes);
  }
  return 0;
}

int SPI_INDICATORS_SetState(uint32_t NumStates, const void* paStates) {
  if (NumStates > 0 && paStates == nullptr) {
    return -1;
  }
  SP_SESSION& S = SP_Session();
  const ZELVO_INDICATOR_STATE* pa = static_cast<const ZELVO_INDICATOR_STATE*>(paStates);
  std::string s = ",\"states\":[";
  for (uint32_t i = 0; i < NumStates && i < 64; ++i) {
    const ZELVO_INDICATOR_STATE& r = pa[i];
    S.Indicators[r.Indicator] = r;
    s += (i ? ",[" : "[") + std::to_string(r.Indicator) + "," + std::to_string(r.TakeOver) + "," +
         std::to_string(r.InitialState) + "," + std::to_string(r.OnMs) + "," + std::to_string(r.OffMs) + "]";
  }
  SP_TraceCallExtra(s + "]");
  return 0;
}

int SPI_UpdateFirmwareIfNewer(void) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr ? 0 : -1;
}
