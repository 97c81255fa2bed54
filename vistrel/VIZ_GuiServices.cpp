/*
 * The request functions of the worker side: each forwards to the installed
 * GUI services, and the GUI request mutex with its owner, so that a post or
 * a wait with the mutex held is caught before it can deadlock.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "SYS.h"
#include "UTIL.h"
#include "VIZ_GUI.h"
#include "VIZ_SELECTION.h"

namespace {

// Not owned: whoever installs the services must keep them alive until calls in progress have
// returned. Each forwarder loads the pointer once into a local, so its null check and its call see
// the same object even if another thread swaps the services in between.
std::atomic<VIZ_GUI_SERVICES*> _pServices{nullptr};
std::atomic<MainWindow*>       _pMainWindow{nullptr};

/* The GUI mutex, its owner thread and its depth (changed only by the owner). */
std::atomic<SYS_MUTEX*> _pGuiMutex{nullptr};
std::atomic<uint32_t>   _GuiOwner{0};
uint32_t                _GuiDepth = 0;

// Creates the mutex on first use. Threads that arrive together may each create one, but the
// exchange lets a single one in; on failure it loads the winner into p, so every caller returns
// the same mutex.
SYS_MUTEX* _GetGuiMutex() {
  SYS_MUTEX* p = _pGuiMutex.load();
  if (p == nullptr) {
    SYS_MUTEX* pNew = SYS_MUTEX_Create(nullptr);
    if (!_pGuiMutex.compare_exchange_strong(p, pNew)) {
      SYS_MUTEX_Delete(&pNew);  /* another thread was first; p holds its mutex */
    } else {
      p = pNew;
    }
  }
  return p;
}

// Without installed services the request is dropped, not kept for later.
void _Request(VIZ_GUI_REQUEST Kind) {
  VIZ_GUI_SERVICES* p = _pServices.load();
  if (p != nullptr) {
    p->Request(Kind);
  }
}

}  // namespace

// Returns the services that were installed before, so a caller can put them back.
VIZ_GUI_SERVICES* VIZ_GUI_SetServices(VIZ_GUI_SERVICES* pServices) { return _pServices.exchange(pServices); }
VIZ_GUI_SERVICES* VIZ_GUI_GetServices(void) { return _pServices.load(); }

void        VIZ_SetMainWindow(MainWindow* pWin) { _pMainWindow.store(pWin); }
MainWindow* VIZ_GetMainWindow(void) { return _pMainWindow.load(); }

int GUI_ShowMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                   int DefaultAnswer, int Flags, int CancelValue, int TimeoutMs) {
  (void)pWin;
  VIZ_GUI_SERVICES* p = _pServices.load();
  // With nobody to ask, the answer is the cancel value, not the default: DefaultAnswer 0 with
  // CancelValue -1 gives -1. Button texts may reach the services as null; the title is turned into
  // an empty string.
  if (p == nullptr || sText == nullptr) {
    return CancelValue;
  }
  VIZ_MSGBOX_REQUEST Req = {sTitle != nullptr ? sTitle : "", sText, sBtn0, sBtn1, DefaultAnswer, Flags,
                            CancelValue, TimeoutMs};
  return p->ShowMsgBox(Req);
}

VIZ_PROGRESS* GUI_Progress(MainWindow* pWin, VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value) {
  (void)pWin;
  VIZ_GUI_SERVICES* p = _pServices.load();
  // Closing a dialog that was never opened is dropped here. A null pDialog with Value 0 or more
  // goes through, which is how a dialog is first opened.
  if (p == nullptr || (pDialog == nullptr && Value < 0)) {
    return nullptr;
  }
  return p->Progress(pDialog, sText != nullptr ? sText : "", Max, Value);
}

static int _FileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                       const char* sFilter, char* sSelFilter, uint32_t SelFilterSize) {
  // Without a usable buffer nothing is written. Past this check sPath has room for at least the
  // NUL, which the next failure path and the headless services rely on.
  if (sPath == nullptr || Size == 0) {
    return -1;
  }
  VIZ_GUI_SERVICES* p = _pServices.load();
  if (p == nullptr) {
    sPath[0] = 0;
    return -1;
  }
  return p->ShowFileDialog(Save, sPath, Size, sCaption != nullptr ? sCaption : "", sStartDir != nullptr ? sStartDir : "",
                           sFilter != nullptr ? sFilter : "", sSelFilter, SelFilterSize);
}

int GUI_ShowFileDialogOpen(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                           const char* sFilter, char* sSelFilter, uint32_t SelFilterSize) {
  (void)pWin;
  return _FileDialog(0, sPath, Size, sCaption, sStartDir, sFilter, sSelFilter, SelFilterSize);
}

int GUI_ShowFileDialogSave(MainWindow* pWin, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                           const char* sFilter, char* sSelFilter, uint32_t SelFilterSize) {
  (void)pWin;
  return _FileDialog(1, sPath, Size, sCaption, sStartDir, sFilter, sSelFilter, SelFilterSize);
}

void GUI_SetTitle(MainWindow* pWin, const char* sTitle) {
  (void)pWin;
  VIZ_GUI_SERVICES* p = _pServices.load();
  // A null title is ignored, so the present title stays; an empty string is passed on.
  if (p != nullptr && sTitle != nullptr) {
    p->SetTitle(sTitle);
  }
}

void GUI_UpdateRecentFiles(MainWindow* pWin) {
  (void)pWin;
  VIZ_GUI_SERVICES* p = _pServices.load();
  if (p != nullptr) {
    p->UpdateRecentFiles();
  }
}

void VIZ_RequestUpdateGUI(void) { _Request(VIZ_REQ_UPDATE_GUI); }
void VIZ_RequestUpdateData(void) { _Request(VIZ_REQ_UPDATE_DATA); }
void VIZ_RequestNewProjectDialog(void) { _Request(VIZ_REQ_NEW_PROJECT_DIALOG); }
void VIZ_RequestOptionsDialog(void) { _Request(VIZ_REQ_OPTIONS_DIALOG); }
void VIZ_RequestShowSymbolSelection(void) { _Request(VIZ_REQ_SHOW_SYMBOL_SELECTION); }
void VIZ_RequestAssignColors(void) { _Request(VIZ_REQ_ASSIGN_COLORS); }
void VIZ_RequestReset(void) { _Request(VIZ_REQ_RESET); }
void VIZ_RequestClose(void) { _Request(VIZ_REQ_CLOSE); }
void VIZ_RequestFinAsyncAppInit(void) { _Request(VIZ_REQ_FIN_ASYNC_APP_INIT); }

void GUI_Lock(void) {
  SYS_MUTEX_Lock(_GetGuiMutex(), SYS_INFINITE);
  // Owner and depth are written after the mutex is held, so no other thread changes them
  // meanwhile.
  _GuiOwner.store(SYS_GetCurrentThreadId());
  ++_GuiDepth;
}

void GUI_Unlock(void) {
  if (!GUI_IsLockedByCaller()) {
    return;  /* not ours to release */
  }
  // The owner is cleared while the mutex is still held. Done after the unlock, it could wipe the
  // id that the next holder has just stored. A nested unlock from depth 2 to 1 keeps the owner.
  if (--_GuiDepth == 0) {
    _GuiOwner.store(0);
  }
  SYS_MUTEX_Unlock(_GetGuiMutex());
}

// Needs no lock: just the calling thread ever stores its own id, so the answer cannot change under
// it. 0 stands for no owner.
int GUI_IsLockedByCaller(void) { return _GuiOwner.load() == SYS_GetCurrentThreadId() ? 1 : 0; }

void VIZ_AssertGuiUnlocked(const char* sWhat) {
#ifndef NDEBUG
  // Checked in builds without NDEBUG; otherwise the call does nothing. abort need not flush
  // streams, hence the flush before it.
  if (GUI_IsLockedByCaller()) {
    std::fprintf(stderr, "VIZ: %s with the GUI mutex held: release it first (a job that asks the GUI would deadlock)\n",
                 sWhat != nullptr ? sWhat : "job");
    std::fflush(stderr);
    std::abort();
  }
#else
  (void)sWhat;
#endif
}

void GUI_InstallSymbols(MainWindow* pWin, VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags) {
  (void)pWin;
  VIZ_GUI_SERVICES* p = _pServices.load();
  if (p != nullptr) {
    // The services take over the install and what becomes of the replaced symbols; falling through
    // would install the same tree twice.
    p->InstallSymbols(pRoot, pSelected, Flags);
    return;
  }
  VIZ_NODE*     pOldRoot = nullptr;
  VIZ_SEL_ITEM* pOldList = nullptr;
  // Without services the replaced tree and list are freed at once, so no thread may still be
  // reading them.
  VIZ_InstallSymbols(pRoot, pSelected, Flags, &pOldRoot, &pOldList);
  VIZ_FreeSymbols(pOldRoot, pOldList);
}
