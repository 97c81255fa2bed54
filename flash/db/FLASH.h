/*
 * FLASH: the flash-algorithm interface of the flash engine. The engine never
 * programs a bank itself: it picks an algorithm type by the bank's type code
 * and drives it through that type's FLASH_ALGO_OPS table alone. This header
 * holds everything that crosses that boundary (operations table, per-call
 * context, create parameters, optional-function requests, the algorithm
 * description ALGO_INFO with its ALGO_API, the loaded algorithm of a bank)
 * and the stateless helpers the types share: sector-region arithmetic, core
 * families, register lists preserved around RAM code, parameter kinds, the
 * RAM-code status texts and the one table of loader entry points.
 *
 *   uint32_t Addr, Size;
 *   if (FLASH_GetSectorInfo(aRegions, 0x08000000, 1, 9, &Addr, &Size) == 0) { ... }
 *
 * Results are int: 0 success, negative failure (-1 unless said otherwise).
 * Region tables hold at most FLASH_MAX_REGIONS regions; a region with count
 * 0 ends a table early.
 */
#ifndef FLASH_H
#define FLASH_H

#include <stdint.h>

#include "MEMAREA.h"
#include "ZELVO_API.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Algorithm descriptions and sector regions
 */
/* Count sectors of SectorSize bytes from Offset (a minimum: a region starts
 * at the larger of its offset and the end of the previous region). */
typedef ZELVO_FLASH_SECTOR_REGION FLASH_SECTOR_REGION;
/* Description of a RAM-code flash algorithm (images, parameter kinds, page
 * shift, extra RAM, flags) and its table of 12 optional functions. */
typedef ZELVO_ALGO_INFO ALGO_INFO;
typedef ZELVO_ALGO_API  ALGO_API;

#define FLASH_MAX_REGIONS      8    /* regions of a table */
#define FLASH_MAX_CHIPS        4    /* chips side by side; other counts are 1 */
#define FLASH_NUM_API_SLOTS    12   /* slots of an ALGO_API */
#define FLASH_ERASED_VALUE_DEFAULT 255

/* Algorithm type codes (projects, loader information). */
#define FLASH_ALGO_TYPE_INTERN         1   /* "Internal (Normal)" */
#define FLASH_ALGO_TYPE_INTERN_LARGE   2   /* the same with the second RAM-code image */
#define FLASH_ALGO_TYPE_INTERN_3       3
#define FLASH_ALGO_TYPE_INTERN_3_LARGE 4
#define FLASH_ALGO_TYPE_CFI            5   /* "External (Normal)", external flash-device list */
#define FLASH_ALGO_TYPE_CFI_LARGE      6   /* the same with the description's second RAM-code image */
#define FLASH_ALGO_TYPE_CMSIS_FILE     8   /* "CMSIS": loader ELF file */
#define FLASH_ALGO_TYPE_RAMLESS        11  /* "Internal (RAMLess)" */
#define FLASH_ALGO_TYPE_CMSIS_DLL      12  /* "CMSIS": loader delivered by the probe library */
#define FLASH_ALGO_TYPE_CFI_DLL        13  /* "External (Normal)", loader of the probe library */

/* ALGO_INFO flags. */
#define FLASH_ALGO_FLAG_AUTO_ERASE       0x0001u  /* FLAG_SUPPORT_AUTO_ERASE: erases while programming */
#define FLASH_ALGO_FLAG_SECTOR_ERASE     0x0008u
#define FLASH_ALGO_FLAG_CHIP_ERASE       0x0010u
#define FLASH_ALGO_FLAG_MULTI_ERASE      0x0020u  /* one erase call may cover several sectors */
#define FLASH_ALGO_FLAG_MULTI_PROGRAM    0x0040u  /* one program call may cover several sectors */
#define FLASH_ALGO_FLAG_CLOCK_KIND9      0x0080u  /* parameter kind 9 depends on the CPU clock */
#define FLASH_ALGO_FLAG_COPY             0x2000u  /* a copy the program made (owns its ALGO_API) */
#define FLASH_ALGO_FLAG_INT_ENABLED      0x4000u  /* interrupts stay enabled while RAM code runs */
#define FLASH_ALGO_FLAG_NO_BLANK_CHECK   0x8000u

/* RAM-code parameter kinds. */
#define FLASH_PARAM_NONE         0   /* 0 */
#define FLASH_PARAM_BASE         1   /* flash base of the bank */
#define FLASH_PARAM_ARG          2   /* the command's argument (sector index) */
#define FLASH_PARAM_SECTOR_ADDR  3
#define FLASH_PARAM_CLOCK        4   /* CPU clock in Hz */
#define FLASH_PARAM_CLOCK_909    5   /* clock / 909 + 1 */
#define FLASH_PARAM_CLOCK_909090 6   /* clock / 909090 + 1 */
#define FLASH_PARAM_CLOCK_1000   7   /* clock / 1000 + 1 */
#define FLASH_PARAM_CLOCK_666666 8   /* clock / 666666 + 1 */
#define FLASH_PARAM_TYPE_VALUE   9   /* type-specific (0 in most types) */
#define FLASH_PARAM_TOTAL_SIZE   10  /* total size of all regions */
#define FLASH_PARAM_SECTOR_SIZE  11

/* Optional functions of GetFunc. */
#define FLASH_FUNC_CRC          2   /* FLASH_CRC_PARA */
#define FLASH_FUNC_QUEUE_INFO   3   /* u32*: usable RAM-code buffer in words */
#define FLASH_FUNC_FLASH_INFO   6   /* FLASH_FLASH_INFO */
#define FLASH_FUNC_CONST_ONE    8
#define FLASH_FUNC_CHECKSUM     9   /* FLASH_CRC_PARA, 32-bit word sum */
#define FLASH_FUNC_WAIT         12  /* complete all queued RAM-code work */
#define FLASH_FUNC_BLANK_CHECK  16  /* FLASH_BLANK_PARA */
#define FLASH_FUNC_READ         17  /* FLASH_READ_PARA */
#define FLASH_FUNC_VERIFY       20  /* FLASH_VERIFY_PARA */
#define FLASH_FUNC_VERSION      22  /* version word of the RAM code */

/* Operation kinds of FLASH_OP_CONTEXT.Kind (2 and 7 count as verify). */
#define FLASH_KIND_PREPARE   0
#define FLASH_KIND_READ_BACK 1
#define FLASH_KIND_COMPARE   2  /* compare with the host data ("Comparing range ...") */
#define FLASH_KIND_ERASE     3  /* erase and blank check */
#define FLASH_KIND_PROGRAM   4
#define FLASH_KIND_VERIFY    5
#define FLASH_KIND_RESTORE   6
#define FLASH_NUM_KINDS      8

/* Progress stages. */
#define FLASH_STAGE_ERASE_PREP 0
#define FLASH_STAGE_ERASE      1
#define FLASH_STAGE_PROGRAM    2
#define FLASH_STAGE_VERIFY     3
#define FLASH_PROGRESS_CLOSE   0x7FFFFFFFu  /* count that closes the previous stage */

/*********************************************************************
 * Handlers of an instance and the records they fill
 */
/* Target information the engine supplies at an instance's first use. */
typedef struct FLASH_TARGET_INFO {
  uint32_t BigEndian;    /* 1: big-endian target */
  uint32_t CoreId;       /* probe-library core code, core type in the top byte */
  uint32_t RAMAddr;      /* work RAM */
  uint32_t RAMSize;
  uint32_t AddMemAddr;   /* further target memory the RAM code may use */
  uint32_t AddMemSize;
  uint32_t RAMLimit;     /* limit of work RAM to use, 0 = none */
  uint32_t BufferHint;   /* buffer-size hint, 0 = from the data */
} FLASH_TARGET_INFO;

/* (stage, text or null, address, count, elapsed ms): a text with count 0
 * starts a stage, count FLASH_PROGRESS_CLOSE closes the previous one. */
typedef void FLASH_PROGRESS_FUNC(uint32_t Stage, const char* sText, uint32_t Addr, uint32_t NumBytes,
                                 uint32_t ElapsedMs);
typedef void FLASH_TEXT_FUNC(const char* sText);  /* log and error texts */
/* Bytes read, or negative. */
typedef int  FLASH_READ_MEM_FUNC(uint32_t Addr, uint32_t NumBytes, void* pBuffer);
typedef int  FLASH_IS_CANCELED_FUNC(void* pInst);  /* non-zero: the user asked to stop */
typedef int  FLASH_GET_TARGET_INFO_FUNC(FLASH_TARGET_INFO* pInfo);  /* 0 or negative */

/* The head every instance of every type begins with; the shared setters
 * write it and the type's code calls the handlers from there. */
typedef struct FLASH_INSTANCE_HEAD {
  FLASH_PROGRESS_FUNC*        pfProgress;
  FLASH_TEXT_FUNC*            pfLog;
  FLASH_TEXT_FUNC*            pfError;
  FLASH_READ_MEM_FUNC*        pfReadMem;
  FLASH_IS_CANCELED_FUNC*     pfIsCanceled;
  FLASH_GET_TARGET_INFO_FUNC* pfGetTargetInfo;
} FLASH_INSTANCE_HEAD;

/*********************************************************************
 * Records of the operations
 */
/* Built by the engine for every call; the types read it, never keep it. */
typedef struct FLASH_OP_CONTEXT {
  uint32_t  KeepRegisters;  /* non-zero: registers are not preserved and restored */
  uint32_t  KeepRAM;        /* non-zero: work RAM is not preserved and restored */
  uint32_t  Kind;           /* FLASH_KIND_* */
  uint32_t  EraseOnly;      /* non-zero for an explicit erase */
  uint32_t  ForceProgram;   /* program blocks that hold only erased values too */
  uint64_t* paStartTicks;   /* start stamps, one per kind (FLASH_NUM_KINDS), or null */
  uint32_t  BaseAddr;       /* bank address and size (flash-organisation call) */
  uint32_t  Size;
  void*     pInst;          /* the instance created for the bank */
  uint8_t   SkipRAMCodeRestore;  /* leave the RAM code's own restore step out */
} FLASH_OP_CONTEXT;

typedef struct FLASH_LOADER_SCRIPT FLASH_LOADER_SCRIPT;  /* loader script functions of a bank */

/* Argument of the ALGO_API slots the program fills with script calls
 * (host-side prepare and restore, the script erase, program, verify). */
typedef struct FLASH_SCRIPT_CALL {
  FLASH_LOADER_SCRIPT* pScript;   /* the loader-script record */
  uint32_t             CPUClock;  /* Hz, filled for prepare */
  const void*          pData;     /* program only */
  uint32_t             NumBytes;
  const uint32_t*      paArg;     /* argument words */
  uint32_t             NumArgs;
} FLASH_SCRIPT_CALL;

/* 18 entry points of a CMSIS or KFL loader (FLASH_LoaderEntry*). */
#define FLASH_NUM_LDR_ENTRIES 18

/* Create parameters; the parts of the "External (Normal)" and the "CMSIS"
 * type share storage. */
typedef struct FLASH_ALGO_CREATE_PARA {
  uint32_t                   AlgoType;     /* FLASH_ALGO_TYPE_* */
  const FLASH_SECTOR_REGION* paRegions;    /* the bank's regions */
  const ALGO_INFO*           pAlgoInfo;    /* may be null */
  FLASH_LOADER_SCRIPT*       pScript;      /* loader-script context, handed to host prepare and restore */
  uint32_t                   BankSize;
  uint32_t                   BaseAddr;
  void*                      pInst;        /* out: the instance, written by Create */
  union {
    struct {                               /* "External (Normal)" */
      uint8_t  AutoDetect;                 /* detect the device by CFI */
      uint8_t  CheckId;
      uint8_t  OrgNumBits;                 /* 8 or 16 bits per chip */
      uint8_t  OrgNumChips;                /* 1 or 2 chips side by side */
      uint8_t  ExtraCode;                  /* handed to FLASH_GetExtAlgoInfo (0 from the engine) */
      uint32_t CFIWord;                    /* copied from the loader's "FLASH_CFIConfig", not used */
    } Ext;
    struct {                               /* "CMSIS" */
      const void* pImage;                  /* the loader's RAM image */
      uint32_t    ImageSize;
      uint32_t    PageSize;
      uint8_t     IsAArch64;               /* 64-bit loader image */
      uint8_t     IntEnabled;              /* interrupts stay enabled */
      uint32_t    KFLFlags;                /* 0..3 */
      uint32_t    MaxEraseBlock;           /* 0 = none */
      uint32_t    ErasedValue;
      FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];
      int32_t     aEntryOff[FLASH_NUM_LDR_ENTRIES];  /* FLASH_LDR_ORDER_CREATE, -1 = absent */
      uint32_t    DataAddr;                /* the loader's data segment */
      uint32_t    ImageAddr;               /* the address the image starts at (DataAddr - ImageAddr: the static base) */
      uint32_t    ProgramTimeout;          /* ms */
      uint32_t    EraseTimeout;            /* ms */
    } Loader;
  } u;
} FLASH_ALGO_CREATE_PARA;

/* Request of FLASH_FUNC_FLASH_INFO; also the bank part of FLASH_ALGO. */
typedef struct FLASH_FLASH_INFO {
  uint32_t            ErasedValueValid;
  uint32_t            ErasedValue;
  uint32_t            BaseAddr;
  uint32_t            AlgoType;
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];
  const ALGO_INFO*    pAlgoInfo;
} FLASH_FLASH_INFO;

typedef struct FLASH_CRC_ITEM {
  uint32_t State;       /* 0 data, 1 the target reports the range as erased */
  uint32_t CRC;
  uint32_t StartValue;  /* CRC start value */
} FLASH_CRC_ITEM;

#define FLASH_CRC_SIZE_ITEMS 0x80000000u  /* Size flag: several items of this size */

typedef struct FLASH_CRC_PARA {
  FLASH_CRC_ITEM* paTarget;   /* results of the target */
  FLASH_CRC_ITEM* paHost;     /* results from the host data, or null */
  const void*     pData;      /* host data, or null */
  uint32_t        Addr;
  uint32_t        Size;       /* FLASH_CRC_SIZE_ITEMS set: NumItems items of this size */
  uint32_t        NumItems;   /* 1 without the flag */
  uint32_t        Polynomial; /* reflected (the engine passes 0xEDB88320) */
} FLASH_CRC_PARA;

typedef struct FLASH_BLANK_PARA {
  uint32_t* pNumNonBlank;  /* out: bytes from the first non-blank byte to the end, 0 = blank */
  uint32_t* pValue;        /* out: the value read there */
  uint32_t  Addr;
  uint32_t  NumBytes;
  uint8_t   ErasedValue;
} FLASH_BLANK_PARA;

typedef struct FLASH_READ_PARA {
  void*    pDest;
  uint32_t Addr;
  uint32_t NumBytes;
} FLASH_READ_PARA;

typedef struct FLASH_VERIFY_PARA {
  const void* pData;   /* expected data */
  uint32_t    Addr;    /* on a mismatch: where it was found */
  uint32_t    NumBytes;
} FLASH_VERIFY_PARA;

/* ProgramBlock: a block inside one sector; WriteRAMCodeBuffer: bytes at an
 * offset of the RAM code's data buffer. */
typedef struct FLASH_BLOCK {
  const void* pData;
  uint32_t    Addr;      /* flash address (ProgramBlock) or buffer offset */
  uint32_t    NumBytes;
  int*        pStatus;   /* ProgramBlock: the data hook's result (positive: pData was rewritten), or null */
} FLASH_BLOCK;

/* An optional function of GetFunc: (context, its request) -> 0 or a count,
 * negative on failure (FLASH_FUNC_VERIFY: 1 for a mismatch; ids 8 and 22
 * take no request and answer their value). */
typedef int FLASH_OPT_FUNC(const FLASH_OP_CONTEXT* pCtx, void* pPara);

/*********************************************************************
 * Operations table (a display name and 19 operations; null = not offered)
 */
typedef struct FLASH_ALGO_OPS {
  const char* sName;
  void* (*pfGetFunc)(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId);
  int   (*pfProgram)(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                     int* pStatus);
  int   (*pfEraseSectors)(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors);
  int   (*pfEraseChip)(const FLASH_OP_CONTEXT* pCtx);
  int   (*pfGetSectorInfo)(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                           int* pNumSectors);
  int   (*pfCreate)(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError);
  int   (*pfDestroy)(const FLASH_OP_CONTEXT* pCtx);
  int   (*pfPrepare)(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize);
  int   (*pfRestore)(const FLASH_OP_CONTEXT* pCtx);
  int   (*pfProgramBlock)(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock);
  int   (*pfWriteRAMCodeBuffer)(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock);
  int   (*pfGetCPUClock)(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz);
  int   (*pfSetProgressHandler)(const FLASH_OP_CONTEXT* pCtx, FLASH_PROGRESS_FUNC* pf);
  int   (*pfSetLogHandler)(const FLASH_OP_CONTEXT* pCtx, FLASH_TEXT_FUNC* pf);
  int   (*pfSetErrorHandler)(const FLASH_OP_CONTEXT* pCtx, FLASH_TEXT_FUNC* pf);
  int   (*pfSetIsCanceledHandler)(const FLASH_OP_CONTEXT* pCtx, FLASH_IS_CANCELED_FUNC* pf);
  int   (*pfSetReadMemHandler)(const FLASH_OP_CONTEXT* pCtx, FLASH_READ_MEM_FUNC* pf);
  int   (*pfSetGetTargetInfoHandler)(const FLASH_OP_CONTEXT* pCtx, FLASH_GET_TARGET_INFO_FUNC* pf);
  int   (*pfGetErasedValue)(const FLASH_OP_CONTEXT* pCtx);  /* 0..255, negative = unknown */
} FLASH_ALGO_OPS;

/* The loaded algorithm of one bank; the engine's own functions take Bank. */
typedef struct FLASH_ALGO_BANK {
  FLASH_FLASH_INFO       Info;
  ALGO_INFO*             pOwnedAlgoInfo;  /* a copy freed at unload (CMSIS-type loaders) */
  const FLASH_ALGO_OPS*  pOps;
  FLASH_LOADER_SCRIPT*   pScript;
  uint32_t               MaxEraseBlock;   /* largest erase block of the loader, 0 = none */
} FLASH_ALGO_BANK;

typedef struct FLASH_ALGO {
  void*           pInst;
  uint32_t        AlgoType;
  uint32_t        BankSize;  /* after the organisation was learnt: regions' size with gaps */
  FLASH_ALGO_BANK Bank;
} FLASH_ALGO;

/* The operations tables of the algorithm types are the flash engine's
 * (FLASH_ENGINE.h). */

/* Shared operations: the six setters (-1 without an instance, else the
 * handler is stored and 0 returned), the Destroy of "CMSIS", "Internal
 * (Normal)" and "Internal (RAMLess)" (frees the instance, a block of
 * SYS_MEM_Alloc; always 0) and a GetErasedValue that always answers 255. */
int FLASH_SetProgressHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_PROGRESS_FUNC* pf);
int FLASH_SetLogHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_TEXT_FUNC* pf);
int FLASH_SetErrorHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_TEXT_FUNC* pf);
int FLASH_SetIsCanceledHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_IS_CANCELED_FUNC* pf);
int FLASH_SetReadMemHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_READ_MEM_FUNC* pf);
int FLASH_SetGetTargetInfoHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_GET_TARGET_INFO_FUNC* pf);
int FLASH_Destroy(const FLASH_OP_CONTEXT* pCtx);
int FLASH_GetErasedValue255(const FLASH_OP_CONTEXT* pCtx);

/*********************************************************************
 * Sector regions ("chips": flash chips side by side, 1..4, any other value
 * counts as 1; sizes and offsets scale with it)
 */
uint32_t FLASH_GetNumSectors(const FLASH_SECTOR_REGION* paRegions);  /* 0 for null */
/* 0 with start and size of the sector, or -1 (outputs 0) beyond the table. */
int FLASH_GetSectorInfo(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t NumChips,
                        uint32_t Sector, uint32_t* pAddr, uint32_t* pSize);
/* 0 with the index and start of the sector holding Addr, or -1. */
int FLASH_FindSector(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t NumChips, int* pIndex,
                     uint32_t* pSectorAddr, uint32_t Addr);
/* Bytes of all regions; with gaps the distance from the base to the end of
 * the last region. */
uint32_t FLASH_GetRegionsSize(const FLASH_SECTOR_REGION* paRegions, uint32_t NumChips, int WithGaps);
/* Adds address-only ranges: one per region, or with a bitmap one per
 * selected sector (bit i%8 of byte i/8; sectors at or beyond NumBits are not
 * selected). The number of sectors added, -1 for null arguments or when an
 * add fails. */
int FLASH_AddSectorsToMemArea(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t NumChips,
                              MEMAREA* pImg, const uint8_t* pBitmap, uint32_t NumBits);

/*********************************************************************
 * Cores, algorithms, parameter kinds, RAM-code status
 */
/* Family index of a core type (the top byte of a core id); 0 for unknown. */
uint32_t FLASH_GetCoreFamily(uint32_t CoreType);
#define FLASH_FAMILY_ARM7_9    0   /* ARM7, ARM9 and every core type not listed */
#define FLASH_FAMILY_CORTEX_M  1
#define FLASH_FAMILY_NONE      2   /* no core type, no way to run code */
#define FLASH_FAMILY_RX        3
#define FLASH_FAMILY_POWERPC   4
#define FLASH_FAMILY_CORTEX_R  5
#define FLASH_FAMILY_CORTEX_A  6
#define FLASH_FAMILY_MIPS      7
#define FLASH_FAMILY_ARM11     8
#define FLASH_FAMILY_RISCV     9
#define FLASH_FAMILY_8051      10  /* 8051-type cores (DPTR register) */
#define FLASH_FAMILY_ARMV8A    11  /* ARMv8-A in AArch64 or AArch32 state */
#define FLASH_NUM_FAMILIES     12
/* The probe-library register indices preserved around RAM code for a core
 * id: 0 with the (constant) list and its length, or -1 with null and 0. */
int FLASH_GetPreserveRegList(uint32_t CoreId, const uint32_t** ppaList, uint32_t* pNumRegs);
#define FLASH_REG_CACHE_SIZE 64  /* register cache of an instance */

/* 1 when any of the six parameter kinds is 4..8, or 9 with flag 0x0080; 0 (also for null). */
int FLASH_AlgoUsesCPUClock(const ALGO_INFO* pInfo);
/* First (second) RAM-code image for the project's byte order; null and 0 for null. */
const void* FLASH_GetRAMCode(const ALGO_INFO* pInfo, uint32_t* pSize);
const void* FLASH_GetRAMCodeLarge(const ALGO_INFO* pInfo, uint32_t* pSize);
/* The project's byte order (its EndianMode, 1 = big endian), which the
 * application sets whenever a project is opened or its byte order changes. */
int  FLASH_IsBigEndian(void);
void FLASH_SetBigEndian(int OnOff);
uint32_t FLASH_GetTime(void);  /* ms since start, the time base of RAM-code time-outs */
/* Entry 15 of the probe library: its result, or -1 without the entry. */
int FLASH_GetAlgoId(const ALGO_INFO* pInfo, uint32_t* pNumber, uint32_t* pVariant);
/* Entry 14: the library's algorithm for an external NOR flash of that
 * organisation, or null. Kinds: 1 AMD/Fujitsu (and unknown), 16 with a write
 * buffer above 16 bytes, 2 Intel, 10 Intel/Sharp extended. */
const ALGO_INFO* FLASH_GetExtAlgoInfo(uint32_t Kind, uint32_t ExtraCode, uint32_t NumChips, uint32_t BitsPerChip,
                                      uint32_t CoreFamily);
/* Frees a copy the program made (flag 0x2000) with the ALGO_API it owns;
 * records without the flag and null are left alone. */
void FLASH_FreeAlgoInfoCopy(ALGO_INFO* pInfo);

/* Values a command's parameter kinds are evaluated from. */
typedef struct FLASH_PARAM_VALUES {
  uint32_t BaseAddr;    /* bank base */
  uint32_t Arg;         /* the command's argument (sector index) */
  uint32_t SectorAddr;
  uint32_t SectorSize;
  uint32_t CPUClock;    /* Hz */
  uint32_t TotalSize;   /* all sector regions */
  uint32_t TypeValue;   /* kind 9, type-specific */
} FLASH_PARAM_VALUES;
/* The value of one parameter kind (unknown kinds give 0). */
uint32_t FLASH_GetParamValue(uint32_t Kind, const FLASH_PARAM_VALUES* pValues);

/* Text of a RAM-code status: "" for 0, the table texts for 1..8 ("(block
 * verification error)" ...), "(unspecified error)" from 9 on and
 * "Unspecified error #%d" (negated) for a negative status, written into the
 * buffer (which is returned). */
const char* FLASH_GetRAMCodeStatusText(int32_t Status, char* sBuf, uint32_t BufSize);

/*********************************************************************
 * ALGO_API slots by who built the table (null table or slot: null)
 */
/* Built by the program ("AlgoAPICFI", "AlgoAPIOFL", "AlgoAPIRAMLESS"). */
typedef int FLASH_SCRIPT_FUNC(FLASH_SCRIPT_CALL* pCall);  /* negative on failure */
#define FLASH_API_HOST_PREPARE   0  /* positive result: the new CPU clock */
#define FLASH_API_HOST_RESTORE   1
#define FLASH_API_SCRIPT_ERASE   2  /* "AlgoAPIRAMLESS" only */
#define FLASH_API_SCRIPT_PROGRAM 3
#define FLASH_API_SCRIPT_VERIFY  4
/* Delivered by the probe library with its own algorithms. */
typedef int     ALGO_LIB_ERROR_TEXT_FUNC(char* sBuf, uint32_t BufSize, int32_t ErrorCode, uint32_t Addr);  /* 0 */
typedef int     ALGO_LIB_DATA_HOOK_FUNC(uint32_t Addr, uint32_t NumBytes, void* pData, void* pData2);   /* 1 */
typedef void    ALGO_LIB_ADDR_HOOK_FUNC(uint32_t BaseAddr, uint32_t* pAddr, uint32_t* pSectorAddr,
                                        uint32_t Reserved);                                            /* 2 */
typedef uint32_t ALGO_LIB_KIND9_FUNC(uint32_t BaseAddr, uint32_t SectorAddr, uint32_t Sector,
                                     uint32_t CPUClock);                                               /* 3 */
typedef int8_t  ALGO_LIB_ERASE_FUNC(uint32_t BaseAddr, uint32_t SectorAddr, uint32_t Sector,
                                    uint32_t TimeoutMs);                                               /* 4 */
typedef int     ALGO_LIB_ERASE_CHECK_FUNC(uint32_t BaseAddr, uint32_t SectorAddr, uint32_t Sector);    /* 7 */
typedef int     ALGO_LIB_SECURE_FUNC(uint32_t BaseAddr, uint32_t RAMAddr, uint32_t CPUClock,
                                     const ALGO_API* pAPI);                                            /* 8 */
typedef uint8_t ALGO_LIB_PREPARE_FUNC(uint32_t BaseAddr, uint32_t RAMAddr, uint32_t* pCPUClock);       /* 9 */
typedef int     ALGO_LIB_RESTORE_FUNC(uint32_t BaseAddr, uint32_t RAMAddr, uint32_t CPUClock);         /* 10 */
typedef int     ALGO_LIB_ERASED_VALUE_FUNC(uint32_t FirstAddr, uint32_t LastAddr);                     /* 11 */

static inline void* FLASH_ApiSlot(const ALGO_API* pAPI, uint32_t Slot) {
  return (pAPI != 0 && Slot < FLASH_NUM_API_SLOTS) ? pAPI->apSlot[Slot] : 0;
}
static inline FLASH_SCRIPT_FUNC* FLASH_ApiScriptFunc(const ALGO_API* pAPI, uint32_t Slot) {
  return (FLASH_SCRIPT_FUNC*)FLASH_ApiSlot(pAPI, Slot);
}
static inline ALGO_LIB_ERROR_TEXT_FUNC* FLASH_ApiLibErrorText(const ALGO_API* p) {
  return (ALGO_LIB_ERROR_TEXT_FUNC*)FLASH_ApiSlot(p, 0);
}
static inline ALGO_LIB_DATA_HOOK_FUNC* FLASH_ApiLibDataHook(const ALGO_API* p) {
  return (ALGO_LIB_DATA_HOOK_FUNC*)FLASH_ApiSlot(p, 1);
}
static inline ALGO_LIB_ADDR_HOOK_FUNC* FLASH_ApiLibAddrHook(const ALGO_API* p) {
  return (ALGO_LIB_ADDR_HOOK_FUNC*)FLASH_ApiSlot(p, 2);
}
static inline ALGO_LIB_KIND9_FUNC* FLASH_ApiLibKind9(const ALGO_API* p) {
  return (ALGO_LIB_KIND9_FUNC*)FLASH_ApiSlot(p, 3);
}
static inline ALGO_LIB_ERASE_FUNC* FLASH_ApiLibErase(const ALGO_API* p) {
  return (ALGO_LIB_ERASE_FUNC*)FLASH_ApiSlot(p, 4);
}
static inline ALGO_LIB_ERASE_CHECK_FUNC* FLASH_ApiLibEraseCheck(const ALGO_API* p) {
  return (ALGO_LIB_ERASE_CHECK_FUNC*)FLASH_ApiSlot(p, 7);
}
static inline ALGO_LIB_SECURE_FUNC* FLASH_ApiLibSecure(const ALGO_API* p) {
  return (ALGO_LIB_SECURE_FUNC*)FLASH_ApiSlot(p, 8);
}
static inline ALGO_LIB_PREPARE_FUNC* FLASH_ApiLibPrepare(const ALGO_API* p) {
  return (ALGO_LIB_PREPARE_FUNC*)FLASH_ApiSlot(p, 9);
}
static inline ALGO_LIB_RESTORE_FUNC* FLASH_ApiLibRestore(const ALGO_API* p) {
  return (ALGO_LIB_RESTORE_FUNC*)FLASH_ApiSlot(p, 10);
}
static inline ALGO_LIB_ERASED_VALUE_FUNC* FLASH_ApiLibErasedValue(const ALGO_API* p) {
  return (ALGO_LIB_ERASED_VALUE_FUNC*)FLASH_ApiSlot(p, 11);
}

/*********************************************************************
 * Loader entry points: one table, three orders (the parsed loader
 * MCUDB_CMSIS_INFO, the create parameters, the loader RAM-code engine).
 * Offsets are always moved between orders by name through this table.
 */
typedef enum FLASH_LDR_ENTRY {
  FLASH_LDR_INIT, FLASH_LDR_UNINIT, FLASH_LDR_ERASE_SECTOR, FLASH_LDR_PROGRAM_PAGE, FLASH_LDR_ERASE_CHIP,
  FLASH_LDR_BLANK_CHECK, FLASH_LDR_VERIFY,
  FLASH_LDR_KFL_ERASE, FLASH_LDR_KFL_PROGRAM, FLASH_LDR_KFL_CALC_CRC, FLASH_LDR_KFL_READ, FLASH_LDR_KFL_START,
  FLASH_LDR_KFL_GET_FLASH_INFO, FLASH_LDR_KFL_ERASE_CHIP, FLASH_LDR_KFL_CHECK_BLANK, FLASH_LDR_KFL_VERIFY,
  FLASH_LDR_KFL_PREPARE, FLASH_LDR_KFL_RESTORE
} FLASH_LDR_ENTRY;

#define FLASH_LDR_ORDER_CMSIS_INFO 0  /* MCUDB_CMSIS_INFO */
#define FLASH_LDR_ORDER_CREATE     1  /* FLASH_ALGO_CREATE_PARA */
#define FLASH_LDR_ORDER_ENGINE     2  /* loader RAM-code engine context */
#define FLASH_LDR_NUM_ORDERS       3

typedef struct FLASH_LDR_ENTRY_DESC {
  FLASH_LDR_ENTRY Entry;
  const char* sName;      /* symbol name in a loader ELF */
  const char* sOldName;   /* the older maker's name, or null */
  uint8_t     aKind[2];   /* symbol-word kinds of a KFLC container (0xFF = none) */
  uint8_t     aIndex[FLASH_LDR_NUM_ORDERS];  /* place in each order */
} FLASH_LDR_ENTRY_DESC;

/* The row of an entry (rows are in FLASH_LDR_ENTRY order); null when invalid. */
const FLASH_LDR_ENTRY_DESC* FLASH_GetLoaderEntryDesc(uint32_t Entry);
/* Index of an entry in an order; -1 when either is invalid. */
int FLASH_GetLoaderEntryIndex(uint32_t Order, uint32_t Entry);
/* Copies all 18 offsets from one order into another (paDest != paSrc). */
void FLASH_MapLoaderEntries(int32_t* paDest, uint32_t DestOrder, const int32_t* paSrc, uint32_t SrcOrder);

/*********************************************************************
 * Error texts of the flash databases: one report callback (context, level,
 * text), levels as MEMAREA_REPORT_* (2 = error).
 */
typedef MEMAREA_REPORT_FUNC FLASH_REPORT_FUNC;

#ifdef __cplusplus
}
#endif

#endif
