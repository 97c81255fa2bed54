/* Registry reading with the finders' rules: what cannot be opened or read
 * counts as missing or empty, long texts are cut to their field. */
#include "internal/DLLUPD_Internal.h"

#include <cstring>

std::string DLLUPD__ReadText(SYS_HKEY hKey, const char* sName, size_t MaxChars) {
  if (hKey == nullptr) return std::string();
  uint32_t Type = 0, Size = 0;
  if (SYS_REG_QueryValue(hKey, sName, &Type, nullptr, &Size) != 0) return std::string();
  if (Type != SYS_REG_SZ && Type != SYS_REG_EXPAND_SZ) return std::string();
  // One spare zero byte keeps the text terminated even when the stored value has no NUL.
  std::vector<char> v((size_t)Size + 1, 0);
  uint32_t Got = Size;
  if (SYS_REG_QueryValue(hKey, sName, &Type, v.data(), &Got) != 0) return std::string();
  // Got may differ from the first size, so the index is held inside the buffer.
  v[Got < v.size() ? Got : v.size() - 1] = 0;
  // Stops at the first NUL, so the stored terminator is not counted as text.
  std::string s(v.data(), strnlen(v.data(), v.size()));
  if (s.size() > MaxChars) s.resize(MaxChars);
  return s;
}

uint32_t DLLUPD__ReadDword(SYS_HKEY hKey, const char* sName) {
  uint32_t Type = 0, Value = 0, Size = sizeof(Value);
  if (hKey == nullptr || SYS_REG_QueryValue(hKey, sName, &Type, &Value, &Size) != 0) return 0;
  // A wrong type or size reads as 0, which the registration takes for an older version and
  // overwrites.
  return (Type == SYS_REG_DWORD && Size == sizeof(Value)) ? Value : 0;
}

std::vector<std::string> DLLUPD__SubKeys(SYS_HKEY hRoot, const std::string& sPath, uint32_t View) {
  std::vector<std::string> v;
  SYS_HKEY hKey = SYS_REG_OpenKey(hRoot, sPath.c_str(), View);
  if (hKey == nullptr) return v;
  char ac[DLLUPD_TEXT_LEN];
  // The bound ends the loop even if the enumeration never reports its end.
  for (uint32_t i = 0; i < 100000; ++i) {
    int r = SYS_REG_EnumKey(hKey, i, ac, sizeof(ac));
    if (r == SYS_ERROR_MORE_DATA) continue;  /* a name longer than any field: skipped */
    if (r != 0) break;
    v.emplace_back(ac);
  }
  SYS_REG_CloseKey(hKey);
  return v;
}

std::string DLLUPD__Join(const std::string& a, const std::string& b) {
  // Both separators count, and an empty first part returns b alone instead of a path from the
  // root.
  if (a.empty() || a.back() == '/' || a.back() == '\\') return a + b;
  return a + "/" + b;
}

void DLLUPD__Set(char* sField, const std::string& s, size_t FieldSize) {
  // FieldSize must be at least 1, as 0 would wrap around. A 300-character text in a 256-byte field
  // keeps 255.
  size_t n = s.size() < FieldSize - 1 ? s.size() : FieldSize - 1;
  memcpy(sField, s.data(), n);
  sField[n] = 0;
}
