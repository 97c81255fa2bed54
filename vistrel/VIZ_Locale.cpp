/*
 * Numbers in Vistrel's files are written and read with the C library's
 * conversions, which follow LC_NUMERIC: the program keeps it at "C".
 */
#include <locale.h>

#include "VIZ_APP.h"

void VIZ_SetNumericLocale(void) { setlocale(LC_NUMERIC, "C"); }
