/*
 * MEMAREA: the memory image. A sparse map from 64-bit addresses to bytes,
 * held as a sorted list of contiguous ranges, with a list of pending byte
 * edits on top (newer edits win; they reach the range data only through
 * MEMAREA_CommitEdits). Data files are read into an image (MEMAREA_READ.h),
 * written from one (MEMAREA_WRITE.h), programmed from one by the flash
 * engine and edited in hex-editor windows through the MEMAREA_API table.
 * Images also serve as plain address sets (flash banks, sector lists): their
 * ranges carry no data ("address-only" ranges).
 *
 *   MEMAREA* pImg = MEMAREA_Create();
 *   MEMAREA_AddData(pImg, 0x08000000, sizeof(ac), ac);  ...  MEMAREA_Delete(pImg);
 *
 * Rules every operation keeps:
 * - Ranges are sorted by start address, never overlap and never touch
 *   (touching ranges are joined). A range holds data for all of its bytes or
 *   for none; a data range and an address-only range are never joined.
 * - A range never wraps past the top of the 64-bit address space.
 * - Every operation takes the image first; a null image makes it return 0
 *   (or do nothing). Each runs under the image's own recursive lock (waited
 *   for at most 10 s; an operation whose wait times out fails without
 *   touching the image) unless its comment says it takes none. Operations on
 *   several images lock the image operated on first, then the others in
 *   argument order.
 * - The change counter is 1 after creation and grows with every change; 0
 *   means "not modified" (after a file was read or saved, or after a commit).
 */
#ifndef MEMAREA_H
#define MEMAREA_H

#include <stdint.h>

#include "SYS.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Records
 */
typedef struct MEMAREA_RANGE {
  struct MEMAREA_RANGE* pNext;  /* next range up, null for the last */
  uint8_t*              pData;  /* data buffer, null for an address-only range */
  uint64_t              Addr;   /* first address */
  uint64_t              NumBytes;  /* length in bytes, at least 1 */
  uint64_t              Capacity;  /* size of the data buffer in bytes (0 when address-only) */
} MEMAREA_RANGE;

typedef struct MEMAREA_EDIT {
  uint64_t Addr;   /* address written */
  uint8_t  Value;  /* byte written */
} MEMAREA_EDIT;

typedef struct MEMAREA {
  MEMAREA_RANGE* pFirst;       /* lowest range, null when empty */
  MEMAREA_RANGE* pLast;        /* highest range (a cache: null means "walk to find it") */
  int32_t        NumRanges;    /* number of ranges */
  uint32_t       ChangeCnt;    /* change counter; 0 = not modified */
  uint64_t       NumEdits;     /* pending edits in paEdit */
  uint64_t       EditCapacity; /* entries allocated in paEdit */
  MEMAREA_EDIT*  paEdit;       /* pending edits, oldest first */
  SYS_MUTEX*     pMutex;       /* the image's recursive lock */
  int64_t        CacheIndex;   /* index of pCacheRange, -1 = cache invalid */
  MEMAREA_RANGE* pCacheRange;  /* the range visited last */
} MEMAREA;

/* Report callback of the data-file readers and writers: Level 0 progress,
 * 1 warning, 2 error. Results never depend on whether one is given. */
typedef void MEMAREA_REPORT_FUNC(void* pContext, int Level, const char* sText);

#define MEMAREA_REPORT_PROGRESS 0
#define MEMAREA_REPORT_WARNING  1
#define MEMAREA_REPORT_ERROR    2

/* Results besides 0. The adds give the last three. */
#define MEMAREA_ERR_GENERAL  (-1)  /* the lock wait timed out; a move, edit or add refused (nothing changed) */
#define MEMAREA_ERR_NO_IMAGE (-2)  /* MEMAREA_Lock: null image */
#define MEMAREA_ERR_OVERLAP  (-2)  /* the range would overlap an existing one */
#define MEMAREA_ERR_NOMEM    (-3)  /* out of memory; the image is unchanged */
#define MEMAREA_ERR_RANGE    (-4)  /* the range would wrap past the top of the address space */

/* Where the value of a byte comes from (MEMAREA_API_ReadU8 and the wider reads). */
#define MEMAREA_VALUE_EDIT    1     /* from an edit */
#define MEMAREA_VALUE_DATA    0     /* from the range data */
#define MEMAREA_VALUE_NONE    (-1)  /* no edit and in no range */
#define MEMAREA_VALUE_NO_DATA (-2)  /* in an address-only range, no edit */

#define MEMAREA_ALL_COVERED   (-1)  /* MEMAREA_FindUncoveredRange: every range is covered */

/*********************************************************************
 * Life cycle and lock
 */
MEMAREA* MEMAREA_Create(void);              /* new empty image; null when out of memory */
void     MEMAREA_Delete(MEMAREA* pImg);     /* frees ranges, buffers, edits, lock and record */
void     MEMAREA_DeleteAndClear(MEMAREA** ppImg);  /* deletes *ppImg and sets it to null */
/* Takes the image's recursive lock (creating it when missing), waiting at
 * most 10000 ms: 0, MEMAREA_ERR_GENERAL when the wait timed out (or the
 * lock cannot be made), MEMAREA_ERR_NO_IMAGE for a null image. */
int      MEMAREA_Lock(MEMAREA* pImg);
void     MEMAREA_Unlock(MEMAREA* pImg);     /* releases one MEMAREA_Lock */

/* The change counter (takes no lock) and setting it (readers and writers
 * set 0 after a file was read or saved). */
uint32_t MEMAREA_GetChangeCnt(const MEMAREA* pImg);
void     MEMAREA_SetChangeCnt(MEMAREA* pImg, uint32_t ChangeCnt);

/*********************************************************************
 * Ranges
 */
/* Adds [Addr, Addr+NumBytes) copied from pData, or an address-only range
 * when pData is null; joins touching ranges of the same kind. 0 (also for
 * NumBytes 0, which adds nothing), MEMAREA_ERR_OVERLAP, MEMAREA_ERR_NOMEM,
 * MEMAREA_ERR_RANGE; on failure the ranges are unchanged. */
int MEMAREA_AddData(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const void* pData);
/* As MEMAREA_AddData, but takes over pBuf (NumBytes bytes from malloc)
 * instead of copying it: the range keeps the buffer, or, when the bytes join
 * a neighbouring range, they are copied there and pBuf is freed. The image
 * owns pBuf after every call (it is freed on failure and for NumBytes 0);
 * the caller must not use it again. A null pBuf adds nothing and returns 0. */
int MEMAREA_AddBuffer(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, void* pBuf);
/* As MEMAREA_AddData with every byte set to Fill. */
int MEMAREA_AddFill(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, uint8_t Fill);
/* Removes the inclusive [First, Last] from the ranges (edits untouched).
 * 0, or MEMAREA_ERR_NOMEM when a split range could not be made (nothing
 * removed then). */
int MEMAREA_DelRange(MEMAREA* pImg, uint64_t First, uint64_t Last);
/* Writes bytes straight into the range data; bytes outside every range
 * become new ranges (joined with neighbours). Edits are not touched.
 * 0 or the add's error. */
int MEMAREA_WriteData(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const void* pData);
/* Brings a block in: an address without value becomes part of a new range,
 * a byte that differs from the current value (edits included) becomes an
 * edit. 1 when anything changed, 0 when nothing did, negative when a range
 * or an edit could not be stored. */
int MEMAREA_UpdateData(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const void* pData);
/* Adds Offset (modulo 2^64) to every range start and edit address. 0, or
 * MEMAREA_ERR_GENERAL (nothing moved) when a range would wrap past the top of the address space
 * or the moved ranges would no longer be in address order. */
int MEMAREA_Relocate(MEMAREA* pImg, uint64_t Offset);

/*********************************************************************
 * Edits and reads
 */
/* Appends an edit: the edit count before the call, or MEMAREA_ERR_GENERAL when the edit
 * could not be stored (out of memory; the image is then unchanged). */
int64_t MEMAREA_WriteU8(MEMAREA* pImg, uint64_t Addr, uint8_t Value);
/* Copies [Addr, Addr+NumBytes) into pBuffer: bytes in no range or in an
 * address-only range get Fill, then every edit in the window is applied
 * (oldest first). Returns 0. */
int MEMAREA_Read(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, void* pBuffer, uint8_t Fill);
/* Applies the edits oldest first into the range data (or as new one-byte
 * ranges) and empties the edit list; change counter 0. 0, or nonzero when an
 * add failed (the edits not applied are kept then). */
int MEMAREA_CommitEdits(MEMAREA* pImg);

/*********************************************************************
 * Queries
 */
/* CRC-32 (start 0, no inversion) chained over the data of all data ranges
 * in address order; *pCRC32C (may be null) gets the CRC-32C of the same
 * bytes. Address-only ranges and edits are not included. */
uint32_t MEMAREA_CalcCRC(MEMAREA* pImg, uint32_t* pCRC32C);
uint64_t MEMAREA_GetStartAddr(MEMAREA* pImg);   /* start of the first range, 0 when empty */
uint64_t MEMAREA_GetEndAddr(MEMAREA* pImg);     /* last byte of the last range, 0 when empty */
uint64_t MEMAREA_GetNumBytes(MEMAREA* pImg);    /* sum of the range lengths */
int      MEMAREA_GetNumRanges(MEMAREA* pImg);   /* counts the list (takes no lock) */
/* The Index-th range (from 0): its data (null for an address-only range),
 * *pAddr and *pNumBytes (either may be null). Past the end: null, 0 and 0.
 * The data belongs to the image and is valid until its next change.
 * Ascending index loops cost one step per call. */
uint8_t* MEMAREA_GetRange(MEMAREA* pImg, int Index, uint64_t* pAddr, uint64_t* pNumBytes);
/* 1 when [Addr, Addr+NumBytes) lies inside one range, else 0. */
int      MEMAREA_ContainsRange(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes);
/* 1 when any range overlaps the inclusive [First, Last], else 0. */
int      MEMAREA_HasDataInRange(MEMAREA* pImg, uint64_t First, uint64_t Last);

/*********************************************************************
 * Block search and set operations
 */
/* The next block at or after StartAddr up to EndAddr (inclusive): ranges at
 * most MaxGap bytes apart are taken together (gap bytes become part of the
 * block), the start is aligned down to 2^AlignStartBits, the end up to
 * 2^AlignLenBits, and the length capped at MaxLen (keeping the end aligned).
 * pData (may be null) gets the bytes (newest edit, else data, else Fill),
 * pValid (may be null) 1 for bytes with a value and 0 for the others; both
 * must hold MaxLen bytes. *pBlockAddr gets the start. Returns the length;
 * 0 when no data is left (then *pBlockAddr is untouched). Alignment bits
 * above 63 are taken as 63. */
uint64_t MEMAREA_GetNextBlock(MEMAREA* pImg, uint64_t StartAddr, uint64_t EndAddr, uint64_t MaxGap, uint8_t Fill,
                              uint8_t* pData, uint8_t* pValid, uint64_t* pBlockAddr, uint64_t MaxLen,
                              unsigned AlignStartBits, unsigned AlignLenBits);
/* The same for callers that hold the image's lock. */
uint64_t MEMAREA_GetNextBlockNoLock(MEMAREA* pImg, uint64_t StartAddr, uint64_t EndAddr, uint64_t MaxGap,
                                    uint8_t Fill, uint8_t* pData, uint8_t* pValid, uint64_t* pBlockAddr,
                                    uint64_t MaxLen, unsigned AlignStartBits, unsigned AlignLenBits);
/* The first address in [Start, End] that lies in a range (*pPos) and the
 * number of bytes from there that lie in that range and within End (0 when
 * none; capped at 0x7FFFFFFF). Caller holds the lock. */
int32_t MEMAREA_FindData(MEMAREA* pImg, uint64_t Start, uint64_t End, uint64_t* pPos);
/* Adds all of pOther (ranges, then its edits after ours). 0, or 1 when the
 * images overlap (nothing changed) or an add failed. Address-only ranges of
 * pOther arrive as ranges of 0xFF bytes. */
int MEMAREA_Merge(MEMAREA* pImg, MEMAREA* pOther);
/* 1 when any range of one overlaps a range of the other, else 0. */
int MEMAREA_Overlaps(MEMAREA* pImg, MEMAREA* pOther);
/* Adds to pDest the parts of pSrc inside pMask's ranges, plus the edits
 * that belong there. The bytes added, or MEMAREA_ERR_GENERAL when an add failed (the parts
 * added so far stay). */
int64_t MEMAREA_Intersect(MEMAREA* pDest, MEMAREA* pSrc, MEMAREA* pMask);
/* Index of the first range of pOther that, moved up by Offset, does not lie
 * inside one range of pImg; MEMAREA_ALL_COVERED when all are covered. */
int MEMAREA_FindUncoveredRange(MEMAREA* pImg, MEMAREA* pOther, uint64_t Offset);
/* Deletes every run of at least MinRun 0xFF bytes found in blocks aligned
 * by AlignStartBits/AlignLenBits; a run ends at a gap of the image, and no
 * byte other than 0xFF (edits included) is ever deleted. Reports nothing
 * (the callback is accepted for the callers' sake). 0, MEMAREA_ERR_NOMEM
 * when a range could not be split, MEMAREA_ERR_GENERAL when the lock wait timed out. */
int MEMAREA_EliminateBlank(MEMAREA* pImg, uint32_t MinRun, unsigned AlignStartBits, unsigned AlignLenBits,
                           MEMAREA_REPORT_FUNC* pfReport, void* pContext);

/*********************************************************************
 * Access table of hex-editor data windows
 *
 * 20 slots, each called with the handle given beside the table (for this
 * table: the MEMAREA*). Slots 10-12, 14 and 16-19 are empty here.
 */
typedef void MEMAREA_API_UNUSED(void);

typedef struct MEMAREA_API {
  uint64_t (*pfGetFirstAddr)(void* hData);                        /* 0: first address, 0 when empty */
  uint64_t (*pfGetLastAddr)(void* hData);                         /* 1: last address, 0 when empty */
  int      (*pfReadU8)(void* hData, uint64_t Addr, uint8_t* pValue);    /* 2: see MEMAREA_API_ReadU8 */
  int      (*pfReadU16)(void* hData, uint64_t Addr, uint16_t* pValue);  /* 3: little endian */
  int      (*pfReadU32)(void* hData, uint64_t Addr, uint32_t* pValue);  /* 4: little endian */
  int      (*pfWriteU8)(void* hData, uint64_t Addr, uint8_t Value);     /* 5: one edit */
  int      (*pfWriteU16)(void* hData, uint64_t Addr, uint16_t Value);   /* 6: two edits, low byte first */
  int      (*pfWriteU32)(void* hData, uint64_t Addr, uint32_t Value);   /* 7: four edits, low byte first */
  void     (*pfUndo)(void* hData);                                /* 8: drops the newest edit */
  void     (*pfRemoveEdits)(void* hData, uint64_t Addr);          /* 9: drops every edit of Addr */
  MEMAREA_API_UNUSED* pfSlot10;                                   /* 10: empty */
  MEMAREA_API_UNUSED* pfSlot11;                                   /* 11: empty */
  MEMAREA_API_UNUSED* pfSlot12;                                   /* 12: empty */
  void     (*pfDelete)(void* hData);                              /* 13: deletes the source */
  MEMAREA_API_UNUSED* pfSlot14;                                   /* 14: empty */
  int      (*pfGetState)(void* hData, uint8_t* pState);           /* 15: two state bytes */
  MEMAREA_API_UNUSED* pfSlot16;                                   /* 16: empty */
  MEMAREA_API_UNUSED* pfSlot17;                                   /* 17: empty */
  MEMAREA_API_UNUSED* pfSlot18;                                   /* 18: empty */
  MEMAREA_API_UNUSED* pfSlot19;                                   /* 19: empty */
} MEMAREA_API;

#define MEMAREA_API_NUM_SLOTS 20

/* The table for memory images (static; never freed). */
const MEMAREA_API* MEMAREA_GetAccessAPI(void);

uint64_t MEMAREA_API_GetFirstAddr(void* hImg);   /* MEMAREA_GetStartAddr */
uint64_t MEMAREA_API_GetLastAddr(void* hImg);    /* MEMAREA_GetEndAddr */
/* Where the byte came from: MEMAREA_VALUE_EDIT, _DATA, _NONE or _NO_DATA. */
int  MEMAREA_API_ReadU8(void* hImg, uint64_t Addr, uint8_t* pValue);
/* MEMAREA_VALUE_EDIT when any byte came from an edit, MEMAREA_VALUE_DATA,
 * or MEMAREA_VALUE_NONE when a byte has no value. */
int  MEMAREA_API_ReadU16(void* hImg, uint64_t Addr, uint16_t* pValue);
int  MEMAREA_API_ReadU32(void* hImg, uint64_t Addr, uint32_t* pValue);
/* 0, or MEMAREA_ERR_GENERAL when an edit could not be stored (none of the
 * call's edits stays). */
int  MEMAREA_API_WriteU8(void* hImg, uint64_t Addr, uint8_t Value);
int  MEMAREA_API_WriteU16(void* hImg, uint64_t Addr, uint16_t Value);
int  MEMAREA_API_WriteU32(void* hImg, uint64_t Addr, uint32_t Value);
void MEMAREA_API_Undo(void* hImg);                     /* nothing when there is no edit */
void MEMAREA_API_RemoveEdits(void* hImg, uint64_t Addr);
void MEMAREA_API_Delete(void* hImg);                   /* MEMAREA_Delete */
/* pState[0] = 0, pState[1] = 1 when the image is modified; returns 0. */
int  MEMAREA_API_GetState(void* hImg, uint8_t* pState);

#ifdef __cplusplus
}
#endif

#endif
