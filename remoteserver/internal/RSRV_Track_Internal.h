/*
 * Shared by the write-stream tracker's files and their tests.
 */
#ifndef RSRV_TRACK_INTERNAL_H
#define RSRV_TRACK_INTERNAL_H

#include "RSRV_Session.h"

/* Stops tracking for the session: state RSRV_TRACK_STOPPED and, when it was
 * not stopped before, "Unknown EMU command #%d received. Discontinuing
 * parsing of communication." with the code through RSRV_ShowWarning. */
void RSRV__StopTracking(RSRV_SESSION* pSession, int Code);

#endif
