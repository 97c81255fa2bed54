/*
 * PARVICL: the command-line edition of the flash programmer Parvi. The
 * same application core as the GUI program, on the headless GUI services:
 * every log line goes to standard output, message boxes become lines and
 * answer their default, and a stand-in for the main window owns the
 * start-up record and answers the close requests. A run is start-up (job
 * 0, which runs the command line), then the exit sequence (job 1, then the
 * worker's shut-down); the exit code is the command-line error flag.
 *
 *   int main(int argc, char** argv) { return PARVICL_Run(argc, argv); }
 *
 * There is no window to keep the program alive: the command line is run
 * as if it ended with "-exit" when it has none, and a start without
 * arguments runs "-help -exit". One run per process (the worker ends with
 * it).
 */
#ifndef PARVICL_H
#define PARVICL_H

#include <string>
#include <vector>

/* The arguments the command-line edition runs: argv as given plus "-exit"
 * when no argument is that option, or "-help -exit" after the program's
 * name when there is no argument. argv[0] ("Parvi" when missing) first. */
std::vector<std::string> PARVICL_GetArguments(int argc, char** argv);

/* The line the help text ends with: what this edition does with its
 * command line. */
extern const char PARVICL_HELP_NOTE[];

/* One whole run on standard output (colour sequences only when it is a
 * terminal): 0, or 1 when an error was reported or start-up failed. */
int PARVICL_Run(int argc, char** argv);

#endif
