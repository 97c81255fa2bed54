/*
 * GDBGUI_MAIN: the program ZelvoGDBServer. GDBGUI_Main is the whole
 * program (Qt application, main window, event loop); GDBGUI_Run is its part
 * after the application object exists, for tests that bring their own.
 *
 *   int main(int argc, char** argv) { return GDBGUI_Main(argc, argv); }
 */
#ifndef GDBGUI_MAIN_H
#define GDBGUI_MAIN_H

/* The exit code of GDBSRV_STATUS (the process status is its low byte). */
int GDBGUI_Main(int argc, char** argv);
/* Main window with the arguments, the event loop until the window closed,
 * the window deleted: the exit code. */
int GDBGUI_Run(int argc, char** argv);

#endif
