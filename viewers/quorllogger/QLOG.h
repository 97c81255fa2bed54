/*
 * QLOG: the Quorl logger. It opens its own probe session, waits until the
 * probe library has found the target's Quorl control block, picks one up
 * channel by index or by name and writes what arrives on it to a file until
 * a key is pressed, with the transfer rate twice a second. What the command
 * line does not give is asked for at "> " prompts.
 *
 *   int r = QLOG_Main(argc, argv);   // 0 key ended logging, 1 "-?" or a read fault, -1 error
 *
 * Every line goes through CONSOLE_Printf; keys come from SYS_KEYS_Poll.
 */
#ifndef QLOG_H
#define QLOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QLOG_DEVICE_SIZE   128u
#define QLOG_NICKNAME_SIZE 32u
#define QLOG_HOST_SIZE     128u
#define QLOG_RANGES_SIZE   512u
#define QLOG_CHANNEL_SIZE  32u
#define QLOG_PATH_SIZE     260u
#define QLOG_READ_SIZE     (1024u * 1024u)

/* What the options and the prompts gather (process-wide: QLOG_Options). */
typedef struct QLOG_OPTIONS {
  char     acDevice[QLOG_DEVICE_SIZE];     /* empty: not given */
  int32_t  TargetIF;                       /* -1: not given */
  int32_t  Speed;                          /* kHz, 0: not given */
  uint32_t SerialNo;                       /* 0: none */
  char     acNickname[QLOG_NICKNAME_SIZE];
  int      SelectKind;                     /* 0 serial number, 1 nickname */
  int      IPMode;
  char     acHost[QLOG_HOST_SIZE];
  uint32_t CBAddr;
  int      CBAddrGiven;
  char     acRangesCmd[QLOG_RANGES_SIZE];  /* "SetQuorlSearchRanges %s", empty: none */
  int32_t  ChannelIndex;                   /* default 1; -1: by name */
  char     acChannelName[QLOG_CHANNEL_SIZE];
  char     acScriptFile[QLOG_PATH_SIZE];
  char     acOutFile[QLOG_PATH_SIZE];      /* empty: the default file */
  int      Quit;                           /* end of input or a key */
} QLOG_OPTIONS;

extern QLOG_OPTIONS QLOG_Options;

/* Back to the defaults (nothing given, channel 1). */
void QLOG_ResetOptions(void);

/* The target interface of a name ("JTAG" 0, "SWD" 1, "UART"/"FINE" 3,
 * "ICSP" 4, "SPI" 5, "C2" 6; case ignored), or -1. */
int QLOG_ParseInterface(const char* sName);

/* The whole text as a decimal (or, with Hex, hexadecimal with an optional
 * "0x") 32-bit number: 0 and *pValue, or -1 ("Expected a dec value" /
 * "Expected a hex value" is the parser's text, QLOG_NumberError). */
int QLOG_ParseDec(const char* sText, uint32_t* pValue);
int QLOG_ParseHex(const char* sText, uint32_t* pValue);

/* Reads the command line (argv[0] is the program): 0, 1 after "-?", -1
 * after an error (printed). */
int QLOG_ParseOptions(int argc, char** argv);

/* Asks for what the options left open: 0, or -1 (printed; the end of input
 * sets the quit flag). */
int QLOG_RunPrompts(void);

/* Selects the probe, opens the library, sets device, interface and speed,
 * connects, resumes a halted core of the only connection and starts Quorl:
 * 0, or -1 (printed). The library is closed by the caller in every case. */
int QLOG_Connect(void);

/* The default file name of a channel, "QuorlLogger_Channel_<name>.log",
 * with every "/" and "\" and every byte outside 0x20..0x7E of the name made
 * "_", so a name out of target memory cannot leave the log folder. */
void QLOG_DefaultFileName(const char* sChannel, char* sBuf, uint32_t BufSize);

/* "%u Bytes", "%u.%.2u KB" below 1024000 bytes, else "%u.%.3u MB". */
void QLOG_FormatSize(uint64_t NumBytes, char* sBuf, uint32_t BufSize);

/* The whole program; the result is its exit code. */
int QLOG_Main(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
