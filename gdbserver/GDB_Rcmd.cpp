/* GDB_Rcmd: the console edition's entry of "qRcmd," (a GUI edition has
 * its own, which shows the command in its window first). */
#include "GDB.h"

void GDB_HandleRcmd(GDB_CONTEXT* pCtx, const char* sHex) { GDB_HandleMonitorPacket(pCtx, sHex); }
