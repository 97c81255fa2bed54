/*
 * CFGDLG: the configuration dialog of the GDB server's GUI edition without
 * its window: the dialog's working record CFGDLG_DATA and its tables, the
 * transfer from and to the server's settings record, the device's flash
 * banks with the loaders the probe library offers for each, and the
 * equivalent console command line the dialog shows while the user edits.
 * The dialog (gdbserver/gui/ConfigDialog) holds no rule of its own beyond
 * what its widgets show.
 *
 *   CFGDLG_LoadFromSettings(CFGDLG_GetData(), GDBSRV_GetSettings());
 *   ... edits ...; CFGDLG_StoreToSettings(CFGDLG_GetData(), GDBSRV_GetSettings());
 *
 * GUI thread only, before the server threads start (the record, the speed
 * table's custom entry and the probe library's device data are not
 * guarded). Probe-library texts (bank and loader names) stay valid while
 * the library is loaded.
 */
#ifndef CFGDLG_H
#define CFGDLG_H

#include <stdint.h>

#include "GDBSRV.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CFGDLG_MAX_BANKS         GDBSRV_MAX_FLASH_BANKS
#define CFGDLG_MAX_LOADERS       128    /* per bank: what the loader combo box keeps */
#define CFGDLG_CMDLINE_SIZE      1024   /* the preview: at most 1023 characters */
#define CFGDLG_NUM_SPEEDS        34     /* entry 0: the custom entry */
#define CFGDLG_NUM_CONNECTIONS   2
#define CFGDLG_NUM_SPEED_MODES   3
#define CFGDLG_NUM_ENDIANS       2
#define CFGDLG_NUM_INTERFACES    5
#define CFGDLG_ENTRY_LOADER_INFO 59     /* the library's loader check */

/* Connection rows (CFGDLG_DATA.ConnectionIndex). */
#define CFGDLG_CONNECTION_USB    0
#define CFGDLG_CONNECTION_TCPIP  1

/* Speed modes (CFGDLG_DATA.SpeedMode). */
#define CFGDLG_SPEED_AUTO        0
#define CFGDLG_SPEED_ADAPTIVE    1
#define CFGDLG_SPEED_FIXED       2

/* USB select types (CFGDLG_DATA.USBSelectType). */
#define CFGDLG_USB_FIRST         0
#define CFGDLG_USB_SERIAL        1
#define CFGDLG_USB_NICKNAME      2

/* CFGDLG_ParseSerialNumber results. */
#define CFGDLG_SN_NUMBER         1      /* a decimal number: *pSerial set */
#define CFGDLG_SN_TEXT           0      /* any other text: a nickname */
#define CFGDLG_SN_OUT_OF_RANGE (-1)     /* digits only, above 4294967295 */

/* The dialog's working record (one global, CFGDLG_GetData). */
typedef struct CFGDLG_DATA {
  int32_t  aLoaderIndex[CFGDLG_MAX_BANKS];  /* loader chosen per flash bank (index into the bank's loaders) */
  uint32_t InterfaceIndex;   /* row of CFGDLG_aInterface */
  uint32_t SpeedIndex;       /* entry of the speed table */
  uint32_t EndianIndex;      /* row of CFGDLG_aEndian */
  uint32_t ConnectionIndex;  /* CFGDLG_CONNECTION_* */
  uint32_t SpeedMode;        /* CFGDLG_SPEED_* */
  uint32_t SerialNumber;     /* probe serial number of the USB connection */
  uint32_t NumBanks;         /* flash banks of the device shown in the table (0: none or unusable) */
  uint32_t GDBPort;
  uint32_t SWOPort;
  uint32_t TelnetPort;
  uint32_t USBSelectType;    /* CFGDLG_USB_* */
  char     acNickname[32];   /* probe nickname */
  char     acHost[64];       /* TCP/IP host name or address */
  char     acDeviceName[128];/* target device */
  char     acLogPath[260];   /* log file */
  char     acScriptPath[260];/* probe script file */
  int32_t  InitRegs;         /* switches: 0 off, 1 on */
  int32_t  LocalhostOnly;
  int32_t  LogToFile;
} CFGDLG_DATA;

/* A row of the dialog's tables: the settings value, the text shown and the
 * command-line word of the preview (null where the row has none). */
typedef struct CFGDLG_ROW {
  int32_t     Value;
  const char* sText;
  const char* sWord;
} CFGDLG_ROW;

extern const CFGDLG_ROW CFGDLG_aConnection[CFGDLG_NUM_CONNECTIONS];  /* (1, "&USB"), (2, "&TCP/IP") */
extern const CFGDLG_ROW CFGDLG_aSpeedMode[CFGDLG_NUM_SPEED_MODES];    /* "&Auto Selection", "A&daptive clocking", "&Fixed" */
extern const CFGDLG_ROW CFGDLG_aEndian[CFGDLG_NUM_ENDIANS];           /* "Little Endian" little, "Big Endian" big */
extern const CFGDLG_ROW CFGDLG_aInterface[CFGDLG_NUM_INTERFACES];     /* JTAG 0, cJTAG 7, SWD 1, FINE 3, ICSP 4 */

/* One speed-table entry: its text (empty: not listed) and kHz. */
typedef struct CFGDLG_SPEED {
  char     acText[12];
  uint32_t kHz;
} CFGDLG_SPEED;

/* The 34 entries: 0 the custom entry (empty, 0xFFFFFFFF until a load gives
 * it a speed the list lacks), 1..33 "1" .. "50000" kHz. */
const CFGDLG_SPEED* CFGDLG_GetSpeed(uint32_t Index);  /* null past the table */
/* Speed combo rows: only entries with a text are listed, so while the
 * custom entry is empty, row r is entry r + 1. */
uint32_t CFGDLG_SpeedIndexOfRow(int Row);
int      CFGDLG_RowOfSpeedIndex(uint32_t Index);

CFGDLG_DATA* CFGDLG_GetData(void);

/* Settings record into the working record: texts cut to their fields, the
 * rows whose values equal the settings' (row 0 when none does), the speed
 * mode from UseMaxSpeed / UseAdaptive (or a speed field of 0 / 0xFFFF,
 * shown with 4000 in the list), the speed entry whose kHz equal the
 * settings' speed, else the custom entry with that speed. */
void CFGDLG_LoadFromSettings(CFGDLG_DATA* pData, const GDBSRV_SETTINGS* pSettings);
/* Back (OK): every field the dialog shows; the speed field 0 (automatic),
 * 0xFFFF (adaptive) or the entry's kHz with UseMaxSpeed and UseAdaptive to
 * match; the switches as 0 or 1. */
void CFGDLG_StoreToSettings(const CFGDLG_DATA* pData, GDBSRV_SETTINGS* pSettings);

/* A device chosen in the library's dialog: its name (127 characters), little
 * endian, and every bank back to its first loader (the stored indices named
 * loaders of the device before). */
void CFGDLG_SetDevice(CFGDLG_DATA* pData, const char* sDeviceName);
/* The text of the serial-number field: CFGDLG_SN_*. */
int  CFGDLG_ParseSerialNumber(const char* sText, uint32_t* pSerial);

/*********************************************************************
 * Flash banks and their loaders
 */
typedef struct CFGDLG_BANK {
  uint32_t    BaseAddr;
  const char* sName;                         /* library-owned */
  uint32_t    NumLoaders;                    /* at most CFGDLG_MAX_LOADERS */
  const char* asLoader[CFGDLG_MAX_LOADERS];  /* library-owned; index = loader index */
} CFGDLG_BANK;

/* The banks of the device (at most 16) with the loaders of each, every one
 * checked through the library's entry 59: the number of banks, or -1 when
 * the name is empty, the library does not know the device, its record
 * cannot be read, entry 59 is missing or refuses a loader. */
int  CFGDLG_ReadBanks(const char* sDeviceName, CFGDLG_BANK* paBank);

/*********************************************************************
 * The command line (preview)
 */
/* Each writes its option into the buffer (empty when it has none); the
 * length. "-USB 123456" / "-USB <nickname>", "-IP <host>", " -speed auto". */
int  CFGDLG_FormatUSBOption(const CFGDLG_DATA* pData, char* sBuffer, uint32_t BufferSize);
int  CFGDLG_FormatIPOption(const CFGDLG_DATA* pData, char* sBuffer, uint32_t BufferSize);
int  CFGDLG_FormatSpeedOption(const CFGDLG_DATA* pData, char* sBuffer, uint32_t BufferSize);
/* The whole console command line of the working record, cut to
 * BufferSize - 1 (CFGDLG_CMDLINE_SIZE for the dialog's 1023). */
void CFGDLG_FormatCommandLine(const CFGDLG_DATA* pData, char* sBuffer, uint32_t BufferSize);

#ifdef __cplusplus
}
#endif

#endif
