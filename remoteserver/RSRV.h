/*
 * RSRV: the core of the remote server, shared by its console and GUI
 * editions: the settings record and the command-line options that fill it,
 * the program titles, the time-stamped user lines with the server log, and
 * a few helpers of the server threads.
 *
 *   RSRV_SetDefaults(&RSRV_Settings);
 *   if (RSRV_ParseArgs(argc, argv) != 0) { return -1; }
 *   RSRV_LogOpen(RSRV_LOG_FILE_NAME);
 *   RSRV_Print("Listening on port %d", RSRV_Settings.LANPort);
 *
 * What differs between the editions is one record of three functions
 * (RSRV_EDITION: where a user line goes, what a warning shows, what a status
 * change refreshes); the console edition's is installed by default, the GUI
 * edition installs its own at start-up. The server log is netbase's log
 * file with records of its own; only
 * the server's own messages (kind RSRV_LOG_SERVER) ever reach it. The
 * tunnel password lives in the settings record only: nothing here prints
 * or logs it.
 *
 * Programs of this module link the reduced build of the full formatter
 * (zelvo_use_reduced_printf), and format with it.
 */
#ifndef RSRV_H
#define RSRV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define RSRV_PRINTF_ATTR(f, a) __attribute__((format(printf, f, a)))
#else
#define RSRV_PRINTF_ATTR(f, a)
#endif

/*********************************************************************
 * Settings
 */
#define RSRV_CONN_USB 1  /* connection types */
#define RSRV_CONN_IP  2

#define RSRV_TUNNEL_LAN     0  /* tunnel modes: listen on the LAN */
#define RSRV_TUNNEL_DEFAULT 1  /* register with the default tunnel server */
#define RSRV_TUNNEL_NAMED   2  /* register with the server of acTunnelServer */

#define RSRV_DEFAULT_PORT 19020  /* LAN listening port and tunnel-server port */

/* The default tunnel server's host name, a build setting; its default lies
 * in a reserved domain, so that a build nobody configured never tells an
 * outside host about a probe. */
#ifndef RSRV_DEFAULT_TUNNEL_SERVER
#define RSRV_DEFAULT_TUNNEL_SERVER "tunnel.kovren.invalid"
#endif

/* The process-wide settings: written by the option handlers (and the GUI
 * edition's registry loader and dialog) before the server starts, read by
 * the server thread, which only overwrites SerialNumber. */
typedef struct RSRV_SETTINGS {
  uint8_t  LogEnabled;                /* "-Log": the probe library writes its own log */
  char     acProbeLogPath[260];       /* that log file (at most 259 characters) */
  char     acIPHost[128];             /* probe host of connection type IP; "localhost" */
  char     acUSBNickname[32];         /* nickname of the USB probe (at most 31 characters) */
  int32_t  ConnectionType;            /* RSRV_CONN_USB (default) or RSRV_CONN_IP */
  int32_t  USBIndex;                  /* kept for the GUI edition, not used otherwise */
  int32_t  SelectBySN;                /* 1: USB probe by serial number, else by nickname */
  uint32_t SerialNumber;              /* wanted serial number; then the opened probe's */
  int32_t  TunnelMode;                /* RSRV_TUNNEL_* */
  int32_t  TunnelPort;                /* port of the named tunnel server; 19020 */
  char     acTunnelServer[256];       /* named tunnel server; RSRV_DEFAULT_TUNNEL_SERVER */
  char     acTunnelName[256];         /* name to register with (at most RSRV_MAX_TUNNEL_NAME characters) */
  char     acTunnelPassword[256];     /* password of the tunnelled connection */
  char     acDefaultTunnelServer[256];/* GUI: server chosen from its list (console: empty) */
  int32_t  IdentifyByName;            /* 1: register with acTunnelName, 0: with the serial number */
  int32_t  UsePassword;               /* password protection */
  int32_t  UseEncryption;             /* encryption of the tunnelled stream */
  int32_t  LANPort;                   /* LAN listening port; 19020 */
} RSRV_SETTINGS;

/* The longest tunnel name a registration record has room for. */
#define RSRV_MAX_TUNNEL_NAME 224

extern RSRV_SETTINGS RSRV_Settings;

/* Clears the record and sets the defaults. */
void RSRV_SetDefaults(RSRV_SETTINGS* pSettings);

/*********************************************************************
 * Command-line options
 *
 * A handler is called with the cursor just behind its option's name; it
 * reads its value (if any) into RSRV_Settings, leaves the cursor behind it
 * and returns 0, or one of the RSRV_OPT_ERR_* causes below.
 */
typedef int RSRV_OPTION_FUNC(const char** ppCursor);

typedef struct RSRV_OPTION {
  RSRV_OPTION_FUNC* pfHandler;  /* reads the option */
  const char*       sName;      /* matched without regard to case */
  const char*       sHelp;      /* listed by "?"; null: not listed */
} RSRV_OPTION;

#define RSRV_NUM_OPTIONS 17
extern const RSRV_OPTION RSRV_aOption[RSRV_NUM_OPTIONS];

#define RSRV_OPT_ERR_MISSING_VALUE      (-1)   /* empty value */
#define RSRV_OPT_ERR_BAD_NUMBER         (-2)   /* no number where one belongs */
#define RSRV_OPT_ERR_PORT_RANGE         (-3)   /* port outside 1..65535 */
#define RSRV_OPT_ERR_SERIAL_RANGE       (-4)   /* serial number beyond 32 bits */
#define RSRV_OPT_ERR_SERIAL_CHAR        (-5)   /* "-select USB=" with a character other than a digit */
#define RSRV_OPT_ERR_BAD_SELECT         (-6)   /* "-select" with neither USB nor IP */
#define RSRV_OPT_ERR_QUOTE              (-7)   /* a double quote that is never closed */
#define RSRV_OPT_ERR_COLON              (-8)   /* unquoted ":" in a name or password */
#define RSRV_OPT_ERR_LOG_PATH_LONG      (-9)   /* over 259 characters */
#define RSRV_OPT_ERR_IP_HOST_LONG       (-10)  /* over 127 characters */
#define RSRV_OPT_ERR_NICKNAME_LONG      (-11)  /* over 31 characters */
#define RSRV_OPT_ERR_TUNNEL_SERVER_LONG (-12)  /* over 255 characters */
#define RSRV_OPT_ERR_TUNNEL_NAME_LONG   (-13)  /* over 224 characters (the registration's room) */
#define RSRV_OPT_ERR_PASSWORD_LONG      (-14)  /* over 255 characters */
#define RSRV_OPT_ERR_CMDLINE_LONG       (-15)  /* joined command line over 1023 characters */
#define RSRV_OPT_ERR_ARG_QUOTE          (-16)  /* an argument holds a double quote */
#define RSRV_OPT_ERR_SERIAL_LONG        (-17)  /* "-select USB=" with more than 127 digits */
#define RSRV_OPT_ERR_SERIAL_EMPTY       (-18)  /* "-select USB=" without a digit */

#define RSRV_MAX_CMDLINE 1023  /* characters of the joined command line */

/* The message of a cause: a format with one "%s" for the option's name (as
 * typed in the table), one line without line feed; never holds a value. */
const char* RSRV_GetOptionErrorText(int Error);

/* Parses a command line: options matched in table order (first match, the
 * name followed by a blank or the end), unknown tokens skipped silently.
 * Encryption is switched off afterwards unless a tunnel and a password are
 * set. 0, or 1 after printing the line of the failing option's cause. */
int  RSRV_ParseCommandLine(const char* sText);

/* What an edition does with the parser's events; a null function (or a null
 * record) keeps the console's behaviour for that event. */
typedef struct RSRV_PARSE_HOOKS {
  /* A token that is no option, skipped (cut to 1023 characters). */
  void (*pfOnUnknown)(const char* sToken);
  /* A handler failed with the cause; sOption is the option as the table
   * names it. The parse ends with 1 afterwards. */
  void (*pfOnError)(int Error, const char* sOption);
  /* "?": the option list instead of showing it as text. */
  void (*pfOnHelp)(void);
  /* Encryption was asked for without a tunnel or a password and has been
   * switched off (the console says nothing). */
  void (*pfOnEncryptionOff)(void);
} RSRV_PARSE_HOOKS;
/* RSRV_ParseCommandLine with the edition's hooks. */
int  RSRV_ParseCommandLineEx(const char* sText, const RSRV_PARSE_HOOKS* pHooks);
/* Joins the arguments after the program name, each behind one blank, into
 * sLine (RSRV_MAX_CMDLINE + 1 bytes), with the quoting rules of
 * RSRV_ParseArgs: 0, or RSRV_OPT_ERR_ARG_QUOTE / RSRV_OPT_ERR_CMDLINE_LONG
 * (sLine then holds an empty text). The caller wipes the line. */
int  RSRV_JoinArgs(int argc, char** argv, char* sLine);
/* The program entry's part: joins the arguments after the program name,
 * each behind one blank, and parses them (nothing without arguments). The
 * shell has taken the user's quotes away, so an argument holding a blank,
 * tab, CR or LF is put in double quotes again (behind "-select" only the
 * value of NAME=VALUE); an argument holding a double quote cannot be put on
 * the line and is refused. 0, or 1 after printing the cause and "Error while
 * parsing command line arguments." (also for a joined line over
 * RSRV_MAX_CMDLINE characters). The joined line is wiped afterwards. */
int  RSRV_ParseArgs(int argc, char** argv);
/* "Command line options: \n" and "%s  - %s\n" per listed option, cut to the
 * buffer and terminated (nothing for a null buffer or size 0). */
void RSRV_PrintOptions(char* sBuffer, uint32_t BufferSize);
/* Overwrites with zero bytes the arguments that hold the tunnel password
 * (the value behind each "-TunnelPW", and any argument equal to the
 * password parsed), so that the process's command line no longer shows it. */
void RSRV_WipePasswordArgs(int argc, char** argv);

/*********************************************************************
 * Titles, built once on first use (thread-safe)
 */
void        RSRV_InitTitles(void);
const char* APP_GetAppTitle(void);        /* "Kovren Zelvo Remote Server V9.64" */
const char* RSRV_GetShortTitle(void);     /* "Zelvo Remote Server V9.64" */
const char* RSRV_GetProductName(void);    /* "Zelvo Remote Server" */

/*********************************************************************
 * User lines and the server log
 */
#define RSRV_LOG_IP_IN    0  /* record kinds; only RSRV_LOG_SERVER is written */
#define RSRV_LOG_IP_OUT   1
#define RSRV_LOG_USB_IN   2
#define RSRV_LOG_USB_OUT  3
#define RSRV_LOG_ZELVO    4  /* the probe library's own log lines */
#define RSRV_LOG_SERVER   5

#define RSRV_LOG_FILE_NAME "ZelvoRemoteServer.log"
#define RSRV_LINE_SIZE     512  /* a user line keeps at most 511 characters */

/* "YYYY-MM-DD hh:mm:ss - " in UTC and the message, cut to one line ending in
 * a line feed; the line without its time stamp goes to the log. Each line
 * reaches the console in one piece. */
void RSRV_Print(const char* sFormat, ...) RSRV_PRINTF_ATTR(1, 2);
/* The same with "ERROR: " behind the time stamp. */
void RSRV_PrintError(const char* sFormat, ...) RSRV_PRINTF_ATTR(1, 2);
void RSRV_PrintText(const char* sText);  /* RSRV_Print("%s", sText) */

/* Formats (at most 2047 characters) and logs a record of the kind. */
void RSRV_LogPrintf(int Kind, const char* sFormat, ...) RSRV_PRINTF_ATTR(2, 3);
/* One record "%.8u - <kind> (0x%.4X bytes): " + bytes + CR LF, under the log
 * lock, when the kind is RSRV_LOG_SERVER, the log is open and NumBytes is
 * not 0; a record that would take the file past its size limit is dropped. */
void RSRV_LogWrite(int Kind, const void* pData, uint32_t NumBytes);
void RSRV_LogWriteText(int Kind, const char* sText);
/* Under the log lock: with a path, the log file created anew with its two
 * header lines (title; "Logging started @" and the UTC time); null closes
 * it. Then, always, the probe library's log callback is installed (its
 * lines become RSRV_LOG_ZELVO records, which are dropped). A file that
 * cannot be created leaves logging off without a message. */
void RSRV_LogOpen(const char* sPath);

/* The edition functions; each may be called from any thread. */
typedef struct RSRV_EDITION {
  /* Shows NumBytes (> 0) of text for the user in one piece: console:
   * standard output; GUI: the log view. */
  void (*pfShowText)(const char* pText, uint32_t NumBytes);
  /* Shows a warning: console: nothing; GUI: a message box. 0. */
  int  (*pfShowWarning)(const char* sText);
  /* The server status changed: console: nothing; GUI: the window refreshes. */
  void (*pfStatusChanged)(void);
} RSRV_EDITION;

/* Installs an edition (null: the console edition; the record must live as
 * long as the program); returns the one it replaces. */
const RSRV_EDITION* RSRV_SetEdition(const RSRV_EDITION* pEdition);

/* Shows a warning through the edition: nothing in the console edition, a
 * message box in the GUI edition; 0. A test hook set with
 * RSRV_TEST_SetWarningHook sees every text first. */
int  RSRV_ShowWarning(const char* sText);
typedef void RSRV_WARNING_HOOK(const char* sText);
void RSRV_TEST_SetWarningHook(RSRV_WARNING_HOOK* pfHook);  /* null: none */

/*********************************************************************
 * The server: one thread "RemoteServerParent" that opens the probe and
 * serves clients in cycles, until it is stopped.
 */
#define RSRV_STATUS_CONNECTING 0  /* connecting to the probe */
#define RSRV_STATUS_PROBE_OPEN 1  /* LAN: waiting for clients; tunnel: connecting to the tunnel server */
#define RSRV_STATUS_REGISTERED 2  /* registered at the tunnel server */
#define RSRV_STATUS_CLIENT     3  /* a client is connected */
typedef uint32_t RSRV_STATUS;

#define RSRV_MAX_CLIENTS 4  /* LAN sessions served at the same time */

#define RSRV_ERR_THREAD (-2)  /* RSRV_Start: the server thread cannot be started */

/* Opens the server log (RSRV_LOG_FILE_NAME in the current folder) and
 * starts the server thread: 0, or RSRV_ERR_THREAD after a message. */
int  RSRV_Start(void);
/* Asks the server to stop and returns when its thread has ended: every
 * client session has ended, its locks released, and the probe is closed.
 * Nothing when the server was not started. */
void RSRV_Stop(void);
/* 1 once the server thread has ended (its own way or after RSRV_Stop), else 0. */
int  RSRV_HasEnded(void);
/* 1 once a stop was asked for; the server's threads poll it. */
int  RSRV_IsStopping(void);

/* Stores the status (any thread) and tells the edition; RSRV_GetStatus reads it. */
void        RSRV_SetStatus(RSRV_STATUS Status);
RSRV_STATUS RSRV_GetStatus(void);
/* The settings' serial number, read atomically: the server thread stores
 * the opened probe's there while other threads show it. */
uint32_t    RSRV_GetSerialNumber(void);
/* LAN clients connected now. */
uint32_t    RSRV_GetNumClients(void);
/* The probe's information word of the current cycle (entry 33's first
 * word; 1 when the library cannot tell), the protocol kind of the
 * firmware-command parser. */
uint32_t    RSRV_GetProbeInfo(void);
/* This PC's LAN address as the last cycle found it: the first adapter in
 * 192.168.0.0/16 as "%d.%d.%d.%d", else "<RemoteServerIPAddr>". */
void        RSRV_GetLANAddress(char* sBuffer, uint32_t BufferSize);

/* The LAN listener of one cycle (the probe is open): serves clients until
 * the last one has left or the server stops. The number of clients served,
 * or -1 when the listener could not be set up (after its message). */
int  RSRV_ServeLAN(void);
/* The tunnel phase of one cycle (RSRV_Tunnel.h): 1 when a client was
 * served, -1 when the cycle ended before that (after its message, if any). */
int  RSRV_RunTunnel(void);
/* The tunnel server's protocol version of the current cycle (0 until a TLV
 * registration has read it). */
uint32_t RSRV_GetTunnelVersion(void);

/* The pause before the next cycle after one that served no client: 1 s,
 * doubling for each further such cycle up to 30 s; a cycle that served a
 * client starts the next at once and the count anew. Prints the retry text
 * with the pause and waits, leaving at once when the server stops. */
#define RSRV_PAUSE_FIRST_S 1u
#define RSRV_PAUSE_MAX_S   30u
typedef struct RSRV_PAUSE {
  uint32_t NextS;  /* the next pause; 0 before the first */
} RSRV_PAUSE;
void RSRV_PauseAfterCycle(RSRV_PAUSE* pPause, int NumServed);
/* Waits Ms in steps of 10 ms; 1 when the server stops meanwhile, else 0. */
int  RSRV_SleepUnlessStopping(uint32_t Ms);  /* by the clock, looking at the stop every 10 ms */

/*********************************************************************
 * Build time, shared by the banner and the greeting
 */
/* "Mmm dd yyyy" (the day blank-padded) and "hh:mm:ss" of this build. */
const char* RSRV_GetBuildDate(void);
const char* RSRV_GetBuildTime(void);

/*********************************************************************
 * The console program
 */
/* The whole program: banner, interrupt handler (SIGINT and SIGTERM),
 * defaults, command line, server start, key loop ("q" ends, "?" lists the
 * options), stop. 0, or -1 when the command line cannot be parsed. */
int  RSRV_ConsoleMain(int argc, char** argv);

/*********************************************************************
 * Helpers
 */
/* Polls *pFlag every 2 ms, at most TimeoutMs / 2 times, until it is not 0:
 * 0 when it was set, RSRV_ERR_TIMEOUT when the time ran out (or for a null
 * flag). The flag is read atomically; its writer stores it with
 * __atomic_store_n (or from the same thread). */
#define RSRV_ERR_TIMEOUT (-1)
int RSRV_WaitFlag(const int32_t* pFlag, uint32_t TimeoutMs);

#ifdef __cplusplus
}
#endif

#endif
