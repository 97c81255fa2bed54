/*
 * The shared memory routines: the reads and writes that several rows serve
 * in their 32- and 64-bit address forms and item sizes. Each routine picks
 * the description of its form and runs it through the engine; an item size
 * it does not know ends the connection. Reads answer the result and, after
 * a positive one, that many items of the buffer (never more than the
 * buffer); zones are texts with their NUL, null when empty.
 */
#include "DLLSRV_ROWS.h"

namespace {

using namespace dllsrv_rows;

constexpr uint8_t _Always = DLLSRV_ROW_ALWAYS_BUF;
constexpr uint8_t _Always64 = DLLSRV_ROW_ALWAYS_BUF | DLLSRV_ROW_64;

/* A description of the shared routines (the table's row carries the names). */
#define DESC(Flags) 0, "", "", (Flags)

/* A 64-bit form passes the whole address; a 32-bit one read 4 bytes of it. */
#define ADDR(c) ((c).aValue[0])

/* A Addr, u32 NumBytes, u32 AccessWidth; buf of NumBytes */
#define READ_EX(Flags, Fn)                                                                                   \
  {DESC(Flags), {InAddr(0), In32(1), In32(2)}, {Out(1, 1)}, 1,                                              \
   [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), V32(c, 1), c.apArea[0], V32(c, 2)); }, {I32, BytesOfResult(0, 1)}, \
   nullptr}
const DLLSRV_ROW _aReadEx[2] = {READ_EX(_Always, ZELVO_ReadMemEx), READ_EX(_Always64, ZELVO_ReadMemEx_64)};

/* A Addr, u32 NumBytes, u32 AccessWidth, u32 ZoneSize, the zone; buf, then the zone */
#define READ_ZONED_EX(Flags, Fn)                                                                           \
  {DESC(Flags), {InAddr(0), In32(1), In32(2), In32(3), InBytes(1, 3)}, {Out(1, 1), Text(3)}, 2,             \
   [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), V32(c, 1), c.apArea[0], V32(c, 2), S(c, 1)); },             \
   {I32, BytesOfResult(0, 1)}, nullptr}
const DLLSRV_ROW _aReadZonedEx[2] = {READ_ZONED_EX(_Always, ZELVO_ReadMemZonedEx),
                                     READ_ZONED_EX(_Always64, ZELVO_ReadMemZonedEx_64)};

/* A Addr, u32 NumItems; buf of Size x NumItems; no status array */
#define READ_ITEMS(Flags, Size, Fn, T)                                                                      \
  {DESC(Flags), {InAddr(0), In32(1)}, {Out(1, Size)}, 1,                                                    \
   [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), V32(c, 1), P<T>(c, 0), nullptr); }, {I32, BytesOfResult(0, Size)}, \
   nullptr}
const DLLSRV_ROW _aReadItems[2][4] = {
    {READ_ITEMS(_Always, 1, ZELVO_ReadMemU8, uint8_t), READ_ITEMS(_Always, 2, ZELVO_ReadMemU16, uint16_t),
     READ_ITEMS(_Always, 4, ZELVO_ReadMemU32, uint32_t), READ_ITEMS(_Always, 8, ZELVO_ReadMemU64, uint64_t)},
    {READ_ITEMS(_Always64, 1, ZELVO_ReadMemU8_64, uint8_t), READ_ITEMS(_Always64, 2, ZELVO_ReadMemU16_64, uint16_t),
     READ_ITEMS(_Always64, 4, ZELVO_ReadMemU32_64, uint32_t),
     READ_ITEMS(_Always64, 8, ZELVO_ReadMemU64_64, uint64_t)}};

/* A Addr, u32 NumItems, u32 ZoneSize, the zone; buf, then the zone */
#define READ_ZONED_ITEMS(Flags, Size, Fn, T)                                                       \
  {DESC(Flags), {InAddr(0), In32(1), In32(2), InBytes(1, 2)}, {Out(1, Size), Text(2)}, 2,           \
   [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), V32(c, 1), P<T>(c, 0), nullptr, S(c, 1)); },         \
   {I32, BytesOfResult(0, Size)}, nullptr}
const DLLSRV_ROW _aReadZonedItems[2][2] = {
    {READ_ZONED_ITEMS(_Always, 2, ZELVO_ReadMemZonedU16, uint16_t),
     READ_ZONED_ITEMS(_Always, 4, ZELVO_ReadMemZonedU32, uint32_t)},
    {READ_ZONED_ITEMS(_Always64, 2, ZELVO_ReadMemZonedU16_64, uint16_t),
     READ_ZONED_ITEMS(_Always64, 4, ZELVO_ReadMemZonedU32_64, uint32_t)}};

/* A Addr, u32 NumBytes, u32 AccessWidth, the data */
#define WRITE_EX(Flags, Fn)                                                                          \
  {DESC(Flags), {InAddr(0), In32(1), In32(2), InArea(0)}, {Area(1, 1)}, 1,                           \
   [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), V32(c, 1), c.apArea[0], V32(c, 2)); }, {I32}, nullptr}
const DLLSRV_ROW _aWriteEx[2] = {WRITE_EX(_Always, ZELVO_WriteMemEx), WRITE_EX(_Always64, ZELVO_WriteMemEx_64)};

/* A Addr, u32 NumBytes, u32 AccessWidth, u32 ZoneSize, the data, the zone */
#define WRITE_ZONED_EX(Flags, Fn)                                                                          \
  {DESC(Flags), {InAddr(0), In32(1), In32(2), In32(3), InArea(0), InBytes(1, 3)}, {Area(1, 1), Text(3)}, 2, \
   [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), V32(c, 1), c.apArea[0], V32(c, 2), S(c, 1)); }, {I32}, nullptr}
const DLLSRV_ROW _aWriteZonedEx[2] = {WRITE_ZONED_EX(_Always, ZELVO_WriteMemZonedEx),
                                      WRITE_ZONED_EX(_Always64, ZELVO_WriteMemZonedEx_64)};

/* A Addr, the value as Size bytes; no area */
#define WRITE_ITEM(Flags, InValue, Fn, T) \
  {DESC(Flags), {InAddr(0), InValue(1)}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), (T)c.aValue[1]); }, {I32}, nullptr}
const DLLSRV_ROW _aWriteItem[2][4] = {
    {WRITE_ITEM(0, In8, ZELVO_WriteU8, uint8_t), WRITE_ITEM(0, In16, ZELVO_WriteU16, uint16_t),
     WRITE_ITEM(0, In32, ZELVO_WriteU32, uint32_t), WRITE_ITEM(0, In64, ZELVO_WriteU64, uint64_t)},
    {WRITE_ITEM(DLLSRV_ROW_64, In8, ZELVO_WriteU8_64, uint8_t), WRITE_ITEM(DLLSRV_ROW_64, In16, ZELVO_WriteU16_64, uint16_t),
     WRITE_ITEM(DLLSRV_ROW_64, In32, ZELVO_WriteU32_64, uint32_t),
     WRITE_ITEM(DLLSRV_ROW_64, In64, ZELVO_WriteU64_64, uint64_t)}};

/* A Addr, the value as Size bytes, u32 ZoneSize, the zone (an area only when there is one) */
#define WRITE_ZONED_ITEM(Flags, InValue, Fn, T)                                                 \
  {DESC(Flags), {InAddr(0), InValue(1), In32(2), InBytes(0, 2)}, {Text(2)}, 1,                  \
   [](DLLSRV_CALL& c) { c.Result = Fn(ADDR(c), (T)c.aValue[1], S(c, 0)); }, {I32}, nullptr}
/* sizes 2, 4 and 8; the 8-byte value has only its 64-bit address form */
const DLLSRV_ROW _aWriteZoned[2][2] = {
    {WRITE_ZONED_ITEM(0, In16, ZELVO_WriteZonedU16, uint16_t), WRITE_ZONED_ITEM(0, In32, ZELVO_WriteZonedU32, uint32_t)},
    {WRITE_ZONED_ITEM(DLLSRV_ROW_64, In16, ZELVO_WriteZonedU16_64, uint16_t),
     WRITE_ZONED_ITEM(DLLSRV_ROW_64, In32, ZELVO_WriteZonedU32_64, uint32_t)}};
const DLLSRV_ROW _WriteZonedU64_64 = WRITE_ZONED_ITEM(DLLSRV_ROW_64, In64, ZELVO_WriteZonedU64_64, uint64_t);

/* 1, 2, 4, 8 -> 0..3; -1 for another size */
int _SizeIndex(unsigned ItemSize) {
  switch (ItemSize) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

}  // namespace

int DLLSRV_CallReadMemEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64) {
  return DLLSRV_RunRowOf(&_aReadEx[Is64 ? 1 : 0], pState, pConn);
}

int DLLSRV_CallReadMemZonedEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64) {
  return DLLSRV_RunRowOf(&_aReadZonedEx[Is64 ? 1 : 0], pState, pConn);
}

int DLLSRV_CallReadMemItems(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64) {
  int i = _SizeIndex(ItemSize);
  return i < 0 ? DLLSRV_UnsupportedItemSize(pConn, ItemSize)
               : DLLSRV_RunRowOf(&_aReadItems[Is64 ? 1 : 0][i], pState, pConn);
}

int DLLSRV_CallReadMemZonedItems(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64) {
  int i = _SizeIndex(ItemSize);
  return i != 1 && i != 2 ? DLLSRV_UnsupportedItemSize(pConn, ItemSize)
                          : DLLSRV_RunRowOf(&_aReadZonedItems[Is64 ? 1 : 0][i - 1], pState, pConn);
}

int DLLSRV_CallWriteMemEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64) {
  return DLLSRV_RunRowOf(&_aWriteEx[Is64 ? 1 : 0], pState, pConn);
}

int DLLSRV_CallWriteMemZonedEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64) {
  return DLLSRV_RunRowOf(&_aWriteZonedEx[Is64 ? 1 : 0], pState, pConn);
}

int DLLSRV_CallWriteItem(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64) {
  int i = _SizeIndex(ItemSize);
  return i < 0 ? DLLSRV_UnsupportedItemSize(pConn, ItemSize)
               : DLLSRV_RunRowOf(&_aWriteItem[Is64 ? 1 : 0][i], pState, pConn);
}

int DLLSRV_CallWriteZonedItem(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64) {
  int i = _SizeIndex(ItemSize);
  if (i == 3 && Is64) {
    return DLLSRV_RunRowOf(&_WriteZonedU64_64, pState, pConn);
  }
  return i != 1 && i != 2 ? DLLSRV_UnsupportedItemSize(pConn, ItemSize)
                          : DLLSRV_RunRowOf(&_aWriteZoned[Is64 ? 1 : 0][i - 1], pState, pConn);
}
