/*
 * GDBSRV: the GDB server program around the packet layer: its settings
 * record, filled with defaults and from the command line; its status
 * record, which the server's threads keep up to date and a GUI edition
 * reads; start-up, the shutdown sequence and the exit codes; the banner,
 * the settings print and the probe list of "-listprobes".
 *
 *   GDBSRV_SetDefaults(GDBSRV_GetSettings());
 *   if (GDBSRV_ParseCommandLine(argc, argv) == 0) { GDBSRV_Start(); ...; GDBSRV_Shutdown(); }
 *
 * Everything here is process-wide. The settings record is written by the
 * option parser before any thread exists (and later by monitor commands);
 * the fields of the status record and the flags that several threads poll
 * are atomics. Messages go through the console and log output (OUT).
 */
#ifndef GDBSRV_H
#define GDBSRV_H

#include <stdint.h>

#ifdef __cplusplus
#include <atomic>
#endif

/*********************************************************************
 * Exit codes (the process status is their low byte: -2 = 254 ...)
 */
#define GDBSRV_EXIT_OK              0
#define GDBSRV_EXIT_UNKNOWN        (-1)  /* an event or a thread could not be created */
#define GDBSRV_EXIT_LISTEN_FAILED  (-2)  /* "Failed to open listener port %d" */
#define GDBSRV_EXIT_TARGET_FAILED  (-3)  /* no target voltage, device setup or target connect failed */
#define GDBSRV_EXIT_REMOTE_FAILED  (-4)  /* a listener failed while waiting, client list broken */
#define GDBSRV_EXIT_CMDLINE        (-5)  /* command-line error */
#define GDBSRV_EXIT_STRICT         (-6)  /* "-strict" and the library refused the device */
#define GDBSRV_EXIT_PROBE_FAILED   (-7)  /* opening the probe failed */

/* GDBSRV_ParseCommandLine results. */
#define GDBSRV_CMDLINE_START      0   /* start the server */
#define GDBSRV_CMDLINE_DONE       1   /* "-listprobes" did its work: end with 0 */
#define GDBSRV_CMDLINE_ERROR    (-1)  /* error printed: end with GDBSRV_EXIT_CMDLINE */

/* GDBSRV_ListProbes result besides the count. */
#define GDBSRV_LISTPROBES_NO_MEMORY (-1)  /* the larger list could not be allocated */
#define GDBSRV_LISTPROBES_BAD_WORD  (-2)  /* not "USB", "IP" or "USB,IP" */

/* Server state (GDBSRV_STATUS.ServerState). */
#define GDBSRV_STATE_IDLE       0  /* no target connection */
#define GDBSRV_STATE_WAITING    1  /* waiting for a GDB connection */
#define GDBSRV_STATE_CONNECTED  2  /* a client is connected */

#define GDBSRV_MAX_CLIENTS     5
#define GDBSRV_MAX_FLASH_BANKS 16

/*********************************************************************
 * Records
 */
/* The settings record, one global (GDBSRV_GetSettings). Fields of the GUI
 * edition that the console edition only stores are marked "GUI". */
typedef struct GDBSRV_SETTINGS {
  int32_t  StayOnTop;                /* "-stayontop"; no effect in the console edition */
  uint32_t LocalhostOnly;            /* 1: listeners bind 127.0.0.1 / ::1; 0: any address */
  int32_t  VerifyDownload;           /* read back and compare after each download */
  int32_t  InitRegs;                 /* initialise CPU registers after connecting */
  int32_t  HaltOnConnect;            /* 1: halt on connect, stay halted when the last client leaves */
  int32_t  AllowEarlyReply;          /* GUI */
  uint32_t GDBPort;                  /* 2331 */
  uint32_t SWOPort;                  /* 2332 */
  int32_t  TerminalPort;             /* 2333 */
  uint32_t SpeedKHz;                 /* 0 automatic, 0xFFFF adaptive */
  int32_t  Endian;                   /* 0 little, 1 big: byte order of everything GDB sees */
  int32_t  ResetType;                /* GUI */
  int32_t  ResetDelay;               /* GUI */
  int32_t  aFlashLoaderIndex[GDBSRV_MAX_FLASH_BANKS];  /* GUI */
  char     acProbeScriptFile[260];   /* "ScriptFile = %s", empty = none */
  int32_t  PrintToConsole;           /* 0 after "-silent": messages go to the log only */
  int32_t  LogToFile;                /* "-logtofile": log into the default file */
  int32_t  HostInterface;            /* 1 USB, 2 IP */
  int32_t  SelectMode;               /* 0 first probe, 1 by serial number, 2 by nickname */
  uint32_t SerialNumber;             /* USB serial number of mode 1 */
  char     acNickname[32];           /* USB nickname of mode 2 */
  int32_t  TargetInterface;          /* 0 JTAG, 1 SWD, 3 FINE, 4 ICSP, 7 cJTAG */
  int32_t  UseMaxSpeed;              /* GUI */
  int32_t  UseAdaptive;              /* GUI */
  int32_t  MultipleTargets;          /* GUI */
  int32_t  SpeedAuto;                /* "-speed auto" */
  int32_t  SpeedAdaptive;            /* "-speed adaptive" */
  int32_t  JTAGDRPre;                /* devices before the target; -1 with IRPre -1 = not configured */
  int32_t  JTAGIRPre;                /* IR bits before the target */
  char     acDeviceName[128];        /* "-device" text up to a "?"; "Unspecified" */
  char     acIPHost[128];            /* host of a probe selected over IP; "localhost" */
  char     acDefaultLogPath[260];    /* the file of "-logtofile" */
  char     acDeviceParams[512];      /* "?" and the text after it from "-device", empty = none */
  int32_t  SingleRun;                /* end when the last client leaves or the target connection fails */
  int32_t  NoReset;                  /* "-noreset"; no effect */
  uint32_t SemiARMSWI;               /* semihosting trap value, ARM SWI (0x123456) */
  uint32_t SemiThumbSWI;             /* Thumb SWI (0xAB) */
  uint32_t SemiAArch64HLT;           /* AArch64 HLT (0xF000) */
  int32_t  SemiTermIOClientMode;     /* semihosting terminal-I/O client: 1 terminal port, 2 GDB */
  int32_t  SemiUnusedSWI;            /* GUI */
  int32_t  SemiSuppressWarnings;     /* GUI */
  int32_t  NumFlashBanks;            /* GUI */
  int32_t  CPUFamily;                /* "-CPU": 0 Auto, 1 ARM7_9, 2 Cortex-A_R, 3 Cortex-M, 4 RX600 */
  char     acSettingsFile[260];      /* "ProjectFile = " path, empty = none */
  char     acRTOSPlugin[260];        /* RTOS plug-in path, empty = none */
  char     acDevicesXMLPath[260];    /* "ZelvoDevicesXMLPath = %s", empty = none */
  char     acLogFile[260];           /* file of "-log" */
  int8_t   RTOSState;                /* 0 not loaded yet, 1 loaded, -1 failed */
  int32_t  NoTimeout;                /* wait for target voltage forever */
  uint32_t TimeoutMs;                /* how long to wait for target voltage */
  uint32_t ExcDbgSteps;              /* "-excdbg": steps after an exception halt */
  int32_t  PowerTargetMs;            /* nonzero: "SupplyPower = 1", then wait this long */
  int32_t  Strict;                   /* "-strict" */
  int32_t  NoGUI;                    /* "-nogui": no dialogs of the probe library */
  int32_t  ReportUserAction;         /* "-reportuseraction" */
  uint8_t  LogGiven;                 /* "-log" was given */
  int32_t  DeviceGiven;              /* "-device" was given */
  int32_t  ShowVersionOnly;          /* "-version": end after the banner */
} GDBSRV_SETTINGS;

/* One of the five client slots, for display. */
typedef struct GDBSRV_CLIENT_SLOT {
  uint8_t abAddr[16];  /* peer address; IPv4 in the first 4 bytes (network order) */
  uint8_t IsIPv6;
  uint8_t Used;
} GDBSRV_CLIENT_SLOT;

#ifdef __cplusplus
/* The status record, one global (GDBSRV_GetStatus): the core's
 * process-wide state. The client slots and NumClients are written under
 * the client-list lock (GDB_LockClientList); the other fields are atomics
 * that any thread reads. */
typedef struct GDBSRV_STATUS {
  std::atomic<int32_t>  ExitCode{0};       /* GDBSRV_EXIT_* */
  std::atomic<int32_t>  ServerState{0};    /* GDBSRV_STATE_* */
  GDBSRV_CLIENT_SLOT    aClient[GDBSRV_MAX_CLIENTS];
  std::atomic<uint32_t> NumClients{0};     /* used slots */
  std::atomic<int32_t>  TargetState{0};    /* 2 connected, 0 not */
  std::atomic<uint32_t> ActualSpeed{0};    /* kHz in effect */
  std::atomic<uint32_t> CPUState{0};       /* run state: 3 halted, 5 running, 6 executing */
  std::atomic<uint64_t> BytesDownloaded{0};/* bytes written by GDB's memory writes */
  std::atomic<uint32_t> VTarget{0};        /* target voltage in mV */
} GDBSRV_STATUS;

/* Set first thing in GDBSRV_Shutdown, never cleared: every loop of every
 * server thread ends when it is set. */
extern std::atomic<int> GDBSRV_ExitFlag;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Settings and state
 */
GDBSRV_SETTINGS* GDBSRV_GetSettings(void);
#ifdef __cplusplus
GDBSRV_STATUS* GDBSRV_GetStatus(void);
#endif
/* Clears the record and sets the defaults. */
void GDBSRV_SetDefaults(GDBSRV_SETTINGS* pSettings);
/* The interface speed to connect with: 0 automatic, 0xFFFF adaptive, else
 * kHz (the GUI edition's UseMaxSpeed and UseAdaptive win over SpeedKHz). */
uint32_t GDBSRV_GetInitialSpeed(const GDBSRV_SETTINGS* pSettings);
/* The connection settings of the target layer (TGT_SETTINGS) from the
 * server's record. */
void GDBSRV_ApplyTargetSettings(void);
/* Refreshes the status fields that mirror the target layer (run state,
 * speed in effect). */
void GDBSRV_UpdateStatus(void);

/* The fields monitor commands change while the server runs (device,
 * endian, target interface): once the threads run, they are written and
 * read only through these calls, under one lock. */
typedef struct GDBSRV_TARGET_FIELDS {
  char    acDeviceName[128];
  int32_t Endian;
  int32_t TargetInterface;
} GDBSRV_TARGET_FIELDS;
void GDBSRV_GetTargetFields(GDBSRV_TARGET_FIELDS* pFields);
void GDBSRV_StoreDeviceName(const char* sName);  /* cut to 127 characters */
void GDBSRV_StoreEndian(int32_t Endian);
void GDBSRV_StoreTargetInterface(int32_t Interface);

/* PrintToConsole of the settings (the console's output switch, the GUI
 * edition's log window), read by every thread that prints. */
int  GDBSRV_IsConsoleOn(void);
void GDBSRV_SetConsoleOn(int OnOff);
/* VerifyDownload of the settings and of the target layer (any thread). */
void GDBSRV_SetVerifyDownload(int OnOff);
int  GDBSRV_IsVerifyDownloadOn(void);

void GDBSRV_SetExitCode(int Code);
int  GDBSRV_GetExitCode(void);
/* Asks main to shut the server down (any thread; async-signal-safe). Server
 * threads call GDBSRV_RequestExit, which also tells a GUI edition. */
void GDBSRV_RequestShutdown(void);
int  GDBSRV_IsShutdownRequested(void);
/* Waits up to Ms for a shutdown request: GDBSRV_IsShutdownRequested(). */
int  GDBSRV_WaitShutdownRequest(uint32_t Ms);
int  GDBSRV_IsExiting(void);  /* GDBSRV_ExitFlag */
/* Sets the exit flag and ends every GDBSRV_WaitExiting at once. */
void GDBSRV_SetExiting(void);
/* Waits up to Ms for the exit flag: 1 when it is set, 0 after the time. */
int  GDBSRV_WaitExiting(uint32_t Ms);

/* Empties the target arguments ("--args", kept by OUT_SetArgs). */
void GDBSRV_ClearTargetArgs(void);
/* The "-x"/"-xc" script of the command line. */
const char* GDBSRV_GetInitScript(int* pEveryConnection);  /* "" when none */
uint32_t GDBSRV_GetQuorlTelnetPort(void);                 /* 0 = not set */

/*********************************************************************
 * The edition's user interface
 *
 * The server core talks to the user only through this table. The console
 * edition installs none: each null entry (and a null table) keeps the
 * console behaviour. A GUI edition installs its table once, before the
 * server threads start (GDBSRV_SetUI keeps the pointer; the table must
 * outlive the threads), and removes it after the shutdown. The functions
 * are called from any server thread.
 */
/* Icons of GDBSRV_UI.pfAsk: the values of the suite's message box. */
#define GDBSRV_ICON_CRITICAL 0x100u
#define GDBSRV_ICON_WARNING  0x300u

typedef struct GDBSRV_UI {
  /* Asks the user: text, caption word ("Error", "Warning"), one or two
   * button texts (sBtn1 may be null), the default result, the icon
   * (GDBSRV_ICON_*) and the value when the box is closed without a
   * button. Blocks the calling thread until answered; the button index
   * (0, 1) or CancelValue. */
  int  (*pfAsk)(const char* sText, const char* sCaption, const char* sBtn0, const char* sBtn1, int DefaultResult,
                uint32_t Icon, int CancelValue);
  /* The status changed: show it again (never blocks for long). */
  void (*pfRequestUpdate)(void);
  /* The server ends: set the exit flag and end the program (the console
   * edition's main waits for the shutdown request instead). */
  void (*pfRequestExit)(void);
  /* Pause in ms before a fatal error ends the program, so the user can read
   * the log (0 in the console). */
  uint32_t FatalExitPauseMs;
  /* The target's voltage was lost: tell the user (may block until
   * answered); the log lines and the listener reset follow. */
  void (*pfOnTargetLost)(void);
  /* A software interrupt that is not semihosting's halted the core at the
   * SVC vector (SWI number, 1 for Thumb, address of the SWI instruction,
   * the halt address): GDBSRV_SWI_RESUME or GDBSRV_SWI_STAY_HALTED. Runs
   * under the probe lock. */
  int  (*pfOnUnusedSWI)(uint32_t SWI, int Thumb, uint64_t InstrAddr, uint64_t PC);
  /* A semihosting operation was answered as unsupported: tell the user.
   * sOpReg names the register of the operation number ("R0", "a0"), null
   * for the Xtensa call numbers. Runs under the probe lock. */
  void (*pfOnUnsupportedSemihosting)(const char* sOpReg, uint64_t Op);
} GDBSRV_UI;

/* GDBSRV_OnUnusedSWI results. */
#define GDBSRV_SWI_RESUME      1  /* resume the core: the halt is handled */
#define GDBSRV_SWI_STAY_HALTED 0  /* keep it halted: the halt is reported to GDB */

/* Installs the table (null: the console behaviour); the previous one. */
const GDBSRV_UI* GDBSRV_SetUI(const GDBSRV_UI* pUI);
/* The entries, each with its console default when the table lacks it:
 * asking answers CancelValue without asking. */
int  GDBSRV_UIAsk(const char* sText, const char* sCaption, const char* sBtn0, const char* sBtn1, int DefaultResult,
                  uint32_t Icon, int CancelValue);
int  GDBSRV_UIHasAsk(void);  /* 1 when the table can ask */
void GDBSRV_RequestGUIUpdate(void);  /* nothing without an entry */
/* A server thread ends the program: the shutdown request of the console
 * main, then the edition's exit entry. */
void GDBSRV_RequestExit(void);
/* Waits the pause of the edition before a fatal end (ends early when the
 * exit flag is set). */
void GDBSRV_PauseBeforeFatalExit(void);
void GDBSRV_OnTargetLost(void);      /* nothing without an entry */
/* A fatal error the server ends with, after its log line: an "Error" box
 * with one button "O.K." (waits for the answer); nothing without a way to
 * ask. */
void GDBSRV_ShowFatalError(const char* sText);
/* Without an entry: the warning "Software interrupt (SWI) 0x%X occured in
 * ..." once per process, and GDBSRV_SWI_RESUME. */
int  GDBSRV_OnUnusedSWI(uint32_t SWI, int Thumb, uint64_t InstrAddr, uint64_t PC);
/* Without an entry: the warning "Unsupported semihosting functionality
 * (R0 = 0x30)." (with sOpReg) or "(0x30)." (Xtensa, sOpReg null). */
void GDBSRV_OnUnsupportedSemihosting(const char* sOpReg, uint64_t Op);

/*********************************************************************
 * Program
 */
/* The whole program: banner, options, server, exit message; the exit code. */
int  GDBSRV_Main(int argc, char** argv);
/* Title and probe-library version line. */
void GDBSRV_PrintBanner(void);
/* The same with the edition's word after the title (" Command Line
 * Version", " GUI Version"). */
void GDBSRV_PrintBannerOf(const char* sEdition);
/* The probe-library version as "V%d.%.2d%s": major, minor, letter suffix. */
void GDBSRV_FormatDLLVersion(uint32_t Version, char* sBuffer, uint32_t BufferSize);
/* Options into the settings record: GDBSRV_CMDLINE_*. */
int  GDBSRV_ParseCommandLine(int argc, char** argv);
/* Opens the log, prints the settings, starts the server threads; 0, or
 * GDBSRV_EXIT_UNKNOWN when a thread could not be started. */
int  GDBSRV_Start(void);
/* The same with the edition's banner printed after the log was opened (null:
 * none) and its body of "MainBGThread". */
int  GDBSRV_StartWith(void (*pfPrintBanner)(void), uint32_t (*pfVoltageThread)(void*));
void GDBSRV_PrintStartSettings(void);
/* The shutdown sequence (exit flag, listeners, threads, log). */
void GDBSRV_Shutdown(void);
/* The message of an exit code on standard error (no line feed added). */
void GDBSRV_PrintExitMessage(int Code);
const char* GDBSRV_GetExitMessage(int Code, char* sBuffer, uint32_t BufferSize);
/* "-listprobes": the XML list on standard output; the number of probes or
 * GDBSRV_LISTPROBES_*. */
int  GDBSRV_ListProbes(const char* sInterfaces);

/* The console end of the console edition: the text on standard output
 * while PrintToConsole is set, every control byte but TAB, LF and CR (and
 * 0x7F) written as "." (text from clients reaches the console printable;
 * the log keeps it raw). Installed with OUT_SetConsoleWriter. */
void GDBSRV_ConsoleWrite(const char* sText, const char* sColor);

/* The probe library's message callbacks: "ERROR: ", "WARNING: " and plain. */
void GDBSRV_OnDLLError(const char* sText);
void GDBSRV_OnDLLWarning(const char* sText);
void GDBSRV_OnDLLLog(const char* sText);

#ifdef __cplusplus
}
#endif

#endif
