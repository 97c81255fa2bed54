/* Playing SVF texts in memory with a recording executor (no probe): the
 * commands the reader hands over, as text, the console output and the
 * error class. */
#ifndef SVF_TESTPLAY_H
#define SVF_TESTPLAY_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SVF.h"
#include "TAP.h"

struct SVF_PLAYED {
  int Class;
  std::vector<std::string> Ops;  /* one per executor call */
  std::string Out;               /* standard output of the run */
};

namespace svftest {

inline std::vector<std::string>& Ops() {
  static std::vector<std::string> v;
  return v;
}

/* A buffer in SVF notation: most significant byte first, lower-case hex. */
inline std::string Hex(const uint8_t* p, uint32_t NumBits) {
  if (p == nullptr) {
    return "-";
  }
  static const char acHex[] = "0123456789abcdef";
  std::string s;
  for (uint32_t i = (NumBits + 7) / 8; i-- > 0;) {
    s += acHex[p[i] >> 4];
    s += acHex[p[i] & 15];
  }
  return s;
}

inline std::string Set(const char* sName, int Kind) {
  const ScanParams* p = SVF_GetScanParams(Kind);
  std::string s = std::string(sName) + " " + std::to_string(p->NumBits);
  if (p->NumBits > 0) {
    s += " TDI " + Hex(p->pTDI, p->NumBits) + " TDO " + Hex(p->pTDO, p->NumBits) + " MASK " +
         Hex(p->pMASK, p->NumBits) + " SMASK " + Hex(p->pSMASK, p->NumBits);
  }
  return s;
}

inline void ExecSDR() {
  Ops().push_back(Set("SDR", SVF_SCAN_SDR) + " | " + Set("HDR", SVF_SCAN_HDR) + " | " + Set("TDR", SVF_SCAN_TDR) +
                  " | END " + TAP_GetSVFName(SVF_GetEndDR()));
}
inline void ExecSIR() {
  Ops().push_back(Set("SIR", SVF_SCAN_SIR) + " | " + Set("HIR", SVF_SCAN_HIR) + " | " + Set("TIR", SVF_SCAN_TIR) +
                  " | END " + TAP_GetSVFName(SVF_GetEndIR()));
}
inline void ExecRUNTEST(uint32_t NumClocks, int IsSCK, int64_t MinUs, int64_t MaxUs) {
  Ops().push_back("RUNTEST " + std::to_string(NumClocks) + (IsSCK ? " SCK" : " TCK") + " MIN " +
                  std::to_string(MinUs) + " MAX " + std::to_string(MaxUs) + " RUN " +
                  TAP_GetSVFName(SVF_GetRunState()) + " END " + TAP_GetSVFName(SVF_GetRunEndState()));
}
inline void ExecSTATE(const int* pa, int n) {
  std::string s = "STATE";
  for (int i = 0; i < n; ++i) {
    s += std::string(" ") + TAP_GetSVFName(pa[i]);
  }
  Ops().push_back(s);
}
inline void ExecFREQUENCY(uint64_t Hz) { Ops().push_back("FREQUENCY " + std::to_string(Hz)); }
inline void SetSpeed(uint32_t kHz) { Ops().push_back("SPEED " + std::to_string(kHz)); }
inline void Flush() { Ops().push_back("FLUSH"); }
inline void Forget() {}

inline const SVF_EXECUTOR* Recorder() {
  static const SVF_EXECUTOR e = {ExecSDR, ExecSIR, ExecRUNTEST, ExecSTATE, ExecFREQUENCY, SetSpeed, Flush, Forget};
  return &e;
}

}  // namespace svftest

/* Plays sText as the file "t.svf"; the first and last executor calls
 * (default speed, flush) are left out of Ops. */
inline SVF_PLAYED SvfPlay(const std::string& sText) {
  svftest::Ops().clear();
  SVF_ClearError();
  SVF_SetExecutor(svftest::Recorder());
  fflush(stdout);
  FILE* pTmp = tmpfile();
  int Saved = dup(STDOUT_FILENO);
  dup2(fileno(pTmp), STDOUT_FILENO);
  SVF_LEXER Lexer;
  SVF_InitLexer(&Lexer, sText.c_str());
  SVF_FILE_SINK User = {&Lexer, "t.svf"};
  SVF_ERROR_SINK Sink = {SVF_FileErrorSink, &User};
  SVF_Run(&Lexer, &Sink);
  fflush(stdout);
  dup2(Saved, STDOUT_FILENO);
  close(Saved);
  SVF_PLAYED r;
  rewind(pTmp);
  char ac[4096];
  for (size_t n; (n = fread(ac, 1, sizeof(ac), pTmp)) > 0;) {
    r.Out.append(ac, n);
  }
  fclose(pTmp);
  r.Class = SVF_GetErrorClass();
  std::vector<std::string>& v = svftest::Ops();
  EXPECT_GE(v.size(), 2u);
  EXPECT_EQ(v.front(), "SPEED 1000");
  EXPECT_EQ(v.back(), "FLUSH");
  r.Ops.assign(v.begin() + 1, v.end() - 1);
  SVF_SetExecutor(nullptr);
  return r;
}

#endif
