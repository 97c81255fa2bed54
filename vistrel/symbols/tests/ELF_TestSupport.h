/*
 * Shared helpers of the symbol database's tests: the fixture paths, hooks
 * that capture the reports and diagnostic lines of one open, and the
 * database's tables written in the form readelf_tables.py gives readelf's.
 */
#ifndef ELF_TESTSUPPORT_H
#define ELF_TESTSUPPORT_H

#include "ELF.h"
#include "TESTSUPPORT.h"

#include <cstdio>
#include <string>
#include <vector>

inline std::string ElfFixture(const std::string& sName) {
  return std::string(ELF_FIXTURE_DIR) + "/" + sName + ".elf";
}

/* Captures what the hooks receive while it lives. */
class ElfCapture {
public:
  ElfCapture() {
    s_pCurrent = this;
    ELF_SetErrorHook(OnError);
    ELF_SetDiagnosticHook(OnLine);
  }
  ~ElfCapture() {
    ELF_SetErrorHook(nullptr);
    ELF_SetDiagnosticHook(nullptr);
    s_pCurrent = nullptr;
  }
  std::vector<int>         Codes;   // codes of the error reports, in order
  std::vector<std::string> Errors;  // "code kind message [args]"
  std::vector<std::string> Lines;   // diagnostic lines
  /* The value after "Prefix" of the first diagnostic line that holds it
   * (lines like "%8u Members" are matched on their trailing text). */
  std::string Value(const std::string& sKey) const {
    for (const std::string& s : Lines) {
      if (s.compare(0, sKey.size(), sKey) == 0) {
        return s.substr(sKey.size());
      }
      if (s.size() > sKey.size() && s.compare(s.size() - sKey.size(), sKey.size(), sKey) == 0) {
        size_t i = s.find_first_not_of(' ');
        return s.substr(i, s.size() - sKey.size() - i - 1);
      }
    }
    return "<none>";
  }
  long Count(const std::string& sKey) const { return std::stol(Value(sKey)); }
  static inline void (*s_pfDuring)(void) = nullptr;  // called once from inside a diagnostic line (then cleared)

private:
  static inline ElfCapture* s_pCurrent = nullptr;
  static void OnError(const ELF_ERROR_REPORT* r) {
    std::string s = std::to_string(r->Code) + " " + std::to_string(r->Kind) + " " + r->sMessage;
    for (int i = 0; i < r->NumArgs; i++) {
      s += std::string(" [") + r->asArg[i] + "]";
    }
    s_pCurrent->Codes.push_back(r->Code);
    s_pCurrent->Errors.push_back(s);
  }
  static void OnLine(const char* sLine) {
    s_pCurrent->Lines.push_back(sLine);
    if (s_pfDuring != nullptr) {
      void (*pf)(void) = s_pfDuring;
      s_pfDuring = nullptr;
      pf();
    }
  }
};

/* Sections and symbols of an open file in readelf_tables.py's form. */
inline std::string ElfDumpSections(const ELF_FILE* pFile) {
  std::string s;
  char        ac[512];
  for (uint32_t i = 0; i < ELF_GetNumSections(pFile); i++) {
    const ELF_SECTION* p = ELF_GetSection(pFile, i);
    std::snprintf(ac, sizeof(ac), "S %x %s %x %llx %llx\n", i, ELF_GetSectionName(pFile, i), p->sh_type,
                  (unsigned long long)p->sh_addr, (unsigned long long)p->sh_size);
    s += ac;
  }
  return s;
}

inline std::string ElfDumpSymbols(const ELF_FILE* pFile) {
  std::string s;
  char        ac[512];
  for (uint32_t i = 0; i < ELF_GetNumSymbols(pFile); i++) {
    const ELF_SYMBOL* p = ELF_GetSymbol(pFile, i);
    std::snprintf(ac, sizeof(ac), "Y %llx %llx %x %x %llx %s\n", (unsigned long long)p->st_value,
                  (unsigned long long)p->st_size, p->st_info & 0xF, p->st_info >> 4,
                  (unsigned long long)ELF_GetSymbolSectionIndex(pFile, i), ELF_GetName(ELF_GetSymbolHandle(pFile, i)));
    s += ac;
  }
  return s;
}

/* readelf's view through the script beside the tests. */
inline std::string ElfReadelf(const std::string& sWhat, const std::string& sPath) {
  std::string s;
  int Exit = TestRunCommand("python3 " ELF_TEST_DIR "/readelf_tables.py " + sWhat + " " + sPath, &s);
  EXPECT_EQ(0, Exit) << sWhat << " " << sPath;
  return s;
}

/* Empty when two texts are equal, else the first line where they differ
 * (a diff of tens of thousands of lines would take the test's time). */
inline std::string ElfFirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    i++;
  }
  if (i == a.size() && i == b.size()) {
    return "";
  }
  size_t Start = a.rfind('\n', i ? i - 1 : 0);
  Start = (Start == std::string::npos || i == 0) ? 0 : Start + 1;
  return "expected: " + a.substr(Start, a.find('\n', Start) - Start) +
         "\n  actual: " + b.substr(Start, b.find('\n', Start) - Start);
}

#endif
