/* STR9_Flash: the in-system-configuration sequences of the flash TAP
 * (enable, exit, status, erase, program, blank check, read, security, OTP)
 * and the configuration-register write with its verification. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "STR9.h"
#include "SYS.h"

namespace {

// Each code goes out as the 8 instruction bits of STR9_IrScan. A data scan acts on the instruction
// loaded last, so an instruction scan and its data scans have to stay together and in order.
enum : uint8_t {
  I_READ_CONF = 7, I_ENABLE = 12, I_EXIT = 15, I_STATUS = 16, I_SELECT = 17, I_CLEAR = 19,
  I_PROGRAM = 32, I_SECURE = 34, I_ERASE = 48, I_READ = 80, I_BLANK = 96,
};
enum : uint8_t { SEL_CONF = 80, SEL_OTP = 112, SEL_SECURITY = 128 };
// Bit 17 of the high word is bit 32 + 17 = 49 of the 64-bit sector mask.
constexpr uint32_t kConfigSectorBit = 0x20000;  /* sector 49 in the high word */
constexpr int kConfigRounds = 10;
constexpr uint32_t kReadBufferSize = 128 * 1024;

// Shared by all reads: callers of _BlockRead start with a fill count of 0, so each new read
// overwrites the previous one.
uint8_t _abReadBuffer[kReadBufferSize];

void _Print(const char* sFmt, ...) __attribute__((format(printf, 1, 2)));
void _Print(const char* sFmt, ...) {
  va_list Args;
  va_start(Args, sFmt);
  vprintf(sFmt, Args);
  va_end(Args);
  fflush(stdout);
}

// Only starts the erase. The caller has to poll with STR9_WaitReady before the next operation.
void _Erase64(uint32_t Low, uint32_t High) {
  STR9_IrScan(I_ERASE, 0);
  STR9_DrScan64(Low, High, nullptr, nullptr, 1);
}

// Programs 8 bytes into the area chosen by the last STR9_Select and, like _Erase64, leaves the
// waiting to the caller.
void _Program64(uint32_t Low, uint32_t High) {
  STR9_IrScan(I_PROGRAM, 0);
  STR9_DrScan64(Low, High, nullptr, nullptr, 1);
}

/* Microseconds one status read takes at the clock in use. */
uint64_t _StatusReadUs(void) {
  // Mirrors the bits of an 8-bit _DrScan with one idle clock. With DRPre 0 and DRPost 1 that is 14
  // clocks, so at 100 kHz one read counts as 14 * 1000 / 100 + 1 = 141 us.
  uint64_t Clocks = 3 + STR9_DRPre + 8 + STR9_DRPost + 1 + 1;
  // A speed of 0 would divide by zero; 0 and 0xFFFF are both counted as 100 kHz.
  uint32_t kHz = STR9_SpeedKHz != 0 && STR9_SpeedKHz != 0xFFFF ? STR9_SpeedKHz : 100;
  return Clocks * 1000 / kHz + 1;
}

/* A wait that ended in an error flag counts as a failure. */
int _WaitOk(uint32_t LimitMs) {
  int St = STR9_WaitReady(LimitMs);
  if (St < 0) {
    return -1;
  }
  if ((St & STR9_STATUS_ERROR) != 0) {
    _Print("Error: Flash reports an error (status 0x%.2X).\n", St);
    // Done here because the callers leave the ISC session right after a failure.
    STR9_ClearError();
    return -1;
  }
  return 0;
}

/* Blocks of 8 bytes from the area selected by Code into the read buffer at
 * *pFill: returns the count still wanted. */
uint32_t _BlockRead(uint8_t Code, uint32_t BlockAddr, uint32_t EndAddr, uint32_t WantedAddr, uint32_t Wanted,
                    uint32_t* pFill) {
  STR9_IscEnable();
  STR9_Select(Code);
  STR9_IrScan(I_READ, 0);
  // Reading starts at the block's first byte, so everything before WantedAddr is clocked out and
  // dropped. An offset of 0x1000 costs 512 scans, each with its 1 ms pause.
  while (WantedAddr >= BlockAddr + 8) {
    STR9_IdleClocks(1);
    SYS_Sleep(1);
    STR9_DrScan64(0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr, 0);
    BlockAddr += 8;
  }
  // Stops at the wanted count, the block's end or a full buffer, whichever comes first. A result
  // above 0 tells the caller to go on with the next block.
  while (Wanted > 0 && BlockAddr < EndAddr && *pFill + 8 <= kReadBufferSize) {
    uint32_t Low, High;
    STR9_IdleClocks(1);
    SYS_Sleep(1);
    STR9_DrScan64(0xFFFFFFFF, 0xFFFFFFFF, &Low, &High, 0);
    for (int i = 0; i < 4; ++i) {
      _abReadBuffer[*pFill + i] = (uint8_t)(Low >> (8 * i));
      _abReadBuffer[*pFill + 4 + i] = (uint8_t)(High >> (8 * i));
    }
    *pFill += 8;
    // The clamp keeps the unsigned count from wrapping below zero.
    Wanted = Wanted > 8 ? Wanted - 8 : 0;
    BlockAddr += 8;
  }
  STR9_WaitReady(STR9_WAIT_OPERATION_MS);
  STR9_IscExit();
  return Wanted;
}

}  // namespace

void STR9_IscEnable(void) { STR9_IrScan(I_ENABLE, 1); }

// Closes a session opened by STR9_IscEnable, on failure paths too. The final TAP reset leaves the
// chain in Run-Test/Idle.
void STR9_IscExit(void) {
  STR9_IrScan(I_EXIT, 0);
  STR9_DrScan8(0xFF, 0, 1);
  SYS_Sleep(1);
  STR9_TapReset();
}

// Code is a sector number, with bank 1 starting at 32, or one of the SEL_ values.
void STR9_Select(uint8_t Code) {
  STR9_IrScan(I_SELECT, 0);
  STR9_DrScan8(Code, 0, 0);
}

int STR9_ReadStatus(void) {
  STR9_IrScan(I_STATUS, 1);
  return STR9_DrScan8(0xFF, 1, 1);
}

// Returns the status byte, which may still carry the error flag, or -1 on timeout. Time is summed
// from the clocks of the scans, not measured: at 141 us per read a limit of 1 ms gives up after
// the eighth. The status instruction stays loaded, so callers must load their own again.
int STR9_WaitReady(uint32_t LimitMs) {
  STR9_IrScan(I_STATUS, 1);
  uint64_t PerReadUs = _StatusReadUs(), SpentUs = 0, LimitUs = (uint64_t)LimitMs * 1000;
  for (;;) {
    uint8_t St = STR9_DrScan8(0xFF, 1, 1);
    if ((St & STR9_STATUS_READY) != 0) {
      return St;
    }
    SpentUs += PerReadUs;
    if (SpentUs >= LimitUs) {
      _Print("Error: Flash does not report ready.\n");
      return -1;
    }
  }
}

int STR9_ClearError(void) {
  STR9_IdleClocks(1);
  STR9_IrScan(I_CLEAR, 0);
  for (int i = 0; i < 3; ++i) {
    // JTAG captures before it updates, so the status returned here predates the zeros shifted in
    // by the same scan. That is why a flag still set at first is not yet a failure.
    uint8_t St = STR9_DrScan8(0x00, 1, 1);
    SYS_Sleep(1);
    if ((St & STR9_STATUS_ERROR) == 0) {
      return 0;
    }
  }
  _Print("Error: Error flag can not be cleared.\n");
  return -1;
}

int STR9_ReadConfig(uint32_t* pLow, uint32_t* pHigh) {
  STR9_IscEnable();
  STR9_IrScan(I_READ_CONF, 0);
  STR9_DrScan64(0, 0, pLow, pHigh, 0);
  STR9_IscExit();
  return 0;
}

// The sector is erased as a whole, so the current value is read first and merged with the masks.
// Clearing mask 0x1 in a low word of 0x5 programs 0x4. STR9_ReadConfig runs an ISC session of its
// own and therefore has to come before the STR9_IscEnable below.
int STR9_WriteConfig(uint32_t LowMask, uint32_t HighMask, int Set) {
  uint32_t d = 0, e = 0;
  STR9_ReadConfig(&d, &e);
  /* the value the register shall hold; a recovery programs the same */
  uint32_t Low = Set ? (LowMask | d) : (d & ~LowMask);
  uint32_t High = Set ? (HighMask | e) : (e & ~HighMask);
  _Print("Writing flash configuration register...\n");
  STR9_IscEnable();
  SYS_Sleep(18);
  /* blank-check steps of the configuration sector (the result is not used) */
  STR9_IrScan(I_BLANK, 0);
  STR9_DrScan64(0, kConfigSectorBit, nullptr, nullptr, 1);
  SYS_Sleep(40);
  STR9_DrScan64(0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr, 0);
  if (STR9_WaitReady(STR9_WAIT_OPERATION_MS) < 0) {
    STR9_IscExit();
    return -1;
  }
  STR9_IrScan(I_STATUS, 1);
  _Erase64(0, kConfigSectorBit);
  if (STR9_WaitReady(STR9_WAIT_OPERATION_MS) < 0) {
    STR9_IscExit();
    return -1;
  }
  SYS_Sleep(3);
  STR9_Select(SEL_CONF);
  _Program64(Low, High);
  SYS_Sleep(1);
  int St = STR9_WaitReady(STR9_WAIT_OPERATION_MS);
  if (St < 0) {
    STR9_IscExit();
    return -1;
  }
  // Only status 0x1E leads to the compare and retry rounds; other ready values return here.
  if (St != 0x1E) {
    SYS_Sleep(4);
    STR9_IscExit();
    return 0;
  }
  for (int Round = 0; Round < kConfigRounds; ++Round) {
    uint32_t ReadLow = 0, ReadHigh = 0;
    STR9_ClearError();
    STR9_IrScan(I_READ_CONF, 0);
    STR9_DrScan64(0, 0, &ReadLow, &ReadHigh, 0);
    // Comparing before erasing leaves a register alone that took the value in spite of the status.
    if (ReadLow == Low && ReadHigh == High) {
      STR9_IscExit();
      return 0;
    }
    _Erase64(0, kConfigSectorBit);
    STR9_WaitReady(STR9_WAIT_OPERATION_MS);
    STR9_Select(SEL_CONF);
    _Program64(Low, High);
    SYS_Sleep(1);
    STR9_ReadStatus();
  }
  _Print("Error while writing configuration register.\n");
  _Erase64(0, kConfigSectorBit);
  STR9_WaitReady(STR9_WAIT_OPERATION_MS);
  STR9_IscExit();
  return -1;
}

int STR9_Erase(uint32_t Low, uint32_t High) {
  int r = 0;
  // All ones in both words selects the chip erase, which gets the unfiltered mask and its own time
  // limit.
  if (Low == 0xFFFFFFFF && High == 0xFFFFFFFF) {
    _Print("Performing full chip erase...\n");
    STR9_IscEnable();
    _Erase64(0xFFFFFFFF, 0xFFFFFFFF);
    r = _WaitOk(STR9_WAIT_CHIP_ERASE_MS);
    STR9_IscExit();
    if (r == 0) {
      _Print("Full chip erase performed.\n");
    }
    return r;
  }
  _Print("Erasing sector: ");
  STR9_IscEnable();
  // Keeps sectors 32 to 39 and 49 to 51; other high bits are dropped without a message.
  High &= 0x000E00FF;
  for (int i = 0; i < 64 && r == 0; ++i) {
    uint32_t Bit = 1u << (i & 31);
    if (i < 32 ? (Low & Bit) == 0 : (High & Bit) == 0) {
      continue;
    }
    _Erase64(i < 32 ? Bit : 0, i < 32 ? 0 : Bit);
    // Printed before the wait, so after a failure the last number shown is the sector that failed.
    // Sectors before it stay erased.
    _Print("%d, ", i);
    r = _WaitOk(STR9_WAIT_OPERATION_MS);
  }
  STR9_IscExit();
  if (r == 0) {
    _Print("Finished erase operation\n");
  }
  return r;
}

int STR9_BlankCheck(int Sector) {
  uint32_t Low = 0, High = 0, Bit = 1u << (Sector & 31);
  STR9_IscEnable();
  uint32_t MaskLow = Sector < 32 ? Bit : 0, MaskHigh = Sector < 32 ? 0 : Bit;
  STR9_IrScan(I_BLANK, 0);
  STR9_DrScan64(MaskLow, MaskHigh, nullptr, nullptr, 1);
  SYS_Sleep(40);
  // The first scan hands over the sector mask, and this one fetches the result after the pause.
  // Sector 33 is bit 1 of the high word.
  STR9_DrScan64(0xFFFFFFFF, 0xFFFFFFFF, &Low, &High, 0);
  int St = STR9_WaitReady(STR9_WAIT_OPERATION_MS);
  STR9_IscExit();
  if (St < 0) {
    return -1;
  }
  return (((Sector < 32 ? Low : High) & Bit) != 0) ? 1 : 0;
}

int STR9_ReadMemory(uint32_t Addr, uint32_t NumBytes, uint8_t* pDest) {
  const STR9_LAYOUT* L = STR9_GetLayout();
  int Sector = STR9_SectorOf(Addr);
  if (Sector < 0) {
    return -1;
  }
  // The flash is read in aligned units of 8 bytes. For 3 bytes at 0x1006 Offset is 6, Wanted is 16
  // and WantedAddr is 0x1000, and the copy at the end takes bytes 6 to 8 of the buffer.
  uint32_t Offset = Addr & 7;
  uint32_t Wanted = (Offset + NumBytes + 7) & ~7u;
  uint32_t Fill = 0;
  uint32_t WantedAddr = Addr & ~7u;
  while (Wanted > 0) {
    uint32_t Start, Size;
    if (Sector < 32) {
      if ((uint32_t)Sector >= L->Bank0Sectors) {
        Sector = 32;  /* after the last bank 0 sector comes bank 1 sector 0 */
        continue;
      }
      Start = L->Bank0Start + (uint32_t)Sector * L->Bank0SectorSize;
      Size = L->Bank0SectorSize;
    } else {
      if ((uint32_t)Sector - 32 >= L->Bank1Sectors) {
        return -1;
      }
      Start = L->Bank1Start + (uint32_t)(Sector - 32) * L->Bank1SectorSize;
      Size = L->Bank1SectorSize;
    }
    // Only the first sector starts at WantedAddr; later ones begin at their own start.
    uint32_t From = WantedAddr > Start ? WantedAddr : Start;
    uint32_t Before = Wanted;
    Wanted = _BlockRead((uint8_t)Sector, Start, Start + Size, From, Wanted, &Fill);
    if (Wanted == Before && Wanted > 0 && Fill + 8 > kReadBufferSize) {
      return -1;
    }
    ++Sector;
  }
  // Reached only when all bytes were read, so pDest is untouched on failure.
  memcpy(pDest, _abReadBuffer + Offset, NumBytes);
  return 0;
}

int STR9_ReadOTP(uint8_t* pDest32) {
  uint32_t Fill = 0;
  if (_BlockRead(SEL_OTP, 112, 144, 112, 32, &Fill) != 0) {
    return -1;
  }
  memcpy(pDest32, _abReadBuffer, 32);
  return 0;
}

int STR9_WriteOTP(const uint32_t* paWords, uint32_t NumWords) {
  int r = 0;
  STR9_IscEnable();
  STR9_Select(SEL_OTP);
  // Words are programmed in pairs after a single select, so NumWords has to be even.
  for (uint32_t i = 0; i + 1 < NumWords && r == 0; i += 2) {
    _Program64(paWords[i], paWords[i + 1]);
    STR9_IdleClocks(1);
    SYS_Sleep(1);
    r = _WaitOk(STR9_WAIT_OPERATION_MS);
  }
  STR9_IscExit();
  return r;
}

int STR9_Secure(void) {
  STR9_IscEnable();
  STR9_Select(SEL_SECURITY);
  STR9_IdleClocks(1);
  STR9_IrScan(I_SECURE, 1);
  int St = STR9_WaitReady(STR9_WAIT_OPERATION_MS);
  STR9_IscExit();
  return St < 0 ? -1 : 0;
}

int STR9_IdentifySize(void) {
  uint8_t abOtp[32];
  if (STR9_ReadOTP(abOtp) == 0) {
    uint32_t Code = abOtp[31] & 0x0F;
    for (int i = 0; i < STR9_NUM_LAYOUTS; ++i) {
      // The current layout serves as the search cursor. Code 1 stops at index 1; without a match
      // index 0 is set and -1 returned.
      STR9_SetLayoutIndex(i);
      if (STR9_GetLayout()->SizeCode == Code) {
        return 0;
      }
    }
  }
  STR9_SetLayoutIndex(0);
  return -1;
}
