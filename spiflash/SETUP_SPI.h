/*
 * SETUP (ParviSPI): the SPI programmer's own keys of its settings file
 * "ParviSPI.ini", section OPERATION: the switches of the SPI engine's
 * operations. The file itself, its PROJECT, PATH and LOG keys and the
 * command-line overrides are the framework's (SETUP.h), on the file the
 * program's table names.
 *
 *   if (SETUP_GetAutoBlankCheck()) { ...blank-check before programming... }
 *
 * Getters answer the key's default when it is missing (also before
 * SETUP_Init); setters write the whole file at once and return the store's
 * result (0, -1). Safe from any thread (the store has its lock).
 */
#ifndef SETUP_SPI_H
#define SETUP_SPI_H

#ifdef __cplusplus
extern "C" {
#endif

int SETUP_GetAutoMode(void);        /* 0: programming erases the sectors the image touches, else the selected ones */
int SETUP_GetAutoDisconnect(void);  /* 0: stay connected after a target operation */
int SETUP_GetAutoBlankCheck(void);  /* 1: blank-check the area before programming */
int SETUP_GetSkipBlankAreas(void);  /* 0: reading the flash keeps blank areas */

int SETUP_SetAutoMode(int Value);
int SETUP_SetAutoDisconnect(int Value);
int SETUP_SetAutoBlankCheck(int Value);
int SETUP_SetSkipBlankAreas(int Value);

#ifdef __cplusplus
}
#endif

#endif
