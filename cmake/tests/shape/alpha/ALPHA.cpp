/*
 * Passes the internal constant 7 out through a public function, so callers need no internal
 * header.
 */
#include "ALPHA.h"
#include "ALPHA_Internal.h"

int ALPHA_Value() { return ALPHA_SECRET; }
