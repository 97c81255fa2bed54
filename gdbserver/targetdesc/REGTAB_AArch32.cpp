/* REGTAB_AArch32: the register set of an ARMv8-A/R core in AArch32 state:
 * GDB's core registers, the floating-point registers as views on the
 * probe's 128-bit V registers, the banked mode registers, the CP15
 * registers of the generated table and, on the Cortex-R52, its MPU
 * registers. The RTOS plug-in can address none of them. */
#include "REGTAB_Internal.h"

namespace {

const uint32_t NO = REGTAB_NO_RTOS_REG;
const uint32_t kCortexR52 = 0x1404FFFFu;

const REGTAB_MODE_REG _aMode[] = {
    {"r8_usr", 124, nullptr},  {"r9_usr", 125, nullptr},  {"r10_usr", 126, nullptr}, {"r11_usr", 127, nullptr},
    {"r12_usr", 128, nullptr}, {"r13_usr", 129, "sp_usr"}, {"r14_usr", 130, "lr_usr"}, {"r8_fiq", 140, nullptr},
    {"r9_fiq", 141, nullptr},  {"r10_fiq", 142, nullptr}, {"r11_fiq", 143, nullptr}, {"r12_fiq", 144, nullptr},
    {"r13_fiq", 145, "sp_fiq"}, {"r14_fiq", 146, "lr_fiq"}, {"spsr_fiq", 153, nullptr}, {"r13_irq", 132, "sp_irq"},
    {"r14_irq", 133, "lr_irq"}, {"spsr_irq", 154, nullptr}, {"r13_svc", 134, "sp_svc"}, {"r14_svc", 135, "lr_svc"},
    {"spsr_svc", 151, nullptr}, {"r13_abt", 136, "sp_abt"}, {"r14_abt", 137, "lr_abt"}, {"spsr_abt", 150, nullptr},
    {"r13_und", 138, "sp_und"}, {"r14_und", 139, "lr_und"}, {"spsr_und", 155, nullptr},
};

/* The floating-point control and identification registers. */
struct PLAIN {
  const char* sName;
  uint32_t    ProbeIndex;
};
const PLAIN _aFPCtrl[] = {{"fpscr", 156}, {"fpexc", 200}, {"fpsid", 201},
                          {"mvfr0", 202}, {"mvfr1", 203}, {"mvfr2", 204}};

/* The rows of a CP15 table as registers, probe index = row. */
void _AddCP15(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pF, REGTAB_ACCESS_FUNC* pfAccess,
              const REGTAB_CP15_ROW* paRow, uint32_t NumRows, const char* sGroup) {
  for (uint32_t i = 0; i < NumRows; ++i) {
    bool Is64 = paRow[i].BitSize == 64;
    REGTAB_AddReg(pTable, pDoc, pF, pfAccess, i, NO, 0, paRow[i].sName, Is64 ? "64" : "32",
                  Is64 ? "uint64" : "uint32", nullptr, sGroup);
  }
}

}  // namespace

void REGTAB_AddCortexR52CP15(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot) {
  uint32_t NumRows = 0;
  const REGTAB_CP15_ROW* pa = REGTAB_GetCP15R52(&NumRows);
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "com.kovren.aarch32.core.cp15.cortex-r52");
  _AddCP15(pTable, pDoc, pF, REG_AccessCP15R52, pa, NumRows, "cortex-r52");
}

int REGTAB_BuildAArch32(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;  /* the table's found core decides */
  XML_DOC* pDoc = REGTAB_NewDocument("arm");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  static const uint32_t aCore[17] = {116, 117, 118, 119, 120, 121, 122, 123, 189,
                                     190, 191, 192, 193, 194, 195, 147, 149};
  REGTAB_AddARMCore(pTable, pDoc, pRoot, aCore, false);
  XML_ELEMENT* pFPU = REGTAB_AddFeature(pTable, pDoc, pRoot, "com.kovren.aarch32.core.fpu");
  for (const PLAIN& p : _aFPCtrl) {
    REGTAB_AddReg(pTable, pDoc, pFPU, nullptr, p.ProbeIndex, NO, 0, p.sName, "32", "uint32", nullptr, "fpu");
  }
  REGTAB_AddNumbered(pTable, pDoc, pFPU, REG_AccessVFPSingle, "s", 0, 32, 0, 1, "32", "ieee_single", "fpu");
  REGTAB_AddNumbered(pTable, pDoc, pFPU, REG_AccessVFPDouble, "d", 0, 32, 0, 1, "64", "ieee_double", "fpu");
  XML_ELEMENT* pMode = REGTAB_AddFeature(pTable, pDoc, pRoot, "com.kovren.aarch32.core.mode");
  REGTAB_AddModeRegs(pTable, pDoc, pMode, _aMode, (uint32_t)(sizeof(_aMode) / sizeof(_aMode[0])), true);
  uint32_t NumRows = 0;
  const REGTAB_CP15_ROW* pa = REGTAB_GetCP15Main(&NumRows);
  XML_ELEMENT* pCP15 = REGTAB_AddFeature(pTable, pDoc, pRoot, "com.kovren.aarch32.core.cp15");
  _AddCP15(pTable, pDoc, pCP15, REG_AccessCP15Main, pa, NumRows, "CP15Regs");
  if (pTable->CoreId == kCortexR52) {
    REGTAB_AddCortexR52CP15(pTable, pDoc, pRoot);
  }
  REGTAB_FinishDocument(pTable, pDoc, 17);
  return 0;
}
