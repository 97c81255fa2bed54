/*
 * VIZ_EXPORT: the sampled data leaves as a semicolon-separated text file
 * (CSV) or as raw records (".vraw": per record a u32 time stamp and each
 * selected symbol's Size bytes, in selection order, no header), and raw
 * records come back through job 11. The exports and the import's file
 * dialog run on the GUI thread; the import itself on the worker.
 *
 *   PROJ_ExportCSV();            // asks for the file, writes it whole or not at all
 *   PROJ_AskImportRaw();         // asks for a file and posts job 11
 */
#ifndef VIZ_EXPORT_H
#define VIZ_EXPORT_H

#include <stdint.h>

#define VIZ_EXPORT_PATH_SIZE 256  /* a chosen file name, NUL included */

/* 0 (also when the dialog was cancelled) or -1 (after a box; nothing
 * written, an older file of the name stays as it was). */
int PROJ_ExportCSV(void);
int PROJ_ExportRaw(void);
/* The import menu's dialog: the folder kept as PATH/DataFiles, job 11 posted
 * with the chosen file. 0 (also when cancelled) or -1. */
int PROJ_AskImportRaw(void);
/* Job 11: the file's whole records into the store (the selection must be
 * the one that wrote it). 0 or -1 (after a box). */
int PROJ_ImportRaw(const char* sPath);

/* The record size of a raw file of the current selection: 4 + the sum of
 * the selected sizes; 0 without a selection. */
uint32_t VIZ_GetRawRecordSize(void);

#endif
