/*
 * APP_Main: Parvi's Qt program: the application, the main window (which
 * installs the Qt GUI services and posts job 0), the event loop, and the
 * exit code of the command line (0, or 1 once an error was reported).
 *
 *   int main(int argc, char** argv) { return APP_Main(argc, argv, 1); }
 */
#ifndef APP_MAIN_H
#define APP_MAIN_H

#include <QString>
#include <QtGlobal>

int APP_Main(int argc, char** argv, int ViewMode);

/* The program's Qt message handler: with the program log on, warnings and
 * criticals become "WARNING: Qt: <text>" lines of the log (and so reach
 * the log file); with it off they are dropped, as is everything else. */
void APP_QtMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text);

#endif
