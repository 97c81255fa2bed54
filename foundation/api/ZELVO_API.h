/*
 * ZELVO_API: the C interface of the probe library libZelvo_x64.so, shared by
 * the suite's bindings (PROBEDLL, PROBE) and by the simulated library in
 * simprobe/. It is the only coupling between the two sides: every prototype,
 * callback type and record that crosses the library boundary is here, with
 * fixed-width fields and checked offsets.
 *
 *   ZELVO_HW_STATUS Status;
 *   if (VEZOREVI_GetHWStatus(&Status) == 0) { printf("%u mV\n", Status.VTarget); }
 *
 * ZELVO_API_FUNCS(X) lists every library function once, without prefix, as
 *   X(Name, return type, (parameters), (argument names), value when missing,
 *     program binding, console binding)
 * The library exports each row as VEZOREVI_<Name> and ZELVO_<Name>. The
 * "value when missing" is what a binding function returns when the loaded
 * library lacks the function: -1 (or 1 for results whose low byte 0 means
 * success) where callers read 0 as success, an error text where they read
 * null as success (OpenEx, Open), 0 otherwise; void rows ignore it.
 * The two binding columns name the prefixes under which a binding defines
 * the row: V = VEZOREVI_, Z = ZELVO_, VZ = both, _ = none. The program
 * binding (foundation's PROBEDLL) is linked into every program; the console
 * binding (netbase's PROBE) adds the console programs' rows on top of it, so
 * no prefixed name is marked in both columns.
 * For each row the header gives the function type ZELVO_PF_<Name> and the
 * prototypes of both prefixed names. New rows go at the end of their group.
 */
#ifndef ZELVO_API_H
#define ZELVO_API_H

#include <stdint.h>
#include <stddef.h>

/*********************************************************************
 * Callback types
 */
typedef void ZELVO_LOG_FUNC(const char* sText);  /* log, warning and error output */
/* Flash progress: action ("Compare...", "Erase...", "Program...", "Verify..."), detail text, 0..100. */
typedef void ZELVO_FLASH_PROGRESS_FUNC(const char* sAction, const char* sProg, int Percent);
/* Unsecure question: returns the user's answer (non-zero = go ahead). */
typedef int  ZELVO_UNSECURE_DIALOG_FUNC(const char* sTitle, const char* sMsg, uint32_t Flags);

/*********************************************************************
 * Result codes
 */
#define ZELVO_ERR_GENERAL        (-1)    /* int results: any other failure (the error handler gets the text) */
#define ZELVO_ERR_NOT_SUPPORTED  (-262)  /* feature or entry not present */
#define ZELVO_ERR_OUT_OF_MEMORY  (-263)
#define ZELVO_ERR_DL_COMPARE     (-265)  /* DownloadFile: compare failed */
#define ZELVO_ERR_DL_PROGRAM     (-266)  /* programming failed */
#define ZELVO_ERR_DL_VERIFY      (-267)  /* verify failed */
#define ZELVO_ERR_DL_OPEN_FILE   (-268)  /* cannot open file */
#define ZELVO_ERR_DL_FORMAT      (-269)  /* unknown format */
#define ZELVO_ERR_DL_WRITE_MEM   (-270)  /* writing target memory failed */

/*********************************************************************
 * Records
 */
#ifdef __cplusplus
#define ZELVO_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define ZELVO_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
#define ZELVO_CHECK_OFFSET(T, F, O) ZELVO_STATIC_ASSERT(offsetof(T, F) == (O), #T "." #F " at " #O)
#define ZELVO_CHECK_SIZE(T, S)      ZELVO_STATIC_ASSERT(sizeof(T) == (S), #T " is " #S " bytes")

/* GetHWStatus: pin and supply state of the probe (8 bytes). */
typedef struct ZELVO_HW_STATUS {
  uint16_t VTarget;  /* target voltage in mV */
  uint8_t  TCK;      /* pin levels, 1 = high */
  uint8_t  TDI;
  uint8_t  TDO;
  uint8_t  TMS;
  uint8_t  TRES;     /* 1 = reset line reads high */
  uint8_t  TRST;
} ZELVO_HW_STATUS;
ZELVO_CHECK_SIZE(ZELVO_HW_STATUS, 8);
ZELVO_CHECK_OFFSET(ZELVO_HW_STATUS, TRES, 6);

/* GetIdData: the scan chain as found (32 bytes). */
typedef struct ZELVO_ID_DATA {
  int32_t  NumDevices;       /* devices in the chain */
  uint32_t ScanLen;          /* total IR bits */
  uint32_t aId[3];           /* identification codes; [0] = the connected device */
  uint8_t  aScanLen[3];      /* IR length per device */
  uint8_t  aIrRead[3];       /* IR capture value per device (4 for an ARM7 TAP) */
  uint8_t  aScanRead[3];     /* scan value read per device */
  uint8_t  aReserved[3];
} ZELVO_ID_DATA;
ZELVO_CHECK_SIZE(ZELVO_ID_DATA, 32);
ZELVO_CHECK_OFFSET(ZELVO_ID_DATA, aScanLen, 20);
ZELVO_CHECK_OFFSET(ZELVO_ID_DATA, aIrRead, 23);
ZELVO_CHECK_OFFSET(ZELVO_ID_DATA, aScanRead, 26);

/* EMU_GetList: one reachable probe (264 bytes). */
typedef struct ZELVO_EMU_CONNECT_INFO {
  uint32_t SerialNumber;    /* serial number */
  uint32_t Connection;      /* 1 USB, 2 IP */
  uint32_t USBAddr;         /* USB address / index */
  uint32_t aIPAddr[4];      /* IP address, first octet in the lowest byte of [0] */
  uint32_t Reserved28;
  uint64_t Time_us;         /* reaction time in microseconds */
  uint32_t HWVersion;       /* hardware version (major*10000 + minor*100) */
  uint8_t  abMACAddr[6];    /* MAC address */
  char     acProduct[32];   /* product name */
  char     acNickName[32];  /* nickname */
  char     acFWString[112]; /* firmware string */
  int8_t   IsDHCPAssignedIP;       /* 1 = address from DHCP */
  uint8_t  IsDHCPAssignedIPIsValid;/* 1 = the field before is known */
  int8_t   NumIPConnections;       /* open connections to the probe */
  uint8_t  NumIPConnectionsIsValid;/* 1 = the field before is known */
  uint8_t  aPadding[34];
} ZELVO_EMU_CONNECT_INFO;
ZELVO_CHECK_SIZE(ZELVO_EMU_CONNECT_INFO, 264);
ZELVO_CHECK_OFFSET(ZELVO_EMU_CONNECT_INFO, Time_us, 32);
ZELVO_CHECK_OFFSET(ZELVO_EMU_CONNECT_INFO, abMACAddr, 44);
ZELVO_CHECK_OFFSET(ZELVO_EMU_CONNECT_INFO, acProduct, 50);
ZELVO_CHECK_OFFSET(ZELVO_EMU_CONNECT_INFO, acNickName, 82);
ZELVO_CHECK_OFFSET(ZELVO_EMU_CONNECT_INFO, acFWString, 114);
ZELVO_CHECK_OFFSET(ZELVO_EMU_CONNECT_INFO, IsDHCPAssignedIP, 226);
ZELVO_CHECK_OFFSET(ZELVO_EMU_CONNECT_INFO, NumIPConnectionsIsValid, 229);

/* JTAG_ConfigDevices: one device of the chain (24 bytes). */
typedef struct ZELVO_JTAG_DEVICE_CONF {
  uint32_t    SizeOfStruct;  /* 24 */
  uint32_t    IRLen;         /* instruction register length */
  uint32_t    IRPrint;       /* 0 */
  uint32_t    Id;            /* IDCODE */
  const char* sName;         /* device name */
} ZELVO_JTAG_DEVICE_CONF;
ZELVO_CHECK_SIZE(ZELVO_JTAG_DEVICE_CONF, 24);

/* JTAG_GetDeviceInfo: name and IR length of a chain position (zeroed by the caller). */
typedef struct ZELVO_JTAG_DEVICE_INFO {
  const char* sName;     /* name (at most 64 characters), library-owned */
  uint32_t    IRLen;     /* instruction register length */
  uint32_t    Reserved;
} ZELVO_JTAG_DEVICE_INFO;
ZELVO_CHECK_SIZE(ZELVO_JTAG_DEVICE_INFO, 16);

/* GetMOEs: one reason of the last halt. */
typedef struct ZELVO_MOE_INFO {
  uint32_t HaltReason;  /* 0 halt request, 1 code breakpoint, 2 data watchpoint, 3 vector catch */
  int32_t  Index;       /* breakpoint handle / watchpoint unit, -1 = none */
} ZELVO_MOE_INFO;
ZELVO_CHECK_SIZE(ZELVO_MOE_INFO, 8);

#define ZELVO_HALT_REASON_DBGRQ     0u
#define ZELVO_HALT_REASON_CODE_BP   1u
#define ZELVO_HALT_REASON_DATA_BP   2u
#define ZELVO_HALT_REASON_VCATCH    3u

/* SetDataEvent: a data watchpoint request (36 bytes). */
typedef struct ZELVO_DATA_EVENT {
  uint32_t SizeOfStruct;  /* 36 */
  uint32_t Type;          /* 1 = data breakpoint */
  uint32_t Addr;          /* address, low word */
  uint32_t AddrMask;      /* don't-care address bits, low word */
  uint32_t Data;          /* data value */
  uint32_t DataMask;      /* don't-care data bits */
  uint8_t  Access;        /* bit 0 write, bit 3 data access */
  uint8_t  AccessMask;    /* don't-care access bits */
  uint16_t Reserved;
  uint32_t AddrHigh;      /* address, high word */
  uint32_t AddrMaskHigh;  /* address mask, high word */
} ZELVO_DATA_EVENT;
ZELVO_CHECK_SIZE(ZELVO_DATA_EVENT, 36);

/* GetWPInfoEx: one watchpoint unit (48 bytes, size first). */
typedef struct ZELVO_WP_INFO {
  uint32_t SizeOfStruct;  /* 48 */
  uint32_t Handle;        /* owning watchpoint */
  uint32_t Addr;          /* address, low word */
  uint32_t AddrMask;
  uint32_t Data;
  uint32_t DataMask;
  uint8_t  Access;
  uint8_t  AccessMask;
  uint16_t Reserved;
  uint32_t UnitMask;      /* bit n = unit n used */
  uint32_t AddrHigh;
  uint32_t AddrMaskHigh;
  uint8_t  aReserved[8];
} ZELVO_WP_INFO;
ZELVO_CHECK_SIZE(ZELVO_WP_INFO, 48);

/* HSS_GetCaps (32 bytes). */
typedef struct ZELVO_HSS_CAPS {
  uint32_t SizeOfStruct;    /* 32 */
  uint32_t MaxBlocks;       /* memory blocks per sample */
  uint32_t MaxBytesPerSample;
  uint32_t MinPeriod_us;    /* shortest sampling period */
  uint32_t aReserved[4];
} ZELVO_HSS_CAPS;
ZELVO_CHECK_SIZE(ZELVO_HSS_CAPS, 32);

/* HSS_Start: one sampled memory block (16 bytes). */
typedef struct ZELVO_HSS_MEM_BLOCK_DESC {
  uint32_t Addr;      /* start address */
  uint32_t NumBytes;  /* bytes per sample */
  uint32_t Flags;
  uint32_t Dummy;     /* 0 */
} ZELVO_HSS_MEM_BLOCK_DESC;
ZELVO_CHECK_SIZE(ZELVO_HSS_MEM_BLOCK_DESC, 16);

/* Entries 49/50: one file or folder of the probe's file system (276 bytes). */
typedef struct ZELVO_FILE_ENTRY {
  char     acName[260];  /* name, no folder part */
  uint32_t Size;         /* bytes */
  uint32_t Attributes;   /* bit 0 = folder */
  uint32_t ModTime;      /* modification time (seconds) */
  uint32_t Reserved;
} ZELVO_FILE_ENTRY;
ZELVO_CHECK_SIZE(ZELVO_FILE_ENTRY, 276);

/* EMU_GetVCOMPorts: one virtual COM port. */
typedef struct ZELVO_VCOM_PORT {
  uint32_t Number;       /* port number */
  char     acName[512];  /* port name */
} ZELVO_VCOM_PORT;
ZELVO_CHECK_SIZE(ZELVO_VCOM_PORT, 516);

/* Entry 33: current connection (256 bytes). */
typedef struct ZELVO_PROBE_INFO {
  uint32_t ProtocolKind;  /* 1 default; 2 = merge blocks get a 7 prefix */
  uint16_t Reserved;
  uint16_t USBSpeedMode;  /* 1..5 */
  uint8_t  aReserved[248];
} ZELVO_PROBE_INFO;
ZELVO_CHECK_SIZE(ZELVO_PROBE_INFO, 256);

/* Entry 1: one SPI command descriptor (48 bytes). */
typedef struct ZELVO_SPI_CMD_DESC {
  int32_t     Type;        /* 1 transfer, 2 status poll */
  uint32_t    Reserved;
  const void* pOut;        /* bytes to send or null */
  void*       pIn;         /* bytes received or null */
  uint32_t    NumBits;
  uint32_t    Flags;       /* chip-select and lane flags */
  const void* pParams;     /* poll: {0, mask, ready value, time-out} */
  uint32_t    ParamsSize;
  int32_t     Result;      /* preset -1 by the caller */
} ZELVO_SPI_CMD_DESC;
ZELVO_CHECK_SIZE(ZELVO_SPI_CMD_DESC, 48);
ZELVO_CHECK_OFFSET(ZELVO_SPI_CMD_DESC, Result, 44);

/* A flash bank's sector layout: Count sectors of Size bytes from Offset;
 * a list ends with an all-zero entry (12 bytes each). */
typedef struct ZELVO_FLASH_SECTOR_REGION {
  uint32_t NumSectors;  /* sectors in this region */
  uint32_t SectorSize;  /* bytes per sector */
  uint32_t Offset;      /* offset of the first sector from the bank base */
} ZELVO_FLASH_SECTOR_REGION;
ZELVO_CHECK_SIZE(ZELVO_FLASH_SECTOR_REGION, 12);

/* The algorithm a flash loader runs as RAM code (entries 14, 15; device
 * records and entry 59 point to one per loader). ALGO_API: 12 optional
 * function slots, whose meaning depends on who built the table. */
typedef struct ZELVO_ALGO_API {
  void* apSlot[12];              /* function pointers or null */
} ZELVO_ALGO_API;
ZELVO_CHECK_SIZE(ZELVO_ALGO_API, 96);

typedef struct ZELVO_ALGO_INFO {
  uint32_t    ProgramParam[3];   /* RAM-code parameter kinds of the program command */
  uint32_t    EraseParam[3];     /* parameter kinds of the erase commands */
  const void* pImageLE;          /* RAM-code image, little-endian targets */
  uint32_t    SizeImageLE;
  uint32_t    Reserved36;
  const void* pImageBE;          /* RAM-code image, big-endian targets */
  uint32_t    SizeImageBE;
  uint32_t    Reserved52;
  const void* pImageLE2;         /* second image (work RAM above 2048 bytes), little endian */
  uint32_t    SizeImageLE2;
  uint32_t    Reserved68;
  const void* pImageBE2;         /* second image, big endian */
  uint32_t    SizeImageBE2;
  uint32_t    Reserved84;
  ZELVO_ALGO_API* pAPI;          /* function table, or null */
  uint32_t    PageSizeShift;     /* log2 of the programming unit */
  uint32_t    ExtraRAM;          /* RAM needed beyond the image */
  uint16_t    Flags;             /* algorithm flags */
  uint16_t    aReserved106[3];
} ZELVO_ALGO_INFO;
ZELVO_CHECK_SIZE(ZELVO_ALGO_INFO, 112);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, EraseParam, 12);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, pImageLE, 24);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, SizeImageLE, 32);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, pImageBE, 40);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, SizeImageBE, 48);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, pImageLE2, 56);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, SizeImageLE2, 64);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, pImageBE2, 72);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, SizeImageBE2, 80);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, pAPI, 88);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, PageSizeShift, 96);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, ExtraRAM, 100);
ZELVO_CHECK_OFFSET(ZELVO_ALGO_INFO, Flags, 104);

/* One flash bank of a device record (40 bytes); sName null ends the list. */
typedef struct ZELVO_DEVICE_BANK {
  const char* sName;        /* bank name */
  const char* sLoader;      /* loader file path of the default loader, or null */
  uint32_t    AlgoType;     /* algorithm type code of the default loader, 0 ends the list */
  uint32_t    BaseAddr;     /* bank base address */
  const ZELVO_FLASH_SECTOR_REGION* paRegions;  /* sector regions */
  const ZELVO_ALGO_INFO* pAlgoInfo;  /* default loader's algorithm, or null */
} ZELVO_DEVICE_BANK;
ZELVO_CHECK_SIZE(ZELVO_DEVICE_BANK, 40);

/* One block of device data (script code and the like). */
typedef struct ZELVO_DEVICE_BLOCK {
  const void* pData;   /* bytes or null */
  uint32_t    Size;    /* byte count */
  uint32_t    Reserved;
} ZELVO_DEVICE_BLOCK;
ZELVO_CHECK_SIZE(ZELVO_DEVICE_BLOCK, 16);

/* Device script kinds: index into ZELVO_DEVICE_INFO.aScript. */
#define ZELVO_DEVICE_SCRIPT_RESET       0
#define ZELVO_DEVICE_SCRIPT_CONNECT     1
#define ZELVO_DEVICE_SCRIPT_UNSECURE    2
#define ZELVO_DEVICE_SCRIPT_SETUP       3
#define ZELVO_DEVICE_SCRIPT_DEVICE      4
#define ZELVO_DEVICE_SCRIPT_DEVICEUSER  5

/* Second part of a bank's loader images (64 bytes). */
typedef struct ZELVO_DEVICE_BANK_IMAGES {
  const void* pSecondLE;    /* second RAM code, little endian */
  const void* pSecondBE;
  const void* pFirstLE;     /* first image, little endian (CMSIS: loader image) */
  const void* pFirstBE;
  uint32_t    SizeSecondLE;
  uint32_t    SizeSecondBE;
  uint32_t    SizeFirstLE;
  uint32_t    SizeFirstBE;
  const void* pPCV2;        /* "PCV2" parameter container or null */
  uint32_t    SizePCV2;
  uint32_t    Reserved;
} ZELVO_DEVICE_BANK_IMAGES;
ZELVO_CHECK_SIZE(ZELVO_DEVICE_BANK_IMAGES, 64);

/* DEVICE_GetInfo: one device of the database (2424 bytes; the caller sets
 * SizeOfStruct). Pointers stay valid while the library is loaded. */
typedef struct ZELVO_DEVICE_INFO {
  uint32_t    SizeOfStruct;     /* 2424 */
  uint32_t    Reserved4;
  const char* sName;            /* device name */
  uint32_t    ExpectedCoreId;   /* core id the device must report, 0 = none */
  uint32_t    FlashAddr;        /* base of the first flash bank */
  uint32_t    RAMAddr;          /* work RAM address */
  uint8_t     Endian;           /* 0 little, 1 big, 2 either */
  uint8_t     aReserved29[3];
  uint32_t    V32;              /* kept */
  uint32_t    RAMSize;          /* work RAM size */
  const char* sManu;            /* manufacturer */
  uint32_t    aFlashArea[32][2];/* {addr, size} of the flash areas, size 0 ends */
  uint32_t    aRAMArea[32][2];  /* {addr, size} of the RAM areas, size 0 ends */
  uint32_t    Core;             /* core id, core type in the top byte */
  uint32_t    Reserved564;
  ZELVO_DEVICE_BANK aBank[16];  /* flash banks, sName null ends */
  ZELVO_DEVICE_BLOCK aScript[10];/* script code by ZELVO_DEVICE_SCRIPT_*; 6..9 spare */
  ZELVO_DEVICE_BANK_IMAGES aBankImages[16];  /* loader images per bank */
  const char* sScriptFile;      /* device script file path, or null */
  const char* sT4;              /* kept */
  uint32_t    V2408;            /* kept */
  uint32_t    Reserved2412;
  const char* sT5;              /* kept */
} ZELVO_DEVICE_INFO;
ZELVO_CHECK_SIZE(ZELVO_DEVICE_INFO, 2424);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, sName, 8);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, FlashAddr, 20);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, Endian, 28);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, RAMSize, 36);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, sManu, 40);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, aFlashArea, 48);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, aRAMArea, 304);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, Core, 560);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, aBank, 568);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, aScript, 1208);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, aBankImages, 1368);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, sScriptFile, 2392);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, V2408, 2408);
ZELVO_CHECK_OFFSET(ZELVO_DEVICE_INFO, sT5, 2416);

/* Entry 59: one loader of a bank (128 bytes; the caller clears it and sets SizeOfStruct). */
typedef struct ZELVO_LOADER_INFO {
  uint32_t    SizeOfStruct;   /* 128 */
  uint32_t    Reserved4;
  const char* sName;          /* loader name */
  const char* sLoader;        /* loader file path or null */
  uint32_t    AlgoType;       /* algorithm type code */
  uint32_t    Reserved28;
  const ZELVO_FLASH_SECTOR_REGION* paRegions;  /* sector regions */
  const ZELVO_ALGO_INFO* pAlgoInfo;  /* null: built from the "PCV2" container */
  const void* pSecondLE;
  const void* pSecondBE;
  const void* pFirstLE;       /* CMSIS: loader image */
  const void* pFirstBE;
  uint32_t    SizeSecondLE;
  uint32_t    SizeSecondBE;
  uint32_t    SizeFirstLE;
  uint32_t    SizeFirstBE;
  const void* pPCV2;          /* "PCV2" container or null */
  uint32_t    SizePCV2;
  uint32_t    Reserved108;
  const char* sScriptRef;     /* script reference or null */
  uint32_t    Flags;          /* bit 0: sector layout from the loader description */
  uint32_t    Reserved124;
} ZELVO_LOADER_INFO;
ZELVO_CHECK_SIZE(ZELVO_LOADER_INFO, 128);
ZELVO_CHECK_OFFSET(ZELVO_LOADER_INFO, AlgoType, 24);
ZELVO_CHECK_OFFSET(ZELVO_LOADER_INFO, paRegions, 32);
ZELVO_CHECK_OFFSET(ZELVO_LOADER_INFO, pFirstLE, 64);
ZELVO_CHECK_OFFSET(ZELVO_LOADER_INFO, SizeSecondLE, 80);
ZELVO_CHECK_OFFSET(ZELVO_LOADER_INFO, pPCV2, 96);
ZELVO_CHECK_OFFSET(ZELVO_LOADER_INFO, sScriptRef, 112);
ZELVO_CHECK_OFFSET(ZELVO_LOADER_INFO, Flags, 120);

#define ZELVO_BANK_FLAG_ENABLED      0x1u  /* bank enabled by default */
#define ZELVO_BANK_FLAG_ENABLED_ALT  0x2u  /* also read as enabled by default */

/* Entry 70: properties of one bank (112 bytes; the caller sets SizeOfStruct). */
typedef struct ZELVO_BANK_INFO {
  uint32_t    SizeOfStruct;   /* 112 */
  uint32_t    Reserved4;
  const char* sName;          /* bank name */
  const char* sLoader;        /* default loader file path or null */
  uint32_t    BaseAddr;       /* bank base address (low word) */
  uint32_t    Size;           /* bank size in bytes */
  const ZELVO_FLASH_SECTOR_REGION* paRegions;
  const ZELVO_ALGO_INFO* pAlgoInfo;
  const void* pSecondLE;
  const void* pSecondBE;
  const void* pFirstLE;
  const void* pFirstBE;
  uint32_t    SizeSecondLE;
  uint32_t    SizeSecondBE;
  uint32_t    SizeFirstLE;
  uint32_t    SizeFirstBE;
  const void* pPCV2;
  uint32_t    SizePCV2;
  uint32_t    Flags;          /* ZELVO_BANK_FLAG_* */
} ZELVO_BANK_INFO;
ZELVO_CHECK_SIZE(ZELVO_BANK_INFO, 112);
ZELVO_CHECK_OFFSET(ZELVO_BANK_INFO, BaseAddr, 24);
ZELVO_CHECK_OFFSET(ZELVO_BANK_INFO, Size, 28);
ZELVO_CHECK_OFFSET(ZELVO_BANK_INFO, Flags, 108);

/* Numbered extra entries (ZELVO_GetpFunc) with their function types. */
typedef int ZELVO_ENTRY_MRU_GETLIST(uint32_t Group, char* sBuf, uint32_t BufSize);                                    /* 4 */
typedef ZELVO_ALGO_INFO* ZELVO_ENTRY_EXT_ALGO_INFO(uint32_t Kind, uint32_t ExtraCode, uint32_t NumChips,
                                                  uint32_t BitsPerChip, uint32_t CoreFamily);                      /* 14 */
typedef int ZELVO_ENTRY_ALGO_ID(const ZELVO_ALGO_INFO* pInfo, uint32_t* pNumber, uint32_t* pVariant);                 /* 15 */
typedef int ZELVO_ENTRY_MERGE_HOOK(void* pContext, void* pReserved);                                                  /* 19, 20 */
typedef int ZELVO_ENTRY_PROBE_INFO(ZELVO_PROBE_INFO* pInfo);                                                          /* 33 */
typedef int ZELVO_ENTRY_READ_ITEM_AP_SPACE(uint32_t APBase, uint32_t RegOff, uint32_t* pData);                        /* 57 */
typedef int ZELVO_ENTRY_READ_MEM_AP(uint32_t APIndex, uint64_t Addr, uint32_t NumItems, uint32_t Flags, uint32_t* paData); /* 58 */
typedef int ZELVO_ENTRY_LOADER_INFO(int32_t DevIndex, uint64_t BankAddr, const char* sLoader, ZELVO_LOADER_INFO* pInfo); /* 59 */
typedef int ZELVO_ENTRY_BANK_INFO(int32_t DevIndex, uint64_t BankAddr, ZELVO_BANK_INFO* pInfo);                       /* 70 */
typedef int ZELVO_ENTRY_NO_ARGS(void);                                                                                /* 88, 90, 91 */

#define ZELVO_ENTRY_NUM_MAX 128  /* entries are numbered 0..ZELVO_ENTRY_NUM_MAX-1 */

/* What a binding's OpenEx/Open returns when the library lacks the function. */
#define ZELVO_MISSING_OPEN_TEXT "The probe library lacks the function to open the probe"

/*********************************************************************
 * The function list
 */
#define ZELVO_API_FUNCS(X) \
  /* Selection, open, close, locking, logging */ \
  X(OpenEx, const char*, (ZELVO_LOG_FUNC* pfLog, ZELVO_LOG_FUNC* pfErrorOut), (pfLog, pfErrorOut), ZELVO_MISSING_OPEN_TEXT, V, _) \
  X(Open, const char*, (void), (), ZELVO_MISSING_OPEN_TEXT, _, V) \
  X(Close, void, (void), (), 0, V, _) \
  X(IsOpen, char, (void), (), 0, V, _) \
  X(SelectUSB, int, (uint32_t Port), (Port), -1, V, _) \
  X(EMU_SelectByUSBSN, int, (uint32_t SerialNo), (SerialNo), -1, V, _) \
  X(EMU_SelectByUSBNickname, int, (const char* sNickname), (sNickname), -1, Z, _) \
  X(SelectIP, char, (const char* sHost, uint32_t Port), (sHost, Port), 1, V, _) \
  X(EMU_SelectIPBySN, int, (uint32_t SerialNo), (SerialNo), -1, _, _) \
  X(EMU_GetList, int, (uint32_t HostIFMask, ZELVO_EMU_CONNECT_INFO* paInfo, uint32_t MaxInfos), (HostIFMask, paInfo, MaxInfos), -1, _, V) \
  X(EMU_GetNumConnections, int, (void), (), 0, _, _) \
  X(EMU_IsConnected, char, (void), (), 0, _, _) \
  X(IsConnected, char, (void), (), 0, _, _) \
  X(Lock, int, (void), (), 0, _, V) \
  X(Unlock, int, (void), (), 0, _, V) \
  X(HasError, int, (void), (), 0, V, _) \
  X(ClrError, void, (void), (), 0, _, V) \
  X(SetLogFile, void, (const char* sPath), (sPath), 0, V, Z) \
  X(SetErrorOutHandler, void, (ZELVO_LOG_FUNC* pfErrorOut), (pfErrorOut), 0, V, _) \
  X(SetWarnOutHandler, void, (ZELVO_LOG_FUNC* pfWarnOut), (pfWarnOut), 0, _, V) \
  X(EnableLog, void, (ZELVO_LOG_FUNC* pfLog), (pfLog), 0, _, _) \
  X(EnableLogCom, void, (ZELVO_LOG_FUNC* pfLog), (pfLog), 0, _, V) \
  X(ExecCommand, int, (const char* sCmd, char* sReply, int32_t ReplySize), (sCmd, sReply, ReplySize), -1, V, _) \
  X(GetpFunc, void*, (uint32_t Entry), (Entry), 0, Z, _) \
  /* Versions, identity, capabilities, status */ \
  X(GetDLLVersion, uint32_t, (void), (), 0, V, _) \
  X(GetCompileDateTime, const char*, (void), (), 0, V, _) \
  X(GetFirmwareString, void, (char* sBuf, uint32_t BufSize), (sBuf, BufSize), 0, V, _) \
  X(GetEmbeddedFWString, int, (const char* sFW, char* sBuf, uint32_t BufSize), (sFW, sBuf, BufSize), -1, _, _) \
  X(GetHardwareVersion, uint32_t, (void), (), 0, Z, V) \
  X(GetSN, int, (void), (), -1, V, _) \
  X(GetOEMString, int, (char* sBuf), (sBuf), -1, _, V) \
  X(EMU_GetProductId, uint32_t, (void), (), 0, V, _) \
  X(EMU_GetProductName, void, (char* sBuf, uint32_t BufSize), (sBuf, BufSize), 0, _, V) \
  X(EMU_HasCapEx, int, (uint32_t Cap), (Cap), 0, V, Z) \
  X(GetEmuCaps, uint32_t, (void), (), 0, _, V) \
  X(GetEmuCapsEx, void, (uint8_t* pCaps, uint32_t BufSize), (pCaps, BufSize), 0, _, _) \
  X(EMU_HasCPUCap, int, (uint32_t Cap), (Cap), 0, _, _) \
  X(EMU_GetMaxMemBlock, uint32_t, (void), (), 0, _, _) \
  X(EMU_GetCounters, int, (uint32_t Mask, uint32_t* paCounters), (Mask, paCounters), -1, _, _) \
  X(EMU_TestNRSpeed, int, (uint32_t NumReps, uint32_t NumBytes), (NumReps, NumBytes), -1, _, _) \
  X(EMU_TestNWSpeed, int, (uint32_t NumReps, uint32_t NumBytes), (NumReps, NumBytes), -1, _, _) \
  X(GetHWStatus, int, (ZELVO_HW_STATUS* pStatus), (pStatus), -1, V, _) \
  X(GetHWInfo, int, (uint32_t Mask, uint32_t* paInfo), (Mask, paInfo), -1, _, _) \
  X(GetHWInfoEx, int, (uint32_t Value, uint32_t Mask, uint32_t* paInfo), (Value, Mask, paInfo), -1, _, _) \
  X(GetSpeedInfo, void, (void* pInfo), (pInfo), 0, _, _) \
  X(TIF_GetAvailable, void, (uint32_t* pMask), (pMask), 0, _, _) \
  X(ReadEmuConfigMem, int, (uint8_t* pData, uint32_t Off, uint32_t NumBytes), (pData, Off, NumBytes), -1, V, _) \
  X(WriteEmuConfigMem, int, (const uint8_t* pData, uint32_t Off, uint32_t NumBytes), (pData, Off, NumBytes), -1, _, _) \
  X(EMU_GetVCOMPorts, int, (void* pConnectInfo, ZELVO_VCOM_PORT* paPorts, uint32_t MaxPorts), (pConnectInfo, paPorts, MaxPorts), -1, _, _) \
  X(INDICATORS_SetState, int, (uint32_t NumStates, const void* paStates), (NumStates, paStates), -1, V, _) \
  X(UpdateFirmwareIfNewer, int, (void), (), -1, _, _) \
  X(UpdateReplaceFirmware, int, (uint32_t Replace, char* sInfo), (Replace, sInfo), -1, _, _) \
  X(BMI_Get, int, (uint32_t* pMode), (pMode), -1, _, _) \
  X(BMI_Set, int, (uint32_t Mode), (Mode), -1, _, _) \
  /* Target interface, speed, chain, connect */ \
  X(TIF_Select, int, (uint32_t Interface), (Interface), -1, V, _) \
  X(SetSpeed, void, (uint32_t Speed), (Speed), 0, V, _) \
  X(SetMaxSpeed, void, (void), (), 0, V, _) \
  X(GetSpeed, uint16_t, (void), (), 0, V, _) \
  X(ConfigJTAG, void, (int32_t IRPre, int32_t DRPre), (IRPre, DRPre), 0, V, _) \
  X(JTAG_ConfigDevices, int, (uint32_t NumDevices, const ZELVO_JTAG_DEVICE_CONF* paConf), (NumDevices, paConf), -1, V, _) \
  X(GetIdData, void, (ZELVO_ID_DATA* pIdData), (pIdData), 0, V, _) \
  X(GetConfigData, void, (int32_t* pNumDevices, int32_t* pScanLen), (pNumDevices, pScanLen), 0, V, _) \
  X(JTAG_GetDeviceId, uint32_t, (uint32_t DeviceIndex), (DeviceIndex), 0, V, _) \
  X(JTAG_GetDeviceInfo, int, (uint32_t DeviceIndex, ZELVO_JTAG_DEVICE_INFO* pInfo), (DeviceIndex, pInfo), -1, V, _) \
  X(GetId, uint32_t, (void), (), 0, V, _) \
  X(GetScanLen, int, (void), (), 0, _, _) \
  X(GetIRLen, int, (void), (), 0, _, _) \
  X(MeasureSCLen, int, (uint32_t ScanChain), (ScanChain), -1, _, _) \
  X(MeasureRTCKReactTime, int, (void* pResult), (pResult), -1, _, _) \
  X(SetEndian, int, (uint32_t BigEndian), (BigEndian), -1, V, _) \
  X(CORE_Select, int, (uint32_t Core), (Core), -1, V, _) \
  X(SelDevice, void, (uint16_t DeviceIndex), (DeviceIndex), 0, _, _) \
  X(SelectDeviceFamily, void, (uint32_t Family), (Family), 0, _, _) \
  X(SetCoreIndex, void, (uint32_t CoreIndex), (CoreIndex), 0, _, _) \
  X(Connect, int, (void), (), -1, V, _) \
  X(GetDeviceFamily, int, (void), (), 0, V, _) \
  X(CORE_GetFound, uint32_t, (void), (), 0, _, V) \
  X(Core2CoreName, void, (uint32_t Core, char* sBuf, uint32_t BufSize), (Core, sBuf, BufSize), 0, V, _) \
  X(GetDebugInfo, int, (uint32_t Index, uint32_t* pInfo), (Index, pInfo), -1, _, V) \
  X(MeasureCPUSpeed, int, (uint32_t RAMAddr, uint32_t PreserveMem), (RAMAddr, PreserveMem), -1, V, _) \
  X(MeasureCPUSpeedEx, int, (uint32_t RAMAddr, uint32_t PreserveMem, uint32_t AllowFail), (RAMAddr, PreserveMem, AllowFail), -1, V, _) \
  /* Run control and reset */ \
  X(Halt, char, (void), (), -1, V, _) \
  X(IsHalted, char, (void), (), 0, V, Z) \
  X(Go, void, (void), (), 0, V, _) \
  X(GoIntDis, void, (void), (), 0, V, _) \
  X(GoEx, void, (uint32_t MaxEmulInsts, uint32_t Flags), (MaxEmulInsts, Flags), 0, _, V) \
  X(GoHalt, char, (uint32_t NumClocks), (NumClocks), -1, _, _) \
  X(GoAllowSim, void, (uint32_t NumInsts), (NumInsts), 0, _, _) \
  X(WaitForHalt, int, (int32_t TimeOut), (TimeOut), -1, _, _) \
  X(Step, char, (void), (), -1, _, V) \
  X(Reset, int, (void), (), -1, V, _) \
  X(ResetNoHalt, void, (void), (), 0, V, _) \
  X(SetResetType, int, (uint32_t ResetType), (ResetType), -1, V, _) \
  X(SetResetDelay, void, (uint32_t Delay), (Delay), 0, V, _) \
  X(ResetPullsRESET, void, (uint8_t OnOff), (OnOff), 0, V, _) \
  X(ResetPullsTRST, void, (uint8_t OnOff), (OnOff), 0, _, _) \
  X(SetInitRegsOnReset, int, (uint32_t OnOff), (OnOff), -1, _, _) \
  X(SetResetPara, int, (uint32_t Value), (Value), -1, _, _) \
  X(GetResetTypeDesc, int, (uint32_t ResetType, const char** psName, const char** psDesc), (ResetType, psName, psDesc), -1, _, V) \
  X(SetRESET, void, (void), (), 0, V, _) \
  X(ClrRESET, void, (void), (), 0, V, _) \
  X(SetTRST, void, (void), (), 0, _, _) \
  X(ClrTRST, void, (void), (), 0, _, _) \
  X(ResetTRST, void, (void), (), 0, _, _) \
  X(GetMOEs, int, (ZELVO_MOE_INFO* paInfo, uint32_t MaxNumMOEs), (paInfo, MaxNumMOEs), -1, _, V) \
  X(WriteVectorCatch, int, (uint32_t Value), (Value), -1, _, V) \
  X(GetExecTime, int, (uint32_t* pLow, uint32_t* pHigh), (pLow, pHigh), -1, _, _) \
  X(ClrExecTime, void, (void), (), 0, _, _) \
  X(EnablePerformanceCnt, int, (uint32_t Index, uint32_t OnOff), (Index, OnOff), -1, _, _) \
  X(GetPerformanceCnt, uint32_t, (uint32_t Index), (Index), 0, _, _) \
  X(SimulateInstruction, int, (uint32_t Inst), (Inst), -1, _, _) \
  X(SetDebugUnitBlockMask, int, (uint32_t Type, uint32_t Mask), (Type, Mask), -1, _, _) \
  /* Memory access and download */ \
  X(ReadMem, int, (uint32_t Addr, uint32_t NumBytes, void* pData), (Addr, NumBytes, pData), -1, V, _) \
  X(WriteMem, int, (uint32_t Addr, uint32_t NumBytes, const void* pData), (Addr, NumBytes, pData), -1, V, _) \
  X(ReadMemEx, int, (uint32_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth), (Addr, NumBytes, pData, AccessWidth), -1, V, _) \
  X(WriteMemEx, int, (uint32_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth), (Addr, NumBytes, pData, AccessWidth), -1, V, _) \
  X(ReadMemEx_64, int, (uint64_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth), (Addr, NumBytes, pData, AccessWidth), -1, _, Z) \
  X(WriteMemEx_64, int, (uint64_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth), (Addr, NumBytes, pData, AccessWidth), -1, _, Z) \
  X(ReadMemU8, int, (uint32_t Addr, uint32_t NumItems, uint8_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, V, _) \
  X(ReadMemU16, int, (uint32_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, V, _) \
  X(ReadMemU32, int, (uint32_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, V, _) \
  X(ReadMemU64, int, (uint32_t Addr, uint32_t NumItems, uint64_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, _, _) \
  X(ReadMemU8_64, int, (uint64_t Addr, uint32_t NumItems, uint8_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, _, Z) \
  X(ReadMemU16_64, int, (uint64_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, _, Z) \
  X(ReadMemU32_64, int, (uint64_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, _, Z) \
  X(ReadMemU64_64, int, (uint64_t Addr, uint32_t NumItems, uint64_t* pData, uint8_t* pStatus), (Addr, NumItems, pData, pStatus), -1, _, Z) \
  X(WriteU8, int, (uint32_t Addr, uint8_t Data), (Addr, Data), -1, V, _) \
  X(WriteU16, int, (uint32_t Addr, uint16_t Data), (Addr, Data), -1, V, _) \
  X(WriteU32, int, (uint32_t Addr, uint32_t Data), (Addr, Data), -1, V, _) \
  X(WriteU64, int, (uint32_t Addr, uint64_t Data), (Addr, Data), -1, _, _) \
  X(WriteU8_64, int, (uint64_t Addr, uint8_t Data), (Addr, Data), -1, _, Z) \
  X(WriteU16_64, int, (uint64_t Addr, uint16_t Data), (Addr, Data), -1, _, Z) \
  X(WriteU32_64, int, (uint64_t Addr, uint32_t Data), (Addr, Data), -1, _, Z) \
  X(WriteU64_64, int, (uint64_t Addr, uint64_t Data), (Addr, Data), -1, _, Z) \
  X(ReadMemZonedEx, int, (uint32_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth, const char* sZone), (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _) \
  X(WriteMemZonedEx, int, (uint32_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth, const char* sZone), (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _) \
  X(ReadMemZonedEx_64, int, (uint64_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth, const char* sZone), (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _) \
  X(WriteMemZonedEx_64, int, (uint64_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth, const char* sZone), (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _) \
  X(GetMemZones, int, (void* paZoneInfo, uint32_t MaxNumZones), (paZoneInfo, MaxNumZones), -1, _, _) \
  X(ReadMemHW, int, (uint32_t Addr, uint32_t NumBytes, void* pData), (Addr, NumBytes, pData), -1, _, _) \
  X(WriteMemHW, int, (uint32_t Addr, uint32_t NumBytes, const void* pData), (Addr, NumBytes, pData), -1, _, _) \
  X(ReadCodeMem, int, (uint32_t Addr, uint32_t NumBytes, void* pData), (Addr, NumBytes, pData), -1, _, _) \
  X(ReadMemIndirect, int, (uint32_t Addr, uint32_t NumBytes, void* pData), (Addr, NumBytes, pData), -1, _, _) \
  X(WriteMemDelayed, int, (uint32_t Addr, uint32_t NumBytes, const void* pData), (Addr, NumBytes, pData), -1, _, _) \
  X(WriteVerifyMem, int, (uint32_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth), (Addr, NumBytes, pData, AccessWidth), -1, _, _) \
  X(WriteMemMultiple, int, (void* paDesc, uint32_t NumWrites), (paDesc, NumWrites), -1, _, _) \
  X(ReadMemZonedU16, int, (uint32_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus, const char* sZone), (Addr, NumItems, pData, pStatus, sZone), -1, _, _) \
  X(ReadMemZonedU32, int, (uint32_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus, const char* sZone), (Addr, NumItems, pData, pStatus, sZone), -1, _, _) \
  X(ReadMemZonedU16_64, int, (uint64_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus, const char* sZone), (Addr, NumItems, pData, pStatus, sZone), -1, _, _) \
  X(ReadMemZonedU32_64, int, (uint64_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus, const char* sZone), (Addr, NumItems, pData, pStatus, sZone), -1, _, _) \
  X(WriteZonedU16, int, (uint32_t Addr, uint16_t Data, const char* sZone), (Addr, Data, sZone), -1, _, _) \
  X(WriteZonedU32, int, (uint32_t Addr, uint32_t Data, const char* sZone), (Addr, Data, sZone), -1, _, _) \
  X(WriteZonedU16_64, int, (uint64_t Addr, uint16_t Data, const char* sZone), (Addr, Data, sZone), -1, _, _) \
  X(WriteZonedU32_64, int, (uint64_t Addr, uint32_t Data, const char* sZone), (Addr, Data, sZone), -1, _, _) \
  X(WriteZonedU64_64, int, (uint64_t Addr, uint64_t Data, const char* sZone), (Addr, Data, sZone), -1, _, _) \
  X(WA_AddRange, char, (uint32_t Addr, uint32_t NumBytes), (Addr, NumBytes), 1, V, _) \
  X(WA_Restore, char, (void), (), 1, V, _) \
  X(BeginDownload, void, (uint32_t Flags), (Flags), 0, _, _) \
  X(EndDownload, int, (void), (), -1, _, _) \
  X(DownloadFile, int, (const char* sFile, uint32_t Addr), (sFile, Addr), -1, _, _) \
  X(DownloadFile64, int, (const char* sFile, uint64_t Addr), (sFile, Addr), -1, _, _) \
  X(EraseChip, int, (void), (), -1, _, Z) \
  X(EnableFlashCache, void, (uint8_t OnOff), (OnOff), 0, _, _) \
  X(EnableCheckModeAfterWrite, int, (uint32_t OnOff), (OnOff), -1, _, _) \
  X(SetFlashProgProgressCallback, void, (ZELVO_FLASH_PROGRESS_FUNC* pfProgress), (pfProgress), 0, _, Z) \
  /* Registers and coprocessors */ \
  X(ReadReg, uint32_t, (uint32_t RegIndex), (RegIndex), 0, V, _) \
  X(WriteReg, char, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, V, Z) \
  X(ReadRegs, int, (const uint32_t* paRegIndex, uint32_t* paData, uint8_t* paStatus, uint32_t NumRegs), (paRegIndex, paData, paStatus, NumRegs), -1, V, Z) \
  X(WriteRegs, int, (const uint32_t* paRegIndex, const uint32_t* paData, uint8_t* paStatus, uint32_t NumRegs), (paRegIndex, paData, paStatus, NumRegs), -1, V, Z) \
  X(ReadRegs_64, int, (const uint32_t* paRegIndex, uint64_t* paData, uint8_t* paStatus, uint32_t NumRegs), (paRegIndex, paData, paStatus, NumRegs), -1, Z, _) \
  X(WriteRegs_64, int, (const uint32_t* paRegIndex, const uint64_t* paData, uint8_t* paStatus, uint32_t NumRegs), (paRegIndex, paData, paStatus, NumRegs), -1, Z, _) \
  X(ReadSystemReg, int, (uint64_t RegId, uint64_t* pData), (RegId, pData), -1, _, Z) \
  X(WriteSystemReg, int, (uint64_t RegId, uint64_t Data), (RegId, Data), -1, _, Z) \
  X(CP15_ReadEx, int, (uint8_t CRn, uint8_t CRm, uint8_t op1, uint8_t op2, uint32_t* pData), (CRn, CRm, op1, op2, pData), -1, _, V) \
  X(CP15_WriteEx, int, (uint8_t CRn, uint8_t CRm, uint8_t op1, uint8_t op2, uint32_t Data), (CRn, CRm, op1, op2, Data), -1, _, V) \
  X(CP15_ReadReg, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, V, _) \
  X(CP15_WriteReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, V, _) \
  X(CP15_IsPresent, int, (void), (), 0, _, _) \
  X(WriteICEReg, void, (uint32_t RegIndex, uint32_t Value, uint32_t AllowDelay), (RegIndex, Value, AllowDelay), 0, V, _) \
  X(ReadICEReg, uint32_t, (uint32_t RegIndex), (RegIndex), 0, _, _) \
  X(ReadDebugReg, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, _, _) \
  X(WriteDebugReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, V) \
  X(ReadConfigReg, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, _, _) \
  X(WriteConfigReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, _) \
  X(ReadControlReg, uint32_t, (uint32_t RegIndex), (RegIndex), 0, _, _) \
  X(WriteControlReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, _) \
  X(ReadDebugPort, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, _, _) \
  X(WriteDebugPort, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, _) \
  X(GetRegisterList, int, (uint32_t* paList, int32_t MaxNumItems), (paList, MaxNumItems), 0, _, _) \
  X(GetRegisterName, const char*, (uint32_t RegIndex), (RegIndex), 0, _, _) \
  X(DisassembleInst, int, (char* sBuf, uint32_t BufSize, uint32_t Addr), (sBuf, BufSize, Addr), -1, _, V) \
  X(DisassembleInstEx, int, (char* sBuf, uint32_t BufSize, uint32_t Addr, const void* pPara), (sBuf, BufSize, Addr, pPara), -1, _, _) \
  /* Breakpoints and watchpoints */ \
  X(SetBPEx, int, (uint32_t Addr, uint32_t Type), (Addr, Type), 0, _, V) \
  X(SetBPEx_64, int, (uint64_t Addr, uint32_t Type), (Addr, Type), 0, _, Z) \
  X(SetBP, void, (uint32_t BPIndex, uint32_t Addr), (BPIndex, Addr), 0, V, _) \
  X(ClrBPEx, int, (int32_t Handle), (Handle), -1, _, V) \
  X(ClrBP, void, (uint32_t BPIndex), (BPIndex), 0, _, _) \
  X(FindBP, int, (uint32_t Addr), (Addr), 0, _, V) \
  X(FindBP_64, int, (uint64_t Addr), (Addr), 0, _, _) \
  X(GetBPInfo, uint32_t, (int32_t Handle), (Handle), 0, _, _) \
  X(GetBPInfoEx, int, (int32_t Index, void* pInfo), (Index, pInfo), -1, _, _) \
  X(GetNumBPs, int, (void), (), 0, _, _) \
  X(GetNumBPUnits, int, (uint32_t Type), (Type), 0, _, _) \
  X(EnableSoftBPs, void, (uint8_t OnOff), (OnOff), 0, _, V) \
  X(SetDataEvent, int, (ZELVO_DATA_EVENT* pEvent, uint32_t* pHandle), (pEvent, pHandle), -1, _, Z) \
  X(ClrDataEvent, int, (uint32_t Handle), (Handle), -1, _, Z) \
  X(ClrWP, void, (int32_t Handle), (Handle), 0, _, V) \
  X(SetWP, int, (uint32_t Addr, uint32_t AddrMask, uint32_t Data, uint32_t DataMask, uint8_t Ctrl, uint8_t CtrlMask), (Addr, AddrMask, Data, DataMask, Ctrl, CtrlMask), 0, _, _) \
  X(GetWPInfoEx, int, (int32_t Index, ZELVO_WP_INFO* pInfo), (Index, pInfo), -1, _, V) \
  X(GetNumWPs, int, (void), (), 0, _, _) \
  X(GetNumWPUnits, int, (void), (), 0, _, _) \
  /* JTAG, SWD, pins, raw firmware commands, CoreSight */ \
  X(JTAG_StoreGetRaw, void, (const uint8_t* pTDI, uint8_t* pTDO, const uint8_t* pTMS, uint32_t NumBits), (pTDI, pTDO, pTMS, NumBits), 0, _, _) \
  X(JTAG_StoreRaw, int, (const uint8_t* pTDI, const uint8_t* pTMS, uint32_t NumBits), (pTDI, pTMS, NumBits), 0, _, _) \
  X(JTAG_GetU8, uint8_t, (int32_t BitPos), (BitPos), 0, _, _) \
  X(JTAG_GetU16, uint16_t, (int32_t BitPos), (BitPos), 0, _, _) \
  X(JTAG_GetU32, uint32_t, (int32_t BitPos), (BitPos), 0, _, _) \
  X(JTAG_GetData, void, (uint8_t* pTDO, int32_t BitPos, int32_t NumBits), (pTDO, BitPos, NumBits), 0, _, _) \
  X(JTAG_SyncBits, void, (void), (), 0, _, _) \
  X(JTAG_SyncBytes, void, (void), (), 0, _, _) \
  X(WriteBits, void, (void), (), 0, V, _) \
  X(StoreCmd, int, (uint8_t Cmd), (Cmd), 0, V, _) \
  X(StoreData, int, (uint32_t Data, int32_t NumBits), (Data, NumBits), 0, V, _) \
  X(JTAG_StoreInst, int, (const uint8_t* pTDI, int32_t IRLen), (pTDI, IRLen), 0, _, _) \
  X(JTAG_StoreData, int, (const uint8_t* pTDI, int32_t NumBits), (pTDI, NumBits), 0, _, _) \
  X(JTAG_StoreGetData, void, (const uint8_t* pTDI, uint8_t* pTDO, int32_t NumBits), (pTDI, pTDO, NumBits), 0, _, _) \
  X(JTAG_WriteData, void, (const uint8_t* pTDI, uint8_t* pTDO, int32_t NumBits), (pTDI, pTDO, NumBits), 0, _, _) \
  X(StoreBits, int, (uint32_t TMS, uint32_t TDI, uint32_t NumBits), (TMS, TDI, NumBits), 0, _, _) \
  X(Clock, int, (void), (), 0, _, _) \
  X(JTAG_EnableIF, int, (void), (), -1, _, _) \
  X(JTAG_DisableIF, int, (void), (), -1, _, _) \
  X(SetTMS, void, (void), (), 0, _, _) \
  X(ClrTMS, void, (void), (), 0, _, _) \
  X(SetTCK, int, (void), (), 0, _, _) \
  X(ClrTCK, int, (void), (), 0, _, _) \
  X(SetTDI, void, (void), (), 0, _, _) \
  X(ClrTDI, void, (void), (), 0, _, _) \
  X(SWD_SetDirOut, void, (void), (), 0, _, _) \
  X(SWD_SetDirIn, void, (void), (), 0, _, _) \
  X(SWD_EnableSWCLK, void, (void), (), 0, _, _) \
  X(SWD_DisableSWCLK, void, (void), (), 0, _, _) \
  X(CORESIGHT_ReadAPDPReg, int, (uint8_t RegIndex, uint8_t APnDP, uint32_t* pData), (RegIndex, APnDP, pData), -1, _, V) \
  X(CORESIGHT_WriteAPDPReg, int, (uint8_t RegIndex, uint8_t APnDP, uint32_t Data), (RegIndex, APnDP, Data), -1, _, V) \
  X(CORESIGHT_Configure, int, (const char* sConfig), (sConfig), -1, _, _) \
  X(Communicate, int, (const void* pOut, int32_t NumBytesOut, void* pIn, int32_t NumBytesIn), (pOut, NumBytesOut, pIn, NumBytesIn), -1, _, V) \
  X(CommunicateEx, int, (const void* pOut, int32_t NumBytesOut, void* pIn, int32_t NumBytesIn, uint8_t Flags), (pOut, NumBytesOut, pIn, NumBytesIn, Flags), -1, _, V) \
  X(ReadEmu, int, (void* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, _) \
  X(WriteEmu, int, (const void* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, _) \
  /* SPI */ \
  X(SPI_Transfer, int, (const uint8_t* pOut, uint8_t* pIn, uint32_t NumBits, uint32_t Flags), (pOut, pIn, NumBits, Flags), -1, _, _) \
  /* SWO */ \
  X(SWO_Control, int, (uint32_t Cmd, void* pData), (Cmd, pData), -1, _, V) \
  X(SWO_Read, void, (uint8_t* pData, uint32_t Offset, uint32_t* pNumBytes), (pData, Offset, pNumBytes), 0, _, V) \
  X(SWO_ReadStimulus, int, (int32_t Port, uint8_t* pData, uint32_t NumBytes), (Port, pData, NumBytes), -1, _, _) \
  X(SWO_EnableTarget, int, (uint32_t CPUSpeed, uint32_t SWOSpeed, int32_t Mode, uint32_t PortMask), (CPUSpeed, SWOSpeed, Mode, PortMask), -1, _, V) \
  X(SWO_DisableTarget, int, (uint32_t PortMask), (PortMask), -1, _, V) \
  X(SWO_GetCompatibleSpeeds, int, (uint32_t CPUSpeed, uint32_t MaxSWOSpeed, uint32_t* paSpeed, uint32_t NumEntries), (CPUSpeed, MaxSWOSpeed, paSpeed, NumEntries), -1, _, V) \
  X(SWO_Config, int, (const char* sConfig), (sConfig), -1, _, _) \
  /* Quorl terminal channels */ \
  X(QUORLTERMINAL_Control, int, (uint32_t Cmd, void* p), (Cmd, p), -1, _, _) \
  X(QUORLTERMINAL_Read, int, (uint32_t BufferIndex, void* pBuffer, uint32_t BufferSize), (BufferIndex, pBuffer, BufferSize), -1, _, _) \
  X(QUORLTERMINAL_Write, int, (uint32_t BufferIndex, const void* pBuffer, uint32_t BufferSize), (BufferIndex, pBuffer, BufferSize), -1, _, _) \
  X(ReadTerminal, int, (uint8_t* pBuffer, uint32_t BufferSize), (pBuffer, BufferSize), -1, _, _) \
  /* Sampling, streaming trace, raw trace, power trace, DCC, channels */ \
  X(HSS_GetCaps, int, (ZELVO_HSS_CAPS* pCaps), (pCaps), -1, _, _) \
  X(HSS_Start, int, (ZELVO_HSS_MEM_BLOCK_DESC* paDesc, int32_t NumBlocks, int32_t Period_us, int32_t Flags), (paDesc, NumBlocks, Period_us, Flags), -1, _, Z) \
  X(HSS_Read, int, (void* pBuffer, uint32_t BufferSize), (pBuffer, BufferSize), -1, _, Z) \
  X(HSS_Stop, int, (void), (), -1, _, Z) \
  X(STRACE_Config, int, (const char* sConfig), (sConfig), -1, _, Z) \
  X(STRACE_Start, int, (void), (), -1, _, Z) \
  X(STRACE_Stop, int, (void), (), -1, _, Z) \
  X(STRACE_Read, int, (uint32_t* paItem, uint32_t NumItems), (paItem, NumItems), -1, _, Z) \
  X(STRACE_GetInstStats, int, (void* paItem, uint32_t Addr, uint32_t NumItems, uint32_t SizeOfStruct, int32_t Type), (paItem, Addr, NumItems, SizeOfStruct, Type), -1, _, Z) \
  X(STRACE_Control, int, (uint32_t Cmd, void* pData), (Cmd, pData), -1, _, _) \
  X(STRACE_ReadEx, int, (uint32_t* paItem, uint32_t NumItems, void* pData, uint32_t Flags), (paItem, NumItems, pData, Flags), -1, _, _) \
  X(SelectTraceSource, int, (uint32_t Source), (Source), -1, _, _) \
  X(RAWTRACE_Control, int, (uint32_t Cmd, uint64_t Arg), (Cmd, Arg), -1, _, V) \
  X(RAWTRACE_Read, int, (uint8_t* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, V) \
  X(POWERTRACE_Control, int, (uint32_t Cmd, void* pIn, void* pOut), (Cmd, pIn, pOut), -1, _, _) \
  X(POWERTRACE_Read, int, (void* pData, uint32_t NumItems), (pData, NumItems), -1, _, _) \
  X(ReadDCC, int, (uint32_t* pData, uint32_t NumItems, int32_t TimeOut), (pData, NumItems, TimeOut), -1, _, _) \
  X(ReadDCCFast, void, (uint32_t* pData, uint32_t NumItems), (pData, NumItems), 0, _, _) \
  X(WriteDCC, int, (const uint32_t* pData, uint32_t NumItems, int32_t TimeOut), (pData, NumItems, TimeOut), -1, _, _) \
  X(WriteDCCFast, void, (const uint32_t* pData, uint32_t NumItems), (pData, NumItems), 0, _, _) \
  X(WaitDCCRead, int, (uint32_t TimeOut), (TimeOut), -1, _, _) \
  X(EMU_COM_IsSupported, int, (void), (), 0, _, _) \
  X(EMU_COM_Read, int, (uint32_t Channel, uint32_t NumBytes, void* pData), (Channel, NumBytes, pData), -1, _, _) \
  X(EMU_COM_Write, int, (uint32_t Channel, uint32_t NumBytes, const void* pData), (Channel, NumBytes, pData), -1, _, _) \
  X(ETM_IsPresent, char, (void), (), 0, _, _) \
  X(ETM_ReadReg, int, (uint32_t RegIndex), (RegIndex), 0, _, _) \
  X(ETM_WriteReg, void, (uint32_t RegIndex, uint32_t Value, uint32_t AllowDelay), (RegIndex, Value, AllowDelay), 0, _, _) \
  X(ETM_StartTrace, void, (void), (), 0, _, _) \
  X(ETB_IsPresent, char, (void), (), 0, _, _) \
  X(ETB_ReadReg, int, (uint32_t RegIndex), (RegIndex), 0, _, _) \
  X(ETB_WriteReg, void, (uint32_t RegIndex, uint32_t Value, uint32_t AllowDelay), (RegIndex, Value, AllowDelay), 0, _, _) \
  X(CDC_Read, int, (void* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, _) \
  X(CDC_Write, int, (const void* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, _) \
  X(CDC_SetBaudrate, int, (uint32_t Baudrate), (Baudrate), -1, _, _) \
  X(CDC_SetHookFuncs, int, (const void* pHooks, uint32_t Size), (pHooks, Size), -1, _, _) \
  X(CDC_SetRTSState, int, (uint32_t State), (State), -1, _, _) \
  X(CDC_SetTimeoutLastCDCRead, int, (uint32_t TimeOut), (TimeOut), -1, _, _) \
  /* Probe file system and device database */ \
  X(EMU_FILE_GetSize, int, (const char* sFile), (sFile), -1, V, _) \
  X(EMU_FILE_Read, int, (const char* sFile, uint8_t* pData, uint32_t Offset, uint32_t NumBytes), (sFile, pData, Offset, NumBytes), -1, V, _) \
  X(EMU_FILE_Write, int, (const char* sFile, const uint8_t* pData, uint32_t Offset, uint32_t NumBytes), (sFile, pData, Offset, NumBytes), -1, V, _) \
  X(EMU_FILE_Delete, int, (const char* sFile), (sFile), -1, V, _) \
  X(EMU_FILE_GetList, int, (const char* sPattern, char* sBuf, uint32_t BufSize), (sPattern, sBuf, BufSize), -1, _, _) \
  X(DEVICE_GetIndex, int, (const char* sDeviceName), (sDeviceName), -1, V, _) \
  X(DEVICE_GetInfo, int, (int32_t DeviceIndex, ZELVO_DEVICE_INFO* pDeviceInfo), (DeviceIndex, pDeviceInfo), -1, VZ, _) \
  X(DEVICE_GetLoaderName, const char*, (int32_t DeviceIndex, uint64_t BankAddr, uint32_t LoaderIndex), (DeviceIndex, BankAddr, LoaderIndex), 0, Z, _) \
  X(DEVICE_SelectDialog, int, (void* hParent, uint32_t Flags, void* pInfo), (hParent, Flags, pInfo), -1, _, _) \
  /* Script code */ \
  X(PCODE_Exec, int, (const void* pPCode, uint32_t NumBytes, int32_t* paStat), (pPCode, NumBytes, paStat), -1, _, _) \
  X(PCODE_GetCaps, int, (uint32_t* pCaps), (pCaps), -1, _, _) \
  X(PCODE_GetS32Version, int, (uint32_t* pVersion), (pVersion), -1, _, _) \
  X(GetPCode, const void*, (uint32_t PCodeIndex, uint32_t* pNumBytes), (PCodeIndex, pNumBytes), 0, _, _) \
  /* Hooks */ \
  X(SetHookUnsecureDialog, int, (ZELVO_UNSECURE_DIALOG_FUNC* pfHook), (pfHook), -1, _, _)

/*********************************************************************
 * Prototypes: both prefixes of every row
 */
#ifndef ZELVO_API_EXPORT
#define ZELVO_API_EXPORT  /* the library sets this to export its definitions */
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZELVO_API_DECLARE(Name, Ret, Params, Args, Missing, Prog, Cons) \
  typedef Ret ZELVO_PF_##Name Params;                      \
  ZELVO_API_EXPORT Ret VEZOREVI_##Name Params;             \
  ZELVO_API_EXPORT Ret ZELVO_##Name Params;
ZELVO_API_FUNCS(ZELVO_API_DECLARE)
#undef ZELVO_API_DECLARE

#ifdef __cplusplus
}
#endif

#endif
