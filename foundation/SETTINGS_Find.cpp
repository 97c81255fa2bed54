/*
 * Settings store: finding sections and keys in the text, appending section
 * headers and deleting key lines.
 *
 * A section's keys start behind the actual end of its header line (CR LF,
 * LF or CR), never at a fixed distance behind the "]", so files with other
 * line ends lose no character and a header at the very end of the text is
 * never read past. A header or last line without a line end gets one before
 * anything is put behind it.
 */
#include "SETTINGS_Internal.h"

#include <string.h>

static int _IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

static char _ToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

/* 1 when the text at Off starts with the word, ASCII case ignored. */
static int _MatchNoCase(uint32_t Off, const char* sWord, uint32_t Len) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;
  uint32_t                i;

  if (Len > p->TextLen - Off) {
    return 0;
  }
  for (i = 0; i < Len; i++) {
    if (_ToLower(p->pText[Off + i]) != _ToLower(sWord[i])) {
      return 0;
    }
  }
  return 1;
}

/* Offset of the start of the line behind the one that holds Off. */
static uint32_t _NextLine(uint32_t Off) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;

  while (Off < p->TextLen && !_IsLineEnd(p->pText[Off])) {
    Off++;
  }
  if (Off < p->TextLen && p->pText[Off] == '\r') {
    Off++;
  }
  if (Off < p->TextLen && p->pText[Off] == '\n') {
    Off++;
  }
  return Off;
}

/* Gives an unterminated last line its line end; 0 or -1. */
static int _EndLastLine(void) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (p->TextLen > 0 && !_IsLineEnd(p->pText[p->TextLen - 1])) {
    return SETTINGS__Append("\r\n");
  }
  return 0;
}

int64_t SETTINGS__AddSection(const char* sSection) {
  if (sSection == NULL || sSection[0] == 0) {
    return -1;
  }
  if (_EndLastLine() != 0 || SETTINGS__Append("[") != 0) {
    return -1;
  }
  if (SETTINGS__Append(sSection) != 0 || SETTINGS__Append("]\r\n") != 0) {
    return -1;
  }
  return SETTINGS_Context.TextLen;
}

/* 1 when the text at Off starts with the word, case counting. */
static int _MatchCase(uint32_t Off, const char* sWord, uint32_t Len) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;

  return Len <= p->TextLen - Off && memcmp(p->pText + Off, sWord, Len) == 0;
}

int64_t SETTINGS__FindHeader(const char* sSection, int MatchCase, uint32_t From) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;
  uint32_t                Len;
  uint32_t                Off = From;

  if (sSection == NULL) {
    return -1;
  }
  Len = (uint32_t)strlen(sSection);
  while (Off < p->TextLen) {
    if (p->pText[Off] == '[' && (MatchCase ? _MatchCase(Off + 1, sSection, Len) : _MatchNoCase(Off + 1, sSection, Len)) &&
        Off + 1 + Len < p->TextLen && p->pText[Off + 1 + Len] == ']') {
      return Off;
    }
    Off = _NextLine(Off);
  }
  return -1;
}

uint32_t SETTINGS__NextLine(uint32_t Off) {
  return _NextLine(Off);
}

int64_t SETTINGS__FindSection(const char* sSection, int Make) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;
  int64_t                 Header;
  uint32_t                Keys;

  if (sSection == NULL) {
    return -1;
  }
  Header = SETTINGS__FindHeader(sSection, 0, 0);
  if (Header >= 0) {
    Keys = _NextLine((uint32_t)Header);
    if (Keys == p->TextLen) {  // the header is the last line
      if (Make && _EndLastLine() != 0) {
        return -1;
      }
      return p->TextLen;
    }
    return Keys;
  }
  return Make ? SETTINGS__AddSection(sSection) : -1;
}

int64_t SETTINGS__FindKey(const char* sSection, const char* sKey, uint32_t* pValueOff) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;
  int64_t                 First;
  uint32_t                Off;
  uint32_t                Key;
  uint32_t                Len;
  char                    c;

  if (sKey == NULL || sKey[0] == 0) {
    return -1;
  }
  First = SETTINGS__FindSection(sSection, 1);
  if (First < 0) {
    return -1;
  }
  Len = (uint32_t)strlen(sKey);
  for (Off = (uint32_t)First; Off < p->TextLen && p->pText[Off] != '['; Off = _NextLine(Off)) {
    Key = Off;
    while (Key < p->TextLen && (p->pText[Key] == ' ' || p->pText[Key] == '\t')) {
      Key++;
    }
    if (_MatchNoCase(Key, sKey, Len)) {
      c = p->pText[Key + Len];  // the NUL behind the text at the very end
      if (c == ' ' || c == '\t' || c == '=' || (c == '[' && !p->NoBracketKeys)) {
        if (pValueOff != NULL) {
          *pValueOff = Key + Len;
        }
        return Off;
      }
    }
  }
  return -1;
}

void SETTINGS__DeleteKeyLine(uint32_t LineOff) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;
  uint32_t                End = LineOff;

  // The whole line with its leading blanks, and the empty lines behind it;
  // leaving the blanks would glue them to the next line (maybe a header).
  while (End < p->TextLen && !_IsLineEnd(p->pText[End])) {
    End++;
  }
  while (End < p->TextLen && _IsLineEnd(p->pText[End])) {
    End++;
  }
  SETTINGS__Erase(LineOff, End - LineOff);
}

char* SETTINGS_FindSection(const char* sSection) {
  int64_t Off;
  char*   pPos = NULL;

  if (SETTINGS_CheckInit() != 0) {
    return NULL;
  }
  SETTINGS_Lock();
  Off = SETTINGS__FindSection(sSection, 1);
  if (Off >= 0 && SETTINGS_Context.pText != NULL) {
    pPos = SETTINGS_Context.pText + Off;
  }
  SETTINGS_Unlock();
  return pPos;
}

char* SETTINGS_AddSection(const char* sSection) {
  int64_t Off;
  char*   pPos = NULL;

  if (SETTINGS_CheckInit() != 0) {
    return NULL;
  }
  SETTINGS_Lock();
  Off = SETTINGS__AddSection(sSection);
  if (Off >= 0) {
    pPos = SETTINGS_Context.pText + Off;
  }
  SETTINGS_Unlock();
  return pPos;
}

char* SETTINGS_FindKey(const char* sSection, const char* sKey) {
  int64_t Off;
  char*   pPos = NULL;

  if (SETTINGS_CheckInit() != 0) {
    return NULL;
  }
  SETTINGS_Lock();
  Off = SETTINGS__FindKey(sSection, sKey, NULL);
  if (Off >= 0) {
    pPos = SETTINGS_Context.pText + Off;
  }
  SETTINGS_Unlock();
  return pPos;
}
