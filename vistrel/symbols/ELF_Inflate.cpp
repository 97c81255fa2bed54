/*
 * Compressed debug sections (SHF_COMPRESSED): the DWARF reader reads them
 * inflated, so the load inflates each one into arena memory beside the
 * image and the section table reports the inflated size. A section of
 * another compression type, one above the size limit or one whose data do
 * not inflate to the announced size is made absent, with one diagnostic
 * line naming it.
 */
#include "ELF_Internal.h"

#include "UTIL.h"

#include <zlib.h>

namespace {

#define ELF_SHF_COMPRESSED 0x800u
#define ELF_COMPRESS_ZLIB  1u
#define ELF_INFLATE_LIMIT  (1ull << 30)

bool _Inflate(const uint8_t* pIn, uint64_t InSize, uint8_t* pOut, uint64_t OutSize) {
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) {
    return false;
  }
  z.next_in = (Bytef*)pIn;
  z.avail_in = (uInt)InSize;
  z.next_out = pOut;
  z.avail_out = (uInt)OutSize;
  int  r = inflate(&z, Z_FINISH);
  bool Ok = r == Z_STREAM_END && z.total_out == OutSize;
  inflateEnd(&z);
  return Ok;
}

}  // namespace

void ELF_InflateSections(ELF_FILE* pFile) {
  for (uint32_t i = 0; i < pFile->NumSections; i++) {
    const ELF_SECTION& s = pFile->paSection[i];
    const uint8_t*     p = pFile->papSectionData[i];
    if ((s.sh_flags & ELF_SHF_COMPRESSED) == 0 || p == nullptr) {
      continue;
    }
    uint64_t HeadSize = pFile->Is64 ? 24 : 12;
    uint32_t Type = 0;
    uint64_t Size = 0;
    if (s.sh_size >= HeadSize) {
      Type = UTIL_LoadU32(p, pFile->BigEndian);
      Size = pFile->Is64 ? UTIL_LoadU64(p + 8, pFile->BigEndian) : UTIL_LoadU32(p + 4, pFile->BigEndian);
    }
    uint8_t* pOut = nullptr;
    if (Type == ELF_COMPRESS_ZLIB && Size != 0 && Size <= ELF_INFLATE_LIMIT && s.sh_size - HeadSize <= 0xFFFFFFFFu) {
      pOut = (uint8_t*)ELF_ArenaAlloc(pFile->pArena, (size_t)Size);
      if (pOut != nullptr && !_Inflate(p + HeadSize, s.sh_size - HeadSize, pOut, Size)) {
        pOut = nullptr;  // the arena keeps the block until the file closes
      }
    }
    if (pOut == nullptr) {
      ELF_Diagnostic("Section %s: compressed data could not be inflated, section ignored", pFile->pasSectionName[i]);
      pFile->papSectionData[i] = nullptr;
      pFile->paSectionSize[i] = 0;
      continue;
    }
    pFile->papSectionData[i] = pOut;
    pFile->paSectionSize[i] = Size;
  }
}
