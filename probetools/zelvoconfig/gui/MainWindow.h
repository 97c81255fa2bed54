/*
 * MainWindow: the configurator's window. Two probe tables (USB, TCP/IP)
 * with a row selector (check box and status light) per row, selection
 * buttons, a row context menu, the log, the firmware-update button, menus
 * and a status bar. It owns the worker set and the display set of probe
 * lists, embeds the GUI_OWNER the worker reports through, starts the worker
 * and shows what it reports. The worker's completions reach it by the six
 * queued signals; the status and box signals are emitted under the GUI
 * mutex.
 *
 *   MainWindow* p = new MainWindow();   // shows itself, posts the first refresh
 *
 * Rows and actions name a probe by serial number and interface, never by a
 * pointer into a list: a refresh may replace the display array at any time,
 * so the record is looked up under the display-set mutex whenever it is
 * read, changed or copied.
 */
#ifndef PCFG_MAINWINDOW_H
#define PCFG_MAINWINDOW_H

#include <atomic>

#include <QMainWindow>

#include "APP_CFG.h"
#include "EMULIST.h"
#include "GUI_OWNER.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSignalMapper;
class QTableWidget;
class ConfigProgDialog;
class CustRowSelector;
class CustTextView;
class SystemSettingsDialog;

/* The probe an action is about: what the context menu was opened on. */
class PCFG_EmuRef : public QObject {
  Q_OBJECT
public:
  PCFG_EmuRef(QObject* pParent, uint32_t SerialNo, uint32_t Interface)
      : QObject(pParent), SerialNo(SerialNo), Interface(Interface) {}
  uint32_t SerialNo;
  uint32_t Interface;  /* EMULIST_IF_USB or EMULIST_IF_IP */
};

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  MainWindow();
  ~MainWindow() override;

  /* The display list of an interface; read it under LockDisplay. */
  EMU_LIST* DisplayList(uint32_t Interface);
  void LockDisplay() { EMULIST_Lock(&m_aLists[1]); }
  void UnlockDisplay() { EMULIST_Unlock(&m_aLists[1]); }
  /* Copies the display record of the probe into *pCopy: 0, or -1 when the
   * probe is not listed (any more). Takes the display-set mutex. */
  int  CopyRecord(uint32_t SerialNo, uint32_t Interface, EMU_INFO* pCopy);
  /* Counts the checked rows, USB table first, each in table order, and
   * copies the records of the first n of them into paBuf. */
  int  CollectSelected(EMU_INFO* paBuf, int n);
  /* Appends the text to the log view, then updates the GUI. */
  void LogAndUpdate(const char* sText);
  GUI_OWNER* Owner() { return &m_Owner; }

  /* Worker side (completions, on the worker thread). */
  void OnListDone();
  void OnConfigRead(const EMU_INFO* pInfo);
  void OnSysSettingsRead(const APP_SYS_SETTINGS* pSettings);
  void OnResetDone();
  static MainWindow* FromOwner(GUI_OWNER* pOwner) { return static_cast<MainWindow*>(pOwner->pContext); }

  /* Test accessors. */
  QTableWidget* USBTable() const { return m_pTblUSB; }
  QTableWidget* IPTable() const { return m_pTblIP; }
  QLabel*       CounterLabel() const { return m_pLblCount; }
  QCheckBox*    RefreshBox() const { return m_pChkRefresh; }
  CustTextView* LogView() const { return m_pLog; }
  QMenu*        RowMenu() const { return m_pMenu; }
  QPushButton*  UpdateButton() const { return m_pBtnUpdate; }
  ConfigProgDialog* ProgressDialog() const { return m_pProgDlg; }
  int           NumListsDone() const { return m_NumListsDone.load(); }  /* refresh completions so far */
  static CustRowSelector* Selector(QTableWidget* pTable, int Row);

signals:
  void Signal_MsgBox();
  void Signal_UpdateGUI();
  void Signal_UpdateTbl();
  void Signal_ShowEmuConfigDialog();
  void Signal_ShowSysSettingsDialog();
  void Signal_CloseConfigProgDlg();

public slots:
  void _Slot_OnMenuExit();
  void _Slot_OnMenuSystemSettings();
  void _Slot_OnMenuAbout();
  void _Slot_OnTblContextMenu(const QPoint& Pos);
  void _Slot_OnTblCellDoubleClick(int Row, int Column);
  void _Slot_OnActConfigure(QObject* pEmuInfo);
  void _Slot_OnActUpdateFW(QObject* pEmuInfo);
  void _Slot_OnActReplaceFW(QObject* pEmuInfo);
  void _Slot_OnActCopyEmuInfo(QObject* pEmuInfo);
  void _Slot_OnBtnSelEmus(int Selection);
  void _Slot_OnBtnUpdateFW();
  void _Slot_OnChkBoxRefresh();
  void _Slot_OnTblItemSelected();
  void _Slot_OnUSBTblColClicked(int Index);
  void _Slot_OnIPTblColClicked(int Index);
  void _Slot_OnGUIUpdate();
  void _Slot_OnTblUpdate();
  void _Slot_OnMsgBox();
  void _Slot_OnShowEmuConfig();
  void _Slot_OnShowSysSettings();
  void _Slot_OnCloseConfigProgDlg();

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  QTableWidget* CreateProbeTable(uint32_t Interface);
  void FillTable(QTableWidget* pTable, EMU_LIST* pList);
  void UpdateUSBRow(QTableWidget* pTable, int Row, const EMU_INFO* pInfo);
  void UpdateIPRow(QTableWidget* pTable, int Row, const EMU_INFO* pInfo);
  void UpdateCommonCells(QTableWidget* pTable, int Row, const EMU_INFO* pInfo, int Interface);
  void SetFirmwareCells(QTableWidget* pTable, int Row, int HostCol, const EMU_INFO* pInfo);
  void SizeColumns();
  void ColumnClicked(uint32_t Interface, int Index);
  void Configure(uint32_t SerialNo, uint32_t Interface);
  void UpdateOne(QObject* pEmuInfo, int Replace);
  QTableWidget* TableOf(uint32_t Interface) const;
  /* The GUI mutex around a dialog; the table update deferred meanwhile
   * follows its release. */
  void HoldGUIMutex();
  void ReleaseGUIMutex();

  GUI_OWNER       m_Owner;
  EMU_LIST_SET    m_aLists[2];      /* worker set, display set */
  EMU_INFO        m_ConfigInfo;     /* filled by the GetConfig completion (GUI mutex) */
  APP_SYS_SETTINGS m_SysSettings;   /* filled by the GetSysSettings completion (GUI mutex) */
  ConfigProgDialog* m_pProgDlg;
  std::atomic<SystemSettingsDialog*> m_pSysDlg;  /* the open systemwide dialog while a reset runs */
  std::atomic<int> m_NumListsDone;
  bool            m_Closed;
  bool            m_Filling;        /* the tables are being filled: selection changes are the fill's own */
  bool            m_InGUIUpdate;
  int             m_HoldingGUIMutex; /* a dialog runs with the GUI mutex held: no display lock now */
  bool            m_TblUpdatePending; /* a table update waits for the dialog to end */

  QCheckBox*      m_pChkRefresh;
  QTableWidget*   m_pTblUSB;
  QTableWidget*   m_pTblIP;
  CustTextView*   m_pLog;
  QLabel*         m_pLblReady;
  QLabel*         m_pLblCount;
  QPushButton*    m_pBtnUpdate;
  QMenu*          m_pMenu;
  QAction*        m_pActConfigure;
  QAction*        m_pActUpdate;
  QAction*        m_pActReplace;
  QAction*        m_pActCopy;
  QSignalMapper*  m_apMapper[4];    /* configure, update, replace, copy info */
  QSignalMapper*  m_pSelMapper;
  PCFG_EmuRef*    m_pMenuRef;       /* the probe of the open context menu */
};

#endif
