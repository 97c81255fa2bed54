/*
 * The custom-step interpreter: runs a sequence of SPI_STEP records (init,
 * quad enable, exit) on the open probe, each step one logged operation with
 * its handler from the 13-row action table. The 16-byte variable buffer
 * starts as zeros and is never cleared, so values survive from one
 * sequence, and one connection, to the next. Offsets and counts never leave
 * it. A sequence ends after a bounded number of executed steps and time,
 * and always leaves chip select inactive. Worker thread only.
 */
#include <cstdarg>
#include <cstring>

#include "APP.h"
#include "PRINTF.h"
#include "SPI_ENGINE.h"
#include "SYS.h"
#include "ZELVO_API.h"

namespace {

uint8_t  _abVar[SPI_VAR_BUFFER_SIZE];
char     _acError[256];
uint32_t _MaxSteps = SPI_STEPS_MAX_EXECUTED;
uint32_t _MaxMs = SPI_STEPS_MAX_MS;

struct STEP_ARGS {
  uint32_t       a;       /* Value0, clamped */
  uint32_t       b;       /* Value1, clamped */
  const uint8_t* pData;   /* the step's 16 data bytes */
  uint32_t*      pNext;   /* the index of the next step */
};

typedef const char* STEP_HANDLER(const STEP_ARGS& x);

const char* _Error(const char* sFormat, ...) {
  va_list ap;
  va_start(ap, sFormat);
  PRINTF_Vsnprintf(_acError, sizeof(_acError), sFormat, ap);
  va_end(ap);
  return _acError;
}

/* A step's transfer (flags 0: chip select is the steps' own): null, or the error text. */
const char* _Transfer(const uint8_t* pOut, uint8_t* pIn, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return nullptr;
  }
  int r = ZELVO_SPI_Transfer(pOut, pIn, NumBytes * 8, SPI_FLAGS_NONE);
  return r < 0 ? _Error("SPI transfer failed (%d)", r) : nullptr;
}

/* "<head> - 0xAA, 0xBB, ..." of n bytes from p (the first one always). */
void _LogBytes(const char* sHead, const uint8_t* p, uint32_t n) {
  char ac[128];
  PRINTF_Snprintf(ac, sizeof(ac), "%s - 0x%02X", sHead, p[0]);
  for (uint32_t i = 1; i < n; ++i) {
    size_t Len = std::strlen(ac);
    PRINTF_Snprintf(ac + Len, sizeof(ac) - Len, ", 0x%02X", p[i]);
  }
  APP_LogRaw(ac);
}

const char* _Comment(const STEP_ARGS&) { return nullptr; }

const char* _Delay(const STEP_ARGS& x) {
  SPI_Sleep(x.a);
  return nullptr;
}

const char* _ActivateCS(const STEP_ARGS&) {
  VEZOREVI_ClrTMS();
  return nullptr;
}

const char* _DeactivateCS(const STEP_ARGS&) {
  VEZOREVI_SetTMS();
  return nullptr;
}

const char* _WriteData(const STEP_ARGS& x) { return _Transfer(x.pData, nullptr, x.a); }

bool _InBuffer(uint32_t Off, uint32_t n) { return Off < SPI_VAR_BUFFER_SIZE && n <= SPI_VAR_BUFFER_SIZE - Off; }

const char* _VarRead(const STEP_ARGS& x) {
  if (!_InBuffer(x.a, x.b)) {
    return _Error("Invalid parameters");
  }
  const char* sErr = _Transfer(nullptr, &_abVar[x.a], x.b);
  if (sErr == nullptr) {
    _LogBytes("Read Data", &_abVar[x.a], x.b);
  }
  return sErr;
}

const char* _VarVerify(const STEP_ARGS& x) {
  if (x.a >= SPI_VAR_BUFFER_SIZE) {
    return _Error("Invalid parameters");
  }
  if (_abVar[x.a] != (uint8_t)x.b) {
    return _Error("Verification failed @ VarBufferIndex %d: Expected: 0x%02X, Found: 0x%02X", (int)x.a,
                  (unsigned)(uint8_t)x.b, (unsigned)_abVar[x.a]);
  }
  APP_LogOut("Verifying...O.K.");
  return nullptr;
}

const char* _VarWrite(const STEP_ARGS& x) {
  if (!_InBuffer(x.a, x.b)) {
    return _Error("Invalid parameters");
  }
  _LogBytes("Write Data", &_abVar[x.a], x.b);
  return _Transfer(&_abVar[x.a], nullptr, x.b);
}

template <int Op>
const char* _VarBitOp(const STEP_ARGS& x) {
  if (x.a >= SPI_VAR_BUFFER_SIZE) {
    return _Error("Invalid parameters");
  }
  uint8_t v = (uint8_t)x.b;
  _abVar[x.a] = Op == 0 ? (uint8_t)(_abVar[x.a] & v) : Op == 1 ? (uint8_t)(_abVar[x.a] | v) : (uint8_t)(_abVar[x.a] ^ v);
  return nullptr;
}

template <bool IfZero>
const char* _VarBranch(const STEP_ARGS& x) {
  if (x.a >= SPI_VAR_BUFFER_SIZE) {
    return _Error("Invalid parameters");
  }
  if ((_abVar[x.a] == 0) == IfZero) {
    *x.pNext = x.b;
    APP_LogOut("Branch operation performed");
  }
  return nullptr;
}

/* The handlers in the rows of the action table (SPI_STEP.h). */
STEP_HANDLER* const _apfHandler[SPI_NUM_STEP_ACTIONS] = {
    _Comment,       _Delay,           _ActivateCS,      _DeactivateCS,        _WriteData,
    _VarRead,       _VarVerify,       _VarWrite,        _VarBitOp<0>,         _VarBitOp<1>,
    _VarBitOp<2>,   _VarBranch<true>, _VarBranch<false>,
};

/* The step's log line (at most 127 characters). */
void _StepLine(const SPI_STEP& Step, const SPI_STEP_ACTION& Row, uint32_t a, uint32_t b, char* sLine,
               uint32_t LineSize) {
  char t0[32], t1[32];
  SPI_FormatStepParam(a, t0, sizeof(t0), &Row.aParam[0]);
  SPI_FormatStepParam(b, t1, sizeof(t1), &Row.aParam[1]);
  const bool Has0 = Row.aParam[0].sName != nullptr;
  const bool Has1 = Row.aParam[1].sName != nullptr;
  if (Step.Action == SPI_STEP_WRITE_DATA) {
    PRINTF_Snprintf(sLine, LineSize, "Executing %s - 0x%02X", Row.sName, Step.abData[0]);
    for (uint32_t i = 1; i < a && i < SPI_STEP_DATA_SIZE; ++i) {
      size_t Len = std::strlen(sLine);
      PRINTF_Snprintf(sLine + Len, LineSize - Len, ", 0x%02X", Step.abData[i]);
    }
    if (a >= SPI_STEP_DATA_SIZE) {
      size_t Len = std::strlen(sLine);
      PRINTF_Snprintf(sLine + Len, LineSize - Len, "...");
    }
  } else if (Has0 && Has1) {
    PRINTF_Snprintf(sLine, LineSize, "Executing %s (%s, %s)", Row.sName, t0, t1);
  } else if (Has0 || Has1) {
    PRINTF_Snprintf(sLine, LineSize, "Executing %s (%s)", Row.sName, Has0 ? t0 : t1);
  } else if (Step.Action == SPI_STEP_COMMENT) {
    char acComment[SPI_STEP_COMMENT_SIZE];
    APP_CopyField(acComment, sizeof(acComment), Step.acComment, sizeof(Step.acComment));
    PRINTF_Snprintf(sLine, LineSize, "//\r\n   // %s\r\n   //", acComment);
  } else {
    PRINTF_Snprintf(sLine, LineSize, "Executing %s ()", Row.sName);
  }
}

}  // namespace

uint8_t* SPI_GetVarBuffer(void) { return _abVar; }

void SPI_TEST_SetStepBounds(uint32_t MaxSteps, uint32_t MaxMs) {
  _MaxSteps = MaxSteps != 0 ? MaxSteps : SPI_STEPS_MAX_EXECUTED;
  _MaxMs = MaxMs != 0 ? MaxMs : SPI_STEPS_MAX_MS;
}

const char* SPI_ExecStep(const SPI_STEP* pStep, uint32_t* pIndex) {
  const SPI_STEP_ACTION* pRow = SPI_GetStepAction(pStep->Action);
  if (pRow == nullptr) {
    ++*pIndex;  /* no such action: the step does nothing */
    return nullptr;
  }
  uint32_t a = pStep->Value0, b = pStep->Value1;
  SPI_ClampStepValue(&a, &pRow->aParam[0]);
  SPI_ClampStepValue(&b, &pRow->aParam[1]);
  char acLine[128];
  _StepLine(*pStep, *pRow, a, b, acLine, sizeof(acLine));
  APP_BeginOperation(acLine);
  uint32_t Next = *pIndex + 1;
  STEP_ARGS x = {a, b, pStep->abData, &Next};
  const char* sErr = _apfHandler[pStep->Action](x);
  *pIndex = Next;
  APP_EndOperation();
  return sErr;
}

int SPI_RunSteps(const SPI_STEP* paSteps, uint32_t NumSteps, const char* sName) {
  char acHead[128];
  PRINTF_Snprintf(acHead, sizeof(acHead), "Executing %s...", sName);
  APP_BeginOperation(acHead);
  const uint32_t t0 = SYS_GetTickMs();
  uint32_t Index = 0, NumExecuted = 0;
  int r = 0;
  while (Index < NumSteps) {
    if (NumExecuted >= _MaxSteps || SYS_GetTickMs() - t0 >= _MaxMs) {
      APP_ErrorOutf("Custom %s did not finish", sName);
      r = -1;
      break;
    }
    const char* sErr = SPI_ExecStep(&paSteps[Index], &Index);
    ++NumExecuted;
    if (APP_HasError()) {
      r = -1;
      break;
    }
    if (sErr != nullptr) {
      APP_ErrorOut(sErr);
      r = -1;
      break;
    }
  }
  if (r == 0) {
    APP_EndOperationEx("Executed successfully");
  } else {
    APP_EndOperation();
  }
  VEZOREVI_SetTMS();  /* a sequence never leaves chip select active */
  return r;
}
