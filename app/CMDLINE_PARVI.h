/*
 * CMDLINE_PARVI: Parvi's option table, the 44 rows the framework's
 * command-line engine (CMDLINE.h) runs for it. Lookup is by prefix in
 * table order, so a longer option stands before every shorter one it
 * begins with.
 *
 *   CMDLINE_SetOptionTable(CMDLINE_GetParviOptions(), CMDLINE_NUM_OPTIONS);
 */
#ifndef CMDLINE_PARVI_H
#define CMDLINE_PARVI_H

#include "CMDLINE.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CMDLINE_NUM_OPTIONS 44

const CMDLINE_OPTION* CMDLINE_GetParviOptions(void);  /* CMDLINE_NUM_OPTIONS rows */

#ifdef __cplusplus
}
#endif

#endif
