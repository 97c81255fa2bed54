/*
 * INITSTEP_RUN: the init and exit steps on the open project: the display
 * texts of step parameters (the register names follow the project device's
 * core family) and the executor that runs the project's init or exit
 * sequence on the target through the probe library. The action table is
 * INITSTEP.h (included).
 *
 *   if (INITSTEP_RunSequence(PROJ_LIST_INIT) != 0) { ...the failing step was reported... }
 *
 * The texts may be asked from any thread once the names were chosen; the
 * executor runs on the worker thread only.
 */
#ifndef INITSTEP_RUN_H
#define INITSTEP_RUN_H

#include <stdint.h>

#include "INITSTEP.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A sequence run ends after this many executed steps or this much time. */
#define INITSTEP_MAX_STEPS  65536u
#define INITSTEP_MAX_RUN_MS 30000u

/* The value clamped to the descriptor's range (0 for an absent parameter). */
uint32_t INITSTEP_ClampParam(uint32_t Value, const INITSTEP_PARA* pPara);
/* The display text of a value (clamped first): 0, or -1 with an empty
 * buffer when buffer or descriptor is missing or the parameter is absent. */
int INITSTEP_FormatParam(uint32_t Value, char* sBuf, uint32_t BufSize, const INITSTEP_PARA* pPara);
/* The JTAG instruction list and the register names (null-terminated); the
 * register list is chosen once by the project device's core family. */
const char* const* INITSTEP_GetJTAGIRCmdNames(void);
const char* const* INITSTEP_GetRegisterNames(void);
void INITSTEP_SelectRegisterNames(void);
/* Runs the init (PROJ_LIST_INIT) or exit sequence of the project: 0 or -1
 * (the failing step reported as "Could not perform step #%d: %s"). */
int INITSTEP_RunSequence(int List);
/* Runs the step at *pCursor and moves the cursor: null or the error text. */
const char* INITSTEP_ExecuteStep(int List, uint32_t* pCursor);
/* The "Disable MMU" action: null or the error text. */
const char* INITSTEP_DisableMMU(void);
/* The step variable (kept between steps and runs). */
uint32_t INITSTEP_GetVariable(void);
void INITSTEP_SetVariable(uint32_t Value);

#ifdef __cplusplus
}
#endif

#endif
