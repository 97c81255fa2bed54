/*
 * MainWindow: Dunmo's main window. It holds one hex editor on target
 * memory in an MDI area over a background picture, four status labels
 * (status, connection, core id, speed) and the menus; all probe work but
 * memory access runs as jobs on the worker, which reports through the
 * window state (MEMV_WINDOW) and four queued signals.
 *
 *   MainWindow* p = new MainWindow();   // shows itself, then the connection dialog
 *
 * GUI thread only. Closing stops the worker (after its current job), then
 * closes the probe.
 */
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>
#include <QPointer>

#include "MEMV.h"

class CHexEditor;
class CustMDIArea;
class QAction;
class QLabel;
class QMdiSubWindow;
class QMessageBox;

enum {
  MAINWINDOW_ACTION_EXIT,
  MAINWINDOW_ACTION_CONNECT,
  MAINWINDOW_ACTION_DISCONNECT,
  MAINWINDOW_ACTION_SAVE,
  MAINWINDOW_ACTION_GENERAL,
  MAINWINDOW_ACTION_ABOUT,
  MAINWINDOW_NUM_ACTIONS
};

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  MainWindow();
  ~MainWindow() override;

  /* Runs the connection dialog on a copy of the settings: OK stores it and
   * connects. */
  void RunConfigDialog(void);

  /* Test accessors */
  MEMV_WINDOW*   GetState(void) { return &m_State; }
  CustMDIArea*   GetMDIArea(void) const { return m_pMDIArea; }
  CHexEditor*    GetHexEditor(void) const;
  QMdiSubWindow* GetSubWindow(void) const;
  QLabel*        GetLabel(int Index) const { return Index >= 0 && Index < MEMV_NUM_INFO ? m_apLabel[Index] : nullptr; }
  QAction*       GetAction(int Index) const { return Index >= 0 && Index < MAINWINDOW_NUM_ACTIONS ? m_apAction[Index] : nullptr; }
  int            GetNumMemWindowsOpened(void) const { return m_NumMemWindowsOpened; }
  int            GetNumMemWindowRefreshes(void) const { return m_NumMemWindowRefreshes; }

signals:
  void Signal_UpdateGUI(void);
  void Signal_UpdateMemWindow(void);
  void Signal_UpdateShowError(void);
  void Signal_UpdateShowWarning(void);

private slots:
  void _Slot_OnGUIUpdate(void);
  void _Slot_OnMemWindowUpdate(void);
  void _Slot_OnShowError(void);
  void _Slot_OnShowWarning(void);
  void _OnActionExit(void);
  void _OnActionConnect(void);
  void _OnActionDisconnect(void);
  void _OnActionSaveMemToFile(void);
  void _OnActionGeneral(void);
  void _OnActionAbout(void);
  void _OnHoverAction(void);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  static void _EmitSignal(MEMV_WINDOW* pState, int Signal);
  void _CreateMenus(void);
  void _OpenMemWindow(void);
  void _CloseMemWindow(void);
  void _ShowMessage(int Kind);
  void _Shutdown(void);

  MEMV_WINDOW               m_State;
  CustMDIArea*              m_pMDIArea;
  QPointer<CHexEditor>      m_pHexEditor;
  QPointer<QMdiSubWindow>   m_pSubWindow;
  QLabel*                   m_apLabel[MEMV_NUM_INFO];
  QAction*                  m_apAction[MAINWINDOW_NUM_ACTIONS];
  bool                      m_Closed;
  bool                      m_InMessageBox;  /* a box is up: the next text waits for it */
  int                       m_NumMemWindowsOpened;
  int                       m_NumMemWindowRefreshes;
};

/* The connection dialog on a copy of the in-memory settings, with the
 * scan-chain group: OK stores the copy, connects and says "Configuration
 * applied"; Cancel says "Configuration discarded". */
void MEMV_RunConfigDialog(MainWindow* pWindow);

#endif
