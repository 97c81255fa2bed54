/*
 * ELF reader: opening a file, parsing and checking the header and the
 * section and program-header tables, and closing. Invariant after a
 * successful open: every table entry, every section's data (except NOBITS)
 * and every section name lies inside the file buffer, so the queries never
 * need to check against the file size again.
 */
#include "ELFFILE_Internal.h"

#include "SYS.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

// Callers pass these records across the interface, so a changed field or another pointer size must
// stop the build instead of shifting their fields.
static_assert(sizeof(ELFFILE_CALLBACKS) == 32, "callback record as callers lay it out");
static_assert(sizeof(ELFFILE_RANGE_INFO) == 40, "range record as callers lay it out");
static_assert(sizeof(ELFFILE_SECTION_INFO) == 40, "section record as callers lay it out");

namespace {

/* True when [Off, Off + NumBytes) lies inside a file of FileSize bytes. */
bool _InFile(uint64_t Off, uint64_t NumBytes, uint64_t FileSize) {
  return UTIL_IsInBounds(Off, NumBytes, FileSize) != 0;
}

// Checks grow with what is known: 4 bytes for the signature, 16 for the identification bytes, then
// the full header size once the class is known. Each size check must come before the reads it
// covers.
bool _ParseHeader(ELFFILE_INST* p) {
  const uint8_t* pF = p->pFile;
  uint64_t       FileSize = p->FileSize;
  if (FileSize < 4 || pF[0] != 0x7F || pF[1] != 'E' || pF[2] != 'L' || pF[3] != 'F') {
    ELFFILE_Report(p->pfError, "Invalid ELFId at start of file");
    return false;
  }
  if (FileSize < 16) {
    ELFFILE_Report(p->pfError, "Invalid ELF file. File too small for an ELF header (%llu bytes)",
                   (unsigned long long)FileSize);
    return false;
  }
  if (pF[4] == 1) {
    ELFFILE_Report(p->pfLog, "pHeader->e_ident[4] = ELF32 ELF file");
  } else if (pF[4] == 2) {
    ELFFILE_Report(p->pfLog, "pHeader->e_ident[4] = ELF64 ELF file");
    // This flag selects the record layouts in all later parsing and in the symbol lookup, so it
    // must be set before any of them runs.
    p->Flags |= ELFFILE_FLAG_64BIT;
  } else {
    ELFFILE_Report(p->pfError, "Invalid ELF file. Unsupported ELF class field value: %u", (unsigned)pF[4]);
    return false;
  }
  if (pF[5] == 1) {
    ELFFILE_Report(p->pfLog, "pHeader->e_ident[5] = Little endian ELF file");
  } else if (pF[5] == 2) {
    ELFFILE_Report(p->pfLog, "pHeader->e_ident[5] = Big endian ELF file");
    p->Flags |= ELFFILE_FLAG_BIGEND;
    ELFFILE_Report(p->pfError, "Big endian ELF files are not supported right now");
    return false;
  } else {
    ELFFILE_Report(p->pfError, "Invalid endianess of ELF file");
    return false;
  }
  if (pF[6] != 1) {
    ELFFILE_Report(p->pfError, "Invalid ELF file. Invalid ELF header version number (%u)", (unsigned)pF[6]);
    return false;
  }
  bool     Is64 = (p->Flags & ELFFILE_FLAG_64BIT) != 0;
  // The ELF64 header is 12 bytes longer because entry point and both table offsets take 8 bytes
  // each instead of 4.
  uint64_t HeaderSize = Is64 ? 64 : 52;
  if (FileSize < HeaderSize) {
    ELFFILE_Report(p->pfError, "Invalid ELF file. File too small for an ELF header (%llu bytes)",
                   (unsigned long long)FileSize);
    return false;
  }
  ELFFILE_HEADER& h = p->Header;
  std::memcpy(h.aIdent, pF, 16);
  h.Type = ELFFILE__U16(pF + 16);
  h.Machine = ELFFILE__U16(pF + 18);
  h.Version = ELFFILE__U32(pF + 20);
  // Only the three address-sized fields differ between the classes. Each branch leaves pF at the
  // flags field, so the rest is read with common offsets: 48 + 16 = 64 bytes for ELF64, 36 + 16 =
  // 52 for ELF32.
  if (Is64) {
    h.Entry = ELFFILE__U64(pF + 24);
    h.PhOff = ELFFILE__U64(pF + 32);
    h.ShOff = ELFFILE__U64(pF + 40);
    pF += 48;
  } else {
    h.Entry = ELFFILE__U32(pF + 24);
    h.PhOff = ELFFILE__U32(pF + 28);
    h.ShOff = ELFFILE__U32(pF + 32);
    pF += 36;
  }
  h.Flags = ELFFILE__U32(pF);
  h.EhSize = ELFFILE__U16(pF + 4);
  h.PhEntSize = ELFFILE__U16(pF + 6);
  h.PhNum = ELFFILE__U16(pF + 8);
  h.ShEntSize = ELFFILE__U16(pF + 10);
  h.ShNum = ELFFILE__U16(pF + 12);
  h.ShStrNdx = ELFFILE__U16(pF + 14);
  ELFFILE_Report(p->pfLog, "pHeader->e_type = %u", (unsigned)h.Type);
  // Accepts the generic types 0 to 4 (none, relocatable, executable, shared, core); types in the
  // system and processor specific ranges are refused.
  if (h.Type >= 5) {
    ELFFILE_Report(p->pfError, "Invalid ELF file. Invalid ELF file type.");
    return false;
  }
  ELFFILE_Report(p->pfLog, "pHeader->e_version = %u", (unsigned)h.Version);
  if (h.Version == 0) {
    ELFFILE_Report(p->pfError, "Invalid ELF file. Invalid object file version.");
    return false;
  }
  ELFFILE_Report(p->pfLog, "pHeader->e_shnum (NumSections) = %u", (unsigned)h.ShNum);
  ELFFILE_Report(p->pfLog, "pHeader->e_shentsize (SectionHeaderEntrySize) = %u", (unsigned)h.ShEntSize);
  ELFFILE_Report(p->pfLog, "pHeader->e_shoff (SectionTableOff) = 0x%llX", (unsigned long long)h.ShOff);
  ELFFILE_Report(p->pfLog, "pHeader->e_phnum (NumProgramHeaders) = %u", (unsigned)h.PhNum);
  ELFFILE_Report(p->pfLog, "pHeader->e_phentsize (SectionHeaderEntrySize) = %u", (unsigned)h.PhEntSize);
  ELFFILE_Report(p->pfLog, "pHeader->e_phoff (ProgramHeaderTableOff) = 0x%llX", (unsigned long long)h.PhOff);
  return true;
}

// Runs in passes over the table: read and check all entries, resolve names, then locate the symbol
// table and its strings. The names must come before the last pass, which searches by name.
bool _ParseSections(ELFFILE_INST* p) {
  const ELFFILE_HEADER& h = p->Header;
  bool                  Is64 = (p->Flags & ELFFILE_FLAG_64BIT) != 0;
  uint64_t              FileSize = p->FileSize;
  // A file without a section table is valid; aSection stays empty, and so does the image.
  if (h.ShNum == 0 || h.ShEntSize == 0 || h.ShOff == 0) {
    return true;
  }
  unsigned Want = Is64 ? 64 : 40;
  // The entries are decoded with fixed offsets, so only the exact record size is accepted, not a
  // larger one.
  if (h.ShEntSize != Want) {
    ELFFILE_Report(p->pfError, "SectionEntrySize (%u) does not match size of internal struct (%u)",
                   (unsigned)h.ShEntSize, Want);
    return false;
  }
  // Widened before multiplying; with the size checked above, 65535 entries of 64 bytes make
  // 4194240 bytes, so the product cannot overflow. This check covers every header read in the loop
  // below.
  if (!_InFile(h.ShOff, (uint64_t)h.ShNum * h.ShEntSize, FileSize)) {
    ELFFILE_Report(p->pfError,
                   "Invalid ELF file. Section table (offset 0x%llX, %u entries) lies outside the file (0x%llX bytes)",
                   (unsigned long long)h.ShOff, (unsigned)h.ShNum, (unsigned long long)FileSize);
    return false;
  }
  p->aSection.resize(h.ShNum);
  for (unsigned i = 0; i < h.ShNum; i++) {
    const uint8_t*   pS = p->pFile + h.ShOff + (uint64_t)i * h.ShEntSize;
    ELFFILE_SECTION& s = p->aSection[i];
    s.NameIdx = ELFFILE__U32(pS);
    s.Type = ELFFILE__U32(pS + 4);
    if (Is64) {
      s.Flags = ELFFILE__U64(pS + 8);
      s.Addr = ELFFILE__U64(pS + 16);
      s.Offset = ELFFILE__U64(pS + 24);
      s.Size = ELFFILE__U64(pS + 32);
      s.EntSize = ELFFILE__U64(pS + 56);
    } else {
      s.Flags = ELFFILE__U32(pS + 8);
      s.Addr = ELFFILE__U32(pS + 12);
      s.Offset = ELFFILE__U32(pS + 16);
      s.Size = ELFFILE__U32(pS + 20);
      s.EntSize = ELFFILE__U32(pS + 36);
    }
    // Every section gets a non-null name here, because a file without a name table skips the name
    // pass and the search for .strtab still compares all names.
    s.sName = "";
    // NOBITS sections have no bytes in the file and the fields of a NULL entry carry no meaning,
    // so their offsets are not held against the file size. Code that reads section data must treat
    // both types separately.
    if (s.Type != ELFFILE_SHT_NULL && s.Type != ELFFILE_SHT_NOBITS && !_InFile(s.Offset, s.Size, FileSize)) {
      ELFFILE_Report(p->pfError,
                     "Invalid ELF file. Data of section %u (offset 0x%llX, size 0x%llX) lies outside the file "
                     "(0x%llX bytes)",
                     i, (unsigned long long)s.Offset, (unsigned long long)s.Size, (unsigned long long)FileSize);
      return false;
    }
  }
  //
  // Section names
  //
  if (h.ShStrNdx != 0) {
    // The index test comes first, as the other two use it to access aSection. The bounds are
    // tested again because a NULL-type section passed the loop above unchecked.
    if (h.ShStrNdx >= h.ShNum || p->aSection[h.ShStrNdx].Type == ELFFILE_SHT_NOBITS ||
        !_InFile(p->aSection[h.ShStrNdx].Offset, p->aSection[h.ShStrNdx].Size, FileSize)) {
      ELFFILE_Report(p->pfError, "Invalid ELF file. Invalid section name table index (%u)", (unsigned)h.ShStrNdx);
      return false;
    }
    const ELFFILE_SECTION& t = p->aSection[h.ShStrNdx];
    const char*            pTab = (const char*)p->pFile + t.Offset;
    p->pShStrTab = pTab;
    for (unsigned i = 0; i < h.ShNum; i++) {
      ELFFILE_SECTION& s = p->aSection[i];
      // The lookup is limited to the table's size, and a null result fails the whole open. A name
      // is a pointer into the file bytes, not a copy.
      s.sName = UTIL_GetTableString(pTab, t.Size, s.NameIdx);
      if (s.sName == nullptr) {
        ELFFILE_Report(p->pfError, "Invalid ELF file. Name of section %u lies outside the section name table", i);
        return false;
      }
    }
  }
  //
  // Symbol table and its string table
  //
  for (unsigned i = 0; i < h.ShNum; i++) {
    const ELFFILE_SECTION& s = p->aSection[i];
    // The first table of either type in section order is used and the search ends there; a second
    // one is ignored.
    if (s.Type == ELFFILE_SHT_SYMTAB || s.Type == ELFFILE_SHT_DYNSYM) {
      ELFFILE_Report(p->pfLog, "Symbol table found: iSection = %u, Off = 0x%llX", i, (unsigned long long)s.Offset);
      unsigned long long WantSym = Is64 ? 24 : 16;
      // ELFFILE_FindSymbol steps through the table by this size and reads fields at fixed offsets,
      // so any other entry size is refused.
      if (s.EntSize != WantSym) {
        ELFFILE_Report(p->pfError, "SymTblEntrySize (%llu) does not match size of internal struct (%llu)",
                       (unsigned long long)s.EntSize, WantSym);
        return false;
      }
      p->pSymTab = p->pFile + s.Offset;
      p->SymEntSize = WantSym;
      // Rounds down, so an incomplete entry at the end is not counted: 50 bytes of 24-byte entries
      // give 2 symbols.
      p->NumSymbols = s.Size / WantSym;
      break;
    }
  }
  for (unsigned i = 0; i < h.ShNum; i++) {
    const ELFFILE_SECTION& s = p->aSection[i];
    // The string table is found by its name, not through the symbol table's link field. The first
    // section with this name ends the search even if it has no data; pStrTab then stays unset and
    // symbol lookups report not found.
    if (std::strcmp(s.sName, ".strtab") == 0) {
      ELFFILE_Report(p->pfLog, "Symbol string table (.strtab) found: iSection = %u, Off = 0x%llX", i,
                     (unsigned long long)s.Offset);
      if (s.Type != ELFFILE_SHT_NOBITS && s.Type != ELFFILE_SHT_NULL && s.Size != 0) {
        p->pStrTab = (const char*)p->pFile + s.Offset;
        p->StrTabSize = s.Size;
      }
      break;
    }
  }
  return true;
}

// As with sections, a missing table is accepted and leaves aSegment empty. The segments' own
// Offset and FileSize are stored without a check against the file, so nothing may read through
// them unchecked; the image takes its bytes from the sections instead.
bool _ParseSegments(ELFFILE_INST* p) {
  const ELFFILE_HEADER& h = p->Header;
  bool                  Is64 = (p->Flags & ELFFILE_FLAG_64BIT) != 0;
  if (h.PhNum == 0 || h.PhEntSize == 0 || h.PhOff == 0) {
    return true;
  }
  // Entry sizes of the two classes; the fixed offsets below depend on them.
  unsigned Want = Is64 ? 56 : 32;
  if (h.PhEntSize != Want) {
    ELFFILE_Report(p->pfError, "ProgramEntrySize (%u) does not match size of internal struct (%u)",
                   (unsigned)h.PhEntSize, Want);
    return false;
  }
  if (!_InFile(h.PhOff, (uint64_t)h.PhNum * h.PhEntSize, p->FileSize)) {
    ELFFILE_Report(p->pfError,
                   "Invalid ELF file. Program header table (offset 0x%llX, %u entries) lies outside the file "
                   "(0x%llX bytes)",
                   (unsigned long long)h.PhOff, (unsigned)h.PhNum, (unsigned long long)p->FileSize);
    return false;
  }
  p->aSegment.resize(h.PhNum);
  for (unsigned i = 0; i < h.PhNum; i++) {
    const uint8_t*   pP = p->pFile + h.PhOff + (uint64_t)i * h.PhEntSize;
    ELFFILE_SEGMENT& g = p->aSegment[i];
    g.Type = ELFFILE__U32(pP);
    // The field order differs, not just the width: in ELF64 the segment flags sit at offset 4 and
    // push Offset to 8, while in ELF32 Offset follows the type directly.
    if (Is64) {
      g.Offset = ELFFILE__U64(pP + 8);
      g.VAddr = ELFFILE__U64(pP + 16);
      g.PAddr = ELFFILE__U64(pP + 24);
      g.FileSize = ELFFILE__U64(pP + 32);
      g.MemSize = ELFFILE__U64(pP + 40);
    } else {
      g.Offset = ELFFILE__U32(pP + 4);
      g.VAddr = ELFFILE__U32(pP + 8);
      g.PAddr = ELFFILE__U32(pP + 12);
      g.FileSize = ELFFILE__U32(pP + 16);
      g.MemSize = ELFFILE__U32(pP + 20);
    }
  }
  return true;
}

/* Parses the file buffer of a fresh instance; false after reporting. */
bool _Parse(ELFFILE_INST* p) {
  // The order matters: the header supplies the class and the table positions for the other two,
  // and the first failure stops the rest.
  if (!_ParseHeader(p) || !_ParseSections(p) || !_ParseSegments(p)) {
    return false;
  }
  if (p->aSection.empty()) {
    ELFFILE_Report(p->pfLog, "No section table found => No symbol table present");
    ELFFILE_Report(p->pfLog, "No section table found => No symbol string table present");
  }
  // Needs both tables complete, so it comes last.
  ELFFILE_BuildImage(p);
  return true;
}

// Without callbacks the instance is still created. If the allocation fails there is no instance to
// hold the handlers, so the error goes directly through the caller's record.
ELFFILE_INST* _NewInst(const ELFFILE_CALLBACKS* pCallbacks) {
  ELFFILE_INST* p = new (std::nothrow) ELFFILE_INST();
  if (p == nullptr) {
    if (pCallbacks != nullptr) {
      ELFFILE_Report(pCallbacks->pfError, "Failed to allocate memory for ELF instance");
    }
    return nullptr;
  }
  // Set before anything can fail, because ELFFILE_Close, which _Fail uses for cleanup, refuses an
  // instance without it.
  p->Magic = ELFFILE_MAGIC;
  if (pCallbacks != nullptr) {
    p->pfError = pCallbacks->pfError;
    p->pfWarning = pCallbacks->pfWarning;
    p->pfLog = pCallbacks->pfLog;
  }
  return p;
}

/* Reserves the file buffer; false after reporting. */
bool _AllocFile(ELFFILE_INST* p, uint64_t NumBytes) {
  try {
    // Can throw for lack of memory or for a size beyond the vector's limit; both become an
    // ordinary open failure.
    p->File.resize((size_t)NumBytes);
  } catch (...) {
    ELFFILE_Report(p->pfError, "Failed to allocate memory for file buffer");
    return false;
  }
  return true;
}

// Releases a half-built instance and yields the null that the open functions return, so a failure
// path is a single return statement.
ELFFILE_INST* _Fail(ELFFILE_INST* p) {
  ELFFILE_Close(p);
  return nullptr;
}

/* Points the instance at the bytes to read and checks them; on failure the
 * instance is released and null is returned. */
ELFFILE_INST* _ParseBytes(ELFFILE_INST* p, const uint8_t* pData, uint64_t NumBytes) {
  // From here on pFile, the names and the table pointers refer to these bytes, so the File vector
  // must not be resized afterwards.
  p->pFile = pData;
  p->FileSize = NumBytes;
  if (!_Parse(p)) {
    return _Fail(p);
  }
  return p;
}

/* A new instance for the memory opens, or null (after the report) when there
 * is no source data. */
ELFFILE_INST* _NewMemInst(const void* pData, const ELFFILE_CALLBACKS* pCallbacks) {
  ELFFILE_INST* p = _NewInst(pCallbacks);
  if (p != nullptr && pData == nullptr) {
    ELFFILE_Report(p->pfError, "Failed to open source data for reading");
    return _Fail(p);
  }
  return p;
}

}  // namespace

// A null handler turns the message off before any formatting is done.
void ELFFILE_Report(ELFFILE_TEXT_FUNC* pf, const char* sFormat, ...) {
  if (pf == nullptr) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  UTIL_VFormatTo(pf, sFormat, Args);
  va_end(Args);
}

// Fills a caller's record whose first 4 bytes give its size, so callers built with a shorter or
// longer record still work. With a 40-byte source, a caller size of 16 receives bytes 4 to 15, and
// a size of 48 receives bytes 4 to 39 with 40 to 47 zeroed. The size field itself is never
// changed.
void ELFFILE_CopySized(void* pDest, const void* pWhole, uint32_t WholeSize) {
  uint32_t Size;
  std::memcpy(&Size, pDest, sizeof(Size));
  // A size that covers no more than the size field leaves nothing to fill. This also keeps the
  // subtraction below from wrapping.
  if (Size <= sizeof(uint32_t)) {
    return;
  }
  uint32_t n = Size < WholeSize ? Size : WholeSize;
  std::memcpy((uint8_t*)pDest + sizeof(uint32_t), (const uint8_t*)pWhole + sizeof(uint32_t), n - sizeof(uint32_t));
  if (Size > WholeSize) {
    std::memset((uint8_t*)pDest + WholeSize, 0, Size - WholeSize);
  }
}

// Reads the whole file into the instance's own buffer and closes the file before parsing, so the
// file is not held open while the instance lives.
ELFFILE_INST* ELFFILE_Open(const char* sPath, const ELFFILE_CALLBACKS* pCallbacks) {
  ELFFILE_INST* p = _NewInst(pCallbacks);
  if (p == nullptr) {
    return nullptr;
  }
  SYS_HANDLE hFile = sPath != nullptr ? SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ)
                                      : SYS_INVALID_HANDLE;
  // Both null and the invalid handle value count as a failed open; a null path takes the same way.
  if (hFile == SYS_INVALID_HANDLE || hFile == nullptr) {
    ELFFILE_Report(p->pfError, "Failed to open source file [%s] for reading", sPath != nullptr ? sPath : "");
    return _Fail(p);
  }
  uint32_t Size = SYS_FILE_GetSize(hFile);
  // All bits set is the failure value of the size query, so it must be caught before it is used as
  // a buffer size.
  if (Size == 0xFFFFFFFFu) {
    SYS_FILE_Close(hFile);
    ELFFILE_Report(p->pfError, "Invalid file size detected. Could not parse file");
    return _Fail(p);
  }
  // From the open to the end of the read loop, each exit must close the file itself; _Fail
  // releases only the instance.
  if (!_AllocFile(p, Size)) {
    SYS_FILE_Close(hFile);
    return _Fail(p);
  }
  uint64_t Done = 0;
  while (Done < Size) {
    // Reads at most 1 MiB per call, which keeps the count within the int result. A file of
    // 0x280000 bytes takes two full chunks and one of 0x80000 when each read is complete; shorter
    // reads just continue where they stopped.
    uint32_t Chunk = (Size - Done) > 0x100000u ? 0x100000u : (uint32_t)(Size - Done);
    int      r = SYS_FILE_Read(hFile, p->File.data() + Done, Chunk);
    if (r <= 0) {
      break;
    }
    Done += (uint64_t)r;
  }
  SYS_FILE_Close(hFile);
  // An error or an early end of file leaves the loop with too few bytes; the remainder of the
  // buffer would be zeros, so it is not parsed.
  if (Done != Size) {
    ELFFILE_Report(p->pfError, "Failed to read ELF file");
    return _Fail(p);
  }
  return _ParseBytes(p, p->File.data(), p->File.size());
}

// Works on a private copy, so the caller may change or free pData once this returns.
ELFFILE_INST* ELFFILE_OpenMem(const void* pData, uint64_t NumBytes, const ELFFILE_CALLBACKS* pCallbacks) {
  ELFFILE_INST* p = _NewMemInst(pData, pCallbacks);
  if (p == nullptr) {
    return nullptr;
  }
  if (!_AllocFile(p, NumBytes)) {
    return _Fail(p);
  }
  // An empty input skips the copy and is then refused by the signature check.
  if (NumBytes != 0) {
    std::memcpy(p->File.data(), pData, (size_t)NumBytes);
  }
  return _ParseBytes(p, p->File.data(), p->File.size());
}

// Nothing is copied: pData must stay readable and unchanged until the instance is closed, because
// the bounds checked here are relied on by all later queries. Closing does not free it.
ELFFILE_INST* ELFFILE_OpenMemInPlace(const void* pData, uint64_t NumBytes, const ELFFILE_CALLBACKS* pCallbacks) {
  ELFFILE_INST* p = _NewMemInst(pData, pCallbacks);
  if (p == nullptr) {
    return nullptr;
  }
  return _ParseBytes(p, (const uint8_t*)pData, NumBytes);
}

// The one test that each public query makes first; it requires a non-null instance that still
// carries the magic value.
int ELFFILE_CheckHandle(const ELFFILE_INST* pInst) {
  return (pInst != nullptr && pInst->Magic == ELFFILE_MAGIC) ? 0 : ELFFILE_ERR_HANDLE;
}

// Ends the life of everything handed out from an owned buffer, such as section names, symbol names
// and range data pointers.
int ELFFILE_Close(ELFFILE_INST* pInst) {
  if (ELFFILE_CheckHandle(pInst) != 0) {
    return ELFFILE_ERR_HANDLE;
  }
  *pInst = ELFFILE_INST();  // cleared before it is freed
  delete pInst;
  return 0;
}

// Gives 1 for 32-bit and 2 for 64-bit, the same values as the class byte in the file. An invalid
// handle gives 0 here, not an error code.
int ELFFILE_GetClass(const ELFFILE_INST* pInst) {
  if (ELFFILE_CheckHandle(pInst) != 0) {
    return 0;
  }
  return (pInst->Flags & ELFFILE_FLAG_64BIT) ? 2 : 1;
}

int ELFFILE_GetEntryPoint(const ELFFILE_INST* pInst, uint64_t* pEntry) {
  if (ELFFILE_CheckHandle(pInst) != 0 || pEntry == nullptr) {
    return ELFFILE_ERR_HANDLE;
  }
  *pEntry = pInst->Header.Entry;
  return 0;
}

// The answer and the handle error share the return value, so callers should compare with 1 and 0
// explicitly.
int ELFFILE_IsBigEndian(const ELFFILE_INST* pInst) {
  if (ELFFILE_CheckHandle(pInst) != 0) {
    return ELFFILE_ERR_HANDLE;
  }
  return (pInst->Flags & ELFFILE_FLAG_BIGEND) ? 1 : 0;
}
