/* REGTAB_Table: the one register table, its lifecycle (Init, Free), the
 * g-register count and the aliases of its registers. An entry is empty
 * while its name is null; an empty entry is all zero. */
#include <cstring>

#include "OUT.h"
#include "REGTAB.h"
#include "REGTAB_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {
// The two indexes start at REGTAB_NO_INDEX, the state REGTAB_Init sets up, because 0 is a usable
// register number.
REGTAB _Table = {nullptr, nullptr, nullptr, 0, 0, 0, REGTAB_NO_INDEX, REGTAB_NO_INDEX, 0, 0, 0, {0}, 0};
}  // namespace

// s must not be null. The copied length includes the terminator. A null result means the
// allocation failed.
char* REGTAB_CopyText(const char* s, const char* sTag) {
  uint32_t Len = (uint32_t)std::strlen(s);
  char* p = static_cast<char*>(SYS_MEM_Alloc(Len + 1, sTag));
  if (p != nullptr) {
    std::memcpy(p, s, Len + 1);
  }
  return p;
}

REGTAB* REGTAB_GetTable(void) { return &_Table; }

void REGTAB_Init(REGTAB* pTable) {
  if (pTable == nullptr) {
    return;
  }
  // Clearing drops the pointers without releasing them, so a table that owns memory goes through
  // REGTAB_Free first.
  std::memset(pTable, 0, sizeof(*pTable));
  pTable->PCIndex = REGTAB_NO_INDEX;
  pTable->StatusRegIndex = REGTAB_NO_INDEX;
}

void REGTAB_Free(REGTAB* pTable) {
  if (pTable == nullptr) {
    return;
  }
  if (pTable->paEntry != nullptr) {
    for (uint32_t i = 0; i < pTable->NumAlloc; ++i) {
      REGTAB_ENTRY& e = pTable->paEntry[i];
      SYS_MEM_Free(e.sName);
      for (char*& sAlias : e.asAlias) {
        SYS_MEM_Free(sAlias);
        sAlias = nullptr;
      }
      e.sName = nullptr;
    }
  }
  SYS_MEM_Free(pTable->paEntry);
  SYS_MEM_Free(pTable->paGReg);
  SYS_MEM_Free(pTable->sTargetXML);
  // With the pointers null, a second call skips the entry loop. The counts and the two indexes
  // keep their values until REGTAB_Init.
  pTable->paEntry = nullptr;
  pTable->paGReg = nullptr;
  pTable->sTargetXML = nullptr;
}

void REGTAB_SetNumGRegs(REGTAB* pTable, uint32_t NumGRegs) { pTable->NumGRegs = NumGRegs; }

// Takes the first entry whose name matches without regard to case and puts a copy of sAlias in its
// first free slot. Nothing compares it with aliases already there.
void REGTAB_AddAlias(REGTAB* pTable, const char* sRegName, const char* sAlias) {
  if (pTable == nullptr || sRegName == nullptr || sAlias == nullptr) {
    return;
  }
  for (uint32_t i = 0; i < pTable->NumAlloc; ++i) {
    REGTAB_ENTRY& e = pTable->paEntry[i];
    // The null test comes first, since empty entries have no name to compare.
    if (e.sName == nullptr || UTIL_CompareNoCase(e.sName, sRegName) != 0) {
      continue;
    }
    for (char*& sSlot : e.asAlias) {
      if (sSlot == nullptr) {
        sSlot = REGTAB_CopyText(sAlias, "Register alias");
        return;
      }
    }
    OUT_Error("Internal error: Cannot add alias \"%s\" for register \"%s\" because internal buffer is full.", sAlias,
              sRegName);
    return;
  }
  OUT_Error("Internal error: Cannot add alias \"%s\" for register \"%s\" because register is unknown.", sAlias,
            sRegName);
}

const char* REGTAB_GetTargetXML(void) { return _Table.sTargetXML; }
