/*
 * ELF: Vistrel's symbol database. Reads the target program's ELF file
 * (both classes, both byte orders) into memory, decodes its header,
 * section and symbol tables, and parses its DWARF information through
 * libdwarf, collecting the global variables, functions, types, members,
 * locals and base classes that the symbol tree is built from. Qt-free;
 * every call runs on the worker thread (no locks).
 *
 *   ELF_FILE* pFile = ELF_Open("app.elf", 1);      // null: see the error hook
 *   n = ELF_GetListCount(pFile, ELF_LIST_GLOBAL_VARS);  ...  ELF_Close(pFile);
 *
 * At most two files are open at a time; each has its own memory, released
 * whole by ELF_Close. Texts returned by the database live in static buffers
 * that the next call of the same function overwrites, or inside the file.
 */
#ifndef ELF_H
#define ELF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ELF_FILE ELF_FILE;     /* one open file (opaque) */
typedef uint64_t        ELF_SYM_HANDLE;  /* an ELF symbol or a collected DIE; 0 = none */
struct Dwarf_Die_s;                   /* a DIE of the DWARF reader */

/* Error codes, reported through the error hook (texts: ELF_GetErrorText). */
#define ELF_ERR_HANDLE            43
#define ELF_ERR_TYPE_UNIT         51
#define ELF_ERR_COMPILATION_UNIT  52
#define ELF_ERR_LINES             55
#define ELF_ERR_MACROS            56
#define ELF_ERR_FRAMES            57
#define ELF_ERR_DIE               62
#define ELF_ERR_MAGIC             63
#define ELF_ERR_NOT_EXECUTABLE    64
#define ELF_ERR_CLASS_NONE        65
#define ELF_ERR_DATA_NONE         66
#define ELF_ERR_HEADER_VERSION    67
#define ELF_ERR_FILE_VERSION      68
#define ELF_ERR_TOO_MANY_FILES    69
#define ELF_ERR_OPEN              70
#define ELF_ERR_FILE_SIZE         71
#define ELF_ERR_NO_MEMORY         72
#define ELF_ERR_READ              73
#define ELF_ERR_DWARF_INIT        74

#define ELF_REPORT_PLAIN  68  /* kind of a report without argument texts (also the reader's own errors) */
#define ELF_REPORT_ARGS   66  /* kind of a report with argument texts */

/* One report of the error hook. */
typedef struct ELF_ERROR_REPORT {
  int32_t     Code;        /* error code above, or the DWARF reader's own error number */
  int32_t     Kind;        /* ELF_REPORT_PLAIN or ELF_REPORT_ARGS */
  int32_t     NumArgs;     /* argument texts in asArg */
  const char* asArg[4];    /* a DIE offset as "0x%llX", a section name, a function name */
  const char* sMessage;    /* ELF_GetErrorText(Code), or the reader's message */
} ELF_ERROR_REPORT;

typedef void ELF_ERROR_HOOK(const ELF_ERROR_REPORT* pReport);
typedef void ELF_DIAGNOSTIC_HOOK(const char* sLine);

/* Hooks (null: reports and diagnostic lines are discarded, as Vistrel
 * does). */
void ELF_SetErrorHook(ELF_ERROR_HOOK* pfHook);
void ELF_SetDiagnosticHook(ELF_DIAGNOSTIC_HOOK* pfHook);

/* The message of an error code, "" for codes outside the table. */
const char* ELF_GetErrorText(int Code);

/* Loads a file (and, when ParseDebugInfo is set, parses its DWARF
 * information; a failed parse does not fail the load). The file, or null
 * after a report; null without a report while another open or close runs. */
ELF_FILE* ELF_Open(const char* sPath, int ParseDebugInfo);
/* Releases everything the open took. Unregistered files: nothing happens. */
void      ELF_Close(ELF_FILE* pFile);

/* Decoded records: every file in the ELF64 layout, host byte order, the
 * fields as the file holds them. */
typedef struct ELF_HEADER {
  uint8_t  e_ident[16];
  uint16_t e_type, e_machine;
  uint32_t e_version;
  uint64_t e_entry, e_phoff, e_shoff;
  uint32_t e_flags;
  uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx;
} ELF_HEADER;

typedef struct ELF_SECTION {
  uint32_t sh_name, sh_type;
  uint64_t sh_flags, sh_addr, sh_offset, sh_size;
  uint32_t sh_link, sh_info;
  uint64_t sh_addralign, sh_entsize;
} ELF_SECTION;

typedef struct ELF_SYMBOL {
  uint32_t st_name;
  uint8_t  st_info, st_other;
  uint16_t st_shndx;
  uint64_t st_value, st_size;
} ELF_SYMBOL;

/* File-level questions; 0 (or null, or the stated value) for a file that is
 * not open. */
int                ELF_GetDataEncoding(const ELF_FILE* pFile);  /* 0 little, 1 big endian, 2 other */
int                ELF_GetClass(const ELF_FILE* pFile);         /* EI_CLASS: 1 ELF32, 2 ELF64 */
const ELF_HEADER*  ELF_GetHeader(const ELF_FILE* pFile);
uint32_t           ELF_GetNumSections(const ELF_FILE* pFile);   /* also from section header 0 */
const ELF_SECTION* ELF_GetSection(const ELF_FILE* pFile, uint32_t i);
uint64_t           ELF_GetSectionAddr(const ELF_FILE* pFile, uint32_t i);  /* -1 for a bad index */
uint64_t           ELF_GetSectionSize(const ELF_FILE* pFile, uint32_t i);  /* clamped: addr + size never wraps */
const char*        ELF_GetSectionName(const ELF_FILE* pFile, uint32_t i);  /* "" when it has none */
const uint8_t*     ELF_GetSectionData(const ELF_FILE* pFile, uint32_t i);  /* null for NOBITS */
/* On the file opened last: the first section of that name, -1 when none. */
int                ELF_FindSection(const char* sName);
/* Section names known to the database by number (0 ".debug_info" ..
 * 22 ".debug_str_offsets"), "" for other numbers. */
const char*        ELF_GetKnownSectionName(int Number);

/* Symbols of .symtab and .dynsym, in section order. */
uint32_t          ELF_GetNumSymbols(const ELF_FILE* pFile);
const ELF_SYMBOL* ELF_GetSymbol(const ELF_FILE* pFile, uint32_t i);  /* the record as read */
/* Section index of symbol i, with the extended index of .symtab_shndx;
 * -1 when it cannot be told. */
int64_t           ELF_GetSymbolSectionIndex(const ELF_FILE* pFile, uint32_t i);
ELF_SYM_HANDLE    ELF_GetSymbolHandle(const ELF_FILE* pFile, uint32_t i);  /* 0 at or above the count */
/* On the file opened last: the index of the first symbol whose demangled
 * name equals the text exactly, -1 when none. */
int64_t           ELF_FindSymbolByName(const char* sName);

/* Questions about a handle. Symbols answer from the symbol table (their size
 * after the repair of missing sizes); DIEs from DWARF. */
const char* ELF_GetName(ELF_SYM_HANDLE h);        /* null when it has none */
/* The demangled name (a static 2048-byte buffer), the name itself when it
 * does not demangle, null without a name. */
const char* ELF_GetDemangledName(ELF_SYM_HANDLE h);
uint64_t    ELF_GetSymbolAddr(ELF_SYM_HANDLE h);  /* symbols only; -1 otherwise */
uint64_t    ELF_GetSymbolSize(ELF_SYM_HANDLE h);  /* symbols only; 0 otherwise */
int         ELF_GetSymbolType(ELF_SYM_HANDLE h);  /* st_info & 0xF; -1 for other handles */

/* Lists of collected DIEs, chosen by a DWARF tag number. */
#define ELF_LIST_TYPES          16
#define ELF_LIST_UNITS          17
#define ELF_LIST_INLINED_FUNCS  29
#define ELF_LIST_NS_EXTENSIONS  30
#define ELF_LIST_FUNCTIONS      46
#define ELF_LIST_GLOBAL_VARS    52
#define ELF_LIST_NAMESPACES     57
uint64_t       ELF_GetListCount(const ELF_FILE* pFile, int Selector);
/* The DIE handle of entry i, 0 outside the list or for another selector. */
ELF_SYM_HANDLE ELF_GetListEntry(const ELF_FILE* pFile, int Selector, uint64_t i);
uint64_t       ELF_GetNumGlobalVars(const ELF_FILE* pFile);
ELF_SYM_HANDLE ELF_GetGlobalVarHandle(const ELF_FILE* pFile, uint64_t i);

/* DIEs (owned by the file: the caller never releases one). */
struct Dwarf_Die_s* ELF_GetDieOfHandle(ELF_SYM_HANDLE h);
/* The DIE at a section offset of .debug_info (IsInfo 1) or .debug_types;
 * null when none starts there. */
struct Dwarf_Die_s* ELF_GetDieByOffset(ELF_FILE* pFile, uint64_t Offset, int IsInfo);
/* Name-index lookups: the definition (or declaration) of a named DIE. */
struct Dwarf_Die_s* ELF_FindDefinition(ELF_FILE* pFile, struct Dwarf_Die_s* pDie);
struct Dwarf_Die_s* ELF_FindDeclaration(ELF_FILE* pFile, struct Dwarf_Die_s* pDie);
/* The DIE handle of a DIE of the file; 0 for null. */
ELF_SYM_HANDLE      ELF_GetDieHandle(const ELF_FILE* pFile, struct Dwarf_Die_s* pDie);
/* Members (definitions where known) of a composite type, collected locals
 * of a function, and base classes (inheritance DIEs) of a class. */
uint32_t       ELF_GetNumDieMembers(ELF_SYM_HANDLE h);
ELF_SYM_HANDLE ELF_GetDieMember(ELF_SYM_HANDLE h, uint32_t i);
uint32_t       ELF_GetNumDieLocals(ELF_SYM_HANDLE h);
uint32_t       ELF_GetNumDieBaseClasses(ELF_SYM_HANDLE h);

/* Evaluated locations (at most two pieces) and array shapes. */
#define ELF_LOC_CONSTANT      1   /* constant value: Constant, Size */
#define ELF_LOC_ADDRESS       2   /* in memory at Address */
#define ELF_LOC_REGISTER      4   /* in Register */
#define ELF_LOC_REG_OFFSET    5   /* Register plus Offset (a frame base or a CFA) */
#define ELF_LOC_AT_REG_OFFSET 6   /* in memory at Nested {kind 5, Register, Offset} */
#define ELF_LOC_CFA_OFFSET    9   /* the CFA value at Offset */
#define ELF_LOC_FRAME_OFFSET  11  /* in memory at frame base plus Offset */
#define ELF_LOC_MEMBER_OFFSET 14  /* at Offset from the enclosing object */
#define ELF_LOC_ENTRY_VALUE   15  /* entry value: Nested = first piece of the entry expression */
#define ELF_LOC_STACK_VALUE   16  /* computed value: Nested = the element that was computed */

typedef struct ELF_LOC_BASE {
  uint32_t Kind;
  uint64_t Address;
  uint32_t Register;
  int64_t  Offset;
} ELF_LOC_BASE;

typedef struct ELF_LOC_PIECE {
  uint32_t     Kind;
  uint64_t     Address;
  uint64_t     Size;      /* DW_OP_piece operand, or the length of an implicit value */
  uint32_t     Register;  /* DWARF register number */
  int64_t      Offset;
  uint64_t     Constant;  /* up to 8 bytes of an implicit value, in target byte order */
  ELF_LOC_BASE Nested;
} ELF_LOC_PIECE;

typedef struct ELF_LOCATION {
  uint32_t      NumPieces;  /* 0: no location */
  ELF_LOC_PIECE aPiece[2];
} ELF_LOCATION;

#define ELF_MAX_DIMENSIONS 10
typedef struct ELF_ARRAY_SHAPE {
  uint64_t TotalSize;
  uint64_t ElementSize;
  uint64_t NumElements;  /* product of the dimensions */
  uint64_t NumDimensions;
  uint64_t aDimension[ELF_MAX_DIMENSIONS];
} ELF_ARRAY_SHAPE;

typedef struct ELF_ADDR_RANGE {
  uint64_t Start;
  uint64_t End;  /* exclusive */
} ELF_ADDR_RANGE;

/* Error codes of the handle, type and location questions. */
#define ELF_ERR_RELATIVE_DEPTH   44  /* a relative search ran too deep or in a cycle */
#define ELF_ERR_IMPLICIT_LENGTH  46  /* an implicit value longer than 8 bytes (8 are kept) */
#define ELF_ERR_ENTRY_VALUE      47  /* an entry-value block that cannot be evaluated */
#define ELF_ERR_THIRD_PIECE      48
#define ELF_ERR_BIT_PIECE        49
#define ELF_ERR_UNKNOWN_OP       50
#define ELF_ERR_CFA_EXPRESSION   59
#define ELF_ERR_CFA_VAL_EXPR     60
#define ELF_ERR_CFA_RULE         61

/* Questions about a handle (DIE handles answer from DWARF, symbol handles
 * from the symbol table). Invalid handles answer 0xFFFF, 0, "" or null, an
 * empty location or an all-zero shape, without a report. Texts live in
 * static buffers that the next call of the same function overwrites, type
 * texts inside the file. */
uint32_t       ELF_GetTag(ELF_SYM_HANDLE h);
uint64_t       ELF_GetSize(ELF_SYM_HANDLE h);
uint32_t       ELF_GetAddrRanges(ELF_SYM_HANDLE h, uint32_t Max, ELF_ADDR_RANGE* paRange);
/* Pc ~0 (or 0): any program counter. */
ELF_LOCATION   ELF_GetLocation(ELF_SYM_HANDLE h, uint64_t Pc);
ELF_SYM_HANDLE ELF_GetTypeHandle(ELF_SYM_HANDLE h, int Resolve);
const char*    ELF_GetTypeName(ELF_SYM_HANDLE h);
int            ELF_IsSigned(ELF_SYM_HANDLE h);
uint32_t       ELF_GetNumMembers(ELF_SYM_HANDLE h);
ELF_SYM_HANDLE ELF_GetMember(ELF_SYM_HANDLE h, uint32_t i);
uint32_t       ELF_GetNumBaseClasses(ELF_SYM_HANDLE h);
ELF_SYM_HANDLE ELF_GetBaseClass(ELF_SYM_HANDLE h, uint32_t i);
ELF_ARRAY_SHAPE ELF_GetArrayShape(ELF_SYM_HANDLE h);
uint64_t       ELF_GetMemberOffset(ELF_SYM_HANDLE h);
uint64_t       ELF_GetBitSize(ELF_SYM_HANDLE h);
int64_t        ELF_GetBitOffset(ELF_SYM_HANDLE h);  /* bits from the least significant bit of the storage unit */
const char*    ELF_GetSourceFile(ELF_SYM_HANDLE h); /* "" when there is none */
int            ELF_IsStatic(ELF_SYM_HANDLE h);
int            ELF_GetVirtuality(ELF_SYM_HANDLE h); /* 1 virtual, 2 pure virtual, else 0 */
/* The call-frame rule at a program counter as one piece (the last one is
 * cached); empty for pc ~0, a file that is not open, or no rule. */
ELF_LOCATION   ELF_GetFrameCfa(ELF_FILE* pFile, uint64_t Pc);

#ifdef __cplusplus
}
#endif

#endif
