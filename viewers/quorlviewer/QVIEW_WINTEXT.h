/*
 * QVIEW_WINTEXT: the texts the viewer's window builds from what the worker
 * and the probe library hand it, free of Qt so that they are checked alone:
 * the received-byte count, coloured log lines, the device names of the
 * library's name list, and the USB field's serial number.
 *
 *   char ac[32]; QVIEW_FormatByteCount(1536, ac, sizeof(ac));   // "1.500 KB"
 */
#ifndef QVIEW_WINTEXT_H
#define QVIEW_WINTEXT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QVIEW_MAX_DEVICE_NAMES 5     /* names taken from the library's list */
#define QVIEW_DEVICE_NAME_SIZE 256   /* each cut to 255 characters */

/* "%u Bytes" below 1024, "%u.%.3u KB" below 1024000, else "%u.%.3u MB"
 * (the fraction in thousandths, rounded down). */
void QVIEW_FormatByteCount(uint32_t NumBytes, char* acBuf, size_t BufSize);

/* Appends sColour + sPrefix + sText + "\r\n\033[0m" to the zero-terminated
 * acPending of PendingSize bytes, cut to what fits. */
void QVIEW_AppendColouredLine(char* acPending, size_t PendingSize, const char* sColour, const char* sPrefix,
                              const char* sText);

/* Reads the library's device-name list (names ended by a zero byte, the
 * list by an empty name) from the BufSize bytes at pBuf, never past them:
 * at most QVIEW_MAX_DEVICE_NAMES names, each cut to 255 characters.
 * Returns the number of names. */
int QVIEW_ParseDeviceNames(const char* pBuf, size_t BufSize,
                           char aacName[QVIEW_MAX_DEVICE_NAMES][QVIEW_DEVICE_NAME_SIZE]);

/* The USB field: a text of 1 to 31 decimal digits is a serial number.
 * 1: *pSerialNo is its value; 0: not a number (a nickname); -1: digits
 * only, but above 4294967295. */
int QVIEW_ParseSerialNumber(const char* sText, uint32_t* pSerialNo);

struct QVIEW_CONN_CONFIG;

/* The configuration dialog's check on OK, on its record copy and the USB
 * field's text: a serial number above 4294967295, then (not in attach mode)
 * the control-block text (QVIEW_CheckQuorlCBText). 0 when the copy may be
 * taken, else -1 with the warning's text in acMessage (bounded). */
int QVIEW_CheckDialogRecord(const struct QVIEW_CONN_CONFIG* pConn, const char* sUSBText, char* acMessage,
                            uint32_t MessageSize);

/* A script file path the dialog may store: 0, or -1 with "Script file path
 * too long (127 characters max.)." when it does not fit its field. */
int QVIEW_CheckScriptPath(const char* sPath, char* acMessage, uint32_t MessageSize);

#ifdef __cplusplus
}
#endif

#endif
