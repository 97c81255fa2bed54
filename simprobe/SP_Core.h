/*
 * SP_Core: the core model behind the memory bus. The core advances only
 * inside API calls: while it runs, each call first lets it execute a
 * quantum (Advance), then serves the call, so host accesses never overlap
 * target execution and runs are reproducible. A virtual clock counts
 * executed instructions.
 *
 *   std::unique_ptr<SP_CORE> p = SP_CreateVirtualCore(&Bus, Conf);
 *   p->Reset();  p->Go();  p->Advance(1000);  p->Halt();
 *
 * SP_CreateVirtualCore gives a core that executes nothing: registers are
 * storage, run state and halt reasons are kept. For the Cortex-M families
 * (1, 3, 6, 14) its registers follow the Cortex-M numbering and Reset reads
 * the vector table; for every other family it is the plain core: 64-bit
 * registers by number with the reset values of ResetRegs. SP_CreateCortexMCore gives
 * a core that executes Thumb code from the bus's arrays (the arrays are
 * shared with the host, so memory calls between quanta see what the code
 * did). Breakpoints and watchpoints are asked of the core by handle; a core
 * that cannot halt on them refuses (SP_ERR_GENERAL).
 */
#ifndef SP_CORE_H
#define SP_CORE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SP_Bus.h"

/* Cortex-M probe register numbers that the model treats specially. */
enum {
  SP_REG_R0 = 0, SP_REG_SP = 13, SP_REG_LR = 14, SP_REG_PC = 15, SP_REG_XPSR = 16,
  SP_REG_MSP = 17, SP_REG_PSP = 18, SP_REG_RAZ = 19, SP_REG_CFBP = 20,
  SP_REG_APSR = 21, SP_REG_EPSR = 22, SP_REG_IPSR = 23, SP_REG_PRIMASK = 24,
  SP_REG_BASEPRI = 25, SP_REG_FAULTMASK = 26, SP_REG_CONTROL = 27, SP_REG_BASEPRI_MAX = 28,
  SP_REG_IAPSR = 29, SP_REG_EAPSR = 30, SP_REG_IEPSR = 31, SP_REG_FPSCR = 32,
  SP_REG_S0 = 33, SP_REG_S31 = 64,  /* single-precision registers; D<n> = S<2n> low, S<2n+1> high */
  SP_REG_MSPLIM_S = 70, SP_REG_PSPLIM_S = 71,
  SP_REG_MSPLIM = 86, SP_REG_PSPLIM = 87, SP_REG_BASEPRI_ALT = 88, SP_REG_FAULTMASK_ALT = 89,
  SP_REG_CONTROL_ALT = 90,
  SP_REG_NUM = 128                 /* storage for indexes 0..127 */
};

/* A data watchpoint: halts after a matching access. Bits set in a mask are
 * "don't care". Access bits: 0 = write, 1-2 = size (0 byte, 1 half, 2 word),
 * 3 = data access. */
struct SP_WATCH {
  int32_t  Handle;
  uint32_t Addr, AddrMask;
  uint32_t Data, DataMask;
  uint8_t  Access, AccessMask;
};

/* The most recent executed instruction addresses, a ring of 1024. */
struct SP_INST_RING {
  static constexpr uint32_t kSize = 1024;
  uint32_t aAddr[kSize] = {};
  uint32_t Next = 0;   /* slot of the next address */
  uint32_t Count = 0;  /* addresses held, at most kSize */
  std::map<uint32_t, uint64_t> Hits;  /* executions per address since Clear (STRACE_GetInstStats) */
  void Push(uint32_t Addr) {
    ++Hits[Addr];
    aAddr[Next] = Addr;
    Next = (Next + 1) % kSize;
    Count = Count < kSize ? Count + 1 : kSize;
  }
  void PopNewest() {
    if (Count > 0) {
      auto it = Hits.find(Newest(0));
      if (it != Hits.end() && --it->second == 0) {
        Hits.erase(it);
      }
      Next = (Next + kSize - 1) % kSize;
      --Count;
    }
  }
  uint32_t Newest(uint32_t i) const { return aAddr[(Next + kSize - 1 - i) % kSize]; }  /* i < Count */
  void Clear() {
    Next = Count = 0;
    Hits.clear();
  }
};

/* A scripted halt of the plain virtual core: at a resume the bytes are
 * written, the registers set, and the core halts at PC (code breakpoint
 * reason, no unit). */
struct SP_HALT_EVENT {
  uint64_t PC = 0;
  std::map<uint32_t, uint64_t> Regs;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> Mem;
};

struct SP_CORE_CONF {
  uint32_t CoreId;        /* e.g. 0x0E0100FF */
  uint32_t CPUHz;         /* virtual clock rate */
  uint32_t Family = 14;   /* core family; the virtual core of a non-Cortex-M family is the plain one */
  uint32_t VectorTable;   /* where Reset reads SP and PC (Cortex-M) */
  bool     FPU;
  std::map<uint32_t, uint64_t> ResetRegs;  /* plain core: register values at reset ("regs") */
  std::vector<SP_HALT_EVENT> HaltScript;   /* plain core: a halt per resume ("halt_script") */
  /* Target byte order of the vector table (null: little endian). */
  bool   (*pfIsBigEndian)(const void* pUser) = nullptr;
  const void* pUser = nullptr;
};

class SP_CORE {
 public:
  virtual ~SP_CORE() = default;
  /* Reset and halt at the reset vector; 0 or SP_ERR_GENERAL (vector table unreadable). */
  virtual int  Reset() = 0;
  virtual void Go() = 0;                           /* resume from PC */
  virtual int  Halt() = 0;                         /* 0; halt reason "halt request" */
  virtual int  Step() = 0;                         /* one instruction; 0 or SP_ERR_GENERAL */
  virtual bool IsHalted() const = 0;
  /* Runs up to NumInsts instructions while running (the quantum of one call). */
  virtual void Advance(uint64_t NumInsts) = 0;
  virtual uint64_t ReadReg(uint32_t Index) = 0;    /* unknown registers read 0 */
  virtual int  WriteReg(uint32_t Index, uint64_t Value) = 0;  /* 0, or SP_ERR_GENERAL: the model refuses */
  virtual uint64_t InstCount() const = 0;          /* virtual clock: instructions executed */
  virtual uint32_t HaltReason() const = 0;         /* ZELVO_HALT_REASON_* of the last halt */
  virtual int32_t  HaltIndex() const = 0;          /* breakpoint handle / unit, -1 = none */
  virtual const SP_CORE_CONF& Conf() const = 0;
  /* Code breakpoint: the core halts before executing Addr (0, or SP_ERR_GENERAL). */
  virtual int  AddCodeBP(int32_t Handle, uint32_t Addr) { (void)Handle; (void)Addr; return SP_ERR_GENERAL; }
  virtual void RemoveCodeBP(int32_t Handle) { (void)Handle; }
  virtual int  AddWatch(const SP_WATCH& W) { (void)W; return SP_ERR_GENERAL; }  /* 0, or SP_ERR_GENERAL */
  virtual void RemoveWatch(int32_t Handle) { (void)Handle; }
  virtual bool Executes() const { return false; }  /* runs target code */
  /* Every executed instruction's address into the ring (null: off); the
   * core then runs each instruction with its hook. SP_ERR_GENERAL when the
   * core executes nothing. */
  virtual int  SetInstTrace(SP_INST_RING* pRing) { (void)pRing; return SP_ERR_GENERAL; }
};

/* The probe's Cortex-M register numbering over a core's own register file.
 * Aliases, RAZ, CFBP and the partial XPSR views (APSR, EPSR, IPSR and their
 * combinations) are derived here from the plain registers, so every
 * Cortex-M core model numbers its registers alike; a core supplies only the
 * registers it holds. */
class SP_CORTEXM_REGS : public SP_CORE {
 public:
  uint64_t ReadReg(uint32_t Index) final;
  int WriteReg(uint32_t Index, uint64_t Value) final;  /* always 0 */

 protected:
  /* A register with its own storage (not an alias or view); unknown ones read 0. */
  virtual uint64_t _ReadPlain(uint32_t Index) = 0;
  virtual void _WritePlain(uint32_t Index, uint64_t Value) = 0;
};

bool SP_IsCortexMFamily(uint32_t Family);
std::unique_ptr<SP_CORE> SP_CreateVirtualCore(SP_BUS* pBus, const SP_CORE_CONF& Conf);
/* An emulated Cortex-M core over the bus (which must outlive it); null with
 * *psError set when the emulator cannot be set up. */
std::unique_ptr<SP_CORE> SP_CreateCortexMCore(SP_BUS* pBus, const SP_CORE_CONF& Conf, std::string* psError);

#endif
