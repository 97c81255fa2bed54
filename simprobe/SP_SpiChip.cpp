/* SP_SpiChip: the SPI NOR, FRAM and EEPROM chip (SP_Spi.h). A frame runs
 * through phases: the opcode (8 bits on IO0, or two nibbles in QPI mode),
 * the address, dummy clocks and the data, each on the lanes the command
 * defines. The chip counts what the host really clocked: bits that arrive
 * on lanes the chip does not sample, or dummy clocks of another count, make
 * it see other bytes and drive its data at other clocks. Writes (program,
 * erase, status writes, single-byte commands) take effect at the release
 * of chip select, and only for a frame that ended on a byte boundary with
 * exactly the bytes the command needs, as real chips act at the rising
 * CS edge. Busy operations ignore every command but status reads and the
 * reset pair. */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SP.h"

namespace {

// Four buffers used in turn, so a result stays valid for the next three calls and several can
// stand in one expression. The mask keeps the text at two digits, which fits with its terminator.
const char* _Hex2(int v) {
  static char ac[4][4];
  static int i = 0;
  i = (i + 1) & 3;
  std::snprintf(ac[i], sizeof(ac[i]), "%02X", v & 0xFF);
  return ac[i];
}

bool _IsQuadProgram(uint8_t Op) { return Op == 0x32 || Op == 0x38 || Op == 0x34; }
// These opcodes carry four address bytes whatever the address mode of the chip.
bool _Is4ByteOp(uint8_t Op) { return Op == 0x13 || Op == 0x0C || Op == 0x12 || Op == 0x34 || Op == 0x21 || Op == 0xDC; }

}  // namespace

SP_SPI_CHIP::SP_SPI_CHIP(const SP_SPI_CONF& Conf, uint64_t (*pfNowNs)(void*), void* pUser)
    : m_Conf(Conf), m_pfNowNs(pfNowNs), m_pUser(pUser) {
  // Erased flash reads 0xFF. Saved content replaces this later through Array().
  m_Array.assign(m_Conf.Size, 0xFF);
  std::memcpy(m_Sr, m_Conf.Sr, sizeof(m_Sr));
  m_Sr[0] &= 0xFC;  /* WIP and WEL are the chip's own */
  m_Locked = m_Conf.GlobalUnlock;
}

/*********************************************************************
 * Trace and small rules
 */
void SP_SPI_CHIP::_Trace(const char* sWhat, const char* sWhy, int Op, int64_t Addr) {
  // Leaves before any text is built, so calls cost little while tracing is off. A negative Op or
  // Addr is left out of the line.
  if (!SP_TraceIsOn()) {
    return;
  }
  std::string s = std::string("{\"chip\":\"") + sWhat + "\"";
  if (Op >= 0) {
    s += std::string(",\"op\":\"") + _Hex2(Op) + "\"";
  }
  if (Addr >= 0) {
    s += ",\"addr\":" + std::to_string(Addr);
  }
  if (sWhy != nullptr) {
    s += ",\"why\":";
    SP_JsonString(s, sWhy);
  }
  SP_TraceLine(s + "}");
}

// Drops the rest of the frame: the phase swallows further clocks without driving, and C_NONE gives
// _Commit nothing to do at the release. m_Op stays, so the frame still counts as the previous
// command.
void SP_SPI_CHIP::_Ignore(const char* sWhy, int Op) {
  _Trace("ignored", sWhy, Op >= 0 ? Op : m_Op);
  m_Phase = P_IGNORE;
  m_Cmd = C_NONE;
}

bool SP_SPI_CHIP::_QuadEnabled() const {
  // A chip without a quad enable bit counts as enabled. Otherwise QeReg is 1-based: the default
  // register 2, bit 1 tests 0x02 of SR2.
  if (m_Conf.QeReg == 0) {
    return true;
  }
  return (m_Sr[m_Conf.QeReg - 1] >> m_Conf.QeBit & 1) != 0;
}

uint32_t SP_SPI_CHIP::_Index(uint64_t Addr) const {
  // Works as a modulo because Size is a power of two. On a 1 MiB chip address 0x100005 lands on 5,
  // so the array repeats through the address space.
  return (uint32_t)(Addr & (m_Conf.Size - 1));
}

uint32_t SP_SPI_CHIP::_AddrBytesOf(uint8_t Op) const {
  if (_Is4ByteOp(Op)) {
    return 4;
  }
  return m_Addr4 ? 4 : m_Conf.AddrBytes;
}

bool SP_SPI_CHIP::_Protected(uint32_t Addr, uint32_t Len) const {
  if (m_Locked) {
    return true;
  }
  // The table is keyed by the masked bits in place, not shifted down: SR1 0x04 with mask 0x1C
  // looks up 0x04. A value without an entry protects the whole array.
  uint8_t Bp = m_Sr[0] & m_Conf.BpMask;
  if (Bp == 0) {
    return false;
  }
  auto it = m_Conf.BpRanges.find(Bp);
  if (it == m_Conf.BpRanges.end()) {
    return true;  /* the whole array */
  }
  uint64_t s = it->second.first, e = s + it->second.second;
  // Overlap of two half-open ranges, in 64 bits so the ends cannot wrap. With [0, 0x10000)
  // protected, a page at 0x10000 passes while an erase of 0x8000 bytes at 0x8000 is refused.
  return (uint64_t)Addr < e && s < (uint64_t)Addr + Len;
}

void SP_SPI_CHIP::_SetBusy(int Kind, uint8_t Op) {
  // Starts from a blank state so nothing of an earlier operation survives. One of three endings is
  // then chosen: never, by virtual time, or after a number of status reads.
  m_Busy = BUSY();
  m_Busy.On = true;
  if (m_Conf.NeverReady.count(Op) != 0) {
    m_Busy.Never = true;
    return;
  }
  if (m_Conf.HasBusyUs) {
    m_Busy.ByTime = true;
    m_Busy.UntilNs = m_pfNowNs(m_pUser) + m_Conf.BusyUs[Kind] * 1000u;
    return;
  }
  m_Busy.Reads = m_Conf.BusyReads[Kind];
  // A count of 0 means the operation is finished at once. Without this test the countdown would
  // start by wrapping below zero.
  m_Busy.On = m_Busy.Reads > 0;
}

void SP_SPI_CHIP::_UpdateBusy() {
  if (m_Busy.On && m_Busy.ByTime && m_pfNowNs(m_pUser) >= m_Busy.UntilNs) {
    m_Busy.On = false;
  }
}

bool SP_SPI_CHIP::Busy() const {
  if (!m_Busy.On) {
    // With no operation running, a write refused by protection still looks busy until a status
    // read uses up the count.
    return m_BusyOnceReads > 0;
  }
  return !m_Busy.ByTime || m_pfNowNs(m_pUser) < m_Busy.UntilNs;
}

uint64_t SP_SPI_CHIP::NsUntilReady() const {
  if (!m_Busy.On) {
    return 0;
  }
  if (m_Busy.Never) {
    return UINT64_MAX;
  }
  // 0 here does not mean ready: the end depends on status reads and not on time, so waiting would
  // not help. Busy() tells the two apart.
  if (!m_Busy.ByTime) {
    return 0;
  }
  uint64_t Now = m_pfNowNs(m_pUser);
  return Now >= m_Busy.UntilNs ? 0 : m_Busy.UntilNs - Now;
}

/* The gates of every write: write enable, the init command in the frame
 * before, the protection of the range. An ignored write still clears WEL;
 * one refused by protection shows WIP for one status read. */
bool SP_SPI_CHIP::_CheckWrite(uint8_t Op, bool NeedsInit, uint32_t Addr, uint32_t Len) {
  const char* sWhy = nullptr;
  // Only the first failing gate is reported, and the protection test is reached only when the
  // others pass, so a missing WEL gives no false WIP.
  if (m_Conf.NeedsWren && !m_Wel) {
    sWhy = "no WEL";
  } else if (NeedsInit && m_Conf.InitCmd >= 0 && m_PrevOp != m_Conf.InitCmd) {
    sWhy = "no init command";
  } else if (_Protected(Addr, Len)) {
    sWhy = "protected";
    m_BusyOnceReads = 1;
  }
  // Cleared on success and on refusal alike, so each attempt needs a new write enable where the
  // chip asks for one.
  m_Wel = false;
  if (sWhy != nullptr) {
    _Trace("ignored", sWhy, Op, Addr);
    return false;
  }
  return true;
}

/*********************************************************************
 * Frame
 */
void SP_SPI_CHIP::Select() {
  if (m_Selected) {
    return;
  }
  m_Selected = true;
  m_Phase = P_OPCODE;
  m_Cmd = C_NONE;
  m_Op = -1;
  // The opcode itself comes on four lanes in QPI mode, two clocks instead of eight.
  m_Lanes = m_Qpi ? 4 : 1;
  m_Acc = m_AccBits = 0;
  m_PhaseBytes = 0;
  m_Addr = 0;
  m_AddrLen = 0;
  m_Dummy = 0;
  // 8 marks the output byte as used up, so the first output clock fetches a fresh one.
  m_OutBits = 8;
  m_Drives = false;
  m_In.clear();
}

void SP_SPI_CHIP::Deselect() {
  if (!m_Selected) {
    return;
  }
  m_Selected = false;
  // Reset needs 66 and 99 in consecutive frames. The flag is taken down first, given back just for
  // the commit so that 99 can see it, and then set again only by a clean 66 frame. Any other
  // frame, or one cut inside a byte, breaks the pair.
  bool WasReset = m_ResetEnabled;
  m_ResetEnabled = false;
  if (m_Op < 0) {
    m_PrevOp = -1;  /* a frame without a whole command */
  } else {
    // Leftover input bits mean chip select rose inside a byte, and the command is dropped whole.
    // Output phases collect no bits, so a read may stop at any clock.
    if (m_Cmd != C_NONE && m_AccBits != 0) {
      _Trace("ignored", "frame ends inside a byte", m_Op);
    } else {
      m_ResetEnabled = WasReset;
      _Commit();
      m_ResetEnabled = m_Cmd == C_SIMPLE && m_Op == 0x66 && m_PhaseBytes == 0;
    }
    m_PrevOp = m_Op;
  }
  m_Phase = P_IDLE;
}

void SP_SPI_CHIP::_Commit() {
  // Reads, IDs and status output have done their work during the clocks, so nothing is left for
  // them here.
  switch (m_Cmd) {
    case C_PROGRAM:
      _Program();
      break;
    case C_ERASE:
      _Erase();
      break;
    case C_WRSR:
      _WriteStatus();
      break;
    case C_SIMPLE:
      _Simple();
      break;
    case C_SEQ:
      _Sequence();
      break;
    default:
      break;
  }
}

void SP_SPI_CHIP::_Opcode(uint8_t Op) {
  m_Op = Op;
  // Single-byte commands are the default. They sit in the input phase so that further bytes are
  // counted, and _Simple can refuse a frame that is too long.
  m_Phase = P_IN;
  m_Cmd = C_SIMPLE;
  const SP_SPI_CONF& C = m_Conf;
  const bool Nor = C.Type == SP_SPI_NOR;
  // Tested before all else: a sleeping chip answers no status read either, and just AB goes
  // through to _Simple, which wakes it at the release.
  if (m_DeepPowerDown) {
    if (Op != 0xAB) {
      _Ignore("deep power-down");
    }
    return;
  }
  _UpdateBusy();
  const bool StatusOp = (Op == 0x05 || Op == 0x70 || Op == 0xD7) ? C.StatusCmds.count(Op) != 0
                        : (Op == 0x35 && Nor) || (Op == 0x15 && Nor && C.Sr3);
  // The reset pair is let through so that a host can recover a chip whose operation never ends.
  if (Busy() && !StatusOp && Op != 0x66 && Op != 0x99) {
    _Ignore("busy");
    return;
  }
  // Ahead of the ordinary decoding, as a sequence may start with a byte that is also a command.
  // Which sequence it is, if any, is settled in _Sequence once the frame is complete.
  if ((!C.ChipEraseSeq.empty() && Op == C.ChipEraseSeq[0]) || (!C.UnprotectSeq.empty() && Op == C.UnprotectSeq[0])) {
    m_Cmd = C_SEQ;
    m_Phase = P_SEQ;
    m_In.assign(1, Op);
    return;
  }
  int AddrLanes = m_Qpi ? 4 : 1, DataLanes = m_Qpi ? 4 : 1;
  if (StatusOp) {
    m_Cmd = C_STATUS;
    m_Phase = P_OUT;
    m_Lanes = DataLanes;
    m_Drives = true;
    return;
  }
  if (Op == 0x9F) {
    if (C.Type == SP_SPI_EEPROM || C.Id.empty()) {
      _Ignore("no ID");
      return;
    }
    m_Cmd = C_ID;
    m_Phase = P_OUT;
    m_Lanes = DataLanes;
    m_Drives = true;
    m_IdAt = 0;
    return;
  }
  auto Simple = [&]() { m_Cmd = C_SIMPLE; m_Lanes = DataLanes; };
  // InitCmd, QpiEnter and QpiExit are -1 when not configured; Op widens to an int of 0..255 and so
  // never equals them.
  if (Op == 0x06 || Op == 0x04 || Op == 0x66 || Op == 0x99 || Op == 0xB9 || Op == 0xAB ||
      (Op == 0x50 && Nor) || (Nor && C.ChipEraseSeq.empty() && C.ChipErase.count(Op) != 0) ||
      (C.Addr4 == SP_SPI_ADDR4_ENTER_EXIT && (Op == 0xB7 || Op == 0xE9)) || (C.GlobalUnlock && Op == 0x98) ||
      Op == C.InitCmd || Op == C.QpiEnter || Op == C.QpiExit) {
    Simple();
    return;
  }
  if (Op == 0x01 || (Nor && Op == 0x31) || (Nor && C.Sr3 && Op == 0x11)) {
    m_Cmd = C_WRSR;
    m_Lanes = DataLanes;
    return;
  }
  // Tested ahead of the command tables, which list 4-byte opcodes by default even for chips that
  // lack them.
  const bool Needs4 = _Is4ByteOp(Op);
  if (Needs4 && C.Addr4 == SP_SPI_ADDR4_NONE) {
    _Ignore("no 4-byte commands");
    return;
  }
  bool Quad = false;
  if ((Nor && C.ProgramCmds.count(Op) != 0) || (!Nor && Op == 0x02)) {
    m_Cmd = C_PROGRAM;
    // 38 sends address and data on four lanes, 32 and 34 the data alone. The reads split the same
    // way: EB takes both on four lanes, 6B just its data.
    if (_IsQuadProgram(Op)) {
      DataLanes = 4;
      AddrLanes = Op == 0x38 ? 4 : AddrLanes;
      Quad = true;
    }
  } else if (Nor && C.EraseCmds.count(Op) != 0) {
    m_Cmd = C_ERASE;
  } else if (C.ReadCmds.count(Op) != 0 && (Op == 0x03 || C.Type != SP_SPI_EEPROM)) {
    m_Cmd = C_READ;
    m_Dummy = C.ReadCmds.at(Op);
    if (Op == 0x6B || Op == 0xEB) {
      DataLanes = 4;
      AddrLanes = Op == 0xEB ? 4 : AddrLanes;
      Quad = true;
    }
  } else if (Op == 0x5A && C.HasSfdp) {
    m_Cmd = C_SFDP;
    m_Dummy = 8;
  } else {
    _Ignore("unknown command");
    return;
  }
  // In QPI mode even one-lane commands such as 03 travel on four lanes, so they depend on the
  // enable bit as well.
  if ((Quad || m_Qpi) && !_QuadEnabled()) {
    _Ignore("QE clear");
    return;
  }
  // The SFDP table has three address bytes and eight dummy clocks whatever the address mode.
  m_AddrLen = m_Cmd == C_SFDP ? 3 : _AddrBytesOf(Op);
  m_DataLanes = DataLanes;
  m_Phase = P_ADDR;
  m_Lanes = AddrLanes;
  m_Addr = 0;
  m_PhaseBytes = 0;
}

void SP_SPI_CHIP::_AfterAddress() {
  m_PhaseBytes = 0;
  m_Lanes = m_DataLanes;
  if (m_Cmd == C_READ || m_Cmd == C_SFDP) {
    uint64_t Span = m_AddrLen >= 4 ? (1ull << 32) : (1ull << (8 * m_AddrLen));
    m_ReadAt = m_Addr & (Span - 1);
    m_Drives = true;
    m_OutBits = 8;
    m_Phase = m_Dummy > 0 ? P_DUMMY : P_OUT;
    return;
  }
  m_Phase = P_IN;
  if (m_Cmd == C_PROGRAM && m_Conf.Type != SP_SPI_FRAM) {
    // -1 marks bytes the host did not send. 0xFF could not do that, since it is a valid data byte
    // and an EEPROM would store it.
    m_Page.assign(m_Conf.PageSize, -1);
  }
}

/* The host clocked one whole byte of an input phase. */
void SP_SPI_CHIP::_InByte(uint8_t b) {
  switch (m_Phase) {
    case P_OPCODE:
      _Opcode(b);
      return;
    case P_ADDR:
      // Address bytes come most significant first: 01 23 45 gives 0x012345.
      m_Addr = m_Addr << 8 | b;
      if (++m_PhaseBytes == m_AddrLen) {
        _AfterAddress();
      }
      return;
    case P_SEQ:
      // Storage stops at 16 bytes but the count goes on, so an overlong frame fails the length
      // test in _Sequence instead of passing on its first bytes.
      if (m_In.size() < 16) {
        m_In.push_back(b);
      }
      ++m_PhaseBytes;
      return;
    case P_IN:
      if (m_Cmd == C_PROGRAM) {
        if (m_Conf.Type == SP_SPI_FRAM) {
          if (m_In.size() < m_Conf.Size) {
            m_In.push_back(b);
          } else {
            // FRAM has no page: writing runs on and wraps at the array size. Once the buffer is
            // full, byte i replaces entry i % Size, so the last write to a cell wins.
            m_In[m_PhaseBytes % m_Conf.Size] = b;
          }
        } else {
          uint32_t Page = m_Conf.PageSize;
          // The offset wraps inside the page. With 256-byte pages, four bytes from 0x1FE land on
          // 0x1FE, 0x1FF, 0x100 and 0x101, and later bytes replace earlier ones at the same
          // offset.
          m_Page[(uint32_t)((m_Addr + m_PhaseBytes) & (Page - 1))] = b;
        }
      } else if (m_Cmd == C_WRSR && m_In.size() < 8) {
        m_In.push_back(b);
      }
      ++m_PhaseBytes;
      return;
    default:
      return;
  }
}

uint8_t SP_SPI_CHIP::_NextOutByte() {
  switch (m_Cmd) {
    case C_ID:
      return m_IdAt < m_Conf.Id.size() ? m_Conf.Id[m_IdAt++] : 0xFF;
    case C_READ:
      return m_Array[_Index(m_ReadAt++)];
    case C_SFDP: {
      uint64_t At = m_ReadAt++;
      return At < m_Conf.Sfdp.size() ? m_Conf.Sfdp[At] : 0xFF;
    }
    case C_STATUS: {
      _UpdateBusy();
      bool IsBusy = Busy();
      uint8_t v = 0;
      switch (m_Op) {
        // WIP and WEL are put in at read time, so m_Sr[0] never has to store them.
        case 0x05: v = (uint8_t)((m_Sr[0] & 0xFC) | (m_Wel ? 2 : 0) | (IsBusy ? 1 : 0)); break;
        case 0x35: v = m_Sr[1]; break;
        case 0x15: v = m_Sr[2]; break;
        case 0x70: v = IsBusy ? 0x00 : 0x80; break;
        default: v = (uint8_t)((IsBusy ? 0 : 0x80) | (_Protected(0, m_Conf.Size) ? 0x02 : 0)); break;  /* D7 */
      }
      // The countdown runs after the value is formed, so a count of 2 shows busy twice and ready
      // on the third read. 35 and 15 carry no ready bit and do not count.
      if (m_Op != 0x35 && m_Op != 0x15) {
        if (m_BusyOnceReads > 0) {
          --m_BusyOnceReads;
        } else if (m_Busy.On && !m_Busy.ByTime && !m_Busy.Never && --m_Busy.Reads == 0) {
          m_Busy.On = false;
        }
      }
      return v;
    }
    default:
      return 0xFF;
  }
}

bool SP_SPI_CHIP::InStatusOutput() const { return m_Selected && m_Phase == P_OUT && m_Cmd == C_STATUS; }

/*********************************************************************
 * Clocks
 */
uint8_t SP_SPI_CHIP::Clock(uint8_t Lines) {
  if (!m_Selected) {
    return Lines;
  }
  switch (m_Phase) {
    case P_OPCODE:
    case P_ADDR:
    case P_IN:
    case P_SEQ:
      // The chip samples by its own lane count, not the host's. If it expects four lanes while the
      // host shifts bits 1 and 0 on one, it sees nibbles F and E and takes the byte 0xFE after two
      // clocks.
      if (m_Lanes == 4) {
        m_Acc = (m_Acc << 4) | (Lines & 0xF);
        m_AccBits += 4;
      } else {
        m_Acc = (m_Acc << 1) | (Lines & 1);
        m_AccBits += 1;
      }
      if (m_AccBits >= 8) {
        uint8_t b = (uint8_t)m_Acc;
        m_Acc = 0;
        m_AccBits = 0;
        _InByte(b);
      }
      return Lines;
    case P_DUMMY:
      // The last dummy clock only switches the phase; the first data bit comes with the next
      // clock.
      if (--m_Dummy == 0) {
        m_Phase = P_OUT;
      }
      return Lines;
    case P_OUT:
      if (!m_Drives) {
        return Lines;
      }
      if (m_OutBits >= 8) {
        m_Out = _NextOutByte();
        m_OutBits = 0;
      }
      if (m_Lanes == 4) {
        uint8_t Nib = m_OutBits == 0 ? (uint8_t)(m_Out >> 4) : (uint8_t)(m_Out & 0xF);
        m_OutBits += 4;
        return Nib;
      } else {
        uint8_t Bit = (uint8_t)(m_Out >> (7 - m_OutBits) & 1);
        m_OutBits += 1;
        // On one lane the chip drives IO1 and leaves the other lines as the host has them.
        return (uint8_t)((Lines & ~2u) | (uint32_t)Bit << 1);
      }
    default:
      return Lines;
  }
}

uint32_t SP_SPI_CHIP::DummyClocksLeft() const {
  return m_Selected && m_Phase == P_DUMMY ? m_Dummy : 0;
}

// Takes no more than the chip still waits for, so a larger n cannot wrap the counter.
void SP_SPI_CHIP::TakeDummyClocks(uint32_t n) {
  if (!m_Selected || m_Phase != P_DUMMY) {
    return;
  }
  n = std::min(n, m_Dummy);
  m_Dummy -= n;
  if (m_Dummy == 0) {
    m_Phase = P_OUT;
  }
}

bool SP_SPI_CHIP::_PhaseTakesBytes(int HostLanes) const {
  // A dropped frame takes bytes at any lane count. Other phases need matching lanes and a byte
  // boundary, or the bulk path would give other bytes than clocking does. Dummy phases are refused
  // because they count clocks.
  switch (m_Phase) {
    case P_IGNORE:
    case P_IDLE:
      return true;
    case P_OUT:
      return m_Lanes == HostLanes && m_OutBits >= 8;
    case P_OPCODE:
    case P_ADDR:
    case P_IN:
    case P_SEQ:
      return m_Lanes == HostLanes && m_AccBits == 0;
    default:
      return false;
  }
}

uint32_t SP_SPI_CHIP::TakeBytes(const uint8_t* pOut, uint8_t* pIn, uint32_t n, int HostLanes) {
  if (!m_Selected || n == 0 || !_PhaseTakesBytes(HostLanes)) {
    return 0;
  }
  switch (m_Phase) {
    case P_IGNORE:
    case P_IDLE:
      if (pIn != nullptr) {
        std::memset(pIn, 0xFF, n);
      }
      return n;
    case P_OUT:
      if (!m_Drives) {
        if (pIn != nullptr) {
          std::memset(pIn, 0xFF, n);
        }
        return n;
      }
      if (m_Cmd == C_READ) {
        /* the array in runs up to its end (reads wrap around) */
        uint32_t Done = 0;
        while (Done < n) {
          uint32_t At = _Index(m_ReadAt);
          // A run ends at the last cell, then reading goes on from 0: on a 256-byte array, 32
          // bytes from 0xF0 are copied as 16 and 16.
          uint32_t Run = std::min<uint32_t>(n - Done, m_Conf.Size - At);
          if (pIn != nullptr) {
            std::memcpy(pIn + Done, &m_Array[At], Run);
          }
          m_ReadAt += Run;
          Done += Run;
        }
        return n;
      }
      // Fetched one by one, since each status byte counts as a status read and may end the busy
      // state partway through the buffer.
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t b = _NextOutByte();
        if (pIn != nullptr) {
          pIn[i] = b;
        }
      }
      return n;
    case P_IN:
      if (m_Cmd == C_PROGRAM && m_Conf.Type != SP_SPI_FRAM) {
        const uint32_t Mask = m_Conf.PageSize - 1;
        for (uint32_t i = 0; i < n; ++i) {
          // Same wrap as in _InByte, without a call per byte. A host that drives nothing sends
          // 0xFF.
          m_Page[(uint32_t)((m_Addr + m_PhaseBytes + i) & Mask)] = pOut != nullptr ? pOut[i] : 0xFF;
        }
        m_PhaseBytes += n;
        if (pIn != nullptr) {
          std::memset(pIn, 0xFF, n);
        }
        return n;
      }
      break;
    default:
      break;
  }
  /* opcode, address, short data: one byte at a time */
  _InByte(pOut != nullptr ? pOut[0] : 0xFF);
  if (pIn != nullptr) {
    pIn[0] = 0xFF;
  }
  // Just one byte is taken, because it may have ended the opcode or address and changed the lanes
  // for the next. The caller asks again with what is left.
  return 1;
}

/*********************************************************************
 * What a frame does at its end
 */
void SP_SPI_CHIP::_Program() {
  // Still in the address phase at the release, so there is no target address; WEL is left set
  // because _CheckWrite has not run.
  if (m_Phase != P_IN) {
    _Trace("ignored", "address incomplete", m_Op);
    return;
  }
  const SP_SPI_CONF& C = m_Conf;
  uint32_t Addr = _Index(m_Addr);
  uint32_t Page = C.PageSize;
  uint32_t Len = C.Type == SP_SPI_FRAM ? (uint32_t)m_In.size() : std::min<uint32_t>(m_PhaseBytes, Page);
  uint32_t Base = C.Type == SP_SPI_FRAM ? Addr : Addr & ~(Page - 1);
  // A page device is checked for its whole page, however few bytes were sent. FRAM is checked for
  // the bytes written, but for at least one so that an empty frame still meets the protection
  // rule.
  if (!_CheckWrite((uint8_t)m_Op, true, Base, C.Type == SP_SPI_FRAM ? std::max<uint32_t>(Len, 1) : Page)) {
    return;
  }
  // The operation starts and never ends, so the array keeps its old content.
  if (C.NeverReady.count((uint8_t)m_Op) != 0) {
    _SetBusy(SP_SPI_BUSY_PAGE, (uint8_t)m_Op);
    _Trace("never ready", nullptr, m_Op, Addr);
    return;
  }
  if (C.Type == SP_SPI_FRAM) {
    /* byte i of the frame went to Addr + i; m_In[k] holds the last one of
     * those that landed on Addr + k */
    for (uint32_t k = 0; k < Len; ++k) {
      uint32_t At = _Index((uint64_t)Addr + k);
      if (C.ProgramFailsAt.count(At) == 0) {
        m_Array[At] = m_In[k];
      }
    }
    return;  /* no busy time */
  }
  const bool And = C.Type == SP_SPI_NOR;
  for (uint32_t i = 0; i < Page; ++i) {
    if (m_Page[i] < 0) {
      continue;
    }
    uint32_t At = Base + i;
    if (C.ProgramFailsAt.count(At) != 0) {
      continue;
    }
    // NOR programming can only turn ones into zeros: 0xF0 programmed with 0x3C becomes 0x30. An
    // EEPROM replaces the byte without an erase.
    m_Array[At] = And ? (uint8_t)(m_Array[At] & m_Page[i]) : (uint8_t)m_Page[i];
  }
  _SetBusy(SP_SPI_BUSY_PAGE, (uint8_t)m_Op);
}

/* Erased to 0xFF, but for the cells of "erase_fails_at", which keep their bytes. */
void SP_SPI_CHIP::_EraseRange(uint32_t Base, uint32_t Size) {
  std::vector<std::pair<uint32_t, uint8_t>> Kept;
  for (uint32_t a : m_Conf.EraseFailsAt) {
    // Subtracting after the lower bound test avoids adding Base + Size, which could overflow. The
    // range has to lie inside the array, as the callers' aligned base and capped size ensure.
    if (a >= Base && a - Base < Size) {
      Kept.emplace_back(a, m_Array[a]);
    }
  }
  std::memset(&m_Array[Base], 0xFF, Size);
  for (const auto& k : Kept) {
    m_Array[k.first] = k.second;
  }
}

void SP_SPI_CHIP::_Erase() {
  // An erase takes exactly its address. A data byte after it cancels the command before WEL is
  // touched.
  if (m_Phase != P_IN || m_PhaseBytes != 0) {
    _Trace("ignored", m_Phase != P_IN ? "address incomplete" : "bytes after the address", m_Op);
    return;
  }
  uint32_t Size = std::min(m_Conf.EraseCmds.at((uint8_t)m_Op), m_Conf.Size);
  // Any address inside the block selects it: 0x12345 with a 65536-byte erase starts at 0x10000. A
  // block larger than the chip is cut to its size first, which keeps the mask valid.
  uint32_t Base = _Index(m_Addr) & ~(Size - 1);
  if (!_CheckWrite((uint8_t)m_Op, true, Base, Size)) {
    return;
  }
  int Kind = Size <= 4096 ? SP_SPI_BUSY_SECTOR : SP_SPI_BUSY_BLOCK;
  if (m_Conf.NeverReady.count((uint8_t)m_Op) == 0) {
    _EraseRange(Base, Size);
  }
  _SetBusy(Kind, (uint8_t)m_Op);
}

void SP_SPI_CHIP::_WriteStatus() {
  const SP_SPI_CONF& C = m_Conf;
  bool Volatile = m_VolatileWrsr;
  // Used up by this attempt even if it fails, so a later status write needs its own 50 or write
  // enable.
  m_VolatileWrsr = false;
  const char* sWhy = nullptr;
  if (m_In.empty()) {
    sWhy = "no data";
  } else if ((m_Sr[0] & 0x80) != 0 && C.WpPinLow) {
    sWhy = "write protect pin";
  } else if (C.NeedsWren && !m_Wel && !Volatile) {
    sWhy = "no WEL";
  }
  m_Wel = false;
  if (sWhy != nullptr) {
    _Trace("ignored", sWhy, m_Op);
    return;
  }
  if (m_Op == 0x01) {
    m_Sr[0] = m_In[0] & 0xFC;
    // One 01 frame can set up to three registers in a row. On chips with WrsrOneByteClearsSr2 a
    // single byte also zeroes SR2, which drops a quad enable bit kept there.
    if (m_In.size() >= 2 && C.Type == SP_SPI_NOR) {
      m_Sr[1] = m_In[1];
    } else if (C.WrsrOneByteClearsSr2) {
      m_Sr[1] = 0;
    }
    if (m_In.size() >= 3 && C.Sr3) {
      m_Sr[2] = m_In[2];
    }
  } else if (m_Op == 0x31) {
    m_Sr[1] = m_In[0];
  } else {
    m_Sr[2] = m_In[0];
  }
  // A write announced by 50 takes effect at once, with no busy period to poll.
  if (!Volatile) {
    _SetBusy(SP_SPI_BUSY_STATUS, (uint8_t)m_Op);
  }
}

// Leaves the array, the status registers and the global lock as they are. Clearing m_Busy ends a
// running operation, including one marked as never ready.
void SP_SPI_CHIP::_Reset() {
  m_Addr4 = false;
  m_Qpi = false;
  m_Wel = false;
  m_VolatileWrsr = false;
  m_Busy = BUSY();
  m_BusyOnceReads = 0;
  _Trace("reset", nullptr, 0x99);
}

void SP_SPI_CHIP::_Simple() {
  const SP_SPI_CONF& C = m_Conf;
  const uint8_t Op = (uint8_t)m_Op;
  if (m_PhaseBytes != 0) {
    _Trace("ignored", "bytes after the command", Op);
    return;
  }
  // No opcode but AB gets here in deep power-down, since _Opcode drops the others.
  if (m_DeepPowerDown) {
    m_DeepPowerDown = false;  /* AB */
    return;
  }
  if (Op == C.QpiEnter || Op == C.QpiExit) {
    // Entering with the quad enable bit clear leaves the chip on one lane. The change counts from
    // the next Select, which picks the opcode lanes.
    m_Qpi = Op == C.QpiEnter && _QuadEnabled();
    return;
  }
  if (C.ChipErase.count(Op) != 0 && C.ChipEraseSeq.empty() && C.Type == SP_SPI_NOR) {
    if (_CheckWrite(Op, true, 0, C.Size)) {
      if (C.NeverReady.count(Op) == 0) {
        _EraseRange(0, C.Size);
      }
      _SetBusy(SP_SPI_BUSY_CHIP, Op);
    }
    return;
  }
  switch (Op) {
    case 0x06: m_Wel = true; break;
    case 0x04: m_Wel = false; break;
    case 0x50: m_VolatileWrsr = true; break;
    case 0x66: break;  /* enables the next frame's 99 */
    case 0x99:
      if (m_ResetEnabled) {
        _Reset();
      } else {
        _Trace("ignored", "reset not enabled", Op);
      }
      break;
    case 0xB9: m_DeepPowerDown = true; break;
    case 0xAB: break;
    case 0xB7:
    case 0xE9:
      // When these commands need write enable they also use it up, accepted or not.
      if (C.Addr4NeedsWren && !m_Wel) {
        _Trace("ignored", "no WEL", Op);
      } else {
        m_Addr4 = Op == 0xB7;
      }
      if (C.Addr4NeedsWren) {
        m_Wel = false;
      }
      break;
    case 0x98:
      // Unlocking asks for WEL whatever NeedsWren says, and clears it.
      if (m_Wel) {
        m_Locked = false;
      } else {
        _Trace("ignored", "no WEL", Op);
      }
      m_Wel = false;
      break;
    default:
      break;  /* the init command: remembered as the frame before */
  }
}

void SP_SPI_CHIP::_Sequence() {
  const SP_SPI_CONF& C = m_Conf;
  const uint8_t Op = (uint8_t)m_Op;
  // m_In holds the opcode plus the bytes after it while m_PhaseBytes counts just the latter, hence
  // the + 1. The comparison catches bytes sent beyond the 16 stored.
  bool IsErase = !C.ChipEraseSeq.empty() && m_In == C.ChipEraseSeq && (uint32_t)m_PhaseBytes + 1 == m_In.size();
  bool IsUnprotect = !C.UnprotectSeq.empty() && m_In == C.UnprotectSeq && (uint32_t)m_PhaseBytes + 1 == m_In.size();
  if (!IsErase && !IsUnprotect) {
    _Trace("ignored", "not the whole sequence", Op);
    return;
  }
  if (IsErase) {
    if (_CheckWrite(Op, true, 0, C.Size)) {
      if (C.NeverReady.count(Op) == 0) {
        _EraseRange(0, C.Size);
      }
      _SetBusy(SP_SPI_BUSY_CHIP, Op);
    }
    return;
  }
  // No protection check here, unlike the erase: this command is what lifts the protection, and the
  // check would refuse it whenever it is needed.
  if (C.NeedsWren && !m_Wel) {
    _Trace("ignored", "no WEL", Op);
    return;
  }
  m_Wel = false;
  // Clears the block protection bits and keeps the rest of SR1, then runs as a status write for
  // the busy time.
  m_Sr[0] &= (uint8_t)~C.BpMask;
  m_Locked = false;
  _SetBusy(SP_SPI_BUSY_STATUS, Op);
}
