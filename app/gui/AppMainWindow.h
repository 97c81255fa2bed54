/*
 * AppMainWindow: the part of a flash programmer's main window that every
 * such program shares, whatever its menus: the request machinery through
 * which the worker and other threads reach the window (GUI_QT forwards to
 * it), the "Log" dock, the data-window area, four status fields, the close
 * protocol, drag and drop of data files and the check for data files
 * changed on disk. A program derives its window from it, builds its menus
 * and reads its own menu-state and project-information records in the
 * virtual members.
 *
 *   class MainWindow : public AppMainWindow { ... OnMenuState(...) override; ... };
 *   GUI_QT Gui(pWin);  Gui.Install();   then post job 0
 *
 * Threads: every QObject here lives on the GUI thread. Other threads call
 * the Request* and Store* members only; they emit argument-less queued
 * signals or invoke queued slots. A request that needs an answer puts a
 * record of its own (arguments, result, its event) on the request queue
 * under the queue's lock and waits on its event; the serving slot runs the
 * dialog with no lock held. The GUI mutex (GUI_Lock, recursive) guards the
 * stored texts and records only while they are copied.
 */
#ifndef APPMAINWINDOW_H
#define APPMAINWINDOW_H

#include <stdint.h>

#include <atomic>
#include <deque>
#include <map>
#include <utility>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "APP.h"
#include "CUSTMSGBOX.h"
#include "EDITVALUE.h"
#include "GUI_SERVICES.h"
#include "MAILBOX.h"
#include "MEMAREA.h"
#include "PROGRESS.h"
#include "SYS.h"

class CHexEditor;
class CustTextView;
class DataWindowArea;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;

#define GUI_MAIL_RING_ITEMS  16  /* 15 usable */
#define GUI_MAIL_OPEN_PROGRESS  0
#define GUI_MAIL_CLOSE_PROGRESS 1

/* One item of the mail ring. */
typedef struct GUI_MAIL {
  void*    pData;
  uint8_t  FreeData;  /* pData is freed with SYS_MEM_Free once handled */
  uint8_t  aPad[3];
  uint32_t Kind;      /* GUI_MAIL_* */
} GUI_MAIL;

/* Help addresses and the manual, below the program's folder. */
#define GUI_HELP_KB_PARVI   "https://www.example.com/kb/parvi"
#define GUI_HELP_KB_ZELVO   "https://www.example.com/kb/zelvo"
#define GUI_HELP_KB_VORDER  "https://www.example.com/kb/vorder"
#define GUI_HELP_MANUAL     "Doc/Manuals/Parvi_UserGuide.pdf"

/* One row of a window's menu table: a null text is a separator; a null slot
 * makes the row a submenu of that text (rows naming it as their menu fill it). */
typedef struct MAINWINDOW_ACTION {
  const char* sMenu;      /* the menu or submenu the action is in */
  const char* sText;
  const char* sShortcut;  /* null: none */
  const char* sSlot;      /* SLOT(...) */
  const char* sTip;
} MAINWINDOW_ACTION;

class AppMainWindow : public QMainWindow {
  Q_OBJECT
public:
  /* One blocking request: filled on the requester's stack. */
  struct REQUEST {
    int         Kind;
    SYS_HANDLE  hDone;
    int         Result;
    /* message box */
    CUSTMSGBOX_PARA* pBox;
    /* file and value dialogs */
    char*           sPath;
    uint32_t        Size;
    const char*     sCaption;
    const char*     sFilter;
    const char*     sSelFilter;
    EDITVALUE_ITEM* paItems;
    int             NumItems;
    /* data windows */
    MEMAREA*    pImg;
    const char* sTitle;
    int         ReadOnly, ByteOrder;
    CHexEditor* pData;
  };
  enum { REQ_BOX, REQ_FILE_OPEN, REQ_FILE_SAVE, REQ_EDIT_VALUE, REQ_CREATE_DW, REQ_UPDATE_DW, REQ_NUM };

  explicit AppMainWindow(QWidget* pParent = nullptr);
  ~AppMainWindow() override;

  /* The opaque handle worker code passes (GUI_pMainWindow). */
  MainWindow* Handle() const { return reinterpret_cast<MainWindow*>(const_cast<AppMainWindow*>(this)); }
  bool IsGUIThread() const { return SYS_GetCurrentThreadId() == m_GUIThreadId; }

  /* The GUI mutex: guards the stored texts and records while they are copied. */
  void GUI_Lock() { m_GUIMutex.lock(); }
  void GUI_Unlock() { m_GUIMutex.unlock(); }

  /*******************************************************************
   * Any thread (GUI_QT forwards here)
   */
  int  RequestMsgBox(CUSTMSGBOX_PARA* pPara);  /* runs the box; outputs in the record */
  int  RequestFileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                         const char* sSelFilter);
  int  RequestEditValue(const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems);
  CHexEditor* RequestCreateDataWindow(MEMAREA* pImg, const char* sTitle, int ReadOnly, int ByteOrder);
  void RequestUpdateDataWindow(CHexEditor* pData, MEMAREA* pImg);
  void RequestCloseDataWindow(CHexEditor* pData);
  void RequestDeleteDataWindow(CHexEditor* pData, MEMAREA* pImg);  /* does not wait */
  CHexEditor* GetActiveDataWindow();
  void PostMail(const GUI_MAIL* pMail);  /* retries every 1 ms while the ring is full */
  void AddLogLine(const char* pLine);
  void SetLogLineCallback(GUI_LOG_LINE_FUNC* pfLine);
  void ClearLogLineCallback();
  void StoreStatusText(const char* sText, int Field);
  void StoreTitle(const char* sTitle);
  void StoreViewMode(int Mode);
  int  GetViewMode();
  void StoreMenuState(const void* pState, uint32_t Size);
  void StoreProjectInfo(const void* pInfo, uint32_t Size);
  void RequestRecentFiles();
  void RequestEnableGUI(int On);
  void RequestEnableDataWindowCheck(int On);
  void RequestClose();
  int  PumpEvents();

  /*******************************************************************
   * GUI thread
   */
  /* A box of the window's own (title null: the application title); modal
   * runs it, else it stays up modeless and deletes itself. */
  void ShowMessage(const char* sTitle, const char* sText, bool Modal);
  int  OpenUserGuide(const char* sUrl, const char* sName);
  int  OpenManualFile(const char* sRelPath, const char* sName);
  /* Rebuilds a recent-file menu from copies: one action per non-empty entry. */
  void FillRecentFilesMenu(QMenu* pMenu, const std::vector<QString>& aPaths, const char* sTipPrefix, bool Projects);
  /* The recent-file copies of the last update (projects, data files). */
  std::vector<QString> RecentProjects();
  std::vector<QString> RecentDataFiles();

  /* Actions and menus of the menu table by their texts; null when none. */
  QAction* GetAction(const char* sText) const;
  QMenu*   GetMenu(const char* sTitle) const;

  /* Test accessors */
  DataWindowArea* GetDataWindowArea() const { return m_pArea; }
  CustTextView*   GetLogView() const { return m_pLog; }
  QDockWidget*    GetLogDock() const { return m_pLogDock; }
  QLabel*         GetStatusLabel(int i) const { return i >= 0 && i < GUI_NUM_STATUS_FIELDS ? m_apStatus[i] : nullptr; }
  int  GetMailRetries() const { return m_MailRetries.load(); }
  int  GetGUIUpdateCount() const { return m_GUIUpdates.load(); }
  int  GetExitPostCount() const { return m_ExitPosts.load(); }
  bool IsClosing() const { return m_Closing; }

signals:
  void _SignalFinAsyncAppInit(void);
  void _SignalClose(void);
  void _SignalUpdateGUI(void);
  void _SignalUpdateMenuBar(void);
  void _SignalUpdateVisibility(void);
  void _SignalShowCustMsgBox(void);
  void _SignalShowEditValDialog(void);
  void _SignalShowFileDialogOpen(void);
  void _SignalShowFileDialogSave(void);
  void _SignalCreateDataWindow(void);
  void _SignalCloseDataWindow(void);
  void _SignalOnNewMail(void);
  void _SignalUpdateDataWindow(void);
  void _SignalUpdateProjectInfo(void);
  void _SignalEnableDataWindowCheck(void);
  void _SignalEnableGUI(void);
  void _SignalUpdateRecentFiles(void);

protected slots:
  void _SlotOnEnableGUI(void);
  void _SlotOnEnableDataWindowCheck(void);
  void _SlotOnDataWindowInFocus(CHexEditor* pEditor);
  void _SlotOnDataWindowClose(void);
  void _SlotOnDataWindowUpdate(void);
  void _SlotOnUpdateProjectInfo(void);
  void _SlotOnClose(void);
  void _SlotOnGUIUpdate(void);
  void _SlotOnRecentFilesUpdate(void);
  void _SlotOnMenuBarUpdate(void);
  void _SlotOnVisibilityUpdate(void);
  void _SlotOnShowCustMsgBox(void);
  void _SlotOnShowEditValDialog(void);
  void _SlotOnShowFileDialogOpen(void);
  void _SlotOnShowFileDialogSave(void);
  void _SlotOnCreateDataWindow(void);
  void _SlotOnCloseDataWindow(void);
  void _SlotOnUpdateDataWindow(void);
  void _SlotOnNewMail(void);
  void _SlotOnHoverMenu(QAction* pAction);
  void _SlotOnMenuHide(void);
  void _SlotOnActMRU(void);
  /* the "&View" menu's checkable "Project &information" and "&Log" */
  void _SlotOnActShowProjInfo(void);
  void _SlotOnActShowLog(void);

protected:
  /* The program's part. Records arrive as copies taken under the GUI mutex. */
  virtual void OnMenuState(const uint8_t* pState, uint32_t Size) { (void)pState; (void)Size; }
  virtual void OnProjectInfo(const void* pInfo, uint32_t Size) { (void)pInfo; (void)Size; }
  virtual void OnRecentFiles() {}
  virtual void OnOpenRecent(const QString& Path, bool Project) { (void)Path; (void)Project; }
  /* Jobs the shared part posts through the program's submitters: 0 posted. */
  virtual int PostOpenDataFile(const char* sPath) { (void)sPath; return -1; }
  virtual int PostFileDrop(int End) { (void)End; return -1; }
  virtual int PostCheckFileModifications(CHexEditor* pData) { (void)pData; return -1; }
  virtual int PostDataWindowClose(CHexEditor* pData) { (void)pData; return -1; }
  virtual int PostUpdateMenuBar() { return -1; }
  virtual uint32_t ShutdownJobId() const = 0;
  /* The widgets the window enables and disables (menu bar, tree, area). */
  virtual void OnEnableGUI(bool On);

  /* Builds the docks, the area and the status bar (the derived window's
   * constructor calls it before its menus). */
  void BuildLayout(QWidget* pLeftDockContent, const char* sLeftDockTitle);
  void FitWindowToContents();
  /* Builds the menu bar from the table: the top menus in asTop's order
   * (hover tips and the update on hiding connected), every row in its menu;
   * "Project &information" and "&Log" are checkable and checked. */
  void BuildMenus(const MAINWINDOW_ACTION* paRow, int NumRows, const char* const* asTop, int NumTop);
  /* Enables an action, or a submenu, of the table by its text. */
  void SetMenuElementEnabled(const char* sText, bool On);
  /* The check marks of the "&View" actions follow their docks. */
  void UpdateViewChecks();
  /* The open-file dialog for a data file in the settings' data-file folder,
   * which then remembers the chosen folder: 0 with the path, -1 cancelled. */
  int  AskDataFile(const char* sCaption, char* sPath, uint32_t Size);

  void closeEvent(QCloseEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

  void CheckDataFileChanged(CHexEditor* pData);
  void SetDataWindowCheck(bool On);

  QDockWidget*    m_pLeftDock = nullptr;
  QDockWidget*    m_pLogDock = nullptr;
  DataWindowArea* m_pArea = nullptr;
  CustTextView*   m_pLog = nullptr;
  QLabel*         m_apStatus[GUI_NUM_STATUS_FIELDS] = {};

private:
  int  _Request(REQUEST* pReq);  /* queues, emits, waits; serves directly on the GUI thread */
  REQUEST* _Take(int Kind);
  void _Serve(REQUEST* pReq);
  void _Done(REQUEST* pReq);
  bool _DeleteNextDataWindow(void);  /* the oldest queued deletion; false when none is left */
  bool _ServeNext(int Kind);  /* the oldest request of the kind, served and released; false when none */
  void _RunBox(CUSTMSGBOX_PARA* pPara);
  void _EmitFor(int Kind);
  void _MailOpenProgress(PROGRESS_INST* pInst);
  void _MailCloseProgress(PROGRESS_INST* pInst);

  uint32_t m_GUIThreadId;
  std::recursive_mutex m_GUIMutex;
  /* the request queue, under its own lock */
  std::mutex           m_QueueLock;
  std::deque<REQUEST*> m_Queue;
  /* the mail ring */
  MAILBOX  m_Mail;
  GUI_MAIL m_aMail[GUI_MAIL_RING_ITEMS];
  std::atomic<int> m_MailRetries{0};
  /* stored under the GUI mutex */
  char    m_acTitle[GUI_TITLE_SIZE];
  char    m_aacStatus[GUI_NUM_STATUS_FIELDS][GUI_STATUS_SIZE];
  std::vector<uint8_t> m_MenuState;
  std::vector<uint8_t> m_ProjectInfo;
  std::vector<QString> m_RecentProjects, m_RecentDataFiles;
  CHexEditor* m_pActive = nullptr;
  int  m_EnableGUI = 1;
  int  m_DataWindowCheckRequest = 1;
  std::atomic<int> m_ViewMode{1};
  std::deque<CHexEditor*> m_CloseQueue;
  std::deque<std::pair<CHexEditor*, MEMAREA*>> m_DeleteQueue;  /* windows and images still to delete */
  /* GUI thread */
  bool m_DataWindowCheck = true;
  bool m_FixedCentral = true;
  bool m_Closing = false;
  int  m_SwallowClose = 0;  /* close requests of APP_Exit still to come */
  std::set<CHexEditor*> m_ClosedEditors;  /* job 52 posted */
  std::atomic<int> m_GUIUpdates{0};
  std::atomic<int> m_ExitPosts{0};
  std::map<std::string, QAction*> m_Actions;
  std::map<std::string, QMenu*>   m_Menus;
};

#endif
