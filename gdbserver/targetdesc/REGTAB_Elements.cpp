/* REGTAB_Elements: the four element functions with which a builder adds a
 * feature, a register, a flags type and a flags field. Elements are
 * appended in call order, so the document lists them as the builder called
 * them; a register's table index is its GDB register number, because GDB
 * numbers the registers in document order and continues after a regnum.
 * The document functions' results are not checked here (the pool reports
 * its own failures). */
#include <cstring>

#include "OUT.h"
#include "REGTAB.h"
#include "REGTAB_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

/* A new last child of the parent. */
XML_ELEMENT* _AppendChild(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName) {
  XML_ELEMENT* pLast = XML_GetLastChild(pParent);
  return pLast != nullptr ? XML_AddSibling(pDoc, pLast, sName) : XML_AddChild(pDoc, pParent, sName);
}

/* An unsigned 32-bit number: decimal, or hexadecimal after "0x". */
uint32_t _Number(const char* s) {
  uint32_t v = 0;
  return s != nullptr && UTIL_StrToU32(s, &v) == 0 ? v : 0;
}

/* Grows the entry array so that Index fits: capacity = (Index + 64) rounded
 * down to a multiple of 64; earlier entries are kept, new ones zeroed.
 * False when the heap is out. */
bool _Reserve(REGTAB* pTable, uint32_t Index) {
  if (Index < pTable->NumAlloc) {
    return true;
  }
  uint64_t Want = ((uint64_t)Index + REGTAB_GROW_STEP) / REGTAB_GROW_STEP * REGTAB_GROW_STEP;
  if (Want > 0xFFFFFFFFu / sizeof(REGTAB_ENTRY)) {
    return false;
  }
  uint32_t NumAlloc = (uint32_t)Want;
  REGTAB_ENTRY* pNew =
      static_cast<REGTAB_ENTRY*>(SYS_MEM_Alloc(NumAlloc * (uint32_t)sizeof(REGTAB_ENTRY), "GDB register table"));
  if (pNew == nullptr) {
    return false;
  }
  std::memset(pNew, 0, NumAlloc * sizeof(REGTAB_ENTRY));
  if (pTable->paEntry != nullptr) {
    std::memcpy(pNew, pTable->paEntry, pTable->NumAlloc * sizeof(REGTAB_ENTRY));
  }
  SYS_MEM_Free(pTable->paEntry);
  pTable->paEntry = pNew;
  pTable->NumAlloc = NumAlloc;
  return true;
}

}  // namespace

XML_ELEMENT* REGTAB_AddFeature(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName) {
  (void)pTable;
  XML_ELEMENT* p = _AppendChild(pDoc, pParent, "feature");
  XML_SetAttribute(pDoc, p, "name", sName);
  return p;
}

void REGTAB_AddReg(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, REGTAB_ACCESS_FUNC* pfAccess,
                   uint32_t ProbeRegIndex, uint32_t RTOSRegIndex, uint32_t Flags, const char* sName,
                   const char* sBitSize, const char* sType, const char* sRegNum, const char* sGroup) {
  XML_ELEMENT* p = _AppendChild(pDoc, pFeature, "reg");
  XML_SetAttribute(pDoc, p, "name", sName);
  XML_SetAttribute(pDoc, p, "bitsize", sBitSize);
  if (sType != nullptr) {
    XML_SetAttribute(pDoc, p, "type", sType);
  }
  if (sRegNum != nullptr) {
    XML_SetAttribute(pDoc, p, "regnum", sRegNum);
  }
  if (sGroup != nullptr) {
    XML_SetAttribute(pDoc, p, "group", sGroup);
  }
  uint32_t Index = sRegNum != nullptr ? _Number(sRegNum) : pTable->NextIndex;
  if (sName == nullptr || !_Reserve(pTable, Index)) {
    return;
  }
  REGTAB_ENTRY& e = pTable->paEntry[Index];
  SYS_MEM_Free(e.sName);  /* a number given twice: the later register holds it */
  for (char*& sAlias : e.asAlias) {
    SYS_MEM_Free(sAlias);
    sAlias = nullptr;
  }
  e.sName = REGTAB_CopyText(sName, "Register name");
  e.ProbeRegIndex = ProbeRegIndex;
  e.RTOSRegIndex = RTOSRegIndex;
  e.Flags = Flags;
  e.pfAccess = pfAccess;
  if (Flags & REGTAB_FLAG_PC) {
    pTable->PCIndex = Index;
  } else if (Flags & REGTAB_FLAG_STATUS) {
    pTable->StatusRegIndex = Index;
  }
  uint32_t BitSize = _Number(sBitSize);
  if (BitSize % 8 != 0) {
    OUT_Error("Internal error: Register %s specifies a BitSize that is not a multiple of 8!", sName);
    e.Size = 0;
  } else {
    e.Size = BitSize / 8;
  }
  pTable->NextIndex = Index + 1;
}

XML_ELEMENT* REGTAB_AddFlags(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, const char* sId,
                             const char* sSize) {
  (void)pTable;
  XML_ELEMENT* p = _AppendChild(pDoc, pFeature, "flags");
  XML_SetAttribute(pDoc, p, "id", sId);
  XML_SetAttribute(pDoc, p, "size", sSize);
  return p;
}

int REGTAB_AddField(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFlags, const char* sName, const char* sStart,
                    const char* sEnd) {
  (void)pTable;
  XML_ELEMENT* p = _AppendChild(pDoc, pFlags, "field");
  XML_SetAttribute(pDoc, p, "name", sName);
  XML_SetAttribute(pDoc, p, "start", sStart);
  return XML_SetAttribute(pDoc, p, "end", sEnd);
}
