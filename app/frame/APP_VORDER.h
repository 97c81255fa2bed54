/*
 * APP_VORDER: the file system of a stand-alone programmer as the flash
 * programmer uses it: sending a list of files (to the programmer or one gang
 * module), the file manager's actions (identify, list, test write, download
 * local files and folders, upload, move, delete, rename, close), walking
 * local folders and uploading programmer folders. Names on the programmer
 * separate folders with "\"; local paths use "/". Worker thread only.
 *
 *   APP_VORDER_FILE_REQ Req = {};
 *   Req.Action = APP_VORDER_ACTION_IDENTIFY;
 *   APP_RunVorderFileAction(&Req);   // Req.Result, Req.acFolder = "S/N 123"
 */
#ifndef APP_VORDER_H
#define APP_VORDER_H

#include <stdint.h>
#include <stdio.h>

#include "APP_CONNECT.h"
#include "PROGRESS.h"
#include "SYS.h"
#include "ZELVO_API_TYPES.h"

#ifdef __cplusplus
extern "C" {
#endif

#define APP_VORDER_PATH_SIZE      256  /* a path on the programmer, NUL included */
#define APP_VORDER_MAX_DEPTH      4    /* folder levels walked or uploaded */
#define APP_VORDER_MAX_DIR_ENTRIES 64  /* entries of one programmer folder that are uploaded */
#define APP_VORDER_PIECE_SIZE     131072

#define APP_VORDER_ACTION_IDENTIFY    0
#define APP_VORDER_ACTION_LIST        1
#define APP_VORDER_ACTION_TEST_WRITE  2
#define APP_VORDER_ACTION_DOWNLOAD    3
#define APP_VORDER_ACTION_UPLOAD      4
#define APP_VORDER_ACTION_MOVE        5
#define APP_VORDER_ACTION_DELETE      6
#define APP_VORDER_ACTION_RENAME      7
#define APP_VORDER_ACTION_CLOSE       8

typedef struct APP_VORDER_FILE_REQ APP_VORDER_FILE_REQ;
typedef void APP_VORDER_FILE_DONE(APP_VORDER_FILE_REQ* pReq, int Result);

/* One action of the file manager; the action code selects the part used. */
struct APP_VORDER_FILE_REQ {
  char acFolder[APP_VORDER_PATH_SIZE];  /* put in front of each name; action 0: the display name (out) */
  union {
    struct {                            /* actions 3 (local paths) and 6 */
      const char* sNames;               /* NUL-separated */
      uint32_t    NumNames;
    } Names;
    struct {                            /* action 1 */
      /* The owner's buffer and its capacity (entries), both read under
       * pMutex right before the folder is listed: a request queued behind a
       * change of the buffer fills the current one. */
      ZELVO_FILE_ENTRY** ppaEntry;
      SYS_MUTEX*         pMutex;        /* the owner's, held while the buffer is filled; may be null */
      const uint32_t*    pCapacity;
      int32_t            NumFound;      /* out: entries in the folder */
    } List;
    struct {                            /* action 5 */
      char        acSubFolder[APP_VORDER_PATH_SIZE];
      const char* sNames;
      uint32_t    NumNames;
    } Move;
    struct {                            /* action 7 */
      char acOldName[64];
      char acNewName[64];
    } Rename;
    struct {                            /* action 4 */
      char        acLocalFolder[512];
      const char* sNames;
      uint32_t    NumNames;
    } Upload;
  } u;
  APP_VORDER_FILE_DONE* pfDone;         /* called with the result; may be null */
  int32_t Action;                       /* APP_VORDER_ACTION_* */
  int32_t Result;                       /* written before pfDone is called */
};

/* Sends paFile[0..NumFiles-1] to the open probe; sTarget names it in the
 * texts ("Programmer", "Module 2"); pReq's folder (or nothing) is put in
 * front of each name. 0, or -1 after the failure was reported. A file that
 * was not written whole is deleted again. */
int APP_DownloadVorderFiles(const char* sTarget, const APP_VORDER_FILE_REQ* pReq, const APP_DOWNLOAD_FILE* paFile,
                            int NumFiles, PROGRESS_INST* pProgress);

/* Per-file callback of the walk: full path, relative prefix (null for a
 * listed file) and the open file; negative stops the walk. */
typedef int APP_WALK_FUNC(void* pContext, const char* sPath, const char* sPrefix, SYS_HANDLE hFile);
/* Walks the NUL-separated local paths: files are handed on directly,
 * folders down to MaxDepth levels with their own name as prefix. 0 or -1. */
int APP_WalkLocalFiles(const char* sPaths, uint32_t NumPaths, int MaxDepth, void* pContext, APP_WALK_FUNC* pfFile);
/* Copies the programmer's names (files, and folders down to Depth levels)
 * below sProgFolder into sLocalFolder. An existing local file is replaced
 * only when the user says so (the headless answer keeps it); each file is
 * saved whole or not at all. 0 or -1. */
int APP_UploadVorderFiles(const char* sTarget, PROGRESS_INST* pProgress, const char* sLocalFolder,
                          const char* sProgFolder, const char* sNames, uint32_t NumNames, int Depth);

/* The actions; each returns the result. */
int APP_VorderIdentify(APP_VORDER_FILE_REQ* pReq);
int APP_VorderListFolder(APP_VORDER_FILE_REQ* pReq);
int APP_VorderTestWrite(APP_VORDER_FILE_REQ* pReq);
/* Action 2 of the file manager: refuses ("A folder or file named '%s'
 * already exists.") a name that is taken, else the test write, which makes
 * the folder. */
int APP_VorderNewFolder(APP_VORDER_FILE_REQ* pReq);
int APP_VorderDownloadLocal(APP_VORDER_FILE_REQ* pReq);
int APP_VorderUpload(APP_VORDER_FILE_REQ* pReq);
int APP_VorderMoveFiles(APP_VORDER_FILE_REQ* pReq);
int APP_VorderDeleteFiles(APP_VORDER_FILE_REQ* pReq);
int APP_VorderRenameFile(APP_VORDER_FILE_REQ* pReq);
int APP_VorderClose(APP_VORDER_FILE_REQ* pReq);
/* Runs the action the request's code selects (other codes: 0), stores the
 * result in the request and calls its completion: what job 51 does. */
int APP_RunVorderFileAction(APP_VORDER_FILE_REQ* pReq);

#ifdef __cplusplus
}
#endif

#endif
