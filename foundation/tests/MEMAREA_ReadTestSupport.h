/*
 * Test support for the data-file readers: a report collector, record
 * builders with correct checksums and a flat view of an image's ranges.
 * Files go into a TestTempFolder (testsupport).
 */
#ifndef MEMAREA_READTESTSUPPORT_H
#define MEMAREA_READTESTSUPPORT_H

#include "MEMAREA.h"
#include "MEMAREA_READ.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace readtest {

/* Collects the texts a reader reports. */
struct Reports {
  std::vector<std::pair<int, std::string>> a;
  static void Func(void* pContext, int Level, const char* sText) {
    ((Reports*)pContext)->a.emplace_back(Level, sText);
  }
  /* The texts of one level, in order. */
  std::vector<std::string> Of(int Level) const {
    std::vector<std::string> v;
    for (const auto& r : a) {
      if (r.first == Level) {
        v.push_back(r.second);
      }
    }
    return v;
  }
  std::string Error() const {
    std::vector<std::string> v = Of(MEMAREA_REPORT_ERROR);
    return v.empty() ? std::string() : v.back();
  }
};

struct Range {
  uint64_t             Addr;
  std::vector<uint8_t> Data;
};

inline std::vector<Range> Ranges(MEMAREA* pImg) {
  std::vector<Range> v;
  for (int i = 0; i < MEMAREA_GetNumRanges(pImg); i++) {
    uint64_t       Addr = 0, n = 0;
    const uint8_t* p = MEMAREA_GetRange(pImg, i, &Addr, &n);
    v.push_back({Addr, p != nullptr ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>()});
  }
  return v;
}

/* An image that frees itself. */
struct Image {
  MEMAREA* p = MEMAREA_Create();
  ~Image() { MEMAREA_Delete(p); }
  operator MEMAREA*() const { return p; }
};

inline std::string Hex2(unsigned v) {
  char ac[3];
  std::snprintf(ac, sizeof(ac), "%02X", v & 0xFF);
  return ac;
}

/* ":" record with the right checksum (or Checksum when >= 0). */
inline std::string HexRecord(unsigned Type, unsigned Addr, const std::vector<uint8_t>& Data, int Checksum = -1) {
  std::string s = ":" + Hex2((unsigned)Data.size()) + Hex2(Addr >> 8) + Hex2(Addr) + Hex2(Type);
  unsigned    Sum = (unsigned)Data.size() + (Addr >> 8) + Addr + Type;
  for (uint8_t b : Data) {
    s += Hex2(b);
    Sum += b;
  }
  return s + Hex2(Checksum >= 0 ? (unsigned)Checksum : (0x100 - (Sum & 0xFF)));
}

/* S-record of a type with AddrLen address bytes (count from the contents). */
inline std::string MotRecord(char Type, unsigned AddrLen, uint32_t Addr, const std::vector<uint8_t>& Data,
                             int Checksum = -1) {
  unsigned    Count = AddrLen + (unsigned)Data.size() + 1;
  std::string s = std::string("S") + Type + Hex2(Count);
  unsigned    Sum = Count;
  for (int i = (int)AddrLen - 1; i >= 0; i--) {
    s += Hex2(Addr >> (8 * i));
    Sum += (Addr >> (8 * i)) & 0xFF;
  }
  for (uint8_t b : Data) {
    s += Hex2(b);
    Sum += b;
  }
  return s + Hex2(Checksum >= 0 ? (unsigned)Checksum : (~Sum & 0xFF));
}

inline std::vector<uint8_t> Seq(size_t n, uint8_t First = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) {
    v[i] = (uint8_t)(First + i * 7);
  }
  return v;
}

}  // namespace readtest

#endif
