/*
 * The flash engine's CPU clock (set by connecting and again by every
 * bank's erase-program-verify) and the block sizes of the steps that
 * follow it: a table by clock, the loader's limit for erase where it has
 * one.
 */
#include "FLASH_ENGINE.h"

namespace {

uint32_t _CPUClock;  /* Hz, 0 = not measured */

const uint32_t kDefaultEraseBlock = 128 * 1024;

/* The table row of the clock: 0 not measured, 1..4 by the bounds. */
int _ClockRow() {
  if (_CPUClock == 0) {
    return 0;
  }
  if (_CPUClock < 1500000) {
    return 1;
  }
  if (_CPUClock < 4000000) {
    return 2;
  }
  return _CPUClock < 10000000 ? 3 : 4;
}

}  // namespace

void FLASH_SetCPUClock(uint32_t Hz) { _CPUClock = Hz; }
uint32_t FLASH_GetCPUClock(void) { return _CPUClock; }

uint32_t FLASH_GetEraseBlockLimit(const FLASH_ALGO* pAlgo) {
  static const uint32_t aLimit[] = {0, 1024, 32 * 1024, 64 * 1024, 0};
  uint32_t v = aLimit[_ClockRow()];
  if (v == 0) {
    v = (pAlgo != nullptr && pAlgo->Bank.MaxEraseBlock != 0) ? pAlgo->Bank.MaxEraseBlock : kDefaultEraseBlock;
  }
  return v;
}

uint32_t FLASH_GetProgramBlockSize(void) {
  static const uint32_t aSize[] = {32 * 1024, 1024, 8 * 1024, 16 * 1024, 32 * 1024};
  return aSize[_ClockRow()];
}

uint32_t FLASH_GetVerifyBlockSize(void) {
  static const uint32_t aSize[] = {64 * 1024, 4 * 1024, 16 * 1024, 32 * 1024, 64 * 1024};
  return aSize[_ClockRow()];
}

