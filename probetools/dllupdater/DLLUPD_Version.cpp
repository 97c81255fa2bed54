/* Library versions from the marker section, read with the ELF reader
 * (which parses the file's bytes and never runs them), and their text. */
#include "DLLUPD.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ELFFILE.h"

static const char _sMarker[] = ".zelvo_version";
static const char _sKey[] = "ProductVersion=";


uint32_t DLLUPD_ParseVersion(const char* s) {
  if (s == nullptr || strlen(s) <= 3) return 0;
  uint32_t Major = 0, Minor = 0, Rev = 0;
  for (const char* p = s; isdigit((unsigned char)*p); ++p) Major = Major * 10 + (uint32_t)(*p - '0');
  for (const char* p = s + 2; isdigit((unsigned char)*p); ++p) Minor = Minor * 10 + (uint32_t)(*p - '0');
  if (s[4] >= 'a' && s[4] <= 'z') Rev = (uint32_t)(s[4] - 'a' + 1);
  return Major * 10000 + Minor * 100 + Rev;
}

uint32_t DLLUPD_GetDllVersion(const char* sFile) {
  ELFFILE_INST* pElf = ELFFILE_Open(sFile, nullptr);  /* no callbacks: a foreign file stays silent */
  if (pElf == nullptr) return 0;
  uint32_t Version = 0;
  uint64_t NumSections = 0;
  ELFFILE_GetNumSections(pElf, &NumSections);
  for (uint64_t i = 0; i < NumSections; ++i) {
    ELFFILE_SECTION_INFO Info;
    memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    if (ELFFILE_GetSectionInfo(pElf, i, &Info) != 0 || Info.sName == nullptr || strcmp(Info.sName, _sMarker) != 0) continue;
    if (Info.NumBytes > 0 && Info.NumBytes < 256) {
      char ac[256] = {};
      if (ELFFILE_ReadSection(pElf, i, ac, 0, Info.NumBytes) == 0) {
        ac[Info.NumBytes] = 0;  /* the text ends at its NUL or at the section's end */
        if (strncmp(ac, _sKey, sizeof(_sKey) - 1) == 0) Version = DLLUPD_ParseVersion(ac + sizeof(_sKey) - 1);
      }
    }
    break;
  }
  ELFFILE_Close(pElf);
  return Version;
}

char* DLLUPD_FormatVersion(uint32_t Version, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) return sBuf;
  uint32_t Rev = Version % 100;
  if (Rev != 0 && Rev <= 26) {
    snprintf(sBuf, BufSize, "%u.%.2u%c", Version / 10000, Version / 100 % 100, (char)('a' + Rev - 1));
  } else {
    snprintf(sBuf, BufSize, "%u.%.2u", Version / 10000, Version / 100 % 100);
  }
  return sBuf;
}
