/*
 * EMULIST: the configurator's probe record (EMU_INFO), the lists that hold
 * the records, one per host interface, sorted by serial number and merged
 * refresh by refresh, and the sorting by table column.
 *
 * Two sets of lists exist: the worker set, rebuilt by every refresh from the
 * probe library, and the display set the GUI reads. A probe enters the lists
 * when it is first listed and never leaves them while the program runs: a
 * probe that vanished stays with a missing count that grows by one per
 * refresh. Lock order is always worker set before display set.
 *
 *   EMU_LIST_SET aSet[2];  EMULIST_Init(&aSet[0]); EMULIST_Init(&aSet[1]);  // worker, display
 *   EMULIST_Lock(&aSet[1]); ... aSet[1].USB.paInfo[i] ...; EMULIST_Unlock(&aSet[1]);
 *
 * Records are copied whole (always as a unit) between lists, jobs and
 * dialogs. A record that holds a WiFi password is zeroed before it is freed
 * (EMULIST_FreeRecords).
 */
#ifndef EMULIST_H
#define EMULIST_H

#include <stdint.h>

#include "SYS.h"
#include "ZELVO_API.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GUI_OWNER GUI_OWNER;

/*********************************************************************
 * Firmware compile date
 */
#define FW_DATE_FILLED      0x01u  /* the date was parsed (or asked for) */
#define FW_DATE_MONTH       0x02u  /* the month was recognised */
#define FW_DATE_TIME        0x04u  /* a time of day was read */
#define FW_DATE_BOOTLOADER  0x08u  /* bootloader firmware ("BTL" after the year) */
#define FW_DATE_INVALIDATED 0x10u  /* the month is written in another letter case */

typedef struct FW_DATE {
  uint16_t Year;
  uint8_t  Month;   /* 1 to 12 */
  uint8_t  Day;
  uint8_t  Hour;
  uint8_t  Minute;
  uint8_t  Second;
  uint8_t  Flags;   /* FW_DATE_* */
} FW_DATE;

/*********************************************************************
 * One probe. "Edited" fields are changed by the configuration dialog, the
 * "as read" fields keep the probe's value so that only changes are written.
 */
#define EMU_INFO_TEXT_SIZE         32
#define EMU_INFO_DISPLAY_NAME_SIZE 512

#define EMU_CONN_USB 1u
#define EMU_CONN_IP  2u

#define EMU_BOOT_MODE_PROBE      0  /* boot modes of the record */
#define EMU_BOOT_MODE_CMSIS_DAP2 1
#define EMU_BOOT_MODE_CMSIS_DAP1 2

typedef struct EMU_INFO {
  uint32_t HasWiFi;                            /* capability 67 */
  char     acWiFiSSID[EMU_INFO_TEXT_SIZE];     /* text */
  char     acWiFiPass[EMU_INFO_TEXT_SIZE];     /* text; never logged or traced */
  uint8_t  HasFixedVTref;                      /* capability 68 */
  int32_t  FixedVTref;                         /* mV, 0 = automatic (edited) */
  int32_t  FixedVTrefRead;                     /* mV as read */
  uint8_t  HasTelnet, TelnetOn, TelnetOnRead;  /* capability 86; edited; as read */
  uint8_t  HasFTP, FTPOn, FTPOnRead;           /* capability 84 */
  uint8_t  HasWeb, WebOn, WebOnRead;           /* capability 85 */
  uint8_t  SecureReadable;                     /* "GetEmuSecureArea" answered */
  uint8_t  SecureOn, SecureOnRead;             /* edited; as read */
  uint8_t  SecureSupported;                    /* capability 26 */
  uint8_t  HasVCOM, VCOMOn, VCOMOnRead;        /* capability 48; configuration byte 137 */
  uint8_t  USBDrvSwitchable, WinUSB, WinUSBRead;  /* see EMUCFG_ReadUSBDriver */
  uint32_t IsProgrammer;                       /* the display product name contains "Vorder" */
  char     acProduct[EMU_INFO_TEXT_SIZE];      /* as the library names it (CMSIS-DAP probes, generic names, network probes) */
  char     acNickname[EMU_INFO_TEXT_SIZE];
  uint32_t Connection;                         /* EMU_CONN_USB or EMU_CONN_IP */
  uint32_t HWVersion;                          /* major = v / 10000 % 100, minor = v / 100 % 100 */
  uint32_t IsNetworkCapable;                   /* capability 38; 1 for every probe listed over TCP/IP */
  int32_t  SettingByte1;                       /* configuration byte 1, 0 to 2 (1 for CMSIS-DAP probes) */
  uint32_t USBAddr;                            /* connect-info USB address, or configuration byte 0 */
  uint32_t SerialNo;
  uint32_t SettingWord8;                       /* configuration bytes 8 to 11, written back as read */
  int32_t  DHCP;                               /* 1 automatic, 0 manually assigned, -1 unknown */
  uint32_t IPAddr;                             /* first octet in the least significant byte */
  uint32_t SubnetMask;                         /* same byte order */
  uint32_t Gateway;                            /* same byte order */
  uint32_t MaxSWOSpeed;                        /* kHz */
  uint32_t EcoMode;                            /* 0 to 3 */
  int32_t  EcoFixedValue;                      /* always 0 */
  uint8_t  HasEcoMode, HasEcoFixed, HasSWOSpeed;  /* capabilities 79, 80, 23 */
  uint8_t  abMAC[8];                           /* 6 address bytes and 2 zero bytes the MAC sort compares too */
  uint8_t  BootModes;                          /* bit 0 capability 74 (CMSIS-DAPv1), bit 1 capability 87 (v2) */
  int32_t  BootMode;                           /* EMU_BOOT_MODE_* (edited) */
  FW_DATE  ProbeFW;                            /* from the probe's firmware string */
  FW_DATE  HostFW;                             /* from the firmware the library carries for the probe */
  uint64_t ReactionTime;                       /* microseconds (TCP/IP); all ones for USB probes */
  int32_t  NumConnections;                     /* open connections of a TCP/IP probe, -1 unknown */
  char     acDisplayName[EMU_INFO_DISPLAY_NAME_SIZE];  /* "%s V%d.%02d" (APP_FormatProductName) */
  const char* sHostFWLink;                     /* null, or the link text for programmers (static) */
  int32_t  MissingCount;                       /* refreshes in a row without the probe */
  int32_t  Position;                           /* index in serial-number order, set by every refresh */
  uint8_t  IsCurrentRow;                       /* 1 for the record whose table row is selected */
  uint8_t  IsChecked;                          /* state of the row's check box */
} EMU_INFO;

/*********************************************************************
 * Lists
 */
#define EMULIST_IF_USB 1u  /* interface of a list */
#define EMULIST_IF_IP  2u

#define EMULIST_FIRST_CAPACITY 32u    /* records of a fresh list; doubles when full */
#define EMULIST_MAX_USB        2048u  /* records a list of each interface holds at most */
#define EMULIST_MAX_IP         8192u

/* Sort columns (EMU_LIST.SortColumn). */
#define EMULIST_COL_POSITION     0u
#define EMULIST_COL_CHECKED      1u
#define EMULIST_COL_PRODUCT      2u
#define EMULIST_COL_NICKNAME     3u
#define EMULIST_COL_SN           4u   /* ascending puts the highest serial number first */
#define EMULIST_COL_HOST_FW      5u
#define EMULIST_COL_PROBE_FW     6u
#define EMULIST_COL_IP_ADDR      7u
#define EMULIST_COL_MAC_ADDR     8u
#define EMULIST_COL_REACT_TIME   9u
#define EMULIST_COL_CONNECTIONS  10u
#define EMULIST_NUM_COLUMNS      11u

#define EMULIST_ADD_INSERTED 1     /* results of EMULIST_Add */
#define EMULIST_ADD_PRESENT  0
#define EMULIST_ERR_GENERAL  (-1)  /* no memory (Add, Init); the interfaces of Merge/CopyTo differ */
#define EMULIST_ERR_LIMIT    (-2)  /* the list is full (Add); CopyTo could not grow the display array */

#define EMULIST_FILL_OK          0   /* results of EMULIST_FillFromUSB */
#define EMULIST_FILL_NO_SELECT (-1)
#define EMULIST_FILL_NO_OPEN   (-2)
#define EMULIST_FILL_LIB_ERROR (-3)

typedef struct EMU_LIST {
  EMU_INFO* paInfo;         /* Capacity records, Count of them used, ascending serial numbers, each once */
  uint32_t  Capacity;
  uint32_t  Count;
  uint32_t  SortColumn;     /* EMULIST_COL_* of the display list; the worker list takes it over */
  uint32_t  Interface;      /* EMULIST_IF_USB or EMULIST_IF_IP */
  uint8_t   IsDescending;   /* swaps the operands of every comparison */
  uint8_t   LimitMsgShown;  /* the limit message went to the log (once per list for the program's life) */
} EMU_LIST;

typedef struct EMU_LIST_SET {
  EMU_LIST   USB;
  EMU_LIST   IP;
  SYS_MUTEX* pMutex;    /* critical section: the GUI thread may take it again */
  uint8_t    IsLocked;
} EMU_LIST_SET;

/* Both lists with EMULIST_FIRST_CAPACITY records, and the mutex. 0, or
 * EMULIST_ERR_GENERAL with nothing left allocated. */
int  EMULIST_Init(EMU_LIST_SET* pSet);
/* Frees the arrays (zeroed first) and the mutex; the set is cleared. */
void EMULIST_Exit(EMU_LIST_SET* pSet);
void EMULIST_Lock(EMU_LIST_SET* pSet);    /* without time limit; sets IsLocked */
void EMULIST_Unlock(EMU_LIST_SET* pSet);  /* clears IsLocked, unlocks */

/* "USB" or "TCP/IP" (an unknown interface reads "TCP/IP"). */
const char* EMULIST_GetInterfaceName(uint32_t Interface);
/* The most records a list of the interface holds. */
uint32_t EMULIST_GetLimit(uint32_t Interface);

/* Binary search by serial number (unsigned): the index, or the one's
 * complement of the index where it would be inserted (negative). */
int  EMULIST_FindBySN(const EMU_LIST* pList, uint32_t SerialNo);
/* Inserts a copy of the record in serial-number order. EMULIST_ADD_INSERTED
 * or EMULIST_ADD_PRESENT (the stored record is left as it is) with its index
 * in *pIndex (may be null); EMULIST_ERR_LIMIT when the list holds Limit
 * records (the limit line goes to the owner's log once per list);
 * EMULIST_ERR_GENERAL when the array cannot grow. */
int  EMULIST_Add(EMU_LIST* pList, const EMU_INFO* pInfo, uint32_t Limit, int* pIndex, GUI_OWNER* pOwner);

/* Rebuilds a worker list from the probe library (status texts to the owner):
 * every listed probe is opened once and read. An enumeration the library
 * refuses leaves the list empty. Returns the number of records. */
int  EMULIST_Refresh(EMU_LIST* pList, GUI_OWNER* pOwner);
/* Fills a zeroed record from a USB connect-info record: EMULIST_FILL_OK when
 * the probe was read; EMULIST_FILL_NO_SELECT, _NO_OPEN or _LIB_ERROR (the
 * library reported an error while this probe was read) when it is not to be
 * listed. A CMSIS-DAP probe is listed without being opened. */
int  EMULIST_FillFromUSB(const ZELVO_EMU_CONNECT_INFO* pCI, EMU_INFO* pInfo);
/* Fills a zeroed record from a TCP/IP connect-info record; the probe is
 * opened once for its VCOM and USB-driver state. Always 0. */
int  EMULIST_FillFromIP(const ZELVO_EMU_CONNECT_INFO* pCI, EMU_INFO* pInfo);

/* Adds every display record to the fresh worker list: a probe not found this
 * time is inserted with its missing count + 1, a found one has its missing
 * count 0. 0, or EMULIST_ERR_GENERAL when the interfaces differ. */
int  EMULIST_Merge(EMU_LIST* pWorker, EMU_LIST* pDisplay, GUI_OWNER* pOwner);
/* Copies the worker list into the display list: the display's sort column
 * and direction go to the worker list, its checked and current-row flags to
 * the worker records, then every record back with its position. 0,
 * EMULIST_ERR_GENERAL (interfaces differ), EMULIST_ERR_LIMIT (no memory: the
 * display list is left empty). */
int  EMULIST_CopyTo(EMU_LIST* pWorker, EMU_LIST* pDisplay, GUI_OWNER* pOwner);
/* Sorts the list by its column and direction; ties go by position. */
void EMULIST_Sort(EMU_LIST* pList);
/* Distinct probes of both lists: the USB count plus every TCP/IP record
 * whose serial number is not in the USB list (which is in serial-number
 * order). */
int  EMULIST_CountUnique(const EMU_LIST* pUSB, const EMU_LIST* pIP);
/* The comparator of a column (EMULIST_COL_*) without the position
 * tie-break: negative, 0 or positive. */
int  EMULIST_CompareColumn(uint32_t Column, const EMU_INFO* pA, const EMU_INFO* pB);

/* Zeroes NumRecords records (their WiFi texts with them) and frees the
 * block; null is ignored. */
void EMULIST_FreeRecords(EMU_INFO* paInfo, uint32_t NumRecords);

#ifdef __cplusplus
}
#endif

#endif
