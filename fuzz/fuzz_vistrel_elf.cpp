/* libFuzzer target: Vistrel's symbol database opens arbitrary input as an
 * ELF file and parses its DWARF information; every list and name it
 * collected is then read back, every question of a handle is asked for
 * every global variable with its members and base classes, and the file
 * closed. */
#include "ELF.h"
#include "fuzz_scratch.h"

#include <stddef.h>
#include <stdint.h>

static void _Text(const char* sText) {
  volatile size_t n = 0;
  while (sText != nullptr && sText[n] != 0) {
    n++;
  }
}

static void _Report(const ELF_ERROR_REPORT* pReport) {
  _Text(pReport->sMessage);
  for (int i = 0; i < pReport->NumArgs; i++) {
    _Text(pReport->asArg[i]);
  }
}

/* Every question of a handle, then those of its members and base classes. */
static void _Ask(ELF_SYM_HANDLE h, int Depth) {
  ELF_ADDR_RANGE aRange[4];
  ELF_SYM_HANDLE hType = ELF_GetTypeHandle(h, 1);
  _Text(ELF_GetName(h));
  _Text(ELF_GetTypeName(h));
  _Text(ELF_GetSourceFile(h));
  ELF_GetTag(h);
  ELF_GetSize(h);
  ELF_GetAddrRanges(h, 4, aRange);
  ELF_LOCATION l = ELF_GetLocation(h, ~0ull);
  ELF_GetLocation(h, l.aPiece[0].Address);
  ELF_GetTypeHandle(h, 0);
  ELF_IsSigned(h);
  ELF_GetArrayShape(hType);
  ELF_GetMemberOffset(h);
  ELF_GetBitSize(h);
  ELF_GetBitOffset(h);
  ELF_IsStatic(h);
  ELF_GetVirtuality(h);
  if (Depth >= 3) {
    return;
  }
  for (uint32_t i = 0; i < ELF_GetNumMembers(hType) && i < 32; i++) {
    _Ask(ELF_GetMember(hType, i), Depth + 1);
  }
  for (uint32_t i = 0; i < ELF_GetNumBaseClasses(hType) && i < 8; i++) {
    _Ask(ELF_GetBaseClass(hType, i), Depth + 1);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  static const int _Hooks = (ELF_SetErrorHook(_Report), ELF_SetDiagnosticHook(_Text), 0);
  (void)_Hooks;
  std::string sPath = FUZZ_WriteScratch("input.elf", pData, Size);
  ELF_FILE*   pFile = ELF_Open(sPath.c_str(), 1);
  if (pFile == nullptr) {
    return 0;
  }
  for (uint32_t i = 0; i < ELF_GetNumSections(pFile); i++) {
    _Text(ELF_GetSectionName(pFile, i));
    ELF_GetSectionSize(pFile, i);
  }
  for (uint32_t i = 0; i < ELF_GetNumSymbols(pFile) && i < 256; i++) {
    _Text(ELF_GetDemangledName(ELF_GetSymbolHandle(pFile, i)));
  }
  ELF_FindSymbolByName("main");
  const int aSelector[] = {ELF_LIST_TYPES,     ELF_LIST_UNITS,        ELF_LIST_INLINED_FUNCS, ELF_LIST_NS_EXTENSIONS,
                           ELF_LIST_FUNCTIONS, ELF_LIST_GLOBAL_VARS, ELF_LIST_NAMESPACES};
  for (int Sel : aSelector) {
    for (uint64_t i = 0; i < ELF_GetListCount(pFile, Sel) && i < 256; i++) {
      ELF_SYM_HANDLE h = ELF_GetListEntry(pFile, Sel, i);
      _Text(ELF_GetName(h));
      for (uint32_t m = 0; m < ELF_GetNumDieMembers(h) && m < 16; m++) {
        _Text(ELF_GetName(ELF_GetDieMember(h, m)));
      }
      ELF_FindDefinition(pFile, ELF_GetDieOfHandle(h));
    }
  }
  for (uint64_t i = 0; i < ELF_GetNumGlobalVars(pFile) && i < 64; i++) {
    _Ask(ELF_GetGlobalVarHandle(pFile, i), 0);
  }
  ELF_Close(pFile);
  return 0;
}
