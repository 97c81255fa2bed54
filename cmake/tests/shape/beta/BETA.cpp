/*
 * Builds on ALPHA's public function alone: 7 + 1 gives 8.
 */
#include "ALPHA.h"

int BETA_Value() { return ALPHA_Value() + 1; }
