/* REGTAB_ARMv8: the ARMv8-A/R cores (family 20). The state the core is in
 * at connect (AArch64 or AArch32, bit nRW of its status register) picks the
 * register set for the whole connection; this file holds the dispatch and
 * the AArch64 set. */
#include "OUT.h"
#include "PRINTF.h"
#include "PROBE.h"
#include "REGTAB_Internal.h"

namespace {

const uint32_t kProbeCPSR = 41;
const uint64_t kNRW = 1u << 4;

/* The fields of the AArch64 status register, in the order of their start bits. */
struct FIELD {
  const char* sName;
  const char* sStart;
  const char* sEnd;
};
const FIELD _aCPSRField[] = {
    {"SP", "0", "0"},       {"EL", "2", "3"},   {"nRW", "4", "4"},  {"F", "6", "6"},     {"I", "7", "7"},
    {"A", "8", "8"},        {"D", "9", "9"},    {"BTYPE", "10", "11"}, {"SSBS", "12", "12"}, {"IL", "20", "20"},
    {"SS", "21", "21"},     {"PAN", "22", "22"}, {"UAO", "23", "23"}, {"DIT", "24", "24"}, {"TCO", "25", "25"},
    {"V", "28", "28"},      {"C", "29", "29"},  {"Z", "30", "30"},  {"N", "31", "31"},
};

}  // namespace

int REGTAB_BuildARMv8(REGTAB* pTable, uint32_t CoreId) {
  if (VEZOREVI_IsHalted() != 1) {
    OUT_Printf("Halting core for AArch64/AArch32 detection.\n");
    if (VEZOREVI_Halt() != 0) {
      OUT_Error("Failed to halt core.\n");
      return -1;
    }
  }
  const uint32_t aIndex[1] = {kProbeCPSR};
  uint64_t CPSR = 0;
  uint32_t AArch32 = 0;
  if (ZELVO_ReadRegs_64(aIndex, &CPSR, nullptr, 1) < 0) {
    /* No state to go by: the AArch64 set is the one a debugger of an
     * ARMv8 core expects first. */
    OUT_Warning("Could not read the status register for the AArch64/AArch32 detection. "
                "Using the AArch64 register set.\n");
  } else {
    AArch32 = (CPSR & kNRW) != 0 ? 1 : 0;
  }
  pTable->AArch32State = AArch32;
  const char* sState = AArch32 ? "AArch32" : "AArch64";
  OUT_Printf("Detected %s: Using %s register set for this session.\n", sState, sState);
  return AArch32 ? REGTAB_BuildAArch32(pTable, CoreId) : REGTAB_BuildAArch64(pTable, CoreId);
}

int REGTAB_BuildAArch64(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  /* GDB takes an AArch64 description only under its own architecture name. */
  XML_DOC* pDoc = REGTAB_NewDocument("aarch64");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.aarch64.core");
  REGTAB_AddNumbered(pTable, pDoc, pF, nullptr, "x", 0, 31, 0, 1, "64", nullptr, nullptr);
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 32, REGTAB_NO_RTOS_REG, 0, "sp", "64", "data_ptr", nullptr, nullptr);
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 33, REGTAB_NO_RTOS_REG, REGTAB_FLAG_PC, "pc", "64", "code_ptr", nullptr,
                nullptr);
  XML_ELEMENT* pFlags = REGTAB_AddFlags(pTable, pDoc, pF, "cpsr_flags", "4");
  for (const FIELD& f : _aCPSRField) {
    REGTAB_AddField(pTable, pDoc, pFlags, f.sName, f.sStart, f.sEnd);
  }
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, kProbeCPSR, REGTAB_NO_RTOS_REG, REGTAB_FLAG_STATUS, "cpsr", "32",
                "cpsr_flags", nullptr, nullptr);
  XML_ELEMENT* pFPU = REGTAB_AddFeature(pTable, pDoc, pRoot, "com.kovren.aarch64.fpu");
  REGTAB_AddNumbered(pTable, pDoc, pFPU, REG_Access128, "v", 0, 32, 51, 2, "128", "uint128", "fpu");
  REGTAB_AddReg(pTable, pDoc, pFPU, nullptr, 50, REGTAB_NO_RTOS_REG, 0, "fpsr", "32", "uint32", nullptr, "fpu");
  REGTAB_AddReg(pTable, pDoc, pFPU, nullptr, 49, REGTAB_NO_RTOS_REG, 0, "fpcr", "32", "uint32", nullptr, "fpu");
  REGTAB_FinishDocument(pTable, pDoc, 33);
  return 0;
}
