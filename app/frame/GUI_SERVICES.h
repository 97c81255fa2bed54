/*
 * GUI_SERVICES: everything the flash engine and the application layers ask
 * of a GUI, as one C++ interface with two implementations: the Qt main
 * window of the GUI program and GUI_HEADLESS (app/headless/), which shows
 * nothing and lets programs and tests run without Qt. The two records whose
 * shape is the program's own (the menu state and the project summary) pass
 * as a pointer and a size: each program's window reads them as its record. The program installs
 * one (GUI_SetServices); the C functions below, which the worker code
 * calls, forward to it.
 *
 *   GUI_HEADLESS Gui;  Gui.Install();            (a test or a console program)
 *   GUI_Log(APP_GetMainWindow(), "Connecting ...");
 *
 * Rules of the C functions: each takes the main window first and does
 * nothing (boxes answer their default) for a null window or when no
 * implementation is installed. Every request may come from the worker
 * thread or another thread; an implementation completes it before it
 * returns (the Qt one by a queued signal and a wait). The records the kit
 * shares with worker code (PROGRESS_INST, EDITVALUE_ITEM) live in guikit's
 * Qt-free headers; the PROGRESS_* functions come from the linked
 * implementation, Qt or headless (a program links exactly one).
 */
#ifndef GUI_SERVICES_H
#define GUI_SERVICES_H

#include <stdint.h>

#include "APP.h"
#include "EDITVALUE.h"
#include "MEMAREA.h"
#include "PROGRESS.h"

class CHexEditor;          /* a data window (hex editor); an opaque handle here */
class ProjSettingsDialog;  /* the project settings dialog */

#define GUI_LOG_LINE_SIZE   1024  /* a log-view line at most, its line feed included */
#define GUI_STATUS_SIZE     2048  /* a status-bar field, NUL included */
#define GUI_TITLE_SIZE      640   /* the window title, NUL included */
#define GUI_NUM_STATUS_FIELDS 4

#define GUI_ERR_GENERAL (-1)  /* null window, buffer or required text; a cancelled dialog */
#define GUI_BOX_CANCELLED 2   /* a box closed without a button (Escape, its close button) */

/* Receives every line the log view stores (its line feed included). */
typedef void GUI_LOG_LINE_FUNC(const char* pLine, uint32_t Length);

class GUI_SERVICES {
public:
  virtual ~GUI_SERVICES() = default;

  /* Main window */
  virtual int  PumpEvents() = 0;                                 /* 0 */
  virtual void Close(MainWindow* pWin) = 0;
  virtual void EnableGUI(MainWindow* pWin, int On) = 0;
  virtual void SetStatusText(MainWindow* pWin, const char* sText, int Field) = 0;  /* field 0..3 */
  virtual void SetWindowTitle(MainWindow* pWin, const char* sTitle) = 0;
  virtual void SetViewMode(MainWindow* pWin, int Mode) = 0;     /* 0 hidden, 1 normal, 2 minimised, 3 maximised */
  virtual int  GetViewMode(MainWindow* pWin) = 0;
  /* The program's menu-state record and its project summary (Parvi:
   * APP_MENU_STATE, APP_PROJECT_INFO), Size bytes each. */
  virtual void UpdateMenuBar(MainWindow* pWin, const void* pState, uint32_t Size) = 0;
  virtual void UpdateProjectInfo(MainWindow* pWin, const void* pInfo, uint32_t Size) = 0;
  virtual void UpdateRecentFiles(MainWindow* pWin) = 0;

  /* Log view: one formed line (indent, text, line feed) */
  virtual void AddLogLine(MainWindow* pWin, const char* pLine, uint32_t Length) = 0;
  virtual void SetLogLineCallback(MainWindow* pWin, GUI_LOG_LINE_FUNC* pfLine) = 0;
  virtual void ClearLogLineCallback(MainWindow* pWin) = 0;

  /* Message boxes: the pressed button (0, 1), GUI_BOX_CANCELLED, or the
   * time-out answer; the check-box state (may be null) is written back. */
  virtual int ShowCustMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0,
                             const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind,
                             int TimeoutAnswer, int TimeoutMs) = 0;
  virtual int ShowProjDlgMsgBox(ProjSettingsDialog* pDlg, const char* sTitle, const char* sText, const char* sBtn0,
                                const char* sBtn1, int DefaultAnswer, int Kind, int TimeoutMs) = 0;

  /* Dialogs: 0 when chosen/confirmed (written back), negative when cancelled */
  virtual int ShowFileDialogOpen(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption,
                                 const char* sFilter, const char* sSelFilter) = 0;
  virtual int ShowFileDialogSave(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption,
                                 const char* sFilter, const char* sSelFilter) = 0;
  /* The kit's open-file dialog of a dialog (QTUTIL_GetOpenFileName). */
  virtual int GetOpenFileName(void* pParent, char* sPath, uint32_t Size, const char* sCaption,
                              const char* sStartPath, const char* sFilter, char* sSelFilter,
                              int SelFilterSize) = 0;
  virtual int ShowEditValueDialog(MainWindow* pWin, const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems) = 0;

  /* Progress (the record's operations are the PROGRESS_* functions) */
  virtual PROGRESS_INST* CreateProgress(MainWindow* pWin, const char* sTitle, const char* sText, int Flags) = 0;
  virtual void CloseProgress(MainWindow* pWin, PROGRESS_INST* pProgress) = 0;

  /* Data windows */
  virtual CHexEditor* CreateDataWindow(MainWindow* pWin, MEMAREA* pImg, const char* sTitle, int ReadOnly,
                                       int ByteOrder) = 0;
  virtual void CloseDataWindow(MainWindow* pWin, CHexEditor* pData) = 0;
  virtual void UpdateDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) = 0;
  /* Deletes a window the application no longer lists, then its image; does
   * not wait (the Qt window deletes both on its own thread). */
  virtual void DeleteDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) = 0;
  virtual CHexEditor* GetActiveDataWindow(MainWindow* pWin) = 0;
  virtual void EnableDataWindowCheck(MainWindow* pWin, int On) = 0;
  virtual void HexEditNotifyDataChanged(CHexEditor* pData) = 0;
  virtual int  HexEditIsModified(CHexEditor* pData) = 0;  /* -1 for no window */
  virtual void HexEditSetEndianMode(CHexEditor* pData, int BigEndian) = 0;
  virtual void HexEditSetFilePath(CHexEditor* pData, const char* sPath) = 0;
  virtual void HexEditSetReadOnly(CHexEditor* pData, int Mode) = 0;
};

/* Installs the implementation the functions below forward to (null: none);
 * the one it replaces. */
GUI_SERVICES* GUI_SetServices(GUI_SERVICES* pServices);
GUI_SERVICES* GUI_GetServices(void);

extern "C" {

int  GUI_PumpEvents(void);
void GUI_Close(MainWindow* pWin);
/* Appends one line to the log view: the log indent (nothing at 0, " - " at
 * 1, indent - 1 blanks and " - " above), the text and a line feed, at most
 * GUI_LOG_LINE_SIZE characters; nothing for a null text. */
void GUI_Log(MainWindow* pWin, const char* sText);
void GUI_SetLogLineCallback(MainWindow* pWin, GUI_LOG_LINE_FUNC* pfLine);
void GUI_ClearLogLineCallback(MainWindow* pWin);
/* -1 when the title, text or button-0 text is null. */
int  GUI_ShowCustMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0,
                        const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind,
                        int TimeoutAnswer, int TimeoutMs);
int  PROJDLG_ShowCustMsgBox(ProjSettingsDialog* pDlg, const char* sTitle, const char* sText, const char* sBtn0,
                            const char* sBtn1, int DefaultAnswer, int Kind, int TimeoutMs);
int  GUI_ShowFileDialogOpen(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption,
                            const char* sFilter, const char* sSelFilter);
int  GUI_ShowFileDialogSave(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption,
                            const char* sFilter, const char* sSelFilter);
int  GUI_ShowEditValueDialog(MainWindow* pWin, const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems);
/* A progress record shown by the GUI, with 0x20 added in view mode 0 and
 * 0x40 in view mode 2; null without window. */
PROGRESS_INST* GUI_CreateProgress(MainWindow* pWin, const char* sTitle, const char* sText, int Flags);
/* Closes the dialog and sets *ppProgress to null; nothing when either is null. */
void GUI_CloseProgress(MainWindow* pWin, PROGRESS_INST** ppProgress);
CHexEditor* GUI_CreateDataWindow(MainWindow* pWin, MEMAREA* pImg, const char* sTitle, int ReadOnly, int ByteOrder);
void GUI_CloseDataWindow(MainWindow* pWin, CHexEditor* pData);
void GUI_UpdateDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg);
/* Deletes the window and then its image, without waiting; the caller has
 * already removed the window from its list. Without window or services
 * only the image is deleted (there is no editor to reach it). */
void GUI_DeleteDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg);
CHexEditor* GUI_GetActiveDataWindow(MainWindow* pWin);
void GUI_EnableDataWindowCheck(MainWindow* pWin, int On);
void GUI_EnableGUI(MainWindow* pWin, int On);
void GUI_SetStatusText(MainWindow* pWin, const char* sText, int Field);  /* fields 0..3, 2047 characters */
void GUI_SetWindowTitle(MainWindow* pWin, const char* sTitle);           /* 639 characters */
void GUI_SetViewMode(MainWindow* pWin, int Mode);
/* Nothing for a null record or size 0. */
void GUI_UpdateMenuBar(MainWindow* pWin, const void* pState, uint32_t Size);
void GUI_UpdateProjectInfo(MainWindow* pWin, const void* pInfo, uint32_t Size);
void GUI_UpdateRecentFiles(MainWindow* pWin);

}  /* extern "C" */

#endif
