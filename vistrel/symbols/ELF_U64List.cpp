/*
 * ELF_U64_LIST: a list of 64-bit values (DIE keys of members, locals and
 * base classes) that doubles from room for 4; an append whose growth fails
 * is dropped and the list stays as it was.
 */
#include "ELF_CONTAINERS_Internal.h"

#include "SYS_MEM.h"

#include <cstring>

int ELF_U64ListAppend(ELF_U64_LIST* pList, uint64_t Value) {
  if (pList->Count == pList->Capacity) {
    uint64_t Room = pList->Capacity ? (uint64_t)pList->Capacity * 2 : 4;
    if (Room * 8 > 0xFFFFFFF0u) {
      return -1;
    }
    void* pNew = SYS_MEM_Realloc(pList->paItem, (uint32_t)(Room * 8));
    if (pNew == nullptr) {
      return -1;
    }
    pList->paItem = (uint64_t*)pNew;
    pList->Capacity = (uint32_t)Room;
  }
  pList->paItem[pList->Count++] = Value;
  return 0;
}

void ELF_U64ListFree(ELF_U64_LIST* pList) {
  SYS_MEM_Free(pList->paItem);
  std::memset(pList, 0, sizeof(*pList));
}
