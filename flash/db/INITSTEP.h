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
 * The parameter texts and the executor, which need the open project, are
 * the flash engine's (INITSTEP_RUN.h).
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

#ifdef __cplusplus
}
#endif

#endif
