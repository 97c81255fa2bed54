/*
 * Opening and closing a file: the two-slot file table, the loading and
 * closing flags, the load sequence (read the whole file once, decode the
 * header, sections and symbols, then the DWARF parse) and the teardown.
 * Invariant: a file in a slot owns its arena, and everything the load took
 * (the record itself included) comes from it, so closing frees all at once.
 */
#include "ELF_Internal.h"

#include "SYS.h"

#include <climits>

#include <malloc.h>

namespace {

int _FreeSlot(void) {
  for (int i = 0; i < ELF_NUM_SLOTS; i++) {
    if (ELF_Module.apSlot[i] == nullptr) {
      return i;
    }
  }
  return -1;
}

/* Reads the whole file into a new file record: the record, or null after a
 * report. */
ELF_FILE* _ReadFile(const char* sPath, int Slot) {
  SYS_HANDLE hFile = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (hFile == SYS_INVALID_HANDLE) {
    ELF_ReportError(ELF_ERR_OPEN);
    return nullptr;
  }
  uint32_t Size = SYS_FILE_GetSize(hFile);
  if (Size == 0 || Size > (uint32_t)INT32_MAX) {
    SYS_FILE_Close(hFile);
    ELF_ReportError(ELF_ERR_FILE_SIZE);
    return nullptr;
  }
  ELF_ARENA* pArena = ELF_ArenaCreate();
  ELF_FILE*  pFile = pArena ? (ELF_FILE*)ELF_ArenaAlloc(pArena, sizeof(ELF_FILE)) : nullptr;
  uint8_t*   pImage = pFile ? (uint8_t*)ELF_ArenaAlloc(pArena, Size) : nullptr;
  if (pImage == nullptr) {
    SYS_FILE_Close(hFile);
    ELF_ArenaDestroy(pArena);
    ELF_ReportError(ELF_ERR_NO_MEMORY);
    return nullptr;
  }
  uint32_t Done = 0;
  while (Done < Size) {
    int n = SYS_FILE_Read(hFile, pImage + Done, Size - Done);
    if (n <= 0) {
      break;
    }
    Done += (uint32_t)n;
  }
  SYS_FILE_Close(hFile);
  if (Done != Size) {
    ELF_ArenaDestroy(pArena);
    ELF_ReportError(ELF_ERR_READ);
    return nullptr;
  }
  pFile->pArena = pArena;
  pFile->pImage = pImage;
  pFile->FileSize = Size;
  pFile->Slot = Slot;
  pFile->iStrTab = pFile->iSymTab = pFile->iSymTabShndx = pFile->iDebugInfo = pFile->iDebugTypes = -1;
  return pFile;
}

void _Unload(ELF_FILE* pFile) {
  ELF_Module.Closing = 1;
  ELF_ReleaseDwarf(pFile);
  int        Slot = pFile->Slot;
  ELF_ARENA* pArena = pFile->pArena;
  ELF_ArenaDestroy(pArena);  // the record itself lived in the arena
  if (Slot >= 0 && Slot < ELF_NUM_SLOTS && ELF_Module.apSlot[Slot] == pFile) {
    ELF_Module.apSlot[Slot] = nullptr;
  }
  if (ELF_Module.pCurrent == pFile) {
    ELF_Module.pCurrent = nullptr;
  }
  ELF_Module.Closing = 0;
}

ELF_FILE* _Load(const char* sPath, int ParseDebugInfo) {
  int Slot = _FreeSlot();
  if (Slot < 0) {
    ELF_ReportError(ELF_ERR_TOO_MANY_FILES);
    return nullptr;
  }
  ELF_FILE* pFile = _ReadFile(sPath, Slot);
  if (pFile == nullptr) {
    return nullptr;
  }
  ELF_Module.apSlot[Slot] = pFile;
  pFile->Ready = 0;
  ELF_Module.pCurrent = pFile;
  int r = ELF_DecodeHeader(pFile);
  if (r == 0) {
    r = ELF_DecodeSections(pFile);
  }
  if (r == 0) {
    r = ELF_DecodeSymbols(pFile);
  }
  if (r != 0) {
    ELF_ReportError(r);
    _Unload(pFile);
    ELF_Module.Closing = 0;
    return nullptr;
  }
  ELF_RepairSymbolSizes(pFile);
  if (ParseDebugInfo) {
    ELF_InflateSections(pFile);
    ELF_CheckListSections(pFile);
    ELF_ParseDebugInfo(pFile);
  }
  return pFile;
}

}  // namespace

ELF_FILE* ELF_Open(const char* sPath, int ParseDebugInfo) {
  if (ELF_Module.Loading || ELF_Module.Closing) {
    return nullptr;
  }
  ELF_Module.Loading = 1;
  ELF_FILE* pFile = sPath ? _Load(sPath, ParseDebugInfo) : nullptr;
  if (sPath == nullptr) {
    ELF_ReportError(ELF_ERR_OPEN);
  }
  ELF_Module.Loading = 0;
  if (pFile != nullptr) {
    pFile->Ready = 1;
  }
  return pFile;
}

void ELF_Close(ELF_FILE* pFile) {
  if (pFile == nullptr || !ELF_IsValid(pFile) || !pFile->Ready) {
    return;
  }
  _Unload(pFile);
  // The allocator keeps freed memory for the process; the tables of a large
  // file are hundreds of megabytes that the program will not need again.
  malloc_trim(0);
}

int ELF_IsValid(const ELF_FILE* pFile) {
  if (pFile == nullptr || ELF_Module.Loading || ELF_Module.Closing) {
    return 0;
  }
  for (int i = 0; i < ELF_NUM_SLOTS; i++) {
    if (ELF_Module.apSlot[i] == pFile) {
      return 1;
    }
  }
  return 0;
}

ELF_FILE* ELF_FileOfSlot(int Slot) {
  return Slot >= 0 && Slot < ELF_NUM_SLOTS ? ELF_Module.apSlot[Slot] : nullptr;
}
