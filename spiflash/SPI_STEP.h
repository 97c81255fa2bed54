/*
 * SPI_STEP: the custom steps of an SPI project. A project carries three
 * sequences of them (init, exit and quad-enable init); each step names one
 * row of the 13-row action table, carries two 32-bit values, up to 16 data
 * bytes and a comment. This header holds the step record and the action
 * table: the display names (what the project file stores and the log
 * shows) and the descriptors of the two values, with their clamping and
 * their texts.
 *
 *   int i = SPI_FindStepAction("write data");   // SPI_STEP_WRITE_DATA, case ignored
 *   SPI_FormatStepParam(100, ac, sizeof(ac), &SPI_GetStepAction(1)->aParam[0]);  // "100 ms"
 *
 * The table is constant; every function may be called from any thread.
 */
#ifndef SPI_STEP_H
#define SPI_STEP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPI_STEP_COMMENT_SIZE 256  /* comment text, NUL included */
#define SPI_STEP_DATA_SIZE    16   /* data bytes of a "Write Data" step */
#define SPI_MAX_STEPS         256  /* steps of one sequence at most */

/* One custom step (284 bytes, the layout the step clipboard format and the
 * project records share). */
typedef struct SPI_STEP {
  char     acComment[SPI_STEP_COMMENT_SIZE];  /* free text, NUL-terminated */
  uint8_t  abData[SPI_STEP_DATA_SIZE];        /* the bytes a "Write Data" step sends */
  uint32_t Value0;  /* first value; of "Write Data" the number of bytes in abData (0..16) */
  uint32_t Value1;  /* second value (not used by "Write Data") */
  uint32_t Action;  /* row of the action table */
} SPI_STEP;

/* Rows of the action table, in the order of a step's Action. */
#define SPI_STEP_COMMENT         0
#define SPI_STEP_DELAY           1
#define SPI_STEP_ACTIVATE_CS     2
#define SPI_STEP_DEACTIVATE_CS   3
#define SPI_STEP_WRITE_DATA      4
#define SPI_STEP_VAR_READ_DATA   5
#define SPI_STEP_VAR_VERIFY_BYTE 6
#define SPI_STEP_VAR_WRITE_DATA  7
#define SPI_STEP_VAR_AND         8
#define SPI_STEP_VAR_OR          9
#define SPI_STEP_VAR_XOR         10
#define SPI_STEP_VAR_BEQ         11
#define SPI_STEP_VAR_BNE         12
#define SPI_NUM_STEP_ACTIONS     13

/* Display flags of a value: bit 4 shows it; (flags & 0xF0) == 0x30 shows it
 * in hexadecimal with 2 * (flags & 0x0F) digits, else in decimal with its
 * unit. */
#define SPI_STEP_FLAG_SHOWN    0x10u
#define SPI_STEP_FLAG_HEX      0x30u
#define SPI_STEP_FLAG_SIZE     0x0Fu

/* The descriptor of one value of an action; a value without a name is
 * absent (range 0 to 0, not shown). */
typedef struct SPI_STEP_PARAM {
  const char* sName;  /* "Delay", "OffInBuffer", ...; null = absent */
  const char* sUnit;  /* "ms", "Hex", "#" or null */
  uint32_t    Min;
  uint32_t    Max;
  uint8_t     Flags;  /* SPI_STEP_FLAG_* */
} SPI_STEP_PARAM;

/* One row of the action table. */
typedef struct SPI_STEP_ACTION {
  const char*    sName;      /* display name, compared without regard to ASCII case */
  SPI_STEP_PARAM aParam[2];  /* Value0 and Value1 */
} SPI_STEP_ACTION;

int SPI_GetNumStepActions(void);  /* SPI_NUM_STEP_ACTIONS */
/* The row, or null from SPI_NUM_STEP_ACTIONS on. */
const SPI_STEP_ACTION* SPI_GetStepAction(uint32_t Row);
/* The row whose name equals the text without regard to ASCII case; -1
 * when none (also for null). */
int SPI_FindStepAction(const char* sText);
/* Raises *pValue to the parameter's Min, then lowers it to its Max; an
 * absent parameter (or null) makes it 0. */
void SPI_ClampStepValue(uint32_t* pValue, const SPI_STEP_PARAM* pParam);
/* The value's text, clamped first: "100 ms", "0x0A", "3" (a unit ending in
 * "(s)" loses it for 1), empty for a value that is not shown. 0, or -1 with
 * an empty text when there is no buffer, no parameter or it has no name. */
int SPI_FormatStepParam(uint32_t Value, char* sBuf, uint32_t BufSize, const SPI_STEP_PARAM* pParam);

#ifdef __cplusplus
}
#endif

#endif
