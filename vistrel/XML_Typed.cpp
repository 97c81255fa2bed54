/*
 * Typed attribute texts of the project file and two element lookups.
 * Numbers are read with range checks: a value that does not fit its type
 * is never wrapped into another value.
 */
#include "XML_TYPED.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "UTIL.h"

namespace {

// A null document, element or name ends in -1 before XML_SetAttribute is reached. sValue is not
// checked, so callers must pass real text; the setters below pass a literal or a local buffer.
int _Set(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, const char* sValue) {
  if (pDoc == nullptr || pElement == nullptr || sName == nullptr) {
    return -1;
  }
  return XML_SetAttribute(pDoc, pElement, sName, sValue);
}

// pAttr must not be null; the getters test it before they call. The copy takes exactly ValueLen
// bytes and gives strtol, strtod and the integer parser the terminating zero they rely on.
std::string _Value(const XML_ATTRIBUTE* pAttr) {
  if (pAttr->sValue == nullptr || pAttr->ValueLen <= 0) {
    return std::string();
  }
  return std::string(pAttr->sValue, (size_t)pAttr->ValueLen);
}

/* A decimal number, or hexadecimal after "0x", read with a range check: 0
 * and the value, or -1 for no number (blanks and signs included) or one
 * beyond 32 bits. Trailing text is no error. */
int _ToU32(const std::string& s, uint32_t* pValue) {
  const char* p = s.c_str();
  int64_t     v = 0;
  // Testing the first character before parsing is what refuses "-1", " 5" and empty text, whose
  // first character is the terminating zero. On failure *pValue keeps its old content.
  if (!UTIL_IsDigit((unsigned char)p[0]) || UTIL_ParseIntInRange(&p, 0, UINT32_MAX, &v) != 0) {
    return -1;
  }
  *pValue = (uint32_t)v;
  return 0;
}

}  // namespace

int XML_SetAttributeBool(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, uint8_t Value) {
  return _Set(pDoc, pElement, sName, Value != 0 ? "1" : "0");
}

int XML_SetAttributeDouble(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, double Value) {
  // 17 significant digits bring back the same double when read again. The longest text, such as
  // "-1.7976931348623157e+308", takes 24 characters and the zero.
  char ac[32];
  snprintf(ac, sizeof(ac), "%.17g", Value);
  return _Set(pDoc, pElement, sName, ac);
}

int XML_SetAttributeInt(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, int Value) {
  // Exactly enough for "-2147483648": 11 characters and the zero.
  char ac[12];
  snprintf(ac, sizeof(ac), "%d", Value);
  return _Set(pDoc, pElement, sName, ac);
}

int XML_SetAttributeUInt(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, uint32_t Value) {
  char ac[11];
  snprintf(ac, sizeof(ac), "%u", (unsigned)Value);
  return _Set(pDoc, pElement, sName, ac);
}

int XML_SetAttributeHex(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, uint32_t Value) {
  // Holds "0xFFFFFFFF" and the zero. Digits are not padded: 255 becomes "0xFF", which
  // XML_GetAttributeUInt reads back as 255.
  char ac[11];
  snprintf(ac, sizeof(ac), "0x%X", (unsigned)Value);
  return _Set(pDoc, pElement, sName, ac);
}

int XML_GetAttributeBool(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, uint8_t* pValue) {
  uint32_t v = 0;
  // Goes through the unsigned reader, so "2" counts as 1, while "true" gives -1 and leaves *pValue
  // alone.
  if (pValue == nullptr || XML_GetAttributeUInt(pDoc, pAttr, &v) != 0) {
    return -1;
  }
  *pValue = v != 0 ? 1 : 0;
  return 0;
}

int XML_GetAttributeUInt(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, uint32_t* pValue) {
  (void)pDoc;
  uint32_t v = 0;
  if (pAttr == nullptr || pValue == nullptr || _ToU32(_Value(pAttr), &v) != 0) {
    return -1;
  }
  *pValue = v;
  return 0;
}

int XML_GetAttributeInt(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, int* pValue) {
  (void)pDoc;
  if (pAttr == nullptr || pValue == nullptr) {
    return -1;
  }
  std::string s = _Value(pAttr);
  // More lenient than the unsigned reader: text without a number yields 0 and still returns 0, and
  // base 10 stops "0x10" at the x, giving 0.
  long v = strtol(s.c_str(), nullptr, 10);
  // Where long has 64 bits this clamp does the limiting; where it has 32, strtol has already
  // saturated. "3000000000" becomes 2147483647 either way.
  if (v > INT_MAX) {
    v = INT_MAX;
  } else if (v < INT_MIN) {
    v = INT_MIN;
  }
  *pValue = (int)v;
  return 0;
}

int XML_GetAttributeDouble(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, double* pValue) {
  (void)pDoc;
  if (pAttr == nullptr || pValue == nullptr) {
    return -1;
  }
  std::string s = _Value(pAttr);
  *pValue = strtod(s.c_str(), nullptr);
  return 0;
}

XML_ELEMENT* XML_GetOrAddChild(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName) {
  return XML_AddChildEx(pDoc, pParent, sName, 1);
}

XML_ELEMENT* XML_FindChild(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName) {
  XML_ELEMENT* pChild = XML_GetFirstChild(pDoc, pElement);
  // The search is handed the first child, not pElement itself; an element without children gives
  // null at once.
  return pChild != nullptr ? XML_FindElement(pDoc, pChild, sName) : nullptr;
}

XML_ELEMENT* XML_FindTopElement(XML_DOC* pDoc, const char* sName) {
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  return pRoot != nullptr ? XML_FindElement(pDoc, pRoot, sName) : nullptr;
}
