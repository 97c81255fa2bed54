/* fdn convert / fdn ranges: read a data file with the suite's reader chosen
 * by its extension; convert writes the image with the writer the output's
 * extension names, ranges lists the image's ranges. Reader errors go to
 * stderr with a non-zero exit code. */
#include "fdn.h"

#include "MEMAREA.h"
#include "MEMAREA_READ.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Loads a data file into a memory image and either writes it in another format or lists its
// address ranges. The file extension selects reader and writer. Both commands load through _Read,
// which hands over an image that the command must delete. This parser serves the --base option and
// leaves the target untouched on failure.
bool _ParseAddr(const char* s, uint64_t* pAddr) {
  char* pEnd = nullptr;
  // strtoull reports overflow through errno and does not clear it on success, so an older error
  // must be reset first.
  errno = 0;
  // Base 0 lets the prefix decide: 0x10 is 16, 010 is 8 and 10 is 10.
  unsigned long long v = std::strtoull(s, &pEnd, 0);
  // strtoull would accept a leading minus and wrap the value round. The end pointer catches
  // trailing characters, as in 12z.
  if (*s == 0 || *s == '-' || pEnd == nullptr || *pEnd != 0 || errno != 0) {
    return false;
  }
  *pAddr = v;
  return true;
}

/* Reads sIn into a new image: the image, or null after a message. */
MEMAREA* _Read(const char* sCmd, const char* sIn, uint64_t Base) {
  const FDN_FILE_FORMAT* pExt = FDN_FindFormat(sIn);
  if (pExt == nullptr || !pExt->CanRead) {
    std::fprintf(stderr, "fdn %s: cannot tell the format of \"%s\" from its extension\n", sCmd, sIn);
    return nullptr;
  }
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr) {
    std::fprintf(stderr, "fdn %s: out of memory\n", sCmd);
    return nullptr;
  }
  int r;
  switch (pExt->Format) {
    // Only the binary reader takes Base; for the other formats the value has no effect.
    case FDN_FORMAT_BIN: r = MEMAREA_ReadBinFile(pImg, sIn, Base, FDN_ReportToStderr, nullptr); break;
    case FDN_FORMAT_HEX: r = MEMAREA_ReadHexFile(pImg, sIn, FDN_ReportToStderr, nullptr); break;
    case FDN_FORMAT_MOT: r = MEMAREA_ReadMotFile(pImg, sIn, FDN_ReportToStderr, nullptr); break;
    case FDN_FORMAT_TXT: r = MEMAREA_ReadTxtFile(pImg, sIn, FDN_ReportToStderr, nullptr); break;
    default: r = MEMAREA_ReadElfFile(pImg, sIn, FDN_ReportToStderr, nullptr); break;
  }
  // The image may be partly filled after a failed read, so it is deleted here and the caller has
  // nothing to free.
  if (r != 0) {
    MEMAREA_Delete(pImg);
    return nullptr;
  }
  return pImg;
}

}  // namespace

// Returns 2 for wrong arguments and 1 when reading or writing fails.
int FDN_CmdConvert(int argc, char** argv) {
  uint64_t    Base = 0;
  const char* apPath[2] = {nullptr, nullptr};
  int         NumPaths = 0;
  for (int i = 0; i < argc; i++) {
    if (std::strcmp(argv[i], "--base") == 0) {
      if (i + 1 >= argc || !_ParseAddr(argv[i + 1], &Base)) {
        std::fprintf(stderr, "fdn convert: --base needs an address\n");
        return 2;
      }
      i++;
    } else if (NumPaths < 2) {
      apPath[NumPaths++] = argv[i];
    } else {
      // A third path pushes the count past 2, which leads to the usage message below.
      NumPaths = 3;
    }
  }
  if (NumPaths != 2) {
    std::fprintf(stderr, "usage: fdn convert IN OUT [--base ADDR]\n");
    return 2;
  }
  // The output format is settled before the input is read, so a bad output name fails early.
  const FDN_FILE_FORMAT* pOut = FDN_FindFormat(apPath[1]);
  if (pOut == nullptr || !pOut->CanWrite) {
    std::fprintf(stderr, "fdn convert: cannot tell the output format of \"%s\" from its extension\n", apPath[1]);
    return 2;
  }
  MEMAREA* pImg = _Read("convert", apPath[0], Base);
  if (pImg == nullptr) {
    return 1;
  }
  int r = FDN_WriteImage(pImg, pOut->Format, apPath[1]);
  MEMAREA_Delete(pImg);
  return r == 0 ? 0 : 1;
}

int FDN_CmdRanges(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: fdn ranges IN\n");
    return 2;
  }
  MEMAREA* pImg = _Read("ranges", argv[0], 0);
  if (pImg == nullptr) {
    return 1;
  }
  int n = MEMAREA_GetNumRanges(pImg);
  for (int i = 0; i < n; i++) {
    uint64_t Addr = 0, NumBytes = 0;
    MEMAREA_GetRange(pImg, i, &Addr, &NumBytes);
    // The second number is the last address inside the range: 16 bytes at 0x1000 print as
    // 0x00001000 0x0000100F.
    std::printf("0x%08" PRIX64 " 0x%08" PRIX64 "\n", Addr, Addr + NumBytes - 1);
  }
  MEMAREA_Delete(pImg);
  return 0;
}
