/*
 * VIZ_PROJECT: the project record, its connection and sampling settings and
 * the trigger, and the project's life cycle. The record is kept by the
 * project module; every accessor copies under one mutex (never held across
 * a GUI request or a job), so any thread may read or store it.
 *
 *   VIZ_PROJECT Project;
 *   PROJ_GetProject(&Project);
 *   Project.Settings.SamplingPeriod = 500;
 *   PROJ_SetProject(&Project);       // counts a modification, updates the title
 *
 * The life-cycle calls (PROJ_Open ... PROJ_Exit) run on the worker inside
 * the project jobs; they ask the user through the GUI services.
 */
#ifndef VIZ_PROJECT_H
#define VIZ_PROJECT_H

#include <stdint.h>

struct VIZ_NODE;

/* Target interfaces as stored in the record. */
#define VIZ_IF_JTAG  0
#define VIZ_IF_SWD   1
#define VIZ_IF_FINE  3
#define VIZ_IF_CJTAG 7

/* Connection kinds; 4 in the file marks an existing session. */
#define VIZ_CONN_USB      1
#define VIZ_CONN_IP       2
#define VIZ_CONN_EXISTING 4

typedef struct VIZ_SETTINGS {
  char     acTargetDevice[128];
  char     acElfFile[260];
  char     acDataFile[260];   /* last export folder and name */
  char     acRawFile[260];
  char     acScriptFile[260];
  char     acIP[128];
  char     acNickname[128];
  uint32_t SerialNo;
  uint32_t TargetInterface;   /* VIZ_IF_* */
  uint32_t InterfaceSpeed;    /* kHz */
  uint8_t  IsQuorlSession;
  uint8_t  IsQuorlWithTimeStamp;
  uint8_t  IsQuorlPlus;       /* configured Quorl session */
  uint32_t SamplingPeriod;    /* us */
  uint32_t Connection;        /* VIZ_CONN_USB or VIZ_CONN_IP */
  uint32_t JTAG_DRPre;
  uint32_t JTAG_IRPre;
  uint8_t  IsExistingSession; /* Connection 4 in the file */
} VIZ_SETTINGS;

typedef struct VIZ_TRIGGER {
  struct VIZ_NODE* pSymbol;   /* the selected node watched; null = none */
  double           Level;
  uint8_t          On;
  uint8_t          Auto;      /* kept and stored only */
  uint8_t          Rise;
  uint8_t          Fall;
  uint8_t          Fired;
} VIZ_TRIGGER;

typedef struct VIZ_PROJECT {
  uint8_t      abLeading[8];  /* copied unchanged */
  VIZ_SETTINGS Settings;
  uint8_t      ShowGraph;
  uint8_t      ShowWatch;
  uint32_t     TimeResolutionUs;
  VIZ_TRIGGER  Trigger;
} VIZ_PROJECT;

/* Accessors. Setters store only when the value differs; the counting ones
 * (PROJ_SetProject, PROJ_SetSettings, PROJ_SetTrigger, PROJ_SetWindows,
 * PROJ_MarkModified) then increment the counter and update the title.
 * PROJ_SetSettings, PROJ_SetTrigger and PROJ_SetWindows store only while a
 * project is open. Setters return 1 when they stored, else 0. */
void PROJ_GetProject(VIZ_PROJECT* pOut);          /* zeros when no project is open */
int  PROJ_SetProject(const VIZ_PROJECT* pProject);  /* also applies it (VIZ_ApplyProject) */
int  PROJ_SetProjectQuiet(const VIZ_PROJECT* pProject);
void PROJ_GetSettings(VIZ_SETTINGS* pOut);
int  PROJ_SetSettings(const VIZ_SETTINGS* pSettings);
void PROJ_GetTrigger(VIZ_TRIGGER* pOut);
int  PROJ_SetTrigger(const VIZ_TRIGGER* pTrigger);
int  PROJ_SetWindows(uint8_t ShowGraph, uint8_t ShowWatch, uint32_t TimeResolutionUs);
int  PROJ_IsOpen(void);
/* Copies the path (bounded); -1 with sOut empty when no project is open. */
int  PROJ_GetPath(char* sOut, uint32_t Size);
void PROJ_SetPath(const char* sPath);
int  PROJ_HasFile(void);                          /* opened from or saved to a file */
int  PROJ_GetModified(void);
void PROJ_SetModified(int Count);                 /* also updates the title */
void PROJ_MarkModified(void);
/* A node leaves the selection: it is no longer the trigger's symbol. */
void PROJ_ForgetTriggerSymbol(const struct VIZ_NODE* pNode);
/* Stores the trigger without counting (its symbol followed a re-match). */
void PROJ_SetTriggerQuiet(const VIZ_TRIGGER* pTrigger);
/* Hands the settings and the trigger to the sampling engine and resets
 * the views (_SignalReset). */
void VIZ_ApplyProject(void);

/* Life cycle (worker). */
int  PROJ_Open(const char* sPath, int Create);   /* 0, or -2 when the file could not be read */
int  PROJ_CreateProject(const char* sPath);      /* PROJ_Open(sPath, 1) */
int  PROJ_OpenProject(const char* sPath);        /* empty path: asks for it first (cancel: -1) */
/* 0; -1 when the user chose to save and the save failed (the project
 * stays open and modified). */
int  PROJ_CloseProject(void);
int  PROJ_Exit(void);                            /* closes an open project: PROJ_CloseProject's result */
int  PROJ_SaveProject(void);                     /* 0 or -1 */
int  PROJ_SaveProjectAs(void);                   /* 0 or -1 (also when cancelled) */
/* "Yes" (0) or "No" (1; also a closed box). */
int  PROJ_AskSave(void);

/* The file: 0 complete, 1 partly read, -1 failed. The record read (zeros
 * where nothing was read) replaces the project record without counting,
 * and the symbols read become the selection. */
int  PROJ_Load(const char* sPath);
/* The record and the selection into the file: 0 or -1 (the old file then
 * stays as it was). */
int  PROJ_Save(const char* sPath);

#endif
