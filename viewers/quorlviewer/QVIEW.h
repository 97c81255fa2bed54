/*
 * QVIEW: the Quorl viewer's core below its window: the settings record and
 * the connection record with their file "ZelvoQuorlViewerSettings.ini",
 * the command line, the version texts and the check of control-block
 * texts. One instance of each record lives for the process; the window,
 * the worker's jobs and the back ends read and write them directly.
 *
 *   QVIEW_LoadSettings(&QVIEW_Settings);                 // defaults, migration, every key
 *   int AutoConnect = QVIEW_ParseCommandLine(&QVIEW_Settings, argc, argv);
 *   ...
 *   QVIEW_SaveSettings(&QVIEW_Settings);                 // when the window closes
 *   QVIEW_ExitSettings();
 *
 * Qt-free.
 */
#ifndef QVIEW_H
#define QVIEW_H

#include <stdint.h>

#include "JTAGCHAIN.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QVIEW_SETTINGS_FILE_NAME "ZelvoQuorlViewerSettings.ini"
#define QVIEW_TEXT_SIZE     128  /* host, device, script file, control-block text, window title */
#define QVIEW_NICKNAME_SIZE 32
#define QVIEW_PATH_SIZE     260  /* log-file paths */
#define QVIEW_NUM_TERMINALS 16
#define QVIEW_DEFAULT_PORT  19021  /* local port 0 stands for it */

/* Control-block modes. */
#define QVIEW_CB_NOT_SET 0
#define QVIEW_CB_AUTO    1
#define QVIEW_CB_ADDRESS 2
#define QVIEW_CB_RANGES  3

/* End-of-line modes of the send job. */
#define QVIEW_EOL_NONE 0
#define QVIEW_EOL_CR   1
#define QVIEW_EOL_LF   2
#define QVIEW_EOL_CRLF 3

/* Echo targets (bits). */
#define QVIEW_ECHO_ALL_TERMINALS 1u
#define QVIEW_ECHO_TERMINAL_0    2u

/* The connection record: how the viewer reaches the target. */
typedef struct QVIEW_CONN_CONFIG {
  int32_t  Attach;          /* "Attach": 0 direct, 1 attach to an existing session */
  uint32_t LocalPort;       /* attach: telnet port; 0 = QVIEW_DEFAULT_PORT (not stored) */
  int32_t  Reconnect;       /* "Reconnect": attach, reconnect without asking */
  uint8_t  ForceGo;         /* "ForceGo": direct, let a halted target run */
  int32_t  HostIF;          /* "HostIF": 1 USB, 2 TCP/IP */
  uint32_t SerialNo;        /* "SerialNo": 0 = none */
  char     acNickname[QVIEW_NICKNAME_SIZE];  /* not stored */
  int32_t  SelectionGiven;  /* "-usb" was given (not stored) */
  char     acHost[QVIEW_TEXT_SIZE];          /* "Host" */
  int32_t  TargetIF;        /* "TargetIF": 0 JTAG, 1 SWD, 3 FINE, 7 cJTAG */
  int32_t  Speed;           /* "Speed", kHz */
  char     acDevice[QVIEW_TEXT_SIZE];        /* "Device" */
  char     acScriptFile[QVIEW_TEXT_SIZE];    /* "Script" */
  int32_t  CBMode;          /* "QuorlCBType": QVIEW_CB_* */
  char     acCBText[QVIEW_TEXT_SIZE];        /* "QuorlAddr": address or ranges as typed */
  char     acWindowTitle[QVIEW_TEXT_SIZE];   /* "-swt" (not stored) */
  JTAGCHAIN_CONFIG Chain;   /* "JTAGMulti", "TAPNum", "IRPre"; the rest is the chain widget's */
} QVIEW_CONN_CONFIG;

/* The program's settings record. */
typedef struct QVIEW_SETTINGS {
  int32_t FrameX, FrameY, FrameW, FrameH;  /* Window: normal geometry at the last close */
  int32_t State;                           /* Window "State" */
  int32_t Screen;                          /* Window "Screen" */
  uint8_t IsQt;                            /* Window "IsQt": this edition wrote the file */
  uint8_t BufferInput;                     /* Input: 1 = send on Enter */
  uint8_t RetrySend;                       /* Input: block if FIFO full */
  int32_t EOLMode;                         /* Input: QVIEW_EOL_* */
  int32_t EchoInput;                       /* Input: QVIEW_ECHO_* bits */
  int32_t BufferSize;                      /* Output "BufferSize" */
  uint8_t OpenOnOutput;                    /* Terminals */
  uint8_t AutoScroll;                      /* Terminals */
  uint8_t aTerminalOpen[QVIEW_NUM_TERMINALS];  /* Terminals "Terminal_%d" */
  int32_t FontSize;                        /* Terminals, points */
  int32_t SelectedTerminal;                /* Terminals "iTerm": 1..16 = terminal + 1, 0 none */
  uint8_t SelectAtStart;                   /* not stored */
  char    acTermLogPath[QVIEW_PATH_SIZE];  /* Logging */
  char    acDataLogPath[QVIEW_PATH_SIZE];  /* Logging */
  QVIEW_CONN_CONFIG* pConn;                /* allocated by QVIEW_SetDefaults */
  uint8_t DarkColours;                     /* not stored: 0 after "-b" */
  void*   pProgress;                       /* not stored: the window's progress dialog */
  void*   pMainWindow;                     /* not stored: the main window */
} QVIEW_SETTINGS;

extern QVIEW_SETTINGS QVIEW_Settings;  /* the process's one record */

/* Version texts: "V9.64", "Zelvo Quorl Viewer", "Zelvo Quorl Viewer V9.64". */
void        QVIEW_InitVersionStrings(void);
const char* QVIEW_GetVersionString(void);
const char* QVIEW_GetProgramName(void);
const char* QVIEW_GetProgramTitle(void);

/* Opens the store on the file once (later calls do nothing while it has a
 * file name); its errors go to QVIEW_OnSettingsError. 0 or -1. */
int  QVIEW_OpenSettingsFile(void);
/* The store's error callback: a "LOG: " line of the window, dropped while
 * no window exists (QVIEW_GUI.h, the settings error hook). */
void QVIEW_OnSettingsError(const char* sText);
/* Clears the record, allocates its zero-filled connection record (once:
 * a record that has one keeps it, cleared) and sets every default. */
void QVIEW_SetDefaults(QVIEW_SETTINGS* pSettings);
/* Opens the file, sets the defaults, rewrites an older edition's unquoted
 * texts in quotes and reads every key. */
void QVIEW_LoadSettings(QVIEW_SETTINGS* pSettings);
/* Writes "IsQt" = 1 and every stored key (each setter saves the file). */
void QVIEW_SaveSettings(const QVIEW_SETTINGS* pSettings);
void QVIEW_ExitSettings(void);
/* The command line (arguments from the second on); 1 when "-a" or
 * "--autoconnect" was given, else 0. */
int  QVIEW_ParseCommandLine(QVIEW_SETTINGS* pSettings, int argc, const char* const* argv);

/* The check of a control-block text: mode 2 one address (hex by default,
 * "0x" allowed, blanks around it), mode 3 up to 10 pairs "start size"
 * separated by "," (start hex, size decimal unless "0x", not negative).
 * 0 when the text is valid (or the mode takes no text), else -1 with the
 * message for the user in sMessage (bounded). */
int  QVIEW_CheckQuorlCBText(int Mode, const char* sText, char* sMessage, uint32_t MessageSize);

#ifdef __cplusplus
}
#endif

#endif
