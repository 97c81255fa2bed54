/*
 * The step helpers of the project settings dialog: sequence operations,
 * mending pasted steps, the byte-stream text and the table's cell texts.
 */
#include "PROJDLG_SPI.h"

#include <cstring>

#include "PRINTF.h"
#include "UTIL.h"

// Edits step sequences held in a caller's array with a separate count, and converts step data
// between bytes and text. The sequence functions check the row through _IsStep before they touch
// anything, and they keep the steps contiguous from index 0. Both text outputs of data bytes go
// through _JoinBytes, while the parser works on local copies and writes its result at the end. The
// kind of a parameter, derived from its flags, decides whether a table cell shows a value or the
// data bytes.
const char PROJDLG_sErrInvalidByte[] =
    "Failed to parse bytestream - Invalid value for a byte!\nExpected syntax: \"00,01,02 [...]\"";
const char PROJDLG_sErrExpectedComma[] =
    "Failed to parse bytestream - Expected a comma ','!\nExpected syntax: \"00,01,02 [...]\"";

namespace {

// Negative rows are ruled out before the cast to unsigned; with a count of 0 no row is valid.
bool _IsStep(uint32_t NumSteps, int Index) { return Index >= 0 && (uint32_t)Index < NumSteps; }

bool _IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/* "0x0A,0x0B": whole items only, as many as fit the buffer. */
void _JoinBytes(const uint8_t* pData, uint32_t NumBytes, char* sBuf, uint32_t BufSize) {
  sBuf[0] = 0;
  uint32_t Len = 0;
  for (uint32_t i = 0; i < NumBytes; ++i) {
    char acItem[8];
    PRINTF_Snprintf(acItem, sizeof(acItem), i == 0 ? "0x%02X" : ",0x%02X", pData[i]);
    uint32_t n = UTIL_StrLen(acItem);
    // Keeps room for the terminator: "0x0A,0x0B" is 9 characters, so it fits a buffer of 10, while
    // in one of 9 the second item is dropped whole.
    if (Len + n >= BufSize) {
      break;
    }
    std::memcpy(sBuf + Len, acItem, n + 1);
    Len += n;
  }
}

}  // namespace

int PROJDLG_DeleteStep(SPI_STEP* paStep, uint32_t* pNumSteps, int Index) {
  if (paStep == nullptr || pNumSteps == nullptr || !_IsStep(*pNumSteps, Index)) {
    return -1;
  }
  uint32_t n = *pNumSteps;
  // With 4 steps and Index 1, steps 2 and 3 move down; for the last step the length is 0.
  std::memmove(&paStep[Index], &paStep[Index + 1], (n - (uint32_t)Index - 1) * sizeof(SPI_STEP));
  // The vacated slot is zeroed so that no stale step stays behind the count.
  std::memset(&paStep[n - 1], 0, sizeof(SPI_STEP));
  *pNumSteps = n - 1;
  return 0;
}

int PROJDLG_GetStep(const SPI_STEP* paStep, uint32_t NumSteps, int Index, SPI_STEP* pStep) {
  if (paStep == nullptr || pStep == nullptr || !_IsStep(NumSteps, Index)) {
    return -1;
  }
  *pStep = paStep[Index];
  return 0;
}

// Index must name an existing step, so this inserts before a step and never appends; an empty
// sequence is refused.
int PROJDLG_InsertStep(SPI_STEP* paStep, uint32_t* pNumSteps, uint32_t MaxSteps, int Index, const SPI_STEP* pStep) {
  if (paStep == nullptr || pNumSteps == nullptr || pStep == nullptr || *pNumSteps >= MaxSteps ||
      !_IsStep(*pNumSteps, Index)) {
    return -1;
  }
  uint32_t n = *pNumSteps;
  SPI_STEP New = *pStep;  /* pStep may point into the sequence */
  // With 4 steps and Index 1, three steps move up to 2 through 4. The check against MaxSteps
  // guarantees the extra slot.
  std::memmove(&paStep[Index + 1], &paStep[Index], (n - (uint32_t)Index) * sizeof(SPI_STEP));
  paStep[Index] = New;
  *pNumSteps = n + 1;
  return 0;
}

int PROJDLG_MoveStep(SPI_STEP* paStep, uint32_t NumSteps, int Index, int Up) {
  if (paStep == nullptr || !_IsStep(NumSteps, Index)) {
    return -1;
  }
  int To = Up != 0 ? Index - 1 : Index + 1;
  // Moving the first step up gives -1 and the last one down gives NumSteps; both fail here and
  // nothing is swapped.
  if (!_IsStep(NumSteps, To)) {
    return -1;
  }
  SPI_STEP t = paStep[Index];
  paStep[Index] = paStep[To];
  paStep[To] = t;
  return To;
}

void PROJDLG_MendStep(SPI_STEP* pStep) {
  if (pStep == nullptr) {
    return;
  }
  pStep->acComment[SPI_STEP_COMMENT_SIZE - 1] = 0;
  // For this action Value0 is the number of data bytes, so a pasted 20 becomes 16; other actions
  // keep their Value0.
  if (pStep->Action == SPI_STEP_WRITE_DATA && pStep->Value0 > SPI_STEP_DATA_SIZE) {
    pStep->Value0 = SPI_STEP_DATA_SIZE;
  }
}

int PROJDLG_ParseByteStream(const char* sText, uint8_t* pData, const char** psError) {
  char acText[PROJDLG_BYTESTREAM_MAX_INPUT + 1];
  UTIL_CopyString(acText, sText != nullptr ? sText : "", sizeof(acText));
  uint8_t abData[SPI_STEP_DATA_SIZE] = {};
  const char* s = acText;
  const char* sError = nullptr;
  int i = 0;
  do {
    uint64_t v = 0;
    /* a 64-bit read: nine or more digits do not wrap into a byte */
    if (UTIL_ParseHex64(&s, &v) != 0 || v > 0xFF) {
      sError = PROJDLG_sErrInvalidByte;
      break;
    }
    while (_IsBlank(*s)) {
      s++;
    }
    if (*s == ',') {
      s++;
    } else if (*s != 0) {
      sError = PROJDLG_sErrExpectedComma;
      break;
    }
    // Stored only once the separator after it was accepted. "01, 0x2,ff" gives 0x01, 0x02, 0xFF
    // and zeros for the rest. A trailing comma leaves *s at the terminator, which ends the loop
    // without asking for another byte.
    abData[i++] = (uint8_t)v;
  } while (*s != 0 && i < SPI_STEP_DATA_SIZE);
  if (psError != nullptr) {
    *psError = sError;
  }
  if (pData != nullptr) {
    std::memcpy(pData, abData, sizeof(abData));  /* cleared also when the text fails */
  }
  return sError != nullptr ? -1 : 0;
}

void PROJDLG_FormatByteStream(const uint8_t* pData, uint32_t NumBytes, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return;
  }
  sBuf[0] = 0;
  if (pData == nullptr) {
    return;
  }
  // A count of 0 still shows one byte, and 20 shows 16.
  NumBytes = NumBytes < 1 ? 1 : (NumBytes > SPI_STEP_DATA_SIZE ? SPI_STEP_DATA_SIZE : NumBytes);
  _JoinBytes(pData, NumBytes, sBuf, BufSize);
}

int PROJDLG_GetParamKind(const SPI_STEP_PARAM* pParam) {
  if (pParam == nullptr || pParam->sName == nullptr || (pParam->Flags & SPI_STEP_FLAG_SHOWN) == 0) {
    return PROJDLG_PARAM_UNUSED;
  }
  // The order matters: hex must match all four upper flag bits, the byte stream needs only its two
  // bits set, and whatever is left is decimal.
  if ((pParam->Flags & 0xF0u) == SPI_STEP_FLAG_HEX) {
    return PROJDLG_PARAM_HEX;
  }
  if ((pParam->Flags & 0x50u) == 0x50u) {
    return PROJDLG_PARAM_BYTESTREAM;
  }
  return PROJDLG_PARAM_DECIMAL;
}

void PROJDLG_FormatStepCells(const SPI_STEP* pStep, char* sAction, char* sValue0, char* sValue1) {
  // Cleared first, so the early return below leaves both value texts empty; the three buffers must
  // not be null.
  sAction[0] = sValue0[0] = sValue1[0] = 0;
  const SPI_STEP_ACTION* pAct = pStep != nullptr ? SPI_GetStepAction(pStep->Action) : nullptr;
  if (pAct == nullptr) {
    UTIL_CopyString(sAction, "<invalid action>", PROJDLG_CELL_SIZE);
    return;
  }
  UTIL_CopyString(sAction, pAct->sName, PROJDLG_CELL_SIZE);
  (void)SPI_FormatStepParam(pStep->Value0, sValue0, PROJDLG_CELL_SIZE, &pAct->aParam[0]);
  if (PROJDLG_GetParamKind(&pAct->aParam[1]) == PROJDLG_PARAM_BYTESTREAM) {
    /* as many bytes as the step writes, never more than it holds */
    uint32_t n = pStep->Value0 > SPI_STEP_DATA_SIZE ? SPI_STEP_DATA_SIZE : pStep->Value0;
    // All 16 bytes take 79 characters, which with the terminator fill PROJDLG_CELL_SIZE exactly.
    _JoinBytes(pStep->abData, n, sValue1, PROJDLG_CELL_SIZE);
    return;
  }
  (void)SPI_FormatStepParam(pStep->Value1, sValue1, PROJDLG_CELL_SIZE, &pAct->aParam[1]);
}
