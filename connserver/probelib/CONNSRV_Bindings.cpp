/*
 * The connection server's own wrappers: one per bound name that neither
 * the program nor the console binding defines (CONNSRV_BoundNames.inc,
 * written by the build), and the table of all bound names, which also
 * keeps every wrapper of the three bindings in the program.
 */
#include "PROBEDLL_Bind.h"
#include "CONNSRV_BINDING.h"
#include "CONNSRV_BoundNames.inc"

#define CONNSRV_ROW(N, R, P, A, M, Prog, Cons) CONNSRV_BIND_##N(N, R, P, A, M)
ZELVO_API_FUNCS(CONNSRV_ROW)

#define CONNSRV_NAME_ROW(Name) {#Name, reinterpret_cast<void*>(&Name)},
const CONNSRV_BOUND_NAME CONNSRV_aBoundNames[CONNSRV_NUM_BOUND_NAMES] = {CONNSRV_BOUND_NAMES(CONNSRV_NAME_ROW)};
static_assert(sizeof(CONNSRV_aBoundNames) / sizeof(CONNSRV_aBoundNames[0]) == CONNSRV_NUM_BOUND_NAMES,
              "names.txt holds every bound name");
