/*
 * CONNSRV_BINDING: the connection server's binding of the probe library.
 * The server calls nearly the whole C interface on behalf of its clients:
 * the 296 names of names.txt, each through a wrapper of that exact name
 * with the library function's arguments. A wrapper resolves its name on its
 * first call and keeps the address; while the library lacks the function
 * every call shows the "DLL function ... not found !" message again and
 * returns the row's value when missing of ZELVO_API.h (-1, 1, an error
 * text or null), never a success.
 *
 *   const char* sErr = ZELVO_Open();          // a wrapper, as every bound name
 *   for (const CONNSRV_BOUND_NAME& b : CONNSRV_aBoundNames) { ...b.sName... }
 *
 * The wrappers of names that the program binding (foundation) or the
 * console binding (netbase) already defines come from there; this library
 * defines the rest, generated at build time from names.txt and the binding
 * columns of ZELVO_API.h.
 */
#ifndef CONNSRV_BINDING_H
#define CONNSRV_BINDING_H

#include "PROBEDLL.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CONNSRV_NUM_BOUND_NAMES 296u

typedef struct CONNSRV_BOUND_NAME {
  const char* sName;      /* the name as the library exports it */
  void*       pfWrapper;  /* the wrapper of that name */
} CONNSRV_BOUND_NAME;

/* Every bound name with its wrapper, in the order of names.txt. */
extern const CONNSRV_BOUND_NAME CONNSRV_aBoundNames[CONNSRV_NUM_BOUND_NAMES];

#ifdef __cplusplus
}
#endif

#endif
