/*
 * VIZ_GUI: the one road from Vistrel's worker code to the screen. The worker
 * never touches a widget: it asks the installed GUI services, one C++
 * interface with two implementations, the main window (vistrel/gui/, queued
 * signals and a wait) and VIZ_GUI_HEADLESS (tests, no Qt). The C functions
 * below are what jobs call; each forwards to the installed services and
 * completes before it returns.
 *
 *   int r = GUI_ShowMsgBox(VIZ_GetMainWindow(), "Vistrel V9.64", "Continue?", "Yes", "No", 1, 512, 1, -1);
 *   VIZ_RequestUpdateGUI();                      // fire and forget
 *
 * The GUI request mutex (GUI_Lock/GUI_Unlock, recursive) serialises the
 * requests of other threads with the modal dialogs the GUI opens itself.
 * Rule: hold it only while a dialog runs or a request is served; release it
 * before posting a job and before waiting for one. Posting or waiting with
 * the lock held by the calling thread aborts in debug builds
 * (VIZ_AssertGuiUnlocked).
 */
#ifndef VIZ_GUI_H
#define VIZ_GUI_H

#include <stdint.h>

class MainWindow;  /* the program's main window; an opaque handle outside vistrel/gui/ */

#define VIZ_TITLE_SIZE 389  /* the window title, NUL included */

/* The flags of a box choose its icon. */
#define VIZ_BOX_ICON_ERROR    256
#define VIZ_BOX_ICON_QUESTION 512
#define VIZ_BOX_ICON_WARNING  768
#define VIZ_BOX_ICON_INFO     1024

/* One message box as asked for. */
struct VIZ_MSGBOX_REQUEST {
  const char* sTitle;       /* window title */
  const char* sText;
  const char* sBtn0;        /* button 0, null for none */
  const char* sBtn1;        /* button 1, null for none */
  int         DefaultAnswer;/* the answer of a box that timed out */
  int         Flags;        /* VIZ_BOX_ICON_* */
  int         CancelValue;  /* the answer of a box closed without a button */
  int         TimeoutMs;    /* -1: none */
};

/* The requests that only ask the GUI to do something later. */
enum VIZ_GUI_REQUEST {
  VIZ_REQ_UPDATE_GUI = 0,       /* _SignalUpdateGUI */
  VIZ_REQ_UPDATE_DATA,          /* _SignalUpdateData */
  VIZ_REQ_NEW_PROJECT_DIALOG,   /* _SignalNewProjectDialog */
  VIZ_REQ_OPTIONS_DIALOG,       /* _SignalOptionsDialog */
  VIZ_REQ_SHOW_SYMBOL_SELECTION,/* _SignalShowSymbolSelection */
  VIZ_REQ_ASSIGN_COLORS,        /* _SignalAssignColors */
  VIZ_REQ_RESET,                /* _SignalReset */
  VIZ_REQ_CLOSE,                /* _SignalClose */
  VIZ_REQ_FIN_ASYNC_APP_INIT,   /* _SignalFinAsyncAppInit */
  VIZ_REQ_COUNT
};

/* A progress dialog, opaque outside its implementation. */
struct VIZ_PROGRESS;
struct VIZ_NODE;
struct VIZ_SEL_ITEM;

class VIZ_GUI_SERVICES {
public:
  virtual ~VIZ_GUI_SERVICES() = default;
  /* The button index (0, 1), the cancel value for a box closed without a
   * button, the default answer after the time-out. */
  virtual int ShowMsgBox(const VIZ_MSGBOX_REQUEST& Request) = 0;
  /* Creates the dialog when pDialog is null (range 0..Max, label sText),
   * sets Value when >= 0 and returns the dialog; a negative Value deletes it
   * and returns null. */
  virtual VIZ_PROGRESS* Progress(VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value) = 0;
  /* Open (Save 0) or save file dialog: 0 with the path in sPath, -1 when
   * cancelled (sPath empty). */
  virtual int ShowFileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                             const char* sFilter, char* sSelFilter, uint32_t SelFilterSize) = 0;
  /* Stores the title, shown with the next GUI update (which it requests). */
  virtual void SetTitle(const char* sTitle) = 0;
  /* Fetches both recent-file lists and requests a GUI update. */
  virtual void UpdateRecentFiles() = 0;
  virtual void Request(VIZ_GUI_REQUEST Kind) = 0;
  /* Resets the views, installs the symbol tree and the selected list
   * (VIZ_InstallSymbols) and frees the ones they replace, all on the GUI
   * thread, which reads them without a lock; returns when done. */
  virtual void InstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags) = 0;
};

/* Installs the services the functions below forward to (null: none); the
 * one it replaces. Without services a box answers its cancel value and a
 * dialog counts as cancelled. */
VIZ_GUI_SERVICES* VIZ_GUI_SetServices(VIZ_GUI_SERVICES* pServices);
VIZ_GUI_SERVICES* VIZ_GUI_GetServices(void);

/* The main window that jobs hand to the requests (set by APP_PostInit). */
void        VIZ_SetMainWindow(MainWindow* pWin);
MainWindow* VIZ_GetMainWindow(void);

/* Requests; the window argument is the main window (may be null). */
int  GUI_ShowMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                    int DefaultAnswer, int Flags, int CancelValue, int TimeoutMs);
VIZ_PROGRESS* GUI_Progress(MainWindow* pWin, VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value);
int  GUI_ShowFileDialogOpen(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                            const char* sFilter, char* sSelFilter, uint32_t SelFilterSize);
int  GUI_ShowFileDialogSave(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                            const char* sFilter, char* sSelFilter, uint32_t SelFilterSize);
void GUI_SetTitle(MainWindow* pWin, const char* sTitle);
void GUI_UpdateRecentFiles(MainWindow* pWin);
/* Hands a new tree and list to the GUI (both may be null; Flags: the
 * VIZ_INSTALL_* of VIZ_SELECTION.h); without services they are installed
 * at once and the old ones freed. */
void GUI_InstallSymbols(MainWindow* pWin, VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags);
void VIZ_RequestUpdateGUI(void);
void VIZ_RequestUpdateData(void);
void VIZ_RequestNewProjectDialog(void);
void VIZ_RequestOptionsDialog(void);
void VIZ_RequestShowSymbolSelection(void);
void VIZ_RequestAssignColors(void);
void VIZ_RequestReset(void);
void VIZ_RequestClose(void);
void VIZ_RequestFinAsyncAppInit(void);

/* The GUI request mutex: created on first use, waits without time-out. */
void GUI_Lock(void);
void GUI_Unlock(void);
/* 1 when the calling thread holds the GUI mutex, else 0. */
int  GUI_IsLockedByCaller(void);
/* Debug builds: aborts with a message naming sWhat when the calling thread
 * holds the GUI mutex (a job posted or waited for then can deadlock with a
 * job that asks the GUI). Release builds: nothing. */
void VIZ_AssertGuiUnlocked(const char* sWhat);

#endif
