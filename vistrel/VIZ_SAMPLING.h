/*
 * VIZ_SAMPLING: the sampling state that the engine sets and the sample
 * store reads: the working copy of the project's settings, the record
 * layout and the flags of a session. Set on the worker; the getters may be
 * called from any thread.
 *
 *   VIZ_RefreshSettings();        // the project's settings into the working copy
 *   VIZ_ComputeRecordLayout();    // each selected node's Offset, the record size
 *   VIZ_SetNotRecording(0);
 */
#ifndef VIZ_SAMPLING_H
#define VIZ_SAMPLING_H

#include <stdint.h>

#include "VIZ_PROJECT.h"

/* The working copy of the settings (worker): refreshed from the project,
 * read, and changed in place by the engine. */
void          VIZ_RefreshSettings(void);
VIZ_SETTINGS* VIZ_GetWorkingSettings(void);

/* Records carry a u32 time stamp at offset 0: high-speed sampling, or a
 * Quorl session with the time-stamp option (of the working settings). */
int      VIZ_RecordsHaveTimeStamp(void);
/* The values start at 4 when the records carry a time stamp, else at 0;
 * every selected node in list order gets its Offset, and the final offset
 * is the record size (also returned). */
uint32_t VIZ_ComputeRecordLayout(void);
uint32_t VIZ_GetRecordSize(void);
/* The number of nodes the last layout placed. */
uint32_t VIZ_GetLayoutCount(void);

/* Records still advance the positions but leave the slots alone (paused). */
int  VIZ_IsNotRecording(void);
void VIZ_SetNotRecording(int NotRecording);
/* Rings and time stamps are to be cleared at the next start. */
int  VIZ_GetBuffersNeedClearing(void);
void VIZ_SetBuffersNeedClearing(int Need);

/* A fresh session: not recording, buffers to be cleared, the ring positions
 * and the last time stamp 0 (the next start clears rings and time stamps). */
void VIZ_ResetState(void);

#endif
