/*
 * VORDER: the container of the two files a stand-alone programmer runs
 * from, built into a dynamic buffer: the configuration file (a 256-byte
 * header, then parameter blocks {u32 size, u32 id, data}, the end block
 * {4, 0, 0}, padded to a multiple of 2048) and the data file (header, an
 * index of blocks {address, length, file offset, running CRC-32}, then the
 * blocks). Both headers hold the length L at 248 and a CRC-32 over bytes 0
 * to 247 and 256 to L at 252. Numbers are little-endian. Which blocks a
 * file holds is the program's (Parvi: VORDER_PARVI.h).
 *
 *   APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_CONFIG);
 *   if (VORDER_CFG_Begin(&Buf, "Parvi V9.64") == 0 && VORDER_CFG_AddPara(&Buf, &v, 4, 100) == 0 &&
 *       VORDER_CFG_End(&Buf) == 0) { save Buf.pData, VORDER_GetContentSize(&Buf) bytes }
 */
#ifndef VORDER_H
#define VORDER_H

#include <stdint.h>

#include "DYNBUFFER.h"
#include "ZELVO_API.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VORDER_CFG_MAX_SIZE   2048000u  /* limit of the configuration buffer */
#define VORDER_BLOCK_SIZE     2048u     /* largest data block; the header areas are multiples of it */
#define VORDER_HEADER_SIZE    256u
#define VORDER_OFF_LENGTH     248u      /* u32 L, then u32 CRC-32 */

typedef void VORDER_TEXT_FUNC(void* pContext, const char* sFormat, ...);
typedef int  VORDER_CONTINUE_FUNC(void);  /* 0 = stop */

/*********************************************************************
 * The configuration file
 */
/* Starts the file in pBuf (reset first): the zeroed header with its text
 * "Vorder Config File V1.0 - Generated <date> <time> with <sVersion>": 0 or -1. */
int VORDER_CFG_Begin(DYNBUFFER* pBuf, const char* sVersion);
/* Appends {Size, Id, data} (null data: Size zero bytes): 0 or -1. */
int VORDER_CFG_AddPara(DYNBUFFER* pBuf, const void* pData, uint32_t Size, uint32_t Id);
/* Ends the file: the end block, the padding, the length and the CRC: 0 or -1. */
int VORDER_CFG_End(DYNBUFFER* pBuf);
/* The same for a file that is exactly its stored length: the end block,
 * zero bytes up to the next multiple of 2048 (none when the content ends on
 * one), that length at 248 and the CRC over bytes 0 to 247 and 256 to the
 * end: 0 or -1 (no memory for the padding). */
int VORDER_CFG_EndAligned(DYNBUFFER* pBuf);

/*********************************************************************
 * The data file: the program adds its blocks twice, in the same order,
 * once to count them (the index's size fixes where the data begin) and
 * once to write them.
 */
typedef struct VORDER_DAT_PASS {
  DYNBUFFER*        pBuf;
  VORDER_TEXT_FUNC* pfError;    /* never null */
  void*             pContext;
  uint8_t           Write;      /* 0 the counting pass, 1 the writing pass */
  uint8_t           abPad[3];
  uint32_t          L;          /* header and index area (writing pass) */
  uint32_t          NumBlocks;
  uint32_t          Crc;        /* running CRC-32 of the block data */
  uint64_t          NumBytes;
} VORDER_DAT_PASS;
/* Adds every block of the file through VORDER_DAT_AddBlock: 0 or -1. */
typedef int VORDER_DAT_BLOCKS_FUNC(void* pContext, VORDER_DAT_PASS* pPass);
/* Writes the data file into pBuf (reset first): the blocks counted, the
 * header "Vorder Data File V1.0 - Generated ... with <sVersion>", the
 * blocks written with their index, the length and the CRC. Failures are
 * reported through pfError (null: not reported). 0 or -1. */
int VORDER_DAT_WriteFile(DYNBUFFER* pBuf, const char* sVersion, VORDER_DAT_BLOCKS_FUNC* pfBlocks, void* pBlockContext,
                         VORDER_TEXT_FUNC* pfError, void* pContext);
/* One block of NumBytes at Addr: in the writing pass its data and its
 * index entry with the running CRC. 0, or -1 (reported: the buffer refused
 * it or the file would exceed 4 GB). */
int VORDER_DAT_AddBlock(VORDER_DAT_PASS* pPass, uint32_t Addr, const uint8_t* pData, uint32_t NumBytes);

/*********************************************************************
 * Helpers
 */
/* Translates a script file through the probe library: 0 with the code
 * (SYS_MEM, the caller frees it), or -1. */
int VORDER_TranslateScript(const char* sPath, void** ppCode, uint32_t* pSize);
/* The same with an error callback for the translator's texts (null: none). */
int VORDER_TranslateScriptEx(const char* sPath, ZELVO_SCRIPT_ERROR_FUNC* pfError, void** ppCode, uint32_t* pSize);

/* The content length of a buffer: up to its highest written offset. */
uint32_t VORDER_GetContentSize(const DYNBUFFER* pBuf);

#ifdef __cplusplus
}
#endif

#endif
