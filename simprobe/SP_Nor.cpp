/* SP_Nor: the NOR flash chip model (SP_Nor.h). Every chip has its own
 * command state and sees its own lane of each bus access; command and
 * query addresses are bus-unit addresses (the byte offset divided by 2, or
 * by 4 on a 32-bit bus), compared on their low 11 bits as chips decode them. */
#include <algorithm>
#include <cstring>

#include "SP_Nor.h"

namespace {

// A query read past this size returns 0. The extended table normally starts at kExtTable and moves
// up only when a long region list would run into it.
const uint32_t kQuerySize = 0x200;
const uint32_t kExtTable = 0x40;

// Rounds up: 0x100000 gives 20, 0x180000 gives 21, and both 0 and 1 give 0. The cap at 31 keeps
// the shift defined for a 32-bit value.
uint32_t _Log2(uint32_t v) {
  uint32_t n = 0;
  while ((1u << n) < v && n < 31) {
    ++n;
  }
  return n;
}

}  // namespace

SP_NOR::SP_NOR(const SP_NOR_CONF& Conf, uint64_t (*pfClock)(void*), void (*pfAccessError)(void*), void* pUser)
    : m_Conf(Conf), m_pfClock(pfClock), m_pfAccessError(pfAccessError), m_pUser(pUser) {
  m_Array.assign(WindowSize(), 0xFF);
  m_Chips.resize(m_Conf.Chips);
  for (uint32_t i = 0; i < m_Conf.Chips; ++i) {
    _BuildQuery(m_Chips[i], i == 1 && !m_Conf.Chip1Regions.empty() ? m_Conf.Chip1Regions : m_Conf.Regions);
  }
}

void SP_NOR::_BuildQuery(CHIP& c, const std::vector<std::pair<uint32_t, uint32_t>>& Regions) {
  std::vector<uint8_t>& q = c.Query;
  q.assign(kQuerySize, 0);
  q[0x10] = 'Q';
  q[0x11] = 'R';
  q[0x12] = 'Y';
  q[0x13] = (uint8_t)m_Conf.CommandSet;
  q[0x14] = (uint8_t)(m_Conf.CommandSet >> 8);
  const uint32_t n = (uint32_t)Regions.size();
  // The region list takes 4 bytes per region from 0x2D: four regions end at 0x3D and leave the
  // table at 0x40, five push it to 0x41.
  const uint32_t Ext = std::max<uint32_t>(kExtTable, 0x2D + 4 * n);
  q[0x15] = (uint8_t)Ext;
  q[0x16] = (uint8_t)(Ext >> 8);
  q[0x1B] = 0x27;  /* Vcc 2.7 .. 3.6 V */
  q[0x1C] = 0x36;
  q[0x1F] = 3;     /* typical times: 8 us per program, 512 ms per block erase */
  q[0x21] = 9;
  q[0x27] = (uint8_t)_Log2(m_Conf.Size);
  q[0x28] = m_Conf.Bits == 16 ? 1 : 0;
  q[0x2A] = (uint8_t)m_Conf.WriteBufferExp;
  q[0x2C] = (uint8_t)n;
  for (uint32_t i = 0; i < n; ++i) {
    /* a top-boot chip lists its regions from the top down */
    const auto& r = Regions[m_Conf.TopBoot ? n - 1 - i : i];
    // The table stores the block count minus one and the size in 256-byte units, so {16, 0x10000}
    // becomes 15 and 0x100.
    const uint32_t Blocks = r.first - 1, Units = r.second / 256;
    q[0x2D + 4 * i] = (uint8_t)Blocks;
    q[0x2E + 4 * i] = (uint8_t)(Blocks >> 8);
    q[0x2F + 4 * i] = (uint8_t)Units;
    q[0x30 + 4 * i] = (uint8_t)(Units >> 8);
  }
  if (Ext + 0x10 < kQuerySize) {
    std::memcpy(&q[Ext], "PRI13", 5);
    q[Ext + 0x0F] = m_Conf.TopBoot ? 3 : 2;
  }
}

// Assembles the lane little endian. With two 16-bit chips, chip 1 at unit offset 8 owns bytes 10
// and 11.
uint32_t SP_NOR::_LaneValue(uint32_t Chip, uint32_t UnitOff) const {
  uint32_t v = 0, At = UnitOff + Chip * _LaneBytes();
  for (uint32_t b = 0; b < _LaneBytes() && At + b < m_Array.size(); ++b) {
    v |= (uint32_t)m_Array[At + b] << (8 * b);
  }
  return v;
}

void SP_NOR::_SetLane(uint32_t Chip, uint32_t UnitOff, uint32_t v) {
  uint32_t At = UnitOff + Chip * _LaneBytes();
  for (uint32_t b = 0; b < _LaneBytes() && At + b < m_Array.size(); ++b) {
    m_Array[At + b] = (uint8_t)(v >> (8 * b));
  }
}

// Walks the regions from the bottom, adding up block sizes in 64 bits so the sum cannot wrap. With
// {8, 0x2000} then {15, 0x10000}, offset 0x12345 gives start 0x10000 and size 0x10000. An offset
// outside the regions returns false and leaves the outputs untouched.
bool SP_NOR::_SectorOf(uint32_t ChipOff, uint32_t* pStart, uint32_t* pSize) const {
  uint64_t Start = 0;
  for (const auto& r : m_Conf.Regions) {
    for (uint32_t i = 0; i < r.first && Start < m_Conf.Size; ++i, Start += r.second) {
      if (ChipOff >= Start && ChipOff < Start + r.second) {
        *pStart = (uint32_t)Start;
        *pSize = (uint32_t)std::min<uint64_t>(r.second, m_Conf.Size - Start);
        return true;
      }
    }
  }
  return false;
}

void SP_NOR::_EraseLanes(uint32_t Chip, uint32_t First, uint32_t End) {
  // Steps by whole bus units but writes one lane, so the neighbouring chip keeps its data.
  for (uint32_t u = First; u < End && u < m_Array.size(); u += _BusBytes()) {
    _SetLane(Chip, u, 0xFFFFFFFFu);
  }
}

// Callers change the array first; the busy time only hides the result behind status reads. This
// overwrites Mode, so a caller that wants another state must set it afterwards.
void SP_NOR::_Busy(CHIP& c, uint32_t UnitOff, bool Erasing, uint32_t Us) {
  c.Mode = BUSY;
  c.BusyAddr = UnitOff;
  c.Erasing = Erasing;
  c.BusyUntil = m_pfClock(m_pUser) + Us;
}

// No timer ends an operation: it ends here, when the next access finds the clock past BusyUntil.
// Reads and writes must therefore call this before they look at Mode. FAILED does not expire.
bool SP_NOR::_StillBusy(CHIP& c) {
  if (c.Mode == BUSY && m_pfClock(m_pUser) >= c.BusyUntil) {
    c.Mode = READ;
  }
  return c.Mode == BUSY;
}

uint32_t SP_NOR::_LaneRead(uint32_t Chip, uint32_t UnitOff) {
  CHIP& c = m_Chips[Chip];
  _StillBusy(c);
  if (c.Mode == BUSY || c.Mode == FAILED) {
    // Two successive status reads differ in bit 6, which is how polling code recognises a running
    // operation.
    c.Toggle = !c.Toggle;
    uint32_t Status = c.Toggle ? 0x40u : 0;
    if (c.Erasing) {
      Status |= 0x08u;  /* DQ7 reads 0 while an erase runs */
    } else {
      Status |= ~_LaneValue(Chip, c.BusyAddr) & 0x80u;  /* DQ7: the complement of what is being programmed */
    }
    return Status | (c.Mode == FAILED ? 0x20u : 0);  /* DQ5: the operation failed */
  }
  if (c.Mode == CFI) {
    // On a 16-bit bus byte offset 0x20 is query address 0x10, the 'Q'; on a 32-bit bus that is
    // offset 0x40.
    uint32_t q = UnitOff / _Step();
    return q < c.Query.size() ? c.Query[q] : 0;
  }
  return _LaneValue(Chip, UnitOff);
}

void SP_NOR::_LaneWrite(uint32_t Chip, uint32_t UnitOff, uint32_t Value) {
  CHIP& c = m_Chips[Chip];
  // Commands use only the low byte of the lane. Offset 0xAAA on a 16-bit bus and 0x1554 on a
  // 32-bit bus both give address 0x555.
  const uint32_t v = Value & 0xFFu, a = (UnitOff / _Step()) & 0x7FFu;
  if (_StillBusy(c)) {
    return;  /* an embedded operation takes no commands */
  }
  if (c.Mode == FAILED) {
    if (v == 0xF0) {
      c.Mode = READ;
    }
    return;
  }
  // Must come before the reset check, because 0xF0 and 0xFF are ordinary data in this cycle.
  if (c.Mode == PROGRAM) {
    const uint32_t Mask = m_Conf.Bits == 16 ? 0xFFFFu : 0xFFu;
    const uint32_t Old = _LaneValue(Chip, UnitOff), New = Value & Mask;
    // Programming only clears bits: 0x00FF over 0xFF0F stores 0x000F, and the wanted bits 0x00F0
    // make the operation fail below.
    _SetLane(Chip, UnitOff, Old & New);
    _Busy(c, UnitOff, false, m_Conf.ProgramUs);
    if ((New & ~Old & Mask) != 0) {
      c.Mode = FAILED;  /* a 1 cannot be programmed over a 0: DQ5 until reset */
    }
    return;
  }
  if (v == 0xF0 || v == 0xFF) {
    c.Mode = READ;
    return;
  }
  const bool Amd = m_Conf.CommandSet == 2;
  // Tested ahead of the switch, which would drop UNLOCK2 back to READ. Only 8 address bits count,
  // so 0x55 and 0x555 both work.
  if (v == 0x98 && (a & 0xFFu) == 0x55 && m_Conf.Cfi && (!m_Conf.QueryNeedsUnlock || c.Mode == UNLOCK2)) {
    c.Mode = CFI;
    return;
  }
  switch (c.Mode) {
    case READ:
      c.Mode = (Amd && v == 0xAA && a == 0x555) || (m_Conf.QueryNeedsUnlock && v == 0xAA && a == 0x555) ? UNLOCK1
                                                                                                        : READ;
      break;
    case UNLOCK1:
      c.Mode = v == 0x55 && a == 0x2AA ? UNLOCK2 : READ;
      break;
    case UNLOCK2:
      // Without the AMD set, the unlock cycles can lead only to the query handled above. A wrong
      // cycle falls back to READ and the sequence starts over.
      c.Mode = !Amd || a != 0x555 ? READ : v == 0xA0 ? PROGRAM : v == 0x80 ? ERASE_SETUP : READ;
      break;
    case ERASE_SETUP:
      c.Mode = v == 0xAA && a == 0x555 ? ERASE_UNLOCK1 : READ;
      break;
    case ERASE_UNLOCK1:
      c.Mode = v == 0x55 && a == 0x2AA ? ERASE_UNLOCK2 : READ;
      break;
    case ERASE_UNLOCK2: {
      // Set first, so an unknown command or an address outside the regions ends in READ; _Busy
      // replaces it when an erase starts.
      c.Mode = READ;
      const uint32_t LB = _LaneBytes(), BB = _BusBytes();
      if (v == 0x30) {
        uint32_t Start = 0, Size = 0;
        // Sectors are measured in chip bytes, the array in window bytes. With two 16-bit chips,
        // window offset 0x20000 is chip offset 0x10000, and a 64 KB sector there spans window
        // 0x20000 to 0x40000.
        if (_SectorOf(UnitOff / BB * LB, &Start, &Size)) {
          _EraseLanes(Chip, Start / LB * BB, (Start + Size) / LB * BB);
          _Busy(c, UnitOff, true, m_Conf.EraseUs);
        }
      } else if (v == 0x10 && a == 0x555) {
        _EraseLanes(Chip, 0, WindowSize());
        _Busy(c, UnitOff, true, 4 * m_Conf.EraseUs);
      }
      break;
    }
    default:
      break;  /* query mode: only the reset commands leave it */
  }
}

bool SP_NOR::ReadBlock(uint32_t Off, uint32_t n, uint8_t* pOut) {
  if (m_Conf.AccessError && m_pfAccessError != nullptr) {
    m_pfAccessError(m_pUser);
  }
  const uint32_t BB = _BusBytes(), LB = _LaneBytes();
  // Starts at the bus unit containing Off and reads each overlapped lane once, so status toggles
  // per bus cycle, not per byte. Two bytes from offset 1 on one 16-bit chip take two cycles, at 0
  // and 2.
  for (uint32_t u = Off - Off % BB; u < Off + n; u += BB) {
    for (uint32_t i = 0; i < m_Conf.Chips; ++i) {
      const uint32_t Lane = u + i * LB;
      if (Lane + LB <= Off || Lane >= Off + n) {
        continue;
      }
      const uint32_t v = _LaneRead(i, u);
      for (uint32_t b = 0; b < LB; ++b) {
        if (Lane + b >= Off && Lane + b < Off + n) {
          pOut[Lane + b - Off] = (uint8_t)(v >> (8 * b));
        }
      }
    }
  }
  return true;
}

bool SP_NOR::WriteBlock(uint32_t Off, uint32_t n, const uint8_t* pIn) {
  if (m_Conf.AccessError && m_pfAccessError != nullptr) {
    m_pfAccessError(m_pUser);
  }
  const uint32_t BB = _BusBytes(), LB = _LaneBytes();
  // Units go out in ascending order, each as its own command cycle: four bytes are two writes to a
  // single 16-bit chip, but one write to each of two.
  for (uint32_t u = Off - Off % BB; u < Off + n; u += BB) {
    for (uint32_t i = 0; i < m_Conf.Chips; ++i) {
      const uint32_t Lane = u + i * LB;
      if (Lane < Off || Lane + LB > Off + n) {
        continue;  /* a chip sees a write only when its whole lane is driven */
      }
      uint32_t v = 0;
      for (uint32_t b = 0; b < LB; ++b) {
        v |= (uint32_t)pIn[Lane + b - Off] << (8 * b);
      }
      _LaneWrite(i, u, v);
    }
  }
  return true;
}

// Even one byte costs a full lane read and flips the toggle bit of a busy chip.
uint8_t SP_NOR::Read8(uint32_t Off, uint8_t Stored) {
  (void)Stored;
  uint8_t b = 0xFF;
  ReadBlock(Off, 1, &b);
  return b;
}

// One byte fills only an 8-bit lane, so 16-bit chips ignore this write.
void SP_NOR::Write8(uint32_t Off, uint8_t Value) { WriteBlock(Off, 1, &Value); }
