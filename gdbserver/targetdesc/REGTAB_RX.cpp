/* REGTAB_RX: the register set of the Renesas RX cores (family 13): one
 * feature of our own naming with 26 registers, GDB numbers 0-25 in the
 * table's order; several of them stand in another order than their probe
 * numbers. The 64-bit accumulator ACC is two probe registers (26 upper,
 * 27 lower) joined by REG_AccessACC. The "g" packet carries all 26. */
#include "REGTAB_Internal.h"

namespace {

struct ROW {
  const char* sName;
  uint32_t    Probe;
  uint32_t    Flags;
};

const ROW _aRow[] = {
    {"R0", 0, 0},     {"R1", 1, 0},     {"R2", 2, 0},     {"R3", 3, 0},     {"R4", 4, 0},
    {"R5", 5, 0},     {"R6", 6, 0},     {"R7", 7, 0},     {"R8", 8, 0},     {"R9", 9, 0},
    {"R10", 10, 0},   {"R11", 11, 0},   {"R12", 12, 0},   {"R13", 13, 0},   {"R14", 14, 0},
    {"R15", 15, 0},   {"USP", 17, 0},   {"ISP", 16, 0},   {"PSW", 20, REGTAB_FLAG_STATUS},
    {"PC", 19, REGTAB_FLAG_PC},         {"INTB", 18, 0},  {"BPSW", 22, 0},  {"BPC", 21, 0},
    {"FINTV", 23, 0}, {"FPSW", 24, 0},
};

constexpr uint32_t kNumGRegs = 26;

}  // namespace

int REGTAB_BuildRX(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  XML_DOC* pDoc = REGTAB_NewDocument(nullptr);
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, XML_GetRootElement(pDoc), "com.kovren.renesas-rx.cpu");
  for (const ROW& r : _aRow) {
    REGTAB_AddReg(pTable, pDoc, pF, nullptr, r.Probe, REGTAB_NO_RTOS_REG, r.Flags, r.sName, "32", nullptr, nullptr,
                  nullptr);
  }
  REGTAB_AddReg(pTable, pDoc, pF, REG_AccessACC, 26, REGTAB_NO_RTOS_REG, 0, "ACC", "64", nullptr, nullptr, nullptr);
  REGTAB_FinishDocument(pTable, pDoc, kNumGRegs);
  return 0;
}
