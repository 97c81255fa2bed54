/* GDB_MonitorCommand: runs the text of a "monitor" command. The command
 * table (help, memory, registers, run control, settings) is the monitor
 * module's; until it is linked in there is no command, which GDB is told
 * by the empty reply, as for any unknown command. */
#include "GDB.h"

int GDB_HandleMonitorCommand(GDB_CONTEXT*, const char*, char* sOut, uint32_t OutSize) {
  if (sOut != nullptr && OutSize > 0) {
    sOut[0] = '\0';
  }
  return -1;
}
