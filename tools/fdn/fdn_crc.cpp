/* fdn crc32 / crc32c FILE: the file's CRC from start 0 as 8 hex digits. */
#include "fdn.h"
#include "CRC.h"

#include <cstdio>

namespace {

int _PrintCrc(int argc, char** argv, const char* sName, uint32_t Poly) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: fdn %s FILE\n", sName);
    return 2;
  }
  unsigned char*     pData = nullptr;
  unsigned long long Size  = 0;
  if (FDN_ReadFile(argv[0], &pData, &Size) != 0) {
    return 1;
  }
  uint32_t Crc = 0;
  for (unsigned long long Off = 0; Off < Size;) {  // the CRC takes 32-bit lengths
    unsigned long long n = Size - Off < 0x40000000ull ? Size - Off : 0x40000000ull;
    Crc = CRC_Calc(pData + Off, (uint32_t)n, Crc, Poly);
    Off += n;
  }
  delete[] pData;
  std::printf("%08X\n", Crc);
  return 0;
}

}  // namespace

int FDN_CmdCrc32(int argc, char** argv) {
  return _PrintCrc(argc, argv, "crc32", CRC_POLY_CRC32);
}

int FDN_CmdCrc32C(int argc, char** argv) {
  return _PrintCrc(argc, argv, "crc32c", CRC_POLY_CRC32C);
}
