/*
 * SP_Jtag: the JTAG chain of a simulated target, driven by the raw bit
 * streams of the probe (JTAG_StoreGetRaw, JTAG_StoreRaw). Internal to
 * simprobe; programs see it only through the probe interface.
 *
 *   SP_JTAG_CHAIN& C = SP_JtagChainOf(pTarget);
 *   int Tdo = C.Clock(0, 1);   // one TCK rising edge with TMS 0 and TDI 1
 *
 * Each TAP of the target key "jtag_chain" is the standard 16-state TAP
 * controller. Bits enter at TDI, pass the TAPs from the highest index to
 * index 0 and leave at TDO. A TAP has an instruction register of "irlen"
 * bits, the 1-bit BYPASS register, IDCODE (when "idcode" is not 0), an
 * optional scratch register and, with "model", a device model that adds
 * instructions of its own (below).
 *
 * Timing of one clock, as the hardware behaves seen from the probe: the TDO
 * a probe samples at a rising edge is what the chain drove before that edge
 * (the first bit of the selected register while shifting, 1 otherwise, as
 * a pulled-up TDO line reads); the edge then captures, shifts and moves the
 * state; Update-IR and Update-DR act on entering the state, Test-Logic-Reset
 * on entering it too.
 */
#ifndef SP_JTAG_H
#define SP_JTAG_H

#include <cstdint>
#include <memory>
#include <vector>

#include "SP.h"

/* TAP controller states (IEEE 1149.1 names). */
enum SP_TAP_STATE : uint8_t {
  SP_TAP_RESET, SP_TAP_IDLE,
  SP_TAP_SELECT_DR, SP_TAP_CAPTURE_DR, SP_TAP_SHIFT_DR, SP_TAP_EXIT1_DR, SP_TAP_PAUSE_DR, SP_TAP_EXIT2_DR,
  SP_TAP_UPDATE_DR,
  SP_TAP_SELECT_IR, SP_TAP_CAPTURE_IR, SP_TAP_SHIFT_IR, SP_TAP_EXIT1_IR, SP_TAP_PAUSE_IR, SP_TAP_EXIT2_IR,
  SP_TAP_UPDATE_IR,
  SP_TAP_NUM_STATES
};

/* The state a TAP controller enters from State on a clock with TMS. */
SP_TAP_STATE SP_TapNext(SP_TAP_STATE State, int TMS);

/*********************************************************************
 * Device models behind a TAP ("model" of a "jtag_chain" entry)
 *
 * A model adds instructions with data registers of its own, as a flash
 * TAP or a boundary-scan cell would. The TAP asks the model first about an
 * instruction; what the model does not know falls back to IDCODE, the
 * scratch register and BYPASS. Data travel as bytes, bit 0 of byte 0 being
 * the bit nearest TDO (the first one shifted out). All calls run under the
 * API lock, inside the raw JTAG call that clocked them.
 */
class SP_JTAG_MODEL {
 public:
  virtual ~SP_JTAG_MODEL() = default;
  /* Bits of the data register that Instr selects; 0 when the model has no
   * register for Instr. */
  virtual uint32_t DRLength(uint64_t Instr) = 0;
  /* Capture-DR of such a register: fills *pBits (DRLength bits, zero-filled bytes). */
  virtual void CaptureDR(uint64_t Instr, std::vector<uint8_t>* pBits) = 0;
  /* Update-DR of such a register with the bits shifted in. */
  virtual void UpdateDR(uint64_t Instr, const std::vector<uint8_t>& Bits) = 0;
  /* What Capture-IR loads; Default is the standard 0b..01. */
  virtual uint64_t CaptureIR(uint64_t Default) { return Default; }
  /* Update-IR took Instr (the TAP's instruction from now on). */
  virtual void UpdateIR(uint64_t Instr) { (void)Instr; }
  /* Entering Test-Logic-Reset. */
  virtual void Reset() {}
  /* Every clock, with the state the TAP was in before it (Run-Test/Idle
   * clocks let an operation of the device progress). */
  virtual void Clock(SP_TAP_STATE Before) { (void)Before; }
  /* The library saves what outlives the process (in state_dir). */
  virtual void Persist() {}
};

/* A row of the model table (SP_JtagModels.cpp): the name "model" gives and
 * the factory, which gets the target the chain belongs to and the TAP's
 * configuration. */
struct SP_JTAG_MODEL_ROW {
  const char* sName;
  std::unique_ptr<SP_JTAG_MODEL> (*pfCreate)(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP& Conf);
};
/* The row of that name, or null. */
const SP_JTAG_MODEL_ROW* SP_JtagFindModel(const std::string& sName);

/*********************************************************************
 * One TAP and the chain
 */
class SP_JTAG_TAP {
 public:
  SP_JTAG_TAP(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP& Conf);
  /* The level this TAP drives on its TDO now. */
  int Tdo() const;
  /* One rising edge with TMS and TDI: captures, shifts, moves; the TDO
   * level of before the edge. */
  int Clock(int TMS, int TDI);
  SP_TAP_STATE State() const { return m_State; }
  uint64_t Instruction() const { return m_Instr; }
  /* TRST: straight to Test-Logic-Reset, whatever TMS did. */
  void ForceReset();
  void Persist() {
    if (m_pModel) {
      m_pModel->Persist();
    }
  }

 private:
  enum DR_KIND { DR_BYPASS, DR_IDCODE, DR_SCRATCH, DR_MODEL };
  void _EnterReset();
  void _SelectDR();      /* the data register of m_Instr */
  void _CaptureDR();
  void _UpdateDR();
  const SP_TARGET_CONF::TAP* m_pConf;  /* lives with the configuration */
  std::unique_ptr<SP_JTAG_MODEL> m_pModel;
  SP_TAP_STATE m_State = SP_TAP_RESET;
  uint64_t m_IRMask;                /* irlen ones */
  uint64_t m_Instr = 0;             /* current instruction */
  uint64_t m_IRShift = 0;           /* the IR shift stage */
  DR_KIND  m_DR = DR_BYPASS;
  uint32_t m_DRLen = 1;             /* bits of the selected data register */
  std::vector<uint8_t> m_Ring;      /* its shift stage, one bit per byte, as a ring */
  size_t   m_Head = 0;              /* ring index of the bit nearest TDO */
  std::vector<uint8_t> m_Scratch;   /* the scratch register's last update, one bit per byte */
};

struct SP_JTAG_CHAIN {
  std::vector<SP_JTAG_TAP> Taps;    /* index 0 nearest TDO */
  std::vector<uint8_t> Detached;    /* by TAP: 1 = left the chain (TDI passes by it) until TRST */
  /* One clock of the whole chain: the TDO level of before the edge. */
  int Clock(int TMS, int TDI);
  /* The level on the chain's TDO now. */
  int Tdo() const { return Taps.empty() ? 1 : Taps[0].Tdo(); }
};

/* The chain of a target, built from its configuration on first use (every
 * TAP in Test-Logic-Reset, as after power-up). */
SP_JTAG_CHAIN& SP_JtagChainOf(SP_TARGET* pTarget);
/* A device takes TAP Index out of the chain from the next clock on. */
void SP_JtagDetach(SP_TARGET* pTarget, size_t Index);

/* The model factories of SP_JtagStr91x.cpp. */
std::unique_ptr<SP_JTAG_MODEL> SP_CreateStr91xFlash(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP& Conf);
std::unique_ptr<SP_JTAG_MODEL> SP_CreateStr91xBScan(SP_TARGET* pTarget, const SP_TARGET_CONF::TAP& Conf);

/* TDO bits of the JTAG_StoreRaw calls since the last sync, packed bit 0 of
 * byte 0 first; positions count from the last sync. */
struct SP_JTAG_LOG {
  std::vector<uint8_t> Tdo;
  uint32_t NumBits = 0;
};
/* Most bits kept between two syncs; JTAG_StoreRaw refuses more. */
constexpr uint32_t SP_JTAG_LOG_MAX_BITS = 1u << 26;

#endif
