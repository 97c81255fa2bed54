/*
 * DLLSRV_APICALL: the API call table of the connection server. A client
 * turns each call of its probe library into command 1000 + N; row N reads
 * the call's arguments from the connection, calls the same function of the
 * server's library and writes the results back. Most rows are declared as
 * data: the request fields, the scratch areas, the call and the reply
 * fields with their conditions; one engine (DLLSRV_RunRow) runs them all.
 * A row whose wire form fits no declaration names a handler of its own.
 *
 *   {DLLSRV_CMD(1045, "ZELVO_GET_SPEED"), "ZELVO_GetSpeed", DLLSRV_NO_FIELDS, DLLSRV_NO_AREAS,
 *    [](DLLSRV_CALL& c) { c.Result = ZELVO_GetSpeed(); }, {DLLSRV_OUT(U16_RESULT)}},
 *
 * Adding a row is adding such an entry to the family file of its Part
 * (DLLSRV_Rows<Family>.cpp, listed in DLLSRV_Table.cpp).
 *
 * Rules every declared row keeps: sizes are added up in 64 bits and a
 * request may ask for at most DLLSRV_MAX_SCRATCH bytes; output areas are
 * zeroed before the call; a text left in an area is sent up to its NUL but
 * never beyond the area; an input text may get a NUL behind its area; the
 * reply is written only after the whole request was read.
 */
#ifndef DLLSRV_APICALL_H
#define DLLSRV_APICALL_H

#include <stdint.h>

#include "DLLSRV.h"

#define DLLSRV_MAX_FIELDS 8  /* request or reply fields of a row */
#define DLLSRV_MAX_AREAS  4  /* scratch areas of a row */
#define DLLSRV_MAX_VALUES 8  /* value slots of a call */

/* Kinds of request field. Scalars go into value slot Slot; BYTES reads the
 * size in value slot Arg bytes into area Slot. */
enum DLLSRV_IN_KIND : uint8_t {
  DLLSRV_IN_END = 0,
  DLLSRV_IN_U8,
  DLLSRV_IN_U16,
  DLLSRV_IN_U32,
  DLLSRV_IN_U64,
  DLLSRV_IN_ADDR,     /* 4 bytes, or 8 in a row with DLLSRV_ROW_64 */
  DLLSRV_IN_BYTES,    /* the area's input bytes */
  DLLSRV_IN_NONZERO,  /* no bytes: value slot Slot must not be 0, else a broken communication */
  DLLSRV_IN_AREA,     /* the whole area Slot (without the NUL of an input text) */
  DLLSRV_IN_SIZED,    /* a size-prefixed structure into area Slot, the area's size as the server's */
};

/* Kinds of reply field (after the leading u32 0). */
enum DLLSRV_OUT_KIND : uint8_t {
  DLLSRV_OUT_END = 0,
  DLLSRV_OUT_I32_RESULT,  /* the result as i32 */
  DLLSRV_OUT_U8_RESULT,   /* its low byte */
  DLLSRV_OUT_U16_RESULT,  /* its low 16 bits */
  DLLSRV_OUT_U32_RESULT,
  DLLSRV_OUT_I32_ZERO,    /* an i32 0 */
  DLLSRV_OUT_STR_AREA,    /* the text in area Arg, up to its NUL, within the area */
  DLLSRV_OUT_STR_RESULT,  /* the text the call returned (c.sResult), null as none */
  DLLSRV_OUT_BYTES_AREA,  /* the bytes of area Arg */
  DLLSRV_OUT_U32_VALUE,   /* value slot Arg as u32 */
  DLLSRV_OUT_I8_RESULT,   /* the result's low byte as a signed i32 */
  DLLSRV_OUT_BYTES_RESULT,   /* Mul x result bytes of area Arg (none for result <= 0), never beyond the area */
  DLLSRV_OUT_BYTES_POPCOUNT, /* Mul x (bits set in value slot Slot) bytes of area Arg, never beyond the area */
  DLLSRV_OUT_SIZED_AREA,     /* the structure in area Arg, as many bytes as its size field says, within the area */
  DLLSRV_OUT_STR_AREA_OR_NONE, /* as STR_AREA when the condition holds, else a string of none (u32 0) */
};

/* When a reply field is sent. */
enum DLLSRV_COND : uint8_t {
  DLLSRV_ALWAYS = 0,
  DLLSRV_IF_RESULT_GE0,
  DLLSRV_IF_RESULT_GT0,
  DLLSRV_IF_RESULT_EQ0,
  DLLSRV_IF_RESULT_U8_EQ0,  /* the result's low byte is 0 */
};
/* Added to a condition: and area Arg is not null (its size was not 0). */
#define DLLSRV_AND_AREA 0x80u

/* Flags of an area. */
#define DLLSRV_AREA_OUT         0x01u  /* written by the call: zeroed before it */
#define DLLSRV_AREA_NUL         0x02u  /* an input text: one NUL behind its bytes */
#define DLLSRV_AREA_NULL_IF_0   0x04u  /* null to the call when its size is 0 (an input text then has no NUL) */
#define DLLSRV_AREA_SIZE_FIELD  0x08u  /* a structure whose first u32 is set to the area's size before the call */
#define DLLSRV_AREA_POSITIVE    0x10u  /* size 0 unless value slot Slot is positive as an i32 */
#define DLLSRV_AREA_POPCOUNT    0x20u  /* the bits set in value slot Slot count, not its value */
#define DLLSRV_AREA_BITS        0x40u  /* value slot Slot counts bits: (bits + 7) / 8 count */
#define DLLSRV_AREA_ALIGN       0x80u  /* starts at a multiple of 8 (a structure the call fills) */

/* Flags of a row. */
#define DLLSRV_ROW_64           0x01u  /* address fields of 8 bytes */
#define DLLSRV_ROW_ALWAYS_BUF   0x02u  /* asks for the scratch buffer whatever the size */

typedef struct DLLSRV_IN_FIELD {
  uint8_t Kind;  /* DLLSRV_IN_KIND */
  uint8_t Slot;  /* value slot, or the area of BYTES */
  uint8_t Arg;   /* BYTES: the value slot of its size */
} DLLSRV_IN_FIELD;

/* An area's size: value slot Slot x Mul + Add (in 64 bits). */
typedef struct DLLSRV_AREA {
  uint8_t  Slot;   /* 0xFF: no slot (the size is Add) */
  uint8_t  Flags;  /* DLLSRV_AREA_* */
  uint32_t Mul;
  uint32_t Add;
} DLLSRV_AREA;

typedef struct DLLSRV_OUT_FIELD {
  uint8_t Kind;  /* DLLSRV_OUT_KIND */
  uint8_t Cond;  /* DLLSRV_COND, with DLLSRV_AND_AREA */
  uint8_t Arg;   /* area or value slot */
  uint16_t Mul = 0;  /* BYTES_RESULT, BYTES_POPCOUNT: bytes per counted item */
  uint8_t Slot = 0;  /* BYTES_POPCOUNT: the value slot whose bits count */
} DLLSRV_OUT_FIELD;

/* One call in progress: what the call function reads and sets. */
typedef struct DLLSRV_CALL {
  DLLSRV_CONTEXT* pState;
  CONN_INFO*      pConn;
  uint64_t        aValue[DLLSRV_MAX_VALUES];  /* the request's scalars */
  uint8_t*        apArea[DLLSRV_MAX_AREAS];   /* the scratch areas (null for an empty one where the row says) */
  uint64_t        aAreaSize[DLLSRV_MAX_AREAS];
  uint64_t        aAreaData[DLLSRV_MAX_AREAS];  /* the client's bytes of an area (its size without a NUL) */
  int64_t         Result;                     /* the library's result */
  const char*     sResult;                    /* a text result (OUT_STR_RESULT) */
  int             Failed;                     /* set by the call: the connection ends without a reply */
} DLLSRV_CALL;

typedef void DLLSRV_CALL_FUNC(DLLSRV_CALL& c);

/* A row of the table. With pfHandler the row is irregular: the handler
 * does everything and the rest of the description is unused. */
typedef struct DLLSRV_ROW {
  uint32_t            Cmd;       /* 1000 + N */
  const char*         sCmdName;  /* "ZELVO_CONN_SRV_CMD_API_CALL_..." */
  const char*         sApiName;  /* "ZELVO_..." / "IFUNC_ZELVO_..." */
  uint32_t            Flags;     /* DLLSRV_ROW_* */
  DLLSRV_IN_FIELD     aIn[DLLSRV_MAX_FIELDS];
  DLLSRV_AREA         aArea[DLLSRV_MAX_AREAS];
  uint8_t             NumAreas;
  DLLSRV_CALL_FUNC*   pfCall;
  DLLSRV_OUT_FIELD    aOut[DLLSRV_MAX_FIELDS];
  DLLSRV_API_HANDLER* pfHandler; /* an irregular row's own handler, or null */
} DLLSRV_ROW;

/* The command name of row Cmd: "ZELVO_CONN_SRV_CMD_API_CALL_" and its API name in capitals. */
#define DLLSRV_CMD(Cmd, Name) (Cmd), "ZELVO_CONN_SRV_CMD_API_CALL_" Name

/* A family of rows (one Part), for the table. */
typedef struct DLLSRV_ROW_FAMILY {
  const DLLSRV_ROW* paRow;
  uint32_t          NumRows;
} DLLSRV_ROW_FAMILY;

/* The handler of every declared row: reads, calls and answers as its
 * description says (the row is the connection's running command). */
int DLLSRV_RunRow(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
/* Runs a description directly (the table's rows and the engine's tests). */
int DLLSRV_RunRowOf(const DLLSRV_ROW* pRow, DLLSRV_CONTEXT* pState, CONN_INFO* pConn);

/* Builds the table of 371 rows from the families (rows without an entry,
 * the reserved 52, 55 and 162 to 164 among them, stay without handler and
 * are answered as unknown commands): 0, or -1 when a row is out of range,
 * reserved, or given twice (with the row in *pBadCmd). */
int DLLSRV_BuildApiTable(DLLSRV_API_CALL* paTable, const DLLSRV_ROW_FAMILY* paFamily, uint32_t NumFamilies,
                         uint32_t* pBadCmd);
/* The server's table, built once from its families (DLLSRV_Table.cpp);
 * null when a family is wrong (a fault of this program, told by the tests). */
const DLLSRV_API_CALL* DLLSRV_GetApiTable(void);

/* The shared routines of several rows (0, or -1 when the connection
 * ends); an item or value size the routine does not know is logged as
 * unsupported and ends the connection. Is64: the _64 function and an
 * 8-byte address. */
int DLLSRV_CallReadMemEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64);
int DLLSRV_CallReadMemZonedEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64);
int DLLSRV_CallReadMemItems(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64);
int DLLSRV_CallReadMemZonedItems(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64);
int DLLSRV_CallWriteMemEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64);
int DLLSRV_CallWriteMemZonedEx(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, int Is64);
int DLLSRV_CallWriteItem(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64);
int DLLSRV_CallWriteZonedItem(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize, int Is64);
int DLLSRV_CallReadRegs(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ValueSize);
int DLLSRV_CallWriteRegs(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ValueSize);

/* The JTAG bit-position reads (item size 1, 2 or 4): rows 202 to 204. */
int DLLSRV_CallJTAGGetItem(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ItemSize);
/* The control exchange of rows 97, 119, 125 and 170: u32 Cmd, u32 Size,
 * u8 SendData, u8 ReturnData and the data; the call gets Cmd and the area. */
typedef int DLLSRV_CONTROL_FUNC(uint32_t Cmd, void* pData);
int DLLSRV_CallControl(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, DLLSRV_CONTROL_FUNC* pfControl);

/* The numbered extra entry Entry of the library, or null after logging
 * "Internal error: Failed load function" (the connection must end). */
void* DLLSRV_GetEntry(const CONN_INFO* pConn, uint32_t Entry);
/* The bytes of a recently-used list in a buffer of BufSize bytes: up to
 * and with its first two NULs in a row, or BufSize when the list does not
 * end within the buffer. */
uint32_t DLLSRV_MruListSize(const char* sBuf, uint32_t BufSize);
/* "Internal error: Request exceeds announced buffer space"; -1. */
int DLLSRV_ExceedsSpace(const CONN_INFO* pConn);

/* Logs the item-size message of the shared routines; -1. */
int DLLSRV_UnsupportedItemSize(const CONN_INFO* pConn, unsigned ItemSize);
/* The scratch buffer of Size bytes (64-bit, held to DLLSRV_MAX_SCRATCH),
 * or null after logging the allocation message: for handlers of their own. */
uint8_t* DLLSRV_GetAreas(CONN_INFO* pConn, uint64_t Size);

/* The families (one file each). */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsConnect;  /* connection, probe and configuration */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsMemory;   /* memory access and download */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsCpu;      /* CPU control, reset and breakpoints */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsRegs;     /* registers, coprocessors and disassembly */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsJtag;     /* JTAG, SWD, CoreSight, SPI and pins */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsTrace;    /* trace, SWO, Quorl terminal and probe channels */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsEntries;  /* extra entry points and the probe file system */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsPcode;    /* P-code and scripts */
extern const DLLSRV_ROW_FAMILY DLLSRV_RowsDevice;   /* device information */

#endif
