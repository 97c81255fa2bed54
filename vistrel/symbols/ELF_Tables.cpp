/*
 * Decoding the ELF header, the section table and the symbol tables into
 * records of the ELF64 layout in host byte order, whatever the file's
 * class and byte order. Every offset, size and index is checked against
 * the image before it is used: a table outside the file fails the load
 * (73), a name that does not end inside its string table is "".
 */
#include "ELF_Internal.h"

#include "UTIL.h"

#include <algorithm>
#include <cstring>

namespace {

#define ELF_SHT_NULL      0u
#define ELF_SHT_SYMTAB    2u
#define ELF_SHT_STRTAB    3u
#define ELF_SHT_NOBITS    8u
#define ELF_SHT_DYNSYM    11u
#define ELF_SHT_SYMTAB_SHNDX 18u
#define ELF_SHN_XINDEX    0xFFFFu

// Reads fields at image offsets in the file's byte order. It does no range check of its own, so a
// caller must have proved that the whole record lies inside the image first.
struct _READER {
  const uint8_t* p;
  int            Big;
  uint16_t U16(uint64_t Off) const { return UTIL_LoadU16(p + Off, Big); }
  uint32_t U32(uint64_t Off) const { return UTIL_LoadU32(p + Off, Big); }
  uint64_t U64(uint64_t Off) const { return UTIL_LoadU64(p + Off, Big); }
};

// A count of 0 is raised to 1, so an empty table still gets a non-null pointer and null can only
// mean failure. Dividing the limit by sizeof(T) before multiplying keeps n * sizeof(T) from
// overflowing.
template <typename T>
T* _Alloc(ELF_FILE* pFile, uint64_t n) {
  if (n == 0) {
    n = 1;
  }
  if (n > (uint64_t)0x7FFFFFFF / sizeof(T)) {
    return nullptr;
  }
  return (T*)ELF_ArenaAlloc(pFile->pArena, (size_t)(n * sizeof(T)));
}

}  // namespace

int ELF_DecodeHeader(ELF_FILE* pFile) {
  if (!pFile || pFile->Slot < 0 || ELF_Module.apSlot[pFile->Slot] != pFile) {
    return ELF_ERR_HANDLE;
  }
  ELF_HEADER* h = _Alloc<ELF_HEADER>(pFile, 1);
  if (h == nullptr) {
    return ELF_ERR_NO_MEMORY;
  }
  // Stored before the checks below, so a load refused further down still leaves the record
  // attached to the file.
  pFile->pHeader = h;
  const uint8_t* p = pFile->pImage;
  if (pFile->FileSize < 4 || p[0] != 0x7F || p[1] != 'E' || p[2] != 'L' || p[3] != 'F') {
    return ELF_ERR_MAGIC;
  }
  // Any class byte other than 2 selects the 32-bit layout for now; class 0 is refused only after
  // decoding. The size tests come first so that a 4-byte file is not read past its end.
  pFile->Is64 = pFile->FileSize >= 5 && p[4] == 2;
  pFile->BigEndian = pFile->FileSize >= 6 && p[5] == 2;
  if (pFile->FileSize < (pFile->Is64 ? 64u : 52u)) {
    return ELF_ERR_READ;
  }
  _READER r = {p, pFile->BigEndian};
  std::memcpy(h->e_ident, p, 16);
  h->e_type = r.U16(16);
  h->e_machine = r.U16(18);
  h->e_version = r.U32(20);
  uint64_t o;
  if (pFile->Is64) {
    h->e_entry = r.U64(24);
    h->e_phoff = r.U64(32);
    h->e_shoff = r.U64(40);
    // Three address-sized fields start at offset 24, so the common tail begins at 24 + 3 * 8 = 48,
    // or at 24 + 3 * 4 = 36 in a 32-bit file. From e_flags on, both classes use the same widths.
    o = 48;
  } else {
    h->e_entry = r.U32(24);
    h->e_phoff = r.U32(28);
    h->e_shoff = r.U32(32);
    o = 36;
  }
  h->e_flags = r.U32(o);
  h->e_ehsize = r.U16(o + 4);
  h->e_phentsize = r.U16(o + 6);
  h->e_phnum = r.U16(o + 8);
  h->e_shentsize = r.U16(o + 10);
  h->e_shnum = r.U16(o + 12);
  h->e_shstrndx = r.U16(o + 14);
  // The value checks run on the fully decoded record, and their order decides which error is
  // returned when several fields are bad. Type 2 is ET_EXEC, so shared objects and relocatable
  // files are refused here.
  if (h->e_type != 2) {
    return ELF_ERR_NOT_EXECUTABLE;
  }
  if (h->e_ident[4] == 0) {
    return ELF_ERR_CLASS_NONE;
  }
  if (h->e_ident[5] != 1 && h->e_ident[5] != 2) {
    return ELF_ERR_DATA_NONE;
  }
  if (h->e_ident[6] != 1) {
    return ELF_ERR_HEADER_VERSION;
  }
  if (h->e_version == 0) {
    return ELF_ERR_FILE_VERSION;
  }
  return 0;
}

int ELF_DecodeSections(ELF_FILE* pFile) {
  const ELF_HEADER& h = *pFile->pHeader;
  _READER           r = {pFile->pImage, pFile->BigEndian};
  uint64_t          EntSize = pFile->Is64 ? 64 : 40;
  uint64_t          Count = h.e_shnum;
  uint64_t          iNames = h.e_shstrndx;
  if (h.e_shoff != 0 && (h.e_shnum == 0 || h.e_shstrndx == ELF_SHN_XINDEX)) {
    // Extended numbering: the count and the name-table index sit in section header 0.
    if (h.e_shentsize < EntSize || !UTIL_IsInBounds(h.e_shoff, EntSize, pFile->FileSize)) {
      return ELF_ERR_READ;
    }
    if (h.e_shnum == 0) {
      // These are the sh_size and sh_link fields of header 0, at the same offsets the loop below
      // uses for the two classes.
      Count = pFile->Is64 ? r.U64(h.e_shoff + 32) : r.U32(h.e_shoff + 20);
    }
    if (h.e_shstrndx == ELF_SHN_XINDEX) {
      iNames = pFile->Is64 ? r.U32(h.e_shoff + 40) : r.U32(h.e_shoff + 24);
    }
  }
  // Without a table offset there are no sections, whatever e_shnum says.
  if (h.e_shoff == 0) {
    Count = 0;
  }
  // Capping Count at 32 bits keeps the product with the 16-bit entry size below 2^48, so the
  // bounds check cannot be fooled by a wrapped size. Entries larger than the known record are
  // accepted.
  if (Count != 0 && (h.e_shentsize < EntSize || Count > 0xFFFFFFFFull ||
                     !UTIL_IsInBounds(h.e_shoff, Count * h.e_shentsize, pFile->FileSize))) {
    return ELF_ERR_READ;
  }
  pFile->NumSections = (uint32_t)Count;
  pFile->paSection = _Alloc<ELF_SECTION>(pFile, Count);
  pFile->pasSectionName = _Alloc<const char*>(pFile, Count);
  pFile->papSectionData = _Alloc<uint8_t*>(pFile, Count);
  pFile->paSectionSize = _Alloc<uint64_t>(pFile, Count);
  if (!pFile->paSection || !pFile->pasSectionName || !pFile->papSectionData || !pFile->paSectionSize) {
    return ELF_ERR_NO_MEMORY;
  }
  for (uint64_t i = 0; i < Count; i++) {
    // The stride is the file's own entry size, not EntSize, so extra bytes at the end of larger
    // entries are skipped.
    uint64_t     o = h.e_shoff + i * h.e_shentsize;
    ELF_SECTION& s = pFile->paSection[i];
    s.sh_name = r.U32(o);
    s.sh_type = r.U32(o + 4);
    if (pFile->Is64) {
      s.sh_flags = r.U64(o + 8);
      s.sh_addr = r.U64(o + 16);
      s.sh_offset = r.U64(o + 24);
      s.sh_size = r.U64(o + 32);
      s.sh_link = r.U32(o + 40);
      s.sh_info = r.U32(o + 44);
      s.sh_addralign = r.U64(o + 48);
      s.sh_entsize = r.U64(o + 56);
    } else {
      s.sh_flags = r.U32(o + 8);
      s.sh_addr = r.U32(o + 12);
      s.sh_offset = r.U32(o + 16);
      s.sh_size = r.U32(o + 20);
      s.sh_link = r.U32(o + 24);
      s.sh_info = r.U32(o + 28);
      s.sh_addralign = r.U32(o + 32);
      s.sh_entsize = r.U32(o + 36);
    }
    pFile->pasSectionName[i] = "";
    // Data pointers refer into the image and are not copies. A section that is NOBITS, NULL or out
    // of range gets no pointer and no size here; the load fails only later, if its bytes turn out
    // to be needed. This relies on arena memory arriving zeroed.
    if (s.sh_type != ELF_SHT_NOBITS && s.sh_type != ELF_SHT_NULL &&
        UTIL_IsInBounds(s.sh_offset, s.sh_size, pFile->FileSize)) {
      pFile->papSectionData[i] = pFile->pImage + s.sh_offset;
      pFile->paSectionSize[i] = s.sh_size;
    }
  }
  if (iNames != 0 && iNames < Count) {
    const ELF_SECTION& t = pFile->paSection[iNames];
    const char*        pTab = (const char*)pFile->papSectionData[iNames];
    // Names are needed bytes, so a name table that has no data fails the load, except for a NOBITS
    // one, which goes on with a null table of size 0.
    if (pTab == nullptr && t.sh_type != ELF_SHT_NOBITS) {
      return ELF_ERR_READ;
    }
    pFile->iShStrTab = (uint32_t)iNames;
    for (uint64_t i = 0; i < Count; i++) {
      const char* s = UTIL_GetTableString(pTab, pFile->paSectionSize[iNames], pFile->paSection[i].sh_name);
      pFile->pasSectionName[i] = s ? s : "";
    }
  }
  // These look-ups go by name and so must follow the loop that fills pasSectionName. iStrTab is
  // the fallback name table in ELF_DecodeSymbols.
  pFile->iStrTab = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(13));
  pFile->iSymTab = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(12));
  pFile->iSymTabShndx = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(14));
  pFile->iDebugInfo = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(0));
  pFile->iDebugTypes = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(1));
  return 0;
}

// Works in two passes over the sections: the first validates and counts, the second fills arrays
// of exactly that count. Both must pick the same sections, or n would run past the arrays; the
// second needs no test for entry size 0 because WantEnt is 24 or 16. ELF_DecodeSections must have
// run before.
int ELF_DecodeSymbols(ELF_FILE* pFile) {
  uint64_t WantEnt = pFile->Is64 ? 24 : 16;
  uint64_t Count = 0;
  for (uint32_t i = 0; i < pFile->NumSections; i++) {
    const ELF_SECTION& s = pFile->paSection[i];
    if ((s.sh_type != ELF_SHT_SYMTAB && s.sh_type != ELF_SHT_DYNSYM) || s.sh_entsize == 0) {
      continue;
    }
    if (s.sh_entsize != WantEnt) {
      ELF_Diagnostic("Symbol table %s: entry size %llu is not %llu, skipped", pFile->pasSectionName[i],
                     (unsigned long long)s.sh_entsize, (unsigned long long)WantEnt);
      continue;
    }
    // A missing pointer means the table lies outside the file. Stopping here is what allows the
    // second pass to read from sh_offset without further checks.
    if (pFile->papSectionData[i] == nullptr) {
      return ELF_ERR_READ;
    }
    // A partial entry at the end is dropped: 50 bytes of 24-byte entries give 2 symbols.
    Count += s.sh_size / WantEnt;
  }
  if (Count > 0x7FFFFFFF / sizeof(ELF_SYMBOL)) {
    return ELF_ERR_NO_MEMORY;
  }
  pFile->NumSymbols = (uint32_t)Count;
  pFile->paSymbol = _Alloc<ELF_SYMBOL>(pFile, Count);
  pFile->pasSymbolName = _Alloc<const char*>(pFile, Count);
  pFile->paSymbolSize = _Alloc<uint64_t>(pFile, Count);
  pFile->paSymbolSection = _Alloc<int64_t>(pFile, Count);
  pFile->papSymbolByAddr = _Alloc<ELF_SYMBOL*>(pFile, Count);
  if (!pFile->paSymbol || !pFile->pasSymbolName || !pFile->paSymbolSize || !pFile->paSymbolSection ||
      !pFile->papSymbolByAddr) {
    return ELF_ERR_NO_MEMORY;
  }
  _READER  r = {pFile->pImage, pFile->BigEndian};
  uint64_t n = 0;
  for (uint32_t i = 0; i < pFile->NumSections; i++) {
    const ELF_SECTION& s = pFile->paSection[i];
    if ((s.sh_type != ELF_SHT_SYMTAB && s.sh_type != ELF_SHT_DYNSYM) || s.sh_entsize != WantEnt) {
      continue;
    }
    // Names come from the table the section links to (.dynstr for .dynsym), else from .strtab.
    int32_t iNames = pFile->iStrTab;
    if (s.sh_link != 0 && s.sh_link < pFile->NumSections && pFile->paSection[s.sh_link].sh_type == ELF_SHT_STRTAB) {
      iNames = (int32_t)s.sh_link;
    }
    const char* pNames = iNames >= 0 ? (const char*)pFile->papSectionData[iNames] : nullptr;
    uint64_t    NamesSize = iNames >= 0 ? pFile->paSectionSize[iNames] : 0;
    // Missing name bytes are an error only if the table claims to have some; an empty or NOBITS
    // table is let through.
    if (iNames >= 0 && pNames == nullptr && pFile->paSection[iNames].sh_type != ELF_SHT_NOBITS &&
        pFile->paSection[iNames].sh_size != 0) {
      return ELF_ERR_READ;
    }
    // Extended section indexes of this table.
    const uint8_t* pShndx = nullptr;
    uint64_t       ShndxSize = 0;
    for (uint32_t k = 0; k < pFile->NumSections; k++) {
      // The index table belongs to the symbol table its sh_link names, and the first match wins.
      // If its data is out of range, pShndx stays null and the affected symbols get section -1.
      if (pFile->paSection[k].sh_type == ELF_SHT_SYMTAB_SHNDX && pFile->paSection[k].sh_link == i) {
        pShndx = pFile->papSectionData[k];
        ShndxSize = pFile->paSectionSize[k];
        break;
      }
    }
    uint64_t NumInSection = s.sh_size / WantEnt;
    // n is not reset between tables, so all symbols share one numbering in section order.
    for (uint64_t j = 0; j < NumInSection; j++, n++) {
      uint64_t    o = s.sh_offset + j * WantEnt;
      ELF_SYMBOL& y = pFile->paSymbol[n];
      y.st_name = r.U32(o);
      if (pFile->Is64) {
        y.st_info = r.p[o + 4];
        y.st_other = r.p[o + 5];
        y.st_shndx = r.U16(o + 6);
        y.st_value = r.U64(o + 8);
        y.st_size = r.U64(o + 16);
      } else {
        y.st_value = r.U32(o + 4);
        y.st_size = r.U32(o + 8);
        y.st_info = r.p[o + 12];
        y.st_other = r.p[o + 13];
        y.st_shndx = r.U16(o + 14);
      }
      const char* sName = UTIL_GetTableString(pNames, NamesSize, y.st_name);
      pFile->pasSymbolName[n] = sName ? sName : "";
      uint64_t Size = y.st_size;
      // Limits the size so that address plus size cannot wrap: at 0xFFFFFFFFFFFFFFF0 a size of
      // 0x20 becomes 0xF. The record's st_size keeps the value from the file.
      if (Size > ~0ull - y.st_value) {
        Size = ~0ull - y.st_value;
      }
      pFile->paSymbolSize[n] = Size;
      int64_t Section = y.st_shndx;
      // -1 stands for an extended index that could not be read; entry j needs 4 * j + 4 bytes, so
      // j = 2 needs 12. Other reserved values such as 0xFFF1 are stored unchanged, so users must
      // compare with NumSections before indexing.
      if (y.st_shndx == ELF_SHN_XINDEX) {
        Section = -1;
        if (pShndx != nullptr && ShndxSize >= 4 * j + 4) {
          // Any value is an index here, 0xFFFF too: section 65535 is a real one.
          Section = (int64_t)UTIL_LoadU32(pShndx + 4 * j, pFile->BigEndian);
        }
      }
      pFile->paSymbolSection[n] = Section;
      pFile->papSymbolByAddr[n] = &y;
    }
  }
  // ELF_RepairSymbolSizes searches only forward for the next higher address and depends on this
  // order. The stable sort keeps symbols of equal address in file order. The pointers lead into
  // paSymbol, so subtracting its start gives back the symbol number.
  std::stable_sort(pFile->papSymbolByAddr, pFile->papSymbolByAddr + Count,
                   [](const ELF_SYMBOL* a, const ELF_SYMBOL* b) { return a->st_value < b->st_value; });
  return 0;
}
