/*
 * SP_Nor: parallel NOR flash chips on the target's external bus (device
 * key "nor", see README.md, "NOR flash"). One or two chips of 8 or 16 bits
 * side by side sit in one register window; the probe's memory calls and the
 * emulated core reach them with whole accesses, as bus cycles. Each chip
 * answers its CFI query table and the AMD command set (program, sector and
 * chip erase) with a busy status that toggles DQ6 while the operation runs
 * in virtual time.
 *
 *   auto p = std::make_shared<SP_NOR>(Conf, pfClock, pUser, pfAccessError, pUser);
 *   Bus.AddWindow({Conf.Base, p->WindowSize(), SP_WIN_MMIO});  Bus.Find(Conf.Base)->pMmio = p;
 *
 * The array is the window's content in bus order (chip i's bytes of a bus
 * unit follow chip i-1's); it is what the state folder saves.
 */
#ifndef SP_NOR_H
#define SP_NOR_H

#include <cstdint>
#include <utility>
#include <vector>

#include "SP_Bus.h"

struct SP_NOR_CONF {
  uint32_t Base = 0x60000000u;
  uint32_t Chips = 1;                 /* side by side: 1 or 2 */
  uint32_t Bits = 16;                 /* per chip: 8 or 16 */
  uint32_t Size = 0x100000u;          /* bytes per chip, a power of two */
  /* erase-block regions bottom to top {blocks, block size per chip} */
  std::vector<std::pair<uint32_t, uint32_t>> Regions;
  std::vector<std::pair<uint32_t, uint32_t>> Chip1Regions;  /* the second chip's table when it differs */
  bool     TopBoot = false;           /* the boot blocks at the top: the table lists them first */
  uint32_t CommandSet = 2;            /* 1 Intel/Sharp extended, 2 AMD standard, 3 Intel standard */
  uint32_t WriteBufferExp = 0;        /* CFI 0x2A, 0 = no write buffer */
  bool     Cfi = true;                /* false: the chip ignores the query */
  bool     QueryNeedsUnlock = false;  /* answers the query only after the unlock cycles */
  bool     AccessError = false;       /* every access sets the probe's error flag */
  uint32_t ProgramUs = 8;             /* busy time of one program */
  uint32_t EraseUs = 200;             /* of a sector erase (a chip erase: four times) */
};

class SP_NOR : public SP_MMIO {
 public:
  /* pfClock(pUser): virtual time in microseconds; pfAccessError(pUser): an access with AccessError. */
  SP_NOR(const SP_NOR_CONF& Conf, uint64_t (*pfClock)(void*), void (*pfAccessError)(void*), void* pUser);
  uint32_t WindowSize() const { return m_Conf.Size * m_Conf.Chips; }
  const SP_NOR_CONF& Conf() const { return m_Conf; }

  uint8_t Read8(uint32_t Off, uint8_t Stored) override;
  void    Write8(uint32_t Off, uint8_t Value) override;
  bool    ReadBlock(uint32_t Off, uint32_t n, uint8_t* pOut) override;
  bool    WriteBlock(uint32_t Off, uint32_t n, const uint8_t* pIn) override;
  std::vector<uint8_t>* Array() override { return &m_Array; }

 private:
  enum MODE { READ, CFI, UNLOCK1, UNLOCK2, PROGRAM, ERASE_SETUP, ERASE_UNLOCK1, ERASE_UNLOCK2, BUSY, FAILED };
  struct CHIP {
    MODE     Mode = READ;
    bool     QueryUnlocked = false;  /* the unlock cycles came before the query command */
    uint64_t BusyUntil = 0;
    uint32_t BusyAddr = 0;           /* window offset of the lane the operation works on */
    bool     Erasing = false;
    bool     Toggle = false;         /* DQ6 */
    std::vector<uint8_t> Query;      /* query bytes by query address */
  };
  uint32_t _LaneBytes() const { return m_Conf.Bits / 8; }
  uint32_t _BusBytes() const { return _LaneBytes() * m_Conf.Chips; }
  uint32_t _Step() const { return _BusBytes() == 4 ? 4 : 2; }  /* bytes per command/query address */
  void     _BuildQuery(CHIP& c, const std::vector<std::pair<uint32_t, uint32_t>>& Regions);
  uint32_t _LaneRead(uint32_t Chip, uint32_t UnitOff);
  void     _LaneWrite(uint32_t Chip, uint32_t UnitOff, uint32_t Value);
  void     _Busy(CHIP& c, uint32_t UnitOff, bool Erasing, uint32_t Us);
  bool     _StillBusy(CHIP& c);
  void     _EraseLanes(uint32_t Chip, uint32_t First, uint32_t End);  /* window offsets of bus units */
  bool     _SectorOf(uint32_t ChipOff, uint32_t* pStart, uint32_t* pSize) const;
  uint32_t _LaneValue(uint32_t Chip, uint32_t UnitOff) const;
  void     _SetLane(uint32_t Chip, uint32_t UnitOff, uint32_t v);

  SP_NOR_CONF m_Conf;
  uint64_t (*m_pfClock)(void*);
  void (*m_pfAccessError)(void*);
  void* m_pUser;
  std::vector<uint8_t> m_Array;
  std::vector<CHIP> m_Chips;
};

#endif
