/*
 * The DWARF parse at the end of a load: type units, then the units of
 * .debug_info (DWARF 5 type units among them walked as type units), source
 * lines, macros and call frames, each timed; then the diagnostic lines.
 * Failures of single units are reported and the parse goes on; only the
 * call frames decide the result.
 */
#include "ELF_Internal.h"

#include <cstdio>
#include <cstring>
#include <ctime>

// Called once for each unit, after its DIE has been cached. Anything but 0 is reported with the
// unit's header offset, and the caller goes on with that unit's lines.
int ELF_WalkUnit(ELF_FILE* pFile, ELF_DIE pUnitDie, int IsInfo, int TypeUnit);

namespace {

#define ELF_UT_type       2
#define ELF_UT_split_type 6
#define ELF_AT_name       0x03
#define ELF_AT_stmt_list  0x10
#define ELF_AT_language   0x13

// Computed in double because Ticks times 1000 could overflow a narrow clock_t. The figures are
// processor time, not elapsed time.
long _Ms(clock_t Ticks) {
  return (long)((double)Ticks * 1000.0 / CLOCKS_PER_SEC);
}

void _InitTables(ELF_DWARF_STATE& d) {
  ELF_ChunkArrayInit(&d.InfoUnits, 10000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.TypeUnits, 10000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.GlobalVars, 1000000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.Namespaces, 100000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.NsExtensions, 10000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.Types, 1000000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.Units, 1000000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.Functions, 1000000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.InlinedFuncs, 1000000, 8, 0, nullptr);
  ELF_ChunkArrayInit(&d.Macros, 1000000, 8, 0, nullptr);
  // Set last. _List and ELF_ReleaseDwarf leave the tables alone until it is set, so they can be
  // called for a file whose parse never began.
  d.TablesReady = 1;
}

// Makes two reports with the same offset: first the DIE with its section, then the kind of unit
// that was lost.
void _ReportUnit(int Code, uint64_t Offset, int IsInfo) {
  char acOff[32];
  std::snprintf(acOff, sizeof(acOff), "0x%llX", (unsigned long long)Offset);
  ELF_ReportErrorArgs(ELF_ERR_DIE, acOff, IsInfo ? "debug.info" : "debug.types");
  ELF_ReportErrorArgs(Code, acOff, nullptr);
}

/* The unit's language: 1 C, 2 C++, 0 unknown. */
int _Language(ELF_FILE* pFile, ELF_DIE pUnitDie) {
  uint64_t Lang;
  if (ELF_DW_Unsigned(pFile, pUnitDie, ELF_AT_language, &Lang)) {
    // Standard DW_LANG codes, the C dialects first and the C++ ones after. Any other language
    // answers 0 at once, without a look at the name.
    switch (Lang) {
      case 0x0001: case 0x0002: case 0x000c: case 0x001d:
        return 1;
      case 0x0004: case 0x0019: case 0x001a: case 0x0021:
        return 2;
      default:
        return 0;
    }
  }
  const char* sName = ELF_DW_Name(pFile, pUnitDie);
  // Used only when the language attribute cannot be read. The longer suffix must be tried first,
  // since \".c\" is also found in \"main.cpp\".
  if (sName != nullptr && std::strstr(sName, ".cpp") != nullptr) {
    return 2;
  }
  return sName != nullptr && std::strstr(sName, ".c") != nullptr ? 1 : 0;
}

/* Adds the rows of the unit's line program (DW_AT_stmt_list) to the line
 * count: the rows, 0 without a program, -1 when it cannot be read. */
int64_t _CountLines(ELF_FILE* pFile, ELF_DIE pUnitDie) {
  uint64_t Off = 0;
  int      Class = 0;
  if (!ELF_DW_AttrValue(pFile, pUnitDie, ELF_AT_stmt_list, &Off, &Class)) {
    return 0;
  }
  int iSec = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(6));
  // A missing section counts as no rows and not as an error, so files without line programs raise
  // no report for each unit.
  if (iSec < 0 || pFile->papSectionData[iSec] == nullptr || pFile->paSectionSize[iSec] == 0) {
    return 0;  // no line programs (or a section that did not inflate)
  }
  int64_t Rows = ELF_CountLineRows(pFile->papSectionData[iSec], pFile->paSectionSize[iSec], Off, pFile->BigEndian);
  // A failure leaves the total untouched and is passed on for the caller to report.
  if (Rows > 0) {
    pFile->Dwarf.NumLines += (uint64_t)Rows;
  }
  return Rows;
}

// Processor ticks for each phase. They start at 0, so the diagnostics can be printed even when a
// phase was skipped; the first three add up over the units, the last two are set once.
struct _TIMES {
  clock_t Types = 0, Info = 0, Lines = 0, Macros = 0, Frames = 0;
};

/* Walks every unit of one section. */
void _ParseUnits(ELF_FILE* pFile, int IsInfo, _TIMES* pT) {
  ELF_DWARF_STATE& d = pFile->Dwarf;
  ELF_DW_UNIT      Unit;
  for (;;) {
    // The reader keeps the position in the section, so each call moves on to the next header. 0 is
    // the end; a negative result also ends the loop, because the next header can no longer be
    // located.
    int r = ELF_DW_NextUnit(pFile, IsInfo, &Unit);
    if (r <= 0) {
      if (r < 0) {  // the unit headers cannot be followed past this point
        ELF_ReportErrorArgs(IsInfo ? ELF_ERR_COMPILATION_UNIT : ELF_ERR_TYPE_UNIT, nullptr, nullptr);
      }
      break;
    }
    // Every unit of .debug_types is a type unit; in .debug_info the unit type of the header tells.
    bool TypeUnit = !IsInfo || Unit.UnitType == ELF_UT_type || Unit.UnitType == ELF_UT_split_type;
    int  Code = TypeUnit ? ELF_ERR_TYPE_UNIT : ELF_ERR_COMPILATION_UNIT;
    // The highest version wins: a file with version 4 and 5 units shows 5.
    if (IsInfo && Unit.Version > d.MaxVersion) {
      d.MaxVersion = Unit.Version;
    }
    ELF_DIE pDie = nullptr;
    if (ELF_DW_UnitDie(pFile, IsInfo, &pDie) != 1) {
      // Only this unit is lost, as the next header can still be reached.
      _ReportUnit(Code, Unit.HeaderOffset, IsInfo);
      continue;
    }
    uint64_t Off = ELF_DW_Offset(pFile, pDie);
    // Offsets in both sections start from 0 and may coincide; the extra bit keeps their keys
    // apart.
    uint64_t Key = Off | (IsInfo ? ELF_KEY_INFO_BIT : 0);
    if (ELF_CacheDie(pFile, pDie) != 1) {
      // On success the cache holds the DIE until ELF_ReleaseDwarf; on failure it is still ours to
      // release.
      ELF_DW_Release(pDie);
      _ReportUnit(Code, Unit.HeaderOffset, IsInfo);
      continue;
    }
    // The bare offset is enough here because the table itself tells the section. Units takes the
    // key instead, since ELF_GetListEntry builds handles from it.
    ELF_ChunkArrayAppend(IsInfo ? &d.InfoUnits : &d.TypeUnits, &Off);
    if (IsInfo && !TypeUnit) {
      ELF_ChunkArrayAppend(&d.Units, &Key);
    }
    clock_t t0 = clock();
    if (ELF_WalkUnit(pFile, pDie, IsInfo, TypeUnit) != 0) {
      char acOff[32];
      std::snprintf(acOff, sizeof(acOff), "0x%llX", (unsigned long long)Unit.HeaderOffset);
      ELF_ReportErrorArgs(Code, acOff, nullptr);
    }
    // Ends the walk's time and starts that of the lines, so nothing is counted twice.
    clock_t t1 = clock();
    (TypeUnit && !IsInfo ? pT->Types : pT->Info) += t1 - t0;
    // Type units add nothing to the language or the line count.
    if (TypeUnit) {
      continue;
    }
    // One C++ unit makes the whole file C++; the C set at the start is never restored by a later
    // unit.
    if (_Language(pFile, pDie) == 2) {
      d.Language = 2;
    }
    if (_CountLines(pFile, pDie) < 0) {
      char acOff[32];
      std::snprintf(acOff, sizeof(acOff), "0x%llX", (unsigned long long)Unit.HeaderOffset);
      ELF_ReportErrorArgs(ELF_ERR_LINES, acOff, nullptr);
    }
    pT->Lines += clock() - t1;
  }
}

void _Diagnostics(ELF_FILE* pFile, const _TIMES& t) {
  const ELF_DWARF_STATE& d = pFile->Dwarf;
  ELF_Diagnostic("parsed debug types section in ms: %ld", _Ms(t.Types));
  ELF_Diagnostic("parsed debug info section in ms: %ld", _Ms(t.Info));
  ELF_Diagnostic("parsed source line info in ms: %ld", _Ms(t.Lines));
  ELF_Diagnostic("parsed macro info in ms: %ld", _Ms(t.Macros));
  ELF_Diagnostic("parsed call frame info in ms: %ld", _Ms(t.Frames));
  ELF_Diagnostic("File Size: %llu", (unsigned long long)pFile->FileSize);
  ELF_Diagnostic("debug_info size: %llu", (unsigned long long)d.InfoSize);
  ELF_Diagnostic("debug_types size: %llu", (unsigned long long)d.TypesSize);
  ELF_Diagnostic("DWARF Version: %d", (int)d.MaxVersion);
  // Byte 5 of the ELF identification is the data encoding. pHeader must already be set.
  uint8_t Enc = pFile->pHeader->e_ident[5];
  ELF_Diagnostic("Data Encoding: %s", Enc == 1 ? "Little Endian" : (Enc == 2 ? "Big Endian" : "Unknown data encoding"));
  ELF_Diagnostic("Source Language: %s", d.Language == 2 ? "C++" : "C");
  ELF_Diagnostic("%8u ELF symbols", pFile->NumSymbols);
  ELF_Diagnostic("%8u DWARF symbols", (unsigned)d.NumCachedDies);
  ELF_Diagnostic("%8lld Funcs", (long long)d.Functions.Count);
  ELF_Diagnostic("%8lld InlineFuncs", (long long)d.InlinedFuncs.Count);
  ELF_Diagnostic("%8lld Global variables", (long long)d.GlobalVars.Count);
  ELF_Diagnostic("%8lld Types", (long long)d.Types.Count);
  ELF_Diagnostic("%8u Members", (unsigned)d.NumMembers);
  ELF_Diagnostic("%8u Local variables", (unsigned)d.NumLocals);
  ELF_Diagnostic("%8lld Compilation units", (long long)d.Units.Count);
  ELF_Diagnostic("%8lld SrcLines", (long long)d.NumLines);
  ELF_Diagnostic("%8lld Namespaces", (long long)d.Namespaces.Count);
  ELF_Diagnostic("%8lld Namespace extensions", (long long)d.NsExtensions.Count);
  ELF_Diagnostic("%8lld Macros", (long long)d.Macros.Count);
  ELF_Diagnostic("%8u FDEs", (unsigned)d.NumFdes);
  ELF_Diagnostic("%8u CIEs", (unsigned)d.NumCies);
  // The sum of the five phases; work outside them, such as starting the reader, is not in it.
  ELF_Diagnostic("Total init time: %ld ms", _Ms(t.Types + t.Info + t.Lines + t.Macros + t.Frames));
}

}  // namespace

// Fails when the name index or the reader cannot be set up, or when call frames are present but
// unreadable. Whatever was built before a failure stays in place for ELF_ReleaseDwarf.
int ELF_ParseDebugInfo(ELF_FILE* pFile) {
  ELF_DWARF_STATE& d = pFile->Dwarf;
  d.Language = 1;
  d.FramePc = -1;
  // A negative index means the section is absent. Its size of 0 then skips the walk below and adds
  // nothing to the name capacity.
  d.InfoSize = pFile->iDebugInfo >= 0 ? pFile->paSectionSize[pFile->iDebugInfo] : 0;
  d.TypesSize = pFile->iDebugTypes >= 0 ? pFile->paSectionSize[pFile->iDebugTypes] : 0;
  _InitTables(d);
  // A tenth of the offset space, but no more than 99,991 buckets to begin
  // with: names repeat across units (the index of a 1000-unit file holds a
  // few thousand), and the map grows when it must.
  uint64_t NameCapacity = (d.InfoSize + d.TypesSize) / 10;
  // 500,000 bytes of debug data ask for 50,000 buckets; 2,000,000 would ask for 200,000 and get
  // 99,991.
  if (NameCapacity > 99991) {
    NameCapacity = 99991;
  }
  if (ELF_HashMapCreate(&d.NameIndex, NameCapacity, 1, 0) != 0) {
    ELF_ReportError(ELF_ERR_NO_MEMORY);
    return -1;
  }
  _TIMES t;
  int    r = ELF_DW_Init(pFile);
  if (r < 0) {
    ELF_ReportError(ELF_ERR_DWARF_INIT);
    return -1;
  }
  int Result = 0;
  // With r at 0 the file has nothing to parse: the result is success and the diagnostics show zero
  // times.
  if (r == 1) {
    // By the time .debug_info is walked, the units of .debug_types are already cached.
    if (d.TypesSize != 0) {
      _ParseUnits(pFile, 0, &t);
    }
    if (d.InfoSize != 0) {
      _ParseUnits(pFile, 1, &t);
    }
    clock_t t0 = clock();
    if (ELF_DW_ReadMacros(pFile) != 0) {
      ELF_ReportError(ELF_ERR_MACROS);
    }
    clock_t t1 = clock();
    t.Macros = t1 - t0;
    // A missing section is no failure. This comes last, so even a result of -1 leaves the symbols,
    // lines and macros parsed before it.
    if (ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(5)) >= 0 && ELF_DW_ReadFrames(pFile) != 0) {
      ELF_ReportError(ELF_ERR_FRAMES);
      Result = -1;
    }
    t.Frames = clock() - t1;
  }
  _Diagnostics(pFile, t);
  return Result;
}

// The order matters: the lists are reached only through the slots, so they go before the table,
// and the DIEs belong to the reader, so they are released before ELF_DW_Finish.
void ELF_ReleaseDwarf(ELF_FILE* pFile) {
  ELF_DWARF_STATE& d = pFile->Dwarf;
  for (uint64_t i = 0; i < d.Dies.Size; i++) {
    ELF_DIE_SLOT& s = d.Dies.paSlot[i];
    // The loop runs over the whole capacity, and key 0 marks an empty slot.
    if (s.Key == 0) {
      continue;
    }
    if (s.pDie != nullptr) {
      ELF_DW_Release(s.pDie);
    }
    if (s.pInfo != nullptr) {
      ELF_U64ListFree(&s.pInfo->Locals);
      ELF_U64ListFree(&s.pInfo->Members);
      ELF_U64ListFree(&s.pInfo->BaseClasses);
    }
  }
  ELF_DieTableFree(&d.Dies);
  // The remembered lookup refers to an info of the table just freed and must not outlive it.
  d.LastInfoKey = 0;
  d.pLastInfo = nullptr;
  ELF_HashMapDestroy(&d.NameIndex);
  ELF_DW_Finish(pFile);
  if (d.TablesReady) {
    ELF_CHUNK_ARRAY* apTable[] = {&d.InfoUnits, &d.TypeUnits, &d.GlobalVars,   &d.Namespaces, &d.NsExtensions, &d.Types,
                                  &d.Units,     &d.Functions, &d.InlinedFuncs, &d.Macros};
    for (ELF_CHUNK_ARRAY* p : apTable) {
      ELF_ChunkArrayDestroy(p);
    }
  }
  ELF_U64ListFree(&d.MacroUnitsSeen);
  // From here on _List gives null, and a second release skips the tables.
  d.TablesReady = 0;
}

namespace {

// Gives null for an invalid file, for tables not yet made and for an unknown selector; the two
// accessors below turn that into a count or handle of 0.
const ELF_CHUNK_ARRAY* _List(const ELF_FILE* pFile, int Selector) {
  if (!ELF_IsValid(pFile) || !pFile->Dwarf.TablesReady) {
    return nullptr;
  }
  const ELF_DWARF_STATE& d = pFile->Dwarf;
  switch (Selector) {
    case ELF_LIST_TYPES: return &d.Types;
    case ELF_LIST_UNITS: return &d.Units;
    case ELF_LIST_INLINED_FUNCS: return &d.InlinedFuncs;
    case ELF_LIST_NS_EXTENSIONS: return &d.NsExtensions;
    case ELF_LIST_FUNCTIONS: return &d.Functions;
    case ELF_LIST_GLOBAL_VARS: return &d.GlobalVars;
    case ELF_LIST_NAMESPACES: return &d.Namespaces;
    default: return nullptr;
  }
}

}  // namespace

uint64_t ELF_GetListCount(const ELF_FILE* pFile, int Selector) {
  const ELF_CHUNK_ARRAY* p = _List(pFile, Selector);
  return p ? p->Count : 0;
}

ELF_SYM_HANDLE ELF_GetListEntry(const ELF_FILE* pFile, int Selector, uint64_t i) {
  const ELF_CHUNK_ARRAY* p = _List(pFile, Selector);
  // An index past the end gives handle 0 instead of reading outside the table.
  return p && i < p->Count ? ELF_MakeDieHandle(pFile, ELF_ChunkArrayGetU64(p, i)) : 0;
}

uint64_t ELF_GetNumGlobalVars(const ELF_FILE* pFile) {
  return ELF_GetListCount(pFile, ELF_LIST_GLOBAL_VARS);
}

ELF_SYM_HANDLE ELF_GetGlobalVarHandle(const ELF_FILE* pFile, uint64_t i) {
  return ELF_GetListEntry(pFile, ELF_LIST_GLOBAL_VARS, i);
}
