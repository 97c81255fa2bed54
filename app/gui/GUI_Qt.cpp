/*
 * The Qt GUI services: each member checks the window and forwards to the
 * window's requests; the data windows' any-thread members are the kit's.
 */
#include "GUI_QT.h"

#include "ProjDlgBase.h"

#include <cstring>

#include "HEXEDIT.h"
#include "QTUTIL.h"

// Carries GUI calls over to one Qt main window. A call that names a window first passes _For,
// which returns null unless the handle is that window's own; the call then ends without effect or
// with a fixed answer. Otherwise it becomes a request or stored state of the window, a mail for
// progress windows, or a CUSTMSGBOX_PARA record whose outputs are turned into an answer. The
// window pointer is borrowed and used without a null test, so it must be valid here and outlive
// this object while installed.
GUI_QT::GUI_QT(AppMainWindow* pWin) : m_pWin(pWin) {}

GUI_QT::~GUI_QT() { Uninstall(); }

// The object's own address is registered, not a copy, so it has to stay alive until Uninstall. The
// flag is what lets the destructor undo the registration.
void GUI_QT::Install() {
  m_Installed = true;
  GUI_SetServices(this);
  APP_SetMainWindow(m_pWin->Handle());
}

// Takes back only what still belongs to this object: services or a main window that were set by
// somebody else in the meantime stay in place. A second call stops at the flag, so the destructor
// may follow an explicit Uninstall.
void GUI_QT::Uninstall() {
  if (!m_Installed) {
    return;
  }
  m_Installed = false;
  if (GUI_GetServices() == this) {
    GUI_SetServices(nullptr);
  }
  if (APP_GetMainWindow() == m_pWin->Handle()) {
    APP_SetMainWindow(nullptr);
  }
}

int GUI_QT::PumpEvents() { return m_pWin->PumpEvents(); }

void GUI_QT::Close(MainWindow* pWin) {
  if (AppMainWindow* p = _For(pWin)) {
    p->RequestClose();
  }
}

void GUI_QT::EnableGUI(MainWindow* pWin, int On) {
  if (AppMainWindow* p = _For(pWin)) {
    p->RequestEnableGUI(On);
  }
}

void GUI_QT::SetStatusText(MainWindow* pWin, const char* sText, int Field) {
  if (AppMainWindow* p = _For(pWin)) {
    p->StoreStatusText(sText, Field);
  }
}

void GUI_QT::SetWindowTitle(MainWindow* pWin, const char* sTitle) {
  if (AppMainWindow* p = _For(pWin)) {
    p->StoreTitle(sTitle);
  }
}

void GUI_QT::SetViewMode(MainWindow* pWin, int Mode) {
  if (AppMainWindow* p = _For(pWin)) {
    p->StoreViewMode(Mode);
  }
}

// Another window reports 0, the same value that ShowCustMsgBox treats as the hidden mode.
int GUI_QT::GetViewMode(MainWindow* pWin) {
  AppMainWindow* p = _For(pWin);
  return p != nullptr ? p->GetViewMode() : 0;
}

void GUI_QT::UpdateMenuBar(MainWindow* pWin, const void* pState, uint32_t Size) {
  if (AppMainWindow* p = _For(pWin)) {
    p->StoreMenuState(pState, Size);
  }
}

void GUI_QT::UpdateProjectInfo(MainWindow* pWin, const void* pInfo, uint32_t Size) {
  if (AppMainWindow* p = _For(pWin)) {
    p->StoreProjectInfo(pInfo, Size);
  }
}

void GUI_QT::UpdateRecentFiles(MainWindow* pWin) {
  if (AppMainWindow* p = _For(pWin)) {
    p->RequestRecentFiles();
  }
}

// Length is not passed on, so the receiver gets a bare pointer and has to find the end of the line
// by itself.
void GUI_QT::AddLogLine(MainWindow* pWin, const char* pLine, uint32_t Length) {
  (void)Length;
  if (AppMainWindow* p = _For(pWin)) {
    p->AddLogLine(pLine);
  }
}

void GUI_QT::SetLogLineCallback(MainWindow* pWin, GUI_LOG_LINE_FUNC* pfLine) {
  if (AppMainWindow* p = _For(pWin)) {
    p->SetLogLineCallback(pfLine);
  }
}

void GUI_QT::ClearLogLineCallback(MainWindow* pWin) {
  if (AppMainWindow* p = _For(pWin)) {
    p->ClearLogLineCallback();
  }
}

// Picks the answer in a fixed order: DefaultAnswer in hidden mode, then GUI_BOX_CANCELLED, then
// TimeoutAnswer, and last the button result. Unlike ShowProjDlgMsgBox, it keeps the answer for a
// timeout apart from the default.
int GUI_QT::ShowCustMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0,
                           const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind,
                           int TimeoutAnswer, int TimeoutMs) {
  AppMainWindow* p = _For(pWin);
  if (p == nullptr) {
    return DefaultAnswer;
  }
  CUSTMSGBOX_PARA Para;
  // Clearing the record makes an output that the request leaves unwritten, such as Cancelled or
  // CheckStateOut, read as 0 below.
  std::memset(&Para, 0, sizeof(Para));
  Para.sTitle = sTitle;
  Para.sText = sText;
  Para.sBtn0 = sBtn0;
  Para.sBtn1 = sBtn1;
  Para.sCheckBox = sCheckBox;
  Para.CheckState = pCheckState != nullptr && *pCheckState != 0 ? 1 : 0;
  Para.DefaultResult = (uint32_t)DefaultAnswer;
  Para.Icon = (uint32_t)Kind;  /* the box kinds are the icon values */
  Para.TimeoutMs = TimeoutMs;
  // Read before the request, so a change of the view mode while the box is open does not alter
  // which answer is returned.
  bool HiddenMode = p->GetViewMode() == 0;
  // The record lives on this stack and its outputs are read right afterwards, so the request must
  // not return before the box is finished with it.
  p->RequestMsgBox(&Para);
  // Written back ahead of the returns below, so the caller's check state is updated for hidden,
  // cancelled and timed-out boxes too.
  if (pCheckState != nullptr) {
    *pCheckState = (int)Para.CheckStateOut;
  }
  if (HiddenMode) {
    return DefaultAnswer;
  }
  if (Para.Cancelled != 0) {
    return GUI_BOX_CANCELLED;
  }
  // Given 5000 and 0 left, the time ran out; given 5000 and 1200 left, a button was pressed first.
  // Given 0, the first test fails, so a box without a time limit is not taken for an expired one.
  if (TimeoutMs > 0 && Para.TimeoutMs <= 0) {
    return TimeoutAnswer;  /* the box counted its time down and closed itself */
  }
  return (int)Para.Result;
}

// The handle is the dialog's own address under another type, so it must come from
// ProjDlgBase::Handle and the dialog must still exist. There is no separate timeout answer here:
// an expired box returns DefaultAnswer.
int GUI_QT::ShowProjDlgMsgBox(ProjSettingsDialog* pDlg, const char* sTitle, const char* sText, const char* sBtn0,
                              const char* sBtn1, int DefaultAnswer, int Kind, int TimeoutMs) {
  if (pDlg == nullptr) {
    return -1;
  }
  return ProjDlgBase::FromHandle(pDlg)->RequestMsgBox(sTitle, sText, sBtn0, sBtn1, DefaultAnswer, Kind, TimeoutMs);
}

int GUI_QT::ShowFileDialogOpen(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption,
                               const char* sFilter, const char* sSelFilter) {
  AppMainWindow* p = _For(pWin);
  // The first argument selects the kind of dialog: 0 opens, 1 saves. For another window sPath is
  // left as it was.
  return p != nullptr ? p->RequestFileDialog(0, sPath, Size, sCaption, sFilter, sSelFilter) : GUI_ERR_GENERAL;
}

int GUI_QT::ShowFileDialogSave(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption,
                               const char* sFilter, const char* sSelFilter) {
  AppMainWindow* p = _For(pWin);
  return p != nullptr ? p->RequestFileDialog(1, sPath, Size, sCaption, sFilter, sSelFilter) : GUI_ERR_GENERAL;
}

int GUI_QT::GetOpenFileName(void* pParent, char* sPath, uint32_t Size, const char* sCaption, const char* sStartPath,
                            const char* sFilter, char* sSelFilter, int SelFilterSize) {
  if (!m_pWin->IsGUIThread() || sPath == nullptr || Size == 0) {
    return GUI_ERR_GENERAL;  /* the dialogs' own file dialog: GUI thread only */
  }
  // pParent must have been a QWidget pointer when it was turned into void*, because the cast back
  // does no adjustment or check. Nonzero results are folded into one error code, so the caller
  // learns only whether a name was obtained.
  return QTUTIL_GetOpenFileName(static_cast<QWidget*>(pParent), sPath, (int)Size, sCaption, sStartPath, sFilter,
                                sSelFilter, SelFilterSize) == 0
             ? 0
             : GUI_ERR_GENERAL;
}

int GUI_QT::ShowEditValueDialog(MainWindow* pWin, const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems) {
  AppMainWindow* p = _For(pWin);
  return p != nullptr ? p->RequestEditValue(sTitle, paItems, NumItems) : GUI_ERR_GENERAL;
}

PROGRESS_INST* GUI_QT::CreateProgress(MainWindow* pWin, const char* sTitle, const char* sText, int Flags) {
  AppMainWindow* p = _For(pWin);
  if (p == nullptr) {
    return nullptr;
  }
  // The instance is made on the calling thread and its address is what the mail carries.
  // CloseProgress mails the same address, which is how opening and closing refer to the same
  // progress window.
  PROGRESS_INST* pInst = PROGRESS_Create(sTitle, sText, Flags);
  if (pInst != nullptr) {
    GUI_MAIL Mail = {pInst, 0, {0, 0, 0}, GUI_MAIL_OPEN_PROGRESS};
    p->PostMail(&Mail);
  }
  return pInst;
}

void GUI_QT::CloseProgress(MainWindow* pWin, PROGRESS_INST* pProgress) {
  AppMainWindow* p = _For(pWin);
  if (p != nullptr && pProgress != nullptr) {
    // The instance is not freed here. It has to stay valid until the mail has been handled.
    GUI_MAIL Mail = {pProgress, 0, {0, 0, 0}, GUI_MAIL_CLOSE_PROGRESS};
    p->PostMail(&Mail);
  }
}

CHexEditor* GUI_QT::CreateDataWindow(MainWindow* pWin, MEMAREA* pImg, const char* sTitle, int ReadOnly,
                                     int ByteOrder) {
  AppMainWindow* p = _For(pWin);
  // If the window does not match, null comes back and pImg is left alone, unlike in
  // DeleteDataWindow.
  return p != nullptr ? p->RequestCreateDataWindow(pImg, sTitle, ReadOnly, ByteOrder) : nullptr;
}

void GUI_QT::CloseDataWindow(MainWindow* pWin, CHexEditor* pData) {
  if (AppMainWindow* p = _For(pWin)) {
    p->RequestCloseDataWindow(pData);
  }
}

void GUI_QT::UpdateDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) {
  if (AppMainWindow* p = _For(pWin)) {
    p->RequestUpdateDataWindow(pData, pImg);
  }
}

void GUI_QT::DeleteDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) {
  if (AppMainWindow* p = _For(pWin)) {
    p->RequestDeleteDataWindow(pData, pImg);
  } else {
    // No window takes the image over in this case, so it is deleted here. Callers cannot tell
    // which path ran and must treat pImg as gone after the call.
    MEMAREA_Delete(pImg);
  }
}

CHexEditor* GUI_QT::GetActiveDataWindow(MainWindow* pWin) {
  AppMainWindow* p = _For(pWin);
  return p != nullptr ? p->GetActiveDataWindow() : nullptr;
}

void GUI_QT::EnableDataWindowCheck(MainWindow* pWin, int On) {
  if (AppMainWindow* p = _For(pWin)) {
    p->RequestEnableDataWindowCheck(On);
  }
}

// This call and the ones below carry no window handle, so _For cannot screen them; they act on the
// given editor even when these services are not installed.
void GUI_QT::HexEditNotifyDataChanged(CHexEditor* pData) { HEXEDIT_NotifyDataChanged(pData); }

int GUI_QT::HexEditIsModified(CHexEditor* pData) { return HEXEDIT_IsModified(pData); }

void GUI_QT::HexEditSetEndianMode(CHexEditor* pData, int BigEndian) { HEXEDIT_SetEndianMode(pData, BigEndian); }

void GUI_QT::HexEditSetFilePath(CHexEditor* pData, const char* sPath) { HEXEDIT_SetFilePath(pData, sPath); }

void GUI_QT::HexEditSetReadOnly(CHexEditor* pData, int Mode) { HEXEDIT_SetReadOnly(pData, Mode); }
