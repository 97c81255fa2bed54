/*
 * Locations: the DWARF location expression (or the location-list entry
 * that covers a pc) of a DIE evaluated into at most two pieces, the
 * call-frame rule at a pc (the last one cached), static locations and the
 * address ranges of a DIE.
 */
#include "ELF_DWARF_Internal.h"
#include "ELF_Internal.h"

#include <cstring>

namespace {

// The ranges matter as much as the names: 0x08 to 0x11 is tested as one run of constants, and the
// register opcodes carry the register number in their distance from the first, so 0x53 is register
// 3.
enum : uint8_t {
  OP_addr = 0x03, OP_const1u = 0x08, OP_consts = 0x11, OP_plus_uconst = 0x23, OP_reg0 = 0x50, OP_reg31 = 0x6f,
  OP_breg0 = 0x70, OP_breg31 = 0x8f, OP_regx = 0x90, OP_fbreg = 0x91, OP_bregx = 0x92, OP_piece = 0x93,
  OP_call_frame_cfa = 0x9c, OP_bit_piece = 0x9d, OP_implicit_value = 0x9e, OP_stack_value = 0x9f, OP_addrx = 0xa1,
  OP_constx = 0xa2, OP_entry_value = 0xa3, OP_const_type = 0xa4, OP_regval_type = 0xa5, OP_GNU_entry_value = 0xf3,
  OP_GNU_addr_index = 0xfb, OP_GNU_const_index = 0xfc,
};

// Bounds the recursion between _EvalOp and _Eval. Four entry values inside one another are
// followed; a fifth is not read and counts as a failed entry value.
#define ELF_MAX_ENTRY_NESTING 4
#define ELF_FRAME_UNDEFINED_VAL 1034

// What stays the same through one evaluation, nested expressions included. Nothing here is owned;
// the struct only lives as long as the call in _LocationOf.
struct _EVAL {
  ELF_FILE* pFile;
  ELF_DIE   pContext;  // the DIE whose unit resolves address-table operations
  // Decides how a base-register operation is read: for ELF_AT_frame_base the sum is the result,
  // for other attributes it is the address where the object lies.
  uint16_t  Attr;
  // Needed by OP_call_frame_cfa alone; with ~0 that operation yields no piece.
  uint64_t  Pc;
};

ELF_LOCATION _Eval(const _EVAL& e, const std::vector<ELF_DW_OP>& Ops, int Nesting);

/* One operation: 1 element made, 0 failure (the caller reports it), -1
 * failure already reported. */
int _EvalOp(const _EVAL& e, const ELF_DW_OP& Op, ELF_LOC_PIECE* p, int Nesting) {
  // Each branch sets only the fields its kind uses, so the others must start at 0.
  std::memset(p, 0, sizeof(*p));
  uint8_t o = Op.Op;
  if (o == OP_addr) {
    p->Kind = ELF_LOC_ADDRESS;
    p->Address = Op.Opd1;
  } else if (o >= OP_const1u && o <= OP_consts) {
    p->Kind = ELF_LOC_CONSTANT;
    // Signed and unsigned constants share this path: the piece keeps the 64 bits and does not
    // record the sign.
    p->Constant = Op.Opd1;
  } else if (o == OP_plus_uconst) {
    p->Kind = ELF_LOC_MEMBER_OFFSET;
    p->Offset = (int64_t)Op.Opd1;
  } else if (o >= OP_reg0 && o <= OP_reg31) {
    p->Kind = ELF_LOC_REGISTER;
    p->Register = o - OP_reg0;
  } else if ((o >= OP_breg0 && o <= OP_breg31) || o == OP_bregx) {
    // OP_bregx holds register and offset in its two operands, the short forms hold the register in
    // the opcode. 0x76 with operand -16 gives register 6 and offset -16.
    uint32_t Reg = o == OP_bregx ? (uint32_t)Op.Opd1 : (uint32_t)(o - OP_breg0);
    int64_t  Off = (int64_t)(o == OP_bregx ? Op.Opd2 : Op.Opd1);
    if (e.Attr == ELF_AT_frame_base) {
      p->Kind = ELF_LOC_REG_OFFSET;
      p->Register = Reg;
      p->Offset = Off;
    } else {
      p->Kind = ELF_LOC_AT_REG_OFFSET;
      p->Nested.Kind = ELF_LOC_REG_OFFSET;
      p->Nested.Register = Reg;
      p->Nested.Offset = Off;
    }
  } else if (o == OP_regx || o == OP_regval_type) {
    p->Kind = ELF_LOC_REGISTER;
    p->Register = (uint32_t)Op.Opd1;
  } else if (o == OP_fbreg) {
    p->Kind = ELF_LOC_FRAME_OFFSET;
    // Only the offset is kept. The frame base it counts from is the location of the enclosing
    // function, which the caller has to ask for separately.
    p->Offset = (int64_t)Op.Opd1;
  } else if (o == OP_call_frame_cfa) {
    ELF_LOCATION Cfa = ELF_GetFrameCfa(e.pFile, e.Pc);
    // -1 instead of 0 keeps _Eval from reporting an unknown operation. A pc of ~0 ends here
    // without a report at all.
    if (Cfa.NumPieces == 0) {
      return -1;
    }
    *p = Cfa.aPiece[0];
  } else if (o == OP_implicit_value || o == OP_const_type) {
    uint64_t Len = Op.BlockLen;
    // The copy below writes Len bytes into Constant, so a longer block is reported and cut: of 16
    // bytes the first 8 are kept and Size becomes 8.
    if (Len > 8) {
      ELF_ReportError(ELF_ERR_IMPLICIT_LENGTH);
      Len = 8;
    }
    p->Kind = ELF_LOC_CONSTANT;
    p->Size = Len;
    // A block shorter than 8 bytes leaves the rest of the constant 0 from the memset; without a
    // block the constant stays 0 but Size is still set.
    if (Op.pBlock != nullptr) {
      std::memcpy(&p->Constant, Op.pBlock, Len);  // the target's byte order, as stored
    }
  } else if (o == OP_addrx || o == OP_GNU_addr_index) {
    p->Kind = ELF_LOC_ADDRESS;
    // The second operand is taken as the address itself; no table is read at this point.
    p->Address = Op.Opd2;
  } else if (o == OP_constx || o == OP_GNU_const_index) {
    p->Kind = ELF_LOC_CONSTANT;
    p->Constant = Op.Opd2;
  } else if (o == OP_entry_value || o == OP_GNU_entry_value) {
    ELF_DW_LOCLIST Inner;
    ELF_LOCATION   l = {};
    // The block is an expression of its own, read against the same DIE and evaluated one level
    // deeper. If any condition fails, l keeps no pieces and the check below reports it.
    if (Nesting < ELF_MAX_ENTRY_NESTING && Op.pBlock != nullptr && Op.BlockLen > 0 &&
        ELF_DW_ReadExpression(e.pFile, e.pContext, Op.pBlock, Op.BlockLen, &Inner) == 1 && !Inner.Entries.empty()) {
      l = _Eval(e, Inner.Entries[0].Ops, Nesting + 1);
    }
    if (l.NumPieces == 0) {
      ELF_ReportError(ELF_ERR_ENTRY_VALUE);
      return -1;
    }
    p->Kind = ELF_LOC_ENTRY_VALUE;
    // Only the first inner piece is carried over, and of it the kind, address, register and
    // offset.
    p->Nested.Kind = l.aPiece[0].Kind;
    p->Nested.Address = l.aPiece[0].Address;
    p->Nested.Register = l.aPiece[0].Register;
    p->Nested.Offset = l.aPiece[0].Offset;
  } else {
    // Size markers and OP_stack_value end here as well as unknown opcodes; _Eval tells them apart.
    return 0;
  }
  return 1;
}

// Translates the operations instead of running a stack machine: each gives at most one piece, then
// a trailing offset is folded into the first piece and a final stack value wraps it. The two last
// steps must keep this order.
ELF_LOCATION _Eval(const _EVAL& e, const std::vector<ELF_DW_OP>& Ops, int Nesting) {
  ELF_LOCATION l = {};
  for (const ELF_DW_OP& Op : Ops) {
    ELF_LOC_PIECE Piece;
    int           r = _EvalOp(e, Op, &Piece, Nesting);
    if (r <= 0) {
      // A size marker belongs to the piece before it: register 3, size 8, register 4, size 8
      // become two register pieces of 8 bytes. A marker with nothing before it describes an absent
      // part and is skipped silently.
      if (Op.Op == OP_piece) {
        if (l.NumPieces > 0) {
          l.aPiece[l.NumPieces - 1].Size = Op.Opd1;
        }
      } else if (Op.Op == OP_bit_piece) {
        ELF_ReportError(ELF_ERR_BIT_PIECE);
      } else if (r == 0 && Op.Op != OP_stack_value) {  // the stack value is read below
        ELF_ReportError(ELF_ERR_UNKNOWN_OP);
      }
      continue;
    }
    // Tested only once an operation has made a piece, so size markers after the second piece still
    // take effect. The first two pieces are returned.
    if (l.NumPieces == 2) {
      ELF_ReportError(ELF_ERR_THIRD_PIECE);
      break;
    }
    l.aPiece[l.NumPieces++] = Piece;
  }
  // An offset in second place is an addition to the first piece and not a part of the object.
  // Address 0x1000 and offset 8 become the single address 0x1008; frame offset -32 and offset 8
  // become -24.
  if (l.NumPieces == 2 && l.aPiece[1].Kind == ELF_LOC_MEMBER_OFFSET) {
    ELF_LOC_PIECE& p = l.aPiece[0];
    int64_t        Off = l.aPiece[1].Offset;
    if (p.Kind == ELF_LOC_ADDRESS) {
      p.Address += (uint64_t)Off;
    } else if (p.Kind == ELF_LOC_REGISTER) {
      p.Kind = ELF_LOC_REG_OFFSET;
      p.Offset = Off;
    } else {
      // Added as unsigned so that an overflow wraps instead of being undefined.
      p.Offset = (int64_t)((uint64_t)p.Offset + (uint64_t)Off);
    }
    std::memset(&l.aPiece[1], 0, sizeof(l.aPiece[1]));
    l.NumPieces = 1;
  }
  // Needs exactly one piece, hence the folding first. Frame offset -24 moves into Nested and the
  // piece itself only says that this is the value, not where it lies; Constant and Size stay where
  // they are.
  if (l.NumPieces == 1 && !Ops.empty() && Ops.back().Op == OP_stack_value) {
    ELF_LOC_PIECE& p = l.aPiece[0];
    p.Nested.Kind = p.Kind;
    p.Nested.Address = p.Address;
    p.Nested.Register = p.Register;
    p.Nested.Offset = p.Offset;
    p.Kind = ELF_LOC_STACK_VALUE;
    p.Address = 0;
    p.Register = 0;
    p.Offset = 0;
  }
  return l;
}

// Pc 0 and ~0 stand for no particular pc and accept any entry. High is exclusive, so 0x10 to 0x20
// covers 0x1f but not 0x20; an entry with equal bounds covers just that address.
bool _Covers(const ELF_DW_LOCENTRY& e, uint64_t Pc) {
  if (Pc == 0 || Pc == ~0ull || !e.Bounded) {
    return true;
  }
  return (Pc >= e.Low && Pc < e.High) || (e.Low == e.High && Pc == e.Low);
}

/* The evaluated location of one attribute; *pHas tells whether the DIE (or
 * what it inherits from) holds the attribute. */
ELF_LOCATION _LocationOf(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, uint64_t Pc, ELF_DIE* ppOwner) {
  ELF_LOCATION l = {};
  ELF_DIE      pOwner = ELF_GetAttr(pFile, pDie, Attr);
  *ppOwner = pOwner;
  // A null owner means the attribute is absent; an owner together with no pieces means it is there
  // but gave no location. ELF_GetDieLocation relies on the difference.
  if (pOwner == nullptr) {
    return l;
  }
  ELF_DW_LOCLIST List;
  if (ELF_DW_ReadLocation(pFile, pOwner, Attr, &List) != 1) {
    return l;
  }
  for (const ELF_DW_LOCENTRY& e : List.Entries) {
    // The first covering entry with operations decides, even if it evaluates to no pieces.
    if (!e.Ops.empty() && _Covers(e, Pc)) {
      _EVAL Eval = {pFile, pOwner, Attr, Pc};
      return _Eval(Eval, e.Ops, 0);
    }
  }
  return l;
}

ELF_LOCATION _OnePiece(uint32_t Kind, int64_t Offset) {
  ELF_LOCATION l = {};
  l.NumPieces = 1;
  l.aPiece[0].Kind = Kind;
  l.aPiece[0].Offset = Offset;
  return l;
}

}  // namespace

// The tag picks the attribute: the offset in the class for members and base classes, the frame
// base for functions, the location for the rest. No pieces means no location was found.
ELF_LOCATION ELF_GetDieLocation(ELF_FILE* pFile, ELF_DIE pDie, uint64_t Pc) {
  ELF_LOCATION l = {};
  if (pDie == nullptr) {
    return l;
  }
  uint16_t Tag = ELF_DW_Tag(pFile, pDie);
  ELF_DIE  pOwner = nullptr;
  if (Tag == ELF_TAG_member || Tag == ELF_TAG_inheritance) {
    // A member offset does not depend on the pc, so 0 is passed to take the first entry.
    l = _LocationOf(pFile, pDie, ELF_AT_data_member_location, 0, &pOwner);
    if (l.NumPieces == 0) {
      uint64_t v = 0;
      int      Class = 0;
      // No expression was evaluated, so the attribute may be a plain number: 16 gives member
      // offset 16. A reference-class value points elsewhere and is not an offset.
      if (pOwner != nullptr && ELF_DW_AttrValue(pFile, pOwner, ELF_AT_data_member_location, &v, &Class) &&
          Class != ELF_DW_CLASS_REFERENCE) {
        return _OnePiece(ELF_LOC_MEMBER_OFFSET, (int64_t)v);  // a constant offset
      }
      // The bit offset counts from the start of the containing type, so the byte offset is 0.
      if (pOwner == nullptr && ELF_GetAttr(pFile, pDie, ELF_AT_data_bit_offset) != nullptr) {
        return _OnePiece(ELF_LOC_MEMBER_OFFSET, 0);
      }
      // DWARF lets union members leave out their offset, as they all start at 0. The parent is
      // only asked when no offset attribute exists.
      ELF_DIE pParent = pOwner ? nullptr : ELF_GetParentDie(pFile, pDie);
      if (pParent != nullptr && ELF_DW_Tag(pFile, pParent) == ELF_TAG_union) {
        return _OnePiece(ELF_LOC_MEMBER_OFFSET, 0);
      }
      if (Tag == ELF_TAG_member) {
        l = _LocationOf(pFile, pDie, ELF_AT_location, Pc, &pOwner);  // a static member
      }
    }
    return l;
  }
  uint16_t Attr = Tag == ELF_TAG_inlined_subroutine || Tag == ELF_TAG_subprogram ? ELF_AT_frame_base : ELF_AT_location;
  return _LocationOf(pFile, pDie, Attr, Pc, &pOwner);
}

int ELF_HasStaticLocation(ELF_FILE* pFile, ELF_DIE pDie) {
  ELF_DIE      pOwner = nullptr;
  ELF_LOCATION l = _LocationOf(pFile, pDie, ELF_AT_location, ~0ull, &pOwner);
  // The first piece has to be an address; the loop's allowance for registers and constants
  // therefore only matters for a second piece.
  if (l.NumPieces == 0 || l.aPiece[0].Kind != ELF_LOC_ADDRESS) {
    return 0;
  }
  for (uint32_t i = 0; i < l.NumPieces; i++) {
    const ELF_LOC_PIECE& p = l.aPiece[i];
    // These two numbers are markers and name no real register.
    bool Reg = (p.Kind == ELF_LOC_REGISTER || p.Kind == ELF_LOC_REG_OFFSET) && p.Register != ELF_FRAME_UNDEFINED_VAL &&
               p.Register != ELF_DW_FRAME_SAME_VAL;
    if (p.Kind != ELF_LOC_CONSTANT && p.Kind != ELF_LOC_ADDRESS && !Reg) {
      return 0;
    }
  }
  return 1;
}

ELF_LOCATION ELF_GetFrameCfa(ELF_FILE* pFile, uint64_t Pc) {
  ELF_LOCATION l = {};
  // ~0 has the same bits as the initial FramePc of -1 and is turned away before the cache is
  // looked at.
  if (Pc == ~0ull || !ELF_IsValid(pFile) || pFile->Dwarf.pDbg == nullptr) {
    return l;
  }
  ELF_DWARF_STATE& d = pFile->Dwarf;
  if (d.FrameCached && (uint64_t)d.FramePc == Pc) {
    return d.FrameRule;
  }
  int      Type = 0, Relevant = 0;
  uint64_t Reg = 0;
  int64_t  Off = 0;
  if (ELF_DW_CfaRule(pFile, Pc, &Type, &Relevant, &Reg, &Off) != 1) {
    return l;
  }
  ELF_LOC_PIECE& p = l.aPiece[0];
  if (Reg == ELF_DW_FRAME_SAME_VAL) {
    p.Kind = ELF_LOC_REGISTER;
  } else if (Type == ELF_DW_EXPR_OFFSET) {
    // When the offset is not relevant the rule is the bare register. Register 7 with a relevant
    // offset of 16 gives register 7 plus 16.
    p.Kind = Relevant ? ELF_LOC_REG_OFFSET : ELF_LOC_REGISTER;
    p.Register = (uint32_t)Reg;
    p.Offset = Relevant ? Off : 0;
  } else if (Type == ELF_DW_EXPR_VAL_OFFSET) {
    p.Kind = ELF_LOC_CFA_OFFSET;
    p.Offset = Off;
  } else {
    ELF_ReportError(Type == ELF_DW_EXPR_EXPRESSION ? ELF_ERR_CFA_EXPRESSION
                    : Type == ELF_DW_EXPR_VAL_EXPR ? ELF_ERR_CFA_VAL_EXPR
                                                   : ELF_ERR_CFA_RULE);
    return l;
  }
  l.NumPieces = 1;
  // Only a usable rule is cached; a pc that failed is looked up, and reported, again. FramePc is
  // signed and cast back for the comparison, so high addresses survive.
  d.FramePc = (int64_t)Pc;
  d.FrameRule = l;
  d.FrameCached = 1;
  return l;
}

// Returns how many ranges exist, which may exceed Max; no more than Max are written. A null
// paRange just counts them.
uint32_t ELF_GetDieAddrRanges(ELF_FILE* pFile, ELF_DIE pDie, uint32_t Max, ELF_ADDR_RANGE* paRange) {
  if (pDie == nullptr) {
    return 0;
  }
  int      HasLow = 0, HasHigh = 0, HighClass = 0;
  uint64_t Low = ELF_GetAttrValue(pFile, pDie, ELF_AT_low_pc, &HasLow, nullptr);
  uint64_t High = ELF_GetAttrValue(pFile, pDie, ELF_AT_high_pc, &HasHigh, &HighClass);
  // A high pc that is no address is a length: low 0x1000 and high 0x40 end at 0x1040.
  if (HasHigh && HighClass != ELF_DW_CLASS_ADDRESS) {
    High = Low + High;
  }
  if (HasLow && HasHigh && Low < High) {
    if (Max > 0 && paRange != nullptr) {
      paRange[0] = {Low, High};
    }
    return 1;
  }
  ELF_DIE pOwner = ELF_GetAttr(pFile, pDie, ELF_AT_ranges);
  std::vector<ELF_DW_RANGE> List;
  if (pOwner == nullptr || ELF_DW_ReadRanges(pFile, pOwner, &List) != 1) {
    return 0;
  }
  ELF_DIE  pUnit = ELF_GetUnitDie(pFile, pOwner);
  // Offset pairs count from the unit's low pc until the list sets another base. With base 0x400000
  // the pair 0x10, 0x30 gives 0x400010 to 0x400030.
  uint64_t Base = pUnit ? ELF_GetAttrValue(pFile, pUnit, ELF_AT_low_pc, nullptr, nullptr) : 0;
  uint32_t n = 0;
  for (const ELF_DW_RANGE& r : List) {
    ELF_ADDR_RANGE a;
    if (r.Kind == ELF_DW_RANGE_BASE) {
      Base = r.Second;
      continue;
    }
    a = r.Kind == ELF_DW_RANGE_OFFSETS ? ELF_ADDR_RANGE{Base + r.First, Base + r.Second}
                                       : ELF_ADDR_RANGE{r.First, r.Second};
    // Ranges that begin at address 0 or run backwards are left out of the count too; an empty
    // range elsewhere is kept.
    if (a.End >= a.Start && a.Start != 0 && a.End != 0) {
      if (paRange != nullptr && n < Max) {
        paRange[n] = a;
      }
      n++;
    }
  }
  return n;
}
