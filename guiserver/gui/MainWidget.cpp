/*
 * MainWidget: the request and close queues, the request processing on the
 * GUI thread, the open-object list, and the program's quit.
 */
#include "MainWidget.h"

#include <stdio.h>
#include <string.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>

#include "DIALOGS.h"
#include "GUI_WINDOW.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"

// Carries requests from the connection threads to the GUI thread and keeps track of the objects
// made there. A thread puts its request or close order into an array under m_pLock and emits a
// queued signal; the slot on the GUI thread empties the array, creating dialogs or closing those
// of one connection. AddOpenDialog() and RemoveOpenDialog() maintain the list that links an object
// to its connection. The static functions near the end lead the core's calls to the widget through
// _pInstance, which is set last in the constructor and cleared first in the destructor.
static MainWidget* _pInstance;

MainWidget::MainWidget()
    : QWidget(nullptr), m_NumPending(0), m_NumClose(0), m_paEntry(nullptr), m_NumEntries(0), m_InUpdate(false) {
  m_pLock = SYS_MUTEX_Create(nullptr);
  m_paEntry = (ENTRY*)SYS_MEM_Alloc(GUISRV_OPEN_LIST_FIRST * sizeof(ENTRY), "Zelvo GUI Srv - Open dialog list");
  if (m_paEntry != nullptr) {
    memset(m_paEntry, 0, GUISRV_OPEN_LIST_FIRST * sizeof(ENTRY));
    m_NumEntries = GUISRV_OPEN_LIST_FIRST;
  }
  // Queued, because the signals come from connection threads, while widgets may be used on the GUI
  // thread only.
  QTUTIL_Connect(this, SIGNAL(SignalUpdateGUI()), this, SLOT(_SlotOnGUIUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(SignalCloseDialogsReq()), this, SLOT(_SlotOnCloseDialogsReq()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(SignalCloseReq()), this, SLOT(_SlotOnCloseReq()), Qt::QueuedConnection);
  _pInstance = this;
}

MainWidget::~MainWidget() {
  if (_pInstance == this) {
    _pInstance = nullptr;
  }
  /* Child dialogs go with the widget; none of them may find the list
   * gone while it closes. */
  const QList<QObject*> Children = children();
  for (QObject* p : Children) {
    delete p;
  }
  SYS_MEM_Free(m_paEntry);
  m_paEntry = nullptr;
  m_NumEntries = 0;
  SYS_MUTEX_Delete(&m_pLock);
}

MainWidget* MainWidget::Instance() {
  return _pInstance;
}

// Leaves the loop with m_pLock held, so the place found free is still free at the store. With all
// 16 taken it unlocks before sleeping, or the GUI thread could never empty the array.
void MainWidget::PostRequest(GUISRV_REQUEST* pReq, GUISRV_CONN* pConn) {
  for (;;) {
    SYS_MUTEX_Lock(m_pLock, SYS_INFINITE);
    if (m_NumPending < 16) {
      break;
    }
    SYS_MUTEX_Unlock(m_pLock);
    SYS_Sleep(1);
  }
  m_aPending[m_NumPending++] = {pReq, pConn};
  emit SignalUpdateGUI();
  SYS_MUTEX_Unlock(m_pLock);
}

// Blocks until the GUI thread has closed the connection's objects. It must not be called on the
// GUI thread, which would then wait for a queued slot that only it can run.
void MainWidget::RequestCloseDialogs(GUISRV_CONN* pConn) {
  SYS_HANDLE hDone = SYS_EVENT_Create(0, 0);
  for (;;) {
    SYS_MUTEX_Lock(m_pLock, SYS_INFINITE);
    if (m_NumClose < 16) {
      break;
    }
    SYS_MUTEX_Unlock(m_pLock);
    SYS_Sleep(1);
  }
  m_aClose[m_NumClose++] = {pConn, hDone};
  emit SignalCloseDialogsReq();
  SYS_MUTEX_Unlock(m_pLock);
  SYS_EVENT_Wait(hDone, SYS_INFINITE);
  SYS_CloseHandle(hDone);
}

void MainWidget::RequestQuit() {
  emit SignalCloseReq();
}

void MainWidget::_Process(const PENDING& P) {
  GUISRV_REQUEST* pReq = P.pReq;
  QDialog* pDialog = nullptr;
  switch (pReq->Type) {
  case GUISRV_TYPE_MSGBOX:
    pDialog = new DIALOG_MsgBox(this, pReq);
    break;
  case GUISRV_TYPE_SELEMU:
    pDialog = new DIALOG_SelEmu(this, pReq);
    break;
  case GUISRV_TYPE_NOEMUUSB:
    pDialog = new DIALOG_NoEmuUSB(this, pReq);
    break;
  case GUISRV_TYPE_DEVICELIST:
    pDialog = new DIALOG_DeviceList(this, pReq);
    break;
  case GUISRV_TYPE_POPUPNOTIF:
    pDialog = new DIALOG_PopUpNotif(this, pReq);
    break;
  case GUISRV_TYPE_IDCODE:
    pDialog = new DIALOG_RXIDCode(this, pReq);
    break;
  case GUISRV_TYPE_FLASHPROG:
    DIALOG_FlashProg::OnAction(this, pReq, P.pConn);
    return;
  case GUISRV_TYPE_FWUPDATE:
    DIALOG_FWUpdate::OnAction(this, pReq, P.pConn);
    return;
  case GUISRV_TYPE_TRAYICON:
    TrayIcon::OnAction(this, pReq, P.pConn);
    return;
  default:
    SYS_EVENT_Set(pReq->hDone);  // nothing to show: the client must not wait for ever
    return;
  }
  // Listed before it is shown, so that a close at any later time finds its entry to remove.
  AddOpenDialog(pDialog, pReq->Type, P.pConn);
  if (pReq->Type == GUISRV_TYPE_POPUPNOTIF) {
    GUISRV_PlaceBottomRight(pDialog);
  } else {
    GUI_CenterOnScreen(pDialog);
  }
  GUISRV_ShowDialog(pDialog);
}

void MainWidget::_SlotOnGUIUpdate() {
  // AddOpenDialog() and RemoveOpenDialog() call this slot again from within a pass. Without the
  // guard the nested call would start at index 0 and create a second dialog for a request already
  // being served.
  if (m_InUpdate) {
    return;
  }
  m_InUpdate = true;
  // Held for the whole pass, while _Process() leads to AddOpenDialog(), which takes it again: the
  // mutex has to let its owner lock it repeatedly.
  SYS_MUTEX_Lock(m_pLock, SYS_INFINITE);
  /* Creating a dialog may run nested event loops; requests that arrive
   * meanwhile are appended and served by this same loop. */
  for (int i = 0; i < m_NumPending; i++) {
    PENDING P = m_aPending[i];
    _Process(P);
  }
  m_NumPending = 0;
  SYS_MUTEX_Unlock(m_pLock);
  m_InUpdate = false;
}

void MainWidget::_CloseObjectsOf(GUISRV_CONN* pConn) {
  for (int i = 0; i < m_NumEntries; i++) {
    // A copy, because RemoveOpenDialog() clears the entry in the list while the tray case still
    // needs e.pObject for its delete.
    ENTRY e = m_paEntry[i];
    if (e.pObject == nullptr || e.pConn != pConn) {
      continue;
    }
    switch (e.Type) {
    case GUISRV_TYPE_FLASHPROG:
      ((DIALOG_FlashProg*)e.pObject)->CloseWindow(nullptr);
      break;
    case GUISRV_TYPE_FWUPDATE:
      ((DIALOG_FWUpdate*)e.pObject)->CloseForGoneClient();
      break;
    case GUISRV_TYPE_TRAYICON:
      RemoveOpenDialog(e.pObject);
      delete e.pObject;
      break;
    // Objects of a type without a case of its own must be widgets, since they are cast to QWidget
    // here.
    default:
      ((QWidget*)e.pObject)->close();
      break;
    }
    m_paEntry[i].pObject = nullptr;  // whatever the close did, the entry is free now
    m_paEntry[i].pConn = nullptr;
    m_paEntry[i].Type = 0;
  }
}

void MainWidget::_SlotOnCloseDialogsReq() {
  SYS_MUTEX_Lock(m_pLock, SYS_INFINITE);
  /* Requests of the connection still waiting are served first, so that
   * the objects they make are closed with the rest. */
  _SlotOnGUIUpdate();
  for (int i = 0; i < m_NumClose; i++) {
    _CloseObjectsOf(m_aClose[i].pConn);
    _SlotOnGUIUpdate();
    // Set last: the waiting thread goes on at once and closes hDone, so the handle must not be
    // used after this.
    SYS_EVENT_Set(m_aClose[i].hDone);
  }
  m_NumClose = 0;
  SYS_MUTEX_Unlock(m_pLock);
}

void MainWidget::_SlotOnCloseReq() {
  close();
}

void MainWidget::closeEvent(QCloseEvent* pEvent) {
  pEvent->accept();
  // GUISRV_Main() turns off quitting on the last closed window, so the event loop has to be ended
  // explicitly.
  QApplication::quit();
}

// Takes the first free entry, else the first one of the enlarged part: growing from 32 to 64 would
// give entry 32. Old entries keep their index. Returns -1 when the list cannot grow.
int MainWidget::AddOpenDialog(QObject* pObject, int Type, GUISRV_CONN* pConn) {
  SYS_MUTEX_Lock(m_pLock, SYS_INFINITE);
  int Index = -1;
  for (int i = 0; i < m_NumEntries; i++) {
    if (m_paEntry[i].pObject == nullptr) {
      Index = i;
      break;
    }
  }
  if (Index < 0) {
    int NewSize = GUISRV_GrowOpenListSize(m_NumEntries);
    ENTRY* p = NewSize > 0 ? (ENTRY*)SYS_MEM_Alloc((uint32_t)NewSize * sizeof(ENTRY), "Zelvo GUI Srv - Open dialog list (expanded)")
                           : nullptr;
    if (p != nullptr) {
      memset(p, 0, (size_t)NewSize * sizeof(ENTRY));
      memcpy(p, m_paEntry, (size_t)m_NumEntries * sizeof(ENTRY));
      SYS_MEM_Free(m_paEntry);
      m_paEntry = p;
      Index = m_NumEntries;
      m_NumEntries = NewSize;
    }
  }
  if (Index >= 0) {
    m_paEntry[Index] = {pObject, Type, pConn};
  }
  SYS_MUTEX_Unlock(m_pLock);
  _SlotOnGUIUpdate();
  return Index;
}

// An object no longer listed is simply not found, so _Complete() may run at the close and again in
// the destructor.
void MainWidget::RemoveOpenDialog(QObject* pObject) {
  SYS_MUTEX_Lock(m_pLock, SYS_INFINITE);
  for (int i = 0; i < m_NumEntries; i++) {
    if (m_paEntry[i].pObject == pObject) {
      m_paEntry[i] = {nullptr, 0, nullptr};
      break;
    }
  }
  SYS_MUTEX_Unlock(m_pLock);
  _SlotOnGUIUpdate();
}

int MainWidget::GetNumOpen() const {
  SYS_MUTEX_Lock(m_pLock, SYS_INFINITE);
  int n = 0;
  for (int i = 0; i < m_NumEntries; i++) {
    n += (m_paEntry[i].pObject != nullptr) ? 1 : 0;
  }
  SYS_MUTEX_Unlock(m_pLock);
  return n;
}

QObject* MainWidget::GetOpenObject(int Index) const {
  return (Index >= 0 && Index < m_NumEntries) ? m_paEntry[Index].pObject : nullptr;
}

void MainWidget::GuardLinks(QLabel* pLabel) {
  // With this off, QLabel emits linkActivated instead of opening the link itself, and the click
  // passes the check in GUISRV_OpenPage().
  pLabel->setOpenExternalLinks(false);
  QTUTIL_Connect(pLabel, SIGNAL(linkActivated(QString)), this, SLOT(_SlotOnLinkActivated(QString)));
}

void MainWidget::_SlotOnLinkActivated(const QString& Link) {
  GUISRV_OpenPage(Link.toLatin1().constData());
}

/*********************************************************************
 * The program's side of the core's interface
 */
static void _Post(GUISRV_REQUEST* pReq, GUISRV_CONN* pConn) {
  MainWidget::Instance()->PostRequest(pReq, pConn);
}

static void _CloseDialogs(GUISRV_CONN* pConn) {
  MainWidget::Instance()->RequestCloseDialogs(pConn);
}

static void _Quit(void) {
  MainWidget::Instance()->RequestQuit();
}

// The widget must exist before this call and outlive the interface: the installed functions use
// Instance() without a null check.
void GUISRV_InstallGui(MainWidget* pMain) {
  (void)pMain;
  GUISRV_GUI_API Api = {_Post, _CloseDialogs, _Quit};
  GUISRV_SetGuiApi(&Api);
}

void GUISRV_InitResources() {
  Q_INIT_RESOURCE(guiserver);
}

QIcon GUISRV_GetAppIcon() {
  GUISRV_InitResources();
  static const int _aSize[] = {16, 20, 22, 24, 32, 40, 48, 64, 128, 256};
  QIcon Icon;
  for (int Size : _aSize) {
    Icon.addFile(QString(":/guiserver/app_%1.png").arg(Size), QSize(Size, Size));
  }
  return Icon;
}

void GUISRV_ShowDialog(QWidget* pDialog) {
  pDialog->setWindowIcon(QApplication::windowIcon());
  pDialog->show();
  pDialog->raise();
  pDialog->activateWindow();
}

void GUISRV_PlaceBottomRight(QWidget* pDialog) {
  QScreen* pScreen = pDialog->screen();
  if (pScreen == nullptr) {
    return;
  }
  QRect Avail = pScreen->availableGeometry();
  QRect Frame = pDialog->frameGeometry();
  // Keeps 10 pixels free at the right and bottom. For an area of 1920 x 1040 at 0,0 and a frame of
  // 300 x 200, Right is 1909 and Bottom 1029, so the frame goes to 1610,830 and its last column is
  // 1909.
  int Right = Avail.width() - 1 - 10;
  int Bottom = Avail.height() - 1 - 10;
  pDialog->move(Avail.x() + Right - Frame.width() + 1, Avail.y() + Bottom - Frame.height() + 1);  // the frame's place
}

void GUISRV_OpenPage(const char* sUrl) {
  if (GUISRV_IsWebAddress(sUrl) == 0) {
    fprintf(stderr, "ZelvoGUIServer: a page that is no http or https address was not opened\n");
    return;
  }
  QTUTIL_OpenUrl(sUrl);
}
