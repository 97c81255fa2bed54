/*
 * APP (ParviSPI's application layer, library spiflashapp): what the GUI
 * program ParviSPI adds on the SPI library: opening the probe on the SPI
 * or quad-SPI interface with the project's speed, reference voltage and
 * power check, closing it (4-byte mode left first where the chip needs
 * it), and its table of the framework with these two entries.
 *
 *   APP_UseParviSPIApp();                    // before job 0
 *   if (APP_OpenProbe(1, 1)) { ...; APP_CloseProbe(); }
 *
 * The SPI engine reaches them only through the table (APP_PROG_OpenProbe),
 * so the console edition links the same engine with its own pair. Worker
 * thread only.
 */
#ifndef APP_SPIAPP_H
#define APP_SPIAPP_H

#include <stdint.h>

#include "APP_PROGRAM.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the probe when it is not open: selects it (APP_SelectProbe, with
 * the connection lines when LogConnection), opens the library, and with a
 * project open on a probe that is no gang programmer applies the fixed
 * VTref, selects SPI (5) or, for a quad NOR chip, QSPI (14), sets the
 * project's speed and, when CheckPower, checks the target's voltage. 1
 * open, 0 not (reported; the probe is closed again and the next call
 * starts from selection). */
int  APP_OpenProbe(int CheckPower, int LogConnection);
/* Closes an open probe (nothing otherwise). */
void APP_CloseProbe(void);
int  APP_IsProbeOpen(void);

/* ParviSPI's table with the probe entries above (built once), and its
 * installation (APP_SetProgram). */
const APP_PROGRAM* APP_GetParviSPIAppProgram(void);
void APP_UseParviSPIApp(void);

#ifdef __cplusplus
}
#endif

#endif
