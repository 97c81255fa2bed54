/*
 * ParviSPI's probe open and close. The probe state is process-wide and
 * worker-only: ProbeOpen here, the gang-programmer flag in the framework
 * (APP_OnProbeOpened). An open that fails leaves both clear with the
 * library closed, so the next attempt starts from probe selection.
 */
#include "APP_SPIAPP.h"

#include <memory>

#include "APP.h"
#include "APP_CONNECT.h"
#include "GUI_SERVICES.h"
#include "PROJ_SPI.h"
#include "SPI_ENGINE.h"
#include "ZELVO_API.h"

namespace {

constexpr uint32_t kIfSpi = 5;
constexpr uint32_t kIfQspi = 14;

bool _ProbeOpen = false;

void _LibError(const char* sText) { APP_ErrorOut(sText); }

/* Interface set-up of an open library for the open project: true, or
 * false (reported, the library closed). */
bool _SetUpInterface(int CheckPower) {
  std::unique_ptr<SPI_PROJ_CPU> pCpu(new SPI_PROJ_CPU());
  std::unique_ptr<SPI_FLASH_PARAMS> pFlash(new SPI_FLASH_PARAMS());
  PROJ_GetCpuSettings(pCpu.get());
  PROJ_GetFlashParams(pFlash.get());
  if (SPI_ApplyFixedVTref() != 0) {
    VEZOREVI_Close();
    return false;
  }
  const bool Quad = pFlash->UseQuadMode != 0 && pFlash->FlashType == SPI_FLASH_TYPE_NOR;
  const uint32_t If = Quad ? kIfQspi : kIfSpi;
  uint32_t Mask = 0;
  VEZOREVI_TIF_GetAvailable(&Mask);
  if ((Mask & (1u << If)) == 0) {
    APP_ErrorOutf("The connected probe/ programmer (S/N %d) does not support the %s interface", VEZOREVI_GetSN(),
                  Quad ? "QSPI" : "SPI");
    VEZOREVI_Close();
    return false;
  }
  VEZOREVI_TIF_Select(If);
  VEZOREVI_SetSpeed(pCpu->Speed0);
  return !CheckPower || SPI_CheckTargetPower() >= 0;  /* a failed check has closed the library */
}

}  // namespace

int APP_OpenProbe(int CheckPower, int LogConnection) {
  MainWindow* pWin = APP_GetMainWindow();
  GUI_EnableGUI(pWin, 0);
  if (!_ProbeOpen && APP_SelectProbe(LogConnection) >= 0) {
    const char* sError = VEZOREVI_OpenEx(nullptr, _LibError);
    if (sError != nullptr) {
      APP_ErrorOut(sError);
    } else {
      APP_OnProbeOpened();
      _ProbeOpen = PROJ_IsOpen() != 1 || APP_IsGangProgrammer() || _SetUpInterface(CheckPower & 0xFF);
    }
  }
  GUI_EnableGUI(pWin, 1);
  if (!_ProbeOpen) {
    APP_OnProbeClosed();
  }
  return _ProbeOpen ? 1 : 0;
}

void APP_CloseProbe(void) {
  if (!_ProbeOpen) {
    return;
  }
  if (APP_IsGangProgrammer()) {
    VEZOREVI_Close();
  } else {
    if (PROJ_IsOpen() == 1) {
      std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
      PROJ_GetFlashParams(p.get());
      if (p->Dedicated4BAddrMode != 0 && p->NumAddrBytes == 4) {
        if (SPI_SendRawCmd(&p->CmdWriteEnable, 1) == 0) {  /* a failed transfer is not repeated */
          SPI_SendRawCmd(&p->CmdExit4ByteMode, 1);
        }
      }
    }
    SPI_ResetAndCloseProbe();
  }
  _ProbeOpen = false;
  APP_OnProbeClosed();
}

int APP_IsProbeOpen(void) { return _ProbeOpen ? 1 : 0; }
