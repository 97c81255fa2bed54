/*
 * The action table of the custom steps: 13 rows in the order of a step's
 * Action, which the project file (by name) and the step interpreter (by
 * row) rely on. Names are compared without regard to ASCII case.
 */
#include "SPI_STEP.h"

#include "PRINTF.h"
#include "UTIL.h"

namespace {

// The null name is what marks a value as absent: clamping then gives 0 and formatting gives -1.
constexpr SPI_STEP_PARAM kNone = {nullptr, nullptr, 0, 0, 0};
constexpr SPI_STEP_PARAM kOffset = {"OffInBuffer", nullptr, 0, 15, 0x11};
// Offset and count are clamped separately, so 15 and 16 both pass although together they overrun
// the 16-byte buffer; the step handlers check the sum.
constexpr SPI_STEP_PARAM kOffsetOfRun = {"OffInBuffer", nullptr, 0, 15, 0x14};
constexpr SPI_STEP_PARAM kNumBytes = {"NumByte(s)", nullptr, 0, 16, 0x14};
constexpr SPI_STEP_PARAM kByte = {"Value", "Hex", 0, 255, 0x31};
// 0x92 has the shown bit, but its upper half is not 0x30, so an index of 5 is printed in decimal
// with its unit, as "5 #".
constexpr SPI_STEP_PARAM kIndex = {"Index", "#", 0, 255, 0x92};

// The handler array of the step interpreter is indexed by the same row numbers, so a row added or
// moved here must change there and in the SPI_STEP_ constants too.
const SPI_STEP_ACTION _aAction[SPI_NUM_STEP_ACTIONS] = {
    {"Comment", {kNone, kNone}},
    {"Delay", {{"Delay", "ms", 0, 65535, 0x12}, kNone}},
    {"Activate CS", {kNone, kNone}},
    {"Deactivate CS", {kNone, kNone}},
    {"Write Data", {kNumBytes, {"ByteStream", "Hex", 0, 0xFFFFFFFFu, 0x50}}},
    {"Var Read Data", {kOffsetOfRun, kNumBytes}},
    {"Var Verify Byte", {kOffset, kByte}},
    {"Var Write Data", {kOffsetOfRun, kNumBytes}},
    {"Var AND", {kOffset, kByte}},
    {"Var OR", {kOffset, kByte}},
    {"Var XOR", {kOffset, kByte}},
    {"Var BEQ", {kOffset, kIndex}},
    {"Var BNE", {kOffset, kIndex}},
};

/* The unit after a value: a unit ending in "(s)" loses it for one. */
void _Unit(const char* sUnit, uint32_t Value, char* sBuf, uint32_t BufSize) {
  UTIL_CopyString(sBuf, sUnit, BufSize);
  uint32_t n = UTIL_StrLen(sBuf);
  // For a value of 1, "Byte(s)" becomes "Byte". The test n > 3 keeps a unit that is nothing but
  // "(s)" from ending up empty.
  if (Value == 1 && n > 3 && UTIL_CompareNoCase(sBuf + n - 3, "(s)") == 0) {
    sBuf[n - 3] = 0;
  }
}

}  // namespace

int SPI_GetNumStepActions(void) {
  return SPI_NUM_STEP_ACTIONS;
}

// Row is unsigned, so one comparison rejects every number outside the table. The row is static and
// must not be freed.
const SPI_STEP_ACTION* SPI_GetStepAction(uint32_t Row) {
  return Row < SPI_NUM_STEP_ACTIONS ? &_aAction[Row] : nullptr;
}

int SPI_FindStepAction(const char* sText) {
  if (sText == nullptr) {
    return -1;
  }
  for (int i = 0; i < SPI_NUM_STEP_ACTIONS; ++i) {
    if (UTIL_CompareNoCase(_aAction[i].sName, sText) == 0) {
      return i;
    }
  }
  return -1;
}

// Every Min in the table is 0, so in practice only the upper limit acts: a delay of 70000 becomes
// 65535.
void SPI_ClampStepValue(uint32_t* pValue, const SPI_STEP_PARAM* pParam) {
  if (pValue == nullptr) {
    return;
  }
  if (pParam == nullptr || pParam->sName == nullptr) {
    *pValue = 0;
    return;
  }
  *pValue = *pValue < pParam->Min ? pParam->Min : *pValue;
  *pValue = *pValue > pParam->Max ? pParam->Max : *pValue;
}

int SPI_FormatStepParam(uint32_t Value, char* sBuf, uint32_t BufSize, const SPI_STEP_PARAM* pParam) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  sBuf[0] = 0;
  if (pParam == nullptr || pParam->sName == nullptr) {
    return -1;
  }
  // Changes only the local copy, so the text shows the value a step would run with while the
  // caller's value stays as it is.
  SPI_ClampStepValue(&Value, pParam);
  if ((pParam->Flags & SPI_STEP_FLAG_SHOWN) == 0) {
    return 0;
  }
  if ((pParam->Flags & 0xF0u) == SPI_STEP_FLAG_HEX) {
    char acFormat[16];
    // Builds the format first, because the digit count comes from the flags: 0x31 gives "0x%.2X",
    // which prints 10 as "0x0A".
    PRINTF_Snprintf(acFormat, sizeof(acFormat), "0x%%.%dX", (int)(2 * (pParam->Flags & SPI_STEP_FLAG_SIZE)));
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, acFormat, Value);
    return 0;
  }
  char acUnit[32] = "";
  if (pParam->sUnit != nullptr) {
    _Unit(pParam->sUnit, Value, acUnit, sizeof(acUnit));
  }
  // Without a unit the format is "%u" alone, and the extra argument is simply ignored.
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, acUnit[0] != 0 ? "%u %s" : "%u", Value, acUnit);
  return 0;
}
