/*
 * The new-project dialog's requests: their blocks on the tagged heap, the
 * posts (a request counts only once its submitter returned 0), the
 * completions on the worker and the finished list. A completion signals
 * while it holds the list's lock, and the slot takes blocks under the same
 * lock, so the dialog is never deleted while a completion still touches it.
 */
#include <string.h>

#include "NEWPROJ_Internal.h"
#include "SYS_MEM.h"

NPD_UPDATE* NPD_NewUpdate(NewProjectDialog* pDlg, uint32_t Generation, const APP_NEWPROJ_SETTINGS* pSettings) {
  NPD_UPDATE* p = (NPD_UPDATE*)SYS_MEM_Alloc(sizeof(NPD_UPDATE), "NewProjectDialog: settings update");
  if (p == nullptr) {
    return nullptr;
  }
  memset(p, 0, sizeof(*p));
  p->Head = {pDlg, nullptr, Generation, NPD_KIND_UPDATE};
  p->Settings = *pSettings;
  return p;
}

NPD_LOADERS* NPD_NewLoaders(NewProjectDialog* pDlg, uint32_t Generation, int Bank, uint32_t Room) {
  NPD_LOADERS* p =
      (NPD_LOADERS*)SYS_MEM_Alloc(sizeof(NPD_LOADERS), "NewProjectDialog: this->mPriv.FlashLoader.paLoaderLists");
  if (p == nullptr) {
    return nullptr;
  }
  memset(p, 0, sizeof(*p));
  p->Head = {pDlg, nullptr, Generation, NPD_KIND_LOADERS};
  p->Bank = Bank;
  if (Room != 0) {
    p->List.paEntries =
        (APP_LOADER_ENTRY*)SYS_MEM_Alloc(Room * (uint32_t)sizeof(APP_LOADER_ENTRY), "NewProjectDialog: pLoaders->paInfo");
  }
  if (p->List.paEntries != nullptr) {
    memset(p->List.paEntries, 0, Room * sizeof(APP_LOADER_ENTRY));
    p->List.Capacity = Room;
  }
  return p;
}

void NPD_Free(NPD_REQUEST* pReq) {
  if (pReq != nullptr && pReq->Kind == NPD_KIND_LOADERS) {
    SYS_MEM_Free(reinterpret_cast<NPD_LOADERS*>(pReq)->List.paEntries);
  }
  SYS_MEM_Free(pReq);
}

void NewProjectDialog::_PostUpdate(void) {
  NPD_UPDATE* p = NPD_NewUpdate(this, m_Generation, &m_Settings);
  if (p == nullptr) {
    return;
  }
  if (APP_UpdateProjSettings(p, &p->Settings, p->aTIF, NEWPROJ_NUM_TIF, &p->NumBanks, OnUpdateDone) != 0) {
    NPD_Free(&p->Head);
    return;
  }
  m_NumOutstanding++;
}

bool NewProjectDialog::_PostLoaders(int Bank, uint32_t Room) {
  NPD_LOADERS* p = NPD_NewLoaders(this, m_Generation, Bank, Room);
  if (p == nullptr) {
    return false;
  }
  if (APP_GetFlashLoaderInfo(m_Settings.DeviceIndex, Bank, &p->List, p, OnLoadersDone) != 0) {
    NPD_Free(&p->Head);
    return false;
  }
  m_NumOutstanding++;
  m_NumLoadersPending++;
  return true;
}

/* Worker (or the caller for a list answered at once): signals the dialog. */
void NewProjectDialog::OnMCUListDone(void* pOwner) {
  NewProjectDialog* pDlg = static_cast<NewProjectDialog*>(pOwner);
  if (pDlg != nullptr) {
    std::lock_guard<std::mutex> Hold(pDlg->m_Lock);
    emit pDlg->_SignalFinAsyncGetMCUDeviceList();
  }
}

void NewProjectDialog::OnUpdateDone(void* pOwner) {
  NPD_REQUEST* p = static_cast<NPD_REQUEST*>(pOwner);
  if (p != nullptr) {
    p->pDlg->_Finished(p);
  }
}

void NewProjectDialog::OnLoadersDone(void* pOwner) {
  NPD_REQUEST* p = static_cast<NPD_REQUEST*>(pOwner);
  if (p != nullptr) {
    p->pDlg->_Finished(p);
  }
}

void NewProjectDialog::_Finished(NPD_REQUEST* pReq) {
  std::lock_guard<std::mutex> Hold(m_Lock);
  pReq->pNext = m_pFinished;
  m_pFinished = pReq;
  if (pReq->Kind == NPD_KIND_UPDATE) {
    emit _SignalFinAsyncUpdateProjSettings();
  } else {
    emit _SignalFinAsyncGetFlashLoaderList();
  }
}

/* The finished blocks of one kind, oldest first. */
NPD_REQUEST* NewProjectDialog::_TakeFinished(int Kind) {
  NPD_REQUEST* pTaken = nullptr;
  std::lock_guard<std::mutex> Hold(m_Lock);
  NPD_REQUEST** pp = &m_pFinished;
  while (*pp != nullptr) {
    NPD_REQUEST* p = *pp;
    if (p->Kind == Kind) {
      *pp = p->pNext;
      p->pNext = pTaken;  /* the list is newest first: this reverses it */
      pTaken = p;
    } else {
      pp = &p->pNext;
    }
  }
  return pTaken;
}
