/* TOVAN_Core: the core table, looked up by the core family (the top byte of
 * the device's core id): the traps a family has and its register numbers
 * in the probe library's numbering (-1 none). */
#include "TOVAN_Internal.h"

namespace {

struct CORE_ROW {
  uint32_t Family;
  uint8_t  SVC, BKPT, RISCV;
  TOVAN_CORE_INFO Regs;  /* PC, R0, R1, return address, SP */
};

const CORE_ROW _aCore[] = {
    {1, 0, 1, 0, {15, 0, 1, -1, 13}},
    {3, 0, 1, 0, {15, 0, 1, -1, 13}},
    {6, 0, 1, 0, {15, 0, 1, -1, 13}},
    {7, 1, 0, 0, {9, 0, 1, 79, 15}},
    {9, 1, 0, 0, {9, 0, 1, 79, 15}},
    {10, 1, 0, 0, {9, 0, 1, 79, 15}},
    {11, 1, 0, 0, {9, 0, 1, 79, 15}},
    {8, 1, 0, 0, {9, 0, 1, 81, 15}},
    {12, 1, 0, 0, {9, 0, 1, 81, 15}},
    {14, 0, 1, 0, {15, 0, 1, -1, 13}},
    {15, 1, 0, 0, {9, 0, 1, 81, 15}},
    {19, 0, 0, 1, {4224, 4106, 4107, -1, 4098}},
    {20, 1, 0, 0, {33, 0, 1, -1, 32}},
};

const CORE_ROW* _Find(uint32_t Family) {
  for (const CORE_ROW& r : _aCore) {
    if (r.Family == Family) {
      return &r;
    }
  }
  return nullptr;
}

/* The row of a family; a family that is not in the table ends the program. */
const CORE_ROW* _Need(uint32_t Family) {
  const CORE_ROW* p = _Find(Family);
  if (p == nullptr) {
    TOVAN_Exit(-1, "Unsupported core");
  }
  return p;
}

}  // namespace

int TOVAN_GetCoreInfo(uint32_t Family, TOVAN_CORE_INFO* pInfo) {
  const CORE_ROW* p = _Need(Family);
  if (p == nullptr) {
    return -1;
  }
  *pInfo = p->Regs;
  return 0;
}

int TOVAN_HasSVCTrap(uint32_t Family) {
  const CORE_ROW* p = _Need(Family);
  return p != nullptr ? p->SVC : 0;
}

int TOVAN_HasBKPTTrap(uint32_t Family) {
  const CORE_ROW* p = _Need(Family);
  return p != nullptr ? p->BKPT : 0;
}

int TOVAN_HasRISCVTrap(uint32_t Family) {
  const CORE_ROW* p = _Need(Family);
  return p != nullptr ? p->RISCV : 0;
}

uint32_t TOVAN_GetCoreFamily(void) { return TOVAN__State.CoreFamily; }
