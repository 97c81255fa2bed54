/*
 * MainWindow: ParviSPI's main window on the shared base (AppMainWindow):
 * its six menus from one table, the enable rules of its menu-state record
 * (APP_MENU_STATE, through APP_GetMenuEnables), the "Project information"
 * tree, the actions that post ParviSPI's jobs or run its dialogs, and the
 * end of start-up (welcome dialog).
 *
 *   MainWindow* p = new MainWindow(argc, argv, 1);   // posts job 0
 *
 * The window itself never touches the probe or a file: every action posts
 * a job; the worker answers through the GUI services (GUI_QT).
 */
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <memory>

#include "APP_JOBS_SPI.h"
#include "APP_SPIAPP.h"
#include "AppMainWindow.h"

class GUI_QT;
class ProjInfoTree;
class WelcomeDialog;

class MainWindow : public AppMainWindow {
  Q_OBJECT
public:
  MainWindow(int argc, char** argv, int ShowMode);
  ~MainWindow() override;

  /* The menu table, in menu order (tests and screenshots). */
  static const MAINWINDOW_ACTION* GetActionTable(int* pNumRows);
  ProjInfoTree*   GetProjInfoTree() const { return m_pTree; }
  APP_START_INFO* GetStartInfo() { return &m_InitParams; }
  WelcomeDialog*  GetWelcomeDialog() const { return m_pWelcome; }
  /* Runs the new-project dialog modally: true when a project was created. */
  static bool RunNewProjectDialog(QWidget* pParent);
  int  GetStartPostResult() const { return m_StartPost; }
  /* Runs the project settings dialog modally on the page (-1: General). */
  void OpenProjSettings(int Page);

private slots:
  void _SlotOnFinAsyncAppInit(void);
  void _SlotOnActOpenDataFile(void);
  void _SlotOnActMergeDataFile(void);
  void _SlotOnActSaveDataFile(void);
  void _SlotOnActSaveDataFileAs(void);
  void _SlotOnActShowFilesOnVorder(void);
  void _SlotOnActNewProj(void);
  void _SlotOnActOpenProj(void);
  void _SlotOnActSaveProjFile(void);
  void _SlotOnActSaveProjFileAs(void);
  void _SlotOnActCloseProject(void);
  void _SlotOnActSaveEmuConfigFile(void);
  void _SlotOnActSaveEmuDataFile(void);
  void _SlotOnActDownloadConfigFiles(void);
  void _SlotOnActDownloadSNFiles(void);
  void _SlotOnActExit(void);
  void _SlotOnActRelocate(void);
  void _SlotOnActDelRange(void);
  void _SlotOnActElimBlank(void);
  void _SlotOnActConnection(void);
  void _SlotOnActGenerateTestData(void);
  void _SlotOnActTestSpeed(void);
  void _SlotOnActEraseSectors(void);
  void _SlotOnActEraseChip(void);
  void _SlotOnActProgram(void);
  void _SlotOnActProgramNVerify(void);
  void _SlotOnActAuto(void);
  void _SlotOnActVerify(void);
  void _SlotOnActReadChip(void);
  void _SlotOnActReadRange(void);
  void _SlotOnActProjSettings(void);
  void _SlotOnOpenSettings(int Page);  /* the tree's rows */
  void _SlotOnActGlobalSettings(void);
  void _SlotOnActKnowledgeBaseSpi(void);
  void _SlotOnActKnowledgeBaseZelvo(void);
  void _SlotOnActKnowledgeBaseVorder(void);
  void _SlotOnActUserGuide(void);
  void _SlotOnActAbout(void);

protected:
  void OnMenuState(const uint8_t* pState, uint32_t Size) override;
  void OnProjectInfo(const void* pInfo, uint32_t Size) override;
  void OnRecentFiles() override;
  void OnOpenRecent(const QString& Path, bool Project) override;
  int  PostOpenDataFile(const char* sPath) override;
  int  PostFileDrop(int End) override;
  int  PostCheckFileModifications(CHexEditor* pData) override;
  int  PostDataWindowClose(CHexEditor* pData) override;
  int  PostUpdateMenuBar() override;
  uint32_t ShutdownJobId() const override;

private:
  static void _OnAppInitDone(void* pOwner);
  void _ApplyMenuState(const APP_MENU_STATE& s);
  /* The active data window for an operation that needs one, or null after
   * "No data file specified!". */
  CHexEditor* _DataWindowForOperation();
  void _SaveDataFile(int SaveAs);

  std::unique_ptr<GUI_QT> m_pGui;  /* installed before job 0 */
  ProjInfoTree*  m_pTree = nullptr;
  WelcomeDialog* m_pWelcome = nullptr;
  APP_START_INFO m_InitParams;
  APP_MENU_STATE m_State;
  int            m_StartPost = -1;
};

#endif
