/*
 * What Parvi's command-line files share: the handlers of its own options
 * (the shared ones are the framework's, CMDLINE.h).
 */
#ifndef CMDLINE_INTERNAL_H
#define CMDLINE_INTERNAL_H

#include <stdint.h>

#include "CMDLINE.h"

/* Test data (CMDLINE_Target.cpp) */
int CMDLINE_OnGenerateTestData(const char* sText, int OptionLen, int Pass);

/* Target (CMDLINE_Target.cpp) */
int CMDLINE_OnConnect(const char* sText, int OptionLen, int Pass);
/* The handlers below take the same parameters and return the same type as the ones above, so one
   function pointer type fits them all. Change the signature in each declaration and its definition
   together: in C++ a definition with other parameters is a separate overload, so a mismatch here
   still compiles and surfaces only as an unresolved symbol at link time, once something refers to
   the handler. */
int CMDLINE_OnDisconnect(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnEraseSectors(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnEraseChip(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnProgramVerify(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnProgram(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnAuto(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnVerify(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnReadRange(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnReadSectors(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSecureChip(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnUnsecureChip(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnCheckBlank(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnStartApp(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSetIDCode(const char* sText, int OptionLen, int Pass);

#endif
