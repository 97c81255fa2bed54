/*
 * VIZ_STORE: the sample store. Every record that sampling or an import
 * delivers puts its time stamp into one array of VIZ_NUM_SAMPLES entries
 * and each selected node's value into that node's own ring of as many
 * 8-byte slots; slot i of every ring belongs to time stamp i. The trigger
 * may restart the rings once per run, and each node's minimum, maximum and
 * running average follow the records.
 *
 * Only the worker writes (APP_ProcessRecords and the ring calls). Any
 * thread reads through the accessors while records keep arriving: the
 * positions are published with release order after the slots of a record,
 * and slots and time stamps are read whole (VIZ_LoadSlot, VIZ_LoadTimeStamp),
 * so a reader sees an old or a new value of a slot, never a torn one.
 *
 *   for (uint32_t i = 0; i < VIZ_GetSampleCount(); i++) {
 *     uint64_t w = VIZ_LoadSlot(VIZ_GetSampleSlot(pNode, i));
 *     uint32_t t = VIZ_GetTimeStamp(i);
 *   }
 *
 * Rings and the time-stamp array are anonymous mappings: their pages cost
 * memory only once written, and clearing hands the pages back.
 */
#ifndef VIZ_STORE_H
#define VIZ_STORE_H

#include <stdint.h>

#include "VIZ_PROJECT.h"
#include "VIZ_SYMBOLS.h"

#define VIZ_NUM_SAMPLES 0x800000u                  /* time stamps, and slots of every ring */
#define VIZ_RING_SIZE   (VIZ_NUM_SAMPLES * 8u)     /* bytes of one ring (64 MiB) */
#define VIZ_TIMESTAMP_ARRAY_SIZE (VIZ_NUM_SAMPLES * 4u)

/* The trigger's decision for one node and record. */
#define VIZ_TRIGGER_NONE    0  /* armed and not fired, or not this node */
#define VIZ_TRIGGER_FIRED   1  /* fired now: the rings restart */
#define VIZ_TRIGGER_OFF     2
#define VIZ_TRIGGER_DONE    3  /* fired earlier in this run */

/*********************************************************************
 * Worker
 */
/* Stores the whole records of NumBytes bytes (a remainder shorter than a
 * record is ignored). 0; -1 when the store has no time-stamp array or no
 * record layout (nothing is stored then). */
int  APP_ProcessRecords(uint32_t NumBytes, const void* pRecords);
/* The time stamp of one record at the write position (also kept as the
 * last time stamp). */
void VIZ_StoreTimeStamp(const void* pRecord);
/* Size bytes (at most 8) from pRecord + Offset into the node's slot at the
 * write position; the rest of the slot keeps what it held. */
void VIZ_NODE_CopySample(VIZ_NODE* pNode, const void* pRecord);
/* VIZ_TRIGGER_* for one node: pPrevious and pCurrent are its slots. Firing
 * sets Fired in *pTrigger and stores it into the project. */
int  VIZ_TRIGGER_Check(VIZ_TRIGGER* pTrigger, const VIZ_NODE* pNode, const uint64_t* pPrevious,
                       const uint64_t* pCurrent);
/* Minimum, maximum and running average with the value in the slot. */
void VIZ_NODE_UpdateStats(VIZ_NODE* pNode, const uint64_t* pSlot);

/* Clears every selected node's ring, current sample and valid flag, sets
 * the positions and the last time stamp to 0 and requests a GUI update. */
void VIZ_ResetRings(void);
/* Gives every selected node a cleared ring. 0; -1 after "Insufficient
 * memory!" (the rings this call mapped are released again, the others stay). */
int  VIZ_AllocRings(void);
/* Clears the time-stamp array, mapping it on first use (it then stays for
 * the life of the program). 0; -1 after "Insufficient memory!". */
int  VIZ_ClearTimeStamps(void);
/* Releases a node's ring (the node is being freed). */
void VIZ_FreeRing(VIZ_NODE* pNode);

/* An import: the time-stamp array cleared, every selected node given a
 * cleared ring, the positions reset, recording on and the records taken as
 * carrying a time stamp, until VIZ_EndImport. 0, or -1 (nothing changed
 * but what was cleared). */
int  VIZ_BeginImport(void);
void VIZ_EndImport(void);
/* VIZ_BeginImport, the records, VIZ_EndImport. 0 or -1. */
int  VIZ_ImportRecords(uint32_t NumBytes, const void* pData);

/*********************************************************************
 * Read accessors (any thread)
 */
/* VIZ_NUM_SAMPLES when the ring has wrapped, else the last written slot
 * (the newest record of a ring that has not wrapped is not counted). */
uint32_t        VIZ_GetSampleCount(void);
/* Time stamp of the i-th oldest sample; 0 for i > VIZ_NUM_SAMPLES. */
uint32_t        VIZ_GetTimeStamp(uint32_t i);
/* The slot of the node's i-th oldest sample; null for i > VIZ_NUM_SAMPLES,
 * a slot outside the ring or a node without a ring. */
const uint64_t* VIZ_GetSampleSlot(const VIZ_NODE* pNode, uint32_t i);
const uint32_t* VIZ_GetTimeStampArray(void);  /* null until mapped */
uint32_t        VIZ_GetWritePos(void);
uint32_t        VIZ_GetLastWritten(void);
uint32_t        VIZ_GetWrapStart(void);
uint32_t        VIZ_GetLastTimeStamp(void);
uint32_t        VIZ_GetRecordsInLastChunk(void);
/* The slot's ring of a node: slot k in slot order (not chronological);
 * null without a ring or for k >= VIZ_NUM_SAMPLES. */
const uint64_t* VIZ_GetRingSlot(const VIZ_NODE* pNode, uint32_t k);
/* A slot's 8 bytes (little endian) and one time stamp, read whole; 0 for null. */
uint64_t        VIZ_LoadSlot(const uint64_t* pSlot);
uint32_t        VIZ_LoadTimeStamp(const uint32_t* pTimeStamp);
/* The node's statistics, current sample and valid flag, read whole. */
void            VIZ_NODE_GetStats(const VIZ_NODE* pNode, double* pMin, double* pMax, double* pAvg);
const uint64_t* VIZ_NODE_GetCurrentSample(const VIZ_NODE* pNode);
int             VIZ_NODE_IsSampleValid(const VIZ_NODE* pNode);

/* The bit-field of a slot word: (word >> bit offset) & mask of bit size
 * ones (all ones for 64), in 64-bit arithmetic; 0 for a null node. */
uint64_t VIZ_NODE_GetBitFieldValue(uint64_t Word, const VIZ_NODE* pNode);
/* A slot word as the node's number (f32, f64, bool and the integers of 8
 * to 32 bits, bit-fields through VIZ_NODE_GetBitFieldValue): 0 with *pValue
 * set, -1 for 64-bit integers and types without a value. */
int      VIZ_NODE_GetSlotValue(const VIZ_NODE* pNode, uint64_t Word, double* pValue);

#endif
