/* REGTAB_CortexM: the register set of the Cortex-M cores (families 1, 3,
 * 6, 14). The found core id gives the M-profile architecture level and
 * whether the vector extension can be there; the probe library says
 * whether an FPU, the security extensions and PACBTI are implemented
 * (debug-information items 1, 271, 273; an item that cannot be read counts
 * as absent). The "g" packet carries r0 to r12, sp, lr, pc and xpsr. */
#include "OUT.h"
#include "PRINTF.h"
#include "PROBE.h"
#include "REGTAB.h"

namespace {

// Sorts the core id into a class, asks the probe which optional extensions exist, and builds the
// matching GDB description together with the register table. REGTAB_BuildCortexM drives this and
// calls one helper per GDB feature; the helpers share only the table and the XML document. A
// register without a stated number takes the one after its predecessor, so the order of the helper
// calls and of the rows inside them decides the GDB numbers.
constexpr uint32_t kItemFPU = 1;
constexpr uint32_t kItemSecurityExt = 0x10F;
constexpr uint32_t kItemPACBTI = 0x111;
constexpr uint32_t kNumGRegs = 17;

struct CORE_CLASS {
  uint32_t Level;       /* M-profile architecture level: 6, 7 or 8 */
  bool     MVE;         /* the vector extension is possible */
  bool     AskSecurity; /* the security extensions are asked for */
};

// Compares the whole id, so an unlisted core falls through to level 6 and gets neither stack
// limits nor FPU registers. For example 0x0E0200FF gives {8, false, true} and 0x0E0300FF gives {8,
// true, true}.
CORE_CLASS _Classify(uint32_t CoreId) {
  static const uint32_t aLevel7[] = {0x03000010, 0x03000011, 0x03000020, 0x03000021,
                                     0x030000FF, 0x0E0000FF, 0x0E0100FF};
  static const uint32_t aLevel8[] = {0x060100FF, 0x0E0200FF};
  static const uint32_t aLevel8MVE[] = {0x0E0300FF, 0x0E0500FF, 0x0E0600FF, 0x0E0700FF};
  for (uint32_t Id : aLevel7) {
    if (Id == CoreId) {
      return {7, false, false};
    }
  }
  for (uint32_t Id : aLevel8) {
    if (Id == CoreId) {
      return {8, false, true};
    }
  }
  for (uint32_t Id : aLevel8MVE) {
    if (Id == CoreId) {
      return {8, true, true};
    }
  }
  return {6, false, false};
}

/* A debug-information item: nonzero when present. */
uint32_t _DebugInfo(uint32_t Item) {
  // The call's result is dropped; this zero is what makes the item absent when the call stores
  // nothing.
  uint32_t v = 0;
  VEZOREVI_GetDebugInfo(Item, &v);
  return v;
}

/* A 32-bit register row of a feature. */
struct REG_ROW {
  const char* sName;
  uint32_t    ProbeIndex;
  uint32_t    RTOSIndex;
  const char* sType;
};

// Rows suit plain registers only, since the flags are fixed at 0: pc and the status register need
// theirs and are added directly. A row inserted in the middle moves the GDB numbers of all later
// registers.
void _AddRows(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, const REG_ROW* paRow, size_t NumRows) {
  for (size_t i = 0; i < NumRows; ++i) {
    const REG_ROW& r = paRow[i];
    REGTAB_AddReg(pTable, pDoc, pFeature, nullptr, r.ProbeIndex, r.RTOSIndex, 0, r.sName, "32", r.sType, nullptr,
                  nullptr);
  }
}

// Has to run before the other features, because r0 becomes GDB number 0 only while the table's
// next index is still 0.
void _AddProfile(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.m-profile");
  char acName[32];
  for (uint32_t n = 0; n <= 12; ++n) {
    PRINTF_Snprintf(acName, sizeof(acName), "r%u", n);
    REGTAB_AddReg(pTable, pDoc, pF, nullptr, n, n, 0, acName, "32", "uint32", nullptr, nullptr);
  }
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 13, 13, 0, "sp", "32", "data_ptr", nullptr, nullptr);
  // REGTAB_AddReg clears the aliases of the entry it fills, so the alias must come after the
  // register.
  REGTAB_AddAlias(pTable, "sp", "r13");
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 14, 14, 0, "lr", "32", nullptr, nullptr, nullptr);
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 15, 15, REGTAB_FLAG_PC, "pc", "32", "code_ptr", nullptr, nullptr);
  // The stated number skips 16 to 24, while probe and RTOS both use 16. Numbering goes on from 25,
  // which puts msp at 26.
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 16, 16, REGTAB_FLAG_STATUS, "xpsr", "32", nullptr, "25", nullptr);
}

void _AddSystem(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot, uint32_t Level) {
  static const REG_ROW aRow[] = {
      {"msp", 17, 17, "data_ptr"},   {"psp", 18, 18, "data_ptr"},     {"primask", 24, 19, "uint32"},
      {"basepri", 88, 20, "uint32"}, {"faultmask", 89, 21, "uint32"}, {"control", 90, 22, "uint32"},
      {"apsr", 21, REGTAB_NO_RTOS_REG, "uint32"},  {"epsr", 22, REGTAB_NO_RTOS_REG, "uint32"},
      {"ipsr", 23, REGTAB_NO_RTOS_REG, "uint32"},  {"iapsr", 29, REGTAB_NO_RTOS_REG, "uint32"},
      {"eapsr", 30, REGTAB_NO_RTOS_REG, "uint32"}, {"iepsr", 31, REGTAB_NO_RTOS_REG, "uint32"},
  };
  static const REG_ROW aLimit[] = {
      {"msplim", 86, REGTAB_NO_RTOS_REG, "uint32"}, {"psplim", 87, REGTAB_NO_RTOS_REG, "uint32"},
  };
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.m-system");
  _AddRows(pTable, pDoc, pF, aRow, sizeof(aRow) / sizeof(aRow[0]));
  // The twelve common rows hold GDB numbers 26 to 37; on level 8 the two limits follow as 38 and
  // 39.
  if (Level == 8) {
    _AddRows(pTable, pDoc, pF, aLimit, sizeof(aLimit) / sizeof(aLimit[0]));
  }
}

void _AddSecExt(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot) {
  static const REG_ROW aRow[] = {
      {"msp_ns", 66, REGTAB_NO_RTOS_REG, "data_ptr"}, {"psp_ns", 67, REGTAB_NO_RTOS_REG, "data_ptr"},
      {"msp_s", 68, REGTAB_NO_RTOS_REG, "data_ptr"},  {"psp_s", 69, REGTAB_NO_RTOS_REG, "data_ptr"},
      {"msplim_s", 70, REGTAB_NO_RTOS_REG, "uint32"}, {"msplim_ns", 72, REGTAB_NO_RTOS_REG, "uint32"},
      {"psplim_s", 71, REGTAB_NO_RTOS_REG, "uint32"}, {"psplim_ns", 73, REGTAB_NO_RTOS_REG, "uint32"},
  };
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.secext");
  _AddRows(pTable, pDoc, pF, aRow, sizeof(aRow) / sizeof(aRow[0]));
}

void _AddVFP(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.vfp");
  char acName[32];
  for (uint32_t n = 0; n < 16; ++n) {
    PRINTF_Snprintf(acName, sizeof(acName), "d%u", n);
    // A double register takes two probe indexes but one RTOS number: d0 is 33 and 56, d1 is 35 and
    // 57, d15 is 63 and 71.
    REGTAB_AddReg(pTable, pDoc, pF, REG_AccessDx, 33 + 2 * n, 56 + n, 0, acName, "64", "ieee_double", nullptr,
                  nullptr);
  }
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 32, 23, 0, "fpscr", "32", "int", nullptr, "float");
}

void _AddMVE(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.m-profile-mve");
  // The flags type goes in before vpr, which refers to it by this id; both texts must stay equal.
  XML_ELEMENT* pFlags = REGTAB_AddFlags(pTable, pDoc, pF, "vpr_reg", "4");
  REGTAB_AddField(pTable, pDoc, pFlags, "P0", "0", "15");
  REGTAB_AddField(pTable, pDoc, pFlags, "MASK01", "16", "19");
  REGTAB_AddField(pTable, pDoc, pFlags, "MASK23", "20", "23");
  REGTAB_AddReg(pTable, pDoc, pF, nullptr, 92, REGTAB_NO_RTOS_REG, 0, "vpr", "32", "vpr_reg", nullptr, nullptr);
}

/* Eight keys "pac_key_<p|u>_<0..3><suffix>" from probe index First on. */
void _AddKeys(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pF, const char* sSuffix, uint32_t First) {
  char acName[32];
  for (uint32_t k = 0; k < 8; ++k) {
    // The index restarts for the second four: k = 5 with suffix "_ns" and First 109 gives
    // pac_key_u_1_ns at probe index 114.
    PRINTF_Snprintf(acName, sizeof(acName), "pac_key_%s_%u%s", k < 4 ? "p" : "u", k & 3u, sSuffix);
    REGTAB_AddReg(pTable, pDoc, pF, nullptr, First + k, REGTAB_NO_RTOS_REG, 0, acName, "32", "uint32", nullptr,
                  nullptr);
  }
}

void _AddPACBTI(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot, bool SecurityExt) {
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, pRoot, "org.gnu.gdb.arm.m-profile-pacbti");
  // The blocks of eight adjoin without overlap: 93 to 100, 101 to 108 and 109 to 116.
  _AddKeys(pTable, pDoc, pF, "", 93);
  if (SecurityExt) {
    _AddKeys(pTable, pDoc, pF, "_s", 101);
    _AddKeys(pTable, pDoc, pF, "_ns", 109);
  }
}

}  // namespace

int REGTAB_BuildCortexM(REGTAB* pTable, uint32_t CoreId) {
  CORE_CLASS C = _Classify(CoreId);
  uint32_t SecurityExt = 0;
  if (C.AskSecurity) {
    SecurityExt = _DebugInfo(kItemSecurityExt);
    OUT_Printf("Core security extensions: %s\n", SecurityExt != 0 ? "Implemented" : "Not implemented");
  }
  pTable->SecurityExt = SecurityExt;
  bool FPU = _DebugInfo(kItemFPU) != 0;
  bool PACBTI = _DebugInfo(kItemPACBTI) != 0;
  if (PACBTI) {
    OUT_Printf("PACBTI extension: Implemented\n");
  }
  XML_DOC* pDoc = XML_Create("target");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_SetAttribute(pDoc, pRoot, "version", "1.0");
  XML_SetElementText(pDoc, XML_AddChild(pDoc, pRoot, "architecture"), "architecture", "arm");
  _AddProfile(pTable, pDoc, pRoot);
  _AddSystem(pTable, pDoc, pRoot, C.Level);
  // This feature shifts what follows: d0 becomes GDB number 38 on level 7, 40 on level 8 and 48 on
  // level 8 with security extensions.
  if (SecurityExt != 0) {
    _AddSecExt(pTable, pDoc, pRoot);
  }
  // A level 6 core gets no FPU registers even if the item reads nonzero, and vpr is added only
  // together with the FPU feature.
  if (FPU && C.Level >= 7) {
    _AddVFP(pTable, pDoc, pRoot);
    if (C.Level == 8 && C.MVE) {
      _AddMVE(pTable, pDoc, pRoot);
    }
  }
  if (PACBTI) {
    _AddPACBTI(pTable, pDoc, pRoot, SecurityExt != 0);
  }
  // The text must be built before the document is freed; pRoot is invalid afterwards.
  REGTAB_BuildTargetXML(pTable, pDoc);
  XML_FreeDoc(pDoc);
  REGTAB_SetNumGRegs(pTable, kNumGRegs);
  return 0;
}
