/*
 * XML writer: turns the element tree into indented text. Elements end
 * their lines with CR LF; the declaration line ends with LF alone. Special
 * characters of values and texts are written as references, so outside
 * text (file paths, device names) can neither break the document nor add
 * elements to it; a '&' that already starts a reference is kept.
 */
#include "XML.h"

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

bool _IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':';
}

/* True when s[i] == '&' starts "&name;", "&#123;" or "&#x1F;" within n. */
bool _IsReference(const char* s, size_t i, size_t n) {
  size_t j = i + 1;
  if (j < n && s[j] == '#') {
    j++;
    bool Hex = j < n && (s[j] == 'x' || s[j] == 'X');
    j += Hex ? 1 : 0;
    size_t Start = j;
    while (j < n && ((s[j] >= '0' && s[j] <= '9') ||
                     (Hex && ((s[j] >= 'a' && s[j] <= 'f') || (s[j] >= 'A' && s[j] <= 'F'))))) {
      j++;
    }
    return j > Start && j < n && s[j] == ';';
  }
  size_t Start = j;
  while (j < n && _IsNameChar(s[j])) {
    j++;
  }
  return j > Start && j < n && s[j] == ';' && !(s[Start] >= '0' && s[Start] <= '9');
}

/* Writes n characters of s; InAttribute also escapes '>' and '"'. */
void _PutEscaped(XML_OUT* pOut, const char* s, size_t n, bool InAttribute) {
  size_t Done = 0;
  for (size_t i = 0; i < n; i++) {
    const char* sRef = nullptr;
    switch (s[i]) {
      case '&': sRef = _IsReference(s, i, n) ? nullptr : "&amp;"; break;
      case '<': sRef = "&lt;"; break;
      case '>': sRef = InAttribute ? "&gt;" : nullptr; break;
      case '"': sRef = InAttribute ? "&quot;" : nullptr; break;
      default: break;
    }
    if (sRef != nullptr) {
      _Put(pOut, s + Done, i - Done);
      _PutStr(pOut, sRef);
      Done = i + 1;
    }
  }
  _Put(pOut, s + Done, n - Done);
}

void _PutText(XML_OUT* pOut, const XML_ELEMENT* p) {
  if (p->sText != nullptr) {
    _PutEscaped(pOut, p->sText, (size_t)p->TextLen, false);
  }
}

}  // namespace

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
    _PutEscaped(pOut, pAttr->sValue, (size_t)pAttr->ValueLen, true);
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
