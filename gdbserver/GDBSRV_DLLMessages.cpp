/* GDBSRV_DLLMessages: the callbacks through which the probe library's
 * error, warning and log texts reach the console and the log file. */
#include "GDBSRV.h"
#include "OUT.h"

void GDBSRV_OnDLLError(const char* sText) { OUT_Error("%s\n", sText != nullptr ? sText : ""); }
void GDBSRV_OnDLLWarning(const char* sText) { OUT_Warning("%s\n", sText != nullptr ? sText : ""); }
void GDBSRV_OnDLLLog(const char* sText) { OUT_Printf("%s\n", sText != nullptr ? sText : ""); }
