/*
 * CL (ParviSPI_CL): the console edition of the SPI flash programmer. Its
 * command line is a script run from left to right (open a project, open a
 * data file, connect, erase, program, verify, read, save, disconnect); the
 * exit code is 0 when nothing failed, 1 when anything did, and -1 when the
 * "-parvilog" pre-scan found its value missing.
 *
 *   int r = CL_Main(argc, argv);            // the whole program
 *
 * The SPI engine reaches the probe through the program table, whose open
 * and close entries are APP_OpenProbe / APP_CloseProbe below. Single
 * threaded.
 */
#ifndef CL_H
#define CL_H

#include <stdint.h>

#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CL_PATH_SIZE 512  /* data-file and project paths: at most 511 characters */

/* The program: initialise, the script (the help without arguments), clean up. */
int  CL_Main(int argc, char** argv);
/* Device database, settings file, the "-parvilog" pre-scan, the banner,
 * the library's error handler and the unnamed project: 0, or -1 when the
 * pre-scan failed. */
int  CL_Init(int argc, char** argv);
/* Every "-parvilog" argument gives the program log file (the last wins);
 * the file is made anew when program logging is on. 0, or -1 for a
 * "-parvilog" without its value. */
int  CL_PreScanLog(int argc, char** argv);
void CL_PrintBanner(void);
/* The options from left to right; a syntax error ends the script. */
void CL_RunCommandLine(int argc, char** argv);
void CL_ShowHelp(void);
/* Disconnect, close the project (saved only with AutoSaveProject), free
 * the image, the settings store and the device database. */
void CL_Cleanup(void);

/* The letter suffix of the probe library's version (v % 100): "" for 0,
 * "a".."z" for 1..26, "z" and two digits above. */
void CL_FormatDllVersion(uint32_t Version, char* sBuf, uint32_t BufSize);

/* The current data image (null: none); a new one replaces (and frees) the old. */
MEMAREA* CL_GetImage(void);
void     CL_SetImage(MEMAREA* pImage);

/* Data files by extension: 0, or -1 (reported). Opening a ".parvi" path
 * opens that project. */
int APP_OpenDataFile(const char* sPath, int64_t StartAddr);
int APP_SaveDataFile(MEMAREA* pImage, const char* sPath, int64_t Start, int64_t End);

/* The probe: selected and opened once (1 open, 0 not: reported, closed);
 * closed with the chip left in 3-byte addressing. The program table's entries. */
int  APP_OpenProbe(int CheckPower, int LogConnection);
void APP_CloseProbe(void);
int  APP_IsProbeOpen(void);
/* Installs the program table (ParviSPI's with the two entries above). */
void CL_UseProgram(void);

#ifdef __cplusplus
}
#endif

#endif
