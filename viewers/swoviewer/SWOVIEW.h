/*
 * SWOVIEW: the core both SWO viewer editions share (Qt-free). It holds the
 * viewer state, reads the command line, connects to the probe and its
 * target, measures the target's CPU clock, asks the probe which SWO speeds
 * fit that clock and chooses one, starts and stops the target's SWO output,
 * records the received bytes in the optional output file, and loads and
 * saves the GUI edition's settings file. Decoding the trace stream and
 * separating the stimulus ports are the probe library's: an edition reads
 * one port at a time with VEZOREVI_SWO_ReadStimulus.
 *
 *   SWOVIEW_SetReportFunc(_OnReport, nullptr);   // where error texts go
 *   if (SWOVIEW_ParseCmdLine(argc, argv) == 0 && SWOVIEW_ResolveSpeeds(1) == 0) { ... }
 *
 * Speeds and clocks are kept in kHz; Hz values become kHz as
 * (value + 500) / 1000. The state is one record per process; the values
 * that a reading thread and the thread that controls it share are atomics.
 */
#ifndef SWOVIEW_H
#define SWOVIEW_H

#include <stdint.h>

#include <atomic>

#include "DYNBUFFER.h"
#include "SYS.h"

#define SWOVIEW_NUM_SPEEDS       30  /* compatible speeds a query keeps */
#define SWOVIEW_MAX_DEVICE       128 /* buffer sizes, the NUL included */
#define SWOVIEW_MAX_HOST         128
#define SWOVIEW_MAX_NICKNAME     32
#define SWOVIEW_MAX_PATH         256
#define SWOVIEW_NUM_PORTS        32  /* stimulus ports 0..31 */
#define SWOVIEW_SETTINGS_FILE    "ZelvoSWOViewerSettings.ini"
#define SWOVIEW_SETTINGS_SECTION "GENERAL"
#define SWOVIEW_ERROR_TITLE      "%s - Error"  /* title of an error, with the application title */

/* Results. SWOVIEW_ResolveSpeeds gives all of them; the others 0 or -1. */
#define SWOVIEW_ERR_GENERAL  (-1)  /* failure; of the speed resolution: no compatible speed */
#define SWOVIEW_ERR_NO_SPEED (-1)
#define SWOVIEW_ERR_UNKNOWN  (-2)  /* neither a device nor an SWO speed is known */
#define SWOVIEW_ERR_MEASURE  (-3)  /* measuring the CPU clock failed */

/* Connect modes and USB select types. */
#define SWOVIEW_CONNECT_USB    1  /* 0 counts as USB too */
#define SWOVIEW_CONNECT_IP     2
#define SWOVIEW_SELECT_BY_SN   0
#define SWOVIEW_SELECT_BY_NICK 1

#define SWOVIEW_TIF_SWD        1     /* target interface of every connection */
#define SWOVIEW_TIF_SPEED_KHZ  1000  /* interface speed of every connection */

/* The viewer state: all zero at start, cleared by SWOVIEW_ResetState. */
typedef struct SWOVIEW_STATE {
  char     acDevice[SWOVIEW_MAX_DEVICE];            /* device name, empty = none */
  uint32_t CPUSpeedKHz;                             /* 0 = not yet determined */
  uint32_t aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS + 1];    /* compatible speeds (0 after the last one); then the "-swofreq" speed, 0 = none */
  uint32_t SWOSpeedKHz;                             /* chosen SWO speed, 0 = not chosen */
  std::atomic<uint32_t> PortMask;                   /* bit n = stimulus port n shown */
  int      StayOnTop;                               /* GUI edition */
  int      ConnectMode;                             /* 0 or 1 USB, 2 TCP/IP */
  int      USBSelectType;                           /* SWOVIEW_SELECT_BY_SN or _BY_NICK */
  uint32_t USBSerialNo;                             /* 0 = the library's default probe */
  char     acHost[SWOVIEW_MAX_HOST];                /* host name or IP address */
  char     acNickname[SWOVIEW_MAX_NICKNAME];
  char     acProjectFile[SWOVIEW_MAX_PATH];         /* "-SettingsFile": sent as "ProjectFile = " */
  char     acScriptFile[SWOVIEW_MAX_PATH];          /* "-ZelvoScriptFile": sent as "ScriptFile = " */
  char     acOutputFile[SWOVIEW_MAX_PATH];          /* "-OutputFile", empty = none */
  SYS_HANDLE hOutputFile;                           /* null or SYS_INVALID_HANDLE = no file open */
  uint8_t  AutoStart;                               /* -cpufreq, -swofreq and -device were given */
  uint32_t AttachValue;                             /* "-swoattach"; non-zero = attach mode */
  std::atomic<int> SWORunning;                      /* SWOVIEW_StartSWO succeeded, not yet stopped */
  std::atomic<int> Paused;                          /* GUI edition: output held back */
  std::atomic<uint64_t> NumBytesReceived;           /* received-byte total (64 bits: no wrap at 4 GiB) */
} SWOVIEW_STATE;

/* The connection request of SWOVIEW_Connect. Texts may be null (= not given). */
typedef struct SWOVIEW_CONN_PARA {
  int32_t     ConnectMode;        /* as SWOVIEW_STATE */
  int32_t     TargetInterface;    /* SWOVIEW_TIF_SWD */
  uint32_t    USBSerialNo;
  int32_t     SpeedKHz;           /* SWOVIEW_TIF_SPEED_KHZ */
  const char* sHost;
  const char* sNickname;
  const char* sProjectFile;
  const char* sScriptFile;
  const char* sDevice;
  int32_t     USBSelectType;
} SWOVIEW_CONN_PARA;

/* Receives every error text of the core: context as installed, level 2
 * (error), the text. An edition shows it its own way (the console edition
 * behind "\nERROR: "); the command line's texts end with a line end. */
typedef void SWOVIEW_REPORT_FUNC(void* pContext, int Level, const char* sText);
#define SWOVIEW_LEVEL_ERROR 2

/* Installs the report function (null: texts are dropped); once at start. */
void SWOVIEW_SetReportFunc(SWOVIEW_REPORT_FUNC* pfReport, void* pContext);
/* Formats (at most 2047 characters) and hands the text to the report
 * function as an error: the error report of the connect procedure. */
void SWOVIEW_ReportConnError(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));

/* The one state record; SWOVIEW_ResetState clears it (no output file open). */
SWOVIEW_STATE* SWOVIEW_GetState(void);
void SWOVIEW_ResetState(void);

/* Reads the options after the program name in pairs (option, value); a
 * missing value or an unknown option ends the parse. 0, or -1 after an
 * error about "-swoattach" (a missing value, or no "-swofreq" speed). */
int SWOVIEW_ParseCmdLine(int argc, char** argv);

/* A connection request from the state: probe selection, SWD at 1000 kHz,
 * the given device (may be null); with WithFiles the project and script
 * files when not empty. Texts point into the state. */
void SWOVIEW_MakeConnPara(SWOVIEW_CONN_PARA* pPara, const char* sDevice, int WithFiles);
/* Selects the probe, opens it, sends the files and the device, connects
 * over the interface and starts a halted target of the only connection.
 * 0, or -1 after a report (the library is then left as the failing call
 * left it). */
int SWOVIEW_Connect(const SWOVIEW_CONN_PARA* pPara);

/* Connects for the device (no files), measures and closes: the CPU clock in
 * kHz, or a value of 0 or less. */
int SWOVIEW_MeasureCPUSpeed(const char* sDevice);
/* On an open connection: asks the library for the speeds that fit the CPU
 * clock (up to the "-swofreq" speed when one is given) and keeps the first
 * of them in kHz, zeros after them. The number the library reported, or a
 * value of 0 or less (the list is then all zero). */
int SWOVIEW_GetCompatibleSpeeds(void);
/* Connects like the measurement, gets the compatible speeds and closes.
 * 0, or -1 (no CPU clock known, connect failure, or no speed: "Could not
 * determine a suitable SWO speed!"). */
int SWOVIEW_QuerySWOSpeeds(void);
/* Determines the CPU clock (measured when not given) and the SWO speed (the
 * "-swofreq" speed, else with the query flag the probe's first compatible
 * one). 0, SWOVIEW_ERR_NO_SPEED, SWOVIEW_ERR_UNKNOWN, SWOVIEW_ERR_MEASURE. */
int SWOVIEW_ResolveSpeeds(int QueryFlag);

/* Connects (files and nickname when given) and enables the target's SWO
 * output at the CPU clock and chosen speed (the first compatible one when
 * none is chosen). 1 when SWO runs on the open connection, 0 on failure
 * (the connection is then closed). */
int SWOVIEW_StartSWO(void);
/* When SWO runs: clears the running flag and disables the shown ports. */
void SWOVIEW_StopSWO(void);

/* Creates (or truncates) the output file for writing, others may read it;
 * an empty path opens nothing. 0, or -1 after a report (no file then). A
 * file already open is closed first. */
int SWOVIEW_OpenOutputFile(const char* sPath);
/* Writes the bytes unchanged while a file is open; the bytes written, or -1. */
int SWOVIEW_WriteOutputFile(const void* pData, uint32_t NumBytes);
/* Closes the file; nothing more is written in this run. */
void SWOVIEW_CloseOutputFile(void);

/* GUI edition's settings: SWOVIEW_SETTINGS_FILE in the application-data
 * folder, section GENERAL (Device, CPUFreq, ITMPort, ITMMask, StayOnTop).
 * OpenSettingsFile: 0, or -1 when the folder cannot be found. Load reads
 * what is there (a key that cannot be read leaves its value); Save writes
 * the state, 0 or -1. Store errors go to the report function. */
int  SWOVIEW_OpenSettingsFile(void);
void SWOVIEW_LoadSettings(void);
int  SWOVIEW_SaveSettings(void);

/* Polling the shown stimulus ports (the GUI edition's poll job, Qt-free).
 * One pass reads every port whose bit is set in the port mask, records the
 * bytes in the output file and counts them, and hands them to the text
 * sink, or while paused keeps them in the pause buffer (at most
 * SWOVIEW_PAUSE_MAX bytes: beyond that the oldest SWOVIEW_READ_SIZE part is
 * dropped and the view is cleared before the buffer is shown). The held
 * data reaches the sink, in arrival order and before newer data, at the
 * first pass after the pause ends, whether or not new data came. */
#define SWOVIEW_READ_SIZE     0x100000u   /* bytes of one port read */
#define SWOVIEW_PAUSE_MAX     0x6400000u  /* the pause buffer's limit (100 MB) */
#define SWOVIEW_PAUSE_INITIAL 0x500000u   /* and its first size (5 MB) */
#define SWOVIEW_MAX_INFO      128         /* an information text, the NUL included */

/* Receives data for the view: NumBytes bytes, followed by a zero byte. */
typedef void SWOVIEW_TEXT_FUNC(void* pContext, const char* sText, uint32_t NumBytes);
/* Empties the view. */
typedef void SWOVIEW_CLEAR_FUNC(void* pContext);

typedef struct SWOVIEW_POLL {
  uint8_t*            pReadBuf;        /* ReadSize bytes and a terminating zero */
  uint32_t            ReadSize;
  uint32_t            PauseMax;        /* the pause buffer's limit */
  DYNBUFFER           PauseBuf;        /* data held back while paused */
  int                 PauseOverflow;   /* data was dropped from the pause buffer */
  SWOVIEW_TEXT_FUNC*  pfAddText;
  SWOVIEW_CLEAR_FUNC* pfClear;
  void*               pContext;
} SWOVIEW_POLL;

/* Allocates the read buffer (ReadSize 0 = SWOVIEW_READ_SIZE) and the pause
 * buffer (PauseMax 0 = SWOVIEW_PAUSE_MAX; it must exceed ReadSize); 0, or
 * -1 (nothing allocated). */
int  SWOVIEW_InitPoll(SWOVIEW_POLL* pPoll, uint32_t ReadSize, uint32_t PauseMax, SWOVIEW_TEXT_FUNC* pfAddText,
                      SWOVIEW_CLEAR_FUNC* pfClear, void* pContext);
void SWOVIEW_FreePoll(SWOVIEW_POLL* pPoll);
/* One pass over the shown ports (nothing while SWO is not running): the
 * bytes the pass read. */
uint32_t SWOVIEW_PollPass(SWOVIEW_POLL* pPoll);
/* "Received %d Bytes" below 1024, else "Received %d KB" (total / 1024). */
void SWOVIEW_FormatReceived(char* sBuf, uint32_t BufSize, uint64_t Total);

/* The GUI edition's rules without widgets. */
#define SWOVIEW_DIALOG_MAX_KHZ 25000  /* the dialog preselects no faster speed */
#define SWOVIEW_MAX_ERROR_LINE 4096   /* an error line of the view, the NUL included */
/* "ERROR: " + the text + a line end when missing, every LF not preceded by
 * a CR becoming CR LF, cut to BufSize - 1 characters; its length. */
uint32_t SWOVIEW_FormatErrorLine(char* sBuf, uint32_t BufSize, const char* sText);
/* The first compatible speed of the last query not above MaxKHz; 0: none. */
uint32_t SWOVIEW_PickSpeedKHz(uint32_t MaxKHz);
/* A clock typed in kHz: decimal digits (blanks around them allowed), else 0. */
uint32_t SWOVIEW_ParseDecimalKHz(const char* sText);
/* Before the configuration runs again: stops SWO, clears the auto-start
 * flag, the received total and the compatible speeds (the "-swofreq"
 * entry stays). The output file stays open and records the next run too. */
void SWOVIEW_PrepareReconfigure(void);

#endif
