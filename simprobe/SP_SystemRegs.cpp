/* SP_SystemRegs: the CP15 registers (CP15_ReadEx/WriteEx, by CRn, CRm, op1
 * and op2) and the system registers (ReadSystemReg/WriteSystemReg, by their
 * 64-bit identifier) of the ARM cores that have them. Both are storage
 * keyed by the encoding, starting from the target's "cp15" and
 * "system_regs"; an encoding never written reads 0. A Cortex-M core has
 * neither: the calls fail there. */
#include "SP.h"

namespace {

SP_TARGET* _Target(const char* sFn) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return nullptr;
  }
  if (SP_IsCortexMFamily(pT->pCore->Conf().Family)) {
    SP_ErrorOut("%s: a Cortex-M core has no CP15 or system registers", sFn);
    return nullptr;
  }
  return pT;
}

}  // namespace

int SPI_CP15_ReadEx(uint8_t CRn, uint8_t CRm, uint8_t op1, uint8_t op2, uint32_t* pData) {
  SP_TARGET* pT = _Target("CP15_ReadEx");
  if (pT == nullptr || pData == nullptr) {
    return -1;
  }
  auto it = pT->CP15.find(SP_CP15Key(CRn, CRm, op1, op2));
  *pData = it != pT->CP15.end() ? it->second : 0;
  return 0;
}

int SPI_CP15_WriteEx(uint8_t CRn, uint8_t CRm, uint8_t op1, uint8_t op2, uint32_t Data) {
  SP_TARGET* pT = _Target("CP15_WriteEx");
  if (pT == nullptr) {
    return -1;
  }
  pT->CP15[SP_CP15Key(CRn, CRm, op1, op2)] = Data;
  return 0;
}

int SPI_ReadSystemReg(uint64_t RegId, uint64_t* pData) {
  SP_TARGET* pT = _Target("ReadSystemReg");
  if (pT == nullptr || pData == nullptr) {
    return -1;
  }
  auto it = pT->SystemRegs.find(RegId);
  *pData = it != pT->SystemRegs.end() ? it->second : 0;
  return 0;
}

int SPI_WriteSystemReg(uint64_t RegId, uint64_t Data) {
  SP_TARGET* pT = _Target("WriteSystemReg");
  if (pT == nullptr) {
    return -1;
  }
  pT->SystemRegs[RegId] = Data;
  return 0;
}
