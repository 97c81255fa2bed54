/* libFuzzer target: the SVF reader (lexer, numbers, hex data, scan
 * parameters, every command) on arbitrary text in a heap block of exactly
 * its size plus the NUL, so any read past the end shows. The executor only
 * checks what it is handed: every stored buffer holds at least the bytes of
 * its bit count (each is read whole), STATE lists are short and hold TAP
 * states, and no command comes after an error is recorded. Console output
 * goes to /dev/null. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "SVF.h"
#include "TAP.h"

namespace {

volatile uint8_t _Sink;

void _Touch(int Kind) {
  const ScanParams* p = SVF_GetScanParams(Kind);
  uint32_t NumBytes = (uint32_t)(((uint64_t)p->NumBits + 7) / 8);
  if (p->NumBits != 0 && p->pTDI == nullptr) {
    std::abort();  /* a stored set with bits always has its TDI */
  }
  for (const uint8_t* b : {p->pTDI, p->pTDO, p->pMASK, p->pSMASK}) {
    for (uint32_t i = 0; b != nullptr && i < NumBytes; ++i) {
      _Sink = _Sink ^ b[i];
    }
  }
}

void _CheckNoError() {
  if (SVF_GetErrorClass() != SVF_CLASS_NONE) {
    std::abort();  /* nothing is carried out once an error is recorded */
  }
}

void _ExecSDR() {
  _CheckNoError();
  _Touch(SVF_SCAN_HDR);
  _Touch(SVF_SCAN_SDR);
  _Touch(SVF_SCAN_TDR);
}
void _ExecSIR() {
  _CheckNoError();
  _Touch(SVF_SCAN_HIR);
  _Touch(SVF_SCAN_SIR);
  _Touch(SVF_SCAN_TIR);
}
void _ExecRUNTEST(uint32_t, int, int64_t, int64_t) {
  _CheckNoError();
  if (!TAP_IsStable(SVF_GetRunState()) || !TAP_IsStable(SVF_GetRunEndState())) {
    std::abort();
  }
}
void _ExecSTATE(const int* pa, int n) {
  _CheckNoError();
  if (n < 1 || n > 128 || !TAP_IsStable(pa[n - 1])) {
    std::abort();
  }
  for (int i = 0; i < n; ++i) {
    if (pa[i] < 0 || pa[i] >= TAP_NUM_STATES) {
      std::abort();
    }
  }
}
void _ExecFREQUENCY(uint64_t) { _CheckNoError(); }
void _SetSpeed(uint32_t) {}
void _Flush() {}
void _Forget() {}

const SVF_EXECUTOR _Checker = {_ExecSDR, _ExecSIR, _ExecRUNTEST, _ExecSTATE, _ExecFREQUENCY, _SetSpeed, _Flush, _Forget};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) {
    return 0;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  const void* pNul = std::memchr(pData, 0, Size);
  size_t n = pNul != nullptr ? (size_t)(static_cast<const uint8_t*>(pNul) - pData) : Size;
  char* p = static_cast<char*>(std::malloc(n + 1));
  std::memcpy(p, pData, n);
  p[n] = 0;
  SVF_ClearError();
  SVF_SetExecutor(&_Checker);
  SVF_LEXER Lexer;
  SVF_InitLexer(&Lexer, p);
  SVF_FILE_SINK User = {&Lexer, "fuzz.svf"};
  SVF_ERROR_SINK Sink = {SVF_FileErrorSink, &User};
  SVF_Run(&Lexer, &Sink);
  std::free(p);
  return 0;
}
