/* GDBGUI_Start: the GUI edition's command line, banner, server start and
 * "MainBGThread". Each is the console edition's code with the edition's
 * differences; what the user sees of them goes through GDBSRV_UI (boxes,
 * status updates, the end of the program). */
#include "GDB.h"
#include "GDBGUI.h"

int GDBGUI_ParseCommandLine(int argc, char** argv) {
  /* The parser asks its error and warning lines through the installed
   * table; "-version" only sets ShowVersionOnly, which this edition does
   * not look at, and the command line is not echoed here. */
  int r = GDBSRV_ParseCommandLine(argc, argv);
  if (r < 0) {
    return GDBGUI_CMDLINE_ERROR;
  }
  return r == GDBSRV_CMDLINE_DONE ? GDBGUI_CMDLINE_DONE : GDBGUI_CMDLINE_START;
}

void GDBGUI_PrintBanner(void) { GDBSRV_PrintBannerOf(" GUI Version"); }

int GDBGUI_StartServer(void) { return GDBSRV_StartWith(GDBGUI_PrintBanner, GDBGUI_MainBGThread); }

uint32_t GDBGUI_MainBGThread(void*) { return GDB_WatchTargetVoltage(GDBGUI_VOLTAGE_READ_EVERY); }

void GDBGUI_RequestExit(void) {
  GDBSRV_SetExiting();
  GDBSRV_RequestGUIUpdate();
}

const char* GDBGUI_GetEndianName(int Endian) {
  static const char* const asName[] = {"little", "big", "little + big"};
  return Endian >= 0 && Endian < 3 ? asName[Endian] : "unknown";
}
