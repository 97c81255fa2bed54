/*
 * The console program's probe: selected (the framework's APP_SelectProbe:
 * the library's log file, the override or the project's connection),
 * opened once, and with a project open on a probe that is no stand-alone
 * programmer set to the SPI or quad-SPI interface at the project's speed,
 * with the fixed VTref and, when asked, the power check. Closing leaves
 * 4-byte addressing first where the chip was switched into it; stand-alone
 * programmers are closed the same way.
 */
#include <memory>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_SPI.h"
#include "CL.h"
#include "PROJ_SPI.h"
#include "SPI_ENGINE.h"
#include "ZELVO_API.h"

namespace {

constexpr uint32_t kIfSpi = 5;
constexpr uint32_t kIfQspi = 14;
constexpr uint32_t kQuadTransfer = 2;  /* DataTransferMode: 1 single, 2 quad */

bool _Open = false;
APP_PROGRAM _Program;

bool _IsStandAlone(uint32_t ProductId) { return ProductId == 41 || ProductId == 42; }

void _LibError(const char* sText) { APP_ErrorOut(sText); }

/* The interface of the open library for the open project: true, or false
 * (reported, the library closed). */
bool _SetUpInterface(int CheckPower) {
  std::unique_ptr<SPI_PROJ_CPU> pCpu(new SPI_PROJ_CPU());
  std::unique_ptr<SPI_FLASH_PARAMS> pFlash(new SPI_FLASH_PARAMS());
  PROJ_GetCpuSettings(pCpu.get());
  PROJ_GetFlashParams(pFlash.get());
  /* the quad data-transfer mode selected and quad mode on; a manual quad project (mode 1) stays on SPI */
  const bool Quad = pFlash->DataTransferMode == kQuadTransfer && pFlash->UseQuadMode != 0;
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
  if (SPI_ApplyFixedVTref() != 0) {
    VEZOREVI_Close();
    return false;
  }
  return !CheckPower || SPI_CheckTargetPower() >= 0;  /* a failed check has closed the library */
}

}  // namespace

int APP_OpenProbe(int CheckPower, int LogConnection) {
  if (_Open) {
    return 1;
  }
  if (APP_SelectProbe(LogConnection) < 0) {
    return 0;
  }
  const char* sError = VEZOREVI_OpenEx(nullptr, _LibError);
  if (sError != nullptr) {
    APP_ErrorOut(sError);
    return 0;
  }
  /* No gang programmers here: 41 and 42 are stand-alone programmers that
   * drive their own SPI bus, so the framework's gang mark (which counts
   * them) is never set and the engine connects them. */
  _Open = PROJ_IsOpen() != 1 || _IsStandAlone(VEZOREVI_EMU_GetProductId()) || _SetUpInterface(CheckPower & 0xFF);
  if (!_Open) {
    APP_OnProbeClosed();
  }
  return _Open ? 1 : 0;
}

void APP_CloseProbe(void) {
  if (!_Open) {
    return;
  }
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
  _Open = false;
  APP_OnProbeClosed();
}

int APP_IsProbeOpen(void) { return _Open ? 1 : 0; }

void CL_UseProgram(void) {
  _Program = *APP_GetParviSPIProgram();
  _Program.pfOpenProbe = APP_OpenProbe;
  _Program.pfCloseProbe = APP_CloseProbe;
  APP_SetProgram(&_Program);
}
