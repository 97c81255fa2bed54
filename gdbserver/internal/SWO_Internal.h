/* SWO_Internal: the SWO buffer as the SWO threads use it (SWO_Buffer.cpp). */
#ifndef SWO_INTERNAL_H
#define SWO_INTERNAL_H

#include <cstdint>

/* Creates the SWO buffer when missing: false when it cannot be allocated. */
bool SWO_EnsureBuffer(void);
/* Appends to the SWO buffer, dropping its oldest bytes (nothing without it). */
void SWO_Append(const void* pData, uint32_t NumBytes);
/* Frees the SWO buffer (it is made again by the next capture). */
void SWO_FreeBuffer(void);

#endif
