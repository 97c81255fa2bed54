/* fdn data-file formats: the one extension table of the commands that read
 * or write memory images, the whole-image writer dispatch and the report
 * callback that sends reader and writer errors to stderr. */
#include "fdn.h"

#include "MEMAREA_WRITE.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Turns a path's extension into a format and a format into the MEMAREA writer that produces it.
// FDN_FindFormat returns a pointer into this constant table, and its caller hands the entry's
// Format to FDN_WriteImage, which gives the writer FDN_ReportToStderr for its messages. The two
// flags tell reading from writing: the ELF extensions can only be read, and .c can only be
// written.
const FDN_FILE_FORMAT _aFormat[] = {
  {".bin", FDN_FORMAT_BIN, true, true},   {".raw", FDN_FORMAT_BIN, true, true},
  {".hex", FDN_FORMAT_HEX, true, true},   {".mcs", FDN_FORMAT_HEX, true, true},
  {".mot", FDN_FORMAT_MOT, true, true},   {".srec", FDN_FORMAT_MOT, true, true},
  {".s19", FDN_FORMAT_MOT, true, true},   {".s28", FDN_FORMAT_MOT, true, true},
  {".s37", FDN_FORMAT_MOT, true, true},   {".s", FDN_FORMAT_MOT, true, true},
  {".txt", FDN_FORMAT_TXT, true, true},   {".elf", FDN_FORMAT_ELF, true, false},
  {".axf", FDN_FORMAT_ELF, true, false},  {".out", FDN_FORMAT_ELF, true, false},
  {".c", FDN_FORMAT_C, false, true},
};

}  // namespace

const FDN_FILE_FORMAT* FDN_FindFormat(const char* sPath) {
  const char* sDot = std::strrchr(sPath, '.');
  const char* sSlash = std::strrchr(sPath, '/');
  // A dot before the last slash belongs to a folder: in "out.d/image" the last dot is at 3 and the
  // slash at 5, so the file has no extension.
  if (sDot == nullptr || (sSlash != nullptr && sDot < sSlash)) {
    return nullptr;
  }
  for (const FDN_FILE_FORMAT& f : _aFormat) {
    // Compares the whole extension without regard to case, so ".S19" finds ".s19" and is not taken
    // for ".s".
    if (strcasecmp(sDot, f.sExt) == 0) {
      return &f;
    }
  }
  return nullptr;
}

void FDN_ReportToStderr(void* pContext, int Level, const char* sText) {
  (void)pContext;
  // Reports of other levels are dropped without a trace.
  if (Level == MEMAREA_REPORT_ERROR) {
    std::fprintf(stderr, "%s\n", sText);
  } else if (Level == MEMAREA_REPORT_WARNING) {
    std::fprintf(stderr, "WARNING: %s\n", sText);
  }
}

int FDN_WriteImage(MEMAREA* pImg, FDN_FORMAT Format, const char* sPath) {
  uint64_t First = MEMAREA_GetStartAddr(pImg);
  uint64_t Last = MEMAREA_GetEndAddr(pImg);
  switch (Format) {
    case FDN_FORMAT_BIN: return MEMAREA_WriteBinFile(pImg, sPath, First, Last, FDN_ReportToStderr, nullptr);
    case FDN_FORMAT_HEX: return MEMAREA_WriteHexFile(pImg, sPath, FDN_ReportToStderr, nullptr);
    case FDN_FORMAT_MOT: return MEMAREA_WriteMotFile(pImg, sPath, FDN_ReportToStderr, nullptr);
    case FDN_FORMAT_TXT: return MEMAREA_WriteTxtFile(pImg, sPath, FDN_ReportToStderr, nullptr);
    case FDN_FORMAT_C: return MEMAREA_WriteCFile(pImg, sPath, First, Last, FDN_ReportToStderr, nullptr);
    // ELF leaves the switch and ends at the message and -1.
    case FDN_FORMAT_ELF: break;
  }
  std::fprintf(stderr, "fdn: no writer for \"%s\"\n", sPath);
  return -1;
}
