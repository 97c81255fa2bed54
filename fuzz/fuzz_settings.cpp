/* libFuzzer target: the settings store on an arbitrary settings file, then
 * a program of reads, finds and changes with section and key names and
 * values taken from the input. Checked: nothing reads or writes out of
 * bounds, and a change the store accepted reads back the same, also from the
 * file after the store is opened on it again. */
#include "SETTINGS.h"

#include "fuzz_scratch.h"
#include "fuzz_steps.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {

void _OnError(const char* sText) {
  volatile size_t n = std::strlen(sText);  // terminated, readable
  (void)n;
}

char _PlainChar(uint8_t b) {
  return "abcdefghijklmnopqrstuvwxyz0123456789_ "[b % 38];
}

/* A name or value: mostly plain, sometimes any bytes (no NUL). */
std::string _Text(FUZZ_STEPS* pIn, bool Plain) {
  return pIn->Text(11, 'z', Plain ? _PlainChar : nullptr);
}

/* Plain names and values are the ones the store's layout can carry. */
bool _IsPlain(const std::string& s) {
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return !s.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  // The file: the input up to the first 0xFF byte (all of it when there is none).
  size_t FileLen = 0;
  while (FileLen < Size && pData[FileLen] != 0xFF) {
    FileLen++;
  }
  std::string sPath = FUZZ_WriteScratch("Fuzz.ini", pData, FileLen);
  FUZZ_STEPS In{pData, Size, FileLen < Size ? FileLen + 1 : Size};
  SETTINGS_Init(sPath.c_str(), _OnError);
  std::map<std::pair<std::string, std::string>, std::string> Set;  // accepted plain changes, last one wins
  // A key with blanks or a section name with "]" in it can stand for a plain
  // one too (the layout allows no such names): the check is only made when
  // every accepted change had plain names.
  bool AllPlain = true;
  for (int Step = 0; Step < 32 && In.More(); Step++) {
    uint8_t Op = In.Byte();
    bool Plain = (Op & 0x80) == 0;
    std::string sSection = _Text(&In, Plain), sKey = _Text(&In, Plain);
    switch (Op % 7) {
      case 0: {
        int32_t v = 0;
        SETTINGS_GetInt(sSection.c_str(), sKey.c_str(), &v);
        break;
      }
      case 1: {
        char acBuf[24];
        uint32_t BufSize = 1 + In.Byte() % sizeof(acBuf);
        std::memset(acBuf, 'x', sizeof(acBuf));
        SETTINGS_GetString(sSection.c_str(), sKey.c_str(), acBuf, BufSize);
        if (std::memchr(acBuf, 0, BufSize) == nullptr) {
          std::abort();  // the buffer is always terminated within its size
        }
        break;
      }
      case 2: {
        uint32_t v = 0;
        SETTINGS_GetHex(sSection.c_str(), sKey.c_str(), &v, In.Byte() & 1);
        break;
      }
      case 3: {
        int32_t v = (int32_t)(In.Byte() * 0x01010101u);
        if (SETTINGS_SetInt(sSection.c_str(), sKey.c_str(), v) == 0) {
          AllPlain = AllPlain && _IsPlain(sSection) && _IsPlain(sKey);
          Set[{sSection, sKey}] = "i" + std::to_string(v);
        }
        break;
      }
      case 4: {
        std::string sValue = _Text(&In, Plain);
        if (SETTINGS_SetString(sSection.c_str(), sKey.c_str(), sValue.c_str()) == 0) {
          AllPlain = AllPlain && _IsPlain(sSection) && _IsPlain(sKey);
          Set[{sSection, sKey}] = "s" + sValue;
        }
        break;
      }
      case 5:
        SETTINGS_FindKey(sSection.c_str(), sKey.c_str());
        break;
      default:
        SETTINGS_FindSection(sSection.c_str());
        break;
    }
  }
  // What was accepted is what is read: from memory, then from the file.
  for (int Round = 0; Round < 2 && AllPlain; Round++) {
    for (const auto& e : Set) {
      const char* sSection = e.first.first.c_str();
      const char* sKey = e.first.second.c_str();
      if (e.second[0] == 'i') {
        int32_t v = 0;
        if (SETTINGS_GetInt(sSection, sKey, &v) != 0 || "i" + std::to_string(v) != e.second) {
          std::abort();
        }
      } else {
        char acBuf[64] = "";
        if (SETTINGS_GetString(sSection, sKey, acBuf, sizeof(acBuf)) != 0 || "s" + std::string(acBuf) != e.second) {
          std::abort();
        }
      }
    }
    SETTINGS_Exit();
    SETTINGS_Init(sPath.c_str(), _OnError);
  }
  SETTINGS_Exit();
  return 0;
}
