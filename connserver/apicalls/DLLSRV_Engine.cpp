/*
 * The engine of the declared rows: the common pattern of a handler. Read
 * the request's scalars, lay the row's areas out back to back in the
 * connection's scratch buffer (sizes in 64 bits, at most
 * DLLSRV_MAX_SCRATCH; output areas zeroed), read the rest of the request
 * into them, call the library once, then write u32 0 and the reply fields
 * under their conditions. Nothing is written before the whole request is
 * in, so a request that breaks off leaves no partial reply.
 */
#include "DLLSRV_APICALL.h"
#include "OUT.h"

#include <cstring>

namespace {

int _ReadScalar(const DLLSRV_ROW* pRow, const DLLSRV_IN_FIELD& f, SOCKSTREAM* s, DLLSRV_CALL* c) {
  uint64_t& v = c->aValue[f.Slot % DLLSRV_MAX_VALUES];
  v = 0;
  switch (f.Kind) {
    case DLLSRV_IN_U8: return SOCKSTREAM_Read(s, &v, 1);
    case DLLSRV_IN_U16: return SOCKSTREAM_Read(s, &v, 2);
    case DLLSRV_IN_U32: return SOCKSTREAM_Read(s, &v, 4);
    case DLLSRV_IN_U64: return SOCKSTREAM_Read(s, &v, 8);
    case DLLSRV_IN_ADDR: return SOCKSTREAM_Read(s, &v, (pRow->Flags & DLLSRV_ROW_64) != 0 ? 8 : 4);
    default: return -1;
  }
}

bool _NeedsArea(uint8_t Kind) {
  return Kind == DLLSRV_IN_BYTES || Kind == DLLSRV_IN_AREA || Kind == DLLSRV_IN_SIZED;
}

/* The client's bytes of an area: slot x Mul + Add (or the slot's bits set
 * x Mul + Add), saturated at 2^64 - 1; 0 for a POSITIVE area whose slot is
 * not. */
uint64_t _AreaData(const DLLSRV_AREA& a, const DLLSRV_CALL& c) {
  uint64_t v = a.Slot == 0xFF ? 0 : c.aValue[a.Slot % DLLSRV_MAX_VALUES];
  if ((a.Flags & DLLSRV_AREA_POSITIVE) != 0 && (int32_t)(uint32_t)v <= 0) {
    return 0;
  }
  if ((a.Flags & DLLSRV_AREA_POPCOUNT) != 0) {
    v = (uint64_t)__builtin_popcountll(v);
  }
  if ((a.Flags & DLLSRV_AREA_BITS) != 0) {
    v = ((v & 0xFFFFFFFFu) + 7) / 8;
  }
  unsigned __int128 n = (unsigned __int128)v * a.Mul + a.Add;
  return n > UINT64_MAX ? UINT64_MAX : (uint64_t)n;
}

/* The area's size: its data and the NUL of an input text (none for an
 * empty text that goes to the call as null). */
uint64_t _AreaSize(const DLLSRV_AREA& a, uint64_t Data) {
  if ((a.Flags & DLLSRV_AREA_NUL) == 0 || (Data == 0 && (a.Flags & DLLSRV_AREA_NULL_IF_0) != 0)) {
    return Data;
  }
  return Data == UINT64_MAX ? Data : Data + 1;
}

/* An area's offset: an aligned one starts at the next multiple of 8 (never beyond 2^64 - 1). */
uint64_t _Aligned(const DLLSRV_AREA& a, uint64_t Off) {
  if ((a.Flags & DLLSRV_AREA_ALIGN) == 0 || Off > UINT64_MAX - 7) {
    return Off;
  }
  return (Off + 7) & ~(uint64_t)7;
}

bool _Holds(uint8_t Cond, int64_t Result) {
  switch (Cond & ~DLLSRV_AND_AREA) {
    case DLLSRV_IF_RESULT_GE0: return (int32_t)Result >= 0;
    case DLLSRV_IF_RESULT_GT0: return (int32_t)Result > 0;
    case DLLSRV_IF_RESULT_EQ0: return (int32_t)Result == 0;
    case DLLSRV_IF_RESULT_U8_EQ0: return (uint8_t)Result == 0;
    default: return true;
  }
}

/* A text of an area: up to its NUL, never beyond the area. */
void _WriteAreaText(SOCKSTREAM* s, const uint8_t* p, uint64_t Size) {
  if (p == nullptr || Size == 0) {
    SOCKSTREAM_WriteU32(s, 0);
    return;
  }
  uint32_t n = (uint32_t)strnlen(reinterpret_cast<const char*>(p), (size_t)Size);
  SOCKSTREAM_WriteU32(s, n + 1);
  SOCKSTREAM_Write(s, p, n);
  SOCKSTREAM_WriteU8(s, 0);
}

/* n bytes of an area, never beyond it (a library that answers more than
 * was asked does not make the server send memory behind the area). */
void _WriteAreaBytes(SOCKSTREAM* s, const uint8_t* p, uint64_t Size, uint64_t n) {
  if (p != nullptr && n > 0) {
    SOCKSTREAM_Write(s, p, (uint32_t)(n < Size ? n : Size));
  }
}

/* A structure as its size field says, within its area: a size field the
 * library set beyond the area is sent as the area's size. */
void _WriteSized(SOCKSTREAM* s, uint8_t* p, uint64_t Size) {
  if (p == nullptr || Size < 4) {
    SOCKSTREAM_WriteU32(s, 4);
    return;
  }
  uint32_t n;
  memcpy(&n, p, 4);
  if (n > Size) {
    n = (uint32_t)Size;
    memcpy(p, &n, 4);
  }
  SOCKSTREAM_WriteSizedStruct(s, p);
}

}  // namespace

uint8_t* DLLSRV_GetAreas(CONN_INFO* pConn, uint64_t Size) {
  uint8_t* pBuf = Size > DLLSRV_MAX_SCRATCH ? nullptr
                                            : static_cast<uint8_t*>(DLLSRV_GetScratchBuffer(pConn, (uint32_t)Size));
  if (pBuf == nullptr) {
    OUT_Error("DLLSRV:   C%X: Internal error: Failed to allocate %u bytes of intermediate buffer",
              (unsigned)pConn->Stream.Socket, (unsigned)(Size > UINT32_MAX ? UINT32_MAX : Size));
  }
  return pBuf;
}

void* DLLSRV_GetEntry(const CONN_INFO* pConn, uint32_t Entry) {
  void* pf = ZELVO_GetpFunc(Entry);
  if (pf == nullptr) {
    OUT_Error("DLLSRV:   C%X: %s", (unsigned)pConn->Stream.Socket, "Internal error: Failed load function");
  }
  return pf;
}

int DLLSRV_ExceedsSpace(const CONN_INFO* pConn) {
  OUT_Error("DLLSRV:   C%X: Internal error: Request exceeds announced buffer space", (unsigned)pConn->Stream.Socket);
  return -1;
}

int DLLSRV_UnsupportedItemSize(const CONN_INFO* pConn, unsigned ItemSize) {
  OUT_Error("DLLSRV:   C%X: Internal error: Unsupported item size (%u bytes)", (unsigned)pConn->Stream.Socket,
            ItemSize);
  return -1;
}

int DLLSRV_RunRow(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  if (pConn->pCall == nullptr || pConn->pCall->pRow == nullptr) {
    return -1;
  }
  return DLLSRV_RunRowOf(static_cast<const DLLSRV_ROW*>(pConn->pCall->pRow), pState, pConn);
}

int DLLSRV_RunRowOf(const DLLSRV_ROW* pRow, DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  DLLSRV_CALL c = {};
  c.pState = pState;
  c.pConn = pConn;
  /* the scalars before the first variable-size field */
  int i = 0;
  for (; i < DLLSRV_MAX_FIELDS && pRow->aIn[i].Kind != DLLSRV_IN_END && !_NeedsArea(pRow->aIn[i].Kind); ++i) {
    const DLLSRV_IN_FIELD& f = pRow->aIn[i];
    bool Ok = f.Kind == DLLSRV_IN_NONZERO ? c.aValue[f.Slot % DLLSRV_MAX_VALUES] != 0 : _ReadScalar(pRow, f, s, &c) == 0;
    if (!Ok) {
      DLLSRV_LogCommBroken(s);
      return -1;
    }
  }
  /* the areas, back to back in the scratch buffer; the sum in 64 bits */
  uint64_t Total = 0;
  for (int a = 0; a < pRow->NumAreas && a < DLLSRV_MAX_AREAS; ++a) {
    c.aAreaData[a] = _AreaData(pRow->aArea[a], c);
    c.aAreaSize[a] = _AreaSize(pRow->aArea[a], c.aAreaData[a]);
    Total = _Aligned(pRow->aArea[a], Total);
    Total = Total + c.aAreaSize[a] < Total ? UINT64_MAX : Total + c.aAreaSize[a];
  }
  if (pRow->NumAreas > 0 && (Total > 0 || (pRow->Flags & DLLSRV_ROW_ALWAYS_BUF) != 0)) {
    uint8_t* pBuf = DLLSRV_GetAreas(pConn, Total);
    if (pBuf == nullptr) {
      return -1;
    }
    uint64_t Off = 0;
    for (int a = 0; a < pRow->NumAreas && a < DLLSRV_MAX_AREAS; ++a) {
      const DLLSRV_AREA& Area = pRow->aArea[a];
      Off = _Aligned(Area, Off);
      bool Null = c.aAreaSize[a] == 0 && (Area.Flags & DLLSRV_AREA_NULL_IF_0) != 0;
      c.apArea[a] = Null ? nullptr : pBuf + Off;
      if ((Area.Flags & (DLLSRV_AREA_OUT | DLLSRV_AREA_NUL | DLLSRV_AREA_SIZE_FIELD)) != 0 && c.aAreaSize[a] > 0) {
        memset(pBuf + Off, 0, (size_t)c.aAreaSize[a]);  /* nothing of an earlier call reaches the client */
      }
      if ((Area.Flags & DLLSRV_AREA_SIZE_FIELD) != 0 && c.aAreaSize[a] >= 4) {
        uint32_t n = (uint32_t)c.aAreaSize[a];
        memcpy(pBuf + Off, &n, 4);
      }
      Off += c.aAreaSize[a];
    }
  }
  /* the rest of the request, the variable-size data into its areas */
  for (; i < DLLSRV_MAX_FIELDS && pRow->aIn[i].Kind != DLLSRV_IN_END; ++i) {
    const DLLSRV_IN_FIELD& f = pRow->aIn[i];
    const int a = f.Slot % DLLSRV_MAX_AREAS;
    bool Ok;
    if (f.Kind == DLLSRV_IN_BYTES) {
      uint64_t n = c.aValue[f.Arg % DLLSRV_MAX_VALUES];
      Ok = n <= c.aAreaSize[a] && SOCKSTREAM_Read(s, c.apArea[a], (uint32_t)n) == 0;
    } else if (f.Kind == DLLSRV_IN_AREA) {
      Ok = c.aAreaData[a] <= c.aAreaSize[a] && SOCKSTREAM_Read(s, c.apArea[a], (uint32_t)c.aAreaData[a]) == 0;
    } else if (f.Kind == DLLSRV_IN_SIZED) {
      if (c.apArea[a] == nullptr || c.aAreaSize[a] < 4 ||
          SOCKSTREAM_ReadSizedStruct(s, c.apArea[a], (uint32_t)c.aAreaSize[a]) < 0) {
        return -1;  /* the stream has logged the broken communication */
      }
      Ok = true;
    } else if (f.Kind == DLLSRV_IN_NONZERO) {
      Ok = c.aValue[f.Slot % DLLSRV_MAX_VALUES] != 0;
    } else {
      Ok = _ReadScalar(pRow, f, s, &c) == 0;
    }
    if (!Ok) {
      DLLSRV_LogCommBroken(s);
      return -1;
    }
  }
  for (int a = 0; a < pRow->NumAreas && a < DLLSRV_MAX_AREAS; ++a) {
    if ((pRow->aArea[a].Flags & DLLSRV_AREA_NUL) != 0 && c.apArea[a] != nullptr && c.aAreaSize[a] > 0) {
      c.apArea[a][c.aAreaSize[a] - 1] = 0;  /* an input text always ends */
    }
  }
  pRow->pfCall(c);
  if (c.Failed != 0) {
    return -1;  /* the call has logged why */
  }
  SOCKSTREAM_WriteU32(s, 0);
  for (int o = 0; o < DLLSRV_MAX_FIELDS && pRow->aOut[o].Kind != DLLSRV_OUT_END; ++o) {
    const DLLSRV_OUT_FIELD& f = pRow->aOut[o];
    const int a = f.Arg % DLLSRV_MAX_AREAS;
    bool Holds = _Holds(f.Cond, c.Result) && ((f.Cond & DLLSRV_AND_AREA) == 0 || c.apArea[a] != nullptr);
    if (!Holds && f.Kind != DLLSRV_OUT_STR_AREA_OR_NONE) {
      continue;
    }
    switch (f.Kind) {
      case DLLSRV_OUT_I32_RESULT: SOCKSTREAM_WriteU32(s, (uint32_t)(int32_t)c.Result); break;
      case DLLSRV_OUT_U8_RESULT: SOCKSTREAM_WriteU8(s, (uint8_t)c.Result); break;
      case DLLSRV_OUT_U16_RESULT: SOCKSTREAM_WriteU16(s, (uint16_t)c.Result); break;
      case DLLSRV_OUT_U32_RESULT: SOCKSTREAM_WriteU32(s, (uint32_t)c.Result); break;
      case DLLSRV_OUT_I8_RESULT: SOCKSTREAM_WriteU32(s, (uint32_t)(int32_t)(int8_t)(uint8_t)c.Result); break;
      case DLLSRV_OUT_I32_ZERO: SOCKSTREAM_WriteU32(s, 0); break;
      case DLLSRV_OUT_STR_AREA: _WriteAreaText(s, c.apArea[a], c.aAreaSize[a]); break;
      case DLLSRV_OUT_STR_AREA_OR_NONE:
        if (Holds) {
          _WriteAreaText(s, c.apArea[a], c.aAreaSize[a]);
        } else {
          SOCKSTREAM_WriteU32(s, 0);
        }
        break;
      case DLLSRV_OUT_STR_RESULT: SOCKSTREAM_WriteString(s, c.sResult); break;
      case DLLSRV_OUT_BYTES_AREA: _WriteAreaBytes(s, c.apArea[a], c.aAreaSize[a], c.aAreaSize[a]); break;
      case DLLSRV_OUT_BYTES_RESULT:
        if ((int32_t)c.Result > 0) {
          _WriteAreaBytes(s, c.apArea[a], c.aAreaSize[a], (uint64_t)(int32_t)c.Result * f.Mul);
        }
        break;
      case DLLSRV_OUT_BYTES_POPCOUNT:
        _WriteAreaBytes(s, c.apArea[a], c.aAreaSize[a],
                        (uint64_t)__builtin_popcountll(c.aValue[f.Slot % DLLSRV_MAX_VALUES]) * f.Mul);
        break;
      case DLLSRV_OUT_SIZED_AREA: _WriteSized(s, c.apArea[a], c.aAreaSize[a]); break;
      case DLLSRV_OUT_U32_VALUE: SOCKSTREAM_WriteU32(s, (uint32_t)c.aValue[f.Arg % DLLSRV_MAX_VALUES]); break;
      default: break;
    }
  }
  return 0;
}
