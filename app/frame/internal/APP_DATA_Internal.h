/*
 * What the data-file and data-window files share: the kind of data file an
 * extension names, the result of a cancelled address question, and the
 * remembered values of the editing operations.
 */
#ifndef APP_DATA_INTERNAL_H
#define APP_DATA_INTERNAL_H

#include <stdint.h>

enum APP_DATA_KIND {
  APP_DATA_NONE,  /* no extension, or one no reader or writer knows */
  APP_DATA_MOT,
  APP_DATA_HEX,   /* ".hex" and ".mcs" */
  APP_DATA_ELF,
  APP_DATA_BIN,   /* ".bin" and ".raw" */
  APP_DATA_TXT,
  APP_DATA_C,     /* written only */
};

#define APP_DATA_ERR_NO_ADDR (-2)  /* APP_ReadDataFile: the address question was cancelled */

APP_DATA_KIND APP_GetDataKind(const char* sPath);  /* by extension, ignoring case */
void APP_ResetDataEditDefaults(void);
/* "Address 0x%llX exceeds the 32-bit address space." for a value beyond
 * 32 bits: false after reporting it. */
bool APP_CheckAddr32(uint64_t Addr);

#endif
