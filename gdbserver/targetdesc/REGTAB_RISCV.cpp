/* REGTAB_RISCV: the register sets of the RISC-V cores (family 19). The
 * core id 0x1300FFFF gives the RV64 set (always with a double-precision
 * FPU); every other id gives the RV32 set, whose FPU is read from misa
 * (bit 3 D, bit 5 F) on the halted core. GDB's cpu, fpu and csr features;
 * probe registers are x0-x31 0x1000-0x101F, f0-f31 0x1020-0x103F, pc 0x1080
 * and the CSRs at their 12-bit addresses. Number 65 stays empty. The "g"
 * packet carries x0-x31 and pc. */
#include "OUT.h"
#include "PROBE.h"
#include "REGTAB_Internal.h"
#include "UTIL.h"

namespace {

// Chooses between the RV32 and RV64 register sets by core id and builds the chosen one.
// REGTAB_BuildRISCV dispatches; the RV32 path first needs a halted core to find out the FPU kind,
// while the RV64 path reads nothing. Both end in _Build, which adds the cpu, fpu and csr features
// in that order from the constant name tables. The order matters because registers without a
// stated number are numbered one after the other.
constexpr uint32_t kCoreIdRV64 = 0x1300FFFFu;
constexpr uint32_t kProbeX0 = 0x1000u;
constexpr uint32_t kProbeF0 = 0x1020u;
constexpr uint32_t kProbePC = 0x1080u;
constexpr uint32_t kProbeMISA = 0x301u;
// The 32 integer registers and pc hold GDB numbers 0 to 32, so the count ends exactly where the
// floating-point registers begin.
constexpr uint32_t kNumGRegs = 33;

enum FPU_KIND { FPU_NONE, FPU_SINGLE, FPU_DOUBLE };

// The position is the register number and is added to kProbeX0, so the order must not change: "fp"
// at position 8 is x8, "t3" at 28 is x28.
const char* const _asXName[32] = {"zero", "ra", "sp", "gp", "tp",  "t0",  "t1", "t2", "fp", "s1", "a0",
                                  "a1",   "a2", "a3", "a4", "a5",  "a6",  "a7", "s2", "s3", "s4", "s5",
                                  "s6",   "s7", "s8", "s9", "s10", "s11", "t3", "t4", "t5", "t6"};

// The return address x1 is a code pointer; sp, gp, tp and fp (2, 3, 4 and 8) are data pointers.
// The type lets GDB show these values as addresses.
const char* _XType(uint32_t n) {
  if (n == 1) {
    return "code_ptr";
  }
  return n == 2 || n == 3 || n == 4 || n == 8 ? "data_ptr" : "int";
}

// Ordered by register number, not by name group: ft0 to ft7 are f0 to f7, but ft8 to ft11 come
// last as f28 to f31. The position is added to kProbeF0.
const char* const _asFName[32] = {"ft0", "ft1", "ft2",  "ft3",  "ft4", "ft5", "ft6", "ft7",
                                  "fs0", "fs1", "fa0",  "fa1",  "fa2", "fa3", "fa4", "fa5",
                                  "fa6", "fa7", "fs2",  "fs3",  "fs4", "fs5", "fs6", "fs7",
                                  "fs8", "fs9", "fs10", "fs11", "ft8", "ft9", "ft10", "ft11"};

/* A run of CSRs: Count names from sName (with "%u" the index from First
 * on, a suffix after it) at consecutive probe registers from Probe;
 * Probe 0x1000 (the zero register) for names without a register. */
struct CSR_RUN {
  // Serves as a format string only when Count is above 1 and then needs exactly one "%u"; a single
  // name is copied as it stands.
  const char* sName;
  uint32_t    Count;
  // Ignored when Count is 1.
  uint32_t    First;
  uint32_t    Probe;
};

// The row order sets the GDB numbers, since no CSR states one. With an FPU feature fcsr holds 68
// and ustatus gets 69; without one ustatus follows pc as 33. Rows with kProbeX0 give GDB a name
// whose accesses go to x0, which is hardwired to zero.
const CSR_RUN _aCSR[] = {
    {"ustatus", 1, 0, 0x000},      {"uie", 1, 0, 0x004},        {"utvec", 1, 0, 0x005},
    {"uscratch", 1, 0, 0x040},     {"uepc", 1, 0, 0x041},       {"ucause", 1, 0, 0x042},
    {"utval", 1, 0, 0x043},        {"uip", 1, 0, 0x044},        {"fflags", 1, 0, 0x001},
    {"frm", 1, 0, 0x002},          {"fcsr", 1, 0, 0x003},       {"cycle", 1, 0, 0xC00},
    {"time", 1, 0, 0xC01},         {"instret", 1, 0, 0xC02},    {"hpmcounter%u", 29, 3, 0xB03},
    {"cycleh", 1, 0, 0xC80},       {"timeh", 1, 0, 0xC81},      {"instreth", 1, 0, 0xC82},
    {"hpmcounter%uh", 29, 3, 0xB83}, {"sstatus", 1, 0, 0x100},  {"sedeleg", 1, 0, 0x102},
    {"sideleg", 1, 0, 0x103},      {"sie", 1, 0, 0x104},        {"stvec", 1, 0, 0x105},
    {"scounteren", 1, 0, 0x106},   {"sscratch", 1, 0, 0x140},   {"sepc", 1, 0, 0x141},
    {"scause", 1, 0, 0x142},       {"stval", 1, 0, 0x143},      {"sip", 1, 0, 0x144},
    {"satp", 1, 0, 0x180},         {"mvendorid", 1, 0, 0xF11},  {"marchid", 1, 0, 0xF12},
    {"mimpid", 1, 0, 0xF13},       {"mhartid", 1, 0, 0xF14},    {"mstatus", 1, 0, 0x300},
    {"misa", 1, 0, 0x301},         {"medeleg", 1, 0, 0x302},    {"mideleg", 1, 0, 0x303},
    {"mie", 1, 0, 0x304},          {"mtvec", 1, 0, 0x305},      {"mcounteren", 1, 0, 0x306},
    {"mscratch", 1, 0, 0x340},     {"mepc", 1, 0, 0x341},       {"mcause", 1, 0, 0x342},
    {"mtval", 1, 0, 0x343},        {"mip", 1, 0, 0x344},        {"pmpcfg%u", 4, 0, 0x3A0},
    {"pmpaddr%u", 16, 0, 0x3B0},   {"mcycle", 1, 0, 0xB00},     {"minstret", 1, 0, 0xB02},
    {"mhpmcounter%u", 29, 3, 0xB03}, {"mcycleh", 1, 0, 0xB80},  {"minstreth", 1, 0, 0xB82},
    {"mhpmcounter%uh", 29, 3, 0xB83}, {"mhpmevent%u", 29, 3, 0x323}, {"tselect", 1, 0, 0x7A0},
    {"tdata1", 1, 0, 0x7A1},       {"tdata2", 1, 0, 0x7A2},     {"tdata3", 1, 0, 0x7A3},
    {"dcsr", 1, 0, 0x7B0},         {"dpc", 1, 0, 0x7B1},        {"dscratch", 1, 0, 0x7B2},
    {"hstatus", 1, 0, kProbeX0},   {"hedeleg", 1, 0, kProbeX0}, {"hideleg", 1, 0, kProbeX0},
    {"hie", 1, 0, kProbeX0},       {"htvec", 1, 0, kProbeX0},   {"hscratch", 1, 0, kProbeX0},
    {"hepc", 1, 0, kProbeX0},      {"hcause", 1, 0, kProbeX0},  {"hbadaddr", 1, 0, kProbeX0},
    {"hip", 1, 0, kProbeX0},       {"mbase", 1, 0, kProbeX0},   {"mbound", 1, 0, kProbeX0},
    {"mibase", 1, 0, kProbeX0},    {"mibound", 1, 0, kProbeX0}, {"mdbase", 1, 0, kProbeX0},
    {"mdbound", 1, 0, kProbeX0},   {"mucounteren", 1, 0, kProbeX0}, {"mscounteren", 1, 0, kProbeX0},
    {"mhcounteren", 1, 0, kProbeX0},
};

void _AddReg(REGTAB* pTab, XML_DOC* pDoc, XML_ELEMENT* pF, uint32_t Probe, uint32_t Flags, const char* sName,
             const char* sBits, const char* sType, const char* sRegNum, const char* sGroup) {
  REGTAB_AddReg(pTab, pDoc, pF, nullptr, Probe, REGTAB_NO_RTOS_REG, Flags, sName, sBits, sType, sRegNum, sGroup);
}

void _AddCPU(REGTAB* pTab, XML_DOC* pDoc, XML_ELEMENT* pRoot, const char* sXLen) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTab, pDoc, pRoot, "org.gnu.gdb.riscv.cpu");
  for (uint32_t n = 0; n < 32; ++n) {
    _AddReg(pTab, pDoc, pF, kProbeX0 + n, 0, _asXName[n], sXLen, _XType(n), nullptr, nullptr);
  }
  // Takes GDB number 32 right after x31, although its probe index does not follow x31's 0x101F.
  _AddReg(pTab, pDoc, pF, kProbePC, REGTAB_FLAG_PC, "pc", sXLen, "code_ptr", nullptr, nullptr);
}

/* The fpu feature: the double form holds the union riscv_double and 64-bit
 * registers, the single form 32-bit ones; RV32 states the numbers of the
 * first register and of the three status registers, RV64 only fflags'. */
void _AddFPU(REGTAB* pTab, XML_DOC* pDoc, XML_ELEMENT* pRoot, FPU_KIND Kind, bool RV64) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTab, pDoc, pRoot, "org.gnu.gdb.riscv.fpu");
  if (Kind == FPU_DOUBLE) {
    // The union has to precede the registers that use it as their type. The feature is still empty
    // here, so it can be added as first child; REGTAB_AddReg then appends the registers behind it.
    XML_ELEMENT* pU = XML_AddChild(pDoc, pF, "union");
    XML_SetAttribute(pDoc, pU, "id", "riscv_double");
    XML_ELEMENT* pField = XML_AddChild(pDoc, pU, "field");
    XML_SetAttribute(pDoc, pField, "name", "float");
    XML_SetAttribute(pDoc, pField, "type", "ieee_single");
    pField = XML_AddSibling(pDoc, pField, "field");
    XML_SetAttribute(pDoc, pField, "name", "double");
    XML_SetAttribute(pDoc, pField, "type", "ieee_double");
  }
  const char* sBits = Kind == FPU_DOUBLE ? "64" : "32";
  const char* sType = Kind == FPU_DOUBLE ? "riscv_double" : "ieee_single";
  for (uint32_t n = 0; n < 32; ++n) {
    // Number 33 is also what the running count would give after pc, so stating it moves nothing.
    // The 32 registers fill 33 to 64.
    _AddReg(pTab, pDoc, pF, kProbeF0 + n, 0, _asFName[n], sBits, sType, n == 0 && !RV64 ? "33" : nullptr, "FPU");
  }
  // The running count stands at 65 here, so 66 has to be stated in both sets. For RV64 the count
  // alone then gives frm 67 and fcsr 68, the numbers that RV32 states.
  _AddReg(pTab, pDoc, pF, 0x001, 0, "fflags", "32", "int", "66", "FPU");
  _AddReg(pTab, pDoc, pF, 0x002, 0, "frm", "32", "int", RV64 ? nullptr : "67", "FPU");
  _AddReg(pTab, pDoc, pF, 0x003, 0, "fcsr", "32", "int", RV64 ? nullptr : "68", "FPU");
}

void _AddCSR(REGTAB* pTab, XML_DOC* pDoc, XML_ELEMENT* pRoot, const char* sXLen) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTab, pDoc, pRoot, "org.gnu.gdb.riscv.csr");
  for (const CSR_RUN& r : _aCSR) {
    for (uint32_t i = 0; i < r.Count; ++i) {
      char acName[24];
      if (r.Count == 1) {
        UTIL_Snprintf(acName, sizeof(acName), "%s", r.sName);
      } else {
        // The table text is the format itself: "mhpmevent%u" with First 3 gives mhpmevent3 for i =
        // 0 and mhpmevent31 for i = 28.
        UTIL_Snprintf(acName, sizeof(acName), r.sName, (unsigned)(r.First + i));
      }
      // Adding i gives consecutive registers, such as pmpcfg3 at 0x3A3. The marker must stay
      // fixed, because kProbeX0 + 1 would already be the register ra.
      uint32_t Probe = r.Probe == kProbeX0 ? kProbeX0 : r.Probe + i;
      // CSRs take the full register width, so fcsr is 64 bits wide here in the RV64 set but 32
      // bits in the fpu feature.
      _AddReg(pTab, pDoc, pF, Probe, 0, acName, sXLen, nullptr, nullptr, "CSR");
    }
  }
}

int _Build(REGTAB* pTab, bool RV64, FPU_KIND Kind) {
  const char* sXLen = RV64 ? "64" : "32";
  XML_DOC* pDoc = REGTAB_NewDocument(RV64 ? "riscv:rv64" : "riscv:rv32");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  _AddCPU(pTab, pDoc, pRoot, sXLen);
  // Without an FPU the whole feature is left out, and the CSR numbers start at 33 instead of 69.
  if (Kind != FPU_NONE) {
    _AddFPU(pTab, pDoc, pRoot, Kind, RV64);
  }
  _AddCSR(pTab, pDoc, pRoot, sXLen);
  REGTAB_FinishDocument(pTab, pDoc, kNumGRegs);
  return 0;
}

}  // namespace

int REGTAB_BuildRV32(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  // Any answer other than 1 leads to a halt request. The core is not resumed here, and a failed
  // halt returns -1 before the table is touched.
  if (VEZOREVI_IsHalted() != 1) {
    OUT_Printf("Halting core for FPU detection.\n");
    if (VEZOREVI_Halt() != 0) {
      OUT_Error("Failed to halt core.\n");
      return -1;
    }
  }
  uint32_t Index = kProbeMISA;
  uint32_t MISA = 0;  /* a read that delivers nothing counts as no FPU */
  ZELVO_ReadRegs(&Index, &MISA, nullptr, 1);
  // D is tested first because a core with D also has F: with both bits set (0x28) the result must
  // be FPU_DOUBLE, and only 0x20 alone gives FPU_SINGLE.
  FPU_KIND Kind = (MISA & (1u << 3)) != 0 ? FPU_DOUBLE : (MISA & (1u << 5)) != 0 ? FPU_SINGLE : FPU_NONE;
  OUT_Printf("Core implements %s FPU\n",
             Kind == FPU_DOUBLE ? "double precision" : Kind == FPU_SINGLE ? "single precision" : "no");
  return _Build(pTable, false, Kind);
}

int REGTAB_BuildRV64(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  // The FPU kind is fixed, so the core need not be halted and this path cannot fail with -1.
  return _Build(pTable, true, FPU_DOUBLE);
}

int REGTAB_BuildRISCV(REGTAB* pTable, uint32_t CoreId) {
  // Only this exact id selects RV64; a new 64-bit core id has to be added here or it gets 32-bit
  // registers.
  if (CoreId == kCoreIdRV64) {
    OUT_Printf("RISC-V RV64 detected. Using RV64 register set for communication with GDB\n");
    return REGTAB_BuildRV64(pTable, CoreId);
  }
  OUT_Printf("RISC-V RV32 detected. Using RV32 register set for communication with GDB\n");
  return REGTAB_BuildRV32(pTable, CoreId);
}
