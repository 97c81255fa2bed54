/*
 * QVIEW_HISTORY: the input line's history, a ring of N + 1 text slots of
 * which one always stays empty (the empty input position), so at most N
 * lines are kept. Up walks back (-1) to older lines, Down forward (+1) to
 * newer ones and finally to the empty position. Pure (no Qt, no lock): the
 * window calls it from the GUI thread only.
 *
 *   QVIEW_HISTORY h; HIST_Init(&h, 127); HIST_Add(&h, "help");
 *   const char* s; if (HIST_Step(&h, -1, &s) == 1) show(s);  HIST_Free(&h);
 */
#ifndef QVIEW_HISTORY_H
#define QVIEW_HISTORY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HIST_MAX_TEXT 0x100000u   /* longest line kept, in bytes */

typedef struct {
  char**   pasLine;      /* N + 1 slots, null = empty; owned by the ring */
  int32_t  LastIndex;    /* N: the highest slot index */
  uint32_t NewestIndex;  /* slot of the newest line; N + 2 while the ring is empty */
  uint32_t BrowseIndex;  /* slot shown by the last step (or the empty position) */
  uint8_t  Fresh;        /* a line was added since the last step */
} QVIEW_HISTORY;

/* Sets up an empty ring of N + 1 slots. 0, -1 (no ring, or N below 1: a
 * ring needs one slot for a line and one that stays empty), -2 (no memory). */
int HIST_Init(QVIEW_HISTORY* pHist, int32_t N);
/* Adds a copy of sText as the newest line; an empty text and a repeat of
 * the newest line are not stored twice. 0, -1 (no ring or null text),
 * -2 (no memory), -3 (longer than HIST_MAX_TEXT bytes; not kept). */
int HIST_Add(QVIEW_HISTORY* pHist, const char* sText);
/* Steps back (Dir -1) or forward (+1). 1: *psLine is the line (owned by the
 * ring, valid until the next add or free); 2: back at the empty input
 * position; 0: nothing to do (empty ring, oldest line, or already at the
 * empty position); -2: no line; -1: bad call. */
int HIST_Step(QVIEW_HISTORY* pHist, int Dir, const char** psLine);
/* Frees every line and the slots; the ring is empty afterwards. 0. */
int HIST_Free(QVIEW_HISTORY* pHist);

#ifdef __cplusplus
}
#endif

#endif
