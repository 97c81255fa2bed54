/* TGT_SWO: the probe's SWO capture and the target's SWO output, and the
 * probe's instruction trace (STRACE), each under the probe lock. Starting
 * and stopping capture keep the SWO-started flag that the SWO threads read
 * (cleared at disconnect too). */
#include "PROBE.h"
#include "TGT_Internal.h"

namespace {

constexpr uint32_t kCapSWO = 0x800000u;

}  // namespace

int TGT_SWOControl(uint32_t Cmd, void* pData) {
  TGT_LOCK_GUARD Lock;
  if ((VEZOREVI_GetEmuCaps() & kCapSWO) == 0) {
    return -1;
  }
  int r = VEZOREVI_SWO_Control(Cmd, pData);
  if (Cmd == TGT_SWO_CMD_START || Cmd == TGT_SWO_CMD_STOP) {
    /* only these change the flag: the drop after every read must not wake
     * the flag listeners */
    TGT_State().SWOStarted.store(Cmd == TGT_SWO_CMD_START);
    TGT_NotifyFlagListeners();
  }
  return r;
}

int TGT_SWOEnableTarget(uint32_t CPUHz, uint32_t SWOHz, int32_t Mode, uint32_t PortMask, char* sOut,
                        uint32_t OutSize) {
  TGT_LOCK_GUARD Lock;
  if (CPUHz == 0) {
    int r = VEZOREVI_MeasureCPUSpeed(0xFFFFFFFFu, 1);
    if (r <= 0) {
      UTIL_CopyString(sOut, "Failed to enable SWO. Could not measure target CPU frequency.", OutSize);
      return -1;
    }
    CPUHz = (uint32_t)r;
  }
  if (SWOHz == 0) {
    uint32_t Speed = 0;
    if (VEZOREVI_SWO_GetCompatibleSpeeds(CPUHz, 0, &Speed, 1) <= 0) {
      UTIL_CopyString(sOut, "Failed to enable SWO. Could not determine a suitable SWO speed!", OutSize);
      return -2;
    }
    SWOHz = Speed;
  }
  if (VEZOREVI_SWO_EnableTarget(CPUHz, SWOHz, Mode, PortMask) != 0) {
    UTIL_CopyString(sOut, "Failed to enable SWO.", OutSize);
    return -3;
  }
  TGT_State().SWOStarted.store(true);
  TGT_NotifyFlagListeners();
  return 0;
}

int TGT_SWODisableTarget(uint32_t PortMask) {
  TGT_LOCK_GUARD Lock;
  if (VEZOREVI_SWO_DisableTarget(PortMask) != 0) {
    return -1;
  }
  TGT_State().SWOStarted.store(false);
  TGT_NotifyFlagListeners();
  return 0;
}

int TGT_SWOGetCompatibleSpeeds(uint32_t CPUHz, uint32_t MaxSWOHz, uint32_t* paSpeed, uint32_t NumEntries) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_SWO_GetCompatibleSpeeds(CPUHz, MaxSWOHz, paSpeed, NumEntries);
}

int TGT_SWORead(uint8_t* pBuffer, uint32_t MaxBytes) {
  TGT_LOCK_GUARD Lock;
  if (pBuffer == nullptr || MaxBytes == 0) {
    return 0;
  }
  uint32_t n = MaxBytes;
  VEZOREVI_SWO_Read(pBuffer, 0, &n);
  if (n > MaxBytes) {
    n = 0;  /* a library that reports more than it was given room for delivered nothing usable */
  }
  if (n != 0) {
    TGT_SWOControl(TGT_SWO_CMD_DROP, &n);
  }
  return (int)n;
}

int TGT_STRACEConfig(const char* sConfig) {
  TGT_LOCK_GUARD Lock;
  return ZELVO_STRACE_Config(sConfig);
}

int TGT_STRACEStart(void) {
  TGT_LOCK_GUARD Lock;
  return ZELVO_STRACE_Start();
}

int TGT_STRACEStop(void) {
  TGT_LOCK_GUARD Lock;
  return ZELVO_STRACE_Stop();
}

int TGT_STRACERead(uint32_t* paItem, uint32_t NumItems, int* pHasError) {
  TGT_LOCK_GUARD Lock;
  int r = ZELVO_STRACE_Read(paItem, NumItems);
  if (pHasError != nullptr) {
    *pHasError = VEZOREVI_HasError() != 0 ? 1 : 0;
  }
  return r > (int)NumItems ? (int)NumItems : r;
}
