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

#include <libdwarf/dwarf.h>
#include <libdwarf/libdwarf.h>

namespace {

#define ELF_SHT_NOBITS 8u

struct _ACCESS {
  Dwarf_Obj_Access_Interface Iface;
  Dwarf_Obj_Access_Methods   Methods;
};

inline Dwarf_Debug _Dbg(const ELF_FILE* pFile) {
  return (Dwarf_Debug)pFile->Dwarf.pDbg;
}

/* Forwards a returned error to the hook and releases it: the result. */
int _Check(const ELF_FILE* pFile, int Res, Dwarf_Error Err) {
  if (Res == DW_DLV_ERROR) {
    if (Err != nullptr) {
      Dwarf_Unsigned No = dwarf_errno(Err);
      ELF_ReportReaderError((int)No, dwarf_errmsg(Err));
      if (No == DW_DLE_ALLOC_FAIL) {
        ELF_ReportError(ELF_ERR_NO_MEMORY);
      }
      dwarf_dealloc_error(_Dbg(pFile), Err);
    }
  }
  return Res;
}

int _Result(const ELF_FILE* pFile, int Res, Dwarf_Error Err) {
  Res = _Check(pFile, Res, Err);
  return Res == DW_DLV_OK ? 1 : (Res == DW_DLV_NO_ENTRY ? 0 : -1);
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
  pInfo->size = (s.sh_type == ELF_SHT_NOBITS || s.sh_addr == ELF_NO_ADDR) ? 0 : pFile->paSectionSize[Index];
  pInfo->name = pFile->pasSectionName[Index];
  pInfo->link = s.sh_link;
  pInfo->info = s.sh_info;
  pInfo->entrysize = s.sh_entsize;
  return DW_DLV_OK;
}

Dwarf_Endianness _GetByteOrder(void* pObj) {
  return ((const ELF_FILE*)pObj)->pHeader->e_ident[5] == 2 ? DW_OBJECT_MSB : DW_OBJECT_LSB;
}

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
  if (pFile->papSectionData[Index] == nullptr) {  // outside the image, or did not inflate
    *pError = 2;
    return DW_DLV_ERROR;
  }
  *ppData = pFile->papSectionData[Index];
  return DW_DLV_OK;
}

void _OnReaderError(Dwarf_Error Err, Dwarf_Ptr) {
  if (Err != nullptr) {
    ELF_ReportReaderError((int)dwarf_errno(Err), dwarf_errmsg(Err));
  }
}

}  // namespace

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
  Dwarf_Debug Dbg = nullptr;
  Dwarf_Error Err = nullptr;
  int Res = dwarf_object_init_b(&pA->Iface, _OnReaderError, nullptr, DW_GROUPNUMBER_ANY, &Dbg, &Err);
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

void ELF_DW_Finish(ELF_FILE* pFile) {
  ELF_DWARF_STATE& d = pFile->Dwarf;
  Dwarf_Debug      Dbg = _Dbg(pFile);
  for (uint32_t i = 0; i < d.LineContexts.Count; i++) {
    dwarf_srclines_dealloc_b((Dwarf_Line_Context)d.LineContexts.paItem[i]);
  }
  ELF_U64ListFree(&d.LineContexts);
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
}

int ELF_DW_NextUnit(ELF_FILE* pFile, int IsInfo, ELF_DW_UNIT* pUnit) {
  Dwarf_Unsigned Len = 0, TypeOff = 0, Next = 0;
  Dwarf_Half     Version = 0, AddrSize = 0, LenSize = 0, ExtSize = 0, Type = 0;
  Dwarf_Off      Abbrev = 0;
  Dwarf_Sig8     Sig;
  Dwarf_Error    Err = nullptr;
  int Res = dwarf_next_cu_header_d(_Dbg(pFile), IsInfo, &Len, &Version, &Abbrev, &AddrSize, &LenSize, &ExtSize, &Sig,
                                   &TypeOff, &Next, &Type, &Err);
  int r = _Result(pFile, Res, Err);
  if (r == 1) {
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
  int         r = _Result(pFile, dwarf_siblingof_b(_Dbg(pFile), nullptr, IsInfo, &Die, &Err), Err);
  *ppDie = r == 1 ? Die : nullptr;
  return r;
}

int ELF_DW_Child(ELF_FILE* pFile, ELF_DIE pDie, ELF_DIE* ppChild) {
  Dwarf_Die   Die = nullptr;
  Dwarf_Error Err = nullptr;
  int         r = _Result(pFile, dwarf_child(pDie, &Die, &Err), Err);
  *ppChild = r == 1 ? Die : nullptr;
  return r;
}

int ELF_DW_Sibling(ELF_FILE* pFile, ELF_DIE pDie, int IsInfo, ELF_DIE* ppSib) {
  Dwarf_Die   Die = nullptr;
  Dwarf_Error Err = nullptr;
  int         r = _Result(pFile, dwarf_siblingof_b(_Dbg(pFile), pDie, IsInfo, &Die, &Err), Err);
  *ppSib = r == 1 ? Die : nullptr;
  return r;
}

int ELF_DW_OffDie(ELF_FILE* pFile, uint64_t Offset, int IsInfo, ELF_DIE* ppDie) {
  Dwarf_Die   Die = nullptr;
  Dwarf_Error Err = nullptr;
  int         r = _Result(pFile, dwarf_offdie_b(_Dbg(pFile), Offset, IsInfo, &Die, &Err), Err);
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
  return _Result(pFile, dwarf_dieoffset(pDie, &Off, &Err), Err) == 1 ? Off : ~0ull;
}

int ELF_DW_IsInfo(ELF_DIE pDie) {
  return dwarf_get_die_infotypes_flag(pDie) ? 1 : 0;
}

uint16_t ELF_DW_Tag(ELF_FILE* pFile, ELF_DIE pDie) {
  Dwarf_Half  Tag = 0;
  Dwarf_Error Err = nullptr;
  return _Result(pFile, dwarf_tag(pDie, &Tag, &Err), Err) == 1 ? Tag : 0;
}

int ELF_DW_HasAttr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  Dwarf_Bool  Has = 0;
  Dwarf_Error Err = nullptr;
  return _Result(pFile, dwarf_hasattr(pDie, Attr, &Has, &Err), Err) == 1 && Has ? 1 : 0;
}

int ELF_DW_Flag(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, dwarf_attr(pDie, Attr, &A, &Err), Err) != 1) {
    return 0;
  }
  Dwarf_Bool Value = 0;
  int        r = _Result(pFile, dwarf_formflag(A, &Value, &Err), Err);
  dwarf_dealloc_attribute(A);
  return r == 1 && Value ? 1 : 0;
}

int ELF_DW_Unsigned(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pValue) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, dwarf_attr(pDie, Attr, &A, &Err), Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0;
  int        r = 0;
  if (dwarf_whatform(A, &Form, &Err) == DW_DLV_OK && Form == DW_FORM_sdata) {
    Dwarf_Signed s = 0;
    r = _Result(pFile, dwarf_formsdata(A, &s, &Err), Err) == 1 && s >= 0;
    *pValue = (uint64_t)s;
  } else {
    Dwarf_Unsigned u = 0;
    r = _Result(pFile, dwarf_formudata(A, &u, &Err), Err) == 1;
    *pValue = u;
  }
  dwarf_dealloc_attribute(A);
  return r;
}

int ELF_DW_Reference(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t* pOffset) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, dwarf_attr(pDie, Attr, &A, &Err), Err) != 1) {
    return 0;
  }
  Dwarf_Off Off = 0;
  int       r = _Result(pFile, dwarf_global_formref(A, &Off, &Err), Err);
  dwarf_dealloc_attribute(A);
  *pOffset = Off;
  return r == 1;
}

const char* ELF_DW_Name(ELF_FILE* pFile, ELF_DIE pDie) {
  char*       s = nullptr;
  Dwarf_Error Err = nullptr;
  return _Result(pFile, dwarf_diename(pDie, &s, &Err), Err) == 1 ? s : nullptr;
}

int ELF_DW_HasStaticLocation(ELF_FILE* pFile, ELF_DIE pDie) {
  Dwarf_Attribute A = nullptr;
  Dwarf_Error     Err = nullptr;
  if (_Result(pFile, dwarf_attr(pDie, DW_AT_location, &A, &Err), Err) != 1) {
    return 0;
  }
  Dwarf_Half Form = 0;
  int        Static = 0;
  if (_Result(pFile, dwarf_whatform(A, &Form, &Err), Err) == 1) {
    if (Form == DW_FORM_exprloc) {
      Dwarf_Unsigned Len = 0;
      Dwarf_Ptr      p = nullptr;
      if (_Result(pFile, dwarf_formexprloc(A, &Len, &p, &Err), Err) == 1 && Len > 0) {
        uint8_t Op = *(const uint8_t*)p;
        Static = Op == DW_OP_addr || Op == DW_OP_addrx || Op == DW_OP_GNU_addr_index;
      }
    } else if (Form == DW_FORM_block1 || Form == DW_FORM_block2 || Form == DW_FORM_block4 || Form == DW_FORM_block) {
      Dwarf_Block* pBlock = nullptr;
      if (_Result(pFile, dwarf_formblock(A, &pBlock, &Err), Err) == 1) {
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

int64_t ELF_DW_ReadLines(ELF_FILE* pFile, ELF_DIE pUnitDie) {
  Dwarf_Unsigned     Version = 0;
  Dwarf_Small        NumTables = 0;
  Dwarf_Line_Context Ctx = nullptr;
  Dwarf_Error        Err = nullptr;
  int                r = _Result(pFile, dwarf_srclines_b(pUnitDie, &Version, &NumTables, &Ctx, &Err), Err);
  if (r <= 0) {
    return r;
  }
  if (ELF_U64ListAppend(&pFile->Dwarf.LineContexts, (uint64_t)(uintptr_t)Ctx) != 0) {
    dwarf_srclines_dealloc_b(Ctx);
    ELF_ReportError(ELF_ERR_NO_MEMORY);
    return -1;
  }
  Dwarf_Line*  paLine = nullptr;
  Dwarf_Signed Count = 0;
  r = _Result(pFile, dwarf_srclines_from_linecontext(Ctx, &paLine, &Count, &Err), Err);
  if (r < 0) {
    return -1;
  }
  for (Dwarf_Signed i = 0; i < Count; i++) {
    if (ELF_ChunkArrayAppend(&pFile->Dwarf.Lines, &paLine[i]) != 0) {
      ELF_ReportError(ELF_ERR_NO_MEMORY);
      return -1;
    }
  }
  return Count;
}

namespace {

bool _IsDefine(unsigned Type) {
  return Type == DW_MACINFO_define || Type == DW_MACRO_define_strp || Type == DW_MACRO_define_sup ||
         Type == DW_MACRO_define_strx;
}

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
    int r = _Result(pFile, dwarf_get_macro_details(_Dbg(pFile), Off, 0, &Count, &paDetail, &Err), Err);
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
    dwarf_dealloc(_Dbg(pFile), paDetail, DW_DLA_STRING);
    if (Res != 0) {
      return -1;
    }
    if (Count == 0 || Last < Off) {
      break;  // no progress: never read the same place twice
    }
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
  ELF_U64_LIST Pending = {};
  int          Res = 0;
  bool         First = true;
  for (;;) {
    Dwarf_Unsigned      Version = 0, UnitOff = Offset, NumOps = 0, DataLen = 0;
    Dwarf_Macro_Context Ctx = nullptr;
    Dwarf_Error         Err = nullptr;
    int                 r;
    if (First && !ByOffset) {
      r = _Result(pFile, dwarf_get_macro_context(pUnitDie, &Version, &Ctx, &UnitOff, &NumOps, &DataLen, &Err), Err);
    } else {
      r = _Result(pFile,
                  dwarf_get_macro_context_by_offset(pUnitDie, Offset, &Version, &Ctx, &NumOps, &DataLen, &Err), Err);
      UnitOff = Offset;
    }
    First = false;
    if (r < 0) {
      Res = -1;
    }
    if (r == 1) {
      if (_Seen(&pFile->Dwarf.MacroUnitsSeen, UnitOff)) {
        dwarf_dealloc_macro_context(Ctx);
      } else {
        ELF_U64ListAppend(&pFile->Dwarf.MacroUnitsSeen, UnitOff);
        for (Dwarf_Unsigned i = 0; i < NumOps && Res == 0; i++) {
          Dwarf_Unsigned     OpOff = 0;
          Dwarf_Half         Op = 0, NumForms = 0;
          const Dwarf_Small* pForms = nullptr;
          if (_Result(pFile, dwarf_get_macro_op(Ctx, i, &OpOff, &Op, &NumForms, &pForms, &Err), Err) != 1) {
            Res = -1;
            break;
          }
          if (_IsDefine(Op)) {
            Res = _AddMacro(pFile, OpOff);
          } else if (Op == DW_MACRO_import || Op == DW_MACRO_import_sup) {
            Dwarf_Unsigned Target = 0;
            if (_Result(pFile, dwarf_get_macro_import(Ctx, i, &Target, &Err), Err) == 1 &&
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
    Offset = Pending.paItem[--Pending.Count];
  }
  ELF_U64ListFree(&Pending);
  return Res;
}

}  // namespace

int ELF_DW_ReadMacros(ELF_FILE* pFile) {
  int Res = _ReadMacinfo(pFile);
  if (ELF_FindSectionIndex(pFile, ELF_GetKnownSectionName(8)) >= 0) {
    for (uint64_t i = 0; i < pFile->Dwarf.Units.Count; i++) {
      ELF_DIE pDie = ELF_GetCachedDie(pFile, ELF_ChunkArrayGetU64(&pFile->Dwarf.Units, i));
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

int ELF_DW_ReadFrames(ELF_FILE* pFile) {
  Dwarf_Cie*   paCie = nullptr;
  Dwarf_Fde*   paFde = nullptr;
  Dwarf_Signed NumCies = 0, NumFdes = 0;
  Dwarf_Error  Err = nullptr;
  int          r = _Result(pFile, dwarf_get_fde_list(_Dbg(pFile), &paCie, &NumCies, &paFde, &NumFdes, &Err), Err);
  if (r == 1) {
    pFile->Dwarf.pCieList = paCie;
    pFile->Dwarf.pFdeList = paFde;
    pFile->Dwarf.NumCies = (uint64_t)NumCies;
    pFile->Dwarf.NumFdes = (uint64_t)NumFdes;
  }
  return r < 0 ? -1 : 0;
}
