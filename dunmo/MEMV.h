/*
 * MEMV: Dunmo's core without Qt: the connection settings record and its
 * file "DunmoSettings.ini", the command-line pre-parser, the product
 * strings, the jobs on the worker "WorkerThread", the probe helpers, the
 * target-memory callbacks of the hex editor, and the window state through
 * which worker code reaches the main window.
 *
 *   MEMV_PreParseCmdLine(argc, argv);            // before any window
 *   MEMV_WINDOW* p = ...; MEMV_InitWindow(p, _EmitSignal, pQtWindow);
 *   MEMV_SetMainWindow(p); MEMV_InitWorker(); MEMV_LoadSettings(&s);
 *
 * The window state (MEMV_WINDOW) lives here so that the requests of worker
 * code are plain C over it: each takes the window's GUI mutex, changes the
 * state and asks the window to emit one of its queued signals (pfSignal,
 * called with the mutex held). The Qt window in gui/ owns one and supplies
 * the signal function; the tests supply a recording one.
 */
#ifndef MEMV_H
#define MEMV_H

#include <stdint.h>

#include "SYS.h"
#include "WORKER.h"

/*********************************************************************
 * Settings
 */
#define MEMV_SETTINGS_FILE "DunmoSettings.ini"

#define MEMV_CONNECT_USB 1
#define MEMV_CONNECT_IP  2

#define MEMV_SELECT_DEFAULT 0  /* the probe library's default probe */
#define MEMV_SELECT_SN      1  /* by the USB serial-number field (index 0 to 3, else serial number) */
#define MEMV_SELECT_NICK    2  /* by nickname */

#define MEMV_TIF_JTAG 0
#define MEMV_TIF_SWD  1

#define MEMV_DEFAULT_SPEED 4000  /* kHz */
#define MEMV_DEVICE_SIZE   128
#define MEMV_NICK_SIZE     32
#define MEMV_HOST_SIZE     128

/* The connection settings: one in-memory copy per program. */
typedef struct MEMV_SETTINGS {
  int32_t  UseSerialNo;      /* GENERAL/UseSerialNo: the "SN / Nickname" check box */
  int32_t  MultipleTargets;  /* TIF/MultipleTargets: several devices in the JTAG chain */
  uint32_t USBSerialNo;      /* GENERAL/USBSerialNo (hex): index 0..3 or serial number */
  int32_t  ConnectMode;      /* GENERAL/ConnectMode: MEMV_CONNECT_ */
  int32_t  TargetIF;         /* TIF/TargetIF: 0 JTAG, 1 SWD, 3 FINE, 4 ICSP */
  int32_t  UseMaxSpeed;      /* TIF/UseMaxSpeed: automatic speed */
  int32_t  UseAdaptive;      /* TIF/UseAdaptive: adaptive clocking (JTAG only) */
  int32_t  Speed;            /* TIF/Speed: fixed speed in kHz */
  int32_t  DRPre;            /* TIF/DRPre: devices closer to TDO (0 to 7) */
  int32_t  IRPre;            /* TIF/IRPre: IR bits closer to TDO */
  int32_t  EndianMode;       /* CPU/EndianMode: 0 little, 1 big */
  char     acDevice[MEMV_DEVICE_SIZE];  /* CPU/Device */
  char     acNickname[MEMV_NICK_SIZE];  /* GENERAL/Nickname */
  char     acHostName[MEMV_HOST_SIZE];  /* GENERAL/HostName */
  uint32_t USBSelectType;    /* GENERAL/USBSelectType (hex): MEMV_SELECT_ */
  uint8_t  InitRegs;         /* flags of a dialog group Dunmo never shows: neither loaded nor stored */
  uint8_t  LocalhostOnly;
} MEMV_SETTINGS;

/* Opens the settings store on "DunmoSettings.ini" in the application-data
 * folder once; later calls do nothing while the store has a file name. The
 * store's error texts are discarded. */
void MEMV_OpenSettingsFile(void);
/* Fills the record from the file (defaults for missing or unreadable keys,
 * the device of the library's device 0 when none is stored, the fix-ups)
 * and makes it the in-memory copy. */
void MEMV_LoadSettings(MEMV_SETTINGS* pSettings);
/* Stores the record when it differs from the in-memory copy, makes it the
 * copy and, while a main window exists, reconnects: disconnect job, memory
 * window closed, connect job. Nothing at all when the record is unchanged. */
void MEMV_SaveSettings(const MEMV_SETTINGS* pSettings);
/* A consistent copy of the in-memory settings (any thread). */
void MEMV_GetSettings(MEMV_SETTINGS* pSettings);
/* 1 when the two records hold the same settings, else 0. */
int  MEMV_SettingsEqual(const MEMV_SETTINGS* pA, const MEMV_SETTINGS* pB);

/*********************************************************************
 * Command line and product strings
 */
#define MEMV_EXIT_OPTION_ERROR 255  /* exit status of a refused option (-1 as a byte) */

typedef int MEMV_OPTION_FUNC(const char* sValue);  /* <0 error, 1 stop, else go on */
typedef struct MEMV_OPTION {
  const char*       sName;
  MEMV_OPTION_FUNC* pfHandler;
} MEMV_OPTION;

int  MEMV_PreParseCmdLine(int argc, char** argv);  /* 0, or -1 (a handler failed, no memory) */
const MEMV_OPTION* MEMV_FindOption(const char* sArg);  /* the row whose name prefixes sArg (case ignored) */
int  MEMV_OnOptionUSB(const char* sValue);  /* 0, or -1 for digits that give no 32-bit number */
int  MEMV_OnOptionIP(const char* sValue);   /* 0 */

void        APP_InitVersionStrings(void);
const char* APP_GetVersionText(void);    /* "V9.64" */
const char* APP_GetAppTitle(void);       /* "Kovren Dunmo V9.64" */
const char* APP_GetProductVersion(void); /* "Dunmo V9.64" */
const char* APP_GetRegistryKey(void);    /* "Software\Kovren\Dunmo" */

/*********************************************************************
 * Jobs
 */
enum {
  MEMV_JOB_CONNECT = 0,
  MEMV_JOB_DISCONNECT = 1,
  MEMV_JOB_CHECK_CONNECTION = 2,
  MEMV_JOB_STATUS = 3,
  MEMV_JOB_STOP = 4,  /* the shut-down entry */
  MEMV_NUM_JOBS = 5
};
#define MEMV_THREAD_NAME "WorkerThread"

/* A posted job: index (Head.Id), result (Head.Result), completion
 * (Head.pfCleanup) and owner window (Head.pOwner). */
typedef struct MEMV_JOB {
  WORKER_JOB Head;
} MEMV_JOB;

/* Installs the job table on the worker "WorkerThread"; 0 or -1. */
int  MEMV_InitWorker(void);
void MEMV_ConnectJob(MEMV_JOB* pJob);
void MEMV_DisconnectJob(MEMV_JOB* pJob);
void MEMV_CheckConnectionJob(MEMV_JOB* pJob);
void MEMV_StatusJob(MEMV_JOB* pJob);
/* Completion of a check job (worker thread): reacts to a changed connection
 * state and frees the job. */
void MEMV_OnConnectionChecked(WORKER_JOB* pJob);

/* Probe helpers */
/* Opens the selected probe; an error text of the library is reported
 * ("Could not connect to Zelvo:\n...") and the probe closed. 0 or -1. */
int  MEMV_OpenProbe(void);
int  MEMV_IsConnected(void);  /* 0 while no probe is open, else the library's answer as a signed byte */
void MEMV_CloseProbe(void);   /* closes the probe when it is open */

/*********************************************************************
 * Target memory, the hex editor's callbacks (GUI thread)
 */
#define MEMV_STATUS_READ     0  /* status byte of a byte read */
#define MEMV_STATUS_NOT_READ 1

typedef int MEMV_READ_FUNC(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, uint8_t* pData,
                           uint8_t* pStatus);
typedef int MEMV_WRITE_FUNC(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone,
                            const uint8_t* pData);
int MEMV_ReadMem(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, uint8_t* pData,
                 uint8_t* pStatus);
int MEMV_WriteMem(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, const uint8_t* pData);

/*********************************************************************
 * The main window's state and the requests of worker code
 */
enum {
  MEMV_INFO_STATUS = 0,
  MEMV_INFO_CONNECTION = 1,
  MEMV_INFO_CORE_ID = 2,
  MEMV_INFO_SPEED = 3,
  MEMV_NUM_INFO = 4
};
#define MEMV_INFO_SIZE 128
#define MEMV_MSG_SIZE  256

enum {
  MEMV_SIGNAL_UPDATE_GUI = 0,
  MEMV_SIGNAL_UPDATE_MEM_WINDOW = 1,
  MEMV_SIGNAL_SHOW_ERROR = 2,
  MEMV_SIGNAL_SHOW_WARNING = 3
};

#define MEMV_MSG_QUEUE_SIZE 8  /* texts waiting for their box, per kind */

/* Texts waiting for their message boxes, oldest first: a second error
 * before the first box is up must not overwrite the first. */
typedef struct MEMV_MSG_QUEUE {
  char     aacText[MEMV_MSG_QUEUE_SIZE][MEMV_MSG_SIZE];
  uint32_t First;
  uint32_t Count;
} MEMV_MSG_QUEUE;

typedef struct MEMV_WINDOW MEMV_WINDOW;
/* Emits the window's queued signal; called with the GUI mutex held. */
typedef void MEMV_SIGNAL_FUNC(MEMV_WINDOW* pWindow, int Signal);

struct MEMV_WINDOW {
  SYS_MUTEX*        pGUIMutex;  /* unnamed: the holder may take it again */
  char              aacInfo[MEMV_NUM_INFO][MEMV_INFO_SIZE];
  uint8_t           MemWindowRequested;
  uint8_t           MemWindowOpen;
  uint8_t           Connected;   /* the last state the worker reported */
  uint8_t           Closing;     /* set once the window closes: requests do nothing */
  MEMV_MSG_QUEUE    Errors;
  MEMV_MSG_QUEUE    Warnings;
  MEMV_SIGNAL_FUNC* pfSignal;
  void*             pContext;    /* the window object of the signal function */
  MEMV_JOB          ConnectJob;
  MEMV_JOB          DisconnectJob;
  MEMV_JOB          StatusJob;
};

/* Fills a fresh state: "Ready", "Not connected", the GUI mutex, the three
 * static job records; 0 or -1 (no mutex). MEMV_ExitWindow deletes the mutex. */
int  MEMV_InitWindow(MEMV_WINDOW* pWindow, MEMV_SIGNAL_FUNC* pfSignal, void* pContext);
void MEMV_ExitWindow(MEMV_WINDOW* pWindow);
/* The one main window that jobs, callbacks and errors report to (null: none). */
void         MEMV_SetMainWindow(MEMV_WINDOW* pWindow);
MEMV_WINDOW* MEMV_GetMainWindow(void);
/* Marks the window as closing: from then on every request does nothing and
 * error and warning texts are dropped. */
void MEMV_SetClosing(MEMV_WINDOW* pWindow);

/* The requests: each does nothing for a null or closing window. */
void MEMV_SetInfoText(MEMV_WINDOW* pWindow, const char* sText, int Index);
void MEMV_RequestGUIUpdate(MEMV_WINDOW* pWindow);
void MEMV_RequestMemWindowOpen(MEMV_WINDOW* pWindow);
void MEMV_RequestMemWindowClose(MEMV_WINDOW* pWindow);
int  MEMV_IsMemWindowRequested(MEMV_WINDOW* pWindow);
void MEMV_RequestMemWindowRefresh(MEMV_WINDOW* pWindow);
void MEMV_ShowErrorRequest(MEMV_WINDOW* pWindow, const char* sText);
void MEMV_ShowWarningRequest(MEMV_WINDOW* pWindow, const char* sText);
/* The oldest waiting text of a kind (MEMV_SIGNAL_SHOW_ERROR or _WARNING)
 * into the buffer, under the GUI mutex: 1, or 0 when none waits. */
int  MEMV_TakeMessage(MEMV_WINDOW* pWindow, int Kind, char* sBuffer, uint32_t BufferSize);
/* An error text for the main window's error box; dropped without one. */
void MEMV_ReportError(const char* sText);

/* Posting (the main window's static records; a heap check job). Nothing
 * while no main window exists or it is closing. */
void MEMV_PostConnect(void);
void MEMV_PostDisconnect(void);
void MEMV_PostCheckConnection(WORKER_CLEANUP_FUNC* pfDone);
/* The closing window's side of the stop: posts the stop job and waits until
 * the worker has finished its current job and ended. */
void MEMV_StopWorker(void);

#endif
