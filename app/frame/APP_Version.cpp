/*
 * The program's version and product texts: those of the program's table
 * (APP_PROGRAM.h), "" before one is installed. APP_MakeProductTexts forms
 * them from a product name and the suite's version numbers.
 */
#include "APP.h"

#include "APP_PROGRAM.h"

const char* APP_GetProductName(void) { return APP_ProgramText(APP_GetProgram()->sProductName); }

const char* APP_GetVersionText(void) { return APP_ProgramText(APP_GetProgram()->sVersionText); }

const char* APP_GetAppTitle(void) { return APP_ProgramText(APP_GetProgram()->sAppTitle); }

const char* APP_GetProductVersion(void) { return APP_ProgramText(APP_GetProgram()->sBoxTitle); }

const char* APP_GetRegistryKey(void) { return APP_ProgramText(APP_GetProgram()->sRegistryKey); }
