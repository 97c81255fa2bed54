/* REGTAB_ARM: the register sets of the 32-bit ARM cores that are neither
 * Cortex-M nor ARMv8: classic ARM7/9/10/11 in GDB's legacy layout (FPA
 * placeholders at 16-24 so that cpsr is 25) and Cortex-A/R with sixteen
 * VFP double registers. Both describe the banked registers of the
 * processor modes in a feature of their own; the probe numbers them alike. */
#include <cstddef>

#include "PRINTF.h"
#include "REGTAB_Internal.h"

namespace {

/* r8-r14 of user and FIQ mode and the FIQ SPSR, common to both sets. */
const REGTAB_MODE_REG _aUsrFiq[] = {
    {"r8_usr", 10, nullptr},  {"r9_usr", 11, nullptr},  {"r10_usr", 12, nullptr}, {"r11_usr", 13, nullptr},
    {"r12_usr", 14, nullptr}, {"r13_usr", 15, "sp_usr"}, {"r14_usr", 16, "lr_usr"}, {"r8_fiq", 18, nullptr},
    {"r9_fiq", 19, nullptr},  {"r10_fiq", 20, nullptr}, {"r11_fiq", 21, nullptr}, {"r12_fiq", 22, nullptr},
    {"r13_fiq", 23, "sp_fiq"}, {"r14_fiq", 24, "lr_fiq"}, {"spsr_fiq", 17, nullptr},
};
/* r13, r14 and SPSR of each further mode. */
const REGTAB_MODE_REG _aSvc[] = {{"r13_svc", 26, "sp_svc"}, {"r14_svc", 27, "lr_svc"}, {"spsr_svc", 25, nullptr}};
const REGTAB_MODE_REG _aAbt[] = {{"r13_abt", 29, "sp_abt"}, {"r14_abt", 30, "lr_abt"}, {"spsr_abt", 28, nullptr}};
const REGTAB_MODE_REG _aIrq[] = {{"r13_irq", 32, "sp_irq"}, {"r14_irq", 33, "lr_irq"}, {"spsr_irq", 31, nullptr}};
const REGTAB_MODE_REG _aUnd[] = {{"r13_und", 35, "sp_und"}, {"r14_und", 36, "lr_und"}, {"spsr_und", 34, nullptr}};

/* r0-r12, sp, lr and pc at the probe indexes aProbe[0..15]; with RTOS the
 * RTOS numbers 0-15. */
template <size_t N>
void _AddUpToPC(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pF, const uint32_t (&aProbe)[N], bool RTOS) {
  static_assert(N >= 16, "r0 to pc");
  auto Rtos = [RTOS](uint32_t n) { return RTOS ? n : REGTAB_NO_RTOS_REG; };
  char acName[32];
  for (uint32_t n = 0; n <= 12; ++n) {
    PRINTF_Snprintf(acName, sizeof(acName), "r%u", n);
    REGTAB_AddReg(pTable, pDoc, pF, nullptr, aProbe[n], Rtos(n), 0, acName, "32", "uint32", nullptr, nullptr);
  }
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, aProbe[13], Rtos(13), 0, "sp", "32", "data_ptr", nullptr, nullptr);
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, aProbe[14], Rtos(14), 0, "lr", "32", nullptr, nullptr, nullptr);
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, aProbe[15], Rtos(15), REGTAB_FLAG_PC, "pc", "32", "code_ptr", nullptr,
                nullptr);
}

template <size_t N>
void _AddBanked(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pF, const REGTAB_MODE_REG (&a)[N], bool Aliases) {
  REGTAB_AddModeRegs(pTable, pDoc, pF, a, (uint32_t)N, Aliases);
}

}  // namespace

int REGTAB_BuildARMClassic(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  static const uint32_t aCore[16] = {0, 1, 2, 3, 4, 5, 6, 7, 72, 73, 74, 75, 76, 77, 78, 9};
  static const char* const asFx[] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"};
  const uint32_t NO = REGTAB_NO_RTOS_REG;
  XML_DOC* pDoc = REGTAB_NewDocument("arm");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.core");
  _AddUpToPC(pTable, pDoc, pF, aCore, false);
  /* GDB knows 96-bit registers only by its FPA type; without it GDB warns
   * and takes them for 4-byte registers. */
  for (const char* s : asFx) {
    REGTAB_AddReg(pTable, pDoc, pF, REG_AccessFxZero, 0, NO, 0, s, "96", "arm_fpa_ext", nullptr, nullptr);
  }
  REGTAB_AddReg(pTable, pDoc, pF, REG_AccessFPSZero, 0, NO, 0, "fps", "32", nullptr, nullptr, nullptr);
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 8, NO, REGTAB_FLAG_STATUS, "cpsr", "32", nullptr, "25", nullptr);
  XML_ELEMENT* pMode = REGTAB_AddFeature(pTable, pDoc, pRoot, "com.kovren.arm.core.mode");
  _AddBanked(pTable, pDoc, pMode, _aUsrFiq, true);
  _AddBanked(pTable, pDoc, pMode, _aSvc, true);
  _AddBanked(pTable, pDoc, pMode, _aAbt, true);
  _AddBanked(pTable, pDoc, pMode, _aIrq, true);
  _AddBanked(pTable, pDoc, pMode, _aUnd, true);
  REGTAB_FinishDocument(pTable, pDoc, 16);
  return 0;
}

void REGTAB_AddARMCore(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot, const uint32_t (&aProbe)[17], bool RTOS) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.core");
  _AddUpToPC(pTable, pDoc, pF, aProbe, RTOS);
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, aProbe[16], RTOS ? 16 : REGTAB_NO_RTOS_REG, REGTAB_FLAG_STATUS, "cpsr", "32",
                nullptr, "25", nullptr);
}

int REGTAB_BuildCortexAR(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  static const uint32_t aCore[17] = {0, 1, 2, 3, 4, 5, 6, 7, 74, 75, 76, 77, 78, 79, 80, 9, 8};
  XML_DOC* pDoc = REGTAB_NewDocument("arm");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  REGTAB_AddARMCore(pTable, pDoc, pRoot, aCore, true);
  XML_ELEMENT* pVFP = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.vfp");
  REGTAB_AddReg(pTable, pDoc, pVFP, nullptr, 38, REGTAB_NO_RTOS_REG, 0, "fpscr", "32", "uint32", nullptr, "float");
  REGTAB_AddNumbered(pTable, pDoc, pVFP, REG_AccessDx, "d", 0, 16, 40, 2, "64", "ieee_double", "float");
  XML_ELEMENT* pMode = REGTAB_AddFeature(pTable, pDoc, pRoot, "kovren.core.mode");
  _AddBanked(pTable, pDoc, pMode, _aUsrFiq, false);
  _AddBanked(pTable, pDoc, pMode, _aIrq, false);
  _AddBanked(pTable, pDoc, pMode, _aSvc, false);
  _AddBanked(pTable, pDoc, pMode, _aAbt, false);
  _AddBanked(pTable, pDoc, pMode, _aUnd, false);
  REGTAB_FinishDocument(pTable, pDoc, 17);
  return 0;
}
