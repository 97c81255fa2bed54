/* EMULIST_Lists: the life cycle and lock of a list set, and the sorted
 * insertion. A list's array is in ascending (unsigned) serial-number order
 * and holds a serial number at most once; it doubles when full, up to the
 * limit of its interface. Arrays are zeroed before they are freed. */
#include <string.h>

#include "EMULIST.h"
#include "GUI_OWNER.h"
#include "APP_CFG.h"
#include "PRINTF.h"
#include "SYS_MEM.h"
#include "ZELVOCONFIG_Internal.h"

namespace {

EMU_INFO* _AllocRecords(uint32_t NumRecords) {
  // The bound keeps the byte size below from wrapping in 32 bits, which would yield an array
  // smaller than its capacity says.
  if (NumRecords == 0 || NumRecords > 0xFFFFFFFFu / sizeof(EMU_INFO)) {
    return NULL;
  }
  return (EMU_INFO*)SYS_MEM_Alloc((uint32_t)(NumRecords * sizeof(EMU_INFO)), "EMULIST: Records");
}

void _InitList(EMU_LIST* pList, uint32_t Interface, EMU_INFO* paInfo) {
  memset(pList, 0, sizeof(*pList));
  pList->paInfo = paInfo;
  pList->Capacity = EMULIST_FIRST_CAPACITY;
  pList->Interface = Interface;
}

void _FreeList(EMU_LIST* pList) {
  EMULIST_FreeRecords(pList->paInfo, pList->Capacity);
  memset(pList, 0, sizeof(*pList));
}

}  // namespace

// NumRecords is the array's capacity, not its Count: slots past Count can still hold old records,
// since a refresh only resets Count.
void EMULIST_FreeRecords(EMU_INFO* paInfo, uint32_t NumRecords) {
  CFG_ZeroFree(paInfo, NumRecords * (uint32_t)sizeof(EMU_INFO));
}

int EMULIST_Init(EMU_LIST_SET* pSet) {
  memset(pSet, 0, sizeof(*pSet));
  EMU_INFO* paUSB = _AllocRecords(EMULIST_FIRST_CAPACITY);
  EMU_INFO* paIP = _AllocRecords(EMULIST_FIRST_CAPACITY);
  SYS_MUTEX* pMutex = SYS_MUTEX_Create(NULL);
  // The set is filled in only once all three resources exist, so after a failure it stays all
  // zero.
  if (paUSB == NULL || paIP == NULL || pMutex == NULL) {
    SYS_MEM_Free(paUSB);
    SYS_MEM_Free(paIP);
    SYS_MUTEX_Delete(&pMutex);
    return EMULIST_ERR_GENERAL;
  }
  _InitList(&pSet->USB, EMULIST_IF_USB, paUSB);
  _InitList(&pSet->IP, EMULIST_IF_IP, paIP);
  pSet->pMutex = pMutex;
  return 0;
}

// Takes no lock itself, so no other thread may still be using the set.
void EMULIST_Exit(EMU_LIST_SET* pSet) {
  _FreeList(&pSet->USB);
  _FreeList(&pSet->IP);
  SYS_MUTEX_Delete(&pSet->pMutex);
  pSet->IsLocked = 0;
}

void EMULIST_Lock(EMU_LIST_SET* pSet) {
  SYS_MUTEX_Lock(pSet->pMutex, SYS_INFINITE);
  // Written only while the mutex is held, hence set after locking and cleared before unlocking.
  pSet->IsLocked = 1;
}

void EMULIST_Unlock(EMU_LIST_SET* pSet) {
  pSet->IsLocked = 0;
  SYS_MUTEX_Unlock(pSet->pMutex);
}

const char* EMULIST_GetInterfaceName(uint32_t Interface) { return Interface == EMULIST_IF_USB ? "USB" : "TCP/IP"; }

uint32_t EMULIST_GetLimit(uint32_t Interface) {
  return Interface == EMULIST_IF_USB ? EMULIST_MAX_USB : EMULIST_MAX_IP;
}

// Binary search, valid only while the array is in serial-number order; a display list sorted by
// another column does not qualify.
int EMULIST_FindBySN(const EMU_LIST* pList, uint32_t SerialNo) {
  int Lo = 0;
  // Signed, so an empty list gives Hi = -1, skips the loop and returns ~0 = -1.
  int Hi = (int)pList->Count - 1;
  while (Lo <= Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    uint32_t v = pList->paInfo[Mid].SerialNo;
    if (SerialNo < v) {
      Hi = Mid - 1;
    } else if (SerialNo > v) {
      Lo = Mid + 1;
    } else {
      return Mid;
    }
  }
  // Lo is the insertion point, and its complement is negative even for 0. Searching 25 in {10, 20,
  // 30} ends with Lo = 2 and returns -3.
  return ~Lo;
}

// A serial number already listed keeps its old record. pInfo must not point into this list, as
// growing frees the array before the copy.
int EMULIST_Add(EMU_LIST* pList, const EMU_INFO* pInfo, uint32_t Limit, int* pIndex, GUI_OWNER* pOwner) {
  int i = EMULIST_FindBySN(pList, pInfo->SerialNo);
  if (i >= 0) {
    if (pIndex != NULL) {
      *pIndex = i;
    }
    return EMULIST_ADD_PRESENT;
  }
  uint32_t At = (uint32_t)~i;
  if (pList->Count >= pList->Capacity) {
    if (pList->Capacity >= Limit) {
      // Logged once per list; a refresh leaves the flag set.
      if (!pList->LimitMsgShown) {
        char ac[256];
        PRINTF_Snprintf(ac, sizeof(ac), "The maximum number of %s probes/ programmers (%d) supported by %s has been reached.\r\n",
                        EMULIST_GetInterfaceName(pList->Interface), (int)Limit, APP_GetProductName());
        GUI_Log(pOwner, ac);
        pList->LimitMsgShown = 1;
      }
      return EMULIST_ERR_LIMIT;
    }
    // Doubling is capped: capacity 48 with limit 64 gives 64, not 96.
    uint32_t NewCapacity = pList->Capacity * 2 < Limit ? pList->Capacity * 2 : Limit;
    EMU_INFO* paNew = _AllocRecords(NewCapacity);
    // The old array is still untouched here, so the list survives a failed allocation.
    if (paNew == NULL) {
      return EMULIST_ERR_GENERAL;
    }
    memcpy(paNew, pList->paInfo, pList->Count * sizeof(EMU_INFO));
    EMULIST_FreeRecords(pList->paInfo, pList->Capacity);
    pList->paInfo = paNew;
    pList->Capacity = NewCapacity;
  }
  // Opens a gap at At; when At equals Count, nothing moves.
  memmove(&pList->paInfo[At + 1], &pList->paInfo[At], (pList->Count - At) * sizeof(EMU_INFO));
  pList->paInfo[At] = *pInfo;
  pList->Count++;
  if (pIndex != NULL) {
    *pIndex = (int)At;
  }
  return EMULIST_ADD_INSERTED;
}

// Counts a probe found on both interfaces once: USB {10, 20} and IP {20, 30} give 3. The USB list
// must be in serial-number order.
int EMULIST_CountUnique(const EMU_LIST* pUSB, const EMU_LIST* pIP) {
  int n = (int)pUSB->Count;
  for (uint32_t i = 0; i < pIP->Count; i++) {
    n += EMULIST_FindBySN(pUSB, pIP->paInfo[i].SerialNo) < 0 ? 1 : 0;
  }
  return n;
}
