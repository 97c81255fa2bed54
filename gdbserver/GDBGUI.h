/*
 * GDBGUI: the parts of the GUI edition ZelvoGDBServer that need no window:
 * its settings file "ZelvoGDBServerSettings.ini" (defaults, load, save),
 * its command line, banner, server start and the body of its
 * "MainBGThread". They run the server core (GDBSRV) with the edition's
 * differences; everything that asks or shows goes through the edition's
 * table GDBSRV_UI, which the main window (gdbserver/gui/) installs before
 * any of these run.
 *
 *   if (argc > 1) GDBGUI_InitSettings(GDBSRV_GetSettings()); else GDBGUI_LoadSettings();
 *   if (GDBGUI_ParseCommandLine(argc, argv) == 0) { GDBGUI_StartServer(); ... }
 *   GDBSRV_Shutdown(); GDBGUI_SaveSettings();
 *
 * The settings store (SETTINGS) holds the file from the first open until
 * SETTINGS_Exit; load and save run on the GUI thread while no server thread
 * runs.
 */
#ifndef GDBGUI_H
#define GDBGUI_H

#include <stdint.h>

#include "GDBSRV.h"

struct ZELVO_DEVICE_INFO;

#ifdef __cplusplus
extern "C" {
#endif

#define GDBGUI_SETTINGS_FILE_NAME "ZelvoGDBServerSettings.ini"
#define GDBGUI_VOLTAGE_TIMEOUT_MS 5000  /* how long the GUI edition waits for target voltage */
#define GDBGUI_VOLTAGE_READ_EVERY 11    /* a healthy target's voltage is read every 11th pass */

/* GDBGUI_ParseCommandLine results. */
#define GDBGUI_CMDLINE_START   0     /* start the server */
#define GDBGUI_CMDLINE_DONE    1     /* "-listprobes" printed its list: end with 0 */
#define GDBGUI_CMDLINE_ERROR (-1)    /* shown in a box: end with -1 */

/*********************************************************************
 * Settings file
 */
/* The file's path: the application-data folder and the file name. 0, or
 * -1 when the folder cannot be had or the path does not fit. */
int  GDBGUI_GetSettingsPath(char* sBuffer, uint32_t BufferSize);
/* Opens the store on the file unless it already has a file, with
 * GDBSRV_OnDLLError (an "ERROR: " line) as its error handler. */
void GDBGUI_OpenSettingsFile(void);
/* Clears the record and sets the GUI edition's defaults: the console's,
 * with a target-voltage wait of GDBGUI_VOLTAGE_TIMEOUT_MS, USB and the fixed
 * speed mode. */
void GDBGUI_InitSettings(GDBSRV_SETTINGS* pSettings);
/* Defaults, then every key the file has (a missing or unreadable key keeps
 * its default; unreadable ones are reported), the loaders chosen per flash
 * bank of a device the probe library knows, and the speed modes. */
void GDBGUI_LoadSettings(void);
/* Writes every key from the record in the file's order and replaces the
 * FLASH sections by those of the banks whose loader is not the default, as
 * one batch of the store saved once. */
void GDBGUI_SaveSettings(void);

/* The record of a device the probe library knows, read through its
 * VEZOREVI_ names (ZelvoNames 0) or its ZELVO_ names: the device's index,
 * or -1 for an unknown device or a failing read. */
int  GDBGUI_ReadDeviceInfo(const char* sDevice, struct ZELVO_DEVICE_INFO* pInfo, int ZelvoNames);
/* Its flash banks: the list ends at the first without a name, at most 16. */
uint32_t GDBGUI_CountBanks(const struct ZELVO_DEVICE_INFO* pInfo);

/*********************************************************************
 * Start-up and threads
 */
/* The console parser with the edition's differences: errors and warnings
 * also asked in boxes, "-version" only recorded, no echo. GDBGUI_CMDLINE_*. */
int  GDBGUI_ParseCommandLine(int argc, char** argv);
/* Title with " GUI Version" and the probe library's version line. */
void GDBGUI_PrintBanner(void);
/* Log, banner, start settings, server threads (GDBSRV_StartWith); 0, or
 * GDBSRV_EXIT_UNKNOWN. */
int  GDBGUI_StartServer(void);
/* "MainBGThread" of the GUI edition; returns 0. */
uint32_t GDBGUI_MainBGThread(void* pParam);
/* Sets the exit flag and requests a status update (the window then closes). */
void GDBGUI_RequestExit(void);
/* 0 "little", 1 "big", 2 "little + big", other "unknown". */
const char* GDBGUI_GetEndianName(int Endian);

/*********************************************************************
 * Questions (the edition's GDBSRV_UI entries pfOnUnusedSWI and
 * pfOnUnsupportedSemihosting; asked through GDBSRV_UIAsk)
 */
/* A foreign SWI halted the core: with the settings' SemiUnusedSWI set,
 * GDBSRV_SWI_RESUME without asking; else "Software interrupt (SWI) 0x%X
 * occured in ..." with "Yes" (set the switch, resume), "No" (the line
 * "...Target halted @ semihosting vector (PC = ...)", stay halted) and a
 * close without an answer (resume, ask again next time). */
int  GDBGUI_AskSWIRestart(uint32_t SWI, int Thumb, uint64_t InstrAddr, uint64_t PC);
/* An unsupported semihosting operation: unless SemiSuppressWarnings is set,
 * asks whether to suppress the question next time ("Yes" sets it). */
void GDBGUI_AskUnsupportedSemihosting(const char* sOpReg, uint64_t Op);

#ifdef __cplusplus
}
#endif

#endif
