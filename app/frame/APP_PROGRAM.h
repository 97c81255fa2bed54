/*
 * APP_PROGRAM: what the application framework asks of the program that
 * runs on it. The framework (reporting, settings, recent files, data files
 * and windows, the command-line engine, probe selection, serial-number
 * files, the stand-alone programmer's files) knows no program: its product
 * texts, its project and its target operations are reached through the
 * one table the program installs at start, before job 0 is posted.
 *
 *   static const APP_PROGRAM _Program = {"Frame Test", "V9.64", ...};
 *   APP_SetProgram(&_Program);
 *
 * The lower libraries of a program reach the program's upper layers the
 * same way (the flash engine opens the probe through APP_PROG_OpenProbe),
 * so no library calls into one above it. Every entry may be null: a null
 * text reads as "", a null function does nothing, and where the caller
 * needs a result the call gives the failure result named below with one
 * log line naming the missing entry. A program that installs nothing runs
 * on the defaults: empty texts and null entries. The table is read by
 * every thread and must not change while the program runs (a test may
 * install its own before it starts the worker).
 */
#ifndef APP_PROGRAM_H
#define APP_PROGRAM_H

#include <stdint.h>

#include "DYNBUFFER.h"
#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

struct APP_CONNECT_SETTINGS;  /* APP_CONNECT.h */
struct APP_SN_FIELDS;         /* SNFILE.h */

/* What the data windows take from the open project. */
typedef struct APP_PROJECT_VIEW {
  uint8_t ReadOnly;   /* data windows of the project are read-only */
  uint8_t BigEndian;  /* the target's byte order */
  uint8_t aPad[2];
} APP_PROJECT_VIEW;

/* Which serial-number file of the project (APP_PROGRAM.pfGetSNFileName). */
#define APP_SN_FILE_SERIAL 0  /* "<name>_Serial.txt": the next number */
#define APP_SN_FILE_LIST   1  /* "<name>_SNList.txt": the data of each number */

typedef struct APP_PROGRAM {
  /* Product texts */
  const char* sProductName;       /* "Parvi" */
  const char* sVersionText;       /* "V9.64" */
  const char* sAppTitle;          /* "Kovren Parvi V9.64": the main window's title */
  const char* sBoxTitle;          /* "Parvi V9.64": the title of the program's boxes */
  const char* sRegistryKey;       /* "Software\Kovren\Parvi": the program's key of the current user */
  const char* sSettingsFile;      /* "ParviSettings.ini" in the per-user application-data folder */
  const char* sAppLogName;        /* "Parvi": the program log's default file "<name>.log" */
  const char* sLibLogName;        /* "VezorEVI": the probe library log's default file */
  const char* sStartActionValue;  /* "DontShowAgainStartParvi": the start action's registry value */
  const char* sProjectExt;        /* ".parvi": a path of this extension is opened as a project */
  const char* sProjectFilter;     /* "Parvi project files (*.parvi)": its file-dialog filter */
  /* The error box is titled "<box title> <suffix>" (Parvi: "Error"; null:
   * the box title alone); the error, warning and info boxes have one
   * button with this text (Parvi: "O.K."; null: "OK"). */
  const char* sErrorBoxSuffix;
  const char* sBoxButton;

  /* The target */
  /* The end of an outermost operation that failed, after its error box
   * (Parvi leaves no connection behind). */
  void (*pfOnOperationFailed)(void);
  /* Leaves the target before the stand-alone programmer's files are sent. */
  void (*pfDisconnectTarget)(void);
  /* Opens the probe when it is not open: 1 open, 0 not (reported).
   * Without an entry: 0. */
  int  (*pfOpenProbe)(int SelectInterface, int Verbose);
  void (*pfCloseProbe)(void);
  /* "-readchip": the whole flash into a new data window. */
  void (*pfReadChip)(void);
  /* A target connection was made: the program's supervision of the target
   * (Parvi: the voltage monitor) starts. */
  void (*pfOnTargetConnected)(void);
  /* The production settings were stored while a project is open: the
   * program applies what the target connection keeps of them. */
  void (*pfOnProductionSettings)(void);

  /* The open project */
  int  (*pfIsProjectOpen)(void);  /* 1 open; without an entry: 0 */
  /* The project's connection fields (probe selection): 0 filled, -1 no
   * project. Without an entry: -1. */
  int  (*pfGetProjectConnection)(struct APP_CONNECT_SETTINGS* pSettings);
  /* What the data windows show of the project: 0, -1 no project (and
   * without an entry). */
  int  (*pfGetProjectView)(APP_PROJECT_VIEW* pView);
  /* The project's data file and its start address: 0, -1 no project (and
   * without an entry). */
  int  (*pfGetProjectDataFile)(char* sPath, uint32_t PathSize, uint32_t* pStartAddr);
  /* Remembers the data file of the project (a new path, a new address). */
  void (*pfSetProjectDataFile)(const char* sPath, uint32_t StartAddr);
  /* The start address proposed for a binary file (Parvi: the current
   * bank's base). Without an entry: 0. */
  uint32_t (*pfGetDefaultStartAddr)(void);
  /* The range proposed by "Read range" before one was entered: 0, -1 none
   * (and without an entry). */
  int  (*pfGetDefaultReadRange)(uint64_t* pStart, uint64_t* pEnd);
  /* The project file's name (empty for an unnamed project): 0, -1 no
   * project (and without an entry). */
  int  (*pfGetProjectFileName)(char* sBuf, uint32_t BufSize);
  /* The project life cycle: each 0 on success; without an entry -1. Open
   * and create answer the program's own results, 0 for success. A null or
   * empty name creates an unnamed project / asks with the save dialog. */
  int  (*pfOpenProject)(const char* sPath);
  int  (*pfCreateProject)(const char* sPath);
  int  (*pfSaveProject)(void);
  int  (*pfSaveProjectAs)(const char* sPath);
  int  (*pfCloseProject)(void);
  /* The production record's serial-number fields: 0, -1 no project (and
   * without an entry; the fields are then zero). The setter stores them
   * back into the record. */
  int  (*pfGetSNFields)(struct APP_SN_FIELDS* pFields);
  void (*pfSetSNFields)(const struct APP_SN_FIELDS* pFields);
  /* The path of a serial-number file (APP_SN_FILE_*) beside the project:
   * 0, -1 (and without an entry). */
  int  (*pfGetSNFileName)(int File, char* sBuf, uint32_t BufSize);

  /* The stand-alone programmer */
  /* After the probe was opened for a download: null when the program lets
   * the download go on, else the text that refuses it. Without an entry
   * nothing is refused. */
  const char* (*pfCheckVorderDownload)(void);
  /* The configuration file and the data file of an image for the open
   * project into an initialised buffer: 0, -1 (reported). Without an
   * entry: -1. */
  int  (*pfWriteVorderConfig)(DYNBUFFER* pBuf);
  int  (*pfWriteVorderData)(DYNBUFFER* pBuf, MEMAREA* pImage);
  /* Non-zero: the program's configuration file never carries script code,
   * so sending it needs no programmer of hardware version 5 (0: it may, as
   * Parvi's does). */
  uint8_t VorderConfigHasNoScript;

  /* The main window's view of the program's state */
  void (*pfUpdateMenuState)(void);
  void (*pfUpdateProjectInfo)(void);
  void (*pfUpdateWindowTitle)(void);
} APP_PROGRAM;

/* Installs the table (null: the defaults); the framework keeps the pointer,
 * so the table must live as long as the program. */
void APP_SetProgram(const APP_PROGRAM* pProgram);
/* The installed table, or one of empty texts and null entries. Never null. */
const APP_PROGRAM* APP_GetProgram(void);
/* A text of the table, "" for null. */
const char* APP_ProgramText(const char* sText);

/* The product texts of a product name and the suite's version: "V9.64",
 * "Kovren <name> V9.64", "<name> V9.64", "Software\Kovren\<name>". */
typedef struct APP_PRODUCT_TEXTS {
  char acVersion[16];
  char acAppTitle[64];
  char acBoxTitle[64];
  char acRegistryKey[64];
} APP_PRODUCT_TEXTS;
void APP_MakeProductTexts(const char* sProductName, APP_PRODUCT_TEXTS* pTexts);
/* Makes the texts of the product name into pTexts and points the table's
 * product name, version, titles and registry key at them. */
void APP_SetProductTexts(APP_PROGRAM* pProgram, const char* sProductName, APP_PRODUCT_TEXTS* pTexts);

/* The calls of the table's entries, with the results above for a missing
 * one. */
void     APP_PROG_OnOperationFailed(void);
void     APP_PROG_DisconnectTarget(void);
int      APP_PROG_OpenProbe(int SelectInterface, int Verbose);
void     APP_PROG_CloseProbe(void);
void     APP_PROG_ReadChip(void);
void     APP_PROG_OnTargetConnected(void);
void     APP_PROG_OnProductionSettings(void);
int      APP_PROG_IsProjectOpen(void);
int      APP_PROG_GetProjectConnection(struct APP_CONNECT_SETTINGS* pSettings);
int      APP_PROG_GetProjectView(APP_PROJECT_VIEW* pView);
int      APP_PROG_GetProjectDataFile(char* sPath, uint32_t PathSize, uint32_t* pStartAddr);
void     APP_PROG_SetProjectDataFile(const char* sPath, uint32_t StartAddr);
uint32_t APP_PROG_GetDefaultStartAddr(void);
int      APP_PROG_GetDefaultReadRange(uint64_t* pStart, uint64_t* pEnd);
int      APP_PROG_GetProjectFileName(char* sBuf, uint32_t BufSize);
int      APP_PROG_OpenProject(const char* sPath);
int      APP_PROG_CreateProject(const char* sPath);
int      APP_PROG_SaveProject(void);
int      APP_PROG_SaveProjectAs(const char* sPath);
int      APP_PROG_CloseProject(void);
int      APP_PROG_GetSNFields(struct APP_SN_FIELDS* pFields);
void     APP_PROG_SetSNFields(const struct APP_SN_FIELDS* pFields);
int      APP_PROG_GetSNFileName(int File, char* sBuf, uint32_t BufSize);
const char* APP_PROG_CheckVorderDownload(void);
int      APP_PROG_WriteVorderConfig(DYNBUFFER* pBuf);
int      APP_PROG_WriteVorderData(DYNBUFFER* pBuf, MEMAREA* pImage);
void     APP_PROG_UpdateMenuState(void);
void     APP_PROG_UpdateProjectInfo(void);
void     APP_PROG_UpdateWindowTitle(void);

#ifdef __cplusplus
}
#endif

#endif
