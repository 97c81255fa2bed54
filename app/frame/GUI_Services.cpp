/*
 * The C functions of the GUI services: the rules every implementation
 * shares (null window, required texts, the log line's form, the progress
 * flags of the view mode), then the installed implementation. The
 * implementation pointer is set before the worker runs and read by any
 * thread, so it is atomic.
 */
#include "GUI_SERVICES.h"

#include <atomic>
#include <cstring>

#include "UTIL.h"

namespace {

// Forwards the program's GUI calls to one installed GUI_SERVICES object, so callers need not know
// whether a window or an implementation exists. Calls that take a window or dialog fetch the
// object through _For; when that gives null, they take a fallback suited to their result, such as
// doing nothing, a null pointer, the default answer or GUI_ERR_GENERAL. Pumping events needs no
// window and loads the pointer directly. Until GUI_SetServices has installed an object, every call
// ends in its fallback.
std::atomic<GUI_SERVICES*> _pServices{nullptr};

/* The installed services when there is a window to talk to, else null. */
GUI_SERVICES* _For(const void* pWin) {
  // One load per call: callers keep the result in a local, so their null test and the method call
  // use the same object even if another thread exchanges the pointer in between.
  return pWin != nullptr ? _pServices.load() : nullptr;
}

}  // namespace

GUI_SERVICES* GUI_SetServices(GUI_SERVICES* pServices) {
  // Gives back the previous object in the same atomic step, so the caller can restore or dispose
  // of it; nothing is deleted here. A thread that loaded the old pointer earlier may still be
  // inside one of its methods.
  return _pServices.exchange(pServices);
}

GUI_SERVICES* GUI_GetServices(void) {
  return _pServices.load();
}

int GUI_PumpEvents(void) {
  GUI_SERVICES* p = _pServices.load();
  return p != nullptr ? p->PumpEvents() : 0;
}

void GUI_Close(MainWindow* pWin) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->Close(pWin);
  }
}

void GUI_Log(MainWindow* pWin, const char* sText) {
  GUI_SERVICES* p = _For(pWin);
  if (p == nullptr || sText == nullptr) {
    return;
  }
  char ac[GUI_LOG_LINE_SIZE + 1];
  uint32_t n = 0;
  int Indent = APP_GetLogIndent();
  if (Indent > 0) {
    // Indent 3 gives two blanks here and then " - ", five characters before the text. Stopping at
    // GUI_LOG_LINE_SIZE - 4 leaves n at most GUI_LOG_LINE_SIZE - 1 after the marker, so the
    // unsigned subtraction for Len below cannot wrap.
    for (int i = 1; i < Indent && n < GUI_LOG_LINE_SIZE - 4; ++i) {
      ac[n++] = ' ';
    }
    ac[n++] = ' ';
    ac[n++] = '-';
    ac[n++] = ' ';
  }
  uint32_t Len = UTIL_StrNLen(sText, GUI_LOG_LINE_SIZE);
  if (Len > GUI_LOG_LINE_SIZE - 1 - n) {
    Len = GUI_LOG_LINE_SIZE - 1 - n;  /* room for the line feed */
  }
  std::memcpy(ac + n, sText, Len);
  n += Len;
  ac[n++] = '\n';
  // At most GUI_LOG_LINE_SIZE characters precede this zero, line feed included, which is why the
  // buffer has one byte more.
  ac[n] = 0;
  // The length counts the line feed but not the zero. The text lies on this stack, so it is valid
  // only during the call.
  p->AddLogLine(pWin, ac, n);
}

void GUI_SetLogLineCallback(MainWindow* pWin, GUI_LOG_LINE_FUNC* pfLine) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->SetLogLineCallback(pWin, pfLine);
  }
}

void GUI_ClearLogLineCallback(MainWindow* pWin) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->ClearLogLineCallback(pWin);
  }
}

int GUI_ShowCustMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                       int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind, int TimeoutAnswer,
                       int TimeoutMs) {
  // Tested before the window, so a missing text is an error even when no box could be shown.
  // sBtn1, sCheckBox and pCheckState are passed on unchecked.
  if (sTitle == nullptr || sText == nullptr || sBtn0 == nullptr) {
    return GUI_ERR_GENERAL;
  }
  GUI_SERVICES* p = _For(pWin);
  if (p == nullptr) {
    // No box is shown, and *pCheckState keeps the caller's value.
    return DefaultAnswer;
  }
  return p->ShowCustMsgBox(pWin, sTitle, sText, sBtn0, sBtn1, DefaultAnswer, sCheckBox, pCheckState, Kind,
                           TimeoutAnswer, TimeoutMs);
}

int PROJDLG_ShowCustMsgBox(ProjSettingsDialog* pDlg, const char* sTitle, const char* sText, const char* sBtn0,
                           const char* sBtn1, int DefaultAnswer, int Kind, int TimeoutMs) {
  if (sTitle == nullptr || sText == nullptr || sBtn0 == nullptr) {
    return GUI_ERR_GENERAL;
  }
  // _For takes an untyped pointer, so a dialog serves here as the window does elsewhere.
  GUI_SERVICES* p = _For(pDlg);
  if (p == nullptr) {
    return DefaultAnswer;
  }
  return p->ShowProjDlgMsgBox(pDlg, sTitle, sText, sBtn0, sBtn1, DefaultAnswer, Kind, TimeoutMs);
}

int GUI_ShowFileDialogOpen(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                           const char* sSelFilter) {
  GUI_SERVICES* p = _For(pWin);
  // A null caption or filter is let through here, while the save dialog refuses both.
  if (p == nullptr || sPath == nullptr || Size == 0) {
    return GUI_ERR_GENERAL;
  }
  return p->ShowFileDialogOpen(pWin, sPath, Size, sCaption, sFilter, sSelFilter);
}

int GUI_ShowFileDialogSave(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                           const char* sSelFilter) {
  GUI_SERVICES* p = _For(pWin);
  if (p == nullptr || sPath == nullptr || Size == 0 || sCaption == nullptr || sFilter == nullptr) {
    return GUI_ERR_GENERAL;
  }
  return p->ShowFileDialogSave(pWin, sPath, Size, sCaption, sFilter, sSelFilter);
}

int GUI_ShowEditValueDialog(MainWindow* pWin, const char* sTitle, EDITVALUE_ITEM* paItems, int NumItems) {
  GUI_SERVICES* p = _For(pWin);
  if (p == nullptr || paItems == nullptr || NumItems <= 0) {
    return GUI_ERR_GENERAL;
  }
  return p->ShowEditValueDialog(pWin, sTitle, paItems, NumItems);
}

PROGRESS_INST* GUI_CreateProgress(MainWindow* pWin, const char* sTitle, const char* sText, int Flags) {
  GUI_SERVICES* p = _For(pWin);
  if (p == nullptr) {
    return nullptr;
  }
  int Mode = p->GetViewMode(pWin);
  // The bits are added to the caller's flags: mode 0 hides the progress, mode 2 minimizes it, and
  // other modes leave the flags as given.
  Flags |= Mode == 0 ? PROGRESS_FLAG_HIDDEN : Mode == 2 ? PROGRESS_FLAG_MINIMIZED : 0;
  return p->CreateProgress(pWin, sTitle, sText, Flags);
}

void GUI_CloseProgress(MainWindow* pWin, PROGRESS_INST** ppProgress) {
  if (ppProgress == nullptr || *ppProgress == nullptr) {
    return;
  }
  // The caller's pointer is cleared only after the services closed the progress, so a repeated
  // call returns at the test above. With no services it keeps its value.
  if (GUI_SERVICES* p = _For(pWin)) {
    p->CloseProgress(pWin, *ppProgress);
    *ppProgress = nullptr;
  }
}

CHexEditor* GUI_CreateDataWindow(MainWindow* pWin, MEMAREA* pImg, const char* sTitle, int ReadOnly, int ByteOrder) {
  GUI_SERVICES* p = _For(pWin);
  return p != nullptr ? p->CreateDataWindow(pWin, pImg, sTitle, ReadOnly, ByteOrder) : nullptr;
}

void GUI_CloseDataWindow(MainWindow* pWin, CHexEditor* pData) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->CloseDataWindow(pWin, pData);
  }
}

void GUI_UpdateDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->UpdateDataWindow(pWin, pData, pImg);
  }
}

void GUI_DeleteDataWindow(MainWindow* pWin, CHexEditor* pData, MEMAREA* pImg) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->DeleteDataWindow(pWin, pData, pImg);
  } else {
    // No services object can take the image over, so it is deleted here and the caller must not
    // use pImg afterwards.
    MEMAREA_Delete(pImg);
  }
}

CHexEditor* GUI_GetActiveDataWindow(MainWindow* pWin) {
  GUI_SERVICES* p = _For(pWin);
  return p != nullptr ? p->GetActiveDataWindow(pWin) : nullptr;
}

void GUI_EnableDataWindowCheck(MainWindow* pWin, int On) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->EnableDataWindowCheck(pWin, On);
  }
}

void GUI_EnableGUI(MainWindow* pWin, int On) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->EnableGUI(pWin, On);
  }
}

void GUI_SetStatusText(MainWindow* pWin, const char* sText, int Field) {
  GUI_SERVICES* p = _For(pWin);
  if (p == nullptr || Field < 0 || Field >= GUI_NUM_STATUS_FIELDS) {
    return;
  }
  char ac[GUI_STATUS_SIZE];
  // A null text becomes an empty one, so the services always get a valid string, held in a local
  // buffer that ends with this call.
  UTIL_CopyString(ac, sText != nullptr ? sText : "", sizeof(ac));
  p->SetStatusText(pWin, ac, Field);
}

void GUI_SetWindowTitle(MainWindow* pWin, const char* sTitle) {
  GUI_SERVICES* p = _For(pWin);
  if (p == nullptr) {
    return;
  }
  char ac[GUI_TITLE_SIZE];
  UTIL_CopyString(ac, sTitle != nullptr ? sTitle : "", sizeof(ac));
  p->SetWindowTitle(pWin, ac);
}

void GUI_SetViewMode(MainWindow* pWin, int Mode) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->SetViewMode(pWin, Mode);
  }
}

void GUI_UpdateMenuBar(MainWindow* pWin, const void* pState, uint32_t Size) {
  GUI_SERVICES* p = _For(pWin);
  // The state travels as an untyped block with its size, and a null or empty block is dropped
  // here.
  if (p != nullptr && pState != nullptr && Size != 0) {
    p->UpdateMenuBar(pWin, pState, Size);
  }
}

void GUI_UpdateProjectInfo(MainWindow* pWin, const void* pInfo, uint32_t Size) {
  GUI_SERVICES* p = _For(pWin);
  if (p != nullptr && pInfo != nullptr && Size != 0) {
    p->UpdateProjectInfo(pWin, pInfo, Size);
  }
}

void GUI_UpdateRecentFiles(MainWindow* pWin) {
  if (GUI_SERVICES* p = _For(pWin)) {
    p->UpdateRecentFiles(pWin);
  }
}
