/*
 * APP_Main: Parvi's Qt program: the application, the main window (which
 * installs the Qt GUI services and posts job 0), the event loop, and the
 * exit code of the command line (0, or 1 once an error was reported), on
 * the shared entry (APP_ENTRY.h, which also holds the Qt message handler).
 *
 *   int main(int argc, char** argv) { return APP_Main(argc, argv, 1); }
 */
#ifndef APP_MAIN_H
#define APP_MAIN_H

#include "APP_ENTRY.h"

int APP_Main(int argc, char** argv, int ViewMode);

#endif
