/* SVF_Commands: the keyword table in its search order and the handlers of
 * ENDDR, ENDIR, FREQUENCY, the six scan commands, STATE and TRST. Every
 * handler logs "Handling <keyword>", parses its command up to and with the
 * ";", and acts only when no error is recorded. */
#include "SVF_Internal.h"

#include "SYS_MEM.h"
#include "TAP.h"

namespace {

// Frees a set that never reached HandleScanParams; after that call this code no longer touches the
// four buffers.
void _FreeNew(ScanParams* p) {
  SYS_MEM_Free(p->pTDI);
  SYS_MEM_Free(p->pTDO);
  SYS_MEM_Free(p->pMASK);
  SYS_MEM_Free(p->pSMASK);
}

/* A scan command: its parameters merged into the kind's set; SDR and SIR
 * (Execute) refuse 0 bits and then run. */
void _Scan(const char* sCommand, int Kind, bool Execute) {
  SVF_Log("Handling %s", sCommand);
  ScanParams New = {0, nullptr, nullptr, nullptr, nullptr};
  if (SVF_ParseScanParams(sCommand, &New) != 0) {
    _FreeNew(&New);
    return;
  }
  // Header and trailer kinds may have 0 bits: "HDR 0;" passes this test, while "SDR 0;" ends as a
  // syntax error with nothing stored.
  if (Execute && New.NumBits == 0) {
    _FreeNew(&New);
    SVF_SyntaxError("Bit length of 0 is not allowed with \"%s\" command !", sCommand);
    return;
  }
  // The ";" is required before the merge, so a command cut short leaves the kind's stored set as
  // it was.
  if (SVF_ExpectChar(';') != 0) {
    _FreeNew(&New);
    return;
  }
  HandleScanParams(SVF_ScanSet(Kind), New.NumBits, New.pTDI, New.pTDO, New.pMASK, New.pSMASK, sCommand);
  // The merge returns nothing; an error recorded by now shows only in SVF_Failed, and the scan
  // must then not reach the chain.
  if (Execute && !SVF_Failed()) {
    if (Kind == SVF_SCAN_SDR) {
      SVF_Executor()->pfExecSDR();
    } else {
      SVF_Executor()->pfExecSIR();
    }
  }
}

void _HandleHDR() { _Scan("HDR", SVF_SCAN_HDR, false); }
void _HandleHIR() { _Scan("HIR", SVF_SCAN_HIR, false); }
void _HandleTDR() { _Scan("TDR", SVF_SCAN_TDR, false); }
void _HandleTIR() { _Scan("TIR", SVF_SCAN_TIR, false); }
void _HandleSDR() { _Scan("SDR", SVF_SCAN_SDR, true); }
void _HandleSIR() { _Scan("SIR", SVF_SCAN_SIR, true); }

// Common body of ENDDR and ENDIR. pfStore runs only once the state proved stable and the ";" was
// read, so a faulty command keeps the earlier end state.
void _HandleEnd(const char* sCommand, void (*pfStore)(int)) {
  SVF_Log("Handling %s", sCommand);
  int State = TAP_UNKNOWN;
  if (SVF_ReadStableState(&State) != 0 || SVF_ExpectChar(';') != 0 || SVF_Failed()) {
    return;
  }
  SVF_Log("%s(): State = %s", sCommand, TAP_GetDisplayName(State));
  pfStore(State);
}
void _HandleENDDR() { _HandleEnd("ENDDR", SVF_SetEndDR); }
void _HandleENDIR() { _HandleEnd("ENDIR", SVF_SetEndIR); }

void _HandleFREQUENCY() {
  SVF_Log("Handling FREQUENCY");
  int64_t Hz = 0;
  SVF_SkipWhite();
  // A bare "FREQUENCY;" skips the number and passes 0 Hz on. With "1.5E6 HZ" the digits 15 are
  // shifted by 6 - 1 = 5 places, giving 1500000.
  if (SVF_Peek() != ';') {
    if (SVF_ReadReal(0, &Hz) != 0) {
      return;
    }
    SVF_Log("FREQUENCY, new speed: %lld (Hz)", (long long)Hz);
    if (!SVF_MatchWord("HZ")) {
      SVF_SyntaxError("Missing identifier \"HZ\" after definition of new frequency !");
      return;
    }
  }
  if (SVF_ExpectChar(';') != 0 || SVF_Failed()) {
    return;
  }
  SVF_Executor()->pfExecFREQUENCY((uint64_t)Hz);
}

void _HandleSTATE() {
  SVF_Log("Handling STATE");
  int aState[128];
  int n = 0;
  for (;;) {
    SVF_SkipWhite();
    if (SVF_Failed()) {
      return;
    }
    char c = SVF_Peek();
    if (c == ';') {
      break;
    }
    if (c == '\0') {
      SVF_SyntaxError("Missing ';' before end of file !");
      return;
    }
    int State = TAP_UNKNOWN;
    if (SVF_ReadState(&State) != 0) {
      return;
    }
    // Tested before the store: 128 states fit, the 129th is refused instead of written behind the
    // array.
    if (n == (int)(sizeof(aState) / sizeof(aState[0]))) {
      SVF_SyntaxError("Too many states specified in command \"STATE\" !");
      return;
    }
    aState[n++] = State;
  }
  if (SVF_ExpectChar(';') != 0) {
    return;
  }
  // Must precede the stability test, which reads aState[n - 1].
  if (n == 0) {
    SVF_SyntaxError("No stable state specified when using command \"STATE\" !");
    return;
  }
  // Only the last state has to be stable, since the TAP rests there; those before it may be
  // passing states.
  if (!TAP_IsStable(aState[n - 1])) {
    SVF_SyntaxError("\"%s\" is not a stable JTAG state !", TAP_GetSVFName(aState[n - 1]));
    return;
  }
  if (!SVF_Failed()) {
    SVF_Executor()->pfExecSTATE(aState, n);
  }
}

void _HandleTRST() {
  SVF_Log("Handling TRST");
  static const struct {
    const char* sWord;
    const char* sLog;
  } aMode[] = {{"ON", "TRST: ON"}, {"OFF", "TRST: OFF"}, {"Z", "TRST: HIGH-Z"}, {"ABSENT", "TRST: ABSENT"}};
  bool Known = false;
  for (const auto& m : aMode) {
    // Once a mode matched, Known keeps the later words from being tried: in "TRST ON OFF;" the OFF
    // stays unread and fails where the ";" is expected.
    if (!Known && SVF_MatchWord(m.sWord)) {
      SVF_Log("%s", m.sLog);
      Known = true;
    }
  }
  if (!Known) {
    SVF_Log("TRST: Invalid");
    SVF_SyntaxError("Invalid TRST mode identifier !");
    return;
  }
  if (SVF_ExpectChar(';') != 0 || SVF_Failed()) {
    return;
  }
  SVF_Warning("Command \"TRST\" is not supported in this software version !");
}

// Order matters: SVF_LookUpKeyword takes the first entry the text begins with. PIO ahead of PIOMAP
// would claim "PIOMAP" and leave "MAP" to its handler. The null entry ends the search and must
// stay last.
const SVF_KEYWORD _aKeyword[] = {
    {"ENDDR", _HandleENDDR},  {"ENDIR", _HandleENDIR}, {"FREQUENCY", _HandleFREQUENCY},
    {"HDR", _HandleHDR},      {"HIR", _HandleHIR},     {"PIOMAP", SVF_HandlePIOMAP},
    {"PIO", SVF_HandlePIO},   {"RUNTEST", SVF_HandleRUNTEST}, {"SDR", _HandleSDR},
    {"SIR", _HandleSIR},      {"STATE", _HandleSTATE}, {"TDR", _HandleTDR},
    {"TIR", _HandleTIR},      {"TRST", _HandleTRST},   {nullptr, nullptr},
};

}  // namespace

const SVF_KEYWORD* SVF_GetKeywordTable(void) { return _aKeyword; }
