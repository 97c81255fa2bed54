/*
 * SP_FlashCtrl: the flash controller peripheral of the simulated devices,
 * our own register design (see README.md, "Flash controller"). It sits in
 * a register window of the bus and is the only way target code changes the
 * flash arrays. Its sectors are those of all flash windows in address
 * order, numbered from 0.
 *
 *   auto p = std::make_shared<SP_FLASH_CTRL>(&Bus, Conf, pfClock, pUser);
 *   Bus.AddWindow({0x40022000, 0x1000, SP_WIN_MMIO});  Bus.Find(...)->pMmio = p;
 *
 * Operations take effect at once; BUSY then stays set for Conf.BusyUs
 * virtual microseconds or, when Conf.BusyPolls is not 0, for that many
 * status reads. Registers are 32 bits wide and act when their top byte is
 * written (word stores).
 */
#ifndef SP_FLASHCTRL_H
#define SP_FLASHCTRL_H

#include <cstdint>
#include <set>
#include <vector>

#include "SP_Bus.h"

/* Register offsets and bits. */
enum {
  SP_FC_KEY = 0x00, SP_FC_CR = 0x04, SP_FC_SR = 0x08, SP_FC_ADDR = 0x0C, SP_FC_DATA = 0x10, SP_FC_SECT = 0x14,
  SP_FC_NSECT = 0x18,                  /* read only: number of sectors */
  SP_FC_SADDR = 0x1C,                  /* write: SECT = the sector holding the address */
  SP_FC_CR_PROG = 1u << 0, SP_FC_CR_SECT_ERASE = 1u << 1, SP_FC_CR_MASS_ERASE = 1u << 2,
  SP_FC_CR_START = 1u << 6, SP_FC_CR_LOCK = 1u << 7,
  SP_FC_SR_BUSY = 1u << 0, SP_FC_SR_DONE = 1u << 1, SP_FC_SR_ERR_PROG = 1u << 2,
  SP_FC_SR_ERR_WRITE_PROT = 1u << 3, SP_FC_SR_ERR_ALIGN = 1u << 4
};
#define SP_FC_KEY1 0x45670123u
#define SP_FC_KEY2 0xCDEF89ABu

/* Faults and set-up of one controller (target configuration "flash_ctrl"). */
struct SP_FLASHCTRL_CONF {
  uint32_t Base = 0x40022000u;          /* register window (4 KB); 0 = none */
  uint32_t BusyUs = 10;                 /* virtual microseconds per operation */
  uint32_t BusyPolls = 0;               /* status reads per operation instead, 0 = time */
  std::set<uint32_t> LockedSectors;     /* program and erase refused (ERR_WRITE_PROT) */
  std::vector<uint32_t> ProgramErrorAt; /* programming a word that holds one fails (ERR_PROG) */
  std::vector<uint32_t> EraseErrorAt;   /* erasing a sector that holds one fails (ERR_PROG) */
  std::vector<uint32_t> CorruptAt;      /* the byte programmed there comes out with bit 0 flipped */
  std::vector<uint32_t> ReadbackDiffersAt;  /* host reads of the byte there return it inverted */
  bool StuckBusy = false;               /* BUSY never clears */
  bool Secured = false;                 /* all but a mass erase refused; host reads of flash fail */
};

class SP_FLASH_CTRL : public SP_MMIO {
 public:
  /* pfClock(pUser): virtual time in microseconds. */
  SP_FLASH_CTRL(SP_BUS* pBus, const SP_FLASHCTRL_CONF& Conf, uint64_t (*pfClock)(void*), void* pUser);
  uint8_t Read8(uint32_t Off, uint8_t Stored) override;
  void    Write8(uint32_t Off, uint8_t Value) override;
  /* A word read of a register is one access: the register is read once,
   * as Read8 does at the first byte; other reads go byte by byte. */
  bool    ReadBlock(uint32_t Off, uint32_t n, uint8_t* pOut) override;

  bool IsSecured() const { return m_Secured; }
  void Secure() { m_Secured = true; }  /* until the next mass erase */
  /* true when a host flash download may change [Addr, Addr+n) */
  bool HostMayProgram(uint64_t Addr, uint32_t n) const;
  /* Applies the read-back fault to bytes the host read from flash. */
  void FilterHostRead(uint64_t Addr, uint32_t n, uint8_t* pData) const;
  /* True when a programming of these bytes meets an injected program_error_at. */
  bool HostProgramFails(uint64_t Addr, uint32_t n) const { return _Holds(m_Conf.ProgramErrorAt, Addr, n); }
  const SP_FLASHCTRL_CONF& Conf() const { return m_Conf; }

 private:
  struct SECTOR {
    SP_BUS_REGION* pReg;
    uint32_t Off, Size;                 /* in the region */
    uint64_t Start() const { return (uint64_t)pReg->Win.Base + Off; }  /* bus address */
  };
  uint32_t _Reg(uint32_t Reg);
  void _Act(uint32_t Reg, uint32_t Value);
  void _Program(uint32_t Value);
  void _EraseSector(uint32_t Index);
  void _MassErase();
  void _Erase(const SECTOR& s);         /* all 0xFF, changes reported */
  void _StartBusy(uint32_t ErrBits);
  bool _Busy();
  int  _SectorOf(uint64_t Addr) const;
  static bool _Holds(const std::vector<uint32_t>& v, uint64_t Addr, uint32_t n);

  SP_BUS* m_pBus;
  SP_FLASHCTRL_CONF m_Conf;
  uint64_t (*m_pfClock)(void*);
  void* m_pUser;
  std::vector<SECTOR> m_Sectors;
  uint32_t m_aShadow[8] = {};           /* bytes written so far, per register */
  bool m_Unlocked = false;
  int  m_KeyStep = 0;
  bool m_Secured;
  uint32_t m_CR = 0, m_SR = 0, m_Addr = 0, m_Sect = 0;
  uint64_t m_BusyUntil = 0;
  uint32_t m_PollsLeft = 0;
  uint32_t m_Latched = 0, m_LatchedReg = 0xFFFFFFFFu;  /* register value of the current read */
};

#endif
