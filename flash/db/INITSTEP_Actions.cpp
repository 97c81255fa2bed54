/*
 * The action table of the init and exit steps: 42 rows in the order of the
 * step's action index, which is what the executor's handler table and the
 * project file rely on. Names are compared without regard to ASCII case.
 */
#include "INITSTEP.h"

#include "UTIL.h"

namespace {

/* Parameter kinds the rows share. */
constexpr INITSTEP_PARA kNone = {nullptr, nullptr, 0, 0, 0};
// Flags 0x34 join the hexadecimal format 0x30 with a size of 4 bytes. The data kinds below differ
// only in the low digit, and Max follows that size: 0x31 goes with 0xFF, 0x32 with 0xFFFF.
constexpr INITSTEP_PARA kAddress = {"Address", "Hex", 0, 0xFFFFFFFFu, 0x34};
constexpr INITSTEP_PARA kData8 = {"Data", "Hex", 0, 0xFFu, 0x31};
constexpr INITSTEP_PARA kData16 = {"Data", "Hex", 0, 0xFFFFu, 0x32};
constexpr INITSTEP_PARA kData32 = {"Data", "Hex", 0, 0xFFFFFFFFu, 0x34};
constexpr INITSTEP_PARA kValue32 = {"Value", "Hex", 0, 0xFFFFFFFFu, 0x34};
// 0x14 is a plain number (0x10) of 4 bytes. The stored size stays 4 although the value ends at
// 65535.
constexpr INITSTEP_PARA kDelay = {"Delay", "ms", 0, 65535, 0x14};
constexpr INITSTEP_PARA kOnOff = {"On/Off", nullptr, 0, 1, 0x14};
// 0x94 is 0x80 for a step number, 0x10 for a number and 4 bytes. The format test looks at the
// whole upper digit, so 0x90 is not taken for hexadecimal.
constexpr INITSTEP_PARA kStepIndex = {"Index", "#", 0, 255, 0x94};

// A row's position is its action index, so inserting or moving a row changes the meaning of stored
// indices and of the INITSTEP_ACTION_ constants: "Reset" must stay row 6 and "Comment" row 37. Too
// few rows would still compile and leave cleared rows with a null name. The first descriptor
// belongs to Value0 and the second to Value1, which is why "Delay" keeps its time in Value1.
// "Write Register" (0x04) and "Write JTAG IR" (0x44) lack the number flag 0x10, so their values
// are list indices.
const INITSTEP_ACTION _aAction[INITSTEP_NUM_ACTIONS] = {
    {"Delay", nullptr, kNone, kDelay},
    {"Disable MMU", "DisableMMU", kNone, kNone},
    {"Disable Checks", "DisableChecks", kNone, kNone},
    {"Enable Checks", "EnableChecks", kNone, kNone},
    {"Go", nullptr, kNone, kNone},
    {"Halt", nullptr, kNone, kNone},
    {"Reset", nullptr, {"Type", nullptr, 0, 255, 0x14}, kDelay},
    {"Read 8bit", "Read8", kAddress, kNone},
    {"Read 16bit", "Read16", kAddress, kNone},
    {"Read 32bit", "Read32", kAddress, kNone},
    {"SetAllowRemoteRead", "SetAllowRemoteRead", kNone, kOnOff},
    {"SetAllowRemoteWrite", "SetAllowRemoteWrite", kNone, kOnOff},
    {"Verify 8bit", "Verify8", kAddress, kData8},
    {"Verify 16bit", "Verify16", kAddress, kData16},
    {"Verify 32bit", "Verify32", kAddress, kData32},
    {"Write 8bit", "Write8", kAddress, kData8},
    {"Write 16bit", "Write16", kAddress, kData16},
    {"Write 32bit", "Write32", kAddress, kData32},
    {"Write&Verify 8bit", "WriteVerify8", kAddress, kData8},
    {"Write&Verify 16bit", "WriteVerify16", kAddress, kData16},
    {"Write&Verify 32bit", "WriteVerify32", kAddress, kData32},
    {"Write Register", "WriteRegister", {"Register", nullptr, 0, 36, 0x04}, kValue32},
    {"Write JTAG IR", "WriteJTAG_IR", {"Command", nullptr, 0, 15, 0x44}, kNone},
    {"Write JTAG DR", "WriteJTAG_DR", {"NumBits", "Bit(s)", 1, 32, 0x14}, kData32},
    {"Var AND", "VarAND", kNone, kValue32},
    {"Var OR", "VarOR", kNone, kValue32},
    {"Var XOR", "VarXOR", kNone, kValue32},
    {"Var BEQ", "VarBEQ", kStepIndex, kNone},
    {"Var BNE", "VarBNE", kStepIndex, kNone},
    {"Var Write 8bit", "VarWrite8", kAddress, kNone},
    {"Var Write 16bit", "VarWrite16", kAddress, kNone},
    {"Var Write 32bit", "VarWrite32", kAddress, kNone},
    {"SetModeBigEndian", "SetModeBigEndian", kNone, kNone},
    {"SetModeLittleEndian", "SetModeLittleEndian", kNone, kNone},
    {"Var Write File 8bit", "VarWriteFile8", kAddress, kNone},
    {"Var Write File 16bit", "VarWriteFile16", kAddress, kNone},
    {"Var Write File 32bit", "VarWriteFile32", kAddress, kNone},
    {"Comment", "Comment", kNone, kNone},
    {"Write File 8bit", "WriteFile8", kAddress, kData8},
    {"Write File 16bit", "WriteFile16", kAddress, kData16},
    {"Write File 32bit", "WriteFile32", kAddress, kData32},
    {"Report Error", "ReportError", kValue32, kNone},
};

}  // namespace

int INITSTEP_GetNumActions(void) {
  return INITSTEP_NUM_ACTIONS;
}

// The index is unsigned, so a -1 from INITSTEP_FindAction becomes 0xFFFFFFFF and gives null. The
// search result can therefore be passed on unchecked if the row is tested for null.
const INITSTEP_ACTION* INITSTEP_GetAction(uint32_t i) {
  return i < INITSTEP_NUM_ACTIONS ? &_aAction[i] : nullptr;
}

// Only display names are searched, not keywords: "read 8bit" gives 7, while "Read8" gives -1. The
// result is the row's position in _aAction.
int INITSTEP_FindAction(const char* sName) {
  if (sName == nullptr) {
    return -1;
  }
  for (int i = 0; i < INITSTEP_NUM_ACTIONS; ++i) {
    // Both lengths must agree as well, so a name that is only the beginning of another, such as
    // "Write" for "Write 8bit", cannot match.
    if (UTIL_StrLen(_aAction[i].sName) == UTIL_StrLen(sName) && UTIL_CompareNoCase(_aAction[i].sName, sName) == 0) {
      return i;
    }
  }
  return -1;
}
