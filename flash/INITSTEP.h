/*
 * INITSTEP: the init and exit steps of a project. A project carries two
 * short sequences of target actions (run after connecting, and at the end of
 * production programming); each step names one of 42 actions by its index
 * and carries two 32-bit parameters and a comment. This header holds the
 * action table: display names (what the project file stores and the log
 * shows) and the descriptors of the two parameters.
 *
 *   int i = INITSTEP_FindAction("reset");          // 6, case ignored
 *   const INITSTEP_ACTION* p = INITSTEP_GetAction(i);
 *
 * The table is constant; every function may be called from any thread.
 * The executor (INITSTEP_RunSequence) runs a project's sequence on the
 * target through the probe library, on the worker thread only.
 */
#ifndef INITSTEP_H
#define INITSTEP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INITSTEP_NUM_ACTIONS 42  /* rows of the action table, indices 0..41 */

/* Display flags of a parameter: the low four bits are the value's size in
 * bytes. */
#define INITSTEP_FLAG_SIZE_MASK 0x0Fu
#define INITSTEP_FLAG_FORMATTED 0x10u  /* set: a number; clear: an index into a name list */
#define INITSTEP_FLAG_HEX       0x30u  /* (flags & 0xF0) == 0x30: hexadecimal with "0x" */
#define INITSTEP_FLAG_JTAG_LIST 0x40u  /* an index into the JTAG instruction list (else the register names) */
#define INITSTEP_FLAG_STEP_NUM  0x80u  /* shown as "#%d" (a step number) */

/* One parameter of an action. A parameter without a name is absent: it is
 * not shown and its value counts as 0 (min and max are 0). */
typedef struct INITSTEP_PARA {
  const char* sName;  /* shown beside the value, null = absent */
  const char* sUnit;  /* "ms", "Hex", "Bit(s)", "#" or null */
  uint32_t    Min;    /* smallest value */
  uint32_t    Max;    /* largest value */
  uint32_t    Flags;  /* INITSTEP_FLAG_* and the size */
} INITSTEP_PARA;

/* One row of the action table. */
typedef struct INITSTEP_ACTION {
  const char*   sName;     /* display name, compared without regard to ASCII case */
  const char*   sKeyword;  /* a second name without blanks, or null */
  INITSTEP_PARA Para0;     /* describes Value0 of a step */
  INITSTEP_PARA Para1;     /* describes Value1 of a step */
} INITSTEP_ACTION;

/* Indices of the rows other code names. */
#define INITSTEP_ACTION_DELAY   0
#define INITSTEP_ACTION_HALT    5
#define INITSTEP_ACTION_RESET   6
#define INITSTEP_ACTION_COMMENT 37

int INITSTEP_GetNumActions(void);  /* INITSTEP_NUM_ACTIONS */
/* The row of index i, or null for i >= INITSTEP_NUM_ACTIONS. */
const INITSTEP_ACTION* INITSTEP_GetAction(uint32_t i);
/* Index of the row whose display name equals sName without regard to ASCII
 * case; -1 when there is none (also for null). */
int INITSTEP_FindAction(const char* sName);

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
