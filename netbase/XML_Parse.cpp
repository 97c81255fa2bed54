/*
 * XML file parser: reads a file whole and builds the element tree in one
 * pass over its text. It accepts the subset of XML the suite's files use:
 * elements with attributes, comments, an XML declaration and a DOCTYPE
 * line; elements carry no text. Every keyword is compared ignoring case.
 * Values keep their bytes as written (no references are resolved). The
 * inner results stay here: any failure gives a null document with the
 * pool freed.
 */
#include "XML.h"

#include "SYS.h"
#include "UTIL.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int _ERR_NO_MEMORY = -1;
constexpr int _ERR_LT_EXPECTED = -2;
constexpr int _ERR_NAME_LENGTH = -3;
constexpr int _ERR_END_AT_TOP = -4;
constexpr int _ERR_END_MISMATCH = -5;
constexpr int _ERR_GT_EXPECTED = -6;
constexpr int _ERR_TOO_DEEP = -8;

constexpr int _MAX_DEPTH = 100;     // deepest level of an element list (the root's content is level 1)
constexpr int _MAX_NAME_LEN = 255;  // longest element or attribute name

struct PARSER {
  XML_DOC*    pDoc;
  const char* p;  // cursor into the NUL-terminated text
};

bool _IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool _IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

/* Whether the text at p starts with the keyword, ignoring case (stops at the text's end). */
bool _StartsWith(const char* p, const char* sKeyword) {
  for (; *sKeyword != 0; ++p, ++sKeyword) {
    if (UTIL_ToLower((unsigned char)*p) != UTIL_ToLower((unsigned char)*sKeyword)) {
      return false;
    }
  }
  return true;
}

/* Moves past the keyword when it is next: true then, else the cursor stays. */
bool _Match(PARSER& P, const char* sKeyword) {
  if (!_StartsWith(P.p, sKeyword)) {
    return false;
  }
  P.p += std::strlen(sKeyword);
  return true;
}

void XML_SkipSpace(PARSER& P) {
  while (_IsSpace(*P.p)) {
    ++P.p;
  }
}

/* After "<!--": to behind the first "-->", or to the end of the text. */
void XML_SkipComment(PARSER& P) {
  const char* pEnd = std::strstr(P.p, "-->");
  P.p = pEnd != nullptr ? pEnd + 3 : P.p + std::strlen(P.p);
}

void XML_SkipSpaceAndComments(PARSER& P) {
  XML_SkipSpace(P);
  while (_Match(P, "<!--")) {
    XML_SkipComment(P);
    XML_SkipSpace(P);
  }
}

/* Skips, then the keyword: whether it was there. */
bool _Token(PARSER& P, const char* sKeyword) {
  XML_SkipSpaceAndComments(P);
  return _Match(P, sKeyword);
}

/* name = "value" with a fixed value: whether it was all there. The cursor
 * stays where the first token did not fit. */
bool _KeywordValue(PARSER& P, const char* sName, const char* sValue) {
  return _Token(P, sName) && _Token(P, "=") && _Token(P, "\"") && _Token(P, sValue) && _Token(P, "\"");
}

/* <?xml version="1.d" [encoding="UTF-8"] [standalone="yes"] ?>: true when
 * it was all there; else the cursor stays where matching stopped. */
bool XML_ParseDeclaration(PARSER& P) {
  if (!_Token(P, "<?xml") || !_Token(P, "version") || !_Token(P, "=") || !_Token(P, "\"") || !_Token(P, "1.")) {
    return false;
  }
  if (*P.p < '0' || *P.p > '9') {
    return false;
  }
  ++P.p;
  if (!_Token(P, "\"")) {
    return false;
  }
  XML_SkipSpaceAndComments(P);
  if (_StartsWith(P.p, "encoding") && !_KeywordValue(P, "encoding", "UTF-8")) {
    return false;
  }
  XML_SkipSpaceAndComments(P);
  if (_StartsWith(P.p, "standalone") && !_KeywordValue(P, "standalone", "yes")) {
    return false;
  }
  return _Token(P, "?>");
}

/* <!DOCTYPE ...>: everything up to the first '>' (or the end of the text). */
bool XML_SkipDoctype(PARSER& P) {
  if (!_Token(P, "<!DOCTYPE")) {
    return false;
  }
  const char* pEnd = std::strchr(P.p, '>');
  P.p = pEnd != nullptr ? pEnd + 1 : P.p + std::strlen(P.p);
  return true;
}

/* Skips, then a name: its start and length (0 when none, or too long). */
int XML_ParseName(PARSER& P, const char** ppName) {
  XML_SkipSpaceAndComments(P);
  const char* s = P.p;
  *ppName = s;
  if (*s == '-') {
    return 0;
  }
  const char* e = s;
  while (_IsNameChar(*e)) {
    ++e;
  }
  size_t Len = (size_t)(e - s);
  if (Len == 0 || Len > _MAX_NAME_LEN) {
    return 0;
  }
  P.p = e;
  return (int)Len;
}

const char* _Copy(PARSER& P, const char* s, size_t Len) {
  char* pCopy = (char*)OTALLOC_Alloc(P.pDoc->pPool, (uint32_t)Len + 1);
  if (pCopy != nullptr) {
    std::memcpy(pCopy, s, Len);  // the pool's memory is zero-filled: the copy is terminated
  }
  return pCopy;
}

/* Skips, then a value in double quotes (everything up to the next double
 * quote); anything else is an empty value and the cursor stays there. */
void XML_ParseAttrValue(PARSER& P, const char** ppValue, size_t* pLen) {
  XML_SkipSpaceAndComments(P);
  *ppValue = P.p;
  *pLen = 0;
  if (*P.p != '"') {
    return;
  }
  const char* s = P.p + 1;
  const char* e = std::strchr(s, '"');
  if (e == nullptr) {  // no closing quote: the value is empty and the text consumed
    P.p = s + std::strlen(s);
    return;
  }
  *ppValue = s;
  *pLen = (size_t)(e - s);
  P.p = e + 1;
}

/* The attributes of a start tag up to '>' or '/'. On a syntax error or
 * without memory the element keeps none; the cursor stays at the fault. */
void XML_ParseAttributes(PARSER& P, XML_ELEMENT* pElement) {
  XML_ATTRIBUTE* pLast = nullptr;
  for (;;) {
    XML_SkipSpaceAndComments(P);
    if (*P.p == '>' || *P.p == '/') {
      return;
    }
    const char* sName;
    int         NameLen = XML_ParseName(P, &sName);
    bool        Ok = NameLen > 0 && _Token(P, "=");
    if (Ok) {
      const char* sValue;
      size_t      ValueLen;
      XML_ParseAttrValue(P, &sValue, &ValueLen);
      XML_ATTRIBUTE* pAttr = (XML_ATTRIBUTE*)OTALLOC_Alloc(P.pDoc->pPool, sizeof(XML_ATTRIBUTE));
      if (pAttr != nullptr) {
        pAttr->sName = _Copy(P, sName, (size_t)NameLen);
        pAttr->sValue = _Copy(P, sValue, ValueLen);
      }
      Ok = pAttr != nullptr && pAttr->sName != nullptr && pAttr->sValue != nullptr;
      if (Ok) {
        pAttr->NameLen = NameLen;
        pAttr->ValueLen = (int32_t)ValueLen;
        pAttr->pPrev = pLast;
        if (pLast == nullptr) {
          pElement->pFirstAttr = pAttr;
        } else {
          pLast->pNext = pAttr;
        }
        pLast = pAttr;
      }
    }
    if (!Ok) {
      pElement->pFirstAttr = nullptr;  // what was read stays in the pool, unlinked
      return;
    }
  }
}

/* One nesting level: the elements below pParent (null at the top level),
 * up to the parent's end tag or the end of the text. 0 or a negative result. */
int XML_ParseElements(PARSER& P, int Depth, XML_ELEMENT* pParent) {
  XML_ELEMENT* pLast = nullptr;
  for (;;) {
    if (Depth > _MAX_DEPTH) {
      return _ERR_TOO_DEEP;
    }
    while (XML_ParseDeclaration(P)) {
    }
    while (XML_SkipDoctype(P)) {
    }
    if (*P.p == 0) {
      return 0;
    }
    if (*P.p != '<') {
      return _ERR_LT_EXPECTED;
    }
    ++P.p;
    XML_SkipSpaceAndComments(P);
    bool IsEnd = *P.p == '/';
    if (IsEnd) {
      ++P.p;
    }
    const char* sName;
    int         NameLen = XML_ParseName(P, &sName);
    if (NameLen == 0) {
      return _ERR_NAME_LENGTH;
    }
    if (IsEnd) {
      if (pParent == nullptr) {
        return _ERR_END_AT_TOP;
      }
      if (NameLen != pParent->NameLen || UTIL_CompareNoCaseN(sName, pParent->sName, (uint32_t)NameLen) != 0) {
        return _ERR_END_MISMATCH;
      }
      if (!_Token(P, ">")) {
        return _ERR_GT_EXPECTED;
      }
      return 0;
    }
    XML_ELEMENT* pElement = (XML_ELEMENT*)OTALLOC_Alloc(P.pDoc->pPool, sizeof(XML_ELEMENT));
    if (pElement == nullptr || (pElement->sName = _Copy(P, sName, (size_t)NameLen)) == nullptr) {
      return _ERR_NO_MEMORY;
    }
    pElement->NameLen = NameLen;
    XML_ParseAttributes(P, pElement);
    if (P.pDoc->pRoot == nullptr) {
      P.pDoc->pRoot = pElement;
    }
    pElement->pParent = pParent;
    pElement->pPrev = pLast;
    if (pLast != nullptr) {
      pLast->pNext = pElement;
    }
    if (pParent != nullptr && pParent->pFirstChild == nullptr) {
      pParent->pFirstChild = pElement;
    }
    pLast = pElement;
    XML_SkipSpaceAndComments(P);
    if (*P.p == '/') {
      ++P.p;
      if (!_Token(P, ">")) {
        return _ERR_GT_EXPECTED;
      }
    } else {
      if (*P.p != '>') {
        return _ERR_GT_EXPECTED;
      }
      ++P.p;
      int r = XML_ParseElements(P, Depth + 1, pElement);
      if (r < 0) {
        return r;
      }
    }
    if (*P.p == 0) {
      return 0;
    }
  }
}

/* Reads the open file whole and builds its document; null on any failure. */
XML_DOC* XML_ParseOpenFile(SYS_HANDLE hFile) {
  uint32_t Size = SYS_FILE_GetSize(hFile);
  if (Size == 0 || Size >= 0x7FFFFFFFu) {
    return nullptr;
  }
  char* pText = (char*)std::malloc((size_t)Size + 1);
  if (pText == nullptr) {
    return nullptr;
  }
  uint32_t Got = 0;
  while (Got < Size) {
    int n = SYS_FILE_Read(hFile, pText + Got, Size - Got);
    if (n <= 0) {
      break;
    }
    Got += (uint32_t)n;
  }
  pText[Got] = 0;  // a file that shrank meanwhile ends where reading did
  XML_DOC* pDoc = nullptr;
  OTALLOC* pPool = OTALLOC_Create();
  if (pPool != nullptr) {
    pDoc = (XML_DOC*)OTALLOC_Alloc(pPool, sizeof(XML_DOC));
  }
  if (pDoc != nullptr) {
    pDoc->pPool = pPool;
    PARSER P{pDoc, pText};
    if (XML_ParseElements(P, 0, nullptr) < 0 || pDoc->pRoot == nullptr) {
      pDoc = nullptr;
    }
  }
  std::free(pText);
  if (pDoc == nullptr) {
    OTALLOC_Free(pPool);
  }
  return pDoc;
}

XML_DOC* XML_OpenAndParse(const char* sPath) {
  SYS_HANDLE hFile = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (hFile == SYS_INVALID_HANDLE) {
    return nullptr;
  }
  XML_DOC* pDoc = XML_ParseOpenFile(hFile);
  SYS_FILE_Close(hFile);
  return pDoc;
}

}  // namespace

XML_DOC* XML_ParseFile(const char* sPath) {
  return sPath != nullptr && *sPath != 0 ? XML_OpenAndParse(sPath) : nullptr;
}

int XML_GetAttrValue(XML_DOC*, const XML_ATTRIBUTE* pAttr, char* sBuffer, uint32_t BufferSize) {
  if (pAttr == nullptr || sBuffer == nullptr) {
    return -1;
  }
  uint32_t Len = (uint32_t)pAttr->ValueLen;
  if (BufferSize > 0) {
    uint32_t n = Len < BufferSize - 1 ? Len : BufferSize - 1;
    std::memcpy(sBuffer, pAttr->sValue, n);
    sBuffer[n] = 0;
  }
  return (int)Len;
}

XML_ATTRIBUTE* XML_GetNextAttribute(XML_DOC*, const XML_ELEMENT* pElement, const XML_ATTRIBUTE* pAttr,
                                    char* sName, uint32_t NameSize) {
  XML_ATTRIBUTE* pNext = pAttr != nullptr ? pAttr->pNext : pElement != nullptr ? pElement->pFirstAttr : nullptr;
  if (pNext != nullptr && sName != nullptr && NameSize > 0) {
    UTIL_CopyString(sName, pNext->sName, NameSize);
  }
  return pNext;
}
