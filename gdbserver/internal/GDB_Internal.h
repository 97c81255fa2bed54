/* GDB_Internal: helpers shared by the files of the packet layer. */
#ifndef GDB_INTERNAL_H
#define GDB_INTERNAL_H

#include <cstdint>

#include "GDB.h"

/* Adds Delta to the count of running connection threads (the acceptor
 * counts a thread before it starts, the thread uncounts itself last). */
void GDB_CountConnectionThread(int Delta);

/* Lower-case hex of NumBytes into pDest (2 * NumBytes characters, no NUL). */
void GDB_EncodeHex(char* pDest, const uint8_t* pData, uint32_t NumBytes);
/* One packet of the bytes as lower-case hex: the send result, or -1
 * (nothing sent) when the send buffer cannot hold it. */
int  GDB_SendHexPacket(GDB_CONTEXT* pCtx, const uint8_t* pData, uint32_t NumBytes);
/* Exactly 2 * NumBytes hex digits from sHex into pDest: 0, or -1 at the
 * first character that is no hex digit. */
int  GDB_DecodeHex(uint8_t* pDest, const char* sHex, uint32_t NumBytes);
/* Prefix and whole-text matches without regard to case. */
int  GDB_HasPrefix(const char* sText, const char* sPrefix);
int  GDB_IsWhole(const char* sText, const char* sWord);
/* A thread id: hex digits, or "-1"; 0 and the value, or -1. */
int  GDB_ParseThreadId(const char* sText, uint32_t* pId);
/* "0x" and 8 (16 above 32 bits) upper-case hex digits. */
void GDB_FormatAddr(char* sBuf, uint32_t BufSize, uint64_t Addr);
/* A resume address of "c"/"s" (hex, may be empty) to the PC: true, or
 * false after "E01" for an address that is no hex number. */
bool GDB_ApplyResumeAddr(GDB_CONTEXT* pCtx, const char* sAddr);
/* "C"/"S": past the signal's hex digits and a ";" behind them. */
const char* GDB_SkipSignal(const char* sText);
/* Cortex-M core families (1, 3, 6, 14). */
int  GDB_IsCortexM(void);

#endif
