/* SP_JtagStr91x: the flash TAP of an STR91x ("str91x-flash", IR 8) and its
 * neighbour, the boundary-scan TAP ("str91x-bscan", IR 5), whose
 * instruction 0x0D takes the ARM9 debug TAP between them out of the chain.
 *
 * The flash TAP works in ISC mode (instruction 12 enters it, 15 leaves it):
 *   16 status (8 bits: 0x04 ready, 0x10 error, 0x40 secured)
 *   17 select (8 bits: a sector number, 80 configuration, 112 OTP, 128 security)
 *   19 clear status (8 bits; the instruction clears the error flag)
 *    7 read configuration (64 bits)
 *   32 program (64 bits: the configuration, the next OTP pair or the next
 *      8 bytes of the selected sector)
 *   34 set security (after select 128)
 *   48 erase (64 bits: bank 0 sectors in the low word, bank 1 sectors in
 *      bits 0 to 7 of the high word, 17/18 the configuration and user-code
 *      sectors; all ones is the full chip erase)
 *   80 read (64 bits: each capture the next 8 bytes of the selected area)
 *   96 blank check (64 bits: an update checks the sectors of its mask, a
 *      capture answers one bit per sector of the last check, 1 = not blank)
 * IDCODE (254) comes from the TAP's "idcode"/"idcode_ir". An erase, program
 * or blank check is busy for "ready_after_reads" status reads. Flash, OTP
 * and configuration live in state_dir: <target>_str91x_flash.bin (bank 0,
 * then bank 1, then the 8 KB user-code sector), <target>_str91x_otp.bin
 * (32 bytes) and <target>_str91x_conf.bin (the register's low and high word,
 * little endian, then the security byte). */
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "SP_Jtag.h"

namespace {

struct LAYOUT {
  uint32_t Bank0Sectors, Bank0SectorSize, Bank1Sectors, Bank1SectorSize;
};
const LAYOUT _aLayouts[4] = {
    {4, 0x10000, 4, 0x2000},
    {8, 0x10000, 4, 0x2000},
    {16, 0x10000, 8, 0x4000},
    {32, 0x10000, 8, 0x4000},
};
constexpr uint32_t USER_CODE_SIZE = 0x2000;

enum : uint64_t {
  I_READ_CONF = 7, I_ENABLE = 12, I_EXIT = 15, I_STATUS = 16, I_SELECT = 17, I_CLEAR = 19,
  I_PROGRAM = 32, I_SECURE = 34, I_ERASE = 48, I_READ = 80, I_BLANK = 96,
};
enum : uint32_t { SEL_CONF = 80, SEL_OTP = 112, SEL_SECURITY = 128 };
enum : uint8_t { ST_READY = 0x04, ST_ERROR = 0x10, ST_SECURED = 0x40 };

uint64_t _Get64(const std::vector<uint8_t>& b) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8 && i < b.size(); ++i) {
    v |= (uint64_t)b[i] << (8 * i);
  }
  return v;
}

void _Put64(uint64_t v, std::vector<uint8_t>* pBits) {
  pBits->assign(8, 0);
  for (size_t i = 0; i < 8; ++i) {
    (*pBits)[i] = (uint8_t)(v >> (8 * i));
  }
}

class STR91X_FLASH : public SP_JTAG_MODEL {
 public:
  STR91X_FLASH(SP_TARGET* pTarget) : m_pTarget(pTarget), m_Conf(pTarget->pConf->Str91x), m_L(_aLayouts[m_Conf.Layout]) {
    m_Flash.assign(_Bank0Size() + _Bank1Size() + USER_CODE_SIZE, 0xFF);
    m_Otp.assign(32, 0xFF);
    m_Otp[31] = (uint8_t)(0xF0 | m_Conf.Layout);
    _Load();
  }

  uint32_t DRLength(uint64_t Instr) override {
    switch (Instr) {
      case I_STATUS: case I_SELECT: case I_CLEAR: case I_EXIT:
        return 8;
      case I_READ_CONF: case I_PROGRAM: case I_ERASE: case I_READ: case I_BLANK:
        return 64;
      default:
        return 0;
    }
  }

  void CaptureDR(uint64_t Instr, std::vector<uint8_t>* pBits) override {
    switch (Instr) {
      case I_STATUS:
      case I_CLEAR:
        (*pBits)[0] = _StatusRead();
        break;
      case I_READ_CONF:
        _Put64(m_Enabled ? m_Config : 0, pBits);
        break;
      case I_READ:
        _Put64(m_Enabled ? _NextBlock() : ~0ull, pBits);
        break;
      case I_BLANK:
        _Put64(m_BlankResult, pBits);
        break;
      default:
        break;
    }
  }

  void UpdateDR(uint64_t Instr, const std::vector<uint8_t>& Bits) override {
    if (!m_Enabled) {
      return;
    }
    uint64_t v = _Get64(Bits);
    switch (Instr) {
      case I_SELECT:
        m_Select = Bits[0];
        m_Pos = 0;
        break;
      case I_PROGRAM:
        _Program(v);
        break;
      case I_ERASE:
        _Erase(v);
        break;
      case I_BLANK:
        _BlankCheck(v);
        break;
      default:
        break;
    }
  }

  void UpdateIR(uint64_t Instr) override {
    if (Instr == I_ENABLE) {
      m_Enabled = true;
    } else if (Instr == I_EXIT) {
      m_Enabled = false;
    } else if (Instr == I_CLEAR) {
      m_Error = false;
      m_Status1E = false;
    } else if (Instr == I_SECURE && m_Enabled && m_Select == SEL_SECURITY) {
      m_Secured = true;
      _Start();
    } else if (Instr == I_READ) {
      m_Pos = 0;  /* a read starts at the selected area's beginning */
    }
  }

  void Persist() override {
    const std::string& sDir = SP_Session().Config.sStateDir;
    if (sDir.empty()) {
      return;
    }
    mkdir(sDir.c_str(), 0777);
    SP_SaveStateFile("STR91x flash contents", _File("flash"), m_Flash);
    SP_SaveStateFile("STR91x OTP contents", _File("otp"), m_Otp);
    std::vector<uint8_t> Conf;
    _Put64(m_Config, &Conf);
    Conf.push_back(m_Secured ? 1 : 0);
    SP_SaveStateFile("STR91x configuration", _File("conf"), Conf);
  }

 private:
  uint32_t _Bank0Size() const { return m_L.Bank0Sectors * m_L.Bank0SectorSize; }
  uint32_t _Bank1Size() const { return m_L.Bank1Sectors * m_L.Bank1SectorSize; }

  std::string _File(const char* sWhat) const {
    return SP_Session().Config.sStateDir + "/" + m_pTarget->pConf->sName + "_str91x_" + sWhat + ".bin";
  }

  /* What a former run left in state_dir; a file of another size (another
   * layout) is not loaded. */
  void _Load() {
    if (SP_Session().Config.sStateDir.empty()) {
      return;
    }
    auto Load = [&](const char* sWhat, std::vector<uint8_t>* pTo, size_t Size) {
      std::vector<uint8_t> Data;
      struct stat St;
      if (stat(_File(sWhat).c_str(), &St) != 0 || !SP_ReadFile(_File(sWhat), &Data)) {
        return false;
      }
      if (Data.size() != Size) {
        SP_WarnOut("Target %s: %s holds %zu bytes, expected %zu; not loaded", m_pTarget->pConf->sName.c_str(),
                   _File(sWhat).c_str(), Data.size(), Size);
        return false;
      }
      *pTo = std::move(Data);
      return true;
    };
    Load("flash", &m_Flash, m_Flash.size());
    Load("otp", &m_Otp, 32);
    std::vector<uint8_t> Conf;
    if (Load("conf", &Conf, 9)) {
      m_Config = _Get64(Conf);
      m_Secured = Conf[8] != 0;
    }
  }

  /* The byte range of a sector number, false for none. */
  bool _SectorRange(uint32_t Sector, uint32_t* pStart, uint32_t* pSize) const {
    if (Sector < m_L.Bank0Sectors) {
      *pStart = Sector * m_L.Bank0SectorSize;
      *pSize = m_L.Bank0SectorSize;
    } else if (Sector >= 32 && Sector < 32 + m_L.Bank1Sectors) {
      *pStart = _Bank0Size() + (Sector - 32) * m_L.Bank1SectorSize;
      *pSize = m_L.Bank1SectorSize;
    } else if (Sector == 50) {
      *pStart = _Bank0Size() + _Bank1Size();
      *pSize = USER_CODE_SIZE;
    } else {
      return false;
    }
    return true;
  }

  /* Sector numbers of the bits of an erase or blank-check mask. */
  std::vector<uint32_t> _MaskSectors(uint64_t Mask) const {
    std::vector<uint32_t> a;
    for (uint32_t i = 0; i < 64; ++i) {
      if ((Mask >> i) & 1) {
        uint32_t Sector = i < 32 ? i : (i < 40 ? i : i == 49 ? 49u : i == 50 ? 50u : i == 51 ? 51u : 0xFFu);
        if (Sector != 0xFF) {
          a.push_back(Sector);
        }
      }
    }
    return a;
  }

  bool _Protected(uint32_t Sector) const {
    return (Sector < 32 || (Sector >= 32 && Sector < 40)) && ((m_Config >> Sector) & 1) != 0;
  }

  bool _Blank(uint32_t Sector) const {
    uint32_t Start, Size;
    if (Sector == 49) {
      return m_Config == 0;
    }
    if (Sector == 51) {
      return std::all_of(m_Otp.begin(), m_Otp.begin() + 28, [](uint8_t b) { return b == 0xFF; });
    }
    if (!_SectorRange(Sector, &Start, &Size)) {
      return true;
    }
    return std::all_of(m_Flash.begin() + Start, m_Flash.begin() + Start + Size, [](uint8_t b) { return b == 0xFF; });
  }

  /* An operation begins: busy for the configured status reads. */
  void _Start() { m_BusyReads = m_Conf.NeverReady ? UINT32_MAX : m_Conf.ReadyAfterReads; }

  uint8_t _StatusRead() {
    uint8_t St = m_Status1E ? 0x1E : 0;
    if (m_BusyReads == 0) {
      St |= ST_READY;
    } else if (m_BusyReads != UINT32_MAX) {
      --m_BusyReads;
    }
    if (m_Error) {
      St |= ST_ERROR;
    }
    if (m_Secured) {
      St |= ST_SECURED;
    }
    return St;
  }

  void _Erase(uint64_t Mask) {
    _Start();
    m_Status1E = false;
    ++m_Erases;
    if (m_Conf.EraseFailsAt != 0 && m_Erases == m_Conf.EraseFailsAt) {
      m_Error = true;
      return;
    }
    if (Mask == ~0ull) {  /* full chip erase: all but the OTP, security too */
      std::fill(m_Flash.begin(), m_Flash.end(), 0xFF);
      m_Config = 0;
      m_Secured = false;
      return;
    }
    if (m_Secured) {
      m_Error = true;
      return;
    }
    for (uint32_t Sector : _MaskSectors(Mask)) {
      uint32_t Start, Size;
      if (Sector == 49) {
        m_Config = 0;
      } else if (_Protected(Sector)) {
        m_Error = true;
      } else if (_SectorRange(Sector, &Start, &Size)) {
        std::fill(m_Flash.begin() + Start, m_Flash.begin() + Start + Size, 0xFF);
      }
    }
  }

  void _Program(uint64_t v) {
    _Start();
    m_Status1E = false;
    if (m_Secured && m_Select != SEL_CONF) {
      m_Error = true;
      return;
    }
    if (m_Select == SEL_CONF) {
      if (m_Configs1E < m_Conf.Config1E) {
        ++m_Configs1E;
        m_Status1E = true;
        m_Error = true;
        return;
      }
      m_Config |= v;  /* programming sets bits; the sector erase clears them */
    } else if (m_Select == SEL_OTP) {
      if ((m_Config >> 63) & 1) {
        m_Error = true;
        return;
      }
      for (uint32_t w = 0; w < 2 && m_Pos + 4 * w + 4 <= 32; ++w) {
        uint8_t* p = &m_Otp[m_Pos + 4 * w];
        uint32_t Word = (uint32_t)(v >> (32 * w));
        if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF) {  /* unprogrammed words only */
          memcpy(p, &Word, 4);
        }
      }
      m_Pos += 8;
    } else {
      uint32_t Start, Size;
      if (!_SectorRange(m_Select, &Start, &Size) || m_Pos + 8 > Size || _Protected(m_Select)) {
        m_Error = true;
        return;
      }
      for (uint32_t i = 0; i < 8; ++i) {
        m_Flash[Start + m_Pos + i] &= (uint8_t)(v >> (8 * i));
      }
      m_Pos += 8;
    }
  }

  void _BlankCheck(uint64_t Mask) {
    _Start();
    m_BlankResult = 0;
    for (uint32_t Sector : _MaskSectors(Mask)) {
      if (!_Blank(Sector)) {
        m_BlankResult |= 1ull << Sector;
      }
    }
  }

  /* The next 8 bytes of the selected area (0xFF past its end or secured). */
  uint64_t _NextBlock() {
    uint64_t v = ~0ull;
    uint32_t Start, Size;
    const uint8_t* p = nullptr;
    if (m_Select == SEL_OTP) {
      p = m_Pos + 8 <= 32 ? &m_Otp[m_Pos] : nullptr;
    } else if (_SectorRange(m_Select, &Start, &Size) && m_Pos + 8 <= Size) {
      p = &m_Flash[Start + m_Pos];
    }
    if (p != nullptr && !m_Secured) {
      memcpy(&v, p, 8);
    }
    m_Pos += 8;
    return v;
  }

  SP_TARGET* m_pTarget;
  const SP_TARGET_CONF::STR91X& m_Conf;
  const LAYOUT& m_L;
  std::vector<uint8_t> m_Flash, m_Otp;
  uint64_t m_Config = 0;
  bool m_Secured = false;
  bool m_Enabled = false;
  bool m_Error = false;
  bool m_Status1E = false;
  uint32_t m_Select = 0;
  uint32_t m_Pos = 0;           /* byte offset of the next block or program in the selected area */
  uint32_t m_BusyReads = 0;     /* status reads until ready; UINT32_MAX: never */
  uint32_t m_Erases = 0;        /* erase instructions so far */
  uint32_t m_Configs1E = 0;     /* configuration programs failed so far */
  uint64_t m_BlankResult = 0;
};

/* The boundary-scan TAP: instruction 0x0D takes the TAP nearer TDO (the
 * ARM9 debug TAP) out of the chain until TRST. */
class STR91X_BSCAN : public SP_JTAG_MODEL {
 public:
  STR91X_BSCAN(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP& Conf) : m_pTarget(pTarget), m_pConf(&Conf) {}
  uint32_t DRLength(uint64_t) override { return 0; }
  void CaptureDR(uint64_t, std::vector<uint8_t>*) override {}
  void UpdateDR(uint64_t, const std::vector<uint8_t>&) override {}
  void UpdateIR(uint64_t Instr) override {
    if (Instr != 0x0D) {
      return;
    }
    const std::vector<SP_TARGET_CONF::TAP>& Chain = m_pTarget->pConf->Chain;
    for (size_t k = 1; k < Chain.size(); ++k) {
      if (&Chain[k] == m_pConf) {
        SP_JtagDetach(m_pTarget, k - 1);
      }
    }
  }

 private:
  SP_TARGET* m_pTarget;
  const SP_TARGET_CONF::TAP* m_pConf;
};

}  // namespace

std::unique_ptr<SP_JTAG_MODEL> SP_CreateStr91xFlash(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP&) {
  return std::make_unique<STR91X_FLASH>(pTarget);
}

std::unique_ptr<SP_JTAG_MODEL> SP_CreateStr91xBScan(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP& Conf) {
  return std::make_unique<STR91X_BSCAN>(pTarget, Conf);
}
