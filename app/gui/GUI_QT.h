/*
 * GUI_QT: the GUI services on a Qt main window, the second implementation
 * of GUI_SERVICES beside GUI_HEADLESS. Every member may be called from any
 * thread; it forwards to the window's request machinery (AppMainWindow),
 * which answers blocking requests on the GUI thread. A call naming another
 * window than the installed one does nothing (boxes answer their default).
 *
 *   GUI_QT Gui(pWin);  Gui.Install();   (before job 0; Uninstall, or the destructor, removes it)
 */
#ifndef GUI_QT_H
#define GUI_QT_H

#include "AppMainWindow.h"
#include "GUI_SERVICES.h"

class GUI_QT : public GUI_SERVICES {
public:
  explicit GUI_QT(AppMainWindow* pWin);
  ~GUI_QT() override;
  GUI_QT(const GUI_QT&) = delete;
  GUI_QT& operator=(const GUI_QT&) = delete;

  /* Installs these services and the window as the application's main window. */
  void Install();
  void Uninstall();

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

private:
  AppMainWindow* _For(MainWindow* pWin) const { return pWin == m_pWin->Handle() ? m_pWin : nullptr; }
  AppMainWindow* m_pWin;
  bool           m_Installed = false;
};

#endif
