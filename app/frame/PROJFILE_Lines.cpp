/*
 * Sections and key lines of the project text store. Offsets point into
 * the text and are used only while the store's lock is held. A value is
 * always parsed from a copy of its own line, so a damaged line (an open
 * quote, a missing number) never reaches into the lines after it.
 */
#include "PROJFILE_Internal.h"

#include <algorithm>
#include <cstring>

#include "APP.h"
#include "PARSE.h"
#include "UTIL.h"

namespace {

const size_t kNone = std::string::npos;

bool _IsBlank(char c) {
  return c == ' ' || c == '\t';
}

/* Start of the line after the one at Pos (the text's size at the end). */
size_t _NextLine(const std::string& t, size_t Pos) {
  size_t Lf = t.find('\n', Pos);
  return Lf == kNone ? t.size() : Lf + 1;
}

size_t _SkipBlanks(const std::string& t, size_t Pos) {
  while (Pos < t.size() && _IsBlank(t[Pos])) {
    ++Pos;
  }
  return Pos;
}

bool _NoCaseAt(const std::string& t, size_t Pos, const char* s, size_t n) {
  return Pos + n <= t.size() && UTIL_CompareNoCaseN(t.c_str() + Pos, s, (uint32_t)n) == 0;
}

/* Offset of the first body line of the section (null: the block before the
 * first section, which starts at the top), or kNone. */
size_t _FindSection(const std::string& t, const char* sSection) {
  if (sSection == nullptr) {
    return 0;
  }
  size_t n = strlen(sSection);
  for (size_t Line = 0; Line < t.size(); Line = _NextLine(t, Line)) {
    size_t p = _SkipBlanks(t, Line);
    if (p >= t.size() || t[p] != '[') {
      continue;
    }
    p = _SkipBlanks(t, p + 1);
    if (!_NoCaseAt(t, p, sSection, n)) {
      continue;
    }
    p = _SkipBlanks(t, p + n);
    if (p >= t.size() || t[p] != ']') {
      continue;
    }
    ++p;
    while (p < t.size() && (_IsBlank(t[p]) || t[p] == '\r')) {
      ++p;
    }
    if (p < t.size() && t[p] == '\n') {
      return p + 1;  /* a header without a line feed behind it is no header */
    }
  }
  return kNone;
}

/* Offset of the key's line within the body starting at Body, or kNone. */
size_t _FindKey(const std::string& t, size_t Body, const char* sKey) {
  size_t n = strlen(sKey);
  for (size_t Line = Body; Line < t.size(); Line = _NextLine(t, Line)) {
    size_t p = _SkipBlanks(t, Line);
    if (p < t.size() && t[p] == '[') {
      break;
    }
    if (!_NoCaseAt(t, p, sKey, n)) {
      continue;
    }
    p = _SkipBlanks(t, p + n);
    if (p < t.size() && (t[p] == '=' || t[p] == '[')) {
      return Line;
    }
  }
  return kNone;
}

/* The line at Pos without its line end and without CR characters. */
std::string _LineAt(const std::string& t, size_t Pos) {
  size_t End = t.find('\n', Pos);
  std::string s = t.substr(Pos, End == kNone ? kNone : End - Pos);
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

/* A key's line, parsed up to its value. */
struct KEY_LINE {
  std::string Line;         /* the line (the cursor points into it) */
  const char* pCursor;      /* the value */
  int         Count = 0;    /* the index of "key[n]", 0 when absent or not positive */
  char        acErr[128] = "";
};

/* Finds and parses the key's line: 0, -1 when missing (no message), -2 when
 * malformed (the parser's text in acErr). */
int _ReadKey(const std::string& t, const char* sSection, const char* sKey, KEY_LINE* pK) {
  if (sKey == nullptr) {
    return -1;
  }
  size_t Body = _FindSection(t, sSection);
  size_t Line = Body == kNone ? kNone : _FindKey(t, Body, sKey);
  if (Line == kNone) {
    return -1;
  }
  pK->Line = _LineAt(t, Line);
  const char* s = pK->Line.c_str();
  char* e = pK->acErr;
  const uint32_t n = sizeof(pK->acErr);
  PARSE_SkipSpaces(&s);
  PARSE_ExpectString(e, n, &s, sKey);  /* the case counts here */
  PARSE_SkipSpaces(&s);
  if (*s == '[' && e[0] == 0) {
    ++s;
    int32_t Index = 0;
    PARSE_GetInt(e, n, &s, &Index, 0, 32767);
    PARSE_SkipSpaces(&s);
    PARSE_ExpectChar(e, n, &s, ']');
    PARSE_SkipSpaces(&s);
    pK->Count = Index > 0 ? Index : 0;
  }
  PARSE_ExpectChar(e, n, &s, '=');
  PARSE_SkipSpaces(&s);
  pK->pCursor = s;
  return e[0] == 0 ? 0 : -2;
}

/* Shows the parser's text of a malformed value and gives -1. */
int _Malformed(PROJFILE_OP& Op, const KEY_LINE& K) {
  Op.Error(K.acErr);
  return PROJFILE_ERR_GENERAL;
}

/* Finds and parses a reader's key line: 0, or -1 when no text is open, the
 * key is missing (no message) or its line is malformed (the parser's box). */
int _Reader(PROJFILE_OP& Op, const char* sSection, const char* sKey, KEY_LINE* pK) {
  if (!Op.CheckOpen()) {
    return PROJFILE_ERR_GENERAL;
  }
  int r = _ReadKey(Op.S.Text, sSection, sKey, pK);
  return r == -2 ? _Malformed(Op, *pK) : r;
}

/* Replaces the key's line or inserts it (with its section). */
void _SetLine(PROJFILE_STATE& S, const char* sSection, const char* sKey, const std::string& sLine) {
  std::string& t = S.Text;
  size_t Body = _FindSection(t, sSection);
  size_t At = Body == kNone ? kNone : _FindKey(t, Body, sKey);
  if (At != kNone) {
    t.replace(At, _NextLine(t, At) - At, sLine + "\r\n");
    ++S.NumChanges;
    return;
  }
  if (Body == kNone) {
    if (!t.empty() && t.back() != '\n') {
      t += "\r\n";
    }
    t += std::string("[") + sSection + "]\r\n";
    Body = t.size();
    ++S.NumChanges;
  }
  /* The block before the first section and CPU keep the order of writing. */
  bool IsCpu = sSection != nullptr && UTIL_StrLen(sSection) == 3 && UTIL_CompareNoCaseN(sSection, "CPU", 3) == 0;
  bool Sorted = sSection != nullptr && !IsCpu;
  size_t n = strlen(sKey);
  At = Body;
  while (At < t.size()) {
    size_t p = _SkipBlanks(t, At);
    if (p < t.size() && t[p] == '[') {
      break;
    }
    if (Sorted && p < t.size() && UTIL_CompareNoCaseN(t.c_str() + p, sKey, (uint32_t)n) >= 0) {
      break;
    }
    At = _NextLine(t, At);
  }
  if (At == t.size() && !t.empty() && t.back() != '\n') {
    t += "\r\n";
    At = t.size();
  }
  t.insert(At, sLine + "\r\n");
  ++S.NumChanges;
}

/* Writes a formed line unless it is longer than Max: 0, or -1 after a box. */
int _Write(const char* sSection, const char* sKey, const std::string& sLine, size_t Max) {
  PROJFILE_OP Op;
  if (!Op.CheckOpen() || sKey == nullptr || sKey[0] == 0) {
    return PROJFILE_ERR_GENERAL;
  }
  if (sLine.size() > Max) {
    Op.S.WriteRefused = true;
    Op.Error(PROJFILE__SaveError(Op.S.FileName, "") + "The value of \"" + sKey + "\" in section [" +
             (sSection != nullptr ? sSection : "") + "] is too long for its line.");
    return PROJFILE_ERR_GENERAL;
  }
  _SetLine(Op.S, sSection, sKey, sLine);
  return 0;
}

std::string _Format(const char* sFormat, const char* sKey, int64_t v) {
  char ac[96];
  PRINTF_Snprintf(ac, sizeof(ac), sFormat, sKey, (uint32_t)v);
  return ac;
}

}  // namespace

/*********************************************************************
 * Readers
 */
int PROJFILE_ReadInt(const char* sSection, const char* sKey, uint32_t* pValue) {
  if (pValue != nullptr) {
    *pValue = 0;
  }
  PROJFILE_OP Op;
  KEY_LINE K;
  if (_Reader(Op, sSection, sKey, &K) != 0) {
    return PROJFILE_ERR_GENERAL;
  }
  int64_t v = 0;
  PARSE_GetI64(K.acErr, sizeof(K.acErr), &K.pCursor, &v, -4294967296LL, 4294967295LL);
  if (K.acErr[0] != 0) {
    return _Malformed(Op, K);
  }
  if (pValue != nullptr) {
    *pValue = (uint32_t)v;
  }
  return 0;
}

int PROJFILE_ReadString(const char* sSection, const char* sKey, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return PROJFILE_ERR_GENERAL;
  }
  sBuf[0] = 0;
  PROJFILE_OP Op;
  KEY_LINE K;
  if (_Reader(Op, sSection, sKey, &K) != 0) {
    return PROJFILE_ERR_GENERAL;
  }
  int Failed = 0;
  PARSE_GetQuotedString(&Failed, &K.pCursor, sBuf, BufSize);
  if (Failed) {
    char ac[512];
    PRINTF_Snprintf(ac, sizeof(ac), "Failed to read '%s' in section '%s'.", sKey, sSection != nullptr ? sSection : "");
    Op.Error(ac);
    return PROJFILE_ERR_GENERAL;
  }
  return 0;
}

namespace {

/* How the items of a list are written. */
enum LIST_FORM { LIST_DECIMAL, LIST_HEX };

/* Reads up to Max numbers of a key line, each handed to Put: 0, or -1
 * after the parser's message. Decimal lists have commas between their
 * items and limit a magnitude to Limit (a leading "-" negates); hex lists
 * take decimal or "0x" items of 0..Limit, separated by commas or by blanks
 * alone. */
template <typename PUT>
int _ReadList(PROJFILE_OP& Op, KEY_LINE& K, uint32_t Max, int32_t Limit, LIST_FORM Form, PUT&& Put) {
  for (uint32_t i = 0; i < Max && i < (uint32_t)K.Count; ++i) {
    if (i > 0) {
      PARSE_SkipSpaces(&K.pCursor);
      if (Form == LIST_DECIMAL) {
        PARSE_ExpectChar(K.acErr, sizeof(K.acErr), &K.pCursor, ',');
      } else if (*K.pCursor == ',') {
        ++K.pCursor;
      }
    }
    int64_t v = 0;
    if (Form == LIST_DECIMAL) {
      int32_t v32 = 0;
      PARSE_GetInt(K.acErr, sizeof(K.acErr), &K.pCursor, &v32, 0, Limit);
      v = v32;
    } else {
      PARSE_GetI64(K.acErr, sizeof(K.acErr), &K.pCursor, &v, 0, Limit);
    }
    if (K.acErr[0] != 0) {
      return _Malformed(Op, K);
    }
    Put(i, (int32_t)v);
  }
  return 0;
}

int _ReadBytes(const char* sSection, const char* sKey, uint8_t* pBuf, uint32_t BufSize, LIST_FORM Form) {
  if (pBuf == nullptr) {
    return PROJFILE_ERR_GENERAL;
  }
  std::memset(pBuf, 0, BufSize);
  PROJFILE_OP Op;
  KEY_LINE K;
  if (_Reader(Op, sSection, sKey, &K) != 0) {
    return PROJFILE_ERR_GENERAL;
  }
  return _ReadList(Op, K, BufSize, 255, Form, [&](uint32_t i, int32_t v) { pBuf[i] = (uint8_t)v; });
}

}  // namespace

int PROJFILE_ReadByteArray(const char* sSection, const char* sKey, uint8_t* pBuf, uint32_t BufSize) {
  return _ReadBytes(sSection, sKey, pBuf, BufSize, LIST_DECIMAL);
}

int PROJFILE_ReadHexByteArray(const char* sSection, const char* sKey, uint8_t* pBuf, uint32_t BufSize) {
  return _ReadBytes(sSection, sKey, pBuf, BufSize, LIST_HEX);
}

int PROJFILE_ReadBitArray(const char* sSection, const char* sKey, uint8_t* pBits, uint32_t NumBits) {
  if (pBits == nullptr) {
    return PROJFILE_ERR_GENERAL;
  }
  std::memset(pBits, 0, NumBits / 8);
  PROJFILE_OP Op;
  KEY_LINE K;
  if (_Reader(Op, sSection, sKey, &K) != 0) {
    return PROJFILE_ERR_GENERAL;
  }
  return _ReadList(Op, K, NumBits, 0x7FFFFFFF, LIST_DECIMAL, [&](uint32_t i, int32_t v) {
    if (v != 0) {
      UTIL_SetBits(pBits, i, 1);
    }
  });
}

int PROJFILE_ReadRangeList(const char* sSection, const char* sKey, uint8_t* pBits, uint32_t NumBits) {
  if (pBits == nullptr || NumBits == 0) {
    return PROJFILE_ERR_GENERAL;
  }
  std::memset(pBits, 0, NumBits / 8);
  PROJFILE_OP Op;
  KEY_LINE K;
  if (_Reader(Op, sSection, sKey, &K) != 0) {
    return PROJFILE_ERR_GENERAL;
  }
  auto Number = [&](uint32_t* pValue) {
    int32_t v = 0;
    PARSE_GetInt(K.acErr, sizeof(K.acErr), &K.pCursor, &v, 0, 65535);
    *pValue = v < 0 ? 0 : (uint32_t)v;
  };
  for (int i = 0; i < K.Count; ++i) {
    PARSE_SkipSpaces(&K.pCursor);
    if (*K.pCursor == 0) {
      break;  /* the list ends with its line */
    }
    if (i > 0) {
      PARSE_ExpectChar(K.acErr, sizeof(K.acErr), &K.pCursor, ',');
    }
    uint32_t First = 0, Last = 0;
    Number(&First);
    Last = First;
    PARSE_SkipSpaces(&K.pCursor);
    if (*K.pCursor == '-' && K.acErr[0] == 0) {
      ++K.pCursor;
      Number(&Last);
      Last = Last < First ? First : Last;
    }
    if (K.acErr[0] != 0) {
      return _Malformed(Op, K);
    }
    if (First >= NumBits) {
      break;
    }
    Last = Last >= NumBits ? NumBits - 1 : Last;
    UTIL_SetBits(pBits, First, Last - First + 1);
  }
  return 0;
}

/*********************************************************************
 * Writers
 */
int PROJFILE_WriteInt(const char* sSection, const char* sKey, int32_t Value) {
  char ac[96];
  PRINTF_Snprintf(ac, sizeof(ac), "  %s = %d", sKey != nullptr ? sKey : "", Value);
  return _Write(sSection, sKey, ac, PROJFILE_MAX_TEXT_LINE);
}

int PROJFILE_WriteHex(const char* sSection, const char* sKey, uint32_t Value) {
  return _Write(sSection, sKey, _Format("  %s = 0x%08X", sKey != nullptr ? sKey : "", Value),
                PROJFILE_MAX_TEXT_LINE);
}

int PROJFILE_WriteHexByte(const char* sSection, const char* sKey, uint8_t Value) {
  char ac[8];
  PRINTF_Snprintf(ac, sizeof(ac), "0x%02X", Value);
  return _Write(sSection, sKey, std::string("  ") + (sKey != nullptr ? sKey : "") + " = " + ac,
                PROJFILE_MAX_TEXT_LINE);
}

int PROJFILE_WriteString(const char* sSection, const char* sKey, const char* sText) {
  if (sText == nullptr) {
    return 0;
  }
  if (strpbrk(sText, "\"\r\n") != nullptr) {
    PROJFILE_OP Op;
    if (!Op.CheckOpen()) {
      return PROJFILE_ERR_GENERAL;
    }
    Op.S.WriteRefused = true;
    Op.Error(PROJFILE__SaveError(Op.S.FileName, "") + "The text of \"" + (sKey != nullptr ? sKey : "") +
             "\" in section [" + (sSection != nullptr ? sSection : "") +
             "] holds a double quote, CR or LF, which a project file cannot store.");
    return PROJFILE_ERR_GENERAL;
  }
  std::string sLine = std::string("  ") + (sKey != nullptr ? sKey : "") + " = \"" + sText + "\"";
  return _Write(sSection, sKey, sLine, PROJFILE_MAX_TEXT_LINE);
}

namespace {

/* "  key[n] = " and the items in the given form, joined by ",". */
int _WriteList(const char* sSection, const char* sKey, const uint8_t* pBytes, uint32_t Count, const char* sForm) {
  if (Count == 0 || pBytes == nullptr) {
    return 0;
  }
  std::string sLine = std::string("  ") + (sKey != nullptr ? sKey : "") + "[" + std::to_string(Count) + "] = ";
  for (uint32_t i = 0; i < Count; ++i) {
    char ac[8];
    PRINTF_Snprintf(ac, sizeof(ac), sForm, pBytes[i]);
    sLine += (i > 0 ? "," : "") + std::string(ac);
  }
  return _Write(sSection, sKey, sLine, PROJFILE_MAX_BYTES_LINE);
}

}  // namespace

int PROJFILE_WriteByteArray(const char* sSection, const char* sKey, const uint8_t* pBytes, uint32_t Count) {
  return _WriteList(sSection, sKey, pBytes, Count, "%d");
}

int PROJFILE_WriteHexByteArray(const char* sSection, const char* sKey, const uint8_t* pBytes, uint32_t Count) {
  return _WriteList(sSection, sKey, pBytes, Count, "0x%02X");
}

int PROJFILE_WriteRangeList(const char* sSection, const char* sKey, const uint8_t* pBits, uint32_t NumBits) {
  if (NumBits == 0 || pBits == nullptr) {
    return 0;
  }
  std::string sList;
  uint32_t NumRuns = 0;
  for (uint32_t i = 0; i < NumBits;) {
    if (!UTIL_TestBit(pBits, i)) {
      ++i;
      continue;
    }
    uint32_t First = i;
    while (i < NumBits && UTIL_TestBit(pBits, i)) {
      ++i;
    }
    sList += (NumRuns++ > 0 ? "," : "") + std::to_string(First);
    if (i - 1 > First) {
      sList += "-" + std::to_string(i - 1);
    }
  }
  if (sList.size() > PROJFILE_MAX_RANGE_LIST) {
    PROJFILE_OP Op;
    if (Op.CheckOpen()) {
      Op.S.WriteRefused = true;  /* the caller names the bank */
    }
    return PROJFILE_ERR_TOO_LONG;
  }
  std::string sLine = std::string("  ") + (sKey != nullptr ? sKey : "") + "[" + std::to_string(NumRuns) + "] = " + sList;
  return _Write(sSection, sKey, sLine, PROJFILE_MAX_RANGE_LIST + 96);
}

void PROJ_WarnInvalidValue(const char* sSection, const char* sKey, const char* sValue) {
  char ac[512];
  PRINTF_Snprintf(ac, sizeof(ac), "Invalid value %s for %s/%s, using the default", sValue,
                  sSection != nullptr ? sSection : "", sKey != nullptr ? sKey : "");
  APP_Report(nullptr, 1, ac);
}

int PROJ_ReadIntChecked(const char* sSection, const char* sKey, uint32_t* pValue, uint32_t Min, uint32_t Max,
                        uint32_t Default) {
  uint32_t v = 0;
  int r = PROJFILE_ReadInt(sSection, sKey, &v);
  if (pValue != nullptr) {
    *pValue = r != 0 ? Default : v < Min ? Min : v > Max ? Max : v;
  }
  return r;
}

int PROJ_ReadIntOrDefault(const char* sSection, const char* sKey, uint32_t* pValue, uint32_t Min, uint32_t Max,
                          uint32_t Default) {
  uint32_t v = 0;
  int r = PROJFILE_ReadInt(sSection, sKey, &v);
  if (r == 0 && (v < Min || v > Max)) {
    /* a damaged value takes the field's default, never its nearest bound:
     * the bound can be the destructive choice (chip erase for an erase type) */
    PROJ_WarnInvalidValue(sSection, sKey, std::to_string(v).c_str());
    v = Default;
  }
  if (pValue != nullptr) {
    *pValue = r != 0 ? Default : v;
  }
  return r;
}

namespace {

typedef int READ_INT(const char*, const char*, uint32_t*, uint32_t, uint32_t, uint32_t);

/* A byte field read through one of the int readers above. */
int _ReadByte(READ_INT* pfRead, const char* sSection, const char* sKey, uint8_t* pValue, uint32_t Min, uint32_t Max,
              uint32_t Default) {
  uint32_t v = 0;
  int r = pfRead(sSection, sKey, &v, Min, Max, Default);
  if (pValue != nullptr) {
    *pValue = (uint8_t)v;
  }
  return r;
}

}  // namespace

int PROJ_ReadByteOrDefault(const char* sSection, const char* sKey, uint8_t* pValue, uint32_t Min, uint32_t Max,
                           uint32_t Default) {
  return _ReadByte(PROJ_ReadIntOrDefault, sSection, sKey, pValue, Min, Max, Default);
}

int PROJ_ReadByteChecked(const char* sSection, const char* sKey, uint8_t* pValue, uint32_t Min, uint32_t Max,
                         uint32_t Default) {
  return _ReadByte(PROJ_ReadIntChecked, sSection, sKey, pValue, Min, Max, Default);
}
