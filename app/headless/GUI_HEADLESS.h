/*
 * GUI_HEADLESS: the GUI services without a GUI. It shows nothing and
 * answers every request at once on the calling thread: log lines are kept
 * (and handed to the per-line callback and an optional line sink), a box
 * becomes a log line and answers its default or an answer queued for it,
 * file and value dialogs take queued answers or count as cancelled,
 * progress records live in memory with a cancel switch, data windows are
 * numbered handles, and everything else is stored for inspection (the
 * program's menu-state and project-summary records as byte copies, handed
 * back typed). Console programs run the application layers on it; tests
 * drive and inspect it.
 *
 *   GUI_HEADLESS Gui;  Gui.Install();            // services + main window
 *   Gui.QueueBoxAnswer("Project auto-update", 0);
 *   ... code under test ...
 *   EXPECT_EQ(Gui.Boxes().back().Answer, 0);
 *
 * One lock guards the whole state, so the worker and any other thread may
 * call at once. This library also defines the PROGRESS_* functions of
 * guikit/PROGRESS.h; a program links it or the Qt kit, never both.
 */
#ifndef GUI_HEADLESS_H
#define GUI_HEADLESS_H

#include <stdint.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "GUI_SERVICES.h"

class GUI_HEADLESS : public GUI_SERVICES {
public:
  /* One box as it was asked for, and its answer. */
  struct BOX {
    std::string Title, Text, Btn0, Btn1, CheckBox;
    int         Kind = 0;
    int         DefaultAnswer = 0;
    int         Answer = 0;
    int         CheckState = 0;  /* the state written back (-1: no check-box state) */
  };
  /* One file or value dialog as it was asked for. */
  struct DIALOG {
    std::string Kind;     /* "open", "save", "openfile" (the kit's), "value" */
    std::string Caption, Filter, SelFilter, StartPath;
    std::string Answer;   /* the chosen path, empty when cancelled */
    std::string Defaults; /* value dialog: the values shown at the start, "a,b" in decimal */
    std::string Ranges;   /* value dialog: each field's range, "min..max,min..max" in decimal */
  };
  /* A progress record's history. */
  struct PROGRESS {
    PROGRESS_INST* pInst = nullptr;  /* null once closed */
    std::string Title, Text, Info;
    int Min = 0, Max = 0, Value = 0, Flags = 0;
    int NumAdvances = 0;
    bool CloseRequested = false;     /* PROGRESS_Close */
    bool Closed = false;             /* GUI_CloseProgress */
    bool Canceled = false;
  };
  /* A data window. */
  struct DATA_WINDOW {
    int         Id = 0;
    MEMAREA*    pImg = nullptr;
    std::string Title, FilePath;
    int         ReadOnly = 0, ByteOrder = 0, BigEndian = 0;
    bool        IsOpen = true;
    bool        IsDeleted = false;   /* DeleteDataWindow: the id is forgotten, the image deleted */
    bool        IsModified = false;
    int         NumDataChanged = 0;
  };
  typedef std::function<void(const char* pLine, uint32_t Length)> LINE_SINK;

  GUI_HEADLESS();
  ~GUI_HEADLESS() override;
  GUI_HEADLESS(const GUI_HEADLESS&) = delete;
  GUI_HEADLESS& operator=(const GUI_HEADLESS&) = delete;

  /* Installs these services and their window as the application's main
   * window; Uninstall (also at destruction) removes both. */
  void Install();
  void Uninstall();
  MainWindow* Window() const;  /* the opaque main-window handle of these services */

  /* Log view */
  std::vector<std::string> LogLines() const;  /* every line with its line feed */
  std::string LogText() const;                /* all lines joined */
  void ClearLog();
  void SetLineSink(LINE_SINK Sink);           /* also receives every line (null: none) */

  /* Boxes: a queued answer is taken by the first box whose title or text
   * contains sMatch; CheckState -1 leaves the box's check-box state as it is. */
  void QueueBoxAnswer(const std::string& sMatch, int Answer, int CheckState = -1);
  std::vector<BOX> Boxes() const;
  void ClearBoxes();

  /* File dialogs take queued paths in order (an empty path cancels); value
   * dialogs take queued value lists (an empty list cancels). */
  void QueueFileAnswer(const std::string& sPath);
  void QueueValueAnswer(const std::vector<uint32_t>& aValues);
  std::vector<DIALOG> Dialogs() const;

  /* Progress: cancels every open record and those made later, at once
   * (AfterAdvances 0) or at their n-th PROGRESS_Advance; -1 switches off. */
  void CancelProgress(int AfterAdvances);
  std::vector<PROGRESS> Progress() const;

  /* Data windows: the newest open one is active unless SetActiveDataWindow
   * chose another. */
  std::vector<DATA_WINDOW> DataWindows() const;
  void SetActiveDataWindow(CHexEditor* pData);
  void SetDataWindowModified(CHexEditor* pData, bool Modified);
  bool IsDataWindowCheckOn() const;
  /* Called with each new window before CreateDataWindow returns, outside
   * the services' lock: what a GUI thread may do while the worker waits
   * for the window (null: nothing). */
  void SetCreateDataWindowHook(std::function<void(CHexEditor* pData)> Hook);
  std::vector<std::string> Calls() const;     /* every data-window and window call, in order */

  /* Stored state */
  std::string StatusText(int Field) const;
  std::string WindowTitle() const;
  /* The program's records as the last push left them, read as the
   * program's type T (zeros before the first push, or when the pushed
   * record's size is not T's). */
  bool HasMenuState() const;
  template <typename T>
  T MenuState() const {
    T State;
    _CopyRecord(m_MenuState, &State, sizeof(State));
    return State;
  }
  bool HasProjectInfo() const;  /* one was pushed */
  template <typename T>
  void GetProjectInfo(T* pInfo) const {
    if (pInfo != nullptr) {
      _CopyRecord(m_Info, pInfo, sizeof(*pInfo));
    }
  }
  int  NumRecentFileUpdates() const;
  int  IsGUIEnabled() const;
  bool IsCloseRequested() const;
  int  ViewMode() const;

  /* GUI_SERVICES */
  int  PumpEvents() override;
  void Close(MainWindow* pWin) override;
  void EnableGUI(MainWindow* pWin, int On) override;
  void SetStatusText(MainWindow* pWin, const char* sText, int Field) override;
  void SetWindowTitle(MainWindow* pWin, const char* sTitle) override;
  void SetViewMode(MainWindow* pWin, int Mode) override;
  int  GetViewMode(MainWindow* pWin) override;
  void UpdateMenuBar(MainWindow* pWin, const void* pState, uint32_t Size) override;
  void UpdateProjectInfo(MainWindow* pWin, const void* pInfo, uint32_t Size) override;
  void UpdateRecentFiles(MainWindow* pWin) override;
  void AddLogLine(MainWindow* pWin, const char* pLine, uint32_t Length) override;
  void SetLogLineCallback(MainWindow* pWin, GUI_LOG_LINE_FUNC* pfLine) override;
  void ClearLogLineCallback(MainWindow* pWin) override;
  int  ShowCustMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                      int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind, int TimeoutAnswer,
                      int TimeoutMs) override;
  int  ShowProjDlgMsgBox(ProjSettingsDialog* pDlg, const char* sTitle, const char* sText, const char* sBtn0,
                         const char* sBtn1, int DefaultAnswer, int Kind, int TimeoutMs) override;
  int  ShowFileDialogOpen(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                          const char* sSelFilter) override;
  int  ShowFileDialogSave(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                          const char* sSelFilter) override;
  int  GetOpenFileName(void* pParent, char* sPath, uint32_t Size, const char* sCaption, const char* sStartPath,
                       const char* sFilter, char* sSelFilter, int SelFilterSize) override;
  int  ShowEditValueDialog(MainWindow* pWin, const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems) override;
  PROGRESS_INST* CreateProgress(MainWindow* pWin, const char* sTitle, const char* sText, int Flags) override;
  void CloseProgress(MainWindow* pWin, PROGRESS_INST* pProgress) override;
  CHexEditor* CreateDataWindow(MainWindow* pWin, MEMAREA* pImg, const char* sTitle, int ReadOnly,
                               int ByteOrder) override;
  void CloseDataWindow(MainWindow* pWin, CHexEditor* pData) override;
  void UpdateDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) override;
  void DeleteDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) override;
  CHexEditor* GetActiveDataWindow(MainWindow* pWin) override;
  void EnableDataWindowCheck(MainWindow* pWin, int On) override;
  void HexEditNotifyDataChanged(CHexEditor* pData) override;
  int  HexEditIsModified(CHexEditor* pData) override;
  void HexEditSetEndianMode(CHexEditor* pData, int BigEndian) override;
  void HexEditSetFilePath(CHexEditor* pData, const char* sPath) override;
  void HexEditSetReadOnly(CHexEditor* pData, int Mode) override;

  /* Called by the PROGRESS_* functions after a change of a record (outside
   * the record's lock): records it and applies the cancel switch. */
  void OnProgressChanged(PROGRESS_INST* pInst, bool Advanced);
  void OnProgressCreated(PROGRESS_INST* pInst);

private:
  struct QUEUED_BOX {
    std::string Match;
    int         Answer;
    int         CheckState;
  };
  void _Log(const std::string& sLine);  /* the caller holds the lock */
  int  _FileDialog(const char* sKind, char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                   const char* sSelFilter);
  DATA_WINDOW* _Find(CHexEditor* pData);   /* the caller holds the lock */
  /* A copy of a stored record into Size bytes, under the lock. */
  void _CopyRecord(const std::vector<uint8_t>& Record, void* pTo, size_t Size) const;
  int _Box(const std::string& sTitle, const char* sText, const char* sBtn0, const char* sBtn1, int DefaultAnswer,
           const char* sCheckBox, int* pCheckState, int Kind);

  mutable std::recursive_mutex m_Lock;
  bool m_Installed = false;
  std::vector<std::string> m_Log;
  GUI_LOG_LINE_FUNC* m_pfLine = nullptr;
  LINE_SINK m_Sink;
  std::vector<QUEUED_BOX> m_BoxQueue;
  std::vector<BOX> m_Boxes;
  std::vector<std::string> m_FileQueue;
  std::vector<std::vector<uint32_t>> m_ValueQueue;
  std::vector<DIALOG> m_Dialogs;
  int m_CancelAfter = -1;
  std::vector<PROGRESS> m_Progress;
  std::vector<DATA_WINDOW> m_Windows;
  int m_ActiveId = 0;        /* 0: the newest open one */
  bool m_DataWindowCheck = true;
  std::function<void(CHexEditor* pData)> m_CreateHook;
  std::vector<std::string> m_Calls;
  std::string m_aStatus[GUI_NUM_STATUS_FIELDS];
  std::string m_Title;
  bool m_HasMenuState = false;
  std::vector<uint8_t> m_MenuState;  /* the program's records, byte for byte */
  std::vector<uint8_t> m_Info;
  bool m_HasInfo = false;
  int m_NumRecentUpdates = 0;
  int m_GUIEnabled = 1;
  bool m_CloseRequested = false;
  int m_ViewMode = 0;
};

#endif
