/*********************************************************************
 * DLLUPD.h - the DLL updater's core: finding other tools' installations
 * that carry a copy of the probe library, reading the copies' versions
 * without loading them, and replacing the copies by the updater's own files.
 *
 * Qt-free; the window runs job 0 (find) and job 1 (update) on the worker.
 */
#ifndef DLLUPD_H
#define DLLUPD_H

#include <stdint.h>

#include "WORKER.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DLLUPD_TEXT_LEN    256  /* 255 characters and the NUL */
#define DLLUPD_MISSING_LEN 260  /* the missing source's path: 259 characters */
#define DLLUPD_VERSION_NUM 96400
#define DLLUPD_VERSION_TEXT "9.64"

/* Tool kinds. */
#define DLLUPD_KIND_IAR       1
#define DLLUPD_KIND_KEIL      2
#define DLLUPD_KIND_ATMEL     3
#define DLLUPD_KIND_CW        4
#define DLLUPD_KIND_KDS       6
#define DLLUPD_KIND_MPLABX    7
#define DLLUPD_KIND_SWIFTX    8
#define DLLUPD_KIND_UCPROBE   10
#define DLLUPD_KIND_BREVIK    11
#define DLLUPD_KIND_TRUESTUDIO 12
#define DLLUPD_KIND_VELMONT   14
#define DLLUPD_KIND_S32DS     15
#define DLLUPD_KIND_MINSPECT  16

/* Variants of the library. */
#define DLLUPD_V32   0
#define DLLUPD_V64   1
#define DLLUPD_VARM  2
#define DLLUPD_NUM_VARIANTS 3

typedef struct DLLUPD_INSTALL {
  char     acName[DLLUPD_TEXT_LEN];
  char     acInstallDir[DLLUPD_TEXT_LEN];
  char     aacDllDir[DLLUPD_NUM_VARIANTS][DLLUPD_TEXT_LEN];
  int      aReplace[DLLUPD_NUM_VARIANTS];
  char     aacTargetName[DLLUPD_NUM_VARIANTS][64];
  uint32_t DllVersion;   /* major * 10000 + minor * 100 + revision, 0 unknown */
  int      Selected;
  int      Failed;
  uint32_t Kind;
  struct DLLUPD_INSTALL* pNext;
  void*    pCheckBox;    /* the row's check box (the window's) */
} DLLUPD_INSTALL;

#define DLLUPD_JOB_FIND   0
#define DLLUPD_JOB_UPDATE 1
#define DLLUPD_JOB_STOP   2

struct DLLUPD_JOB;
typedef void DLLUPD_DONE_FUNC(struct DLLUPD_JOB* pJob);

typedef struct DLLUPD_JOB {
  WORKER_JOB        Head;  /* the worker's part; Head.Id is the job number */
  int               Job;
  DLLUPD_INSTALL*   pFirst;
  int               MissingFile;
  char              acMissing[DLLUPD_MISSING_LEN];
  DLLUPD_DONE_FUNC* pfDone;
  void*             pWindow;
} DLLUPD_JOB;

/* Job 0: computes the system folders, runs every finder and fills
 * pJob->pFirst (the list is replaced; free the old one first). Also
 * registers the probe software (DLLUPD_RegisterProbeSoftware). */
void DLLUPD_FindInstallations(DLLUPD_JOB* pJob);
/* Looks for the set variants' files in order 32, 64, arm64; at the first
 * readable one stores its version and sets its flag: 0 present, 1 none. */
int  DLLUPD_CheckDllPresent(DLLUPD_INSTALL* pInst, int* pFound32, int* pFound64, int* pFoundArm);
/* Appends a heap copy (selected) unless the folder is already listed
 * (ignoring case); 0 appended, 1 dropped, -1 out of memory. */
int  DLLUPD_AddInstallation(DLLUPD_JOB* pJob, const DLLUPD_INSTALL* pInst);
void DLLUPD_FreeInstallations(DLLUPD_JOB* pJob);
/* The version marker (ELF section ".zelvo_version", "ProductVersion=...")
 * read without loading the file; 0 for a file without one. */
uint32_t DLLUPD_GetDllVersion(const char* sFile);
/* The version rule on a product-version text; 0 for 3 characters or less. */
uint32_t DLLUPD_ParseVersion(const char* sText);
/* "%d.%.2d" and the revision letter; returns sBuf. */
char* DLLUPD_FormatVersion(uint32_t Version, char* sBuf, uint32_t BufSize);
/* Registers the updater's folder as the probe software (HKCU; HKLM only as
 * root) when the stored version is older or the path empty, and only when
 * neither the folder nor a parent is writable by group or others. */
void DLLUPD_RegisterProbeSoftware(void);

/* Job 1: updates every selected installation, marks failures. */
void DLLUPD_UpdateSelected(DLLUPD_JOB* pJob);
int  DLLUPD_ReplaceDlls(DLLUPD_INSTALL* pInst, DLLUPD_JOB* pJob);
int  DLLUPD_ReplaceDll(DLLUPD_INSTALL* pInst, const char* sSource, const char* sFolder, const char* sTargetName);
int  DLLUPD_WriteDeviceRef(DLLUPD_INSTALL* pInst);
int  DLLUPD_ReplaceGdbServer(DLLUPD_INSTALL* pInst, DLLUPD_JOB* pJob);
int  DLLUPD_CheckSource(const char* sSource, DLLUPD_JOB* pJob);
/* The text the update's end reports in a 4096-byte buffer: 0 nothing to
 * report (close), 1 a text to show in the warning box. */
int  DLLUPD_BuildUpdateReport(const DLLUPD_JOB* pJob, char* sBuf, uint32_t BufSize);

/* The updater's folder (ending with "/"), the source of every file. */
int  DLLUPD_GetSourceDir(char* sBuf, uint32_t BufSize);
/* System folders: "$KOVREN_SYSTEM_DIR/System32" and ".../SysWOW64", else
 * the system's library folders. */
void DLLUPD_GetSystemDirs(char* s64, char* s32, uint32_t BufSize);

/* The worker "WorkerThread" with the fixed job table (find, update, stop). */
int  DLLUPD_StartWorker(void);
/* Posts job 0 or 1 with its completion (run on the worker after the job). */
int  DLLUPD_PostJob(DLLUPD_JOB* pJob, int Job, DLLUPD_DONE_FUNC* pfDone);
/* Posts the stop job and waits until the worker's thread has ended (the
 * current job finishes first), calling pfWhileWaiting (may be null) every
 * few milliseconds; only then may the installation records go. */
void DLLUPD_StopWorker(void (*pfWhileWaiting)(void));

/* Test seam: the next file copies fail after NumBytes bytes (-1: never). */
void DLLUPD_TEST_FailWritesAfter(int64_t NumBytes);

#ifdef __cplusplus
}
#endif

#endif
