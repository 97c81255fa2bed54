/*
 * TAP: the JTAG executor of the SVF reader. It keeps track of the TAP
 * controller state of the chain, moves it along fixed TMS paths, shifts
 * instruction and data registers with their header and trailer bits,
 * compares the TDO read back under its mask, clocks run-test periods and
 * sets the JTAG speed. Every sequence goes to the probe in one call of
 * VEZOREVI_JTAG_StoreGetRaw; the speed through VEZOREVI_SetSpeed and
 * VEZOREVI_GetSpeed.
 *
 *   TAP_GotoState(TAP_DRPAUSE);   // from wherever the chain is, along the table's path
 *
 * The path table is computed when the program is compiled: for every pair
 * of states the shortest TMS sequence that passes through none of
 * Shift-DR, Shift-IR and Test-Logic-Reset on the way (they may be where it
 * starts or ends). Failures (no memory, TDO mismatch) go to SVF_SetError;
 * the command in progress still finishes its segments and end-state move.
 */
#ifndef TAP_H
#define TAP_H

#include <stdint.h>

#include "SVF.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TAP controller states, numbered as SVF players have them. */
#define TAP_DREXIT2   0
#define TAP_DREXIT1   1
#define TAP_DRSHIFT   2
#define TAP_DRPAUSE   3
#define TAP_IRSELECT  4
#define TAP_DRUPDATE  5
#define TAP_DRCAPTURE 6
#define TAP_DRSELECT  7
#define TAP_IREXIT2   8
#define TAP_IREXIT1   9
#define TAP_IRSHIFT   10
#define TAP_IRPAUSE   11
#define TAP_IDLE      12
#define TAP_IRUPDATE  13
#define TAP_IRCAPTURE 14
#define TAP_RESET     15
#define TAP_NUM_STATES 16
#define TAP_UNKNOWN   (-1)  /* the current state before the first move of a run */

/* "Exit2-DR" ... "Reset"; "???" outside 0 to 15. */
const char* TAP_GetDisplayName(int State);
/* "DREXIT2" ... "RESET"; "UNKNOWN" outside 0 to 15. */
const char* TAP_GetSVFName(int State);
/* 1 for RESET, IDLE, DRPAUSE and IRPAUSE. */
int TAP_IsStable(int State);
/* The state one clock with TMS leads to from State. */
int TAP_NextState(int State, int TMS);

/* The path table's entry from Current to Target: the TMS bits (the first
 * clocked bit in bit 0) and their number. 0, or -1 for a state outside
 * 0 to 15 (the entry of equal states is 0 clocks). */
int TAP_GetPath(int Target, int Current, uint16_t* pTMS, uint16_t* pNumClocks);

/* The chain's current state (TAP_UNKNOWN until the first move of a run). */
int  TAP_GetState(void);
void TAP_ForgetState(void);
/* Clocks five TMS ones first when the state is unknown, then the table's
 * path to Target (TDI 0, no TDO), in one call each. */
void TAP_GotoState(int Target);

/* Shifts NumBits of TDI with TMS 0 (TMS 1 on the last bit when LastTMS),
 * reads TDO when pTDO is given and compares it under pMASK (all bits when
 * null; SMASK takes no part). Nothing without bits or without TDI. */
void SVF_ShiftSegment(uint32_t NumBits, const uint8_t* pTDI, const uint8_t* pTDO, const uint8_t* pMASK,
                      const uint8_t* pSMASK, int LastTMS);

/* The commands, on the SVF state of SVF.h. */
void ExecSDR(void);
void ExecSIR(void);
void ExecRUNTEST(uint32_t NumClocks, int IsSCK, int64_t MinTimeUs, int64_t MaxTimeUs);
void ExecSTATE(const int* paStates, int NumStates);
void ExecFREQUENCY(uint64_t Hz);

/* The executor table of these functions (SVF_SetExecutor's default). */
const SVF_EXECUTOR* TAP_GetJtagExecutor(void);

#ifdef __cplusplus
}
#endif

#endif
