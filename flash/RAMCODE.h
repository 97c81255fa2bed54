/*
 * RAMCODE: the RAM-code engines of the flash engine. Every algorithm type
 * but the RAMLess one programs flash by running code on the target: the
 * host downloads a RAMCode (or a flash loader) into work RAM, hands it
 * commands through argument registers or control blocks, starts the core
 * and waits for it to stop at a breakpoint. Two engines:
 *
 * - The RAMCode engine (RAMCODE_CONTEXT): images delivered with an ALGO_INFO
 *   whose entry table starts with the breakpoint. Single-buffer mode runs
 *   each command synchronously through registers; double-buffer mode starts
 *   the RAMCode once as a command loop and alternates two control blocks
 *   and two data buffers, so the probe transfers one block while the target
 *   programs the other.
 * - The loader engine (RAMCODE_LDR_CONTEXT): CMSIS flash algorithms and KFL
 *   loaders, whose functions return through LR into a breakpoint word.
 *
 * The decoder of the compressed images in which the probe library delivers
 * loaders ("KFLC" containers) belongs to the flash databases
 * (RAMCODE_DECOMPRESS.h); this header includes it.
 *
 *   RAMCODE_Init(&Ctx);  ...handlers, ALGO_INFO, core id...
 *   RAMCODE_CalcLayout(&Ctx, RAMSize, 0, 0, &BufSize, 0, 0);
 *   RAMCODE_Download(&Ctx, RAMAddr);  RAMCODE_Exec(&Ctx, &Cmd);  RAMCODE_WaitAll(&Ctx);
 *
 * Both engines keep their queue, layout table and sequence counter once per
 * process: only one algorithm instance may use an engine at a time. The
 * context that lays out or downloads last holds the engine (a command loop
 * of the previous holder is halted, its commands dropped); the calls of a
 * context that no longer holds it fail with "RAMCode engine is in use by
 * another flash algorithm.".
 * Results are int: 0 (or a count) on success, RAMCODE_ERR_GENERAL (-1) on
 * failure; failures are reported through the context's error handler first
 * unless said otherwise.
 * Probe calls go through one table of functions (the program binding by
 * default; tests replace it, internal/RAMCODE_Internal.h).
 */
#ifndef RAMCODE_H
#define RAMCODE_H

#include <stdint.h>

#include "FLASH.h"
#include "RAMCODE_DECOMPRESS.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Commands
 */
#define RAMCODE_ERR_GENERAL (-1)  /* the engines' failure result (after its text, unless said otherwise) */

#define RAMCODE_STATUS_PENDING 0x7FFFFFFE  /* written by the host before a command */
#define RAMCODE_STATUS_RUNNING 0x7FFFFFFF  /* still running; a status below PENDING (signed) is done */

/* Command types (control-block word 44). */
#define RAMCODE_CMD_NONE        0   /* an empty record */
#define RAMCODE_CMD_BLANK_CHECK 2
#define RAMCODE_CMD_CRC         3
#define RAMCODE_CMD_DEVICE_INFO 4   /* device description; the loader's flash organisation */
#define RAMCODE_CMD_READ        5   /* loader command loop only */
#define RAMCODE_CMD_PROGRAM     6
#define RAMCODE_CMD_ERASE       7   /* loader: length 0 erases the chip */
#define RAMCODE_CMD_PREPARE     8
#define RAMCODE_CMD_RESTORE     9
#define RAMCODE_CMD_CHECKSUM    10  /* for RAMCodes that read their parameter block themselves */
#define RAMCODE_CMD_VERIFY      11  /* loader only */

/* The first 48 bytes of a control block (u32 words, little endian). */
typedef struct RAMCODE_PARAMS {
  uint32_t DataAddr;        /* 0: data buffer of this command (set by the queue) */
  uint32_t DataSize;        /* 4: its size (queue) */
  uint32_t BaseAddr;        /* 8: flash bank base */
  uint32_t Offset;          /* 12: flash address = base + offset */
  uint32_t Length;          /* 16: length or count */
  uint32_t aExtra[3];       /* 20, 24, 28: extra parameters 1, 2, 3 */
  uint32_t StatusAddr;      /* 32: address of this block's status word (queue) */
  uint32_t OtherBlockAddr;  /* 36: address of the other control block (queue) */
  int32_t  Status;          /* 40: RAMCODE_STATUS_PENDING from the host, the result status from the RAMCode */
  uint32_t CmdType;         /* 44: RAMCODE_CMD_*; result word 1 after completion */
} RAMCODE_PARAMS;

/* The 16 bytes of a control block from offset 40, after completion. */
typedef struct RAMCODE_RESULT {
  int32_t  Status;  /* 0 success */
  uint32_t Word1;
  uint32_t Word2;
  uint32_t Word3;
} RAMCODE_RESULT;

typedef struct RAMCODE_CMD RAMCODE_CMD;
/* Called with the queued record and the record's copy of the caller's data. */
typedef void RAMCODE_BEFORE_FUNC(RAMCODE_CMD* pCmd, void* pData);
typedef int  RAMCODE_AFTER_FUNC(RAMCODE_CMD* pCmd, void* pData);  /* negative: the command fails */

/* A command. Callers clear one, fill it as a request and hand it over; the
 * engine copies it into a record of its own (message and callback data
 * included), so the request may go as soon as the call returns. Only the
 * data pointer must stay valid until the command completed. */
struct RAMCODE_CMD {
  const char*          sMessage;      /* the action ("programming sector"), used in time-out texts */
  int32_t              Phase;         /* timing phase of the command, negative = none */
  uint64_t*            paStamps;      /* eight SYS_GetTicks stamps of the caller's operation, or null */
  uint32_t             SeqNo;         /* set by the queue */
  void*                pData;         /* host data (not owned) */
  uint32_t             WriteLen;      /* bytes copied from pData into the data buffer before the command */
  uint32_t             ReadLen;       /* bytes copied back from the data buffer into pData afterwards */
  RAMCODE_PARAMS       Params;
  RAMCODE_RESULT       Result;        /* filled when the command completed */
  uint32_t             TimeoutMs;
  RAMCODE_BEFORE_FUNC* pfBefore;      /* called before the command runs (or is waited for) */
  void*                pBeforeData;   /* copied (BeforeDataLen bytes) */
  uint32_t             BeforeDataLen;
  RAMCODE_AFTER_FUNC*  pfAfter;       /* called when the command completed */
  void*                pAfterData;    /* copied (AfterDataLen bytes) */
  uint32_t             AfterDataLen;
  void*                pOwner;        /* the algorithm instance, for the callbacks */
};

/* The handlers an engine context gets from its algorithm instance. */
typedef struct RAMCODE_HANDLERS {
  FLASH_IS_CANCELED_FUNC* pfIsCanceled;  /* called with pOwner; non-zero: the user cancelled */
  FLASH_TEXT_FUNC*        pfError;       /* receives every failure text */
  FLASH_READ_MEM_FUNC*    pfReadMem;     /* reads target memory; null: the probe's memory read */
  void*                   pOwner;        /* the algorithm instance */
} RAMCODE_HANDLERS;

/*********************************************************************
 * RAMCode engine
 *
 * Work RAM (offsets from its start): the image (its entry table, with the
 * breakpoint at offset 0); the stack up to the stack-top offset S =
 * (image size + stack size + 15) rounded down to 16; at S 32 cleared bytes
 * (double-buffer mode: the address of control block 0 first, 36 bytes in
 * all); then the buffer area: the data buffer, or control blocks 0 and 1
 * (56 bytes each) and data buffers 0 and 1.
 */
typedef struct RAMCODE_CONTEXT {
  RAMCODE_HANDLERS Handlers;
  const ALGO_INFO* pAlgoInfo;       /* not owned */
  uint32_t         CoreId;          /* core type in the top byte */
  uint8_t          DoubleBuffer;    /* set by the owner before the layout */
  uint8_t          IsAArch32;       /* an ARMv8-A core running in AArch32 state */
  uint8_t          SkipRestore;     /* restore commands (type 9) are not run */
  uint8_t          IdWordCached;
  uint32_t         IdWord;
  uint32_t         StackTopOff;     /* layout, offsets from the start of work RAM */
  uint32_t         StackSize;
  uint32_t         BufferAreaOff;
  uint32_t         BufferAreaSize;
  uint32_t         RAMAddr;         /* work RAM of the download */
  uint32_t         LoopRunning;     /* 1 while the command loop runs */
} RAMCODE_CONTEXT;

/* Clears the context and, unless another context holds the engine, the
 * engine's queue, layout and counter. */
void RAMCODE_Init(RAMCODE_CONTEXT* pCtx);
/* Lays out RAMSize bytes of work RAM (outputs may be null; an exponent of 0
 * takes the ALGO_INFO's page-size shift). 0, or -1 without a message when
 * there is no ALGO_INFO or too little RAM (number of buffers 0). */
int  RAMCODE_CalcLayout(RAMCODE_CONTEXT* pCtx, uint32_t RAMSize, uint32_t* pBufferAreaOff, uint32_t* pBufferAreaSize,
                        uint32_t* pBufferSize, uint32_t* pNumBuffers, uint32_t AlignShift);
/* Downloads and verifies the image at RAMAddr (needs a layout). */
int  RAMCODE_Download(RAMCODE_CONTEXT* pCtx, uint32_t RAMAddr);
void RAMCODE_Unload(RAMCODE_CONTEXT* pCtx);  /* halts a running command loop */
/* The identification word of the image (0 without marker or image); cached. */
uint32_t RAMCODE_GetIdWord(RAMCODE_CONTEXT* pCtx);
/* Writes into the data buffer of the next command: the count written, or -1. */
int  RAMCODE_WriteBuffer(RAMCODE_CONTEXT* pCtx, uint32_t Off, uint32_t NumBytes, const void* pData);
/* Waits for all commands, then reads from the data buffer of the last one: the count read, or -1. */
int  RAMCODE_ReadBuffer(RAMCODE_CONTEXT* pCtx, uint32_t Off, uint32_t NumBytes, void* pDest);
/* Runs (single-buffer mode) or queues (double-buffer mode) a request. */
int  RAMCODE_Exec(RAMCODE_CONTEXT* pCtx, const RAMCODE_CMD* pReq);
int  RAMCODE_WaitAll(RAMCODE_CONTEXT* pCtx);  /* completes every queued command */
/* Runs one parameter block synchronously through the registers, without
 * the queue; the result goes to pResult when given. */
int  RAMCODE_ExecDirect(RAMCODE_CONTEXT* pCtx, uint32_t TimeoutMs, const char* sMessage, RAMCODE_PARAMS* pParams,
                        RAMCODE_RESULT* pResult);

/* Running code per core family (FLASH_FAMILY_*). Run: starts the RAMCode
 * at work RAM + entry offset and checks where it stopped (-1 without a
 * message for a family that cannot run code). StartCortexM: the Cortex-M
 * set-up, then the core runs on (the command loop). */
int      RAMCODE_Run(RAMCODE_CONTEXT* pCtx, uint32_t EntryOff, uint32_t TimeoutMs, const char* sMessage);
int      RAMCODE_StartCortexM(RAMCODE_CONTEXT* pCtx, uint32_t EntryOff);
void     RAMCODE_SetArgReg(RAMCODE_CONTEXT* pCtx, uint32_t n, uint32_t Value);  /* argument register n (0..7) */
uint32_t RAMCODE_GetArgReg(RAMCODE_CONTEXT* pCtx, uint32_t n);

/*********************************************************************
 * Loader engine
 *
 * Work RAM: the loader image, padded to 8 bytes (16 in AArch64 state); a
 * stack of 512 bytes (256 when RAM is short) up to S; at S the breakpoint
 * word the loader's functions return to; data buffer 0 at S + 8 (buffer 1
 * follows in double-buffer mode, then control blocks 0 and 1).
 */
typedef struct RAMCODE_LDR_CONTEXT {
  RAMCODE_HANDLERS Handlers;
  const ALGO_INFO* pAlgoInfo;                        /* its little-endian image is the loader */
  int32_t          aEntryOff[FLASH_NUM_LDR_ENTRIES]; /* FLASH_LDR_ORDER_ENGINE, from the image start, -1 = absent */
  uint32_t         DataSegOff;                       /* the loader's static base, from the image start */
  uint32_t         CPUClock;                         /* Hz, handed to Init */
  uint32_t         InitType;                         /* function code of Init and UnInit */
  uint32_t         CoreId;
  uint8_t          DoubleBuffer;                     /* from RAMCODE_LdrCanLoop */
  uint8_t          SkipRestore;
  uint8_t          IsAArch64;                        /* the core runs in AArch64 state */
  uint32_t         StackTopOff;                      /* layout: the breakpoint word lies there */
  uint32_t         Buf0Off;
  uint32_t         Ctrl0Off;
  uint32_t         Status0Off;
  uint32_t         BufSize;
  uint32_t         RAMAddr;
  uint8_t          LoopRunning;
} RAMCODE_LDR_CONTEXT;

void RAMCODE_LdrReset(RAMCODE_LDR_CONTEXT* pCtx);        /* clears the context (and the engine when free) */
int  RAMCODE_LdrCanLoop(const RAMCODE_LDR_CONTEXT* pCtx); /* 1: Cortex-M and a KOVREN_FL_Start entry */
/* Lays out RAMSize bytes for a size hint (BlockSize 0: from the hint):
 * the RAM used in bytes, or -1 without a message. */
int  RAMCODE_LdrCalcLayout(RAMCODE_LDR_CONTEXT* pCtx, uint32_t RAMSize, uint32_t SizeHint, uint32_t* pBufferOff,
                           uint32_t* pBufferSize, uint32_t BlockSize);
int  RAMCODE_LdrDownload(RAMCODE_LDR_CONTEXT* pCtx, uint32_t RAMAddr);  /* also writes the breakpoint word */
/* Runs (single-buffer) or queues (double-buffer) a request: its sequence number, or -1. */
int  RAMCODE_LdrExec(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* pReq);
int  RAMCODE_LdrWaitAll(RAMCODE_LDR_CONTEXT* pCtx);
/* Waits for command SeqNo, then reads NumBytes at Off of its data buffer:
 * the count read, or -1. */
int  RAMCODE_LdrReadResult(RAMCODE_LDR_CONTEXT* pCtx, uint32_t SeqNo, uint32_t Off, uint32_t NumBytes, void* pDest);
/* Reads target flash through the loader (or the read handler without a
 * KOVREN_FL_Read entry). */
int  RAMCODE_LdrRead(RAMCODE_LDR_CONTEXT* pCtx, uint32_t TimeoutMs, uint32_t Addr, uint32_t NumBytes, void* pDest);
void RAMCODE_LdrUnload(RAMCODE_LDR_CONTEXT* pCtx);       /* halts a running command loop */
void RAMCODE_FreeCmdBuffers(RAMCODE_LDR_CONTEXT* pCtx);  /* empties both command slots */
/* Runs a loader function at work RAM + offset until it returns to the
 * breakpoint word (-1 without a message for families 3, 4, 7, 8, 10). */
int      RAMCODE_LdrRun(RAMCODE_LDR_CONTEXT* pCtx, uint32_t FuncOff, uint32_t TimeoutMs, const char* sMessage);
void     RAMCODE_LdrSetArgReg(RAMCODE_LDR_CONTEXT* pCtx, uint32_t n, uint32_t Value);  /* 64 bits wide in AArch64 state */
uint32_t RAMCODE_LdrGetArgReg(RAMCODE_LDR_CONTEXT* pCtx, uint32_t n);

#ifdef __cplusplus
}
#endif

#endif
