/*
 * APP (ParviSPI's application layer, library spiflashapp): what the GUI
 * program ParviSPI adds on the SPI library: opening the probe on the SPI
 * or quad-SPI interface with the project's speed, reference voltage and
 * power check, closing it (4-byte mode left first where the chip needs
 * it), and its table of the framework with these two entries.
 *
 *   APP_UseParviSPIApp();                    // before job 0
 *   if (APP_OpenProbe(1, 1)) { ...; APP_CloseProbe(); }
 *
 * The SPI engine reaches them only through the table (APP_PROG_OpenProbe),
 * so the console edition links the same engine with its own pair. Worker
 * thread only.
 */
#ifndef APP_SPIAPP_H
#define APP_SPIAPP_H

#include <stdint.h>

#include "APP_PROGRAM.h"
#include "DYNBUFFER.h"
#include "FLASHDB.h"
#include "MEMAREA.h"
#include "PROJ_SPI.h"
#include "SPI_FLASH.h"

class CHexEditor;

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the probe when it is not open: selects it (APP_SelectProbe, with
 * the connection lines when LogConnection), opens the library, and with a
 * project open on a probe that is no gang programmer applies the fixed
 * VTref, selects SPI (5) or, for a quad NOR chip, QSPI (14), sets the
 * project's speed and, when CheckPower, checks the target's voltage. 1
 * open, 0 not (reported; the probe is closed again and the next call
 * starts from selection). */
int  APP_OpenProbe(int CheckPower, int LogConnection);
/* Closes an open probe (nothing otherwise). */
void APP_CloseProbe(void);
int  APP_IsProbeOpen(void);

/*********************************************************************
 * Data images and target memory in data windows (APP_SpiData.cpp)
 */
/* The fit check before the image is built into a programmer's file: 0 when
 * every range of pImage lies inside the chip's sectors (no check for an
 * auto-detected chip) or the user let the image be moved there, -1 when it
 * does not fit (reported). */
int  APP_CheckDataFitsFlash(MEMAREA* pImage);
/* The whole chip, or a range, read into a new data window titled "Target
 * memory (...)". The range comes from the text "start,end" (hexadecimal;
 * a bad text sets the command-line error flag), or without one from the
 * address question; an inverted range is refused. */
CHexEditor* APP_ReadChipIntoWindow(void);
void APP_ReadRangeIntoWindow(const char* sRange);
/* Test data of the hexadecimal size in the text into a new data window: 0,
 * or negative (a bad text, a ',' and more, no image). */
int  APP_GenerateTestDataIntoWindow(const char* sSize);

/*********************************************************************
 * The stand-alone programmer's files (APP_SpiVorder.cpp)
 */
/* The configuration file of the open project into an initialised buffer
 * (APP_InitVorderBuffer): 0, or -1 (reported; nothing of it may be stored). */
int  APP_WriteVorderConfig(DYNBUFFER* pBuf);
/* The data file of pImage (null: the "No data file open" box) after the
 * fit check: 0 or -1 (reported). */
int  APP_WriteVorderDataOf(DYNBUFFER* pBuf, MEMAREA* pImage);
/* After the probe was opened for a download: null when it can take the
 * files (capabilities 26, file download, and 72, SPI in stand-alone mode),
 * else the text that refuses it. */
const char* APP_CheckVorderDownloadSpi(void);

/*********************************************************************
 * The main window's view of the program (APP_SpiWindow.cpp)
 */
/* The enable state of the menus, 9 bytes in this order; the last four are
 * 0 without a project. */
typedef struct APP_MENU_STATE {
  uint8_t HasRecentProjects;
  uint8_t HasRecentDataFiles;
  uint8_t HasDataWindows;
  uint8_t ActiveWindowStatus;  /* the active data window's status (1 modified) */
  uint8_t ProjectOpen;
  uint8_t ProjectModified;
  uint8_t Connected;
  uint8_t ModuleSelection;     /* the project's UseATEModuleSelection */
  uint8_t IsNorFlash;          /* the project's FlashType is 1 */
} APP_MENU_STATE;

/* What the project information tree shows. */
typedef struct APP_PROJECT_INFO {
  SPI_PROJ_GENERAL General;
  SPI_PROJ_CPU     Cpu;
  SPI_FLASH_PARAMS Flash;
  FLASHDB_DEVICE   Device;            /* the chip's database entry; zeros when none */
  char             acProjectName[128];/* the project file's base name, empty when none */
  int32_t          DeviceIndex;       /* of the entry: the EEPROM list's or the NOR/FRAM list's */
  uint8_t          Connected;
  uint8_t          ProjectOpen;
  uint8_t          aPad[2];
} APP_PROJECT_INFO;

/* Which of the main window's menu elements the state enables (1) and what
 * the connect action reads; what is not listed stays enabled. */
typedef struct APP_MENU_ENABLES {
  uint8_t RecentFiles;       /* "Recent &Files" */
  uint8_t RecentProjects;    /* "Recent &Projects" */
  uint8_t DataActions;       /* merge, save as, Vorder data file, relocate, delete range, eliminate */
  uint8_t SaveData;          /* "&Save data file" */
  uint8_t SaveProject;       /* "Sa&ve project" */
  uint8_t ProjectActions;    /* save as, close, Vorder config and downloads, project settings */
  uint8_t TestAndRead;       /* "&Test", "&Generate test data...", "&Read back", "&Entire chip", "&Range..." */
  uint8_t Erase;             /* "&Erase sectors", "Erase c&hip" */
  uint8_t ImageActions;      /* "&Program", "Pro&gram && Verify", "&Auto", "&Verify" */
  uint8_t Connect;           /* the connect action */
  uint8_t ConnectReadsDisconnect;  /* its text is "&Disconnect", else "&Connect" */
} APP_MENU_ENABLES;
void APP_GetMenuEnables(const APP_MENU_STATE* pState, APP_MENU_ENABLES* pEnables);

/* The project information tree's rows, in its order: 0-2 in "General"
 * (page 0), 3 in "Setup" (page 1), 4-31 in "Flash" (page 4). */
#define APP_INFO_NUM_ROWS 32
const char* APP_GetInfoRowCaption(int Row);  /* null beyond the table */
int         APP_GetInfoRowPage(int Row);     /* the project settings page its button opens; -1 beyond */
/* One visible row and its value text. */
typedef struct APP_INFO_ROW {
  int32_t Row;
  char    acValue[160];
} APP_INFO_ROW;
/* The rows the record shows, in table order, into paRows (at most
 * APP_INFO_NUM_ROWS): their number, 0 without an open project (the tree
 * is then disabled and empty). */
int APP_GetProjectInfoRows(const APP_PROJECT_INFO* pInfo, APP_INFO_ROW* paRows);

void APP_GetMenuState(APP_MENU_STATE* pState);
void APP_GetProjectInfo(APP_PROJECT_INFO* pInfo);
/* Fill the records and hand them to the main window (nothing without one). */
void APP_UpdateMenuState(void);
void APP_UpdateProjectInfo(void);
/* The program's and the probe library's version lines into the log. */
void APP_LogVersionInfo(void);
/* The main window's file dialogs (GUI_ShowFileDialogOpen/Save). */
int  APP_ShowFileDialogOpen(char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                            const char* sSelFilter);
int  APP_ShowFileDialogSave(char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                            const char* sSelFilter);

/* ParviSPI's table with the probe entries above (built once), and its
 * installation (APP_SetProgram). */
const APP_PROGRAM* APP_GetParviSPIAppProgram(void);
void APP_UseParviSPIApp(void);

#ifdef __cplusplus
}
#endif

#endif
