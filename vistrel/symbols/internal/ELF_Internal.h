/*
 * Inside the symbol database: the file record, the module state, the error
 * report, the DIE records and the adapter over the DWARF reader. Every call
 * of the DWARF library lives in ELF_DwarfAdapter.cpp; the rest of the
 * module sees DIEs as opaque pointers.
 */
#ifndef ELF_INTERNAL_H
#define ELF_INTERNAL_H

#include "ELF.h"
#include "ELF_CONTAINERS_Internal.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

typedef struct Dwarf_Die_s* ELF_DIE;  /* a DIE of the reader (opaque here) */

#define ELF_NUM_SLOTS      2
#define ELF_TEXT_BUF_SIZE  2048
#define ELF_NO_ADDR        (~0ull)
#define ELF_KEY_INFO_BIT   (1ull << 48)  /* DIE key: set for .debug_info */
#define ELF_KEY_OFFSET(k)  ((k) & 0xFFFFFFFFFFFFull)

/* Record of a DIE, created zero-filled on first use. */
typedef struct ELF_DIE_INFO {
  int32_t      Parent;         /* section offset of the parent, 0 for none */
  int32_t      Declaration;    /* offset of the declaration this DIE completes (its DW_AT_specification), 0 for none */
  int32_t      Definition;     /* offset of the DIE whose DW_AT_specification names this one */
  uint16_t     Tag;            /* 0 until set */
  uint8_t      Processed;      /* the collectors have seen it */
  uint8_t      DefinitionSought;   /* CheckedDefinition holds the answer of ELF_CheckedDefinition */
  uint8_t      DeclarationSought;  /* CheckedDeclaration holds the answer of ELF_GetSpecification */
  uint8_t      NameKnown;          /* sName holds the DW_AT_name of the DIE */
  uint8_t      AttrsKnown;         /* aAttrMask holds the DIE's own attributes below 0x80 */
  uint64_t     CheckedDefinition;  /* key of that definition, 0 for none */
  uint64_t     CheckedDeclaration;
  const char*  sName;              /* null: none */
  uint64_t     aAttrMask[2];
  const char*  sTypeName;      /* built type text (later), null */
  ELF_U64_LIST Locals;         /* keys of locals and parameters of a function */
  ELF_U64_LIST Members;        /* keys of members of a composite type or enumeration */
  ELF_U64_LIST BaseClasses;    /* keys of inheritance DIEs */
} ELF_DIE_INFO;

/* One entry of the sparse per-offset table: the cached DIE and the record
 * of one DIE key. */
typedef struct ELF_DIE_SLOT {
  uint64_t      Key;  /* 0: empty */
  ELF_DIE       pDie;
  ELF_DIE_INFO* pInfo;
} ELF_DIE_SLOT;

typedef struct ELF_DIE_TABLE {
  ELF_DIE_SLOT* paSlot;  /* open addressing, linear probe, power-of-two size */
  uint64_t      Size;
  uint64_t      Used;
} ELF_DIE_TABLE;

typedef struct ELF_DWARF_STATE {
  void*           pDbg;            /* reader handle, null when the parse did not start */
  void*           pAccess;         /* object-access interface record (outlives the handle) */
  int             Language;        /* 1 C, 2 C++ */
  uint16_t        MaxVersion;      /* highest unit version of .debug_info */
  uint64_t        InfoSize;
  uint64_t        TypesSize;
  uint64_t        NumCachedDies;
  uint64_t        NumMembers;
  uint64_t        NumLocals;
  uint64_t        NumLines;        /* rows of the line programs of the compilation units */
  uint64_t        NumFdes;
  uint64_t        NumCies;
  void*           pCieList;
  void*           pFdeList;
  ELF_DIE_TABLE   Dies;
  ELF_HASH_MAP    NameIndex;
  ELF_CHUNK_ARRAY InfoUnits;       /* unit DIE offsets of .debug_info */
  ELF_CHUNK_ARRAY TypeUnits;       /* unit DIE offsets of .debug_types */
  ELF_CHUNK_ARRAY GlobalVars;
  ELF_CHUNK_ARRAY Namespaces;
  ELF_CHUNK_ARRAY NsExtensions;
  ELF_CHUNK_ARRAY Types;
  ELF_CHUNK_ARRAY Units;           /* unit DIE keys of compilation units */
  ELF_CHUNK_ARRAY Functions;
  ELF_CHUNK_ARRAY InlinedFuncs;
  ELF_CHUNK_ARRAY Macros;          /* macro entries (section offsets) */
  ELF_U64_LIST    MacroUnitsSeen;  /* .debug_macro unit offsets walked */
  int             TablesReady;     /* the tables above are initialised */
  uint64_t        NextUnitOffset[2];  /* header offset of the next unit: [0] .debug_types, [1] .debug_info */
  int64_t         FramePc;         /* call-frame cache: program counter of the last lookup */
  int             FrameCached;     /* FramePc and FrameRule hold a lookup */
  uint64_t        VisitedEnd[2];   /* the walk: 1 + highest DIE offset visited, [0] .debug_types, [1] .debug_info */
  void*           pAbbrevAttrs;    /* the adapter's attributes per abbreviation */
  int             iAbbrevSection;  /* .debug_abbrev, -1 none */
  uint64_t        LastAbbrevOff;   /* the abbreviation asked about last ... */
  const void*     pLastAbbrev;     /* ... and its entry in pAbbrevAttrs, null none */
  uint64_t        LastInfoKey;     /* the record ELF_GetDieInfo answered last */
  ELF_DIE_INFO*   pLastInfo;
  ELF_LOCATION    FrameRule;
} ELF_DWARF_STATE;

struct ELF_FILE {
  uint8_t         Ready;
  int             Slot;
  ELF_ARENA*      pArena;
  uint32_t        NumSymbols;
  int32_t         iStrTab, iSymTab, iSymTabShndx, iDebugInfo, iDebugTypes;
  uint64_t        FileSize;
  uint8_t*        pImage;
  ELF_HEADER*     pHeader;
  int             BigEndian;
  int             Is64;
  uint32_t        NumSections;
  uint32_t        iShStrTab;
  ELF_SECTION*    paSection;
  const char**    pasSectionName;  /* per section, never null */
  uint8_t**       papSectionData;  /* per section: data in the image or inflated, null for none */
  uint64_t*       paSectionSize;   /* per section: size as the reader sees it (inflated size) */
  ELF_SYMBOL*     paSymbol;        /* in section order */
  const char**    pasSymbolName;   /* per symbol, never null */
  uint64_t*       paSymbolSize;    /* per symbol: size after the repair */
  int64_t*        paSymbolSection; /* per symbol: section index (extended), -1 unknown */
  ELF_SYMBOL**    papSymbolByAddr; /* sorted by address */
  ELF_DWARF_STATE Dwarf;
};

/* Module state */
typedef struct ELF_MODULE {
  ELF_FILE*            apSlot[ELF_NUM_SLOTS];
  uint8_t              Loading;
  uint8_t              Closing;
  ELF_FILE*            pCurrent;
  char                 acText[ELF_TEXT_BUF_SIZE];
  ELF_ERROR_HOOK*      pfErrorHook;
  ELF_DIAGNOSTIC_HOOK* pfDiagnosticHook;
} ELF_MODULE;
extern ELF_MODULE ELF_Module;

/* Reports */
void ELF_ReportError(int Code);
void ELF_ReportErrorArgs(int Code, const char* sArg0, const char* sArg1);
void ELF_ReportReaderError(int Number, const char* sMessage);
/* Formats a line into the shared text buffer and hands it to the diagnostic hook. */
void ELF_Diagnostic(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));

/* Validity: the file occupies a slot and neither flag is set. */
int  ELF_IsValid(const ELF_FILE* pFile);
/* A file of a slot, or null. */
ELF_FILE* ELF_FileOfSlot(int Slot);

/* Loading steps (ELF_Tables.cpp, ELF_SymbolSize.cpp) */
int  ELF_DecodeHeader(ELF_FILE* pFile);     /* 0, or an error code */
int  ELF_DecodeSections(ELF_FILE* pFile);   /* 0, or an error code */
int  ELF_DecodeSymbols(ELF_FILE* pFile);    /* 0, or an error code */
void ELF_RepairSymbolSizes(ELF_FILE* pFile);
/* Inflates SHF_COMPRESSED sections into the arena (ELF_Inflate.cpp); a
 * section that does not inflate is made absent with a diagnostic line. */
void ELF_InflateSections(ELF_FILE* pFile);
/* Makes .debug_rnglists and .debug_loclists absent when their unit headers
 * do not hold together (ELF_ListSections.cpp), with a diagnostic line. */
void ELF_CheckListSections(ELF_FILE* pFile);
int  ELF_FindSectionIndex(const ELF_FILE* pFile, const char* sName);

/* Rows of the line program at Off of a .debug_line section of Size bytes
 * (ELF_LineRows.cpp): the count, or -1 when the program does not fit. */
int64_t ELF_CountLineRows(const uint8_t* p, uint64_t Size, uint64_t Off, int BigEndian);
/* An unsigned LEB128 number at *pPos of p, below End (a signed one is
 * skipped the same way): false when it runs past End. */
bool    ELF_ReadUleb(const uint8_t* p, uint64_t End, uint64_t* pPos, uint64_t* pValue);

/* Handles */
ELF_SYM_HANDLE ELF_MakeDieHandle(const ELF_FILE* pFile, uint64_t Key);
ELF_FILE*      ELF_FileOfHandle(ELF_SYM_HANDLE h);  /* null for invalid handles */
int            ELF_IsSymbolHandle(ELF_SYM_HANDLE h);

/* DWARF parse (ELF_Parse*.cpp) */
int           ELF_ParseDebugInfo(ELF_FILE* pFile);  /* 0, or -1 */
void          ELF_ReleaseDwarf(ELF_FILE* pFile);
uint64_t      ELF_NameKey(const char* sName, uint64_t Tag, int IsDeclaration);
int           ELF_CacheDie(ELF_FILE* pFile, ELF_DIE pDie);  /* 1 stored now, 0 taken or outside */
/* The same for a DIE whose key and tag the caller has read already. */
int           ELF_CacheDieAs(ELF_FILE* pFile, ELF_DIE pDie, uint64_t Key, uint16_t Tag);
ELF_DIE       ELF_GetCachedDie(const ELF_FILE* pFile, uint64_t Key);
ELF_DIE_INFO* ELF_GetDieInfo(ELF_FILE* pFile, uint64_t Key);  /* null outside the offset space or no memory */
ELF_DIE_SLOT* ELF_DieTableFind(const ELF_DIE_TABLE* pT, uint64_t Key);
ELF_DIE_SLOT* ELF_DieTableGet(ELF_DIE_TABLE* pT, uint64_t Key);  /* found or made; null no memory */
void          ELF_DieTableFree(ELF_DIE_TABLE* pT);
uint64_t      ELF_KeyOfDie(ELF_FILE* pFile, ELF_DIE pDie);  /* 0 on failure */
/* Name of a DIE: its own, else that of its abstract origin, its
 * declaration or its definition (at most 4 levels), copied into the name
 * buffer; null without one. */
const char*   ELF_GetDieName(ELF_FILE* pFile, ELF_DIE pDie);

/* DIE-level questions (ELF_Relatives.cpp); every one answers nothing for a
 * null DIE. */
ELF_DIE_INFO* ELF_InfoOfDie(ELF_FILE* pFile, ELF_DIE pDie);  /* the record of a cached DIE, or null */
/* DW_AT_name of the DIE itself (kept in the record of a cached DIE), null. */
const char*   ELF_DieOwnName(ELF_FILE* pFile, ELF_DIE pDie);
/* Whether the DIE itself has the attribute (a kept DIE answers from its record). */
int           ELF_DieHasAttr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr);
/* The DIE that holds an attribute for pDie: itself, or the namespace
 * extension, declaration, abstract origin (5 levels) or definition it
 * inherits the attribute from. */
ELF_DIE  ELF_GetAttr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr);
uint64_t ELF_GetAttrValue(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, int* pFound, int* pClass);
ELF_DIE  ELF_GetAttrDie(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr);
ELF_DIE  ELF_GetParentDie(ELF_FILE* pFile, ELF_DIE pDie);
ELF_DIE  ELF_GetSpecification(ELF_FILE* pFile, ELF_DIE pDie);
ELF_DIE  ELF_GetDefinition(ELF_FILE* pFile, ELF_DIE pDie);
/* The name index's definition when its name and tag equal the DIE's, else
 * the first collected type of that name and tag that is no declaration. */
ELF_DIE  ELF_CheckedDefinition(ELF_FILE* pFile, ELF_DIE pDie);
ELF_DIE  ELF_GetUnitDie(ELF_FILE* pFile, ELF_DIE pDie);
/* Searches pDie and its parent, declaration and abstract-origin links
 * for a DIE with one of the tags; a cycle or depth 1000 reports 44. */
ELF_DIE  ELF_FindRelative(ELF_FILE* pFile, ELF_DIE pDie, const uint16_t* paTag, int NumTags);
int      ELF_IsClassMember(ELF_FILE* pFile, ELF_DIE pDie);
/* Types (ELF_Types.cpp) */
ELF_DIE  ELF_ResolveType(ELF_FILE* pFile, ELF_DIE pDie, int Resolve);
uint64_t ELF_GetByteSize(ELF_FILE* pFile, ELF_DIE pDie);
uint64_t ELF_GetDieSize(ELF_FILE* pFile, ELF_DIE pDie);
uint64_t ELF_GetDieSizeOfChain(ELF_FILE* pFile, ELF_DIE pDie);  /* ELF_GetSize of a DIE */
ELF_ARRAY_SHAPE ELF_GetDieArrayShape(ELF_FILE* pFile, ELF_DIE pDie);
uint32_t ELF_SubrangeCount(ELF_FILE* pFile, ELF_DIE pDie);
int      ELF_IsDieStatic(ELF_FILE* pFile, ELF_DIE pDie);
int      ELF_GetDieVirtuality(ELF_FILE* pFile, ELF_DIE pDie);
int      ELF_IsDieSigned(ELF_FILE* pFile, ELF_DIE pDie);
/* Calls pf for each child of a DIE until it answers false; children the
 * file does not keep are released after the call. */
void     ELF_ForEachChild(ELF_FILE* pFile, ELF_DIE pDie, bool (*pf)(ELF_DIE, void*), void* pUser);
/* The type text of a DIE (ELF_TypeName.cpp), cut to fit Size. */
void     ELF_BuildTypeName(ELF_FILE* pFile, ELF_DIE pDie, char* acText, size_t Size);
/* Locations (ELF_Location.cpp) */
ELF_LOCATION ELF_GetDieLocation(ELF_FILE* pFile, ELF_DIE pDie, uint64_t Pc);
int          ELF_HasStaticLocation(ELF_FILE* pFile, ELF_DIE pDie);
uint32_t     ELF_GetDieAddrRanges(ELF_FILE* pFile, ELF_DIE pDie, uint32_t Max, ELF_ADDR_RANGE* paRange);

/*********************************************************************
 * Adapter over the DWARF reader (ELF_DwarfAdapter.cpp). Results: 1 yes /
 * found, 0 no / no entry, -1 error (already reported where stated).
 */
typedef struct ELF_DW_UNIT {
  uint64_t HeaderOffset;  /* section offset of the unit header */
  uint64_t NextOffset;    /* section offset of the next unit header */
  uint16_t Version;
  uint16_t UnitType;      /* DW_UT_* (DWARF 5), or 1 / 2 for compile / type units of earlier versions */
} ELF_DW_UNIT;

int         ELF_DW_Init(ELF_FILE* pFile);   /* 1 ready, 0 the file has no DWARF sections, -1 failed */
void        ELF_DW_Finish(ELF_FILE* pFile); /* releases contexts, lists, handle and interface */
int         ELF_DW_NextUnit(ELF_FILE* pFile, int IsInfo, ELF_DW_UNIT* pUnit);  /* 1 next, 0 no more, -1 error */
int         ELF_DW_UnitDie(ELF_FILE* pFile, int IsInfo, ELF_DIE* ppDie);       /* 1, 0, -1 */
int         ELF_DW_Child(ELF_FILE* pFile, ELF_DIE pDie, ELF_DIE* ppChild);      /* 1, 0, -1 */
int         ELF_DW_Sibling(ELF_FILE* pFile, ELF_DIE pDie, int IsInfo, ELF_DIE* ppSib);  /* 1, 0, -1 */
int         ELF_DW_OffDie(ELF_FILE* pFile, uint64_t Offset, int IsInfo, ELF_DIE* ppDie); /* 1, 0, -1 */
void        ELF_DW_Release(ELF_DIE pDie);
uint64_t    ELF_DW_Offset(ELF_FILE* pFile, ELF_DIE pDie);  /* section offset, ~0 on failure */
int         ELF_DW_IsInfo(ELF_DIE pDie);
uint16_t    ELF_DW_Tag(ELF_FILE* pFile, ELF_DIE pDie);     /* 0 on failure */
int         ELF_DW_HasAttr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr);
/* Bits of the DIE's own attributes numbered below 0x80 (bit n of word n / 64): 1, 0 on failure. */
int         ELF_DW_AttrMask(ELF_FILE* pFile, ELF_DIE pDie, uint64_t aMask[2]);
int         ELF_DW_Flag(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr);  /* value of a flag, 0 when absent */
/* Unsigned value of a constant (signed forms read as such when not negative): 1 read, 0 absent. */
int         ELF_DW_Unsigned(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pValue);
/* Section offset a reference attribute names: 1, 0 absent or not a reference. */
int         ELF_DW_Reference(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pOffset);
const char* ELF_DW_Name(ELF_FILE* pFile, ELF_DIE pDie);    /* null without one */
const char* ELF_DW_String(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr);  /* a string attribute, null */
/* 1 when DW_AT_location is a single expression starting with an address
 * operation (a static location). */
int         ELF_DW_HasStaticLocation(ELF_FILE* pFile, ELF_DIE pDie);
/* Macro definitions of .debug_macinfo (by offsets) and of the .debug_macro
 * units of the compilation units (each unit once): 0, or -1. */
int         ELF_DW_ReadMacros(ELF_FILE* pFile);
int         ELF_DW_ReadFrames(ELF_FILE* pFile);  /* 0, or -1 */

/* Value of an attribute by its form, in the order address, unsigned,
 * signed, flag, reference: 1 read (class in *pClass), 0 absent or of
 * another form. */
#define ELF_DW_CLASS_ADDRESS   1
#define ELF_DW_CLASS_UNSIGNED  2
#define ELF_DW_CLASS_SIGNED    3
#define ELF_DW_CLASS_FLAG      4
#define ELF_DW_CLASS_REFERENCE 5
int         ELF_DW_AttrValue(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pValue, int* pClass);
/* The DIE a DW_FORM_ref_sig8 attribute names (through the type offset of
 * the type unit's header): 1 with its section offset and section, 0 when
 * the attribute is absent or of another form, -1 unresolved. */
int         ELF_DW_SignatureTarget(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pOffset, int* pIsInfo);
uint16_t    ELF_DW_Version(ELF_DIE pDie);  /* version of the DIE's unit, 0 unknown */
int         ELF_DW_UnitOffset(ELF_FILE* pFile, ELF_DIE pDie, uint64_t* pOffset);  /* 1, 0 */
uint32_t    ELF_DW_AddressSize(ELF_FILE* pFile);  /* 0 when the reader cannot tell */
/* File name of entry Index of the unit's file table (dwarf_srcfiles):
 * 1 copied (cut to fit), 0 no such entry. */
int         ELF_DW_SourceFile(ELF_FILE* pFile, ELF_DIE pUnitDie, uint64_t Index, char* acOut, size_t Size);

/* One operation of a location expression with the operands the evaluator
 * wants: for DW_OP_addrx, DW_OP_constx and their GNU forms the second
 * operand is the value the index selects from the unit's address table;
 * DW_OP_implicit_value, DW_OP_const_type and the entry-value operations
 * carry their block (inside the list that holds them) and its length. */
struct ELF_DW_OP {
  uint8_t        Op;
  uint64_t       Opd1;
  uint64_t       Opd2;
  const uint8_t* pBlock;
  uint64_t       BlockLen;
};
struct ELF_DW_LOCENTRY {
  bool                   Bounded;  /* false: valid at every pc */
  uint64_t               Low;      /* with the unit's base already added */
  uint64_t               High;
  std::vector<ELF_DW_OP> Ops;
};
/* A location list as the reader gave it; the blocks of its operations live
 * as long as the list. */
struct ELF_DW_LOCLIST {
  std::vector<ELF_DW_LOCENTRY> Entries;
  void*                        pHead = nullptr;
  ELF_DW_LOCLIST() = default;
  ELF_DW_LOCLIST(const ELF_DW_LOCLIST&) = delete;
  ELF_DW_LOCLIST& operator=(const ELF_DW_LOCLIST&) = delete;
  ~ELF_DW_LOCLIST();
};
/* The expression or location list of an attribute: 1 read, 0 absent or a
 * constant (no location), -1 refused by the reader (reported). */
int         ELF_DW_ReadLocation(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, ELF_DW_LOCLIST* pList);
/* One expression from a block of the file's DWARF sections (the reader
 * refuses blocks elsewhere), address operations resolved through the unit
 * of pContext when given: 1 (one entry in the list), -1 refused (reported). */
int         ELF_DW_ReadExpression(ELF_FILE* pFile, ELF_DIE pContext, const uint8_t* pData, uint64_t Len,
                                  ELF_DW_LOCLIST* pList);
/* Entries of DW_AT_ranges: {first, second} pairs with the kind of entry. */
#define ELF_DW_RANGE_OFFSETS 0  /* offsets from the base */
#define ELF_DW_RANGE_BASE    1  /* base address selection: the second value is the new base */
#define ELF_DW_RANGE_ADDRESS 2  /* start and end as they stand */
struct ELF_DW_RANGE {
  int      Kind;
  uint64_t First;
  uint64_t Second;
};
int         ELF_DW_ReadRanges(ELF_FILE* pFile, ELF_DIE pDie, std::vector<ELF_DW_RANGE>* pList);  /* 1, 0, -1 */
/* The CFA rule of the FDE that covers pc: 1 found, 0 none (no report). */
#define ELF_DW_EXPR_OFFSET      0
#define ELF_DW_EXPR_VAL_OFFSET  1
#define ELF_DW_EXPR_EXPRESSION  2
#define ELF_DW_EXPR_VAL_EXPR    3
#define ELF_DW_FRAME_SAME_VAL   1035
int         ELF_DW_CfaRule(ELF_FILE* pFile, uint64_t Pc, int* pValueType, int* pOffsetRelevant, uint64_t* pRegister,
                           int64_t* pOffset);

#endif
