/*
 * What the two files of the stand-alone programmer share: little-endian
 * stores, the header's text and the seal of length and CRC.
 */
#ifndef VORDER_INTERNAL_H
#define VORDER_INTERNAL_H

#include <stdint.h>

#include "VORDER.h"

void VORDER__Put32(uint8_t* p, uint32_t v);
/* The header text "Vorder <sKind> File V1.0 - Generated <date> <time> with
 * <sVersion>" at offset 0 (cut before the length field): 0 or -1. */
int  VORDER__WriteHeaderText(DYNBUFFER* pBuf, const char* sKind, const char* sVersion);
/* The length L and the CRC-32 over bytes 0 to 247 and 256 to L into the
 * header: 0 or -1. */
int  VORDER__Seal(DYNBUFFER* pBuf, uint32_t L);

#endif
