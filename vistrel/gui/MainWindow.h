/*
 * MainWindow: Vistrel's one window and the Qt side of the GUI services
 * (VIZ_GUI.h). Its widgets: the trigger bar, a vertical splitter holding
 * the graph container above the watch table, and the status bar; until
 * their own parts land the first three are empty panes. Worker requests
 * arrive as argument-less queued signals; each request is a record on the
 * asking thread's stack, queued under the GUI mutex, served by the slot
 * under the GUI mutex, answered through the record's event. On the GUI
 * thread a request is served directly.
 *
 *   MainWindow* p = new MainWindow(argc, argv);   // installs the services, posts job 0
 *   qApp->exec();                                 // the first close runs job 1, then ends the worker
 *
 * Rule of every slot: hold the GUI mutex only while a dialog runs or a
 * request is served; release it before posting or waiting for a job
 * (WaitWhile asserts this in debug builds). One instance per process.
 */
#ifndef VIZ_MAINWINDOW_H
#define VIZ_MAINWINDOW_H

#include <stdint.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include <QMainWindow>

#include "VIZ_APP.h"
#include "VIZ_GUI.h"
#include "VIZ_JOBS.h"

class QProgressDialog;
class QSplitter;
class QTimer;
class StatusBar;

#define VIZ_WINDOW_WIDTH      1000
#define VIZ_WINDOW_HEIGHT     990
#define VIZ_WINDOW_MIN_WIDTH  800
#define VIZ_WINDOW_MIN_HEIGHT 800
#define VIZ_WAIT_POLL_MS      10

class MainWindow : public QMainWindow, public VIZ_GUI_SERVICES {
  Q_OBJECT
public:
  MainWindow(int argc, char** argv);
  ~MainWindow() override;
  static MainWindow* GetInstance();

  /* VIZ_GUI_SERVICES, from any thread */
  int ShowMsgBox(const VIZ_MSGBOX_REQUEST& Request) override;
  VIZ_PROGRESS* Progress(VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value) override;
  int ShowFileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                     const char* sFilter, char* sSelFilter, uint32_t SelFilterSize) override;
  void SetTitle(const char* sTitle) override;
  void UpdateRecentFiles() override;
  void Request(VIZ_GUI_REQUEST Kind) override;
  void InstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags) override;

  /* Processes events every 10 ms while Busy() holds (a slot waiting for a
   * job). Aborts debug builds when the caller holds the GUI mutex. */
  void WaitWhile(const std::function<bool()>& Busy);
  /* The project-settings dialog was accepted: when the ELF file changed,
   * discards the symbols, parses the new file (job 4, waited for) and
   * asks for the symbol selection; then a GUI update. */
  void OnSettingsAccepted(const char* sOldElf, const char* sNewElf);

  /* For the menus and tests */
  const VIZ_START_OPTIONS& StartOptions() const { return m_StartOptions; }
  StatusBar* GetStatusBar() const { return m_pStatusBar; }
  QTimer* GetCheckTimer() const { return m_pTimer; }
  QWidget* GetTriggerPane() const { return m_pTriggerPane; }
  QWidget* GetGraphPane() const { return m_pGraphPane; }
  QWidget* GetTablePane() const { return m_pTablePane; }
  QProgressDialog* GetProgressDialog() const;
  std::string GetRecentProject(int Index) const;  /* "" past the end */
  void ShowGraphPane(bool On);
  void ShowWatchTable(bool On);
  void EnableTriggerBar(bool On);

signals:
  void _SignalFinAsyncAppInit();
  void _SignalUpdateGUI();
  void _SignalUpdateData();
  void _SignalUpdateGraph();
  void _SignalUpdateTable();
  void _SignalNewProjectDialog();
  void _SignalOptionsDialog();
  void _SignalShowSymbolSelection();
  void _SignalShowCustMsgBox();
  void _SignalUpdateProgBar();
  void _SignalGetSaveFileName();
  void _SignalAssignColors();
  void _SignalReset();
  void _SignalClose();
  void _SignalShowFileDialogOpen();
  void _SignalShowFileDialogSave();
  void _SignalInstallSymbols();

public slots:
  void _SlotOnNewProjectDialog();
  void _SlotOptionsDialog();
  void _SlotOnShowSymbolSelection();
  void _SlotOnShowCustMsgBox();
  void _SlotOnUpdateProgBar();
  void _SlotOnUpdateGUI();
  void _SlotOnUpdateData();
  void _SlotOnUpdateGraph();
  void _SlotOnUpdateTable();
  void _SlotOnGetSaveFileName();
  void _SlotOnAssignColors();
  void _SlotOnTimeout();
  void _SlotOnReset();
  void _SlotOnClose();
  void _SlotOnFinAsyncAppInit();
  void _SlotOnShowFileDialogOpen();
  void _SlotOnShowFileDialogSave();
  void _SlotOnInstallSymbols();

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  struct BOX_REQUEST;
  struct PROGRESS_REQUEST;
  struct FILE_REQUEST;
  struct SYMBOLS_REQUEST;

  void _Connect();
  int  _ExecBox(const VIZ_MSGBOX_REQUEST& Request);
  VIZ_PROGRESS* _ServeProgress(VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value);
  int  _ExecFileDialog(FILE_REQUEST& Request);
  void _ServeFileRequests(int Save);
  void _ServeInstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags);
  bool _OnGuiThread() const;

  uint32_t m_GuiThreadId;
  VIZ_START_OPTIONS m_StartOptions;
  StatusBar* m_pStatusBar = nullptr;
  QSplitter* m_pSplitter = nullptr;
  QWidget* m_pTriggerPane = nullptr;
  QWidget* m_pGraphPane = nullptr;
  QWidget* m_pTablePane = nullptr;
  QTimer* m_pTimer = nullptr;
  QProgressDialog* m_pProgress = nullptr;

  /* Guarded by the GUI mutex */
  std::deque<BOX_REQUEST*> m_BoxQueue;
  std::deque<PROGRESS_REQUEST*> m_ProgressQueue;
  std::deque<FILE_REQUEST*> m_FileQueue;
  std::deque<SYMBOLS_REQUEST*> m_SymbolsQueue;

  mutable std::mutex m_TextLock;      /* the title and the recent lists */
  char m_acTitle[VIZ_TITLE_SIZE];
  char m_aacRecent[2][VIZ_MRU_CAPACITY][VIZ_MRU_PATH_SIZE];
  int  m_aNumRecent[2] = {0, 0};
  bool m_Closed = false;              /* the event loop was asked to end */
};

#endif
