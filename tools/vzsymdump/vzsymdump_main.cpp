/* vzsymdump: what Vistrel's symbol database answers for the global
 * variables of an ELF file, one tab-separated line per variable and,
 * indented, per member, base class and array (see tools/README.md); with
 * --tree the symbol tree Vistrel builds from them. */
#include "ELF.h"
#include "vzsymdump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Opens one ELF file and prints its global variables, each followed by the layout of its type, or
// hands the open file to VZSYMDUMP_Tree. main prints the "var" line and starts _Layout, which
// calls itself for base classes and members and leaves arrays to _Array. Offsets are summed on the
// way down, so a nested member shows its distance from the start of the variable. Errors reported
// by the ELF library are counted in _NumErrors, which decides the exit status at the end.
#define MAX_NESTING 4
#define TAG_ARRAY   0x01
#define TAG_SUBPROG 0x2e

// One report is enough for exit status 1, even when the whole dump was printed.
int _NumErrors = 0;

void _OnError(const ELF_ERROR_REPORT* r) {
  std::fprintf(stderr, "vzsymdump: report %d: %s\n", r->Code, r->sMessage);
  _NumErrors++;
}

// Gives "kind:address" of the first piece only; a trailing "+" tells that more pieces follow, and
// "0:0" that there is no location.
std::string _Loc(const ELF_LOCATION& l) {
  char ac[64];
  if (l.NumPieces == 0) {
    return "0:0";
  }
  std::snprintf(ac, sizeof(ac), "%u:0x%" PRIx64, l.aPiece[0].Kind, l.aPiece[0].Address);
  return std::string(ac) + (l.NumPieces > 1 ? "+" : "");
}

const char* _Str(const char* s) {
  return s ? s : "";
}

// Dimensions are joined by commas, so a 2 by 3 array shows "2,3".
void _Array(ELF_SYM_HANDLE hType, const std::string& sPath, int Indent) {
  ELF_ARRAY_SHAPE s = ELF_GetArrayShape(hType);
  std::string     sDims;
  for (uint64_t i = 0; i < s.NumDimensions; i++) {
    sDims += (i ? "," : "") + std::to_string(s.aDimension[i]);
  }
  std::printf("%*sarray\t%s\t%" PRIu64 "\t%s\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\n", Indent, "", sPath.c_str(),
              s.NumDimensions, sDims.c_str(), s.NumElements, s.ElementSize, s.TotalSize);
}

/* Members and base classes of a type at an absolute offset, recursively. */
void _Layout(ELF_SYM_HANDLE hType, const std::string& sPath, uint64_t Base, int Nesting) {
  // main starts at nesting 1, so four levels are printed and deeper ones are cut without a mark.
  if (hType == 0 || Nesting > MAX_NESTING) {
    return;
  }
  int Indent = 2 * Nesting;
  // An array gets a single line; the members of its element type are not listed.
  if (ELF_GetTag(hType) == TAG_ARRAY) {
    _Array(hType, sPath, Indent);
    return;
  }
  for (uint32_t i = 0; i < ELF_GetNumBaseClasses(hType); i++) {
    ELF_SYM_HANDLE hBase = ELF_GetBaseClass(hType, i);
    ELF_LOCATION   l = ELF_GetLocation(hBase, ~0ull);
    // A base class whose location is not a plain member offset is shown at offset 0.
    uint64_t       Off = l.NumPieces && l.aPiece[0].Kind == ELF_LOC_MEMBER_OFFSET ? (uint64_t)l.aPiece[0].Offset : 0;
    ELF_SYM_HANDLE hBaseType = ELF_GetTypeHandle(hBase, 1);
    std::printf("%*sbase\t%s\t%s\t%" PRIu64 "\t%" PRIu64 "\n", Indent, "", sPath.c_str(), _Str(ELF_GetName(hBaseType)),
                Base + Off, ELF_GetSize(hBaseType));
    // The base's own offset is added before descending: a base at 8 with a member at 4 puts that
    // member at 12.
    _Layout(hBaseType, sPath, Base + Off, Nesting + 1);
  }
  for (uint32_t i = 0; i < ELF_GetNumMembers(hType); i++) {
    ELF_SYM_HANDLE h = ELF_GetMember(hType, i);
    std::string    sName = _Str(ELF_GetName(h));
    std::string    sMember = sName.empty() ? sPath : sPath + "." + sName;  // anonymous unions: their members are ours
    uint32_t       Tag = ELF_GetTag(h);
    uint64_t       Off = ELF_GetMemberOffset(h);
    std::string    sText = ELF_GetTypeName(h);
    ELF_SYM_HANDLE hMemberType = ELF_GetTypeHandle(h, 1);
    // Both offsets are printed, first the one from the start of the variable, then the one within
    // the enclosing type.
    std::printf("%*smember\t%s\t%u\t%d\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRId64 "\t%" PRIu64 "\t%s\t%d\n",
                Indent, "", sMember.c_str(), Tag, ELF_IsStatic(h), Base + Off, Off, ELF_GetBitSize(h),
                ELF_GetBitOffset(h), ELF_GetSize(h), sText.c_str(), ELF_IsSigned(h));
    // Member functions and static members take no room in the object, so they get their line but
    // no layout below it.
    if (Tag != TAG_SUBPROG && !ELF_IsStatic(h)) {
      _Layout(hMemberType, sMember, Base + Off, Nesting + 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // "--tree" counts as the option only with a file behind it; alone it is taken as the file name.
  const bool Tree = argc == 3 && std::strcmp(argv[1], "--tree") == 0;
  if (argc != 2 && !Tree) {
    std::fprintf(stderr,
                 "vzsymdump: test-support command of the Zelvo suite (not a deliverable).\n"
                 "Usage: vzsymdump [--tree] FILE.elf\n");
    return 2;
  }
  const char* sPath = argv[argc - 1];
  // Set before ELF_Open so that reports made while opening are printed and counted too.
  ELF_SetErrorHook(_OnError);
  ELF_FILE* pFile = ELF_Open(sPath, 1);
  if (pFile == nullptr) {
    std::fprintf(stderr, "vzsymdump: cannot open %s\n", sPath);
    return 1;
  }
  if (Tree) {
    int r = VZSYMDUMP_Tree(pFile);
    ELF_Close(pFile);
    // The tree can be built and still end in status 1 when the library reported an error.
    return r != 0 || _NumErrors ? 1 : 0;
  }
  for (uint64_t i = 0; i < ELF_GetNumGlobalVars(pFile); i++) {
    ELF_SYM_HANDLE h = ELF_GetGlobalVarHandle(pFile, i);
    std::string    sName = _Str(ELF_GetName(h));
    std::string    sText = ELF_GetTypeName(h);
    std::string    sSource = ELF_GetSourceFile(h);
    ELF_LOCATION   l = ELF_GetLocation(h, ~0ull);
    std::printf("var\t%s\t%u\t%s\t%" PRIu64 "\t%s\t%d\t%s\n", sName.c_str(), ELF_GetTag(h), _Loc(l).c_str(),
                ELF_GetSize(h), sText.c_str(), ELF_IsSigned(h), sSource.c_str());
    // Base 0 makes the offsets relative to the variable, whose address stands in its "var" line.
    _Layout(ELF_GetTypeHandle(h, 1), sName, 0, 1);
  }
  ELF_Close(pFile);
  return _NumErrors ? 1 : 0;
}
