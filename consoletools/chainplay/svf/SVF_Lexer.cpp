/* SVF_Lexer: white space, comments, words, expected characters and
 * identifiers of the text being played, and the reporting of syntax
 * errors with their position. Lines and columns count from 0; LF starts a
 * new line, CR only returns to column 0. After the first syntax error every
 * operation fails at once. */
#include "SVF_Internal.h"

#include "PRINTF.h"
#include "UTIL.h"

namespace {
// Set by SVF_BeginParse, which must come first: the operations below use _pLex without a null
// test. Both pointers are kept, so the lexer and the sink must outlive the parse.
SVF_LEXER* _pLex = nullptr;
const SVF_ERROR_SINK* _pSink = nullptr;

bool _IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool _IsIdentChar(char c) { return _IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

/* Consumes one character, whatever it is (not the end). */
void _Take() {
  char c = *_pLex->pPos++;
  // In CR LF the CR resets the column and the LF alone counts the line, so the pair is one line
  // break.
  if (c == '\n') {
    _pLex->Line++;
    _pLex->Column = 0;
    _pLex->pLineStart = _pLex->pPos;
  } else if (c == '\r') {
    _pLex->Column = 0;
    _pLex->pLineStart = _pLex->pPos;
  } else {
    _pLex->Column++;
  }
}
}  // namespace

void SVF_InitLexer(SVF_LEXER* pLexer, const char* sText) {
  pLexer->pText = sText;
  pLexer->pPos = sText;
  pLexer->pLineStart = sText;
  pLexer->Line = 0;
  pLexer->Column = 0;
  pLexer->HasError = 0;
}

void SVF_BeginParse(SVF_LEXER* pLexer, const SVF_ERROR_SINK* pSink) {
  _pLex = pLexer;
  _pSink = pSink;
}

SVF_LEXER* SVF_Lexer(void) { return _pLex; }

int SVF_SyntaxError(const char* sFormat, ...) {
  if (_pLex->HasError) {
    return -1;
  }
  // Set before the sink is called, so a further error is dropped. The constant result -1 lets
  // callers return the call itself.
  _pLex->HasError = 1;
  char ac[512];
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(ac, (int32_t)sizeof(ac), sFormat, Args);
  va_end(Args);
  if (_pSink != nullptr && _pSink->pfError != nullptr) {
    _pSink->pfError(_pSink->pUser, ac);
  }
  return -1;
}

// Two sources: a failed allocation in SVF_ReadHexData records its class without setting HasError,
// so HasError alone would miss it.
int SVF_Failed(void) { return _pLex->HasError || SVF_GetErrorClass() != SVF_CLASS_NONE; }

/* The file sink: the message with the position and the text of the line. */
void SVF_FileErrorSink(void* pUser, const char* sText) {
  const SVF_FILE_SINK* p = (const SVF_FILE_SINK*)pUser;
  const SVF_LEXER* pL = p->pLexer;
  char ac[500];
  UTIL_Snprintf(ac, (int32_t)sizeof(ac), "%s\n  Error in file [%s], line %d, column %d:\n  \"", sText, p->sPath,
                pL->Line + 1, pL->Column + 1);
  uint32_t Len = 0;
  while (Len < 75 && pL->pLineStart[Len] != '\0' && pL->pLineStart[Len] != '\n' && pL->pLineStart[Len] != '\r') {
    ++Len;
  }
  UTIL_AppendStringN(ac, pL->pLineStart, Len, (uint32_t)sizeof(ac));
  UTIL_AppendString(ac, "\"\n", (uint32_t)sizeof(ac));
  SVF_SetError(ac, SVF_CLASS_SYNTAX);
}

char SVF_Peek(void) { return *_pLex->pPos; }

char SVF_PeekAt(uint32_t Offset) {
  for (uint32_t i = 0; i < Offset; ++i) {
    if (_pLex->pPos[i] == '\0') {
      return '\0';
    }
  }
  return _pLex->pPos[Offset];
}

void SVF_Advance(uint32_t NumChars) {
  for (uint32_t i = 0; i < NumChars && *_pLex->pPos != '\0'; ++i) {
    _Take();
  }
}

// Leaves comments alone and does not look at HasError. SVF_MatchWord and SVF_ExpectChar skip with
// it, so a comment in front of the expected text counts as a mismatch.
void SVF_SkipWhite(void) {
  for (;;) {
    char c = *_pLex->pPos;
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      return;
    }
    _Take();
  }
}

int SVF_SkipWhiteAndComments(void) {
  if (_pLex->HasError) {
    return -1;
  }
  for (;;) {
    SVF_SkipWhite();
    const char* p = _pLex->pPos;
    if (p[0] == '!' || (p[0] == '/' && p[1] == '/')) {
      while (*_pLex->pPos != '\0' && *_pLex->pPos != '\n') {
        _Take();
      }
      if (*_pLex->pPos == '\n') {
        _Take();
      }
    } else if (p[0] == '/' && p[1] == '*') {
      SVF_Advance(2);
      for (;;) {
        const char* q = _pLex->pPos;
        if (q[0] == '\0') {
          return SVF_SyntaxError("Unexpected end-of-file in comment");
        }
        if (q[0] == '/' && q[1] == '*') {
          return SVF_SyntaxError("Nested comments not allowed");
        }
        if (q[0] == '*' && q[1] == '/') {
          SVF_Advance(2);
          break;
        }
        _Take();
      }
    } else {
      return 0;
    }
  }
}

// Returns 1 on a match, where its neighbours return 0 for success. What follows the word is not
// examined: "HZ" also matches the start of "HZX". Without a match only white space is consumed, so
// callers can try one word after another.
int SVF_MatchWord(const char* sWord) {
  if (_pLex->HasError) {
    return 0;
  }
  SVF_SkipWhite();
  uint32_t n = UTIL_StrLen(sWord);
  for (uint32_t i = 0; i < n; ++i) {
    if (_pLex->pPos[i] == '\0' || UTIL_ToLower((unsigned char)_pLex->pPos[i]) != UTIL_ToLower((unsigned char)sWord[i])) {
      return 0;
    }
  }
  SVF_Advance(n);
  return 1;
}

int SVF_ExpectChar(char c) {
  if (_pLex->HasError) {
    return -1;
  }
  SVF_SkipWhite();
  char Found = *_pLex->pPos;
  if (Found == c) {
    _Take();
    return 0;
  }
  char acFound[32];
  if (Found == '\0') {
    UTIL_CopyString(acFound, "End-of-file", sizeof(acFound));
  } else if ((signed char)Found < 32) {
    UTIL_Snprintf(acFound, (int32_t)sizeof(acFound), "char with code 0x%X", (unsigned)(int)(signed char)Found);
  } else {
    UTIL_Snprintf(acFound, (int32_t)sizeof(acFound), "'%c'", Found);
  }
  return SVF_SyntaxError("Expected '%c', Found %s", c, acFound);
}

// Reads to the end of the identifier even when the buffer is full, so parsing goes on behind it:
// "ABCDE" with BufSize 4 gives "ABC" and *pTooLong 1. No identifier gives an empty string and
// still returns 0.
int SVF_ReadIdentifier(char* sBuf, uint32_t BufSize, int* pTooLong) {
  *pTooLong = 0;
  sBuf[0] = '\0';
  if (_pLex->HasError) {
    return -1;
  }
  SVF_SkipWhite();
  uint32_t n = 0;
  while (_IsIdentChar(*_pLex->pPos)) {
    if (n + 1 < BufSize) {
      sBuf[n++] = *_pLex->pPos;
    } else {
      *pTooLong = 1;
    }
    _Take();
  }
  sBuf[n] = '\0';
  return 0;
}

int SVF_LookUpKeyword(SVF_HANDLER** ppfHandler) {
  if (_pLex->HasError) {
    return -1;
  }
  // White space and comments must have been skipped beforehand; a blank here is an error.
  if (!_IsLetter(*_pLex->pPos)) {
    return SVF_SyntaxError("No identifier");
  }
  for (const SVF_KEYWORD* p = SVF_GetKeywordTable(); p->sKeyword != nullptr; ++p) {
    uint32_t n = UTIL_StrLen(p->sKeyword);
    // Compares only the keyword's length, so "SDR8" finds SDR and leaves "8" for its handler.
    if (UTIL_CompareNoCaseN(_pLex->pPos, p->sKeyword, n) == 0) {
      SVF_Advance(n);
      *ppfHandler = p->pfHandler;
      return 0;
    }
  }
  return SVF_SyntaxError("Unknown identifier");
}
