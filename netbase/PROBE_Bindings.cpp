/* The console build's own binding functions: the rows of ZELVO_API.h marked
 * for it. The rows it shares with the program binding come from PROBEDLL. */
#include "PROBEDLL_Bind.h"
#include "PROBE.h"

#define PROBE_CONSOLE_ROW(N, R, P, A, M, Prog, Cons) PROBEDLL_BIND_##Cons(N, R, P, A, M)
ZELVO_API_FUNCS(PROBE_CONSOLE_ROW)
