/*
 * XML writer: turns the element tree into indented text. Elements end
 * their lines with CR LF; the declaration line ends with LF alone. Special
 * characters of values and texts are written as references, so outside
 * text (file paths, device names) can neither break the document nor add
 * elements to it; a reference that a reader understands without a DTD
 * (the five predefined entities, a character reference to a character XML
 * allows) is kept as it stands, any other '&' is escaped. Text no XML
 * document can hold fails the write instead of being written.
 */
#include "XML.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void _Put(XML_OUT* pOut, const char* s, size_t n) {
  if (pOut->Error != 0 || n == 0) {
    return;
  }
  if (n > XML_MAX_TEXT - pOut->Len) {
    pOut->Error = XML_ERR_TOO_LONG;
    return;
  }
  uint32_t Need = pOut->Len + (uint32_t)n;
  if (Need > pOut->Capacity) {
    uint32_t Cap = pOut->Capacity != 0 ? pOut->Capacity : 4096;
    while (Cap < Need) {
      Cap *= 2;
    }
    char* p = (char*)std::realloc(pOut->pText, Cap);
    if (p == nullptr) {
      pOut->Error = XML_ERR_TOO_LONG;
      return;
    }
    pOut->pText = p;
    pOut->Capacity = Cap;
  }
  std::memcpy(pOut->pText + pOut->Len, s, n);
  pOut->Len = Need;
}

void _PutStr(XML_OUT* pOut, const char* s) { _Put(pOut, s, std::strlen(s)); }

/* A character XML 1.0 documents may hold. */
bool _IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

/* Length of the reference at s[i] ('&') that is kept as it stands: one of
 * the five predefined entities, or a character reference to a character XML
 * allows. 0 when there is none: the '&' is then written as "&amp;". */
size_t _KeptReference(const char* s, size_t i, size_t n) {
  static const char* const _asEntity[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
  for (const char* sEntity : _asEntity) {
    size_t Len = std::strlen(sEntity);
    if (n - i >= Len && std::memcmp(s + i, sEntity, Len) == 0) {
      return Len;
    }
  }
  size_t j = i + 1;
  if (j >= n || s[j] != '#') {
    return 0;
  }
  j++;
  bool Hex = j < n && s[j] == 'x';
  j += Hex ? 1 : 0;
  size_t Start = j;
  uint32_t Code = 0;
  for (; j < n && j - Start < 8; j++) {
    int Digit = (s[j] >= '0' && s[j] <= '9') ? s[j] - '0'
                : (Hex && s[j] >= 'a' && s[j] <= 'f') ? s[j] - 'a' + 10
                : (Hex && s[j] >= 'A' && s[j] <= 'F') ? s[j] - 'A' + 10
                                                       : -1;
    if (Digit < 0) {
      break;
    }
    Code = Code * (Hex ? 16 : 10) + (uint32_t)Digit;
  }
  if (j == Start || j >= n || s[j] != ';' || !_IsXmlChar(Code)) {
    return 0;
  }
  return j + 1 - i;
}

/* Length (1 to 4) and code point of the UTF-8 sequence at s[i]; 0 for bytes
 * that are no UTF-8 (overlong forms and surrogates included). */
size_t _Utf8(const char* s, size_t i, size_t n, uint32_t* pCode) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s) + i;
  size_t Len = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
  if (Len == 0 || Len > n - i) {
    return 0;
  }
  uint32_t Code = Len == 1 ? p[0] : (uint32_t)(p[0] & (0x7F >> Len));
  for (size_t k = 1; k < Len; k++) {
    if ((p[k] & 0xC0) != 0x80) {
      return 0;
    }
    Code = (Code << 6) | (p[k] & 0x3F);
  }
  static const uint32_t _aMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (Code < _aMin[Len] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) {
    return 0;
  }
  *pCode = Code;
  return Len;
}

void _PutCharRef(XML_OUT* pOut, uint32_t Code) {
  char ac[16];
  std::snprintf(ac, sizeof(ac), "&#x%X;", (unsigned)Code);
  _PutStr(pOut, ac);
}

/* Writes n characters of s so that a reader gets them back and nothing else:
 * '<' and a '&' that starts no kept reference always as references, '>' and
 * '"' in attribute values and the '>' of "]]>" in texts too; tab, LF and CR
 * of attribute values and CR of texts (a reader would turn them into blanks
 * and LF), DEL and the C1 controls as character references. A control
 * character XML 1.0 cannot hold, or bytes that are no UTF-8, fail the write
 * (XML_ERR_BAD_TEXT). */
void _PutEscaped(XML_OUT* pOut, const char* s, size_t n, bool InAttribute) {
  size_t Done = 0;
  for (size_t i = 0; i < n && pOut->Error == 0;) {
    const char* sRef = nullptr;
    uint32_t Code = (unsigned char)s[i];
    size_t Len = 1;
    bool AsCharRef = false;
    switch (s[i]) {
      case '&': {
        size_t Kept = _KeptReference(s, i, n);
        if (Kept > 0) {
          Len = Kept;
        } else {
          sRef = "&amp;";
        }
        break;
      }
      case '<': sRef = "&lt;"; break;
      case '>': sRef = (InAttribute || (i >= 2 && s[i - 1] == ']' && s[i - 2] == ']')) ? "&gt;" : nullptr; break;
      case '"': sRef = InAttribute ? "&quot;" : nullptr; break;
      case '\t':
      case '\n': AsCharRef = InAttribute; break;
      case '\r': AsCharRef = true; break;
      default:
        if (Code < 0x20) {
          pOut->Error = XML_ERR_BAD_TEXT;  // no XML 1.0 document can hold it, not even as a reference
          return;
        }
        if (Code >= 0x80) {
          Len = _Utf8(s, i, n, &Code);
          if (Len == 0 || !_IsXmlChar(Code)) {
            pOut->Error = XML_ERR_BAD_TEXT;
            return;
          }
        }
        AsCharRef = Code >= 0x7F && Code <= 0x9F;
        break;
    }
    if (sRef != nullptr || AsCharRef) {
      _Put(pOut, s + Done, i - Done);
      if (sRef != nullptr) {
        _PutStr(pOut, sRef);
      } else {
        _PutCharRef(pOut, Code);
      }
      Done = i + Len;
    }
    i += Len;
  }
  _Put(pOut, s + Done, n - Done);
}

void _PutText(XML_OUT* pOut, const XML_ELEMENT* p) {
  if (p->sText != nullptr) {
    _PutEscaped(pOut, p->sText, (size_t)p->TextLen, false);
  }
}

}  // namespace

void XML_WriteRaw(XML_OUT* pOut, const char* sText, uint32_t NumBytes) { _Put(pOut, sText, NumBytes); }

void XML_WriteEscaped(XML_OUT* pOut, const char* sText, uint32_t NumBytes, int InAttribute) {
  _PutEscaped(pOut, sText, NumBytes, InAttribute != 0);
}

void XML_WriteIndent(XML_OUT* pOut, int32_t Depth) {
  for (int32_t i = 0; i < Depth; i++) {
    _Put(pOut, "  ", 2);
  }
}

void XML_WriteAttributes(XML_OUT* pOut, const XML_ATTRIBUTE* pAttr) {
  for (; pAttr != nullptr; pAttr = pAttr->pNext) {
    _Put(pOut, " ", 1);
    _Put(pOut, pAttr->sName, (size_t)pAttr->NameLen);
    _Put(pOut, "=\"", 2);
    XML_WriteEscaped(pOut, pAttr->sValue, (uint32_t)pAttr->ValueLen, 1);
    _Put(pOut, "\"", 1);
  }
}

void XML_WriteElements(XML_OUT* pOut, const XML_ELEMENT* pElement) {
  for (const XML_ELEMENT* p = pElement; p != nullptr && pOut->Error == 0; p = p->pNext) {
    XML_WriteIndent(pOut, pOut->Depth);
    _Put(pOut, "<", 1);
    _Put(pOut, p->sName, (size_t)p->NameLen);
    XML_WriteAttributes(pOut, p->pFirstAttr);
    if (p->pFirstChild != nullptr) {
      _Put(pOut, ">", 1);
      _PutText(pOut, p);
      _Put(pOut, "\r\n", 2);
      pOut->Depth++;
      XML_WriteElements(pOut, p->pFirstChild);
      pOut->Depth--;
      XML_WriteIndent(pOut, pOut->Depth);
      _Put(pOut, "</", 2);
      _Put(pOut, p->sName, (size_t)p->NameLen);
      _Put(pOut, ">\r\n", 3);
    } else if (p->sText != nullptr) {
      _Put(pOut, ">", 1);
      _PutText(pOut, p);
      _Put(pOut, "</", 2);
      _Put(pOut, p->sName, (size_t)p->NameLen);
      _Put(pOut, ">\r\n", 3);
    } else {
      _Put(pOut, "/>\r\n", 4);
    }
  }
}

int XML_Write(XML_DOC* pDoc, char* sBuffer, uint32_t BufferSize, uint32_t Options) {
  if (sBuffer == nullptr || pDoc == nullptr) {
    return XML_ERR_GENERAL;
  }
  XML_OUT Out = {};
  if ((Options & XML_WRITE_NO_DECLARATION) == 0) {
    _PutStr(&Out, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n");
  }
  XML_WriteElements(&Out, pDoc->pRoot);
  int r;
  if (Out.Error != 0) {
    r = Out.Error;  // never hand out a shortened document
  } else if (Out.Len > BufferSize) {
    std::memcpy(sBuffer, Out.pText, BufferSize);
    r = XML_ERR_NO_ROOM;
  } else {
    if (Out.Len != 0) {
      std::memcpy(sBuffer, Out.pText, Out.Len);
    }
    r = (int)Out.Len;
  }
  std::free(Out.pText);
  return r;
}
