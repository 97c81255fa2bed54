/*
 * Repair of missing symbol sizes, in address order: a data object of size 0
 * reaches up to the next higher symbol (within the next nine) or its
 * section's end; a function of size 0 reaches up to the next function. The
 * symbol records keep the sizes the file holds; the repaired sizes live in
 * the file's size table.
 */
#include "ELF_Internal.h"

namespace {

#define ELF_STT_OBJECT     1
#define ELF_STT_FUNC       2
#define ELF_STT_THUMB_FUNC 13
#define ELF_SHN_ABS        0xFFF1
#define ELF_SIZE_LIMIT     10000000ull

bool _IsFunc(const ELF_SYMBOL* y) {
  int t = y->st_info & 0xF;
  return t == ELF_STT_FUNC || t == ELF_STT_THUMB_FUNC;
}

/* Address and reported size of the section of symbol n; false when the
 * symbol has no section of the table. */
bool _Section(const ELF_FILE* pFile, uint64_t n, uint64_t* pAddr, uint64_t* pSize) {
  int64_t i = pFile->paSymbolSection[n];
  if (i < 0 || (uint64_t)i >= pFile->NumSections) {
    *pAddr = ELF_NO_ADDR;
    *pSize = 0;
    return false;
  }
  const ELF_SECTION& s = pFile->paSection[i];
  *pAddr = s.sh_addr;
  *pSize = s.sh_size > ~0ull - s.sh_addr ? ~0ull - s.sh_addr : s.sh_size;
  return true;
}

void _SetRepaired(ELF_FILE* pFile, uint64_t n, uint64_t Size) {
  if (Size > ELF_SIZE_LIMIT) {
    ELF_Diagnostic("Symbol at address %llX: did not pass allocation size sanity check",
                   (unsigned long long)pFile->paSymbol[n].st_value);
    Size = 0;
  }
  pFile->paSymbolSize[n] = Size;
}

}  // namespace

void ELF_RepairSymbolSizes(ELF_FILE* pFile) {
  ELF_SYMBOL** pap = pFile->papSymbolByAddr;
  uint64_t     Count = pFile->NumSymbols;
  for (uint64_t k = 0; k < Count; k++) {
    const ELF_SYMBOL* y = pap[k];
    uint64_t          n = (uint64_t)(y - pFile->paSymbol);
    uint64_t          SecAddr, SecSize;
    if ((y->st_info & 0xF) != ELF_STT_OBJECT || pFile->paSymbolSize[n] != 0 ||
        !_Section(pFile, n, &SecAddr, &SecSize) || SecAddr == ELF_NO_ADDR || SecSize == 0) {
      continue;
    }
    uint64_t Addr = y->st_value;
    uint64_t End = SecAddr + SecSize;
    uint64_t Next = End;  // no higher symbol near: the section's end
    for (uint64_t j = k + 1; j < Count && j <= k + 9; j++) {
      if (pap[j]->st_value > Addr) {
        Next = pap[j]->st_value;
        break;
      }
    }
    if (Next > End) {
      Next = End;
    }
    _SetRepaired(pFile, n, Next > Addr ? Next - Addr : 0);
  }
  for (uint64_t k = 0; k < Count; k++) {
    const ELF_SYMBOL* y = pap[k];
    uint64_t          n = (uint64_t)(y - pFile->paSymbol);
    uint64_t          Addr = y->st_value;
    if (!_IsFunc(y) || pFile->paSymbolSize[n] != 0 || Addr == 0 || Addr == ELF_NO_ADDR) {
      continue;
    }
    uint64_t SecAddr, SecSize;
    bool     HasSection = _Section(pFile, n, &SecAddr, &SecSize) && SecAddr != ELF_NO_ADDR && SecSize != 0;
    uint64_t Next = ELF_NO_ADDR;
    for (uint64_t j = k + 1; j < Count; j++) {
      if (_IsFunc(pap[j]) && pap[j]->st_value > Addr) {
        Next = pap[j]->st_value;
        break;
      }
    }
    if (Next == ELF_NO_ADDR && y->st_shndx == ELF_SHN_ABS) {
      for (uint64_t j = k + 1; j < Count; j++) {
        if (pap[j]->st_value > Addr) {
          Next = pap[j]->st_value;
          break;
        }
      }
    }
    if (Next == ELF_NO_ADDR) {
      if (!HasSection) {
        break;  // nothing to measure against: the pass ends here
      }
      Next = SecAddr + SecSize;
    }
    if (HasSection && Next > SecAddr + SecSize) {
      Next = SecAddr + SecSize;
    }
    _SetRepaired(pFile, n, Next > Addr ? Next - Addr : 0);
  }
}
