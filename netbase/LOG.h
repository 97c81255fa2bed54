/*
 * LOG: the log file of the console programs (GDB server, remote server and
 * the others that link this layer). One file per process, written in whole
 * records under the log lock, a named mutex shared by every process of the
 * suite, so that records of different threads or programs never mix.
 *
 *   LOG_Open("gdb.log");                   // file, header, probe-library log callback
 *   LOG_Write("$g#67", 5, LOG_TYPE_RECEIVED);
 *   LOG_Close();
 *
 * Programs with their own record format use the raw layer: take LOG_Lock,
 * LOG_OpenFile / LOG_WriteRaw / LOG_CloseFile, then LOG_Unlock. The file
 * never grows beyond LOG_MAX_FILE_SIZE: a write that would pass it is
 * dropped. Nothing here reports an error to the user; a file that cannot be
 * created leaves logging off.
 *
 * A record (LOG_WriteEx) is one line "TT-GGGGGGGG-BB-MMMMMMMM-LLLL: body\r\n":
 * type, tag, binary flag (hex), milliseconds since the first time query
 * (decimal) and data length (hex). Binary data (a byte other than CR, LF or
 * 0x20..0x7E) is written as "Binary: <hex> ASCII: <text with '.'>".
 */
#ifndef LOG_H
#define LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOG_ERR_GENERAL (-1)  /* the -1 below: the log file or its lock cannot be made, opened or written */

#define LOG_TYPE_RECEIVED 0  /* bytes received from a client (tag = socket) */
#define LOG_TYPE_SENT     1  /* bytes sent to a client (tag = socket) */
#define LOG_TYPE_MESSAGE  2  /* server or probe-library message */
#define LOG_TYPE_CONSOLE  3  /* console output */

#define LOG_MAX_FILE_SIZE 0x8000000u                 /* 128 MB */
#define LOG_MUTEX_NAME    "ZelvoGDBServer_LogFile"   /* the shared log lock */

/* Takes the log lock (created on first use) without time limit: 0 when
 * locked, -1 when it cannot be created or taken. Re-entrant. */
int  LOG_Lock(void);
void LOG_Unlock(void);  /* releases one LOG_Lock */

/* Creates the file anew (folders too; an old file is replaced, others may
 * read and append meanwhile), byte count 0, logging on, 1 ms timer
 * resolution. An open file is closed first. 0, or -1 (logging off). */
int  LOG_OpenFile(const char* sPath);
/* Logging off, file closed, timer resolution ended; nothing when closed. */
void LOG_CloseFile(void);
int  LOG_IsOn(void);  /* 1 while a file is open */
/* Appends the bytes at the end of the file when it is open, NumBytes is not
 * 0 and the file stays within the size limit; 0 when written, -1 when
 * dropped. The caller holds the log lock when several writes must stay
 * together. */
int  LOG_WriteRaw(const void* pData, uint32_t NumBytes);

/* The two header lines of a fresh file: "<title> LogFile" and "Logging
 * started @ YYYY-MM-DD hh:mm" of the time given (the caller's clock), each
 * with CR LF. The caller holds the log lock. */
struct SYS_TIME;
void LOG_WriteHeader(const char* sTitle, const struct SYS_TIME* pTime);

/* Under the log lock: closes an open file, creates sPath and writes the file
 * header ("<program title> LogFile", "Logging started @ <local time>"); then,
 * in any case, installs LOG_OnDLLLog as the probe library's log callback. */
void LOG_Open(const char* sPath);
/* Under the log lock: logging off, file closed. */
void LOG_Close(void);

/* One record of the type with tag 0 / with a tag; nothing while logging is
 * off, for a null pointer or a length of 0 or less. */
void LOG_Write(const void* pData, int Len, int Type);
void LOG_WriteEx(const void* pData, int Len, int Type, uint32_t Tag);

/* One record of a program's own format: the head text, NumBytes of body
 * and CR LF, written with one raw write under the log lock; nothing while
 * logging is off, and a record that could never fit the file is dropped. */
void LOG_WriteRecord(const char* sHead, const void* pBody, uint32_t NumBytes);

/* The probe library's log callback: each complete line (LF, a CR before it
 * dropped) becomes one LOG_TYPE_MESSAGE record; text after the last LF waits
 * for the next call (up to 4096 bytes buffered; a longer line is written
 * directly). Nothing while logging is off or for null. Any thread. */
void LOG_OnDLLLog(const char* sText);

/* Line collector of a probe-library log callback: cuts the library's text
 * into lines at LF (a CR before the LF left out), adds each line to the
 * buffer (handing the buffer to pfFlush first when the line would not fit;
 * a line longer than the whole buffer goes to pfFlush directly) and hands
 * the buffer over after each line; text after the last LF waits for the
 * next call. The caller serialises calls on one buffer. */
#define LOG_LINE_BUF_SIZE 4096u
typedef struct LOG_LINE_BUF {
  char     acText[LOG_LINE_BUF_SIZE];  /* collected text, not terminated */
  uint32_t NumBytes;                   /* bytes of acText in use */
} LOG_LINE_BUF;
typedef void LOG_LINE_FUNC(const char* pText, uint32_t NumBytes);  /* NumBytes > 0 */
void LOG_CollectLines(LOG_LINE_BUF* pBuf, const char* sText, LOG_LINE_FUNC* pfFlush);

/* The GDB server's default log file: "ZelvoGDBServer.log" in the
 * executable's folder when a file can be created there, else in the
 * per-user application-data folder ("Kovren", created when missing).
 * 0, or -1 when the path does not fit (the buffer is then empty). */
int  LOG_GetDefaultPath(char* sBuffer, uint32_t BufferSize);

/* Test seam: replaces the size limit (0 = LOG_MAX_FILE_SIZE again). */
void LOG_TEST_SetMaxFileSize(uint32_t MaxBytes);

#ifdef __cplusplus
}
#endif

#endif
