/* SP_FlashCtrl: the flash controller model (registers in SP_FlashCtrl.h). */
#include <cstring>

#include "SP_FlashCtrl.h"

// Turns byte loads and stores in a register window into changes of the bus's flash arrays, with
// the status bits a driver polls. Stored bytes collect per register and act once the top byte
// arrives: the two keys unlock, CR selects and starts an erase, and DATA programs a word while
// PROG is set. The arrays change at once, so BUSY is only a wait, ended by a later status read or
// by the check before the next operation. The sectors collected here point into the bus's regions,
// so the flash windows must exist before construction and must not move afterwards.
SP_FLASH_CTRL::SP_FLASH_CTRL(SP_BUS* pBus, const SP_FLASHCTRL_CONF& Conf, uint64_t (*pfClock)(void*), void* pUser)
    : m_pBus(pBus), m_Conf(Conf), m_pfClock(pfClock), m_pUser(pUser), m_Secured(Conf.Secured) {
  for (SP_BUS_REGION& r : pBus->Regions()) {
    if (r.Win.Kind != SP_WIN_FLASH) {
      continue;
    }
    // SectorStarts carries a closing end entry: {0, 0x400, 0x800} gives two sectors of 0x400
    // bytes. Testing i + 1 keeps an empty list from wrapping an unsigned size - 1.
    for (size_t i = 0; i + 1 < r.SectorStarts.size(); ++i) {
      m_Sectors.push_back({&r, r.SectorStarts[i], r.SectorStarts[i + 1] - r.SectorStarts[i]});
    }
  }
}

bool SP_FLASH_CTRL::_Holds(const std::vector<uint32_t>& v, uint64_t Addr, uint32_t n) {
  for (uint32_t a : v) {
    if (a >= Addr && a < Addr + n) {
      return true;
    }
  }
  return false;
}

int SP_FLASH_CTRL::_SectorOf(uint64_t Addr) const {
  for (size_t i = 0; i < m_Sectors.size(); ++i) {
    uint64_t Start = m_Sectors[i].Start();
    if (Addr >= Start && Addr < Start + m_Sectors[i].Size) {
      return (int)i;
    }
  }
  return -1;
}

bool SP_FLASH_CTRL::_Busy() {
  if (!(m_SR & SP_FC_SR_BUSY)) {
    return false;
  }
  if (m_Conf.StuckBusy) {
    return true;
  }
  // The poll count goes down in _Reg, so with BusyPolls = 3 the first two status reads show BUSY
  // and the third shows DONE; other register accesses do not count.
  bool Done = m_Conf.BusyPolls != 0 ? m_PollsLeft == 0 : m_pfClock(m_pUser) >= m_BusyUntil;
  if (Done) {
    m_SR = (m_SR & ~(uint32_t)SP_FC_SR_BUSY) | SP_FC_SR_DONE;
  }
  return !Done;
}

void SP_FLASH_CTRL::_StartBusy(uint32_t ErrBits) {
  m_SR = (m_SR & ~(uint32_t)SP_FC_SR_DONE) | SP_FC_SR_BUSY | ErrBits;
  m_BusyUntil = m_pfClock(m_pUser) + m_Conf.BusyUs;
  m_PollsLeft = m_Conf.BusyPolls;
}

uint32_t SP_FLASH_CTRL::_Reg(uint32_t Reg) {
  switch (Reg) {
    case SP_FC_CR:
      return m_CR | (m_Unlocked ? 0u : (uint32_t)SP_FC_CR_LOCK);
    case SP_FC_SR:
      if (m_PollsLeft > 0) {
        --m_PollsLeft;
      }
      _Busy();
      return m_SR;
    case SP_FC_ADDR:
      return m_Addr;
    case SP_FC_SECT:
      return m_Sect;
    case SP_FC_NSECT:
      return (uint32_t)m_Sectors.size();
    default:
      return 0;  /* KEY and DATA read as 0 */
  }
}

uint8_t SP_FLASH_CTRL::Read8(uint32_t Off, uint8_t Stored) {
  (void)Stored;
  if (Off >= sizeof(m_aShadow)) {
    return 0;
  }
  uint32_t Reg = Off & ~3u;
  /* a register is read once per access, at its first byte (a status read counts one poll) */
  if ((Off & 3u) == 0 || Reg != m_LatchedReg) {
    m_Latched = _Reg(Reg);
    m_LatchedReg = Reg;
  }
  return (uint8_t)(m_Latched >> (8 * (Off & 3u)));
}

bool SP_FLASH_CTRL::ReadBlock(uint32_t Off, uint32_t n, uint8_t* pOut) {
  if (n != 4 || (Off & 3u) != 0 || Off >= sizeof(m_aShadow)) {
    return false;
  }
  m_Latched = _Reg(Off);
  m_LatchedReg = Off;
  for (uint32_t i = 0; i < 4; ++i) {
    pOut[i] = (uint8_t)(m_Latched >> (8 * i));
  }
  return true;
}

void SP_FLASH_CTRL::Write8(uint32_t Off, uint8_t Value) {
  if (Off >= sizeof(m_aShadow)) {
    return;
  }
  uint32_t Reg = Off & ~3u;
  uint32_t& w = m_aShadow[Reg / 4];
  uint32_t Shift = 8 * (Off & 3u);
  w = (w & ~(0xFFu << Shift)) | ((uint32_t)Value << Shift);
  // Lower bytes only wait in the shadow: a word store of 0x42 to CR acts at its fourth byte, when
  // the value is whole.
  if ((Off & 3u) == 3u) {
    _Act(Reg, w);
  }
}

void SP_FLASH_CTRL::_Act(uint32_t Reg, uint32_t Value) {
  switch (Reg) {
    case SP_FC_KEY:
      if (m_KeyStep == 0 && Value == SP_FC_KEY1) {
        m_KeyStep = 1;
      } else if (m_KeyStep == 1 && Value == SP_FC_KEY2) {
        m_KeyStep = 0;
        m_Unlocked = true;
      } else {
        // A wrong key restarts the sequence, so KEY1, KEY1, KEY2 does not unlock. It does not lock
        // an unlocked controller either.
        m_KeyStep = 0;
      }
      return;
    case SP_FC_SR:
      // Writing a 1 clears a flag. BUSY is left out of the mask, so target code cannot end the
      // wait this way.
      m_SR &= ~(Value & (SP_FC_SR_DONE | SP_FC_SR_ERR_PROG | SP_FC_SR_ERR_WRITE_PROT | SP_FC_SR_ERR_ALIGN));
      return;
    case SP_FC_ADDR:
      m_Addr = Value;
      return;
    case SP_FC_SECT:
      m_Sect = Value;
      return;
    case SP_FC_SADDR: {
      int Sect = _SectorOf(Value);
      if (Sect < 0) {
        m_SR |= SP_FC_SR_ERR_ALIGN;
      } else {
        m_Sect = (uint32_t)Sect;
      }
      return;
    }
    case SP_FC_DATA:
      _Program(Value);
      return;
    case SP_FC_CR:
      break;
    default:
      return;
  }
  if (Value & SP_FC_CR_LOCK) {
    m_Unlocked = false;
    m_CR = 0;
    return;
  }
  // _Busy() also finishes an operation whose time has passed, so with a timed BUSY no status read
  // is needed first. A refused store leaves CR as it was, and only one with START raises an error.
  if (!m_Unlocked || _Busy()) {
    if (Value & SP_FC_CR_START) {
      m_SR |= SP_FC_SR_ERR_WRITE_PROT;
    }
    return;
  }
  m_CR = Value & (SP_FC_CR_PROG | SP_FC_CR_SECT_ERASE | SP_FC_CR_MASS_ERASE);
  if (Value & SP_FC_CR_START) {
    if (m_CR & SP_FC_CR_MASS_ERASE) {
      _MassErase();
    } else if (m_CR & SP_FC_CR_SECT_ERASE) {
      _EraseSector(m_Sect);
    }
  }
}

void SP_FLASH_CTRL::_Program(uint32_t Value) {
  // _StartBusy is not called for this refusal: an operation may still be running, and its wait
  // must not restart.
  if (!m_Unlocked || !(m_CR & SP_FC_CR_PROG) || _Busy()) {
    m_SR |= SP_FC_SR_ERR_WRITE_PROT;
    return;
  }
  uint32_t Addr = m_Addr;
  int Sect = _SectorOf(Addr);
  if ((Addr & 3u) != 0 || Sect < 0) {
    _StartBusy(SP_FC_SR_ERR_ALIGN);
    return;
  }
  if (m_Secured || m_Conf.LockedSectors.count((uint32_t)Sect) != 0) {
    _StartBusy(SP_FC_SR_ERR_WRITE_PROT);
    return;
  }
  SP_BUS_REGION& r = *m_Sectors[Sect].pReg;
  uint8_t* p = r.Data.data() + (Addr - r.Win.Base);
  uint32_t Old;
  std::memcpy(&Old, p, 4);
  // The address moves on even when the word then fails, but not after the alignment and protection
  // refusals above.
  m_Addr = Addr + 4;
  // Programming can only turn a 1 into a 0: over 0xFFFFFFF0, the value 0x000000F0 passes and
  // 0x0000000F fails.
  if ((Value & ~Old) != 0 || _Holds(m_Conf.ProgramErrorAt, Addr, 4)) {
    _StartBusy(SP_FC_SR_ERR_PROG);  /* a 1 over a 0 (or an injected failure): the word is left alone */
    return;
  }
  uint32_t New = Old & Value;
  std::memcpy(p, &New, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    // The status still reports success, so only reading the word back shows the flipped bit.
    if (_Holds(m_Conf.CorruptAt, Addr + i, 1)) {
      p[i] ^= 0x01u;
    }
  }
  m_pBus->Changed(Addr, 4);
  _StartBusy(0);
}

void SP_FLASH_CTRL::_EraseSector(uint32_t Index) {
  if (Index >= m_Sectors.size()) {
    _StartBusy(SP_FC_SR_ERR_ALIGN);
    return;
  }
  if (m_Secured || m_Conf.LockedSectors.count(Index) != 0) {
    _StartBusy(SP_FC_SR_ERR_WRITE_PROT);
    return;
  }
  const SECTOR& s = m_Sectors[Index];
  if (_Holds(m_Conf.EraseErrorAt, s.Start(), s.Size)) {
    _StartBusy(SP_FC_SR_ERR_PROG);
    return;
  }
  _Erase(s);
  _StartBusy(0);
}

void SP_FLASH_CTRL::_Erase(const SECTOR& s) {
  std::memset(s.pReg->Data.data() + s.Off, 0xFF, s.Size);
  m_pBus->Changed(s.Start(), s.Size);
}

void SP_FLASH_CTRL::_MassErase() {
  if (!m_Conf.LockedSectors.empty()) {
    _StartBusy(SP_FC_SR_ERR_WRITE_PROT);
    return;
  }
  // All sectors are checked before the first is erased, so a failure leaves the whole flash and
  // the protection as they were.
  for (const SECTOR& s : m_Sectors) {
    if (_Holds(m_Conf.EraseErrorAt, s.Start(), s.Size)) {
      _StartBusy(SP_FC_SR_ERR_PROG);
      return;
    }
  }
  for (const SECTOR& s : m_Sectors) {
    _Erase(s);
  }
  m_Secured = false;  /* a mass erase removes the protection */
  _StartBusy(0);
}

bool SP_FLASH_CTRL::HostMayProgram(uint64_t Addr, uint32_t n) const {
  if (m_Secured) {
    return false;
  }
  for (uint32_t s : m_Conf.LockedSectors) {
    if (s < m_Sectors.size()) {
      uint64_t Start = m_Sectors[s].Start();
      if (Start < Addr + n && Addr < Start + m_Sectors[s].Size) {
        return false;
      }
    }
  }
  return true;
}

void SP_FLASH_CTRL::FilterHostRead(uint64_t Addr, uint32_t n, uint8_t* pData) const {
  for (uint32_t a : m_Conf.ReadbackDiffersAt) {
    // Only the host's copy is inverted; the flash keeps its byte. An address listed twice is
    // inverted twice and reads normally.
    if (a >= Addr && a < Addr + n) {
      pData[a - Addr] = (uint8_t)~pData[a - Addr];
    }
  }
}
