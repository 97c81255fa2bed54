/* Placeholder translation unit that keeps the foundation library non-empty. */
#include "VERSION.h"
