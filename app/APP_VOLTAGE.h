/*
 * APP_VOLTAGE: the target voltage monitor. While a target is connected,
 * the thread "Target voltage monitor" reads the target supply through the
 * probe every 500 ms; when it leaves the window of the project's
 * production settings the monitor asks the worker to disconnect (job 30
 * carrying the measured voltage), and the worker logs the warning and
 * disconnects. The monitor itself only reads the hardware status: the
 * connection, the reporting and the flash work stay on the worker.
 *
 *   APP_SetVoltageLimits(pProduction);   // the project module, on every change
 *   APP_StartVoltageMonitor();           // the first connection
 *   APP_StopVoltageMonitor();            // the exit job: returns once the thread ended
 *
 * Start and stop are called on the worker thread; the limits may be set
 * from any thread (they have a lock of their own).
 */
#ifndef APP_VOLTAGE_H
#define APP_VOLTAGE_H

#include <stdint.h>

#include "PROJ.h"
#include "WORKER.h"

#ifdef __cplusplus
extern "C" {
#endif

#define APP_VTREF_DEFAULT_MIN_MV 1000   /* the window without MonitorVTref */
#define APP_VTREF_DEFAULT_MAX_MV 5500
#define APP_VTREF_PERIOD_MS      500

/* Starts the thread unless it runs (or is being started). */
void APP_StartVoltageMonitor(void);
/* Ends the thread and waits for its real end (it ends within one 500 ms
 * wait): 0, also when it did not run; the failed wait's result otherwise. */
int  APP_StopVoltageMonitor(void);
/* With MonitorVTref the window is MonitorVTrefMin..MonitorVTrefMax, else
 * 1000..5500 mV; a voltage on a limit is inside. Null: nothing. */
void APP_SetVoltageLimits(const PROJ_PRODUCTION* pProduction);
/* The window now (0 and 0 before any project's settings were applied). */
void APP_GetVoltageLimits(uint32_t* pMinMV, uint32_t* pMaxMV);

/* The parameter block of the disconnect request the monitor posts. */
typedef struct APP_VTARGET_PARA {
  uint32_t VTarget;  /* mV measured */
} APP_VTARGET_PARA;

/* For the disconnect job's handler, before it disconnects: logs "WARNING:
 * Supply voltage too low or too high, disconnecting target! VTarget =
 * %d.%.3dV" when the job is the monitor's request; nothing for another job. */
void APP_ReportVoltageDisconnect(const WORKER_JOB* pJob);
/* 1 while the monitor's disconnect request waits or runs (no second one
 * is posted then), else 0. */
int  APP_IsVoltageDisconnectPending(void);

#ifdef __cplusplus
}
#endif

#endif
