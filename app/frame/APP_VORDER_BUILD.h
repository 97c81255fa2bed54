/*
 * APP_VORDER_BUILD: the stand-alone programmer's files of the open project:
 * their output buffers, saving them and sending them to the programmer.
 * The program builds their contents (its pfWriteVorderConfig and
 * pfWriteVorderData, APP_PROGRAM.h; VORDER.h has the container). Worker
 * thread only.
 *
 *   DYNBUFFER Buf;
 *   if (APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_CONFIG) == 0 && APP_PROG_WriteVorderConfig(&Buf) == 0) { ... }
 *   DYNBUFFER_Free(&Buf);
 */
#ifndef APP_VORDER_BUILD_H
#define APP_VORDER_BUILD_H

#include "DYNBUFFER.h"
#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

#define APP_VORDER_BUF_CONFIG 0  /* limited to 2048000 bytes */
#define APP_VORDER_BUF_DATA   1  /* no limit */

/* Initial size 2048, fill 0, no error callback: 0, or negative (another kind: -1). */
int APP_InitVorderBuffer(DYNBUFFER* pBuf, int Kind);
/* Job 27 on pImage: leaves the target, builds both files and sends them to
 * the programmer or its selected gang modules, reports the outcome in a box
 * and closes the probe. 0 or -1. */
int APP_DownloadVorderConfigFilesOf(MEMAREA* pImage);

/* The same on the active data window's image (APP_DATA.h). */
int  APP_WriteVorderDataFile(DYNBUFFER* pBuf);
void APP_DownloadVorderConfigFiles(void);  /* job 27 */
/* Jobs 25 and 26: build and save; a null path asks with the save dialog,
 * starting in the data-files folder, and the chosen folder becomes it. */
void APP_SaveVorderConfigFile(const char* sPath);
void APP_SaveVorderDataFile(const char* sPath);

#ifdef __cplusplus
}
#endif

#endif
