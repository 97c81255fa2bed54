/*
 * ZELVO_API_TYPES: what crosses the probe library boundary besides the
 * functions: callback types, result codes and the records, each record with
 * fixed-width fields and its size and offsets checked at compile time.
 * ZELVO_API.h includes it; nothing else needs to.
 *
 *   ZELVO_HW_STATUS Status;                    // filled by GetHWStatus
 *   ZELVO_CHECK_SIZE(ZELVO_HW_STATUS, 8);      // how every record is pinned
 */
#ifndef ZELVO_API_TYPES_H
#define ZELVO_API_TYPES_H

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

/* GetMemZones: one memory zone (40 bytes; texts library-owned). */
typedef struct ZELVO_MEM_ZONE_INFO {
  const char* sName;
  const char* sDesc;
  uint64_t    VirtAddr;     /* the zone's value */
  uint8_t     abDummy[16];
} ZELVO_MEM_ZONE_INFO;
ZELVO_CHECK_SIZE(ZELVO_MEM_ZONE_INFO, 40);

/* WriteMemMultiple: one write operation (40 bytes). */
typedef struct ZELVO_WRITE_MEM_DESC {
  uint32_t       Addr;
  uint32_t       NumBytes;
  const uint8_t* pData;     /* the bytes to write */
  uint8_t*       pResult;   /* NumBytes: the bytes as read back */
  uint32_t       Value1;
  uint32_t       Value2;
  int32_t        Status;    /* 0 written, <0 failed */
  uint32_t       Reserved;
} ZELVO_WRITE_MEM_DESC;
ZELVO_CHECK_SIZE(ZELVO_WRITE_MEM_DESC, 40);
ZELVO_CHECK_OFFSET(ZELVO_WRITE_MEM_DESC, Status, 32);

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

/* QUORLTERMINAL_Control command 2: one Quorl channel (48 bytes); the
 * caller sets index and direction, the library fills the rest. */
typedef struct ZELVO_QUORL_CHANNEL_DESC {
  int32_t  BufferIndex;   /* channel index within its direction */
  uint32_t Direction;     /* 0 up (target to host), 1 down */
  char     acName[32];    /* NUL-terminated, cut to 31 characters */
  uint32_t SizeOfBuffer;  /* bytes of the channel's ring */
  uint32_t Flags;
} ZELVO_QUORL_CHANNEL_DESC;
ZELVO_CHECK_SIZE(ZELVO_QUORL_CHANNEL_DESC, 48);
ZELVO_CHECK_OFFSET(ZELVO_QUORL_CHANNEL_DESC, acName, 8);
ZELVO_CHECK_OFFSET(ZELVO_QUORL_CHANNEL_DESC, SizeOfBuffer, 40);
ZELVO_CHECK_OFFSET(ZELVO_QUORL_CHANNEL_DESC, Flags, 44);

/* Entry 50: one file or folder of the probe's file system (276 bytes,
 * little-endian). The name is NUL-terminated by promise only: a reader
 * terminates it itself. The time is the file's local modification time. */
typedef struct ZELVO_FILE_ENTRY {
  char     acName[256];  /* name, no folder part */
  uint32_t Size;         /* bytes */
  uint32_t Attributes;   /* bit 0 = folder */
  uint16_t Year;
  uint16_t Month;
  uint16_t Day;
  uint16_t Hour;
  uint16_t Minute;
  uint16_t Second;
} ZELVO_FILE_ENTRY;
ZELVO_CHECK_SIZE(ZELVO_FILE_ENTRY, 276);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Size, 256);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Attributes, 260);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Year, 264);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Month, 266);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Day, 268);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Hour, 270);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Minute, 272);
ZELVO_CHECK_OFFSET(ZELVO_FILE_ENTRY, Second, 274);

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

/* Flag roles of SPI_Transfer and of a descriptor (Flags): chip select is
 * asserted before a transfer with CS_BEGIN and released after one with both
 * bits of CS_END; 0 leaves it as it is (14 = a whole command). A phase runs
 * on one lane, or on four with FOUR_LANES; DATA marks the data phase and
 * DUMMY a phase of dummy clocks (NumBits / lanes clocks, nothing driven). */
#define ZELVO_SPI_CS_BEGIN   0x002u
#define ZELVO_SPI_CS_END     0x00Cu
#define ZELVO_SPI_ONE_LANE   0x100u
#define ZELVO_SPI_FOUR_LANES 0x200u
#define ZELVO_SPI_DATA       0x400u
#define ZELVO_SPI_DUMMY      0x800u

/* Entry 1: the parameters of a status-poll descriptor (Type 2, 16 bytes):
 * the status byte is re-read until (status & Mask) == ReadyValue, at most
 * TimeOut reads. */
typedef struct ZELVO_SPI_POLL_PARAMS {
  uint32_t Reserved;    /* 0 */
  uint32_t Mask;        /* 1 << ready-bit position */
  uint32_t ReadyValue;  /* the masked status of a ready chip */
  uint32_t TimeOut;     /* reads before the poll gives up */
} ZELVO_SPI_POLL_PARAMS;
ZELVO_CHECK_SIZE(ZELVO_SPI_POLL_PARAMS, 16);

/* The fields of the flash download mode's set-up (entries 45 and 72): the
 * chip's commands, geometry and time-outs. */
#define ZELVO_SPI_FLASHDL_FIELDS \
  uint32_t FlashType;          /* 1 NOR, 2 FRAM, 3 EEPROM */ \
  uint32_t StatRegFormat;      /* status-register format of the device */ \
  uint32_t NumPages; \
  uint32_t TimeoutEraseSect;   /* ms */ \
  uint32_t TimeoutEraseChip;   /* ms */ \
  uint32_t TimeoutProgPage;    /* ms */ \
  uint32_t TimeoutVerify;      /* ms */ \
  uint32_t Flags;              /* bit 0 ready bit is 1, 1 dedicated 4-byte mode, 2 quad, 3 skip blank pages */ \
  uint8_t  CmdWriteEnable; \
  uint8_t  CmdWriteDisable; \
  uint8_t  CmdReadID; \
  uint8_t  CmdReadStatus; \
  uint8_t  CmdWriteStatus; \
  uint8_t  CmdReadData; \
  uint8_t  CmdWritePage; \
  uint8_t  CmdEraseSector; \
  uint8_t  CmdEraseBulk; \
  uint8_t  CmdEnter4ByteMode; \
  uint8_t  CmdExit4ByteMode; \
  uint8_t  NumAddrBytes; \
  uint8_t  StatusBitPos;       /* ready bit of the status byte */ \
  uint8_t  CmdReadDataQuad; \
  uint8_t  CmdWritePageQuad; \
  uint8_t  NumDummyCyclesQuad; \
  uint8_t  PageSizeShift; \
  uint8_t  SectorSizeShift; \
  uint8_t  RdCmdTransferMode;  /* 2 = four lanes, else one */ \
  uint8_t  WrCmdTransferMode; \
  uint8_t  WrAddrTransferMode; \
  uint8_t  RdAddrTransferMode; \
  uint8_t  EraseType;

/* Entry 45: the set-up (56 bytes). */
typedef struct ZELVO_SPI_FLASHDL_SETUP {
  ZELVO_SPI_FLASHDL_FIELDS
  uint8_t  Reserved;           /* 0 */
} ZELVO_SPI_FLASHDL_SETUP;
ZELVO_CHECK_SIZE(ZELVO_SPI_FLASHDL_SETUP, 56);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP, Flags, 28);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP, CmdWriteEnable, 32);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP, StatusBitPos, 44);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP, EraseType, 54);

/* Entry 72: the same fields behind a size word, and the init commands sent
 * before each page program (Flags bit 4) and each erase (bit 5); 64 bytes. */
typedef struct ZELVO_SPI_FLASHDL_SETUP_EX {
  uint32_t Size;               /* 64 */
  ZELVO_SPI_FLASHDL_FIELDS
  uint8_t  CmdInitPageProg;
  uint8_t  CmdInitErase;
  uint8_t  aReserved[3];       /* 0 */
} ZELVO_SPI_FLASHDL_SETUP_EX;
ZELVO_CHECK_SIZE(ZELVO_SPI_FLASHDL_SETUP_EX, 64);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP_EX, FlashType, 4);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP_EX, Flags, 32);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP_EX, CmdWriteEnable, 36);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP_EX, EraseType, 58);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP_EX, CmdInitPageProg, 59);
ZELVO_CHECK_OFFSET(ZELVO_SPI_FLASHDL_SETUP_EX, CmdInitErase, 60);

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
  const char* sGuideText;       /* device-specific guide text of connection failures, or null */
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
typedef int ZELVO_ENTRY_MRU_GETLIST(uint32_t Group, char* sBuf, uint32_t BufSize);                 /* 4 */
typedef ZELVO_ALGO_INFO* ZELVO_ENTRY_EXT_ALGO_INFO(uint32_t Kind, uint32_t ExtraCode, uint32_t NumChips,
                                                  uint32_t BitsPerChip, uint32_t CoreFamily);      /* 14 */
typedef int ZELVO_ENTRY_ALGO_ID(const ZELVO_ALGO_INFO* pInfo, uint32_t* pNumber, uint32_t* pVariant); /* 15 */
typedef int ZELVO_ENTRY_MERGE_HOOK(void* pContext, void* pReserved);                               /* 19, 20 */
typedef int ZELVO_ENTRY_PROBE_INFO(ZELVO_PROBE_INFO* pInfo);                                       /* 33 */
typedef int ZELVO_ENTRY_READ_CSR(uint32_t RegIndex, uint64_t* pValue, uint32_t RegSize);           /* 37 */
typedef int ZELVO_ENTRY_WRITE_CSR(uint32_t RegIndex, uint64_t Value, uint32_t RegSize);            /* 38 */
typedef int ZELVO_ENTRY_READ_ITEM_AP_SPACE(uint32_t APBase, uint32_t RegOff, uint32_t* pData);     /* 57 */
typedef int ZELVO_ENTRY_READ_MEM_AP(uint32_t APIndex, uint64_t Addr, uint32_t NumItems, uint32_t Flags,
                                    uint32_t* paData);                                             /* 58 */
typedef int ZELVO_ENTRY_FILE_LIST(const char* sFolder, ZELVO_FILE_ENTRY* paEntry, uint32_t MaxEntries); /* 50 */
typedef int ZELVO_ENTRY_FILE_MOVE(const char* sNewPath, const char* sOldPath);                    /* 51: 0, <0 */
typedef int ZELVO_ENTRY_LOADER_INFO(int32_t DevIndex, uint64_t BankAddr, const char* sLoader,
                                    ZELVO_LOADER_INFO* pInfo);                                     /* 59 */
typedef int ZELVO_ENTRY_BANK_INFO(int32_t DevIndex, uint64_t BankAddr, ZELVO_BANK_INFO* pInfo);    /* 70 */
typedef int ZELVO_ENTRY_NO_ARGS(void);                                                             /* 88, 90, 91 */
/* SPI: descriptor lists and the flash download mode. Addresses are 64-bit. */
typedef int ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE(ZELVO_SPI_CMD_DESC* paDesc, uint32_t NumDesc);       /* 1: 0, <0 */
typedef int ZELVO_ENTRY_FLASHDL_GET_STATUS(uint64_t* pFailAddr);                   /* 43: >0 busy, 0 done, <0 failed */
typedef int ZELVO_ENTRY_FLASHDL_FREE_RESOURCES(void);                                              /* 44 */
typedef int ZELVO_ENTRY_FLASHDL_SPI_SETUP(const ZELVO_SPI_FLASHDL_SETUP* pSetup);                  /* 45: >=0 */
typedef int ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB(uint64_t Addr, uint32_t NumBytes, const void* pData); /* 46, 47 */
typedef int ZELVO_ENTRY_FLASHDL_SPI_SCHED_ERASE_JOB(uint64_t Addr, uint32_t NumBytes);             /* 48 */
typedef int ZELVO_ENTRY_FLASHDL_SPI_SETUP_EX(const ZELVO_SPI_FLASHDL_SETUP_EX* pSetup);            /* 72: >=0 */

/* The connection server's entries: a server that runs the library for the
 * probe libraries of other processes (its clients) registers with them. */
/* Entry 0 hook: asks for the IDCODE that unlocks a device's debug access;
 * fills IDCodeSize bytes of pIDCode; >= 0 to go on, <0 to give up. */
typedef int ZELVO_UNLOCK_IDCODE_FUNC(const char* sTitle, const char* sMsg, uint32_t Flags, void* pIDCode,
                                     uint32_t IDCodeSize);
/* Entry 87 hook: asks the client for a text into sBuf (BufSize bytes): 0, <0. */
typedef int ZELVO_CONN_SRV_TEXT_FUNC(char* sBuf, uint32_t BufSize);
/* Entry 86: one client {program name, program path} (16 bytes). */
typedef struct ZELVO_CONN_SRV_CLIENT {
  const char* sName;
  const char* sPath;
} ZELVO_CONN_SRV_CLIENT;
ZELVO_CHECK_SIZE(ZELVO_CONN_SRV_CLIENT, 16);
typedef int ZELVO_ENTRY_SET_HOOK_UNLOCK_IDCODE(ZELVO_UNLOCK_IDCODE_FUNC* pfHook);  /* 0: null removes it */
typedef int ZELVO_ENTRY_SET_CONN_SRV_MODE(uint32_t Mode);                      /* 81: 1 master, 2 child; 0, <0 */
typedef int ZELVO_ENTRY_GET_MAIN_PRESET_DATA(void* pBuf, uint32_t BufSize);    /* 82: the size it needs; fills
                                                                                  pBuf when BufSize is enough */
typedef int ZELVO_ENTRY_SET_MAIN_PRESET_DATA(const void* pData, uint32_t Size); /* 83: 0, <0 malformed */
typedef int ZELVO_ENTRY_GET_CONN_SRV_PORT(void);                               /* 84: a local port, 0 = none */
typedef int ZELVO_ENTRY_SET_CONN_SRV_OUTPUT(ZELVO_LOG_FUNC* pf1, ZELVO_LOG_FUNC* pf2, ZELVO_LOG_FUNC* pf3,
                                            ZELVO_LOG_FUNC* pf4);              /* 85: 0 */
typedef int ZELVO_ENTRY_SET_CONN_SRV_CLIENTS(const ZELVO_CONN_SRV_CLIENT* paClient, uint32_t NumClients); /* 86 */
typedef int ZELVO_ENTRY_SET_CONN_SRV_TEXT_HOOK(ZELVO_CONN_SRV_TEXT_FUNC* pfHook); /* 87: null removes it */
typedef int ZELVO_ENTRY_SET_HOST_APP_TYPE(uint32_t AppType);                   /* 89: 0 */

/* Entry 61: translate a script file into code the library loads (entry 62). */
typedef void  ZELVO_SCRIPT_ERROR_FUNC(const char* sText);  /* "<file>:<line>: <message>" */
typedef void* ZELVO_SCRIPT_ALLOC_FUNC(uint32_t NumBytes);   /* the caller's heap; null when out of memory */
typedef struct ZELVO_SCRIPT_TRANSLATE_REQ {
  const char*              sPath;       /* script file */
  ZELVO_SCRIPT_ERROR_FUNC* pfError;     /* error texts, or null */
  ZELVO_SCRIPT_ALLOC_FUNC* pfAlloc;     /* allocates the code, which the caller owns */
  void**                   ppCode;      /* out: the code */
  uint32_t*                pCodeSize;   /* out: its size in bytes */
} ZELVO_SCRIPT_TRANSLATE_REQ;
ZELVO_CHECK_SIZE(ZELVO_SCRIPT_TRANSLATE_REQ, 40);
typedef int ZELVO_ENTRY_SCRIPT_TRANSLATE(ZELVO_SCRIPT_TRANSLATE_REQ* pReq);                          /* 61: 0, <0 */
typedef int ZELVO_ENTRY_SCRIPT_LOAD(const void* pCode, uint32_t CodeSize);                           /* 62: handle > 0 */
typedef int ZELVO_ENTRY_SCRIPT_RELEASE(int32_t Handle);                                              /* 63: 0, <0 */
typedef int ZELVO_ENTRY_SCRIPT_HAS_FUNC(int32_t Handle, const char* sFunc);                          /* 64: 1, 0, <0 */
typedef int ZELVO_ENTRY_SCRIPT_EXEC(int32_t Handle, const char* sFunc, int32_t* pResult, const uint32_t* paArgs,
                                    uint32_t NumArgs);                                               /* 65: >= 0, <0 */
typedef int ZELVO_ENTRY_SCRIPT_EXEC_DATA(int32_t Handle, const char* sFunc, int32_t* pResult,
                                         const uint32_t* paArgs, uint32_t NumArgs, const void* pData,
                                         uint32_t DataSize);                                         /* 73: as 65 */
typedef int ZELVO_ENTRY_SCRIPT_SET_CONFIG(int32_t Handle, const char* sKey, const char* sValue);    /* 71: 0, <0 */

/* INDICATORS_SetState: one indicator of a stand-alone programmer (10 bytes). */
typedef struct ZELVO_INDICATOR_STATE {
  uint16_t Indicator;     /* 0 activity, 2 BUSY, 3 OK */
  uint16_t TakeOver;      /* 1: the caller drives it */
  uint16_t InitialState;  /* 1 on */
  uint16_t OnMs;          /* blink times, 0 = steady */
  uint16_t OffMs;
} ZELVO_INDICATOR_STATE;
ZELVO_CHECK_SIZE(ZELVO_INDICATOR_STATE, 10);

#define ZELVO_ENTRY_NUM_MAX 128  /* entries are numbered 0..ZELVO_ENTRY_NUM_MAX-1 */

#endif
