/* TOVAN_Text: target text, wildcards and the send list. Both roads of
 * target text (Quorl channel 0, semihosting output) collect lines in a
 * 16 MB buffer of their own and look for the wildcards in each; triggers
 * of the send list match the text byte by byte. */
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "TOVAN_Internal.h"
#include "UTIL.h"

namespace {

std::vector<TOVAN_SEND> _Sends;
char*    _pShLine = nullptr;  /* the semihosting line buffer, made on first use */
uint32_t _ShPos = 0;

bool _IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

int TOVAN_AddSend(const char* sText, const char* sTrigger) {
  TOVAN_SEND e = {};
  e.sText = strdup(sText);
  e.sTrigger = sTrigger != nullptr ? strdup(sTrigger) : nullptr;
  if (e.sText == nullptr || (sTrigger != nullptr && e.sTrigger == nullptr)) {
    free(e.sText);
    free(e.sTrigger);
    return -1;
  }
  e.TextLen = (uint32_t)strlen(e.sText);
  e.TriggerLen = e.sTrigger != nullptr ? (uint32_t)strlen(e.sTrigger) : 0;
  e.Pending = e.sTrigger != nullptr ? 0 : (uint16_t)e.TextLen;
  _Sends.push_back(e);
  return 0;
}

int TOVAN_GetNumSends(void) { return (int)_Sends.size(); }

const TOVAN_SEND* TOVAN_GetSend(int Index) {
  return Index >= 0 && (size_t)Index < _Sends.size() ? &_Sends[(size_t)Index] : nullptr;
}

int TOVAN__TakeSendByte(void) {
  for (TOVAN_SEND& e : _Sends) {
    if (e.Pending > 0) {
      uint8_t c = (uint8_t)e.sText[e.TextLen - e.Pending];
      e.Pending--;
      return c;
    }
  }
  return -1;
}

/* Writes what is pending of each send entry to channel 0. */
void TOVAN__PollSends(void) {
  for (TOVAN_SEND& e : _Sends) {
    if (e.Pending > 0) {
      int r = TOVAN__QuorlWrite(0, e.sText + (e.TextLen - e.Pending), e.Pending);
      if (r > 0) {
        e.Pending = (uint16_t)(e.Pending - (uint16_t)(r < (int)e.Pending ? r : e.Pending));
      }
    }
  }
}

void TOVAN_MatchTriggers(const uint8_t* pData, uint32_t NumBytes) {
  for (TOVAN_SEND& e : _Sends) {
    if (e.sTrigger == nullptr || e.TriggerLen == 0) {
      continue;
    }
    for (uint32_t i = 0; i < NumBytes; ++i) {
      if (pData[i] == (uint8_t)e.sTrigger[e.MatchPos] && e.Pending == 0) {
        if (++e.MatchPos == e.TriggerLen) {
          e.Pending = (uint16_t)e.TextLen;
          e.MatchPos = 0;
        }
      } else {
        e.MatchPos = 0;  /* the byte is not compared with the first trigger byte again */
      }
    }
  }
}

void TOVAN_PrintTarget(const char* pText, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return;
  }
  TOVAN__Console(1, pText, NumBytes);
  if (TOVAN_Settings.CopyToStderr) {
    TOVAN__Console(2, pText, NumBytes);
  }
}

const char* TOVAN_FindWildcard(const char* sWildcard, const char* sLine) {
  if (sWildcard == nullptr || sWildcard[0] == 0) {
    return nullptr;
  }
  return strstr(sLine, sWildcard);
}

/* The exit value after a wildcard: the text to the end of the line without
 * trailing blanks (and, with SkipLeading, without leading ones) when it is
 * decimal digits only (an empty text gives 0); -1 when it is not. */
static bool _ExitValue(const char* sAfter, bool SkipLeading, int* pValue) {
  if (SkipLeading) {
    while (_IsBlank(*sAfter)) {
      ++sAfter;
    }
  }
  size_t n = strlen(sAfter);
  while (n > 0 && _IsBlank(sAfter[n - 1])) {
    --n;
  }
  for (size_t i = 0; i < n; ++i) {
    if (sAfter[i] < '0' || sAfter[i] > '9') {
      return false;
    }
  }
  uint32_t v = 0;
  std::string s(sAfter, n);
  const char* p = s.c_str();
  UTIL_ParseInt(&p, &v);
  *pValue = (int)v;
  return true;
}

/* The exit wildcard (with Exit) and the pass and fail wildcards (with
 * PassFail), in that order; pfShow shows what belongs before the separator.
 * Returns only when none of them is in the line. */
static void _CheckEndWildcards(const char* sLine, bool Semihost, bool Exit, bool PassFail,
                               void (*pfShow)(const void*), const void* pCtx) {
  const TOVAN_SETTINGS& S = TOVAN_Settings;
  const char* p = Exit ? TOVAN_FindWildcard(S.sWildExit, sLine) : nullptr;
  if (p != nullptr) {
    pfShow(pCtx);
    TOVAN_Print(1, TOVAN_SEPARATOR);
    int Value = 0;
    if (_ExitValue(p + strlen(S.sWildExit), Semihost, &Value)) {
      TOVAN_Print(1, Semihost ? "Target SH wildcard exit value %i.\n" : "Target Quorl wildcard exit value %i.\n", Value);
    } else {
      Value = 0;
    }
    TOVAN_Exit(Value, nullptr);
    return;
  }
  if (!PassFail) {
    return;
  }
  if (TOVAN_FindWildcard(S.sWildPass, sLine) != nullptr) {
    pfShow(pCtx);
    TOVAN_Print(1, TOVAN_SEPARATOR);
    TOVAN_Print(1, "Received pass wildcard (%s) from target. Exit with 0.\n", S.sWildPass);
    TOVAN_Exit(0, nullptr);
  } else if (TOVAN_FindWildcard(S.sWildFail, sLine) != nullptr) {
    pfShow(pCtx);
    TOVAN_Print(1, TOVAN_SEPARATOR);
    TOVAN_Print(1, "Received fail wildcard (%s) from target. Exit with -1.\n", S.sWildFail);
    TOVAN_Exit(-1, nullptr);
  }
}

struct SPAN {
  const char* p;
  uint32_t    n;
};

static void _ShowSpan(const void* pCtx) {
  const SPAN* s = static_cast<const SPAN*>(pCtx);
  TOVAN_PrintTarget(s->p, s->n);
}

/* Writes all bytes to channel 0, repeating until the target took them. */
static void _WriteAll(const char* p, uint32_t n) {
  while (n > 0) {
    int r = TOVAN__QuorlWrite(0, p, n);
    if (r < 0) {
      TOVAN_Exit(-1, "Error writing Quorl data.");
      return;
    }
    p += r;
    n -= (uint32_t)r;
  }
}

void TOVAN__ExamineQuorlLine(const char* sLine, uint32_t NumBytes) {
  const TOVAN_SETTINGS& S = TOVAN_Settings;
  SPAN Whole = {sLine, NumBytes};
  _CheckEndWildcards(sLine, false, true, false, _ShowSpan, &Whole);
  if (TOVAN_FindWildcard(S.sWildArgs, sLine) != nullptr) {
    TOVAN_PrintTarget(sLine, NumBytes > 0 && sLine[NumBytes - 1] == '\n' ? NumBytes - 1 : NumBytes);
    if (S.sArgs != nullptr) {
      _WriteAll(S.sArgs, (uint32_t)strlen(S.sArgs) + 1);  /* with its NUL */
    }
    _WriteAll("\n", 1);
    if (S.sArgs != nullptr) {
      TOVAN_PrintTarget(S.sArgs, (uint32_t)strlen(S.sArgs));
    }
    TOVAN_PrintTarget("\n", 1);
    return;
  }
  _CheckEndWildcards(sLine, false, false, true, _ShowSpan, &Whole);
  TOVAN_PrintTarget(sLine, NumBytes);
}

void TOVAN_HandleTargetText(const char* pText, uint32_t NumBytes) {
  if (_pShLine == nullptr) {
    _pShLine = static_cast<char*>(malloc(TOVAN_LINE_BUF_SIZE));
    if (_pShLine == nullptr) {
      TOVAN_Exit(-1, "Could not allocate memory for the target's text.");
      return;
    }
  }
  const char* pPending = pText;
  for (uint32_t i = 0; i < NumBytes; ++i) {
    char c = pText[i];
    if (c != 0) {
      _pShLine[_ShPos] = c;
    }
    if (c == '\n' || c == 0 || _ShPos == TOVAN_LINE_FULL) {
      uint32_t End = c != 0 ? _ShPos + 1 : _ShPos;
      _pShLine[End] = 0;
      /* the span up to this byte; a NUL ends formatted output and is not shown */
      SPAN Span = {pPending, (uint32_t)(pText + i + 1 - pPending) - (c == 0 ? 1u : 0u)};
      _CheckEndWildcards(_pShLine, true, true, true, _ShowSpan, &Span);
      if (c != 0) {
        _ShPos = 0;  /* after a NUL the unfinished line goes on */
      }
      TOVAN_PrintTarget(Span.p, Span.n);
      pPending = pText + i + 1;
    } else {
      ++_ShPos;
    }
  }
  TOVAN_PrintTarget(pPending, (uint32_t)(pText + NumBytes - pPending));
  TOVAN_MatchTriggers(reinterpret_cast<const uint8_t*>(pText), NumBytes);
}

void TOVAN__FreeSends(void) {
  for (TOVAN_SEND& e : _Sends) {
    free(e.sText);
    free(e.sTrigger);
  }
  _Sends.clear();
}

void TOVAN__ResetText(void) {
  TOVAN__FreeSends();
  _ShPos = 0;
}
