/* fdn convert / fdn ranges: read a data file with the suite's reader chosen
 * by its extension; convert writes the image with the writer the output's
 * extension names, ranges lists the image's ranges. Reader errors go to
 * stderr with a non-zero exit code. */
#include "fdn.h"

#include "MEMAREA.h"
#include "MEMAREA_READ.h"
#include "MEMAREA_WRITE.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

enum CONV_FORMAT { CONV_BIN, CONV_HEX, CONV_MOT, CONV_TXT, CONV_ELF, CONV_C };

struct CONV_EXT {
  const char* sExt;    /* extension with dot, compared ignoring case */
  CONV_FORMAT Format;  /* reader / writer it selects */
  bool        CanRead; /* a reader exists */
  bool        CanWrite;/* a writer exists */
};

const CONV_EXT _aExt[] = {
  {".bin", CONV_BIN, true, true},  {".raw", CONV_BIN, true, true},  {".hex", CONV_HEX, true, true},
  {".mot", CONV_MOT, true, true},  {".srec", CONV_MOT, true, true}, {".s19", CONV_MOT, true, true},
  {".s28", CONV_MOT, true, true},  {".s37", CONV_MOT, true, true},  {".s", CONV_MOT, true, true},
  {".txt", CONV_TXT, true, true},  {".elf", CONV_ELF, true, false}, {".axf", CONV_ELF, true, false},
  {".out", CONV_ELF, true, false}, {".c", CONV_C, false, true},
};

const CONV_EXT* _FindExt(const char* sPath) {
  const char* sDot = std::strrchr(sPath, '.');
  const char* sSlash = std::strrchr(sPath, '/');
  if (sDot == nullptr || (sSlash != nullptr && sDot < sSlash)) {
    return nullptr;
  }
  for (const CONV_EXT& e : _aExt) {
    if (strcasecmp(sDot, e.sExt) == 0) {
      return &e;
    }
  }
  return nullptr;
}

void _Report(void*, int Level, const char* sText) {
  if (Level == MEMAREA_REPORT_ERROR) {
    std::fprintf(stderr, "%s\n", sText);
  }
}

bool _ParseAddr(const char* s, uint64_t* pAddr) {
  char* pEnd = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s, &pEnd, 0);
  if (*s == 0 || *s == '-' || pEnd == nullptr || *pEnd != 0 || errno != 0) {
    return false;
  }
  *pAddr = v;
  return true;
}

/* Reads sIn into a new image: the image, or null after a message. */
MEMAREA* _Read(const char* sCmd, const char* sIn, uint64_t Base) {
  const CONV_EXT* pExt = _FindExt(sIn);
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
    case CONV_BIN: r = MEMAREA_ReadBinFile(pImg, sIn, Base, _Report, nullptr); break;
    case CONV_HEX: r = MEMAREA_ReadHexFile(pImg, sIn, _Report, nullptr); break;
    case CONV_MOT: r = MEMAREA_ReadMotFile(pImg, sIn, _Report, nullptr); break;
    case CONV_TXT: r = MEMAREA_ReadTxtFile(pImg, sIn, _Report, nullptr); break;
    default: r = MEMAREA_ReadElfFile(pImg, sIn, _Report, nullptr); break;
  }
  if (r != 0) {
    MEMAREA_Delete(pImg);
    return nullptr;
  }
  return pImg;
}

}  // namespace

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
      NumPaths = 3;
    }
  }
  if (NumPaths != 2) {
    std::fprintf(stderr, "usage: fdn convert IN OUT [--base ADDR]\n");
    return 2;
  }
  const CONV_EXT* pOut = _FindExt(apPath[1]);
  if (pOut == nullptr || !pOut->CanWrite) {
    std::fprintf(stderr, "fdn convert: cannot tell the output format of \"%s\" from its extension\n", apPath[1]);
    return 2;
  }
  MEMAREA* pImg = _Read("convert", apPath[0], Base);
  if (pImg == nullptr) {
    return 1;
  }
  uint64_t First = MEMAREA_GetStartAddr(pImg);
  uint64_t Last = MEMAREA_GetEndAddr(pImg);
  int      r;
  switch (pOut->Format) {
    case CONV_BIN: r = MEMAREA_WriteBinFile(pImg, apPath[1], First, Last, _Report, nullptr); break;
    case CONV_HEX: r = MEMAREA_WriteHexFile(pImg, apPath[1], _Report, nullptr); break;
    case CONV_MOT: r = MEMAREA_WriteMotFile(pImg, apPath[1], _Report, nullptr); break;
    case CONV_TXT: r = MEMAREA_WriteTxtFile(pImg, apPath[1], _Report, nullptr); break;
    default: r = MEMAREA_WriteCFile(pImg, apPath[1], First, Last, _Report, nullptr); break;
  }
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
    std::printf("0x%08" PRIX64 " 0x%08" PRIX64 "\n", Addr, Addr + NumBytes - 1);
  }
  MEMAREA_Delete(pImg);
  return 0;
}
