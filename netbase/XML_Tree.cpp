/*
 * XML element tree: building and navigation. Everything is allocated from
 * the document's pool; nothing is freed before XML_FreeDoc, so replaced
 * values and unused elements simply stay in the pool.
 */
#include "XML.h"

#include "UTIL.h"

#include <cstring>

namespace {

// Lookups and the Reuse searches go through this test, so "Port" and "PORT" count as the same
// name, while "Port" and "Ports" do not.
bool _SameName(const char* s0, const char* s1) { return UTIL_CompareNoCase(s0, s1) == 0 && std::strlen(s0) == std::strlen(s1); }

bool _ValidName(const char* s) { return s != nullptr && *s != 0; }

/* Copies a text into the pool; null when out of memory. */
const char* _Copy(OTALLOC* pPool, const char* s, int32_t* pLen) {
  size_t Len = std::strlen(s);
  // Lengths are kept as int32_t, so the longest text taken has 0x7FFFFFFE characters; this also
  // keeps Len + 1 from wrapping in the cast below.
  if (Len >= 0x7FFFFFFF) {
    return nullptr;
  }
  char* p = (char*)OTALLOC_Alloc(pPool, (uint32_t)Len + 1);
  if (p != nullptr) {
    // The extra byte carries the terminator along.
    std::memcpy(p, s, Len + 1);
    *pLen = (int32_t)Len;
  }
  return p;
}

// Returns an element with its name set but linked to nothing; the caller joins it to the tree. The
// pool hands out zero-filled memory, so links, attributes and text start as null. If the name
// cannot be copied, the element stays in the pool unused.
XML_ELEMENT* _NewElement(XML_DOC* pDoc, const char* sName) {
  XML_ELEMENT* p = (XML_ELEMENT*)OTALLOC_Alloc(pDoc->pPool, sizeof(XML_ELEMENT));
  if (p == nullptr) {
    return nullptr;
  }
  p->sName = _Copy(pDoc->pPool, sName, &p->NameLen);
  return p->sName != nullptr ? p : nullptr;
}

// Below a parent the answer is the parent's first child. Top-level elements have no parent to ask,
// so there the pPrev links are followed back.
XML_ELEMENT* _FirstSibling(XML_ELEMENT* p) {
  if (p->pParent != nullptr) {
    return p->pParent->pFirstChild;
  }
  while (p->pPrev != nullptr) {
    p = p->pPrev;
  }
  return p;
}

}  // namespace

XML_DOC* XML_Create(const char* sRootName) {
  if (!_ValidName(sRootName)) {
    return nullptr;
  }
  OTALLOC* pPool = OTALLOC_Create();
  if (pPool == nullptr) {
    return nullptr;
  }
  // The document is allocated from the pool it owns, so freeing that pool releases document,
  // elements and attributes together.
  XML_DOC* pDoc = (XML_DOC*)OTALLOC_Alloc(pPool, sizeof(XML_DOC));
  if (pDoc != nullptr) {
    pDoc->pPool = pPool;
    pDoc->pRoot = _NewElement(pDoc, sRootName);
  }
  if (pDoc == nullptr || pDoc->pRoot == nullptr) {
    OTALLOC_Free(pPool);
    return nullptr;
  }
  return pDoc;
}

// Accepts null. Afterwards every element, attribute and name pointer taken from the document is
// invalid.
int XML_FreeDoc(XML_DOC* pDoc) {
  if (pDoc != nullptr) {
    OTALLOC_Free(pDoc->pPool);  // the document itself lives in the pool
  }
  return 0;
}

// With Reuse set, the first child of that name is returned as it is, with its attributes and
// children; otherwise a new element is appended behind the last child.
XML_ELEMENT* XML_AddChildEx(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName, int Reuse) {
  if (pDoc == nullptr || pParent == nullptr || !_ValidName(sName)) {
    return nullptr;
  }
  if (Reuse) {
    for (XML_ELEMENT* p = pParent->pFirstChild; p != nullptr; p = p->pNext) {
      if (_SameName(p->sName, sName)) {
        return p;
      }
    }
  }
  XML_ELEMENT* pNew = _NewElement(pDoc, sName);
  if (pNew == nullptr) {
    return nullptr;
  }
  pNew->pParent = pParent;
  // Finding the end walks the whole child list, so each append costs time in proportion to the
  // children already there.
  XML_ELEMENT* pLast = XML_GetLastChild(pParent);
  if (pLast == nullptr) {
    pParent->pFirstChild = pNew;
  } else {
    pLast->pNext = pNew;
    pNew->pPrev = pLast;
  }
  return pNew;
}

XML_ELEMENT* XML_AddChild(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName) {
  return XML_AddChildEx(pDoc, pParent, sName, 0);
}

XML_ELEMENT* XML_AddSiblingEx(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, int Reuse) {
  if (pDoc == nullptr || pElement == nullptr || !_ValidName(sName)) {
    return nullptr;
  }
  if (Reuse) {
    for (XML_ELEMENT* p = _FirstSibling(pElement); p != nullptr; p = p->pNext) {
      if (_SameName(p->sName, sName)) {
        return p;
      }
    }
  }
  XML_ELEMENT* pNew = _NewElement(pDoc, sName);
  if (pNew == nullptr) {
    return nullptr;
  }
  // Never null here, since pElement itself is the last sibling when nothing follows it. The
  // parent's pFirstChild needs no update, as the list already has a first member.
  XML_ELEMENT* pLast = XML_GetLastSibling(pElement);
  pNew->pParent = pElement->pParent;
  pNew->pPrev = pLast;
  pLast->pNext = pNew;
  return pNew;
}

XML_ELEMENT* XML_AddSibling(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName) {
  return XML_AddSiblingEx(pDoc, pElement, sName, 0);
}

int XML_SetAttribute(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, const char* sValue) {
  if (pDoc == nullptr || pElement == nullptr || !_ValidName(sName)) {
    return XML_ERR_GENERAL;
  }
  if (sValue == nullptr) {
    sValue = "";
  }
  int32_t     ValueLen = 0;
  // The value is copied before anything is changed, so running out of memory leaves the old value
  // in place. It also lets sValue point at the attribute's current value.
  const char* sCopy = _Copy(pDoc->pPool, sValue, &ValueLen);
  if (sCopy == nullptr) {
    return XML_ERR_GENERAL;
  }
  XML_ATTRIBUTE* pAttr = XML_FindAttribute(pDoc, pElement, sName);
  if (pAttr != nullptr) {
    pAttr->sValue = sCopy;  // the old value stays in the pool
    pAttr->ValueLen = ValueLen;
    return 0;
  }
  pAttr = (XML_ATTRIBUTE*)OTALLOC_Alloc(pDoc->pPool, sizeof(XML_ATTRIBUTE));
  if (pAttr == nullptr) {
    return XML_ERR_GENERAL;
  }
  // The attribute is linked only once name and value both exist, so a failure leaves the element's
  // list as it was.
  pAttr->sName = _Copy(pDoc->pPool, sName, &pAttr->NameLen);
  if (pAttr->sName == nullptr) {
    return XML_ERR_GENERAL;
  }
  pAttr->sValue = sCopy;
  pAttr->ValueLen = ValueLen;
  XML_ATTRIBUTE* pLast = XML_GetLastAttribute(pElement);
  if (pLast == nullptr) {
    pElement->pFirstAttr = pAttr;
  } else {
    pLast->pNext = pAttr;
    pAttr->pPrev = pLast;
  }
  return 0;
}

// Searches pElement and all its siblings, earlier ones included, but not its children. Returns the
// element whose text was set, or null when none has that name.
XML_ELEMENT* XML_SetElementText(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, const char* sText) {
  XML_ELEMENT* p = XML_FindElement(pDoc, pElement != nullptr ? _FirstSibling(pElement) : nullptr, sName);
  if (p != nullptr) {
    size_t Len = sText != nullptr ? std::strlen(sText) : 0;
    // Only the pointer is stored, unlike attribute values, so the caller must keep the text alive
    // and unchanged until the document is no longer written. Null removes the text.
    p->sText = sText;
    p->TextLen = Len < 0x7FFFFFFF ? (int32_t)Len : 0x7FFFFFFF;
  }
  return p;
}

XML_ATTRIBUTE* XML_FindAttribute(XML_DOC*, XML_ELEMENT* pElement, const char* sName) {
  if (pElement == nullptr || sName == nullptr) {
    return nullptr;
  }
  for (XML_ATTRIBUTE* p = pElement->pFirstAttr; p != nullptr; p = p->pNext) {
    if (_SameName(p->sName, sName)) {
      return p;
    }
  }
  return nullptr;
}

// Starts at pElement itself and only moves forward; to search an element's children, pass its
// first child.
XML_ELEMENT* XML_FindElement(XML_DOC*, XML_ELEMENT* pElement, const char* sName) {
  if (sName == nullptr) {
    return nullptr;
  }
  for (XML_ELEMENT* p = pElement; p != nullptr; p = p->pNext) {
    if (_SameName(p->sName, sName)) {
      return p;
    }
  }
  return nullptr;
}

XML_ELEMENT* XML_GetRootElement(XML_DOC* pDoc) { return pDoc != nullptr ? pDoc->pRoot : nullptr; }

XML_ELEMENT* XML_GetFirstChild(XML_DOC*, XML_ELEMENT* pElement) {
  return pElement != nullptr ? pElement->pFirstChild : nullptr;
}

XML_ELEMENT* XML_GetNextSibling(XML_DOC*, XML_ELEMENT* pElement) {
  return pElement != nullptr ? pElement->pNext : nullptr;
}

// Without children, the null first child passes through and null comes back.
XML_ELEMENT* XML_GetLastChild(XML_ELEMENT* pElement) {
  return pElement != nullptr ? XML_GetLastSibling(pElement->pFirstChild) : nullptr;
}

XML_ELEMENT* XML_GetLastSibling(XML_ELEMENT* pElement) {
  if (pElement == nullptr) {
    return nullptr;
  }
  while (pElement->pNext != nullptr) {
    pElement = pElement->pNext;
  }
  return pElement;
}

XML_ATTRIBUTE* XML_GetLastAttribute(XML_ELEMENT* pElement) {
  if (pElement == nullptr || pElement->pFirstAttr == nullptr) {
    return nullptr;
  }
  XML_ATTRIBUTE* p = pElement->pFirstAttr;
  while (p->pNext != nullptr) {
    p = p->pNext;
  }
  return p;
}

// Returns the full name length whatever the buffer holds: for "Device" it is 6 even with a
// BufferSize of 4, so a result not below BufferSize means the name did not fit. A size of 0 just
// asks for the length, but sBuffer must still not be null.
int XML_GetTagName(XML_DOC*, XML_ELEMENT* pElement, char* sBuffer, uint32_t BufferSize) {
  if (pElement == nullptr || sBuffer == nullptr) {
    return XML_ERR_GENERAL;
  }
  if (BufferSize != 0) {
    UTIL_CopyString(sBuffer, pElement->sName, BufferSize);
  }
  return pElement->NameLen;
}
