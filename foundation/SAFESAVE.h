/*
 * SAFESAVE: the one way a file is saved. The new contents go into a
 * temporary file of a fresh name in the target's folder
 * ("<target>.<8 random letters>.tmp", created exclusively, never through a
 * link); only a complete temporary file, flushed to the disk and closed, is
 * renamed over the target. A save that fails or is aborted leaves the old
 * file exactly as it was and removes its own temporary; it never deletes or
 * renames any other file, so two saves of one target at once each stay
 * whole (the last rename wins) and a file of the user's that happens to be
 * called "<target>.tmp" is left alone.
 *
 *   SAFESAVE* pSave = SAFESAVE_Begin(sPath, acErr, sizeof(acErr));
 *   if (pSave) { SAFESAVE_Write(pSave, pData, n); r = SAFESAVE_Commit(pSave); }
 *
 * Before anything is created the target is checked the way an open for
 * writing would check it: an empty name, a read-only file and a file (or
 * folder) that cannot be written to are refused with the texts below.
 * Missing parent folders of the target are created. A replaced file keeps
 * its permission bits, a new one gets 0666 less the umask; a target that is
 * a symbolic link stays a link (the file it points to is replaced, its
 * temporary made beside that file).
 *
 * Error texts (into the caller's buffer, cut to its size; "%s" = the target):
 *   "Could not write file. Invalid filename."
 *   "Could not write file. File has read only attribute.\n%s"
 *   "Could not write file. Access denied.\n%s"
 *   "Could not write file.\n%s"                       (drive letters and the like)
 *   "Could not write file. Out of memory."
 *   "Could not write file [%s]: the folder [<folder>] does not exist and cannot be created."
 *   "Could not write file [%s]: <reason>"               (a full disk, a failed write, flush or rename)
 * Only the first error of a save is kept.
 */
#ifndef SAFESAVE_H
#define SAFESAVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SAFESAVE_ERR_GENERAL (-1)  /* the -1 below: a failed write or rename, a null save (the old file stays) */
#define SAFESAVE_MAX_SIZE 0xFFFFFFFFull  /* largest file a save writes (the system layer reads below 4 GiB) */

typedef struct SAFESAVE SAFESAVE;  /* one save in progress (opaque, owned by the caller until Commit/Abort) */

/* Starts saving sPath: checks the target, creates its folders and creates a
 * temporary file of a fresh name beside it.
 * sError (may be null) is emptied first. Returns the save, or null with the
 * error text in sError; nothing on disk changed then. */
SAFESAVE* SAFESAVE_Begin(const char* sPath, char* sError, uint32_t ErrorSize);

/* Appends bytes to the temporary file. 0, or -1 after a failed write or
 * when the file would grow beyond SAFESAVE_MAX_SIZE (the save is then
 * doomed: later writes do nothing, Commit fails). Null save: -1. */
int SAFESAVE_Write(SAFESAVE* pSave, const void* pData, uint32_t NumBytes);

/* Finishes the save: flushes the temporary file to the disk, closes it,
 * renames it over the target and flushes the folder. 0 on success; -1 when an earlier write or the rename failed (the
 * temporary is removed, the target is unchanged, the text is in the error
 * buffer given to Begin). The save is freed in both cases. Null save: -1. */
int SAFESAVE_Commit(SAFESAVE* pSave);

/* Gives the save up: closes and removes the temporary file and frees the
 * save; the target is untouched. Null is ignored. */
void SAFESAVE_Abort(SAFESAVE* pSave);

/* Sets the first error text of the save unless it has one already, and marks
 * the save as failed (for writers that find a fault of their own, e.g. data
 * they cannot represent). Null save or text: nothing. */
void SAFESAVE_SetError(SAFESAVE* pSave, const char* sText);

/* 1 when the save has failed so far, else 0 (null save: 1). */
int SAFESAVE_HasFailed(const SAFESAVE* pSave);

/* Path of the temporary file of the save ("" for null or once it is gone);
 * valid until Commit/Abort. */
const char* SAFESAVE_GetTempPath(const SAFESAVE* pSave);

#ifdef __cplusplus
}
#endif

#endif
