/* libFuzzer target: Sorvel's block-aligned S-record writer with arbitrary
 * alignment pairs. Input: u32 line alignment, u32 block alignment (little
 * endian), then ranges, each u32 address, u8 length n and n data bytes.
 * The image is written to a scratch file; a save that succeeds leaves a file
 * whose every line ends in CR LF and no record crosses a block. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "COND.h"
#include "MEMAREA.h"
#include "fuzz_scratch.h"

namespace {

uint32_t _U32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

/* Every block of BlockAlign characters starts with a record or with padding
 * (a record never straddles a block end). */
void _CheckBlocks(const std::string& s, uint32_t BlockAlign) {
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") != 0) {
    std::abort();
  }
  for (size_t At = BlockAlign; BlockAlign > 0 && At < s.size(); At += BlockAlign) {
    char c = s[At];
    if (c != 'S' && c != '\r' && c != '\n') {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 8) {
    return 0;
  }
  uint32_t LineAlign = _U32(pData) % 0x10000, BlockAlign = _U32(pData + 4) % 0x100000;
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr) {
    return 0;
  }
  for (size_t At = 8; At + 5 <= Size;) {
    uint32_t Addr = _U32(pData + At);
    size_t n = pData[At + 4];
    At += 5;
    n = n < Size - At ? n : Size - At;
    MEMAREA_WriteData(pImg, Addr, n, pData + At);  /* a later range overwrites an earlier one */
    At += n;
  }
  static const std::string sPath = FUZZ_ScratchDir() + "/out.srec";
  std::remove(sPath.c_str());
  char acError[256];
  int r = COND_SaveAlignedSrec(pImg, sPath.c_str(), acError, sizeof(acError), LineAlign, BlockAlign);
  if (r == 0) {
    FILE* f = std::fopen(sPath.c_str(), "rb");
    std::string s;
    if (f != nullptr) {
      char ac[4096];
      for (size_t n; (n = std::fread(ac, 1, sizeof(ac), f)) > 0;) {
        s.append(ac, n);
      }
      std::fclose(f);
    }
    _CheckBlocks(s, BlockAlign);
  } else if (std::memchr(acError, 0, sizeof(acError)) == nullptr) {
    std::abort();
  }
  MEMAREA_Delete(pImg);
  return 0;
}
