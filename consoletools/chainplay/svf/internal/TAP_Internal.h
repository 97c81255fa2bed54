/*
 * TAP_Internal: the executor's own state change, for its files only.
 */
#ifndef TAP_INTERNAL_H
#define TAP_INTERNAL_H

/* The chain is now in State (a shift left it in Exit1, a move at its target). */
void TAP_SetState(int State);

#endif
