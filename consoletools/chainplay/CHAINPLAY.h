/*
 * CHAINPLAY: the SVF player program. It parses its command line, selects
 * and opens the probe, selects JTAG, plays one SVF file into the chain
 * (SVF.h) and ends with the outcome as exit code: 0 played, 1 command line,
 * connection or memory, 2 the file could not be opened or read, 3 an error
 * in the SVF text, 4 TDO did not match. All console text goes through
 * CONSOLE_Printf; "-LogFile" traces every step into a file.
 *
 *   return CHAINPLAY_Run(argc, argv);
 */
#ifndef CHAINPLAY_H
#define CHAINPLAY_H

#ifdef __cplusplus
extern "C" {
#endif

#define CHAINPLAY_EXIT_COMMAND_LINE 1  /* also a failed connection (and no memory, SVF_CLASS_MEMORY) */

/* The whole program; returns the exit code. */
int CHAINPLAY_Run(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
