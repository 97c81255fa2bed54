/*
 * A check of the unit headers of .debug_rnglists and .debug_loclists before
 * the DWARF reader sees them: this libdwarf release frees memory twice when
 * such a header is damaged (a zero unit length, for one). A section whose
 * headers do not all hold together is made absent, with a diagnostic line
 * naming it; the parse then goes on without its ranges or location lists.
 */
#include "ELF_Internal.h"

#include "UTIL.h"

#include <string>

namespace {

/* True when every unit header of the section is sound: a length inside the
 * section, version 5, and an offset table inside the unit. */
bool _HeadersHold(const uint8_t* p, uint64_t Size, int Big) {
  uint64_t o = 0;
  while (o < Size) {
    if (Size - o < 4) {
      return false;
    }
    uint64_t Len = UTIL_LoadU32(p + o, Big);
    uint64_t OffSize = 4;
    o += 4;
    if (Len == 0xFFFFFFFFu) {
      if (Size - o < 8) {
        return false;
      }
      Len = UTIL_LoadU64(p + o, Big);
      OffSize = 8;
      o += 8;
    }
    if (Len < 8 || Len > Size - o) {
      return false;
    }
    uint16_t Version = UTIL_LoadU16(p + o, Big);
    uint64_t NumOffsets = UTIL_LoadU32(p + o + 4, Big);
    if (Version != 5 || NumOffsets > (Len - 8) / OffSize) {
      return false;
    }
    o += Len;
  }
  return true;
}

}  // namespace

void ELF_CheckListSections(ELF_FILE* pFile) {
  const int aNumber[] = {17, 18};  // .debug_loclists, .debug_rnglists
  for (int Number : aNumber) {
    const char* sName = ELF_GetKnownSectionName(Number);
    for (uint32_t i = 0; i < pFile->NumSections; i++) {
      if (pFile->papSectionData[i] == nullptr || std::string(pFile->pasSectionName[i]) != sName) {
        continue;
      }
      if (!_HeadersHold(pFile->papSectionData[i], pFile->paSectionSize[i], pFile->BigEndian)) {
        ELF_Diagnostic("Section %s: unit headers do not hold together, section ignored", sName);
        pFile->papSectionData[i] = nullptr;
        pFile->paSectionSize[i] = 0;
      }
    }
  }
}
