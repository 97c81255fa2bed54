/*
 * HEXEDIT: what code without Qt needs of the hex-editor data windows
 * (CHexEditor): the window's configuration record, the status codes of the
 * bytes it shows, and the functions through which the application layer
 * changes a window from its worker thread.
 *
 *   HEXEDIT_SetReadOnly(pWindow, 1);         any thread: recorded under the
 *   HEXEDIT_NotifyDataChanged(pWindow);      window's lock, applied by one
 *                                            queued update on the GUI thread
 *
 * This header is free of Qt: worker code includes it. The window itself
 * lives in CHexEditor.h.
 */
#ifndef HEXEDIT_H
#define HEXEDIT_H

#include <stdint.h>

#include "MEMAREA.h"

class CHexEditor;

/* Which controls a data window offers; non-zero means yes. */
typedef struct HEXEDIT_CONFIG {
  uint8_t ShowRefresh;      /* periodic refresh controls; 0 also stops the refresh */
  uint8_t ShowViewFormat;   /* the three item-size actions; 0 also sets 1-byte items */
  uint8_t ShowAccessWidth;  /* the four access-width actions; 0 also sets automatic access */
  uint8_t ShowFill;         /* "&Fill" (never while read-only) */
  uint8_t ShowLoad;         /* "&Load" (never while read-only) */
  uint8_t ShowSave;         /* "Sav&e" */
  uint8_t LiveScroll;       /* 1: dragging the slider reads memory at every move */
} HEXEDIT_CONFIG;

/* Status of one byte of a read (a host's read callback writes these too;
 * any other value is shown like HEXEDIT_STATUS_OUTSIDE). */
#define HEXEDIT_STATUS_VALID      0  /* read */
#define HEXEDIT_STATUS_UNREADABLE 1  /* in a gap of the image, or the read failed */
#define HEXEDIT_STATUS_NOT_READ   3  /* not read (yet) */
#define HEXEDIT_STATUS_OUTSIDE    4  /* before the first or after the last address */

#define HEXEDIT_PATH_SIZE 512  /* file path of the title, NUL included */

/*********************************************************************
 * Any thread. Each does nothing for a null window.
 */
/* The window reloads everything on its next update and marks nothing as changed. */
void HEXEDIT_NotifyDataChanged(CHexEditor* pWindow);
/* 1 when the bound image is modified, 0 when not or without image, -1 for a null window. */
int  HEXEDIT_IsModified(CHexEditor* pWindow);
void HEXEDIT_SetEndianMode(CHexEditor* pWindow, int BigEndian);  /* 0 little endian */
/* Path shown in the title (local 8-bit); at most 511 characters are kept; null: empty. */
void HEXEDIT_SetFilePath(CHexEditor* pWindow, const char* sPath);
/* 0 editable, 1 read-only, 2 no typing but paste, fill and load. */
void HEXEDIT_SetReadOnly(CHexEditor* pWindow, int Mode);

/*********************************************************************
 * GUI thread only.
 */
/* Binds the image (null: none; the window never frees it) and returns the
 * access table it keeps beside it (null for a null window). Reads nothing:
 * the caller follows with CHexEditor::Refresh. */
const MEMAREA_API* HEXEDIT_SetMemArea(CHexEditor* pWindow, MEMAREA* pImg);
MEMAREA* HEXEDIT_GetMemArea(CHexEditor* pWindow);  /* the bound image, or null */
/* Copies the path into the buffer (bounded, always terminated when
 * BufferSize > 0); returns the path's full length (0 for a null window). */
int HEXEDIT_GetFilePath(CHexEditor* pWindow, char* sBuffer, int BufferSize);

#endif
