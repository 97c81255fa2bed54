/*
 * APP (ParviSPI): the SPI programmer on the application framework: its
 * program table (product texts "Parvi SPI V9.64", the settings file
 * "ParviSPI.ini", the registry key "Software\Kovren\Parvi SPI" and the
 * entries through which the framework reaches the SPI project), and the
 * probe connection record built from the project or the command line.
 *
 *   APP_UseParviSPI();                      // before job 0; tests likewise
 *   APP_CONNECT_PARA c;  APP_GetConnectSettings(&c, pGeneral);
 *
 * Both SPI programs (the GUI and the console edition) link this library;
 * the table and the texts are built once, thread-safely, on first use and
 * never change afterwards.
 */
#ifndef APP_SPI_H
#define APP_SPI_H

#include "APP_CONNECT.h"
#include "APP_PROGRAM.h"
#include "PROJ_SPI.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The probe connection record: the framework's (APP_CONNECT.h), whose
 * HostIF is the connection mode (0 USB port, 1 USB serial number, 2 host
 * name), Number the port or serial number, acHostName the host, and
 * UseModuleSelection / aModuleSel the gang-module selection. The command
 * line's override (-usb, -ip) is kept by the framework. */
typedef struct APP_CONNECT_SETTINGS APP_CONNECT_PARA;

/* The override when the command line set one; else the mode and module
 * selection of the GENERAL record and, by mode, its USB port (0), serial
 * number (1) or host name (2); any other mode leaves the rest zero. Null
 * pGeneral without an override: all zero. */
void APP_GetConnectSettings(APP_CONNECT_PARA* pPara, const SPI_PROJ_GENERAL* pGeneral);

/* Builds the product texts once ("Parvi SPI", "V9.64", "Kovren Parvi SPI
 * V9.64", "Parvi SPI V9.64", "Software\Kovren\Parvi SPI"); the framework's
 * getters (APP.h) read them from the table. */
void APP_InitVersionStrings(void);
/* ParviSPI's table (built once, on first use). */
const APP_PROGRAM* APP_GetParviSPIProgram(void);
/* Installs it (APP_SetProgram). */
void APP_UseParviSPI(void);

#ifdef __cplusplus
}
#endif

#endif
