/*
 * fdn gen: builds a memory image from "ADDR:LEN:PATTERN" pieces and writes
 * it through the suite's data-file writers, in the format the output's
 * extension names.
 *
 *   fdn gen 0x08000000:40:inc 0x1000:16:FF -o out.hex
 *
 * PATTERN: a hex byte (every byte that value), "inc" (the low byte of the
 * offset in the piece) or "rand:SEED" (a fixed pseudo-random sequence per
 * seed). ADDR and LEN take C notation (0x for hex). Binary and C-array files
 * cover the lowest to the highest address of the image.
 */
#include "fdn.h"

#include "MEMAREA.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

/* Parses an unsigned number in C notation filling the whole text. */
bool _ParseU64(const std::string& s, int Base, uint64_t* pValue) {
  if (s.empty() || s[0] == '-' || s[0] == '+') {
    return false;
  }
  errno = 0;
  char* pEnd = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &pEnd, Base);
  if (errno != 0 || pEnd == nullptr || *pEnd != '\0') {
    return false;
  }
  *pValue = v;
  return true;
}

/* splitmix64: a small generator with a fixed sequence per seed. */
uint64_t _NextRandom(uint64_t* pState) {
  uint64_t z = (*pState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

/* Fills the bytes of one piece by its pattern; false for an unknown pattern. */
bool _FillPattern(const std::string& Pattern, std::vector<uint8_t>* pData) {
  std::vector<uint8_t>& Data = *pData;
  if (strcasecmp(Pattern.c_str(), "inc") == 0) {
    for (size_t i = 0; i < Data.size(); i++) {
      Data[i] = (uint8_t)i;
    }
    return true;
  }
  if (strncasecmp(Pattern.c_str(), "rand:", 5) == 0) {
    uint64_t Seed;
    if (!_ParseU64(Pattern.substr(5), 0, &Seed)) {
      return false;
    }
    uint64_t State = Seed;
    for (size_t i = 0; i < Data.size(); i += 8) {
      uint64_t r = _NextRandom(&State);
      for (size_t k = 0; k < 8 && i + k < Data.size(); k++) {
        Data[i + k] = (uint8_t)(r >> (8 * k));
      }
    }
    return true;
  }
  std::string Hex = Pattern;
  if (Hex.size() > 2 && Hex[0] == '0' && (Hex[1] == 'x' || Hex[1] == 'X')) {
    Hex = Hex.substr(2);
  }
  uint64_t Value;
  if (Hex.empty() || Hex.size() > 2 || !_ParseU64(Hex, 16, &Value)) {
    return false;
  }
  std::memset(Data.data(), (int)Value, Data.size());
  return true;
}

/* Adds one "ADDR:LEN:PATTERN" piece; false with a message on stderr. */
bool _AddPiece(MEMAREA* pImg, const std::string& Piece) {
  size_t c1 = Piece.find(':');
  size_t c2 = c1 == std::string::npos ? std::string::npos : Piece.find(':', c1 + 1);
  uint64_t Addr = 0;
  uint64_t Len = 0;
  if (c2 == std::string::npos || !_ParseU64(Piece.substr(0, c1), 0, &Addr) ||
      !_ParseU64(Piece.substr(c1 + 1, c2 - c1 - 1), 0, &Len)) {
    std::fprintf(stderr, "fdn gen: bad piece \"%s\" (expected ADDR:LEN:PATTERN)\n", Piece.c_str());
    return false;
  }
  if (Len == 0 || Len > 0x40000000u) {
    std::fprintf(stderr, "fdn gen: length of \"%s\" must be 1 to 0x40000000\n", Piece.c_str());
    return false;
  }
  std::vector<uint8_t> Data((size_t)Len);
  if (!_FillPattern(Piece.substr(c2 + 1), &Data)) {
    std::fprintf(stderr, "fdn gen: bad pattern in \"%s\" (hex byte, inc or rand:SEED)\n", Piece.c_str());
    return false;
  }
  int r = MEMAREA_AddData(pImg, Addr, Len, Data.data());
  if (r != 0) {
    std::fprintf(stderr, "fdn gen: cannot add \"%s\": %s\n", Piece.c_str(),
                 r == MEMAREA_ERR_OVERLAP ? "it overlaps another piece"
                 : r == MEMAREA_ERR_RANGE ? "it passes the end of the address space"
                                          : "out of memory");
    return false;
  }
  return true;
}

}  // namespace

int FDN_CmdGen(int argc, char** argv) {
  const char* sOut = nullptr;
  std::vector<std::string> aPiece;
  for (int i = 0; i < argc; i++) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      sOut = argv[++i];
    } else {
      aPiece.push_back(argv[i]);
    }
  }
  if (sOut == nullptr) {
    std::fprintf(stderr, "usage: fdn gen ADDR:LEN:PATTERN... -o OUT(.bin|.hex|.mcs|.mot|.srec|.s19|.s28|.s37|.txt|.c)\n");
    return 2;
  }
  const FDN_FILE_FORMAT* pExt = FDN_FindFormat(sOut);
  if (pExt == nullptr || !pExt->CanWrite) {
    std::fprintf(stderr, "fdn gen: cannot tell the format of \"%s\" from its extension\n", sOut);
    return 2;
  }
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr) {
    std::fprintf(stderr, "fdn gen: out of memory\n");
    return 1;
  }
  int Result = 0;
  for (const std::string& Piece : aPiece) {
    if (!_AddPiece(pImg, Piece)) {
      Result = 1;
      break;
    }
  }
  if (Result == 0 && FDN_WriteImage(pImg, pExt->Format, sOut) != 0) {
    Result = 1;
  }
  MEMAREA_Delete(pImg);
  return Result;
}
