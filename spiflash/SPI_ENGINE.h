/*
 * SPI_ENGINE: the SPI engine's side of the probe library and its
 * connection to the chip: raw transfers with their checked forms, the ready
 * poll, descriptor lists (entry 1), the flash-download mode (entries 43-48,
 * 72), the custom-step interpreter, and the identification of the chip.
 * The operations of the engine (connect, disconnect, ...) are TARGET_SPI.h.
 *
 *   if (TARGET_Connect() == 0) { ... SPI_SendRawCmd(&Params.CmdWriteEnable, 1); ... }
 *   if (SPI_PollReady(&Params, ChipEraseTimeout) != 0) { APP_ErrorOut("Timeout while erasing chip"); }
 *
 * Every function runs on the worker thread; the connection state has no
 * lock. Library failures go through the application's error output
 * (APP_ErrorOut), which marks the running operation as failed. All pauses
 * (steps, polls, power delays) go through SPI_Sleep, which a test may
 * replace (SPI_TEST_SetSleepFunc); the real one sleeps.
 */
#ifndef SPI_ENGINE_H
#define SPI_ENGINE_H

#include <stdbool.h>
#include <stdint.h>

#include "PROGRESS.h"
#include "SPI_FLASH.h"
#include "SPI_STEP.h"
#include "ZELVO_API_TYPES.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Transfer layer
 */
typedef ZELVO_SPI_CMD_DESC    SPI_CMD_DESC;     /* one element of a descriptor list (48 bytes) */
typedef ZELVO_SPI_POLL_PARAMS SPI_POLL_PARAMS;  /* the parameters of a status poll (16 bytes) */

#define SPI_DESC_TRANSFER 1
#define SPI_DESC_POLL     2

/* Flags of a transfer or descriptor (the roles the engine relies on). */
#define SPI_FLAGS_NONE        0x000u  /* chip select untouched (custom steps drive it) */
#define SPI_FLAGS_BEGIN       0x002u  /* select before, stay selected */
#define SPI_FLAGS_END         0x00Cu  /* release after */
#define SPI_FLAGS_WHOLE       0x00Eu  /* one whole command */
#define SPI_FLAGS_CMD_1LANE   0x102u  /* command byte on one lane, stay selected */
#define SPI_FLAGS_WHOLE_1LANE 0x10Eu

#define SPI_POLL_TIMEOUT      100000u /* the TimeOut of a poll descriptor */

/* Numbered entries of the library the engine fetches at every use. */
#define SPI_ENTRY_TRANSFER_MULTIPLE 1
#define SPI_ENTRY_FLASHDL_GET_STATUS 43
#define SPI_ENTRY_FLASHDL_FREE       44
#define SPI_ENTRY_FLASHDL_SETUP      45
#define SPI_ENTRY_FLASHDL_PROG_JOB   46
#define SPI_ENTRY_FLASHDL_VERIFY_JOB 47
#define SPI_ENTRY_FLASHDL_ERASE_JOB  48
#define SPI_ENTRY_FLASHDL_SETUP_EX   72

#define SPI_FLASHDL_MAX_JOB 65536u    /* bytes of one download job */

/* ZELVO_SPI_Transfer, checked: the library's result; a negative one is
 * reported as "SPI transfer failed (%d)". A library without the function
 * answers -1 (after the binding's "not found" box). */
int  SPI_TransferChecked(const uint8_t* pOut, uint8_t* pIn, uint32_t NumBits, uint32_t Flags);
/* One raw command of n bytes (flags 14, nothing received): 0, or -1
 * (reported as above). */
int  SPI_SendRawCmd(const uint8_t* pBytes, uint32_t n);
/* The raw ready poll: reads the status register (CmdReadStatus, one byte)
 * until ((status >> StatusBitPos) & 1) == StatusIsReadyBit or TimeoutMs
 * passed (the first read comes before any time check). 0 ready, -1 timed
 * out; the caller reports its own time-out text. A failed status read is
 * reported ("SPI transfer failed (%d)") and ends the poll as a time-out.
 * After the first 100 reads of one poll it pauses 1 ms between reads. */
int  SPI_PollReady(const SPI_FLASH_PARAMS* pParams, uint32_t TimeoutMs);

/* The pause rule of every poll of the engine: call once before each repeat
 * of a poll; from the 101st call of one poll on it pauses 1 ms. */
typedef struct SPI_POLL_PACE {
  uint32_t NumPolls;
} SPI_POLL_PACE;
#define SPI_POLLS_WITHOUT_PAUSE 100u
void SPI_PacePoll(SPI_POLL_PACE* pPace);

/* The one pause of the engine (ms); tests replace it (null: the real sleep). */
typedef void SPI_SLEEP_FUNC(uint32_t Ms);
void SPI_Sleep(uint32_t Ms);
void SPI_TEST_SetSleepFunc(SPI_SLEEP_FUNC* pfSleep);

/*********************************************************************
 * Descriptor lists
 */
/* Fills every field; Result is preset to -1. */
void SPI_InitCmdDesc(SPI_CMD_DESC* pDesc, int32_t Type, const void* pParams, uint32_t ParamsSize, const void* pOut,
                     void* pIn, uint32_t NumBits, uint32_t Flags);
/* Appends the command byte (8 bits, flags 2) and a read of NumBytes
 * (flags 12) at *ppCursor and advances it by two: 0, or -1 with fewer than
 * two free slots (nothing appended, cursor unchanged). */
int  SPI_AddCmdAndRead(SPI_CMD_DESC** ppCursor, uint32_t NumFree, const uint8_t* pCmd, uint8_t* pIn,
                       uint32_t NumBytes);
/* The low n bytes of Addr, most significant first; bytes beyond the
 * fourth (n > 4) are 0, so at most 4 significant bytes are written. */
void SPI_StoreAddrBE(uint8_t* pBuf, uint32_t Addr, uint32_t n);
/* Runs a programming list of NumPages x DescPerPage descriptors (entry 1)
 * and checks every Result; the first failure is reported as
 * "Programming failed @ address 0x%08X (<reason>)" with its page's address.
 * 0, or -1. */
int  SPI_ExecProgCmdList(SPI_CMD_DESC* paDesc, uint32_t NumPages, uint32_t DescPerPage, uint32_t FirstAddr,
                         uint32_t PageSize);
/* The same for pages that need not follow each other (blank pages left
 * out): paPageAddr holds each page's address. */
int  SPI_ExecProgCmdListAt(SPI_CMD_DESC* paDesc, uint32_t NumPages, uint32_t DescPerPage, const uint32_t* paPageAddr);
/* Runs a list through entry 1: the entry's result; -1000 when the library
 * lacks it (SPI_LIST_NO_ENTRY). */
#define SPI_LIST_NO_ENTRY (-1000)
int  SPI_RunCmdList(SPI_CMD_DESC* paDesc, uint32_t NumDesc);
/* The reason text of a failed list call ("API function not found", "not
 * enough memory", "feature not supported", "unspecified error"); null for
 * a result of 0 or more. */
const char* SPI_ListFailReason(int Result);

/*********************************************************************
 * Flash-download mode (the flag is the connection's, cleared at every
 * connect and by the disconnect)
 */
/* Sets the download mode up from the project's chip, production record and
 * the selected database device; no result: SPI_IsDownloadMode tells. */
void SPI_InitFlashApi(void);
int  SPI_IsDownloadMode(void);
/* Program / verify jobs in pieces of at most 64 KiB: 0, or -1 (entry
 * missing or a job refused). */
int  SPI_SchedProgJobs(uint32_t Addr, uint32_t NumBytes, const uint8_t* pData);
int  SPI_SchedVerifyJobs(uint32_t Addr, uint32_t NumBytes, const uint8_t* pExpected);
/* The erase job of one sector: the library's result, -1 without entry 48. */
int  SPI_SchedEraseSector(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Size);
/* Waits for the scheduled jobs (entry 43): 0 all done, -1 when one failed
 * (*pFailAddr its address, narrowed to 32 bits; address 0 without entry
 * 43), SPI_WAIT_STOPPED after a cancel or when the work's deadline passed
 * ("Programming failed (timeout occurred)", "Erase ..." or "Verify ...",
 * reported): then the jobs are dropped (entry 44) and the download mode
 * ends. The deadline is TimeoutProgPage per page, TimeoutEraseSect per
 * sector and TimeoutVerify per verify job scheduled since the last wait,
 * at least 10 s. */
#define SPI_WAIT_STOPPED (-2)
int  SPI_WaitProgJobsDone(uint32_t* pFailAddr);
int  SPI_WaitJobsDone(uint32_t* pFailAddr);

/*********************************************************************
 * Custom steps
 */
/* Runs a sequence inside the logged operation "Executing <name>...": 0, or
 * -1 when a step failed (its text reported) or the sequence did not end
 * within 1,000,000 executed steps or 30 s ("Custom <name> did not finish").
 * Chip select is driven inactive after every sequence. */
int  SPI_RunSteps(const SPI_STEP* paSteps, uint32_t NumSteps, const char* sName);
/* One step; *pIndex moves to the next step (or a branch target). Null, or
 * the step's error text (valid until the next failing step). */
const char* SPI_ExecStep(const SPI_STEP* pStep, uint32_t* pIndex);
/* The variable buffer of the steps (16 bytes, never cleared). */
#define SPI_VAR_BUFFER_SIZE 16
uint8_t* SPI_GetVarBuffer(void);
/* The bounds of a sequence; a test lowers them (0: the defaults). */
#define SPI_STEPS_MAX_EXECUTED 1000000u
#define SPI_STEPS_MAX_MS       30000u
void SPI_TEST_SetStepBounds(uint32_t MaxSteps, uint32_t MaxMs);

/*********************************************************************
 * Identification
 */
#define SPI_ID_LEN_AUTODETECT 42
#define SPI_ID_LEN_VERIFY     13
/* Compacts raw ID bytes (drops every 0x7F) into the cleared out buffer:
 * the number of bytes kept (at most OutSize). */
uint32_t SPI_CompactId(const uint8_t* pRaw, uint32_t NumRaw, uint8_t* pOut, uint32_t OutSize);
/* The 32-bit little-endian word at a bit offset; reads 4 bytes, 5 when the
 * offset is not a multiple of 8. */
uint32_t SPI_GetIdWord(const uint8_t* pBytes, uint32_t BitOffset);
/* Identifies the chip from its ID and applies the database device to the
 * project: 0, or -1 (reported). */
int  SPI_IdentifyFlash(const uint8_t* pRaw, uint32_t NumRaw);
/* Checks the ID against the expected bytes: 0 ("O.K."), or -1 ("Failed to
 * verify Flash Id"; also when no chip answered). */
int  SPI_VerifyFlashId(const uint8_t* pExpected, uint32_t NumExpected, const uint8_t* pRaw, uint32_t NumRaw,
                       int Ignore2ndByte);

/*********************************************************************
 * Connection pieces (the probe open of the program calls them)
 */
void SPI_HoldTargetInReset(void);
/* Target power on (when kept on), then the voltage: 0, or -259 after
 * "Target system has no power" / "Could not read target voltage" (the
 * probe is closed then). */
#define SPI_ERR_NO_POWER (-259)
int  SPI_CheckTargetPower(void);
/* "SetVTrefTmp <mV>" when the fixed VTref is on: 0, or -1 (the library's
 * text reported). */
int  SPI_ApplyFixedVTref(void);
/* Power off on close (when kept on), the reset line released, the probe closed. */
void SPI_ResetAndCloseProbe(void);
/* Reads the chip's ID (and enters 4-byte mode where the chip needs it)
 * with the probe open: 0, or non-zero (reported). */
int  SPI_ConnectFlash(void);
/* The "Detect flash" operation: 0 found, -1 failed, -256 the probe did not open. */
#define SPI_ERR_PROBE_NOT_OPEN (-256)
int  SPI_DetectFlash(void);

/*********************************************************************
 * Protection and sector erase
 */
/* The status-register format of the selected database device, else the
 * project's (-1: AutoDetect without a selected device). */
int     SPI_GetStatusRegFormat(void);
/* The protection bits of a format's status register (0 for format 9). */
uint8_t SPI_GetProtectionMask(int Format);
/* Clears the protection bits once per connection (format 9: the global
 * unlock before every erase and program), keeping every other status bit,
 * and reads the status again: 0, or -1 ("Removing block protection bits
 * failed." when the bits stay set). */
int  SPI_RemoveProtection(void);
/* One sector by raw commands with its ready poll; a time-out is reported
 * ("Erasing failed @ address 0x%.8X (timeout occurred)"). Always 0. */
int  SPI_EraseSectorByCmds(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Size);
/* Erases the selected sectors (one byte per sector, non-zero: erase) in
 * ascending order, download jobs or raw commands. */
void SPI_EraseSelectedSectors(const uint8_t* pSel, uint64_t NumSectors, uint32_t NumSelected);
void SPI_LogAffectedSectorRanges(const uint8_t* pSel, uint64_t NumSectors);
void SPI_LogAffectedRun(uint64_t First, uint64_t Last, uint64_t Start, uint64_t End);
/* With AutoMode every sector ("Auto mode: all sectors are erased"), else
 * the sectors the image touches. */
void SPI_EraseForProgram(MEMAREA* pImage);

/*********************************************************************
 * Sector comparison of auto programming (each a new image the caller
 * deletes; null when no sector buffer could be had, reported). Sector by
 * sector from the first to the last address of the first image, gaps as
 * 0xFF; an error collected stops them.
 */
/* The data's sectors (all of each) that differ from the read-back. */
MEMAREA* SPI_DiffSectors(MEMAREA* pData, MEMAREA* pRead);
/* The read-back's sectors where the differing data sectors differ from it. */
MEMAREA* SPI_DiffFlashSectors(MEMAREA* pRead, MEMAREA* pDiff);
/* The read-back's sectors under the data that are not all 0xFF. */
MEMAREA* SPI_FilterNonBlankSectors(MEMAREA* pData, MEMAREA* pRead);

/*********************************************************************
 * Read back and verify
 */
#define SPI_READ_BLOCK_SIZE 0x20000u  /* bytes of one read list */
/* One read list (single lane, or the quad form with UseQuadMode): 0, or -1
 * ("Failed to read @ address 0x%.8X (<reason>)"). */
int  SPI_ReadBlock(uint32_t Addr, uint32_t NumBytes, uint8_t* pBuf);
/* Reads and compares where pValid (null: everywhere) is non-zero: 0, or -1
 * at the first difference ("Verification failed @ address ..."). */
int  SPI_VerifyBlock(uint32_t Addr, uint32_t Size, const uint8_t* pExpected, const uint8_t* pValid);
/* Reads First..Last widened to whole words into the image, in blocks of at
 * most 128 KiB; with SkipBlankAreas runs of 64 or more 0xFF stay out. */
void SPI_ReadRangeIntoMemArea(MEMAREA* pTarget, uint32_t First, uint32_t Last);
/* Adds the data without its leading Fill bytes and without runs of at
 * least MinRun Fill bytes: false when the data ended in Fill bytes. */
bool MEMAREA_AddDataSkipBlank(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const uint8_t* pData, uint32_t MinRun,
                              uint8_t Fill);

/*********************************************************************
 * Programming
 */
/* 0, or -1 with "Program (0x%llX - 0x%llX) does not fit into flash chip."
 * (the usable size: what the address width reaches). */
int SPI_CheckDataFits(MEMAREA* pImage);
/* 1 when every byte is 0xFF; 0 otherwise, also after an error or a cancel. */
int SPI_IsMemAreaBlank(MEMAREA* pImage);
/* 0 blank or check off, 1 erase first, -1 declined or stopped. */
int SPI_CheckBlankBeforeProgram(MEMAREA* pImage);
/* Page lists (up to 32 pages, 8 KiB of page data unless a page is larger);
 * blank NOR pages are not sent: the bytes sent, or -1 (reported). */
int SPI_ProgramPages(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Len, const uint8_t* pData);
int SPI_ProgramPagesQuad(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Len, const uint8_t* pData);
int SPI_ProgramRangeByCmds(uint32_t Addr, uint32_t Len, const uint8_t* pData);

/* The progress record of the running operation (null: none). */
void           SPI_SetProgress(PROGRESS_INST* pProgress);
PROGRESS_INST* SPI_GetProgress(void);

/* Time-outs of the connection (ms), recomputed at every TARGET_Connect. */
uint32_t SPI_GetStatusWriteTimeout(void);
uint32_t SPI_GetSectorEraseTimeout(void);
uint32_t SPI_GetChipEraseTimeout(void);
/* ProtectionRemoved of the connection. */
int  SPI_IsProtectionRemoved(void);
void SPI_SetProtectionRemoved(int On);

#ifdef __cplusplus
}
#endif

#endif
