/*
 * RAMCODE_Internal: what the files of the two RAM-code engines share: the
 * table of probe functions they reach the target through, the engine-wide
 * state of the RAMCode engine, command records, the run-and-wait loop,
 * bounded message texts and the register dumps.
 */
#ifndef RAMCODE_INTERNAL_H
#define RAMCODE_INTERNAL_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "RAMCODE.h"
#include "ZELVO_API.h"

/*********************************************************************
 * Probe functions. The engines and the algorithm types built on them call
 * the probe only through this table (so do the init steps' MMU stub); it defaults to the program binding.
 * Tests set a table of their own (a recording fake for the core families
 * the emulator cannot run) and set null again to return to the binding.
 */
typedef struct RAMCODE_PROBE_API {
  ZELVO_PF_ReadMemEx*    pfReadMemEx;
  ZELVO_PF_WriteMemEx*   pfWriteMemEx;
  ZELVO_PF_WriteU32*     pfWriteU32;
  ZELVO_PF_ReadReg*      pfReadReg;
  ZELVO_PF_WriteReg*     pfWriteReg;
  ZELVO_PF_ReadRegs_64*  pfReadRegs64;
  ZELVO_PF_WriteRegs_64* pfWriteRegs64;
  ZELVO_PF_WriteICEReg*  pfWriteICEReg;
  ZELVO_PF_Go*           pfGo;
  ZELVO_PF_GoIntDis*     pfGoIntDis;
  ZELVO_PF_Halt*         pfHalt;
  ZELVO_PF_IsHalted*     pfIsHalted;  /* non-zero low byte: halted */
  ZELVO_PF_ReadRegs*     pfReadRegs;
  ZELVO_PF_WriteRegs*    pfWriteRegs;
  ZELVO_PF_WA_AddRange*  pfWAAddRange;  /* non-zero low byte: failed */
  ZELVO_PF_WA_Restore*   pfWARestore;
  ZELVO_PF_MeasureCPUSpeedEx* pfMeasureCPUSpeedEx;
  ZELVO_PF_GetpFunc*     pfGetpFunc;
  ZELVO_PF_SetBP*        pfSetBP;     /* the init steps' MMU stub */
  ZELVO_PF_ClrBP*        pfClrBP;
} RAMCODE_PROBE_API;

const RAMCODE_PROBE_API* RAMCODE_Probe(void);
void RAMCODE_SetProbeAPI(const RAMCODE_PROBE_API* pAPI);  /* null: the program binding */

/*********************************************************************
 * Texts
 */
#define RAMCODE_TEXT_IN_USE "RAMCode engine is in use by another flash algorithm."

/* Formats into a buffer of Cap characters plus the NUL (longer texts are
 * cut) and hands the text to the error handler. */
void RAMCODE_ReportV(const RAMCODE_HANDLERS* pH, uint32_t Cap, const char* sFormat, va_list Args);
void RAMCODE_Report(const RAMCODE_HANDLERS* pH, uint32_t Cap, const char* sFormat, ...);

/* A text that grows up to a fixed capacity and silently cuts what does not fit. */
typedef struct RAMCODE_TEXT {
  char*    s;
  uint32_t Cap;  /* characters, without the NUL */
  uint32_t Len;
} RAMCODE_TEXT;
void RAMCODE_TextInit(RAMCODE_TEXT* pText, char* sBuf, uint32_t BufSize);
void RAMCODE_TextAdd(RAMCODE_TEXT* pText, const char* sFormat, ...);
void RAMCODE_TextAddV(RAMCODE_TEXT* pText, const char* sFormat, va_list Args);

/* Register dumps appended to a message, read through the probe. */
void RAMCODE_AddArmDump(RAMCODE_TEXT* pText);
void RAMCODE_AddCortexMDump(RAMCODE_TEXT* pText);
void RAMCODE_AddRXDump(RAMCODE_TEXT* pText);
/* "SVC mode, ARM, IRQ dis." for a CPSR (at most 47 characters). */
void RAMCODE_GetModeText(uint32_t CPSR, char* sBuf, uint32_t BufSize);
/* The ARM register number of the link register of the CPSR's mode. */
uint32_t RAMCODE_ModeLRReg(uint32_t CPSR);
/* "%08llX" of a 64-bit value (the formatter has 32-bit conversions only). */
void RAMCODE_Hex64(uint64_t v, char* sBuf, uint32_t BufSize);

#define RAMCODE_LEN_DUMP_LONG  1535  /* ARM dump, MIPS and RISC-V texts */
#define RAMCODE_LEN_DUMP_SHORT 1023  /* Cortex-M and RX dumps, PowerPC */
#define RAMCODE_LEN_TIMEOUT    255
#define RAMCODE_LEN_PLAIN      159   /* AArch32, AArch64, 8051 texts of the RAMCode engine */
#define RAMCODE_LEN_LDR_ARMV8  63    /* AArch32 and AArch64 texts of the loader engine */

/*********************************************************************
 * Command records
 */
/* Copies a request into an empty record (heap copies of the message and
 * both callback data blocks); -1 after freeing what was copied. */
int  RAMCODE_CopyCmd(RAMCODE_CMD* pDest, const RAMCODE_CMD* pReq, uint32_t SeqNo);
/* Frees a record's copies, forgets its data pointer and marks it empty. */
void RAMCODE_FreeCmd(RAMCODE_CMD* pCmd);
/* Sets the stamps of the phases after the record's phase to now. */
void RAMCODE_StampPhases(const RAMCODE_CMD* pCmd);
void RAMCODE_CallBefore(RAMCODE_CMD* pCmd);
int  RAMCODE_CallAfter(RAMCODE_CMD* pCmd);  /* the callback's result, 0 without one */
int  RAMCODE_IsDone(int32_t Status);        /* below RAMCODE_STATUS_PENDING as a signed value */

/*********************************************************************
 * Running the core
 */
#define RAMCODE_RUN_HALTED   0
#define RAMCODE_RUN_CANCELED (-1)  /* the core was halted; nothing reported */
#define RAMCODE_RUN_TIMEOUT  (-2)  /* the core was halted; the caller reports */
/* Starts the core (Go with FLASH_ALGO_FLAG_INT_ENABLED, else GoIntDis) and
 * polls, without sleeping, until it halts, the user cancels or TimeoutMs
 * passed. */
int RAMCODE_RunAndWait(const RAMCODE_HANDLERS* pH, const ALGO_INFO* pInfo, uint32_t TimeoutMs);
/* Starts the core without waiting. */
void RAMCODE_StartCore(const ALGO_INFO* pInfo);
/* Calls the record's before-callback, then polls the 16 result bytes at
 * ResultAddr until the status says done, the user cancels or the record's
 * time-out passed. When done: reads back the record's read length from
 * DataAddr, stamps the phases and calls the after-callback (its result in
 * *pAfterResult). The caller halts the loop and reports. */
#define RAMCODE_POLL_DONE     0
#define RAMCODE_POLL_SHORT    1  /* a short read of the result or of the data */
#define RAMCODE_POLL_CANCELED 2
#define RAMCODE_POLL_TIMEOUT  3
int RAMCODE_PollResult(const RAMCODE_HANDLERS* pH, RAMCODE_CMD* pCmd, uint32_t ResultAddr, uint32_t DataAddr,
                       int* pAfterResult);
/* Reads target memory through the read handler (or the probe): the count. */
int RAMCODE_ReadMem(const RAMCODE_HANDLERS* pH, uint32_t Addr, uint32_t NumBytes, void* pDest);
/* Writes through the probe: 1 when all NumBytes were written. */
int RAMCODE_WriteAll(uint32_t Addr, uint32_t NumBytes, const void* pData);
/* The Cortex-M register set-up shared by both engines: XPSR, then the
 * given registers in order, then the stack limits of the cores that have
 * them (MSPLIM_S, MSPLIM_NS, PSPLIM_S, PSPLIM_NS = 0). */
typedef struct RAMCODE_REG_VALUE {
  uint32_t Reg;
  uint32_t Value;
} RAMCODE_REG_VALUE;
void RAMCODE_SetupCortexM(uint32_t CoreId, const RAMCODE_REG_VALUE* paRegs, uint32_t NumRegs);
#define RAMCODE_REG_CM_R9   9
#define RAMCODE_REG_CM_SP   13
#define RAMCODE_REG_CM_LR   14
#define RAMCODE_REG_CM_PC   15
#define RAMCODE_REG_CM_XPSR 16

/* Writes 0 to both EmbeddedICE watchpoint control values (ARM7/ARM9). */
void RAMCODE_ClearArmWatchpoints(void);

#ifdef __cplusplus
/* A core family's run rule over the run state R of an engine: the register
 * set-up before the start, the check of the stop (0, or -1 after its text)
 * and the text of a core that did not stop. */
template <typename R>
struct RAMCODE_FAMILY_RULE {
  uint32_t Family;
  void (*pfSetup)(R& r);
  int  (*pfCheck)(R& r);
  void (*pfTimeout)(const R& r);
  bool ClearWatchpoints;  /* ARM7/ARM9: the watchpoints go off after every run */
};

template <typename R, size_t N>
const RAMCODE_FAMILY_RULE<R>* RAMCODE_FindRule(const RAMCODE_FAMILY_RULE<R> (&aRule)[N], uint32_t Family) {
  for (const RAMCODE_FAMILY_RULE<R>& f : aRule) {
    if (f.Family == Family) {
      return &f;
    }
  }
  return nullptr;
}

/* Set-up, run and wait, then the check or the time-out text. */
template <typename R>
int RAMCODE_RunRule(const RAMCODE_FAMILY_RULE<R>& f, R& r, const RAMCODE_HANDLERS* pH, const ALGO_INFO* pInfo,
                    uint32_t TimeoutMs) {
  f.pfSetup(r);
  int Run = RAMCODE_RunAndWait(pH, pInfo, TimeoutMs);
  int Result = -1;
  if (Run == RAMCODE_RUN_HALTED) {
    Result = f.pfCheck(r);
  } else if (Run == RAMCODE_RUN_TIMEOUT) {
    f.pfTimeout(r);
  }
  if (f.ClearWatchpoints) {
    RAMCODE_ClearArmWatchpoints();
  }
  return Result;
}
#endif

/* Writes the image to RAMAddr and reads it back for comparison (the texts
 * of a failed download, read-back or comparison). */
int RAMCODE_WriteVerify(const RAMCODE_HANDLERS* pH, uint32_t RAMAddr, const void* pImage, uint32_t Size);

/*********************************************************************
 * Engine-wide state of the RAMCode engine (one per process)
 */
typedef struct RAMCODE_ENGINE {
  const RAMCODE_CONTEXT* pHolder;     /* the context that laid out or downloaded last */
  uint32_t               aCtrlOff[2]; /* layout table, offsets from the buffer area */
  uint32_t               aDataOff[2];
  uint32_t               aDataSize[2];
  uint32_t               NumBuffers;  /* 0 after a failed layout */
  uint32_t               SeqCounter;
  RAMCODE_CMD            aQueue[2];   /* oldest first */
  uint32_t               QueueCount;
} RAMCODE_ENGINE;

RAMCODE_ENGINE* RAMCODE_GetEngine(void);
/* Makes pCtx the holder; a previous holder's loop is halted and its
 * records are removed (it can no longer queue or run commands). */
void RAMCODE_TakeEngine(RAMCODE_CONTEXT* pCtx);
/* 0 when pCtx holds the engine, else -1 after the in-use text. */
int  RAMCODE_CheckHolder(RAMCODE_CONTEXT* pCtx);
void RAMCODE_SetLoopRunning(RAMCODE_CONTEXT* pCtx);
void RAMCODE_Halt(RAMCODE_CONTEXT* pCtx);          /* halts a running command loop */
void RAMCODE_RemoveAll(void);                      /* removes every queued record */
/* Single-buffer mode: loads the argument registers of the parameter
 * block's command type and gives its entry offset (-1 for a type without
 * one); reads the type's results from the registers. */
int  RAMCODE_SetArgs(RAMCODE_CONTEXT* pCtx, const RAMCODE_PARAMS* pParams, uint32_t* pEntryOff);
void RAMCODE_GetResults(RAMCODE_CONTEXT* pCtx, uint32_t Type, RAMCODE_RESULT* pResult);
/* The register number of argument n for a family (not the 8051 type,
 * whose arguments take four byte registers each). */
uint32_t RAMCODE_ArgRegNumber(uint32_t Family, int IsAArch32, uint32_t n);
/* The image the layout and the download use (second image in double-buffer mode). */
const void* RAMCODE_GetImage(const RAMCODE_CONTEXT* pCtx, uint32_t* pSize);
uint32_t RAMCODE_GetFamily(uint32_t CoreId);

/*********************************************************************
 * Engine-wide state of the loader engine (one per process)
 */
typedef struct RAMCODE_LDR_ENGINE {
  const RAMCODE_LDR_CONTEXT* pHolder;
  RAMCODE_CMD                aSlot[2];    /* command s uses slot s % 2 */
  uint32_t                   SeqCounter;
  uint8_t                    LoopRunning; /* the holder's command loop runs on the core */
} RAMCODE_LDR_ENGINE;

RAMCODE_LDR_ENGINE* RAMCODE_GetLdrEngine(void);
void RAMCODE_TakeLdrEngine(RAMCODE_LDR_CONTEXT* pCtx);   /* as RAMCODE_TakeEngine */
int  RAMCODE_CheckLdrHolder(RAMCODE_LDR_CONTEXT* pCtx);  /* as RAMCODE_CheckHolder */
void RAMCODE_LdrHalt(RAMCODE_LDR_CONTEXT* pCtx);         /* halts a running command loop */
/* The offset of a loader entry (FLASH_LDR_ENTRY), -1 when absent. */
int32_t  RAMCODE_LdrEntry(const RAMCODE_LDR_CONTEXT* pCtx, uint32_t Entry);
/* Hands one request to the running (or started) command loop. */
int RAMCODE_LdrExecDouble(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* pReq);
/* The word the loader's functions return to (0 for families without one). */
uint32_t RAMCODE_LdrBreakpointWord(const RAMCODE_LDR_CONTEXT* pCtx);

#endif
