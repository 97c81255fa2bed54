/* The program binding: one function per row of ZELVO_API.h that is marked
 * for it, each forwarding to the library function of the same name. */
#include "PROBEDLL_Bind.h"

#define PROBEDLL_PROGRAM_ROW(N, R, P, A, M, Prog, Cons) PROBEDLL_BIND_##Prog(N, R, P, A, M)
ZELVO_API_FUNCS(PROBEDLL_PROGRAM_ROW)
