/* SVF_RunTest: RUNTEST [run state] [count TCK|SCK] [min time SEC]
 * [MAXIMUM max time SEC] [ENDSTATE end state] ";". The run state and the
 * run end state persist from one RUNTEST to the next. */
#include "SVF_Internal.h"

#include "TAP.h"
#include "UTIL.h"

namespace {
bool _IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/* Whether the text after white space, digits, signs, points and exponent
 * letters goes on with "SEC": then the number is a time, not a count. */
bool _NumberIsTime() {
  uint32_t i = 0;
  for (char c; (c = SVF_PeekAt(i)) != '\0'; ++i) {
    bool Skip = c == ' ' || c == '\t' || c == '\r' || c == '\n' || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
                c == '.' || c == 'E' || c == 'e';
    if (!Skip) {
      break;
    }
  }
  return UTIL_ToLower((unsigned char)SVF_PeekAt(i)) == 's' && UTIL_ToLower((unsigned char)SVF_PeekAt(i + 1)) == 'e' &&
         UTIL_ToLower((unsigned char)SVF_PeekAt(i + 2)) == 'c';
}
/* A time in microseconds, "SEC" and a check of its sign; the messages name
 * it sWhich ("minimum") and, at the start of a sentence, sWhichCap. */
int _ReadTime(const char* sWhich, const char* sWhichCap, int64_t* pUs) {
  if (SVF_ReadReal(6, pUs) != 0) {
    return -1;
  }
  if (!SVF_MatchWord("SEC")) {
    return SVF_SyntaxError("Missing identifier \"SEC\" after specifying %s time !", sWhich);
  }
  if (*pUs < 0) {
    return SVF_SyntaxError("%s time must be a positive real number !", sWhichCap);
  }
  return 0;
}
}  // namespace

void SVF_HandleRUNTEST(void) {
  SVF_Log("Handling RUNTEST");
  int RunState = TAP_UNKNOWN;
  SVF_SkipWhite();
  if (_IsLetter(SVF_Peek()) && SVF_ReadStableState(&RunState) != 0) {
    return;
  }
  uint32_t NumClocks = 0;
  int IsSCK = 0;
  if (!_NumberIsTime()) {
    if (SVF_ReadInteger(&NumClocks) != 0) {
      return;
    }
    if (SVF_MatchWord("SCK")) {
      IsSCK = 1;
    } else if (!SVF_MatchWord("TCK")) {
      SVF_SyntaxError("Missing identifier \"TCK\", \"SCK\" or \"SEC\" in command \"RUNTEST\" !");
      return;
    }
    if (NumClocks == 0) {
      SVF_SyntaxError("At least one clock must be specified !");
      return;
    }
  }
  int64_t MinUs = -1;
  SVF_SkipWhite();
  if (SVF_Peek() != ';' && !_IsLetter(SVF_Peek()) && _ReadTime("minimum", "Minimum", &MinUs) != 0) {
    return;
  }
  if (NumClocks == 0 && MinUs < 0) {
    SVF_SyntaxError("Either number of clocks or minimum time must be specified !");
    return;
  }
  int64_t MaxUs = -1;
  if (SVF_MatchWord("MAXIMUM")) {
    if (_ReadTime("maximum", "Maximum", &MaxUs) != 0) {
      return;
    }
    if (MinUs >= 0 && MinUs >= MaxUs) {
      SVF_SyntaxError("Maximum time must be greater than minimum time !");
      return;
    }
  }
  int EndState = TAP_UNKNOWN;
  if (SVF_MatchWord("ENDSTATE") && SVF_ReadStableState(&EndState) != 0) {
    return;
  }
  if (SVF_ExpectChar(';') != 0 || SVF_Failed()) {
    return;
  }
  int Run = RunState != TAP_UNKNOWN ? RunState : SVF_GetRunState();
  int End = EndState != TAP_UNKNOWN ? EndState : RunState != TAP_UNKNOWN ? RunState : SVF_GetRunEndState();
  SVF_SetRunStates(Run, End);
  SVF_Executor()->pfExecRUNTEST(NumClocks, IsSCK, MinUs, MaxUs);
}
