/*
 * The public questions about an open file: header, sections, symbols,
 * handles and demangled names. Every accessor checks that the file is
 * registered and that no open or close runs, and answers its empty value
 * otherwise.
 */
#include "ELF_Internal.h"

#include <cstdlib>
#include <cstring>

#define HAVE_DECL_BASENAME 1  // the C library declares basename already
#include <libiberty/demangle.h>

namespace {

// A handle is one 64-bit word: the magic fills the top 12 bits, bit 51 marks a symbol, bits 49 and
// 50 hold the file slot, and the low 49 bits hold a symbol index or a DIE key.
#define ELF_HANDLE_MAGIC   0xB23ull
#define ELF_HANDLE_SYMBOL  (1ull << 51)

// Entries are picked by position: ELF_DwarfAdapter.cpp asks for 4 (.debug_abbrev), 7
// (.debug_macinfo) and 8 (.debug_macro), so a new name belongs at the end.
const char* const _asKnown[] = {
    ".debug_info",     ".debug_types",    ".debug_loc",      ".debug_str",       ".debug_abbrev", ".debug_frame",
    ".debug_line",     ".debug_macinfo",  ".debug_macro",    ".debug_ranges",    ".debug_aranges", ".eh_frame",
    ".symtab",         ".strtab",         ".symtab_shndx",   ".note",            ".note.iar",      ".debug_loclists",
    ".debug_rnglists", ".debug_line_str", ".debug_names",    ".debug_addr",      ".debug_str_offsets",
};

// Shared by the calls of ELF_GetDemangledName: the next demangled name overwrites the last, so a
// caller that keeps one must copy it.
char _acName[ELF_TEXT_BUF_SIZE];

ELF_SYM_HANDLE _Make(const ELF_FILE* pFile, uint64_t Low, bool IsSymbol) {
  // Slot 1 with symbol 5 gives 0xB23A000000000005; slot 0 with the key of .debug_info offset 0x2A
  // gives 0xB23100000000002A. Slot must stay below 4 and Low below 2^49, or they spill into the
  // fields above them.
  return (ELF_HANDLE_MAGIC << 52) | (IsSymbol ? ELF_HANDLE_SYMBOL : 0) | ((uint64_t)pFile->Slot << 49) | Low;
}

/* The symbol index of a handle of a valid file, or -1. */
int64_t _SymbolIndex(ELF_SYM_HANDLE h, ELF_FILE** ppFile) {
  ELF_FILE* pFile = ELF_FileOfHandle(h);
  if (pFile == nullptr || !ELF_IsSymbolHandle(h)) {
    return -1;
  }
  uint64_t i = h & ((1ull << 49) - 1);
  if (i >= pFile->NumSymbols) {
    return -1;
  }
  *ppFile = pFile;
  return (int64_t)i;
}

}  // namespace

const char* ELF_GetKnownSectionName(int Number) {
  if (Number < 0 || Number >= (int)(sizeof(_asKnown) / sizeof(_asKnown[0]))) {
    return "";
  }
  return _asKnown[Number];
}

int ELF_FindSectionIndex(const ELF_FILE* pFile, const char* sName) {
  if (sName == nullptr) {
    return -1;
  }
  for (uint32_t i = 0; i < pFile->NumSections; i++) {
    if (std::strcmp(pFile->pasSectionName[i], sName) == 0) {
      return (int)i;
    }
  }
  return -1;
}

ELF_SYM_HANDLE ELF_MakeDieHandle(const ELF_FILE* pFile, uint64_t Key) {
  // Key 0 means "no DIE" and becomes handle 0, which ELF_FileOfHandle refuses.
  return Key ? _Make(pFile, Key & ((1ull << 49) - 1), false) : 0;
}

ELF_FILE* ELF_FileOfHandle(ELF_SYM_HANDLE h) {
  if (h == 0 || (h >> 52) != ELF_HANDLE_MAGIC) {
    return nullptr;
  }
  ELF_FILE* pFile = ELF_FileOfSlot((int)((h >> 49) & 3));
  // A file that is open but not yet Ready answers null too, so no handle can be resolved while its
  // tables are still being built.
  return pFile && pFile->Ready && ELF_IsValid(pFile) ? pFile : nullptr;
}

int ELF_IsSymbolHandle(ELF_SYM_HANDLE h) {
  // The magic is not looked at here; callers in this file pair this test with ELF_FileOfHandle.
  return (h & ELF_HANDLE_SYMBOL) != 0;
}

int ELF_GetDataEncoding(const ELF_FILE* pFile) {
  if (!ELF_IsValid(pFile)) {
    return 2;
  }
  uint8_t d = pFile->pHeader->e_ident[5];
  // Byte 5 of e_ident is 1 for little-endian and 2 for big-endian. The answer is 0, 1, or 2 for
  // anything else, which is also the answer for an invalid file.
  return d == 1 ? 0 : (d == 2 ? 1 : 2);
}

int ELF_GetClass(const ELF_FILE* pFile) {
  return ELF_IsValid(pFile) ? pFile->pHeader->e_ident[4] : 0;
}

const ELF_HEADER* ELF_GetHeader(const ELF_FILE* pFile) {
  return ELF_IsValid(pFile) ? pFile->pHeader : nullptr;
}

uint32_t ELF_GetNumSections(const ELF_FILE* pFile) {
  return ELF_IsValid(pFile) ? pFile->NumSections : 0;
}

const ELF_SECTION* ELF_GetSection(const ELF_FILE* pFile, uint32_t i) {
  return ELF_IsValid(pFile) && i < pFile->NumSections ? &pFile->paSection[i] : nullptr;
}

uint64_t ELF_GetSectionAddr(const ELF_FILE* pFile, uint32_t i) {
  if (!ELF_IsValid(pFile)) {
    return 0;
  }
  // An index past the end gives ELF_NO_ADDR, while an invalid file gives 0, so the two cases can
  // be told apart.
  return i < pFile->NumSections ? pFile->paSection[i].sh_addr : ELF_NO_ADDR;
}

uint64_t ELF_GetSectionSize(const ELF_FILE* pFile, uint32_t i) {
  if (!ELF_IsValid(pFile) || i >= pFile->NumSections) {
    return 0;
  }
  const ELF_SECTION& s = pFile->paSection[i];
  // The size is cut so that address plus size never wraps: at 0xFFFFFFFFFFFFF000 a size of 0x2000
  // becomes 0xFFF.
  return s.sh_size > ~0ull - s.sh_addr ? ~0ull - s.sh_addr : s.sh_size;
}

const char* ELF_GetSectionName(const ELF_FILE* pFile, uint32_t i) {
  return ELF_IsValid(pFile) && i < pFile->NumSections ? pFile->pasSectionName[i] : nullptr;
}

const uint8_t* ELF_GetSectionData(const ELF_FILE* pFile, uint32_t i) {
  return ELF_IsValid(pFile) && i < pFile->NumSections ? pFile->papSectionData[i] : nullptr;
}

int ELF_FindSection(const char* sName) {
  ELF_FILE* pFile = ELF_Module.pCurrent;
  return ELF_IsValid(pFile) ? ELF_FindSectionIndex(pFile, sName) : -1;
}

uint32_t ELF_GetNumSymbols(const ELF_FILE* pFile) {
  return ELF_IsValid(pFile) ? pFile->NumSymbols : 0;
}

const ELF_SYMBOL* ELF_GetSymbol(const ELF_FILE* pFile, uint32_t i) {
  return ELF_IsValid(pFile) && i < pFile->NumSymbols ? &pFile->paSymbol[i] : nullptr;
}

int64_t ELF_GetSymbolSectionIndex(const ELF_FILE* pFile, uint32_t i) {
  return ELF_IsValid(pFile) && i < pFile->NumSymbols ? pFile->paSymbolSection[i] : -1;
}

ELF_SYM_HANDLE ELF_GetSymbolHandle(const ELF_FILE* pFile, uint32_t i) {
  return ELF_IsValid(pFile) && pFile->Ready && i < pFile->NumSymbols ? _Make(pFile, i, true) : 0;
}

const char* ELF_GetName(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  int64_t   i = _SymbolIndex(h, &pFile);
  if (i >= 0) {
    return pFile->pasSymbolName[i];
  }
  // Reached for DIE handles and for symbol handles that did not resolve; ELF_GetDieOfHandle
  // refuses the latter, so they end as null.
  pFile = ELF_FileOfHandle(h);
  ELF_DIE pDie = ELF_GetDieOfHandle(h);
  return pDie ? ELF_GetDieName(pFile, pDie) : nullptr;
}

const char* ELF_GetDemangledName(ELF_SYM_HANDLE h) {
  const char* sName = ELF_GetName(h);
  if (sName == nullptr) {
    return nullptr;
  }
  // Without DMGL_PARAMS the parameter list is dropped: _Z3fooi becomes foo. A name that is not
  // mangled yields null and is returned as it stands.
  char* s = cplus_demangle_v3(sName, DMGL_ANSI);
  if (s == nullptr) {
    return sName;
  }
  // The copy is cut to the buffer and terminated by hand, since strncpy leaves a cut string open.
  // The demangler's own string comes from malloc and is freed here.
  std::strncpy(_acName, s, sizeof(_acName) - 1);
  _acName[sizeof(_acName) - 1] = '\0';
  std::free(s);
  return _acName;
}

uint64_t ELF_GetSymbolAddr(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  int64_t   i = _SymbolIndex(h, &pFile);
  return i >= 0 ? pFile->paSymbol[i].st_value : ELF_NO_ADDR;
}

uint64_t ELF_GetSymbolSize(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  int64_t   i = _SymbolIndex(h, &pFile);
  return i >= 0 ? pFile->paSymbolSize[i] : 0;
}

int ELF_GetSymbolType(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  int64_t   i = _SymbolIndex(h, &pFile);
  // The low four bits of st_info are the type, the high four the binding: 0x12 gives 2.
  return i >= 0 ? (pFile->paSymbol[i].st_info & 0xF) : -1;
}

// Compares demangled names in index order, so overloads share a name and the lowest index wins.
// Each step may rewrite _acName, hence sName must not be a pointer that ELF_GetDemangledName
// returned.
int64_t ELF_FindSymbolByName(const char* sName) {
  ELF_FILE* pFile = ELF_Module.pCurrent;
  if (sName == nullptr || !ELF_IsValid(pFile)) {
    return -1;
  }
  for (uint32_t i = 0; i < pFile->NumSymbols; i++) {
    const char* s = ELF_GetDemangledName(_Make(pFile, i, true));
    if (s != nullptr && std::strcmp(s, sName) == 0) {
      return i;
    }
  }
  return -1;
}
