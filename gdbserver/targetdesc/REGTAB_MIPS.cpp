/* REGTAB_MIPS: the register set of the 32-bit MIPS cores (family 17) in
 * GDB's three MIPS features. The integer and coprocessor-0 registers are
 * probe registers (lo before hi although its number is higher); the
 * floating-point registers are declared but not read from the core:
 * REG_AccessFx32Zero reads 0 and drops writes. The "g" packet carries
 * r0-r31, lo, hi and pc. */
#include "REGTAB_Internal.h"

namespace {

constexpr uint32_t kNumGRegs = 35;

void _Add(REGTAB* pTab, XML_DOC* pDoc, XML_ELEMENT* pF, REGTAB_ACCESS_FUNC* pfAccess, uint32_t Probe, uint32_t Flags,
          const char* sName, const char* sType, const char* sGroup) {
  REGTAB_AddReg(pTab, pDoc, pF, pfAccess, Probe, REGTAB_NO_RTOS_REG, Flags, sName, "32", sType, nullptr, sGroup);
}

}  // namespace

int REGTAB_BuildMIPS(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  XML_DOC* pDoc = REGTAB_NewDocument("mips");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.mips.cpu");
  REGTAB_AddNumbered(pTable, pDoc, pF, nullptr, "r", 0, 32, 0, 1, "32", nullptr, nullptr);
  _Add(pTable, pDoc, pF, nullptr, 58, 0, "lo", nullptr, nullptr);
  _Add(pTable, pDoc, pF, nullptr, 57, 0, "hi", nullptr, nullptr);
  _Add(pTable, pDoc, pF, nullptr, 54, REGTAB_FLAG_PC, "pc", "code_ptr", nullptr);
  pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.mips.cp0");
  _Add(pTable, pDoc, pF, nullptr, 36, 0, "status", nullptr, nullptr);
  _Add(pTable, pDoc, pF, nullptr, 33, 0, "badvaddr", nullptr, nullptr);
  _Add(pTable, pDoc, pF, nullptr, 40, 0, "cause", nullptr, nullptr);
  pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.mips.fpu");
  REGTAB_AddNumbered(pTable, pDoc, pF, REG_AccessFx32Zero, "f", 0, 32, 0, 0, "32", "ieee_single", "float");
  _Add(pTable, pDoc, pF, REG_AccessFx32Zero, 0, 0, "fcsr", "uint32", "float");
  _Add(pTable, pDoc, pF, REG_AccessFx32Zero, 0, 0, "fir", "uint32", "float");
  REGTAB_FinishDocument(pTable, pDoc, kNumGRegs);
  return 0;
}
