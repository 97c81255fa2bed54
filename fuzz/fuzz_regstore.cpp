/* libFuzzer target: the registry stand-in's text store on an arbitrary store
 * file, then a program of key opens and creations, value queries, writes,
 * deletions and key listings with names and data from the input. Checked:
 * nothing reads or writes out of bounds, a store that could not be read
 * whole is never written, and a value written reads back the same. */
#include "SYS.h"

#include "fuzz_scratch.h"
#include "fuzz_steps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string _ReadStore(const std::string& sPath) {
  std::string s;
  FILE* f = std::fopen(sPath.c_str(), "rb");
  if (f != nullptr) {
    char ac[4096];
    for (size_t n; (n = std::fread(ac, 1, sizeof(ac), f)) > 0;) {
      s.append(ac, n);
    }
    std::fclose(f);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  static const bool _Env = setenv("KOVREN_REGISTRY_DIR", FUZZ_ScratchDir().c_str(), 1) == 0;
  (void)_Env;
  size_t StoreLen = 0;
  while (StoreLen < Size && pData[StoreLen] != 0xFF) {
    StoreLen++;
  }
  const std::string sStore = FUZZ_WriteScratch("HKCU.reg", pData, StoreLen);
  FUZZ_STEPS In{pData, Size, StoreLen < Size ? StoreLen + 1 : Size};
  std::vector<SYS_HKEY> aKey = {SYS_HKEY_CURRENT_USER};
  for (int Step = 0; Step < 24 && In.More(); Step++) {
    SYS_HKEY hAt = aKey[In.Byte() % aKey.size()];
    std::string sName = In.Text(10);
    switch (In.Byte() % 6) {
      case 0:
      case 1: {
        SYS_HKEY h = (Step & 1) ? SYS_REG_OpenKey(hAt, sName.c_str(), 0) : SYS_REG_CreateKey(hAt, sName.c_str());
        if (h != nullptr) {
          aKey.push_back(h);
        }
        break;
      }
      case 2: {
        uint8_t ab[16];
        uint32_t Type = 0, n = In.Byte() % (sizeof(ab) + 1);
        std::memset(ab, 0xAA, sizeof(ab));
        int r = SYS_REG_QueryValue(hAt, sName.c_str(), &Type, ab, &n);
        if (r == 0 && n > 16) {
          std::abort();  // more bytes stored than the buffer holds
        }
        break;
      }
      case 3: {
        std::string Data = In.Text(12);
        uint32_t Type = In.Byte() % 12;
        std::string Before = _ReadStore(sStore);
        int r = SYS_REG_SetValue(hAt, sName.c_str(), Type, Data.data(), (uint32_t)Data.size());
        if (r != 0) {
          if (_ReadStore(sStore) != Before) {
            std::abort();  // a refused write changed the store
          }
          break;
        }
        uint8_t ab[16];
        uint32_t GotType = 99, n = sizeof(ab);
        if (SYS_REG_QueryValue(hAt, sName.c_str(), &GotType, ab, &n) != 0 || GotType != Type || n != Data.size() ||
            std::memcmp(ab, Data.data(), n) != 0) {
          std::abort();
        }
        break;
      }
      case 4:
        SYS_REG_DeleteValue(hAt, sName.c_str());
        break;
      default: {
        char ac[12];
        for (uint32_t k = 0; k < 8; k++) {
          int r = SYS_REG_EnumKey(hAt, k, ac, 1 + In.Byte() % sizeof(ac));
          if (r == 0 && std::memchr(ac, 0, sizeof(ac)) == nullptr) {
            std::abort();
          }
          if (r == (int)SYS_ERROR_NO_MORE_ITEMS) {
            break;
          }
        }
        break;
      }
    }
  }
  for (SYS_HKEY h : aKey) {
    SYS_REG_CloseKey(h);
  }
  return 0;
}
