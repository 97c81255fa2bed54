/*
 * Short forms of the row declarations, for the family files:
 *
 *   {ROW(1004, "ZELVO_TIF_SELECT", "ZELVO_TIF_Select"), 0, {In32(0)}, {}, 0,
 *    [](DLLSRV_CALL& c) { c.Result = ZELVO_TIF_Select(V32(c, 0)); }, {I32}, nullptr},
 *
 * In<width>(slot) reads a scalar into a value slot, InAddr an address of
 * the row's width; Area(slot, mul) is an area of slot x mul bytes, Fixed(n)
 * one of n bytes; the reply fields name areas by their index.
 */
#ifndef DLLSRV_ROWS_H
#define DLLSRV_ROWS_H

#include <cstring>

#include "DLLSRV_APICALL.h"

#define ROW(Cmd, Name, Api) DLLSRV_CMD(Cmd, Name), Api

namespace dllsrv_rows {

constexpr DLLSRV_IN_FIELD In8(uint8_t Slot) { return {DLLSRV_IN_U8, Slot, 0}; }
constexpr DLLSRV_IN_FIELD In16(uint8_t Slot) { return {DLLSRV_IN_U16, Slot, 0}; }
constexpr DLLSRV_IN_FIELD In32(uint8_t Slot) { return {DLLSRV_IN_U32, Slot, 0}; }
constexpr DLLSRV_IN_FIELD In64(uint8_t Slot) { return {DLLSRV_IN_U64, Slot, 0}; }
constexpr DLLSRV_IN_FIELD InAddr(uint8_t Slot) { return {DLLSRV_IN_ADDR, Slot, 0}; }
/* the client's bytes of area Area, as many as value slot Slot says */
constexpr DLLSRV_IN_FIELD InBytes(uint8_t Area, uint8_t Slot) { return {DLLSRV_IN_BYTES, Area, Slot}; }
/* the whole area */
constexpr DLLSRV_IN_FIELD InArea(uint8_t Area) { return {DLLSRV_IN_AREA, Area, 0}; }
/* a size-prefixed structure of the area's size */
constexpr DLLSRV_IN_FIELD InSized(uint8_t Area) { return {DLLSRV_IN_SIZED, Area, 0}; }

constexpr DLLSRV_AREA Area(uint8_t Slot, uint32_t Mul, uint8_t Flags = 0) { return {Slot, Flags, Mul, 0}; }
constexpr DLLSRV_AREA Out(uint8_t Slot, uint32_t Mul, uint8_t Flags = 0) {
  return {Slot, (uint8_t)(Flags | DLLSRV_AREA_OUT), Mul, 0};
}
/* a structure of Size bytes, aligned to 8 */
constexpr DLLSRV_AREA Fixed(uint32_t Size, uint8_t Flags = DLLSRV_AREA_OUT) {
  return {0xFF, (uint8_t)(Flags | DLLSRV_AREA_ALIGN), 0, Size};
}
/* an input text of value slot Slot bytes with its NUL, null when empty */
constexpr DLLSRV_AREA Text(uint8_t Slot) { return {Slot, DLLSRV_AREA_NUL | DLLSRV_AREA_NULL_IF_0, 1, 0}; }

constexpr DLLSRV_OUT_FIELD I32 = {DLLSRV_OUT_I32_RESULT, DLLSRV_ALWAYS, 0, 0, 0};
constexpr DLLSRV_OUT_FIELD U8R = {DLLSRV_OUT_U8_RESULT, DLLSRV_ALWAYS, 0, 0, 0};
constexpr DLLSRV_OUT_FIELD U32R = {DLLSRV_OUT_U32_RESULT, DLLSRV_ALWAYS, 0, 0, 0};
constexpr DLLSRV_OUT_FIELD I8R = {DLLSRV_OUT_I8_RESULT, DLLSRV_ALWAYS, 0, 0, 0};
constexpr DLLSRV_OUT_FIELD Bytes(uint8_t Area, uint8_t Cond = DLLSRV_ALWAYS) {
  return {DLLSRV_OUT_BYTES_AREA, Cond, Area, 0, 0};
}
/* Mul x result bytes of the area after a positive result, within the area */
constexpr DLLSRV_OUT_FIELD BytesOfResult(uint8_t Area, uint16_t Mul) {
  return {DLLSRV_OUT_BYTES_RESULT, DLLSRV_IF_RESULT_GT0, Area, Mul, 0};
}
constexpr DLLSRV_OUT_FIELD Str(uint8_t Area, uint8_t Cond = DLLSRV_ALWAYS) {
  return {DLLSRV_OUT_STR_AREA, Cond, Area, 0, 0};
}
constexpr DLLSRV_OUT_FIELD Sized(uint8_t Area) { return {DLLSRV_OUT_SIZED_AREA, DLLSRV_ALWAYS, Area, 0, 0}; }
constexpr DLLSRV_OUT_FIELD StrResult = {DLLSRV_OUT_STR_RESULT, DLLSRV_ALWAYS, 0, 0, 0};

/* Conditions with "and the area exists" */
constexpr uint8_t GE0 = DLLSRV_IF_RESULT_GE0;
constexpr uint8_t GT0 = DLLSRV_IF_RESULT_GT0;
constexpr uint8_t GT0Area = DLLSRV_IF_RESULT_GT0 | DLLSRV_AND_AREA;
/* Mul x result bytes of the area after a positive result, when the area exists */
constexpr DLLSRV_OUT_FIELD BytesOfResultIfArea(uint8_t Area, uint16_t Mul) {
  return {DLLSRV_OUT_BYTES_RESULT, GT0Area, Area, Mul, 0};
}
constexpr DLLSRV_OUT_FIELD U32Value(uint8_t Slot) { return {DLLSRV_OUT_U32_VALUE, DLLSRV_ALWAYS, Slot, 0, 0}; }
/* an area of (value slot Slot + 7) / 8 bytes: the bytes that Slot bits fill, null for 0 */
constexpr DLLSRV_AREA Bits(uint8_t Slot, uint8_t Flags = 0) {
  return {Slot, (uint8_t)(Flags | DLLSRV_AREA_BITS | DLLSRV_AREA_NULL_IF_0), 1, 0};
}
/* an input text that is never null (its NUL at least) */
constexpr DLLSRV_AREA TextNotNull(uint8_t Slot) { return {Slot, DLLSRV_AREA_NUL, 1, 0}; }

/* The numbered entry N as a function of type T, or null: the call then
 * fails (the connection ends, "Failed load function" logged). */
template <typename T>
T* Entry(DLLSRV_CALL& c, uint32_t N) {
  T* pf = reinterpret_cast<T*>(DLLSRV_GetEntry(c.pConn, N));
  if (pf == nullptr) {
    c.Failed = 1;
  }
  return pf;
}

/* For handlers of their own: request fields read with one combined check
 * (false after logging the broken communication), the reply's leading 0
 * and result, and output areas zeroed (null for size 0; false after
 * logging the allocation message). */
inline int ReadField(SOCKSTREAM* s, uint8_t* p) { return SOCKSTREAM_ReadU8(s, p); }
inline int ReadField(SOCKSTREAM* s, uint32_t* p) { return SOCKSTREAM_ReadU32(s, p); }
inline int ReadField(SOCKSTREAM* s, uint64_t* p) { return SOCKSTREAM_ReadU64(s, p); }
template <typename... T>
bool ReadFields(SOCKSTREAM* s, T*... p) {
  int r = 0;
  ((r |= ReadField(s, p)), ...);  /* in order: the comma sequences the reads */
  if (r != 0) {
    DLLSRV_LogCommBroken(s);
    return false;
  }
  return true;
}
inline void WriteResult(SOCKSTREAM* s, int Result) {
  SOCKSTREAM_WriteU32(s, 0);
  SOCKSTREAM_WriteU32(s, (uint32_t)Result);
}
inline bool ZeroedAreas(CONN_INFO* pConn, uint64_t Size, uint8_t** ppBuf) {
  *ppBuf = nullptr;
  if (Size == 0) {
    return true;
  }
  *ppBuf = DLLSRV_GetAreas(pConn, Size);
  if (*ppBuf == nullptr) {
    return false;
  }
  memset(*ppBuf, 0, (size_t)Size);
  return true;
}

inline uint32_t V32(const DLLSRV_CALL& c, int Slot) { return (uint32_t)c.aValue[Slot]; }
inline uint64_t V64(const DLLSRV_CALL& c, int Slot) { return c.aValue[Slot]; }
template <typename T>
T* P(const DLLSRV_CALL& c, int Area) {
  return reinterpret_cast<T*>(c.apArea[Area]);
}
inline const char* S(const DLLSRV_CALL& c, int Area) { return reinterpret_cast<const char*>(c.apArea[Area]); }

}  // namespace dllsrv_rows

#endif
