/*
 * Internal interface of the remote server core (not for other modules).
 */
#ifndef RSRV_INTERNAL_H
#define RSRV_INTERNAL_H

#include "RSRV.h"

/* The installed edition (never null). */
const RSRV_EDITION* RSRV__Edition(void);
/* Shows text through the edition; nothing for null or no bytes. */
void RSRV__ShowText(const char* pText, uint32_t NumBytes);

#endif
