/*
 * Removal of the chip's block protection before an erase or a program:
 * the protection bits of the status register by format (or the global
 * unlock of format 9), cleared once per connection. Only the protection
 * bits are cleared; every other bit (quad enable, SRP, TB, SEC, CMP) is
 * written back as it was read, and the status is read again afterwards,
 * so a refused write (SRWD with WP# low) is an error of the operation and
 * nothing is erased or programmed over a chip that stayed protected.
 */
#include "APP.h"
#include "FLASHDB.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"

namespace {

constexpr int kGlobalUnlockFormat = 9;
constexpr int kSequenceFormat = 10;

}  // namespace

uint8_t SPI_GetProtectionMask(int Format) {
  switch (Format) {
  case 0:
  case 1: return 0x5C;
  case 4: return 0x3C;
  case 6: return 0x7C;
  case 8: return 0x0C;
  case 10: return 0x02;
  case kGlobalUnlockFormat: return 0x00;
  default: return 0x1C;
  }
}

int SPI_GetStatusRegFormat(void) {
  SPI__LoadFlashParams();
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  int Index = FLASHDB_GetSelectedIndex();
  FLASHDB_DEVICE Dev = {};
  if (Index >= 0 && FLASHDB_GetDevice(Index, &Dev) == 0) {
    return (int)Dev.StatRegFormat;
  }
  return f.AutoDetect != 0 ? -1 : (int)f.StatusRegFormat;
}

int SPI_RemoveProtection(void) {
  SPI_CONN_STATE& S = SPI__State();
  if (S.ProtectionRemoved) {
    return 0;
  }
  const int Format = SPI_GetStatusRegFormat();
  if (Format < 0) {
    return 0;  /* identified at every connect, but no device known: nothing to go by */
  }
  const SPI_FLASH_PARAMS& f = S.Flash;
  if (Format == kGlobalUnlockFormat) {  /* repeated before every erase and program */
    const uint8_t Unlock = 0x98;
    return SPI_SendRawCmd(&f.CmdWriteEnable, 1) != 0 || SPI_SendRawCmd(&Unlock, 1) != 0 ? -1 : 0;
  }
  const uint8_t Mask = SPI_GetProtectionMask(Format);
  uint8_t Status = 0;
  if (SPI__ReadStatus(f, &Status) != 0) {
    return -1;
  }
  if ((Status & Mask) != 0) {
    int r;
    if (Format == kSequenceFormat) {
      static const uint8_t abUnprotect[4] = {0x3D, 0x2A, 0x7F, 0x9A};
      r = SPI_SendRawCmd(abUnprotect, sizeof(abUnprotect));
    } else {
      const uint8_t abWrite[2] = {f.CmdWriteStatus, (uint8_t)(Status & ~Mask)};
      r = SPI_SendRawCmd(&f.CmdWriteEnable, 1);
      r = r == 0 ? SPI_SendRawCmd(abWrite, sizeof(abWrite)) : r;
    }
    if (r != 0) {
      return -1;
    }
    if (SPI_PollReady(&f, S.StatusWriteTimeout) != 0 || SPI__ReadStatus(f, &Status) != 0 || (Status & Mask) != 0) {
      if (APP_HasError() == 0) {
        APP_ErrorOut("Removing block protection bits failed.");
      }
      return -1;
    }
  }
  if (APP_HasError() == 0) {
    S.ProtectionRemoved = true;
  }
  return APP_HasError() != 0 ? -1 : 0;
}
