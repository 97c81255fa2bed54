/* FLASH_Cores: what the flash engine knows per core: the family that
 * selects RAM code, register lists and run rules, and the probe-library
 * registers preserved around RAM code. Both are constant tables. */
#include "FLASH.h"

namespace {

// Family 0 must stay unused in the rows, because FLASH_GetCoreFamily returns 0 for a core type it
// does not find.
struct FAMILY_ROW {
  uint8_t CoreType;
  uint8_t Family;
};

// Several core types may share a family: 1, 3, 6 and 14 all map to 1. The types here and in
// _aPreserve differ: 11 and 16 have a family but no register list, 7 and 9 a list but no family.
const FAMILY_ROW _aFamily[] = {
    {1, 1}, {3, 1}, {6, 1}, {14, 1}, {8, 6}, {15, 6}, {11, 8}, {12, 5}, {13, 3},
    {16, 4}, {17, 7}, {19, 9}, {20, 11}, {21, 10},
};

/* Register lists, in the order they are read and written back. */
const uint32_t _aRegsCortexM[] = {16, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 18,
                                  /* Cortex-M33 (0x0E0200FF) only: */
                                  66, 67, 68, 69, 70, 71, 72, 73, 74, 75};
// Number of leading entries of _aRegsCortexM that all its cores share. It must equal the position
// where the Cortex-M33 block starts, so a new common register goes before that block and raises
// this count.
const uint32_t kNumRegsCortexM = 19;
const uint32_t _aRegsArm[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 9, 8, 30, 28, 36, 34};
const uint32_t _aRegsRX[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
const uint32_t _aRegsMIPS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                               21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 34, 36, 40, 41, 54, 55, 57, 58};
const uint32_t _aRegsRISCV[] = {4096, 4097, 4098, 4099, 4100, 4101, 4102, 4103, 4104, 4105, 4106, 4107,
                                4108, 4109, 4110, 4111, 4112, 4113, 4114, 4115, 4116, 4117, 4118, 4119,
                                4120, 4121, 4122, 4123, 4124, 4125, 4126, 4127, 4224, 768};
const uint32_t _aRegsA64[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                              16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                              33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
const uint32_t _aRegsBT[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 46, 47};

// Takes the array by reference, so the length comes from its type at compile time; a plain pointer
// such as paRegs does not compile here.
template <size_t N>
constexpr uint32_t _Count(const uint32_t (&)[N]) {
  return (uint32_t)N;
}

struct PRESERVE_ROW {
  uint8_t         CoreType;
  const uint32_t* paRegs;
  uint32_t        NumRegs;
};

// The Cortex-M rows carry the short count of 19 on purpose. FLASH_GetPreserveRegList raises it for
// the one core that has the extra registers.
const PRESERVE_ROW _aPreserve[] = {
    {1, _aRegsCortexM, kNumRegsCortexM},  {3, _aRegsCortexM, kNumRegsCortexM},
    {6, _aRegsCortexM, kNumRegsCortexM},  {14, _aRegsCortexM, kNumRegsCortexM},
    {7, _aRegsArm, _Count(_aRegsArm)},    {8, _aRegsArm, _Count(_aRegsArm)},
    {9, _aRegsArm, _Count(_aRegsArm)},    {12, _aRegsArm, _Count(_aRegsArm)},
    {15, _aRegsArm, _Count(_aRegsArm)},   {13, _aRegsRX, _Count(_aRegsRX)},
    {17, _aRegsMIPS, _Count(_aRegsMIPS)}, {19, _aRegsRISCV, _Count(_aRegsRISCV)},
    {20, _aRegsA64, _Count(_aRegsA64)},   {21, _aRegsBT, _Count(_aRegsBT)},
};

// Compared with the whole core ID, not just its top byte. Its top byte 0x0E is core type 14, so
// the lookup reaches that row first.
const uint32_t kCoreIdWithSecureRegs = 0x0E0200FFu;

}  // namespace

// Expects the core type alone, not a full core ID: 14 gives family 1, while 0x0E0200FF matches no
// row and gives 0.
uint32_t FLASH_GetCoreFamily(uint32_t CoreType) {
  for (const FAMILY_ROW& r : _aFamily) {
    if (r.CoreType == CoreType) {
      return r.Family;
    }
  }
  return 0;
}

// The core type is the top byte of the ID. The list handed out is the constant table itself, so
// the caller must not free it. Either output pointer may be null.
int FLASH_GetPreserveRegList(uint32_t CoreId, const uint32_t** ppaList, uint32_t* pNumRegs) {
  uint32_t CoreType = CoreId >> 24;
  for (const PRESERVE_ROW& r : _aPreserve) {
    if (r.CoreType != CoreType) {
      continue;
    }
    uint32_t n = r.NumRegs;
    // All four Cortex-M rows share one array, and only this exact ID gets its full length, 29
    // registers instead of 19. Another core of type 14 keeps 19.
    if (r.paRegs == _aRegsCortexM && CoreId == kCoreIdWithSecureRegs) {
      n = _Count(_aRegsCortexM);
    }
    if (ppaList != nullptr) {
      *ppaList = r.paRegs;
    }
    if (pNumRegs != nullptr) {
      *pNumRegs = n;
    }
    return 0;
  }
  // An unknown core clears both outputs besides returning -1, so no stale list or count is left
  // with the caller.
  if (ppaList != nullptr) {
    *ppaList = nullptr;
  }
  if (pNumRegs != nullptr) {
    *pNumRegs = 0;
  }
  return -1;
}
