/*
 * The parser's inner steps, shared by its files and its tests: the two size
 * parsers, the transfer helpers that move the counters, and the buffer
 * growth. Every helper returns 0 or FWPROT_ERROR.
 */
#ifndef FWPROT_INTERNAL_H
#define FWPROT_INTERNAL_H

#include "FWPROT.h"

#include <stdint.h>

/* The sizing of one command: reads the code byte (*pCode; -1 until it is
 * read), calls CommandStart, reads the parameters it needs and sets W and
 * R. A code or size that is refused has been reported through ReportError;
 * a merge command opens the block (mergeLeft). */
int _ParseUnencryptedBefore(FWPROT_CONTEXT* p, int* pCode);
/* After the first transfer: enlarges W and R from the answer. The command
 * whose rules apply starts CmdOff bytes behind cmd and its answer RespOff
 * bytes behind resp (both 0 but for the last command of a merge block,
 * which lies at the end of both buffers). May read more command bytes from
 * the client and more answer bytes from the probe. */
int _ParseUnencryptedAfter(FWPROT_CONTEXT* p, int Code, uint64_t CmdOff, uint64_t RespOff);

/* Reads n more command bytes from the client behind the fetched ones,
 * growing wrBuf first. */
int FWPROT_FetchClient(FWPROT_CONTEXT* p, uint64_t n);
/* Transfers from the positions given by sent and received and advances
 * them; FWPROT_ERROR when the callback reports another count. rdBuf grows
 * first where the answer needs room. */
int FWPROT_ProbeRead(FWPROT_CONTEXT* p, uint64_t n);
int FWPROT_ProbeWrite(FWPROT_CONTEXT* p, uint64_t n, int First);
int FWPROT_ProbeWriteRead(FWPROT_CONTEXT* p, uint64_t nWrite, uint64_t nRead, int First);
/* Makes *ppBuf hold at least Need bytes: a new block ("USB/IP Buf
 * (Expanded)") of at least twice the old capacity, within FWPROT_MAX_TRANSFER
 * (FWPROT_MAX_MERGE when Need is above that), with the first Keep bytes
 * moved over. Nothing happens when the capacity suffices; on failure the
 * old buffer stays valid. */
int FWPROT_GrowBuffer(FWPROT_CONTEXT* p, uint8_t** ppBuf, uint64_t* pCap, uint64_t Keep, uint64_t Need);

/* Reports "Unknown EMU command #%d received. Discontinuing parsing of
 * communication." with the code; FWPROT_ERROR. */
int FWPROT__Refuse(FWPROT_CONTEXT* p, int Code);
/* Reports a formatted text (one %d) through ReportError. */
void FWPROT__Report(FWPROT_CONTEXT* p, const char* sFormat, int Value);
/* Emits "<sPrefix> Command: %s<sSep>, WrSize:0x%08X, RdSize:0x%08X" when
 * Trace is set (the sizes are within the caps, so 32 bits hold them). */
void FWPROT__TraceSizes(FWPROT_CONTEXT* p, const char* sFormat, int Code);

/* Size of the blocks in front of the eight-byte tail of memory command 244
 * or 245: 36 (form 0) or 50 (form 2) plus the further block given by c16[32],
 * 0 for every other form. In forms 0 and 2, c must hold 34 bytes. */
uint32_t FWPROT__MemHeadBlocks(const uint8_t* c);

#endif
