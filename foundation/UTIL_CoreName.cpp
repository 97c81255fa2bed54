/*
 * Display names of core ids. A core id holds the family in bits 24-31, a
 * model byte in bits 16-23, a variant byte in bits 8-15, the revision in
 * bits 4-7 and the patch level in bits 0-3 (15 = unknown for both). A name
 * is family, model and suffix texts joined, then a blank and the revision
 * part when there is one.
 */
#include "UTIL.h"

#include <stddef.h>

namespace {

// In _aARM9Model the Id is the model byte alone; the other tables hold full 32-bit ids.
struct NAME_BY_ID {
  uint32_t    Id;     // exact core id
  const char* sName;  // its name
};

const NAME_BY_ID _aCortexA[] = {
  {0x080800FF, "Cortex-A7"}, {0x080900FF, "Cortex-A9"}, {0x080A00FF, "Cortex-A12"},
  {0x080B00FF, "Cortex-A15"}, {0x080C00FF, "Cortex-A17"},
};
const NAME_BY_ID _aARM11[] = {
  {0x0B3602FF, "ARM1136J"}, {0x0B3603FF, "ARM1136J-S"}, {0x0B3606FF, "ARM1136JF"}, {0x0B3607FF, "ARM11JF-S"},
  {0x0B36FFFF, "ARM1136"}, {0x0B56FFFF, "ARM1156"}, {0x0B7602FF, "ARM1176J"}, {0x0B7603FF, "ARM1176J-S"},
  {0x0B7606FF, "ARM1176JF"}, {0x0B7607FF, "ARM1176JF-S"}, {0x0B76FFFF, "ARM1176"},
};
const NAME_BY_ID _aCortexM4Like[] = {
  {0x0E0000FF, "Cortex-M4"}, {0x0E0100FF, "Cortex-M7"}, {0x0E0200FF, "Cortex-M33"}, {0x0E0300FF, "Cortex-M55"},
  {0x0E0400FF, "STAR"}, {0x0E0500FF, "Cortex-M85"}, {0x0E0600FF, "Cortex-M52"}, {0x0E0700FF, "STAR-MC3"},
};
const NAME_BY_ID _aCortexA64[] = {
  {0x1401FFFF, "Cortex-A57"}, {0x1402FFFF, "Cortex-A72"}, {0x1403FFFF, "Cortex-A35"}, {0x1404FFFF, "Cortex-R52"},
  {0x1405FFFF, "Cortex-A55"}, {0x1406FFFF, "Cortex-A32"}, {0x1407FFFF, "Cortex-A76"}, {0x1408FFFF, "Cortex-A520"},
};
const NAME_BY_ID _aXtensa[] = {
  {0x16040000, "Xtensa LX"}, {0x16040001, "HiFi 1"}, {0x16040002, "HiFi 3"}, {0x16040003, "HiFi 3z"},
  {0x16040004, "HiFi 4"}, {0x16040005, "HiFi 5"}, {0x16040006, "HiFi 1s"}, {0x16040007, "HiFi 5s"},
  {0x16040008, "Fusion F1"},
};
const NAME_BY_ID _aARM9Model[] = {
  {0x00, "TDMI"}, {0x20, "20T"}, {0x22, "22T"}, {0x26, "26EJ"}, {0x46, "46E"}, {0x66, "66E"}, {0x68, "68E"},
};

// N is deduced from the table, so entries can be added without keeping a count. The comparison
// covers the whole Id with no masking, and the first match wins. sDefault may be null, which the
// caller takes as "no model text".
template <size_t N>
const char* _Lookup(const NAME_BY_ID (&aTable)[N], uint32_t Id, const char* sDefault) {
  for (const NAME_BY_ID& r : aTable) {
    if (r.Id == Id) {
      return r.sName;
    }
  }
  return sDefault;
}

// The parts of a name, joined in this order at the end. A part left empty adds nothing, so the
// record must start zeroed. The sizes include the NUL, and UTIL_CopyString cuts longer texts.
struct CORE_NAME {
  char acFamily[32];
  char acModel[16];
  char acSuffix[16];
  char acRevision[32];
};

// Either half may be absent: r 1 and pl 1 give "r1p1", r 15 and pl 2 give "p2", and 15 for both
// leaves the text empty.
void _SetRevPatch(CORE_NAME* p, uint32_t r, uint32_t pl) {
  char* s = p->acRevision;
  if (r != 15) {
    // The returned pointer is where the patch text continues, so the size passed next shrinks by
    // what is already written.
    s = UTIL_Snprintf(s, (int32_t)sizeof(p->acRevision), "r%u", r);
  }
  if (pl != 15) {
    UTIL_Snprintf(s, (int32_t)(sizeof(p->acRevision) - (size_t)(s - p->acRevision)), "p%u", pl);
  }
}

// Used for the ARM7 and ARM9 families, which show a "-S" variant and "Rev.n" and ignore the patch
// level.
void _SetArmSuffix(CORE_NAME* p, uint32_t v, uint32_t r) {
  if (v == 1) {
    UTIL_CopyString(p->acSuffix, "-S", sizeof(p->acSuffix));
  }
  if (r != 15) {
    UTIL_Snprintf(p->acRevision, (int32_t)sizeof(p->acRevision), "Rev.%u", r);
  }
}

}  // namespace

int UTIL_GetCoreName(uint32_t CoreId, char* sBuffer, uint32_t BufferSize) {
  CORE_NAME N = {};
  // For example 0x03FFFF11 splits into f 3, r 1 and p 1, which gives "Cortex-M3 r1p1".
  uint32_t  f = CoreId >> 24;
  uint32_t  m = (CoreId >> 16) & 0xFF;
  uint32_t  v = (CoreId >> 8) & 0xFF;
  uint32_t  r = (CoreId >> 4) & 0xF;
  uint32_t  p = CoreId & 0xF;
  const char* sFamily = nullptr;
  const char* sModel  = nullptr;

  // Catches UTIL_CORE_ANY and every family above 22, so the switch sees only 0 to 22.
  if (CoreId > 0x16FFFFFFu) {
    return UTIL_CopyString(sBuffer, "Unspecified", BufferSize);
  }
  switch (f) {
  case 0:  sFamily = "None"; break;
  case 1:  sFamily = "Cortex-M1"; _SetRevPatch(&N, r, p); break;
  case 3:  sFamily = "Cortex-M3"; _SetRevPatch(&N, r, p); break;
  case 4:  sFamily = "Simulator"; break;
  case 6:  sFamily = m == 1 ? "Cortex-M23" : "Cortex-M0"; _SetRevPatch(&N, r, p); break;
  // 0x0700014F has m 0, v 1 and r 4 and becomes "ARM7TDMI-S Rev.4". Another model byte leaves just
  // "ARM7" before the suffix.
  case 7:
    sFamily = "ARM7";
    sModel  = m == 0 ? "TDMI" : nullptr;
    _SetArmSuffix(&N, v, r);
    break;
  // Where only sModel is set, it carries the complete name and the family part stays empty. Such
  // names must fit the 15 characters of acModel.
  case 8:  sModel = _Lookup(_aCortexA, CoreId, "Cortex-A8"); break;
  case 9:
    sFamily = "ARM9";
    sModel  = _Lookup(_aARM9Model, m, nullptr);
    _SetArmSuffix(&N, v, r);
    break;
  case 10: sFamily = "ARM10"; break;
  case 11: sFamily = _Lookup(_aARM11, CoreId, "ARM11"); break;
  case 12: sFamily = m == 1 ? "Cortex-R5" : m == 2 ? "Cortex-R8" : m == 3 ? "Cortex-R7" : "Cortex-R4"; break;
  case 13: sFamily = "RX"; break;
  // The default text has 22 characters and would be cut in acModel, so it has to go through
  // sFamily.
  case 14: sFamily = _Lookup(_aCortexM4Like, CoreId, "Unknown Cortex-M4 like"); _SetRevPatch(&N, r, p); break;
  case 15: sFamily = "Cortex-A5"; _SetRevPatch(&N, r, p); break;
  // 0x100 is the lowest bit of v. A v of 0xFF has that bit set too, so it is excluded first and
  // yields "Nexus 1".
  case 16: sFamily = (v != 0xFF && (CoreId & 0x100u) != 0) ? "PowerPC (Nexus 2+)" : "PowerPC (Nexus 1)"; break;
  case 17: sFamily = m == 0 ? "MIPS M4K" : m == 1 ? "MIPS MicroAptiv" : m == 2 ? "MIPS M14K" : "MIPS"; break;
  case 18: sFamily = "8051"; break;
  case 19: sFamily = "RISC-V"; break;
  case 20: sModel = _Lookup(_aCortexA64, CoreId, "Cortex-A53"); break;
  case 21: sModel = "BT5511"; break;
  case 22: sModel = _Lookup(_aXtensa, CoreId, "Unknown type"); break;
  default: sFamily = "Unspecified"; break;  // families 2 and 5
  }
  if (sFamily != nullptr) {
    UTIL_CopyString(N.acFamily, sFamily, sizeof(N.acFamily));
  }
  if (sModel != nullptr) {
    UTIL_CopyString(N.acModel, sModel, sizeof(N.acModel));
  }
  // The full name is built here first, so the result reports its whole length + 1 even when the
  // caller's buffer is short: "Cortex-M3 r1p1" into 5 bytes writes "Cort" and returns 15.
  char ac[256];
  // The blank belongs to the revision, so a name without one doesn't end in a space.
  if (N.acRevision[0] != 0) {
    UTIL_Snprintf(ac, (int32_t)sizeof(ac), "%s%s%s %s", N.acFamily, N.acModel, N.acSuffix, N.acRevision);
  } else {
    UTIL_Snprintf(ac, (int32_t)sizeof(ac), "%s%s%s", N.acFamily, N.acModel, N.acSuffix);
  }
  return UTIL_CopyString(sBuffer, ac, BufferSize);
}
