/*
 * Process snapshots behind the Kernel32 record's snapshot functions: a list
 * of the running processes read from /proc when the snapshot is taken, then
 * walked with first/next.
 */
#include "SYS_Internal.h"
#include "UTIL.h"

#include <ctype.h>
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <new>
#include <vector>

// Takes a one-time copy of the process list and hands it out one entry at a time. Creating a
// snapshot scans /proc, reads each numeric directory into an entry and keeps the results in the
// object behind the returned handle. The first and next calls share one walker that moves the
// cursor stored in that object, so two walks on the same handle disturb each other. Processes
// started or ended after the scan do not change an existing snapshot.
struct SYS_SNAPSHOT_OBJ : SYS_HANDLE_OBJ {
  std::vector<SYS_PROCESS_ENTRY> aEntry;
  size_t                         Next;
};

static void _DestroySnapshot(SYS_HANDLE_OBJ* pObj) {
  delete static_cast<SYS_SNAPSHOT_OBJ*>(pObj);
}

/* Fills the entry of one process from /proc/<pid>/stat and its executable link. */
static int _ReadProcess(uint32_t Pid, SYS_PROCESS_ENTRY* pEntry) {
  char acPath[64];
  snprintf(acPath, sizeof(acPath), "/proc/%u/stat", Pid);
  FILE* pFile = fopen(acPath, "re");
  if (pFile == nullptr) {
    return -1;
  }
  char acLine[1024];
  size_t n = fread(acLine, 1, sizeof(acLine) - 1, pFile);
  fclose(pFile);
  acLine[n] = '\0';
  // The name in parentheses may itself hold spaces or parentheses, so it runs from the first '('
  // to the last ')'. For "42 (a) b) S 7" the name is "a) b".
  char* pOpen  = strchr(acLine, '(');
  char* pClose = strrchr(acLine, ')');
  if (pOpen == nullptr || pClose == nullptr || pClose < pOpen) {
    return -1;
  }
  memset(pEntry, 0, sizeof(*pEntry));
  pEntry->ProcessId = Pid;
  *pClose = '\0';
  UTIL_CopyString(pEntry->acExeFile, pOpen + 1, sizeof(pEntry->acExeFile));
  /* Fields after the name: state, ppid, ..., num_threads is the 18th. */
  unsigned Field = 0;
  char* pSave = nullptr;
  // Splitting starts behind the name, so its spaces cannot shift the count: in "42 (sh) S 7 ..."
  // the state S is field 1 and the parent id 7 is field 2.
  for (char* pTok = strtok_r(pClose + 1, " ", &pSave); pTok; pTok = strtok_r(nullptr, " ", &pSave)) {
    Field++;
    if (Field == 2) {
      pEntry->ParentProcessId = (uint32_t)strtoul(pTok, nullptr, 10);
    } else if (Field == 18) {
      pEntry->NumThreads = (uint32_t)strtoul(pTok, nullptr, 10);
      break;
    }
  }
  snprintf(acPath, sizeof(acPath), "/proc/%u/exe", Pid);
  char acExe[4096];
  ssize_t Len = readlink(acPath, acExe, sizeof(acExe) - 1);
  // The kernel cuts the name in stat to 15 characters, so the link's base name replaces it when
  // readable. Otherwise, as for kernel threads, the stat name stays.
  if (Len > 0) {
    // readlink writes no terminator, which is why one byte of the buffer was held back.
    acExe[Len] = '\0';
    const char* sBase = strrchr(acExe, '/');
    UTIL_CopyString(pEntry->acExeFile, sBase ? sBase + 1 : acExe, sizeof(pEntry->acExeFile));
  }
  return 0;
}

SYS_HANDLE SYS__CreateToolhelp32Snapshot(uint32_t Flags, uint32_t ProcessId) {
  (void)ProcessId;
  if ((Flags & SYS_SNAPSHOT_PROCESS) == 0) {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return SYS_INVALID_HANDLE;
  }
  SYS_SNAPSHOT_OBJ* pSnap = new (std::nothrow) SYS_SNAPSHOT_OBJ;
  if (pSnap == nullptr) {
    SYS_SetLastError(SYS_ERROR_NOT_ENOUGH_MEMORY);
    return SYS_INVALID_HANDLE;
  }
  pSnap->Magic     = SYS_HANDLE_MAGIC;
  pSnap->Kind      = SYS_HANDLE_KIND_SNAPSHOT;
  pSnap->pfDestroy = _DestroySnapshot;
  pSnap->Next      = 0;
  DIR* pDir = opendir("/proc");
  if (pDir == nullptr) {
    delete pSnap;
    SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);
    return SYS_INVALID_HANDLE;
  }
  while (struct dirent* pEnt = readdir(pDir)) {
    if (!isdigit((unsigned char)pEnt->d_name[0])) {
      continue;
    }
    SYS_PROCESS_ENTRY Entry;
    // A process can end between the directory read and this call; it is then left out and the scan
    // goes on.
    if (_ReadProcess((uint32_t)strtoul(pEnt->d_name, nullptr, 10), &Entry) == 0) {
      pSnap->aEntry.push_back(Entry);
    }
  }
  closedir(pDir);
  return pSnap;
}

static int _Walk(SYS_HANDLE hSnapshot, SYS_PROCESS_ENTRY* pEntry, int First) {
  SYS_HANDLE_OBJ* pObj = SYS__GetHandle(hSnapshot, SYS_HANDLE_KIND_SNAPSHOT);
  if (pObj == nullptr || pEntry == nullptr) {
    return 0;
  }
  SYS_SNAPSHOT_OBJ* pSnap = static_cast<SYS_SNAPSHOT_OBJ*>(pObj);
  if (First) {
    // First rewinds the cursor, so a finished walk can be repeated on the same handle.
    pSnap->Next = 0;
  }
  if (pSnap->Next >= pSnap->aEntry.size()) {
    SYS_SetLastError(SYS_ERROR_NO_MORE_FILES);
    return 0;
  }
  *pEntry = pSnap->aEntry[pSnap->Next++];
  return 1;
}

int SYS__Process32First(SYS_HANDLE hSnapshot, SYS_PROCESS_ENTRY* pEntry) {
  return _Walk(hSnapshot, pEntry, 1);
}

int SYS__Process32Next(SYS_HANDLE hSnapshot, SYS_PROCESS_ENTRY* pEntry) {
  return _Walk(hSnapshot, pEntry, 0);
}
