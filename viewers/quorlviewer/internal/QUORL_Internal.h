/* The terminal rows of the probe library, looked up by name on first use
 * (the program binding does not carry them): -1 when the library lacks
 * one (after the binding's message). */
#ifndef QUORL_INTERNAL_H
#define QUORL_INTERNAL_H

#include <stdint.h>

int QUORL_Control(uint32_t Cmd, void* p);
int QUORL_Read(uint32_t Channel, void* pBuffer, uint32_t Size);
int QUORL_Write(uint32_t Channel, const void* pData, uint32_t Size);

#endif
