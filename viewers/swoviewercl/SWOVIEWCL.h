/*
 * SWOVIEWCL: ZelvoSWOViewerCL, the console edition of the SWO viewer. It
 * takes its settings from the command line only (SWOVIEW's options), asks
 * for a device when none was given, determines the CPU clock and the SWO
 * speed, then runs one "TargetThread" that connects, enables SWO and polls
 * the shown stimulus ports every 2 ms, printing what arrives and recording
 * it in the optional output file. The main thread reads keys: 0 to 9 and a
 * to f toggle ports 0 to 15 (the thread restarts), any other key, the end
 * of input, Ctrl-C or SIGTERM end the program.
 *
 *   int main(int argc, char** argv) { return SWOVIEWCL_Main(argc, argv) & 0xFF; }
 *
 * Everything goes to standard output, errors as "\nERROR: " and the text.
 */
#ifndef SWOVIEWCL_H
#define SWOVIEWCL_H

#include <stdint.h>

/* Exit codes of SWOVIEWCL_Main (the process status is the low byte). */
#define SWOVIEWCL_EXIT_OK       0    /* a key ended the program */
#define SWOVIEWCL_EXIT_ERROR    (-1) /* a "-swoattach" error, or no compatible SWO speed */
#define SWOVIEWCL_EXIT_UNKNOWN  (-2) /* neither a device nor an SWO speed known */
#define SWOVIEWCL_EXIT_MEASURE  (-3) /* measuring the CPU clock failed */

#define SWOVIEWCL_STOP_STEPS    3000 /* 10 ms steps of waiting for the target thread to stop: 30 s */

/* The program: banner, command line, device and speeds, then the key loop.
 * One of the exit codes above. When the target thread could not be stopped
 * it ends the process itself (_exit with the code): the thread is still
 * inside the probe library. */
int SWOVIEWCL_Main(int argc, char** argv);

/* Without a device name: asks for one ("Device > ", one line of at most 1023
 * characters) and measures the CPU clock with it, unless the command line
 * gave the clock. 0, or -1 after an error (no name, failed measurement). */
int SWOVIEWCL_AskDevice(void);

/* Starts "TargetThread" (stop and done flags cleared). */
void SWOVIEWCL_StartThread(void);
/* Asks the thread to stop and waits up to 30 s for it; when it has not
 * stopped by then prints "Target thread did not stop." and, with
 * KeepWaiting, waits on until it does. 0 when no thread runs any more, -1
 * when it is still running (only without KeepWaiting). */
int SWOVIEWCL_StopThread(int KeepWaiting);

/* Prints target text up to its first zero byte: a CR that starts a CR LF
 * pair, starts the text or follows another CR is left out, every other CR
 * stays. One write, so texts of two threads never mix. */
void SWOVIEWCL_Print(const char* sText);
/* Prints "\nERROR: " and the text. */
void SWOVIEWCL_PrintError(const char* sText);
/* Formats (1023 characters of format, 2047 of text at most) and prints the
 * result as an error. */
void SWOVIEWCL_ReportError(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));

#endif
