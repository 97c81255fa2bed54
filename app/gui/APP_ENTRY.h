/*
 * APP_ENTRY: the entry of a flash programmer's Qt program: the show command
 * mapped to the window mode, the Qt application, the program's main window
 * (whose constructor installs the Qt GUI services and posts job 0), the
 * event loop, and the exit code of the command line (0, or 1 once an error
 * was reported).
 *
 *   APP_UseParvi();
 *   return APP_ProgramEntry(argc, argv, 1, [](int c, char** v, int m) -> QMainWindow* { return new MainWindow(c, v, m); });
 */
#ifndef APP_ENTRY_H
#define APP_ENTRY_H

#include <QString>
#include <QtGlobal>

class QMainWindow;

/* Builds the program's main window in the given mode (0 hidden, 1 normal,
 * 2 minimised, 3 maximised). */
typedef QMainWindow* APP_CREATE_WINDOW_FUNC(int argc, char** argv, int ViewMode);

/* The window mode of a show command: 0, 2 and 3 as they are, anything
 * else 1 (normal). */
int APP_MapShowCommand(int ShowCmd);

/* Runs the program; the application and the window are deleted before it
 * returns the command-line error flag. */
int APP_ProgramEntry(int argc, char** argv, int ShowCmd, APP_CREATE_WINDOW_FUNC* pfCreateWindow);

/* The programs' Qt message handler: with the program log on, warnings and
 * criticals become "WARNING: Qt: <text>" lines of the log (and so reach
 * the log file); with it off they are dropped, as is everything else. */
void APP_QtMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text);

#endif
