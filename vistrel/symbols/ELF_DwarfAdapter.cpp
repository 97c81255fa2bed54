/*
 * The one file that calls the DWARF library (the 2021 release of its
 * interface). The reader gets the file through an object-access interface
 * over the file's own decoded section table (compressed sections already
 * inflated); every call passes an error pointer so that the library never
 * aborts, and every error it returns is forwarded to the error hook and
 * released here. A port to another release of the library touches this
 * file only.
 */
#include "ELF_Internal.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include <libdwarf/dwarf.h>
#include <libdwarf/libdwarf.h>

namespace {

#define ELF_SHT_NOBITS 8u

// The library keeps the pointer to Iface, and Iface points to Methods, so both live together in
// the file's arena and must outlast the Dwarf_Debug.
struct _ACCESS {
  Dwarf_Obj_Access_Interface Iface;
  Dwarf_Obj_Access_Methods   Methods;
};

inline Dwarf_Debug _Dbg(const ELF_FILE* pFile) {
  return (Dwarf_Debug)pFile->Dwarf.pDbg;
}

/* Forwards a returned error to the hook and releases it: the result. */
int _Check(const ELF_FILE* pFile, int Res, Dwarf_Error* pErr) {
  // The error is read here, after the call that set it (an argument would
  // be read before that call).
  Dwarf_Error Err = *pErr;
  *pErr = nullptr;
  if (Res == DW_DLV_ERROR) {
    if (Err != nullptr) {
      // Number and text are read before the error is released, because the message belongs to it.
      Dwarf_Unsigned No = dwarf_errno(Err);
      ELF_ReportReaderError((int)No, dwarf_errmsg(Err));
      if (No == DW_DLE_ALLOC_FAIL) {
        ELF_ReportError(ELF_ERR_NO_MEMORY);
      }
      dwarf_dealloc_error(_Dbg(pFile), Err);
    }
  } else if (Err != nullptr) {
    // An error the reader met inside a call that still answered: released,
    // as it does not change the answer.
    dwarf_dealloc_error(_Dbg(pFile), Err);
  }
  return Res;
}

// Turns the library's result codes into the file's own convention: 1 for success, 0 for no entry,
// -1 for an error that has already been reported.
int _Result(const ELF_FILE* pFile, int Res, Dwarf_Error* pErr) {
  Res = _Check(pFile, Res, pErr);
  return Res == DW_DLV_OK ? 1 : (Res == DW_DLV_NO_ENTRY ? 0 : -1);
}

/* The reader records every object it hands out, so that its finish step
 * frees what its own error paths leave behind. The DIEs of a walk are
 * always released here (or kept until the close), and recording a million
 * of them was a fifth of the parse: the steps from DIE to DIE (and to a
 * DIE by its offset) go unrecorded. An object is looked for in the record only when it is
 * released, so this is safe in both directions. */
struct _UNRECORDED {
  // The flag is global to the library, so the previous value is restored at the end of the scope;
  // nested guards therefore work too.
  int Prev;
  _UNRECORDED() : Prev(dwarf_set_de_alloc_flag(0)) {}
  ~_UNRECORDED() { dwarf_set_de_alloc_flag(Prev); }
};

//
// Attribute presence from the abbreviation: a DIE has exactly the
// attributes its abbreviation lists, so a question about one it lacks is
// answered without the reader's scan of the DIE's attribute values.
//
struct _ABBREV_ATTRS {
  // Attribute n sits in word n / 64 at bit n % 64: 0x03 is bit 3 of the first word, 0x47 is bit 7
  // of the second.
  uint64_t aMask[2];  /* attributes below 0x80 */
  bool     Known;     /* the abbreviation was read and agrees with the reader */
  bool     HasHigh;   /* it lists an attribute numbered 0x80 or above */
};
// Keyed by the offset in .debug_abbrev, so DIEs sharing an abbreviation share one entry.
typedef std::unordered_map<uint64_t, _ABBREV_ATTRS> _ABBREV_MAP;

/* Reads the abbreviation at Off of .debug_abbrev; Known only when its code
 * and attribute count are the reader's. */
_ABBREV_ATTRS _ReadAbbrev(const ELF_FILE* pFile, uint64_t Off, uint64_t Code, uint64_t Count) {
  _ABBREV_ATTRS a = {{0, 0}, false, false};
  int           iSec = pFile->Dwarf.iAbbrevSection;
  // Without the section or its data, Known stays false and the questions go to the reader as
  // before.
  if (iSec < 0 || pFile->papSectionData[iSec] == nullptr) {
    return a;
  }
  const uint8_t* p = pFile->papSectionData[iSec];
  uint64_t       End = pFile->paSectionSize[iSec];
  uint64_t       Pos = Off, v = 0, Tag = 0;
  // An abbreviation starts with its code and tag, both ULEB128, followed by one byte for the
  // children flag, which must still lie inside the section.
  if (Off >= End || !ELF_ReadUleb(p, End, &Pos, &v) || v != Code || !ELF_ReadUleb(p, End, &Pos, &Tag) ||
      Pos >= End) {
    return a;
  }
  Pos++;  // the children flag
  uint64_t n = 0;
  for (;;) {
    uint64_t Attr = 0, Form = 0;
    if (!ELF_ReadUleb(p, End, &Pos, &Attr) || !ELF_ReadUleb(p, End, &Pos, &Form)) {
      return a;
    }
    // A pair of zeros ends the list and is not counted in n.
    if (Attr == 0 && Form == 0) {
      break;
    }
    // This form keeps its value in the abbreviation itself. It is read here to move Pos past it;
    // otherwise the value would be taken for the next attribute.
    if (Form == DW_FORM_implicit_const && !ELF_ReadUleb(p, End, &Pos, &v)) {
      return a;
    }
    if (Attr < 0x80) {
      a.aMask[Attr / 64] |= 1ull << (Attr % 64);
    } else {
      a.HasHigh = true;
    }
    n++;
  }
  // A count that differs from the reader's means the two parsed different things, so the mask is
  // not used.
  a.Known = n == Count;
  return a;
}

/* The attributes of the DIE's abbreviation (Known false: ask the reader). */
const _ABBREV_ATTRS& _AttrsOf(ELF_FILE* pFile, ELF_DIE pDie) {
  static const _ABBREV_ATTRS Unknown = {{0, 0}, false, false};
  ELF_DWARF_STATE& d = pFile->Dwarf;
  Dwarf_Off        Off = 0;
  Dwarf_Unsigned   Count = 0;
  Dwarf_Error      Err = nullptr;
  if (_Check(pFile, dwarf_die_abbrev_global_offset(pDie, &Off, &Count, &Err), &Err) != DW_DLV_OK) {
    return Unknown;
  }
  if (d.pLastAbbrev != nullptr && d.LastAbbrevOff == Off) {
    return *(const _ABBREV_ATTRS*)d.pLastAbbrev;  // questions come in runs about one DIE
  }
  if (d.pAbbrevAttrs == nullptr) {
    d.pAbbrevAttrs = new (std::nothrow) _ABBREV_MAP();
    if (d.pAbbrevAttrs == nullptr) {
      return Unknown;
    }
  }
  _ABBREV_MAP& Map = *(_ABBREV_MAP*)d.pAbbrevAttrs;
  auto         it = Map.find(Off);
  if (it == Map.end()) {
    // An abbreviation that could not be read is stored as well, with Known false, so it is parsed
    // once and not for each DIE.
    it = Map.emplace(Off, _ReadAbbrev(pFile, Off, (uint64_t)dwarf_die_abbrev_code(pDie), Count)).first;
  }
  d.LastAbbrevOff = Off;
  d.pLastAbbrev = &it->second;  // elements stay where they are when the map grows
  return it->second;
}

bool _MayHave(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  // The mask ends at 0x7F; for higher numbers, such as the GNU extensions, the reader has to be
  // asked.
  if (Attr >= 0x80) {
    return true;
  }
  const _ABBREV_ATTRS& a = _AttrsOf(pFile, pDie);
  // Errs towards true: a false answer is final for the callers, while true merely leads to the
  // real look-up.
  return !a.Known || (a.aMask[Attr / 64] >> (Attr % 64) & 1) != 0;
}

/* dwarf_attr, answering "no entry" at once for an attribute the DIE lacks. */
int _Attr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, Dwarf_Attribute* pA, Dwarf_Error* pErr) {
  if (!_MayHave(pFile, pDie, Attr)) {
    // pErr is left alone here, which is why callers must hand in an error that is already null.
    return DW_DLV_NO_ENTRY;
  }
  _UNRECORDED u;  // every attribute is released by the caller
  return dwarf_attr(pDie, Attr, pA, pErr);
}

//
// Object access over the file's section table
//
int _GetSectionInfo(void* pObj, Dwarf_Half Index, Dwarf_Obj_Access_Section* pInfo, int* pError) {
  const ELF_FILE* pFile = (const ELF_FILE*)pObj;
  if (Index >= pFile->NumSections) {
    *pError = 2;
    return DW_DLV_ERROR;
  }
  const ELF_SECTION& s = pFile->paSection[Index];
  pInfo->addr = s.sh_addr;
  pInfo->type = s.sh_type;
  // The size is that of the decoded data, as opposed to sh_size, so it agrees with the buffer
  // _LoadSection hands over. Sections without file contents report 0.
  pInfo->size = (s.sh_type == ELF_SHT_NOBITS || s.sh_addr == ELF_NO_ADDR) ? 0 : pFile->paSectionSize[Index];
  pInfo->name = pFile->pasSectionName[Index];
  pInfo->link = s.sh_link;
  pInfo->info = s.sh_info;
  pInfo->entrysize = s.sh_entsize;
  return DW_DLV_OK;
}

Dwarf_Endianness _GetByteOrder(void* pObj) {
  // Byte 5 of e_ident gives the byte order; any value other than 2 is read as little-endian.
  return ((const ELF_FILE*)pObj)->pHeader->e_ident[5] == 2 ? DW_OBJECT_MSB : DW_OBJECT_LSB;
}

// Class 2 in byte 4 of e_ident is a 64-bit file. The same function also serves as
// get_pointer_size, so length and pointer size are both 8 or both 4.
Dwarf_Small _GetLengthSize(void* pObj) {
  return ((const ELF_FILE*)pObj)->pHeader->e_ident[4] == 2 ? 8 : 4;
}

Dwarf_Unsigned _GetSectionCount(void* pObj) {
  return ((const ELF_FILE*)pObj)->NumSections;
}

int _LoadSection(void* pObj, Dwarf_Half Index, Dwarf_Small** ppData, int* pError) {
  const ELF_FILE* pFile = (const ELF_FILE*)pObj;
  if (Index >= pFile->NumSections) {
    *pError = 2;
    return DW_DLV_ERROR;
  }
  if (pFile->paSection[Index].sh_type == ELF_SHT_NOBITS) {
    return DW_DLV_NO_ENTRY;
  }
  // The reader receives the file's own buffer and no copy, so section data has to stay in place
  // until ELF_DW_Finish.
  if (pFile->papSectionData[Index] == nullptr) {  // outside the image, or did not inflate
    *pError = 2;
    return DW_DLV_ERROR;
  }
  *ppData = pFile->papSectionData[Index];
  return DW_DLV_OK;
}

// For calls that carry no error pointer: reporting and returning takes the place of the library's
// default abort.
void _OnReaderError(Dwarf_Error Err, Dwarf_Ptr) {
  if (Err != nullptr) {
    ELF_ReportReaderError((int)dwarf_errno(Err), dwarf_errmsg(Err));
  }
}

}  // namespace

// Returns 1 with pDbg set, 0 when the file has no DWARF data, and -1 on failure. The section table
// and its data must be complete beforehand, because the reader asks for them during the init call.
int ELF_DW_Init(ELF_FILE* pFile) {
  _ACCESS* pA = (_ACCESS*)ELF_ArenaAlloc(pFile->pArena, sizeof(_ACCESS));
  if (pA == nullptr) {
    return -1;
  }
  pA->Methods.get_section_info = _GetSectionInfo;
  pA->Methods.get_byte_order = _GetByteOrder;
  pA->Methods.get_length_size = _GetLengthSize;
  pA->Methods.get_pointer_size = _GetLengthSize;
  pA->Methods.get_section_count = _GetSectionCount;
  pA->Methods.load_section = _LoadSection;
  pA->Methods.relocate_a_section = nullptr;  // executables only: nothing to relocate
  pA->Iface.object = pFile;
  pA->Iface.methods = &pA->Methods;
  pFile->Dwarf.pAccess = pA;
  // Position 4 is .debug_abbrev. If the section is absent the index is -1, and _ReadAbbrev then
  // leaves every question to the reader.
  pFile->Dwarf.iAbbrevSection = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(4));
  Dwarf_Debug Dbg = nullptr;
  Dwarf_Error Err = nullptr;
  dwarf_set_de_alloc_flag(1);  // the reader records what it hands out (see _UNRECORDED)
  int Res = dwarf_object_init_b(&pA->Iface, _OnReaderError, nullptr, DW_GROUPNUMBER_ANY, &Dbg, &Err);
  // _Check cannot be used here: it releases through pFile->Dwarf.pDbg, which is not set until the
  // init has succeeded.
  if (Res == DW_DLV_ERROR && Err != nullptr) {
    ELF_ReportReaderError((int)dwarf_errno(Err), dwarf_errmsg(Err));
    dwarf_dealloc_error(Dbg, Err);
  }
  if (Res != DW_DLV_OK) {
    return Res == DW_DLV_NO_ENTRY ? 0 : -1;
  }
  pFile->Dwarf.pDbg = Dbg;
  return 1;
}

// Must run before the arena is freed, since the reader still uses the access structure in it.
// Cached DIEs have to be released earlier: they went unrecorded, so the finish step does not free
// them.
void ELF_DW_Finish(ELF_FILE* pFile) {
  ELF_DWARF_STATE& d = pFile->Dwarf;
  Dwarf_Debug      Dbg = _Dbg(pFile);
  // The frame lists are returned while the Dwarf_Debug that made them still exists.
  if (Dbg != nullptr && (d.pCieList != nullptr || d.pFdeList != nullptr)) {
    dwarf_fde_cie_list_dealloc(Dbg, (Dwarf_Cie*)d.pCieList, (Dwarf_Signed)d.NumCies, (Dwarf_Fde*)d.pFdeList,
                               (Dwarf_Signed)d.NumFdes);
  }
  d.pCieList = d.pFdeList = nullptr;
  if (Dbg != nullptr) {
    Dwarf_Error Err = nullptr;
    dwarf_object_finish(Dbg, &Err);  // an error here can only be about the handle going away
  }
  d.pDbg = nullptr;
  d.pAccess = nullptr;  // arena memory
  // Deleted through its real type, as the state holds it as an untyped pointer. pLastAbbrev points
  // into this map and is cleared with it.
  delete (_ABBREV_MAP*)d.pAbbrevAttrs;
  d.pAbbrevAttrs = nullptr;
  d.pLastAbbrev = nullptr;
}

int ELF_DW_NextUnit(ELF_FILE* pFile, int IsInfo, ELF_DW_UNIT* pUnit) {
  Dwarf_Unsigned Len = 0, TypeOff = 0, Next = 0;
  Dwarf_Half     Version = 0, AddrSize = 0, LenSize = 0, ExtSize = 0, Type = 0;
  Dwarf_Off      Abbrev = 0;
  Dwarf_Sig8     Sig;
  Dwarf_Error    Err = nullptr;
  int Res = dwarf_next_cu_header_d(_Dbg(pFile), IsInfo, &Len, &Version, &Abbrev, &AddrSize, &LenSize, &ExtSize, &Sig,
                                   &TypeOff, &Next, &Type, &Err);
  int r = _Result(pFile, Res, &Err);
  if (r == 1) {
    // The reader tells where the next unit starts but not where this one does, so the offset is
    // carried over from the previous call. If the first unit ends at 0x120, the second gets
    // HeaderOffset 0x120. The two sections are tracked separately.
    pUnit->HeaderOffset = pFile->Dwarf.NextUnitOffset[IsInfo ? 1 : 0];
    pUnit->NextOffset = Next;
    pUnit->Version = Version;
    pUnit->UnitType = Type;
    pFile->Dwarf.NextUnitOffset[IsInfo ? 1 : 0] = Next;
  }
  return r;
}

int ELF_DW_UnitDie(ELF_FILE* pFile, int IsInfo, ELF_DIE* ppDie) {
  Dwarf_Die   Die = nullptr;
  Dwarf_Error Err = nullptr;
  // With a null DIE the reader answers the first DIE of the unit whose header was read last, so
  // ELF_DW_NextUnit must come directly before, with the same IsInfo.
  int         r = _Result(pFile, dwarf_siblingof_b(_Dbg(pFile), nullptr, IsInfo, &Die, &Err), &Err);
  *ppDie = r == 1 ? Die : nullptr;
  return r;
}

// Gives 1 and a DIE the caller must release or cache, 0 for a DIE without children, or -1 after a
// reported error. In the last two cases *ppChild is null.
int ELF_DW_Child(ELF_FILE* pFile, ELF_DIE pDie, ELF_DIE* ppChild) {
  Dwarf_Die   Die = nullptr;
  Dwarf_Error Err = nullptr;
  int         Res;
  {
    // The guard's scope ends before _Result runs, so recording is back on by the time the error
    // hook is called.
    _UNRECORDED u;
    Res = dwarf_child(pDie, &Die, &Err);
  }
  int r = _Result(pFile, Res, &Err);
  *ppChild = r == 1 ? Die : nullptr;
  return r;
}

// IsInfo must name the section pDie comes from. The given DIE is not consumed: the caller still
// has to release it after stepping on.
int ELF_DW_Sibling(ELF_FILE* pFile, ELF_DIE pDie, int IsInfo, ELF_DIE* ppSib) {
  Dwarf_Die   Die = nullptr;
  Dwarf_Error Err = nullptr;
  int         Res;
  {
    _UNRECORDED u;
    Res = dwarf_siblingof_b(_Dbg(pFile), pDie, IsInfo, &Die, &Err);
  }
  int r = _Result(pFile, Res, &Err);
  *ppSib = r == 1 ? Die : nullptr;
  return r;
}

int ELF_DW_OffDie(ELF_FILE* pFile, uint64_t Offset, int IsInfo, ELF_DIE* ppDie) {
  Dwarf_Die   Die = nullptr;
  Dwarf_Error Err = nullptr;
  int         Res;
  {
    _UNRECORDED u;  // the DIE is cached or released by ELF_GetDieByOffset
    Res = dwarf_offdie_b(_Dbg(pFile), Offset, IsInfo, &Die, &Err);
  }
  int r = _Result(pFile, Res, &Err);
  *ppDie = r == 1 ? Die : nullptr;
  return r;
}

void ELF_DW_Release(ELF_DIE pDie) {
  if (pDie != nullptr) {
    dwarf_dealloc_die(pDie);
  }
}

uint64_t ELF_DW_Offset(ELF_FILE* pFile, ELF_DIE pDie) {
  Dwarf_Off   Off = 0;
  Dwarf_Error Err = nullptr;
  // Failure is ~0 and not 0, because 0 could be taken for a real offset.
  return _Result(pFile, dwarf_dieoffset(pDie, &Off, &Err), &Err) == 1 ? Off : ~0ull;
}

int ELF_DW_IsInfo(ELF_DIE pDie) {
  return dwarf_get_die_infotypes_flag(pDie) ? 1 : 0;
}

uint16_t ELF_DW_Tag(ELF_FILE* pFile, ELF_DIE pDie) {
  Dwarf_Half  Tag = 0;
  Dwarf_Error Err = nullptr;
  // 0 is no tag of a DIE, so it can stand for a failed read.
  return _Result(pFile, dwarf_tag(pDie, &Tag, &Err), &Err) == 1 ? Tag : 0;
}

int ELF_DW_HasAttr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  // Settled from the abbreviation where possible; the reader is asked when the mask says yes,
  // cannot tell, or does not reach that far.
  if (!_MayHave(pFile, pDie, Attr)) {
    return 0;
  }
  Dwarf_Bool  Has = 0;
  Dwarf_Error Err = nullptr;
  return _Result(pFile, dwarf_hasattr(pDie, Attr, &Has, &Err), &Err) == 1 && Has ? 1 : 0;
}

// Absent, false and unreadable all come out as 0, so use ELF_DW_HasAttr to learn whether the
// attribute is there.
int ELF_DW_Flag(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, Attr, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Bool Value = 0;
  int        r = _Result(pFile, dwarf_formflag(A, &Value, &Err), &Err);
  dwarf_dealloc_attribute(A);
  return r == 1 && Value ? 1 : 0;
}

// The return value must be checked before *pValue is used: an absent attribute leaves it
// untouched, and a failed conversion still writes to it.
int ELF_DW_Unsigned(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pValue) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, Attr, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0;
  int        r = 0;
  if (_Result(pFile, dwarf_whatform(A, &Form, &Err), &Err) != 1 || Form == DW_FORM_implicit_const) {
    r = 0;  // this reader's formudata refuses the form: the value stays unknown, as it always was
  } else if (Form == DW_FORM_sdata) {
    Dwarf_Signed s = 0;
    // A negative constant is refused: -1 is stored as all ones, yet the function returns 0.
    r = _Result(pFile, dwarf_formsdata(A, &s, &Err), &Err) == 1 && s >= 0;
    *pValue = (uint64_t)s;
  } else {
    Dwarf_Unsigned u = 0;
    r = _Result(pFile, dwarf_formudata(A, &u, &Err), &Err) == 1;
    *pValue = u;
  }
  dwarf_dealloc_attribute(A);
  return r;
}

int ELF_DW_Reference(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pOffset) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, Attr, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Off Off = 0;
  // References relative to a unit come back as section offsets: 0x2A in a unit starting at 0x400
  // gives 0x42A. That is the form DIE keys are made from.
  int       r = _Result(pFile, dwarf_global_formref(A, &Off, &Err), &Err);
  dwarf_dealloc_attribute(A);
  *pOffset = Off;
  return r == 1;
}

const char* ELF_DW_Name(ELF_FILE* pFile, ELF_DIE pDie) {
  // Not dwarf_diename: it drops the error of a damaged attribute without
  // releasing it.
  return ELF_DW_String(pFile, pDie, DW_AT_name);
}

// Decides by the first operation: an expression that starts with an address, direct or through the
// address table, names fixed storage. A register or frame offset gives 0, as does a location list.
int ELF_DW_HasStaticLocation(ELF_FILE* pFile, ELF_DIE pDie) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, DW_AT_location, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0;
  int        Static = 0;
  if (_Result(pFile, dwarf_whatform(A, &Form, &Err), &Err) == 1) {
    if (Form == DW_FORM_exprloc) {
      Dwarf_Unsigned Len = 0;
      Dwarf_Ptr      p = nullptr;
      // An empty expression is valid and has no first byte to look at. The pointer leads into
      // section data, so nothing is released here.
      if (_Result(pFile, dwarf_formexprloc(A, &Len, &p, &Err), &Err) == 1 && Len > 0) {
        uint8_t Op = *(const uint8_t*)p;
        Static = Op == DW_OP_addr || Op == DW_OP_addrx || Op == DW_OP_GNU_addr_index;
      }
    } else if (Form == DW_FORM_block1 || Form == DW_FORM_block2 || Form == DW_FORM_block4 || Form == DW_FORM_block) {
      Dwarf_Block* pBlock = nullptr;
      if (_Result(pFile, dwarf_formblock(A, &pBlock, &Err), &Err) == 1) {
        if (pBlock->bl_len > 0) {
          uint8_t Op = *(const uint8_t*)pBlock->bl_data;
          Static = Op == DW_OP_addr || Op == DW_OP_addrx || Op == DW_OP_GNU_addr_index;
        }
        dwarf_dealloc(_Dbg(pFile), pBlock, DW_DLA_BLOCK);
      }
    }
  }
  dwarf_dealloc_attribute(A);
  return Static;
}

namespace {

// One test serves both sections: a plain define has the same code in .debug_macinfo and
// .debug_macro, and the other three exist in .debug_macro alone.
bool _IsDefine(unsigned Type) {
  return Type == DW_MACINFO_define || Type == DW_MACRO_define_strp || Type == DW_MACRO_define_sup ||
         Type == DW_MACRO_define_strx;
}

// Stores where the definition lies, not its text.
int _AddMacro(ELF_FILE* pFile, uint64_t Offset) {
  if (ELF_ChunkArrayAppend(&pFile->Dwarf.Macros, &Offset) != 0) {
    ELF_ReportError(ELF_ERR_NO_MEMORY);
    return -1;
  }
  return 0;
}

/* .debug_macinfo, read from offset 0 on: each read starts behind the last
 * entry the previous one returned. */
int _ReadMacinfo(ELF_FILE* pFile) {
  int iSec = ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(7));
  if (iSec < 0 || pFile->paSectionSize[iSec] == 0) {
    return 0;
  }
  uint64_t SecSize = pFile->paSectionSize[iSec];
  uint64_t Off = 0;
  while (Off < SecSize) {
    Dwarf_Signed         Count = 0;
    Dwarf_Macro_Details* paDetail = nullptr;
    Dwarf_Error          Err = nullptr;
    // The 0 after the offset sets no limit on the number of entries, so one call returns a whole
    // set.
    int r = _Result(pFile, dwarf_get_macro_details(_Dbg(pFile), Off, 0, &Count, &paDetail, &Err), &Err);
    if (r <= 0) {
      return r;
    }
    uint64_t Last = Off;
    int      Res = 0;
    for (Dwarf_Signed i = 0; i < Count && Res == 0; i++) {
      if (_IsDefine(paDetail[i].dmd_type)) {
        Res = _AddMacro(pFile, paDetail[i].dmd_offset);
      }
      Last = paDetail[i].dmd_offset;
    }
    // The entries form a single block, which the library wants back as DW_DLA_STRING. It is
    // released before Res is examined, so the error path does not leak it.
    dwarf_dealloc(_Dbg(pFile), paDetail, DW_DLA_STRING);
    if (Res != 0) {
      return -1;
    }
    if (Count == 0 || Last < Off) {
      break;  // no progress: never read the same place twice
    }
    // The set closes with a one-byte end entry: if that lies at 0x3F, the next set starts at 0x40.
    Off = Last + 1;
  }
  return 0;
}

bool _Seen(ELF_U64_LIST* pList, uint64_t Off) {
  for (uint32_t i = 0; i < pList->Count; i++) {
    if (pList->paItem[i] == Off) {
      return true;
    }
  }
  return false;
}

/* One .debug_macro unit with the units it imports, each walked once. */
int _ReadMacroUnit(ELF_FILE* pFile, ELF_DIE pUnitDie, int ByOffset, uint64_t Offset) {
  // Imports wait in a list instead of being followed by recursion, so a long import chain costs no
  // stack.
  ELF_U64_LIST Pending = {};
  int          Res = 0;
  bool         First = true;
  for (;;) {
    Dwarf_Unsigned      Version = 0, UnitOff = Offset, NumOps = 0, DataLen = 0;
    Dwarf_Macro_Context Ctx = nullptr;
    Dwarf_Error         Err = nullptr;
    int                 r;
    // The first unit is found through the macro attribute of the unit's DIE, which also yields its
    // offset; imported units are opened by offset.
    if (First && !ByOffset) {
      r = _Result(pFile, dwarf_get_macro_context(pUnitDie, &Version, &Ctx, &UnitOff, &NumOps, &DataLen, &Err), &Err);
    } else {
      r = _Result(pFile,
                  dwarf_get_macro_context_by_offset(pUnitDie, Offset, &Version, &Ctx, &NumOps, &DataLen, &Err), &Err);
      UnitOff = Offset;
    }
    First = false;
    if (r < 0) {
      Res = -1;
    }
    if (r == 1) {
      // The list of seen units belongs to the file, so a header's macros imported by many compile
      // units are collected once.
      if (_Seen(&pFile->Dwarf.MacroUnitsSeen, UnitOff)) {
        dwarf_dealloc_macro_context(Ctx);
      } else {
        // Entered before its operations are walked, so a unit that imports itself, directly or in
        // a circle, is not queued again.
        ELF_U64ListAppend(&pFile->Dwarf.MacroUnitsSeen, UnitOff);
        for (Dwarf_Unsigned i = 0; i < NumOps && Res == 0; i++) {
          Dwarf_Unsigned     OpOff = 0;
          Dwarf_Half         Op = 0, NumForms = 0;
          const Dwarf_Small* pForms = nullptr;
          if (_Result(pFile, dwarf_get_macro_op(Ctx, i, &OpOff, &Op, &NumForms, &pForms, &Err), &Err) != 1) {
            Res = -1;
            break;
          }
          if (_IsDefine(Op)) {
            Res = _AddMacro(pFile, OpOff);
          } else if (Op == DW_MACRO_import || Op == DW_MACRO_import_sup) {
            Dwarf_Unsigned Target = 0;
            if (_Result(pFile, dwarf_get_macro_import(Ctx, i, &Target, &Err), &Err) == 1 &&
                !_Seen(&pFile->Dwarf.MacroUnitsSeen, Target)) {
              ELF_U64ListAppend(&Pending, Target);
            }
          }
        }
        dwarf_dealloc_macro_context(Ctx);
      }
    }
    if (Res != 0 || Pending.Count == 0) {
      break;
    }
    // Taken from the end of the list, so the most recent import is read first.
    Offset = Pending.paItem[--Pending.Count];
  }
  ELF_U64ListFree(&Pending);
  return Res;
}

}  // namespace

// Needs Dwarf.Units filled and the unit DIEs cached. A failure in one unit is remembered in Res,
// but the remaining units are still read.
int ELF_DW_ReadMacros(ELF_FILE* pFile) {
  int Res = _ReadMacinfo(pFile);
  if (ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(8)) >= 0) {
    for (uint64_t i = 0; i < pFile->Dwarf.Units.Count; i++) {
      ELF_DIE pDie = ELF_GetCachedDie(pFile, ELF_ChunkArrayGetU64(&pFile->Dwarf.Units, i));
      // Both the standard attribute and its GNU predecessor lead to .debug_macro; units without
      // either are skipped.
      if (pDie != nullptr &&
          (ELF_DW_HasAttr(pFile, pDie, DW_AT_macros) || ELF_DW_HasAttr(pFile, pDie, DW_AT_GNU_macros))) {
        if (_ReadMacroUnit(pFile, pDie, 0, 0) != 0) {
          Res = -1;
        }
      }
    }
  }
  return Res;
}

// A file without frame data is no error and returns 0 with the lists left as they were. The lists
// stay with the file for ELF_DW_CfaRule and are given back in ELF_DW_Finish.
int ELF_DW_ReadFrames(ELF_FILE* pFile) {
  Dwarf_Cie*   paCie = nullptr;
  Dwarf_Fde*   paFde = nullptr;
  Dwarf_Signed NumCies = 0, NumFdes = 0;
  Dwarf_Error  Err = nullptr;
  int          r = _Result(pFile, dwarf_get_fde_list(_Dbg(pFile), &paCie, &NumCies, &paFde, &NumFdes, &Err), &Err);
  if (r == 1) {
    pFile->Dwarf.pCieList = paCie;
    pFile->Dwarf.pFdeList = paFde;
    pFile->Dwarf.NumCies = (uint64_t)NumCies;
    pFile->Dwarf.NumFdes = (uint64_t)NumFdes;
  }
  return r < 0 ? -1 : 0;
}

//
// Attribute values, signatures, units, file names
//
int ELF_DW_AttrValue(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pValue, int* pClass) {
  // *pClass says how to read *pValue. Both are written together with Found, so on 0 they keep what
  // the caller put there.
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, Attr, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0;
  int        Found = 0;
  if (_Result(pFile, dwarf_whatform(A, &Form, &Err), &Err) == 1) {
    // Strings, blocks and signatures end in the default case and return 0; ELF_DW_String and
    // ELF_DW_SignatureTarget handle the first and the last.
    switch (Form) {
      case DW_FORM_addr: case DW_FORM_addrx: case DW_FORM_addrx1: case DW_FORM_addrx2: case DW_FORM_addrx3:
      case DW_FORM_addrx4: case DW_FORM_GNU_addr_index: {
        Dwarf_Addr a = 0;
        if (_Result(pFile, dwarf_formaddr(A, &a, &Err), &Err) == 1) {
          *pValue = a;
          *pClass = ELF_DW_CLASS_ADDRESS;
          Found = 1;
        }
        break;
      }
      case DW_FORM_implicit_const:
        break;  // this reader's formudata refuses the form: the value stays unknown, as it always was
      // Fixed-size data carries no sign of its own, so a data1 of 0xFF is 255. For the two list
      // index forms the value is the index, not an offset.
      case DW_FORM_data1: case DW_FORM_data2: case DW_FORM_data4: case DW_FORM_data8: case DW_FORM_udata:
      case DW_FORM_loclistx: case DW_FORM_rnglistx: {
        Dwarf_Unsigned u = 0;
        if (_Result(pFile, dwarf_formudata(A, &u, &Err), &Err) == 1) {
          *pValue = u;
          *pClass = ELF_DW_CLASS_UNSIGNED;
          Found = 1;
        }
        break;
      }
      // The sign survives in two's complement: -8 is stored as 0xFFFFFFFFFFFFFFF8, and the class
      // tells the caller to convert it back.
      case DW_FORM_sdata: {
        Dwarf_Signed v = 0;
        if (_Result(pFile, dwarf_formsdata(A, &v, &Err), &Err) == 1) {
          *pValue = (uint64_t)v;
          *pClass = ELF_DW_CLASS_SIGNED;
          Found = 1;
        }
        break;
      }
      case DW_FORM_flag: case DW_FORM_flag_present: {
        Dwarf_Bool b = 0;
        if (_Result(pFile, dwarf_formflag(A, &b, &Err), &Err) == 1) {
          *pValue = b ? 1 : 0;
          *pClass = ELF_DW_CLASS_FLAG;
          Found = 1;
        }
        break;
      }
      // Offsets come back relative to the section, even where the form counts from the unit. A
      // sec_offset points into some other section and not at a DIE, hence its different class.
      case DW_FORM_ref_addr: case DW_FORM_ref1: case DW_FORM_ref2: case DW_FORM_ref4: case DW_FORM_ref8:
      case DW_FORM_ref_udata: case DW_FORM_sec_offset: case DW_FORM_ref_sup4: case DW_FORM_ref_sup8: {
        Dwarf_Off Off = 0;
        if (_Result(pFile, dwarf_global_formref(A, &Off, &Err), &Err) == 1) {
          *pValue = Off;
          *pClass = Form == DW_FORM_sec_offset ? ELF_DW_CLASS_UNSIGNED : ELF_DW_CLASS_REFERENCE;
          Found = 1;
        }
        break;
      }
      default:
        break;
    }
  }
  dwarf_dealloc_attribute(A);
  return Found;
}

// Returns 0 when the attribute is absent or is an ordinary reference, 1 when the type was found,
// and -1 when there is a signature but no DIE for it.
int ELF_DW_SignatureTarget(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pOffset, int* pIsInfo) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, Attr, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0;
  int        r = 0;
  if (_Result(pFile, dwarf_whatform(A, &Form, &Err), &Err) == 1 && Form == DW_FORM_ref_sig8) {
    Dwarf_Sig8 Sig;
    r = -1;
    if (_Result(pFile, dwarf_formsig8(A, &Sig, &Err), &Err) == 1) {
      // The DIE at the type offset of the unit header, not the unit's first child.
      Dwarf_Die  Target = nullptr;
      Dwarf_Bool IsInfo = 0;
      if (_Result(pFile, dwarf_find_die_given_sig8(_Dbg(pFile), &Sig, &Target, &IsInfo, &Err), &Err) == 1) {
        *pOffset = ELF_DW_Offset(pFile, Target);
        *pIsInfo = IsInfo ? 1 : 0;
        r = *pOffset != ~0ull ? 1 : -1;
        // The offset was taken first, so the DIE can go; callers reach it again through
        // ELF_GetDieByOffset.
        dwarf_dealloc_die(Target);
      }
    }
  }
  dwarf_dealloc_attribute(A);
  return r;
}

uint16_t ELF_DW_Version(ELF_DIE pDie) {
  Dwarf_Half Version = 0, OffSize = 0;
  // The call has no error pointer, so a failure is not reported and shows as version 0.
  return dwarf_get_version_of_die(pDie, &Version, &OffSize) == DW_DLV_OK ? Version : 0;
}

// Gives the offset of the unit's top DIE, not that of the unit header in front of it. A failed
// read leaves 0 in *pOffset.
int ELF_DW_UnitOffset(ELF_FILE* pFile, ELF_DIE pDie, uint64_t* pOffset) {
  Dwarf_Off   Off = 0;
  Dwarf_Error Err = nullptr;
  int         r = _Result(pFile, dwarf_CU_dieoffset_given_die(pDie, &Off, &Err), &Err);
  *pOffset = Off;
  return r == 1;
}

uint32_t ELF_DW_AddressSize(ELF_FILE* pFile) {
  Dwarf_Half  Size = 0;
  Dwarf_Error Err = nullptr;
  return _Result(pFile, dwarf_get_address_size(_Dbg(pFile), &Size, &Err), &Err) == 1 ? Size : 0;
}

// Index counts from 0 in the reader's list, so any shift from a file number is up to the caller.
// Size must be at least 1, as the last byte is always written.
int ELF_DW_SourceFile(ELF_FILE* pFile, ELF_DIE pUnitDie, uint64_t Index, char* acOut, size_t Size) {
  char**       pasFile = nullptr;
  Dwarf_Signed Count = 0;
  Dwarf_Error  Err = nullptr;
  if (_Result(pFile, dwarf_srcfiles(pUnitDie, &pasFile, &Count, &Err), &Err) != 1) {
    return 0;
  }
  int Found = 0;
  if (Count > 0 && Index < (uint64_t)Count) {
    const char* s = pasFile[Index] ? pasFile[Index] : "";
    std::strncpy(acOut, s, Size - 1);
    acOut[Size - 1] = '\0';
    Found = 1;
  }
  // The strings are separate allocations and go before the array that holds them, whether or not
  // the index was found.
  for (Dwarf_Signed i = 0; i < Count; i++) {
    dwarf_dealloc(_Dbg(pFile), pasFile[i], DW_DLA_STRING);
  }
  dwarf_dealloc(_Dbg(pFile), pasFile, DW_DLA_LIST);
  return Found;
}

//
// Location expressions and lists
//
namespace {

/* The operations of one location description, operands normalised. */
int _ReadOps(ELF_FILE* pFile, ELF_DIE pContext, Dwarf_Locdesc_c Desc, Dwarf_Unsigned NumOps,
             std::vector<ELF_DW_OP>* pOps) {
  for (Dwarf_Unsigned i = 0; i < NumOps; i++) {
    Dwarf_Small    Atom = 0;
    Dwarf_Unsigned o1 = 0, o2 = 0, o3 = 0, r1 = 0, r2 = 0, r3 = 0, Branch = 0;
    Dwarf_Error    Err = nullptr;
    if (_Result(pFile, dwarf_get_location_op_value_d(Desc, i, &Atom, &o1, &o2, &o3, &r1, &r2, &r3, &Branch, &Err),
                &Err) != 1) {
      return -1;
    }
    // Starts zeroed, so pBlock stays null and BlockLen 0 for operations without a block.
    ELF_DW_OP Op = {};
    Op.Op = Atom;
    Op.Opd1 = o1;
    Op.Opd2 = o2;
    switch (Atom) {
      case DW_OP_addrx: case DW_OP_GNU_addr_index: case DW_OP_constx: case DW_OP_GNU_const_index: {
        // The reader hands over the index: the value comes from the unit's address table.
        Dwarf_Addr a = 0;
        // Opd1 keeps the index and Opd2 gets the value behind it. Without a context DIE, or if the
        // look-up fails, Opd2 is 0, which looks the same as a true 0.
        Op.Opd2 = 0;
        if (pContext != nullptr && _Result(pFile, dwarf_debug_addr_index_to_addr(pContext, o1, &a, &Err), &Err) == 1) {
          Op.Opd2 = a;
        }
        break;
      }
      case DW_OP_implicit_value: case DW_OP_entry_value: case DW_OP_GNU_entry_value:
        // operand 1 the length, operand 2 the block
        Op.pBlock = (const uint8_t*)(uintptr_t)o2;
        // The reader passes the block's address as an integer. It is kept as a pointer and not
        // copied, so the expression bytes must outlive the list.
        Op.BlockLen = o2 ? o1 : 0;
        Op.Opd2 = 0;
        break;
      case DW_OP_const_type: case DW_OP_GNU_const_type:
        // operand 1 the type offset, operand 2 the length, operand 3 the block
        Op.pBlock = (const uint8_t*)(uintptr_t)o3;
        Op.BlockLen = o3 ? o2 : 0;
        // The length moves to Opd1, so it is found there as for the other block operations; the
        // type offset is not kept.
        Op.Opd1 = o2;
        Op.Opd2 = 0;
        break;
      default:
        break;
    }
    pOps->push_back(Op);
  }
  return 1;
}

/* Every entry of a location head. */
int _ReadHead(ELF_FILE* pFile, ELF_DIE pContext, Dwarf_Loc_Head_c Head, Dwarf_Unsigned Count,
              std::vector<ELF_DW_LOCENTRY>* pList) {
  for (Dwarf_Unsigned i = 0; i < Count; i++) {
    Dwarf_Small     Lle = 0, Source = 0;
    Dwarf_Unsigned  RawLow = 0, RawHigh = 0, NumOps = 0, ExprOff = 0, DescOff = 0;
    Dwarf_Bool      NoAddr = 0;
    Dwarf_Addr      Low = 0, High = 0;
    Dwarf_Locdesc_c Desc = nullptr;
    Dwarf_Error     Err = nullptr;
    // On failure the entries read so far stay in the list, so callers must go by the result and
    // not by the list being filled.
    if (_Result(pFile, dwarf_get_locdesc_entry_d(Head, i, &Lle, &RawLow, &RawHigh, &NoAddr, &Low, &High, &NumOps,
                                                 &Desc, &Source, &ExprOff, &DescOff, &Err),
                &Err) != 1) {
      return -1;
    }
    ELF_DW_LOCENTRY e;
    e.Bounded = Source != DW_LKIND_expression;  // a single expression is valid everywhere
    e.Low = Low;
    e.High = High;
    (void)Lle;  // base-address and end entries have no operations: the chooser passes them by
    // The entry refers to an address table that is unavailable, so Low and High mean nothing and
    // it is left out.
    if (NoAddr) {
      continue;
    }
    if (_ReadOps(pFile, pContext, Desc, NumOps, &e.Ops) != 1) {
      return -1;
    }
    pList->push_back(std::move(e));
  }
  return 1;
}

}  // namespace

// The list owns the head the reader made, so two lists must never hold the same pHead.
ELF_DW_LOCLIST::~ELF_DW_LOCLIST() {
  if (pHead != nullptr) {
    dwarf_loc_head_c_dealloc((Dwarf_Loc_Head_c)pHead);
  }
}

// Expects a fresh list, since pHead is overwritten. Returns 0 when the attribute is absent or no
// location, 1 on success and -1 for a location that cannot be read.
int ELF_DW_ReadLocation(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, ELF_DW_LOCLIST* pList) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, Attr, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0, Version = 0, OffSize = 0;
  int        r = 0;
  if (_Result(pFile, dwarf_whatform(A, &Form, &Err), &Err) == 1 &&
      dwarf_get_version_of_die(pDie, &Version, &OffSize) == DW_DLV_OK) {
    // The form alone does not decide: a data4 is a list pointer in DWARF 3 but a plain constant in
    // DWARF 4. Constants must not reach the location reader.
    enum Dwarf_Form_Class Class = dwarf_get_form_class(Version, Attr, OffSize, Form);
    if (Class == DW_FORM_CLASS_EXPRLOC || Class == DW_FORM_CLASS_BLOCK || Class == DW_FORM_CLASS_LOCLIST ||
        Class == DW_FORM_CLASS_LOCLISTPTR || Class == DW_FORM_CLASS_LOCLISTSPTR) {
      Dwarf_Loc_Head_c Head = nullptr;
      Dwarf_Unsigned   Count = 0;
      r = _Result(pFile, dwarf_get_loclist_c(A, &Head, &Count, &Err), &Err);
      if (r == 1) {
        // Handed to the list before the entries are read, so the destructor releases the head even
        // if _ReadHead fails.
        pList->pHead = Head;
        r = _ReadHead(pFile, pDie, Head, Count, &pList->Entries);
      }
      if (r != 1 || Count == 0) {
        ELF_ReportError(ELF_ERR_UNKNOWN_OP);  // an expression the reader cannot take apart (truncated)
        r = -1;
      }
    }
  }
  dwarf_dealloc_attribute(A);
  return r;
}

int ELF_DW_ReadExpression(ELF_FILE* pFile, ELF_DIE pContext, const uint8_t* pData, uint64_t Len,
                          ELF_DW_LOCLIST* pList) {
  // Defaults for an expression that comes without a DIE; a context replaces them with the values
  // of its own unit.
  Dwarf_Half  Version = 5, OffSize = 4, AddrSize = 0;
  Dwarf_Error Err = nullptr;
  if (pContext != nullptr) {
    dwarf_get_version_of_die(pContext, &Version, &OffSize);
    _Result(pFile, dwarf_get_die_address_size(pContext, &AddrSize, &Err), &Err);
  }
  // Covers both a missing context and a failed read: the class of the file then decides.
  if (AddrSize == 0) {
    AddrSize = (Dwarf_Half)(pFile->Is64 ? 8 : 4);
  }
  // A context whose version could not be read may leave a number the reader would refuse.
  if (Version < 2) {
    Version = 5;
  }
  Dwarf_Loc_Head_c Head = nullptr;
  Dwarf_Unsigned   Count = 0;
  int r = _Result(pFile, dwarf_loclist_from_expr_c(_Dbg(pFile), (Dwarf_Ptr)pData, Len, AddrSize, OffSize,
                                                   (Dwarf_Small)Version, &Head, &Count, &Err),
                  &Err);
  if (r != 1) {
    return -1;
  }
  pList->pHead = Head;
  return _ReadHead(pFile, pContext, Head, Count, &pList->Entries) == 1 ? 1 : -1;
}

//
// Address ranges and the call-frame rule
//
int ELF_DW_ReadRanges(ELF_FILE* pFile, ELF_DIE pDie, std::vector<ELF_DW_RANGE>* pList) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, DW_AT_ranges, &A, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0;
  int        r = -1;
  if (_Result(pFile, dwarf_whatform(A, &Form, &Err), &Err) == 1) {
    if (ELF_DW_Version(pDie) >= 5) {
      Dwarf_Unsigned Value = 0;
      // A rnglistx value is an index and is read as a number; the other form is an offset and is
      // read as a reference.
      int            rv = Form == DW_FORM_rnglistx ? _Result(pFile, dwarf_formudata(A, &Value, &Err), &Err)
                                                   : _Result(pFile, dwarf_global_formref(A, &Value, &Err), &Err);
      Dwarf_Rnglists_Head Head = nullptr;
      Dwarf_Unsigned      Count = 0, Global = 0;
      if (rv == 1 &&
          _Result(pFile, dwarf_rnglists_get_rle_head(A, Form, Value, &Head, &Count, &Global, &Err), &Err) == 1) {
        r = 1;
        for (Dwarf_Unsigned i = 0; i < Count; i++) {
          unsigned int   Len = 0, Code = 0;
          Dwarf_Unsigned Raw1 = 0, Raw2 = 0, c1 = 0, c2 = 0;
          if (_Result(pFile, dwarf_get_rnglists_entry_fields(Head, i, &Len, &Code, &Raw1, &Raw2, &c1, &c2, &Err),
                      &Err) != 1) {
            r = -1;
            break;
          }
          if (Code == DW_RLE_end_of_list) {
            break;
          }
          // Base entries have already been worked into the ranges that follow them, so passing
          // them on would add the base twice.
          if (Code != DW_RLE_base_address && Code != DW_RLE_base_addressx) {
            pList->push_back({ELF_DW_RANGE_ADDRESS, c1, c2});  // entries come cooked
          }
        }
        dwarf_dealloc_rnglists_head(Head);
      }
    } else {
      // Up to version 4 the pairs are handed over raw: after a base entry of 0x400000, the pair
      // 0x10, 0x20 means 0x400010 to 0x400020, and the caller does the adding. The second field of
      // a base entry holds the base.
      Dwarf_Off Off = 0;
      if (_Result(pFile, dwarf_global_formref(A, &Off, &Err), &Err) == 1) {
        Dwarf_Ranges*  paRange = nullptr;
        Dwarf_Signed   Count = 0;
        Dwarf_Unsigned Bytes = 0;
        Dwarf_Off      Real = 0;
        r = _Result(pFile, dwarf_get_ranges_b(_Dbg(pFile), Off, pDie, &Real, &paRange, &Count, &Bytes, &Err), &Err);
        if (r == 1) {
          for (Dwarf_Signed i = 0; i < Count; i++) {
            if (paRange[i].dwr_type == DW_RANGES_END) {
              break;
            }
            int Kind = paRange[i].dwr_type == DW_RANGES_ADDRESS_SELECTION ? ELF_DW_RANGE_BASE : ELF_DW_RANGE_OFFSETS;
            pList->push_back({Kind, paRange[i].dwr_addr1, paRange[i].dwr_addr2});
          }
          dwarf_ranges_dealloc(_Dbg(pFile), paRange, Count);
        }
      }
    }
  }
  dwarf_dealloc_attribute(A);
  return r;
}

// Answers how to compute the frame address at Pc: a rule of register 7 plus 16 gives *pRegister 7
// and *pOffset 16. ELF_DW_ReadFrames must have run; without frame data, or for a Pc outside it,
// the result is 0 and the outputs are untouched.
int ELF_DW_CfaRule(ELF_FILE* pFile, uint64_t Pc, int* pValueType, int* pOffsetRelevant, uint64_t* pRegister,
                   int64_t* pOffset) {
  if (pFile->Dwarf.pFdeList == nullptr) {
    return 0;
  }
  Dwarf_Fde   Fde = nullptr;
  Dwarf_Addr  Low = 0, High = 0;
  Dwarf_Error Err = nullptr;
  if (_Result(pFile, dwarf_get_fde_at_pc((Dwarf_Fde*)pFile->Dwarf.pFdeList, Pc, &Fde, &Low, &High, &Err), &Err) != 1) {
    return 0;
  }
  Dwarf_Small  Type = 0;
  Dwarf_Signed Relevant = 0, Reg = 0, Offset = 0;
  Dwarf_Ptr    pBlock = nullptr;
  Dwarf_Addr   RowPc = 0, NextPc = 0;
  Dwarf_Bool   More = 0;
  if (_Result(pFile, dwarf_get_fde_info_for_cfa_reg3_b(Fde, Pc, &Type, &Relevant, &Reg, &Offset, &pBlock, &RowPc,
                                                       &More, &NextPc, &Err),
              &Err) != 1) {
    return 0;
  }
  *pValueType = Type;
  *pOffsetRelevant = Relevant != 0;
  *pRegister = (uint64_t)Reg;
  *pOffset = Offset;
  return 1;
}

const char* ELF_DW_String(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, _Attr(pFile, pDie, Attr, &A, &Err), &Err) != 1) {
    return nullptr;
  }
  char* s = nullptr;
  int   r = _Result(pFile, dwarf_formstring(A, &s, &Err), &Err);
  // The attribute can go before the string is used, as the string does not belong to it. Callers
  // must not free the result, and it ends with the reader.
  dwarf_dealloc_attribute(A);
  return r == 1 ? s : nullptr;
}

// Returns 1 when the mask is the whole truth, so a clear bit proves absence. On 0 it may be
// incomplete. Attributes 0x03 and 0x49 give aMask[0] = 0x8 and aMask[1] = 0x200.
int ELF_DW_AttrMask(ELF_FILE* pFile, ELF_DIE pDie, uint64_t aMask[2]) {
  const _ABBREV_ATTRS& a = _AttrsOf(pFile, pDie);
  if (a.Known) {
    aMask[0] = a.aMask[0];
    aMask[1] = a.aMask[1];
    return a.HasHigh ? 0 : 1;
  }
  Dwarf_Attribute* paAttr = nullptr;
  Dwarf_Signed     Count = 0;
  Dwarf_Error      Err = nullptr;
  // The slower way, for an abbreviation that could not be read directly: the reader lists the
  // attributes of the DIE itself.
  aMask[0] = aMask[1] = 0;
  int r = _Result(pFile, dwarf_attrlist(pDie, &paAttr, &Count, &Err), &Err);
  if (r == 0) {
    return 1;  // no attributes
  }
  if (r < 0) {
    return 0;
  }
  int Ok = 1;
  for (Dwarf_Signed i = 0; i < Count; i++) {
    Dwarf_Half Attr = 0;
    if (_Result(pFile, dwarf_whatattr(paAttr[i], &Attr, &Err), &Err) != 1) {
      // The loop goes on after a failure, because each attribute still has to be released.
      Ok = 0;
    } else if (Attr < 0x80) {
      aMask[Attr / 64] |= 1ull << (Attr % 64);
    } else {
      Ok = 0;  // numbers above the mask: ask the reader each time
    }
    dwarf_dealloc_attribute(paAttr[i]);
  }
  dwarf_dealloc(_Dbg(pFile), paAttr, DW_DLA_LIST);
  return Ok;
}
