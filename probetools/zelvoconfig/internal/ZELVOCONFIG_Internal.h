/*
 * What the configurator core's files share and callers do not see: the
 * probe access pattern of the probe jobs (text commands, open, close) and
 * the zeroing of blocks that may hold a WiFi password.
 */
#ifndef ZELVOCONFIG_INTERNAL_H
#define ZELVOCONFIG_INTERNAL_H

#include <stdint.h>

/* Sends the text commands in order (without a result buffer, or each with
 * a 256-byte one); their answers are not used. */
void CFG_SendCommands(const char* const* asCmd, uint32_t NumCmds, int WithReply);
/* Opens the selected probe (OpenEx without handlers): null, or the
 * library's error text. */
const char* CFG_OpenProbe(void);
/* Closes the probe when the library reports it open. */
void CFG_CloseIfOpen(void);
/* Zeroes the block in a way the compiler keeps, then frees it (null ignored). */
void CFG_ZeroFree(void* p, uint32_t NumBytes);
/* Copies a text field of SrcSize bytes that need not be terminated into
 * sDest (DestSize bytes, always terminated, cut to fit). */
void CFG_CopyField(char* sDest, uint32_t DestSize, const char* sSrc, uint32_t SrcSize);
/* The index of the first character of the text that begins sNeedle, or -1
 * (both may be null). */
int  CFG_Contains(const char* sText, const char* sNeedle);

#endif
