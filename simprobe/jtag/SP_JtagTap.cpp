/* SP_JtagTap: one TAP controller. The state moves on every clock by TMS;
 * the instruction selects one data register (BYPASS for all ones and for
 * every instruction nobody knows); Capture, Shift and Update act on the
 * selected register. The data register's shift stage is a ring of bits, so
 * a shift costs the same for 1 bit as for 65536. */
#include "SP_Jtag.h"

namespace {
/* Next state for TMS 0 and TMS 1, by state (IEEE 1149.1 state diagram). */
const SP_TAP_STATE _aNext[SP_TAP_NUM_STATES][2] = {
    /* RESET      */ {SP_TAP_IDLE, SP_TAP_RESET},
    /* IDLE       */ {SP_TAP_IDLE, SP_TAP_SELECT_DR},
    /* SELECT_DR  */ {SP_TAP_CAPTURE_DR, SP_TAP_SELECT_IR},
    /* CAPTURE_DR */ {SP_TAP_SHIFT_DR, SP_TAP_EXIT1_DR},
    /* SHIFT_DR   */ {SP_TAP_SHIFT_DR, SP_TAP_EXIT1_DR},
    /* EXIT1_DR   */ {SP_TAP_PAUSE_DR, SP_TAP_UPDATE_DR},
    /* PAUSE_DR   */ {SP_TAP_PAUSE_DR, SP_TAP_EXIT2_DR},
    /* EXIT2_DR   */ {SP_TAP_SHIFT_DR, SP_TAP_UPDATE_DR},
    /* UPDATE_DR  */ {SP_TAP_IDLE, SP_TAP_SELECT_DR},
    /* SELECT_IR  */ {SP_TAP_CAPTURE_IR, SP_TAP_RESET},
    /* CAPTURE_IR */ {SP_TAP_SHIFT_IR, SP_TAP_EXIT1_IR},
    /* SHIFT_IR   */ {SP_TAP_SHIFT_IR, SP_TAP_EXIT1_IR},
    /* EXIT1_IR   */ {SP_TAP_PAUSE_IR, SP_TAP_UPDATE_IR},
    /* PAUSE_IR   */ {SP_TAP_PAUSE_IR, SP_TAP_EXIT2_IR},
    /* EXIT2_IR   */ {SP_TAP_SHIFT_IR, SP_TAP_UPDATE_IR},
    /* UPDATE_IR  */ {SP_TAP_IDLE, SP_TAP_SELECT_DR},
};

/* Bytes (bit 0 of byte 0 first) into the ring, logical bit i at Head + i. */
void _FillRing(std::vector<uint8_t>& Ring, size_t Head, const std::vector<uint8_t>& Bytes) {
  size_t n = Ring.size();
  for (size_t i = 0; i < n; ++i) {
    size_t Byte = i >> 3;
    Ring[(Head + i) % n] = Byte < Bytes.size() ? (Bytes[Byte] >> (i & 7)) & 1 : 0;
  }
}
}  // namespace

SP_TAP_STATE SP_TapNext(SP_TAP_STATE State, int TMS) { return _aNext[State][TMS ? 1 : 0]; }

SP_JTAG_TAP::SP_JTAG_TAP(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP& Conf) : m_pConf(&Conf) {
  m_IRMask = Conf.IRLen >= 64 ? ~0ull : (1ull << Conf.IRLen) - 1;
  if (!Conf.sModel.empty()) {
    const SP_JTAG_MODEL_ROW* pRow = SP_JtagFindModel(Conf.sModel);
    if (pRow != nullptr) {  /* the configuration checked the name */
      m_pModel = pRow->pfCreate(pTarget, Conf);
    }
  }
  m_Scratch.assign(Conf.ScratchBits, 0);
  _EnterReset();
}

int SP_JTAG_TAP::Tdo() const {
  if (m_State == SP_TAP_SHIFT_DR) {
    return m_Ring[m_Head];
  }
  if (m_State == SP_TAP_SHIFT_IR) {
    return (int)(m_IRShift & 1);
  }
  return 1;  /* not driven: the line's pull-up */
}

void SP_JTAG_TAP::ForceReset() {
  m_State = SP_TAP_RESET;
  _EnterReset();
}

/* Test-Logic-Reset: IDCODE is the instruction, or BYPASS without one. */
void SP_JTAG_TAP::_EnterReset() {
  m_Instr = m_pConf->IdCode != 0 ? m_pConf->IdCodeIR : m_IRMask;
  if (m_pModel) {
    m_pModel->Reset();
  }
  _SelectDR();
}

void SP_JTAG_TAP::_SelectDR() {
  uint32_t ModelLen = m_pModel ? m_pModel->DRLength(m_Instr) : 0;
  if (ModelLen > 0) {
    m_DR = DR_MODEL;
    m_DRLen = ModelLen;
  } else if (m_Instr == m_IRMask) {
    m_DR = DR_BYPASS;
    m_DRLen = 1;
  } else if (m_pConf->IdCode != 0 && m_Instr == m_pConf->IdCodeIR) {
    m_DR = DR_IDCODE;
    m_DRLen = 32;
  } else if (m_pConf->ScratchIR >= 0 && m_Instr == (uint64_t)m_pConf->ScratchIR) {
    m_DR = DR_SCRATCH;
    m_DRLen = m_pConf->ScratchBits;
  } else {
    m_DR = DR_BYPASS;
    m_DRLen = 1;
  }
  m_Ring.assign(m_DRLen, 0);
  m_Head = 0;
}

void SP_JTAG_TAP::_CaptureDR() {
  m_Head = 0;
  switch (m_DR) {
    case DR_BYPASS:
      m_Ring[0] = 0;
      break;
    case DR_IDCODE:
      for (uint32_t i = 0; i < 32; ++i) {
        m_Ring[i] = (m_pConf->IdCode >> i) & 1;
      }
      break;
    case DR_SCRATCH:
      m_Ring = m_Scratch;
      break;
    case DR_MODEL: {
      std::vector<uint8_t> Bytes((m_DRLen + 7) / 8, 0);
      m_pModel->CaptureDR(m_Instr, &Bytes);
      _FillRing(m_Ring, m_Head, Bytes);
      break;
    }
  }
}

void SP_JTAG_TAP::_UpdateDR() {
  size_t n = m_Ring.size();
  if (m_DR == DR_SCRATCH) {
    for (size_t i = 0; i < n; ++i) {
      m_Scratch[i] = m_Ring[(m_Head + i) % n];
    }
  } else if (m_DR == DR_MODEL) {
    std::vector<uint8_t> Bytes((n + 7) / 8, 0);
    for (size_t i = 0; i < n; ++i) {
      Bytes[i >> 3] |= (uint8_t)(m_Ring[(m_Head + i) % n] << (i & 7));
    }
    m_pModel->UpdateDR(m_Instr, Bytes);
  }
}

int SP_JTAG_TAP::Clock(int TMS, int TDI) {
  int Out = Tdo();
  SP_TAP_STATE Before = m_State;
  switch (Before) {
    case SP_TAP_CAPTURE_DR:
      _CaptureDR();
      break;
    case SP_TAP_SHIFT_DR:
      m_Ring[m_Head] = (uint8_t)(TDI & 1);  /* the bit nearest TDO left; TDI enters at the far end */
      m_Head = m_Head + 1 == m_Ring.size() ? 0 : m_Head + 1;
      break;
    case SP_TAP_CAPTURE_IR:
      m_IRShift = m_pModel ? m_pModel->CaptureIR(1) & m_IRMask : 1;
      break;
    case SP_TAP_SHIFT_IR:
      m_IRShift = (m_IRShift >> 1) | ((uint64_t)(TDI & 1) << (m_pConf->IRLen - 1));
      break;
    default:
      break;
  }
  if (m_pModel) {
    m_pModel->Clock(Before);
  }
  m_State = SP_TapNext(Before, TMS);
  if (m_State == Before) {
    return Out;
  }
  switch (m_State) {
    case SP_TAP_RESET:
      _EnterReset();
      break;
    case SP_TAP_UPDATE_DR:
      _UpdateDR();
      break;
    case SP_TAP_UPDATE_IR:
      m_Instr = m_IRShift & m_IRMask;
      if (m_pModel) {
        m_pModel->UpdateIR(m_Instr);
      }
      _SelectDR();
      break;
    default:
      break;
  }
  return Out;
}
