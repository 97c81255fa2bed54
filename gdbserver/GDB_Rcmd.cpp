/* GDB_Rcmd: "qRcmd,": the monitor packet, then a status update request
 * whatever its outcome (a command may have changed what the GUI edition's
 * panel shows). */
#include "GDB.h"

void GDB_HandleRcmd(GDB_CONTEXT* pCtx, const char* sHex) {
  GDB_HandleMonitorPacket(pCtx, sHex);
  GDBSRV_RequestGUIUpdate();
}
