/*
 * CSV and raw export (GUI thread). The file is written through a safe
 * save: a failed export leaves an older file of that name as it was and
 * no partial file.
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "SAFESAVE.h"
#include "SETUP.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_EXPORT.h"
#include "VIZ_GUI.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE.h"

namespace {

// Writes the recorded values of the selected symbols to a file the user picks, as text rows or
// binary records. Both exports take the same path: ask for the target, begin the save and fetch
// the selection, collect bytes in a buffer, then commit. The selection is a linked list walked
// anew for every row, and its order fixes the columns and the record layout. The record size
// computed here is also what the import divides a raw file by.
const char* const _sCannotOpen = "File could not be opened!";
constexpr uint32_t _FlushSize = 1u << 20;

/* Asks for the target; 1 with the path, 0 when cancelled, -1 for a name
 * the dialog cannot hold (after the box). Keeps the folder and the name. */
int _AskTarget(const char* sFilter, int Raw, char* sPath, uint32_t Size) {
  char acStart[VIZ_MRU_PATH_SIZE];
  SETUP_GetDataFilesPath(acStart, sizeof(acStart));
  sPath[0] = 0;
  if (GUI_ShowFileDialogSave(VIZ_GetMainWindow(), sPath, Size, "Export Data", acStart, sFilter, nullptr, 0) != 0 ||
      sPath[0] == 0) {
    return 0;
  }
  // The dialog buffer is larger than the names kept in the project, so a long path is refused
  // here, before the folder or the name is stored.
  if (strlen(sPath) >= VIZ_EXPORT_PATH_SIZE) {
    APP_ShowErrorBox(_sCannotOpen);
    return -1;
  }
  SETUP_SetDataFilesPath(sPath);
  VIZ_SETTINGS Settings;
  // The settings are replaced as a whole, so they are fetched first and just one name is changed;
  // the other settings keep their values.
  PROJ_GetSettings(&Settings);
  char* sName = Raw ? Settings.acRawFile : Settings.acDataFile;
  UTIL_CopyString(sName, sPath, sizeof(Settings.acDataFile));
  PROJ_SetSettings(&Settings);
  return 1;
}

/* Bytes collected and handed to the save in large pieces. */
struct OUT {
  SAFESAVE*         pSave = nullptr;
  std::vector<char> Buffer;
  void Put(const void* p, size_t n) {
    const char* c = (const char*)p;
    Buffer.insert(Buffer.end(), c, c + n);
    // Tested after the append, so a piece is never split and the buffer may pass _FlushSize by the
    // last piece.
    if (Buffer.size() >= _FlushSize) Flush();
  }
  void Flush() {
    if (!Buffer.empty()) SAFESAVE_Write(pSave, Buffer.data(), (uint32_t)Buffer.size());
    Buffer.clear();
  }
};

/* Opens the save ("File could not be opened!" when it cannot be); the
 * selection, or null (nothing written) when there is none. */
const VIZ_SEL_ITEM* _Begin(OUT* pOut, const char* sPath, char* acErr, uint32_t ErrSize) {
  pOut->pSave = SAFESAVE_Begin(sPath, acErr, ErrSize);
  if (pOut->pSave == nullptr) {
    APP_ShowErrorBox(_sCannotOpen);
    return nullptr;
  }
  const VIZ_SEL_ITEM* pSelected = VIZ_GetSelected();
  // The save is already open at this point; aborting it keeps an older file of the name in place.
  // The caller must not use pOut after a null result.
  if (pSelected == nullptr) SAFESAVE_Abort(pOut->pSave);
  return pSelected;
}

int _Commit(OUT* pOut, char* acErr) {
  // The last piece is usually below _FlushSize and still in the buffer; without this flush the
  // file would lose its end.
  pOut->Flush();
  if (SAFESAVE_Commit(pOut->pSave) == 0) return 0;
  APP_ShowErrorBox(acErr);
  return -1;
}

/* One CSV field of a slot word by the node's type (";" and the value). */
int _Field(char* s, size_t Size, const VIZ_NODE* pNode, uint64_t w) {
  switch (pNode->TypeID) {
    case VIZ_TYPE_F32: {
      float f;
      uint32_t u = (uint32_t)w;
      // Copies the bit pattern, as a cast would convert the integer instead: 0x3F800000 gives
      // ";1.000000", not ";1065353216.000000".
      memcpy(&f, &u, 4);
      return snprintf(s, Size, ";%f", (double)f);
    }
    case VIZ_TYPE_F64: {
      double d;
      memcpy(&d, &w, 8);
      return snprintf(s, Size, ";%f", d);
    }
    case VIZ_TYPE_BOOL:
    case VIZ_TYPE_U8:  return snprintf(s, Size, ";%i", (int)(uint8_t)w);
    case VIZ_TYPE_U16: return snprintf(s, Size, ";%i", (int)(uint16_t)w);
    // Narrowing to the signed type brings the sign back: a low byte of 0xFF gives ";-1", where U8
    // gives ";255".
    case VIZ_TYPE_S8:  return snprintf(s, Size, ";%i", (int)(int8_t)(uint8_t)w);
    case VIZ_TYPE_S16: return snprintf(s, Size, ";%i", (int)(int16_t)(uint16_t)w);
    case VIZ_TYPE_S32: return snprintf(s, Size, ";%i", (int)(int32_t)(uint32_t)w);
    case VIZ_TYPE_U32: return snprintf(s, Size, ";%u", (unsigned)(uint32_t)w);
    case VIZ_TYPE_U64: return snprintf(s, Size, ";%llu", (unsigned long long)w);
    case VIZ_TYPE_S64: return snprintf(s, Size, ";%lld", (long long)(int64_t)w);
    case VIZ_TYPE_BITFIELD:
      return snprintf(s, Size, ";%llu", (unsigned long long)VIZ_NODE_GetBitFieldValue(w, pNode));
    // An unknown type still writes its separator, so the columns after it stay under their
    // headings.
    default: return snprintf(s, Size, ";");
  }
}

}  // namespace

uint32_t VIZ_GetRawRecordSize(void) {
  const VIZ_SEL_ITEM* p = VIZ_GetSelected();
  if (p == nullptr) return 0;
  // Summed in 64 bits so that a total beyond 32 bits is noticed and answered with 0. A 4-byte and
  // an 8-byte symbol give 4 + 4 + 8 = 16.
  uint64_t r = 4;
  for (; p != nullptr; p = p->pNext) r += p->pNode->Size;
  return r > 0xFFFFFFFFu ? 0 : (uint32_t)r;
}

int PROJ_ExportCSV(void) {
  char acPath[4096];
  int a = _AskTarget("CSV (*.csv)", 0, acPath, sizeof(acPath));
  if (a <= 0) return a;
  char acErr[512];
  OUT Out;
  const VIZ_SEL_ITEM* pSelected = _Begin(&Out, acPath, acErr, sizeof(acErr));
  if (pSelected == nullptr) return -1;
  std::string sLine = "Timestamp";
  for (const VIZ_SEL_ITEM* p = pSelected; p != nullptr; p = p->pNext) {
    sLine += ";";
    sLine += p->pNode->NameWithParents != nullptr ? p->pNode->NameWithParents : p->pNode->Name;
  }
  sLine += "\r\n";
  Out.Put(sLine.data(), sLine.size());
  /* slots 0 .. w - 2 in slot order */
  const uint32_t w = VIZ_GetWritePos();
  const uint32_t* pStamps = VIZ_GetTimeStampArray();
  char ac[64];
  // w >= 2 has to be tested first, as w - 2 is unsigned and would wrap to a huge bound. With w = 5
  // the rows are slots 0 to 3; without time stamps just the heading is written.
  for (uint32_t k = 0; w >= 2 && pStamps != nullptr && k <= w - 2; k++) {
    int n = snprintf(ac, sizeof(ac), "%u", VIZ_LoadTimeStamp(&pStamps[k]));
    Out.Put(ac, (size_t)n);
    for (const VIZ_SEL_ITEM* p = pSelected; p != nullptr; p = p->pNext) {
      n = _Field(ac, sizeof(ac), p->pNode, VIZ_LoadSlot(VIZ_GetRingSlot(p->pNode, k)));
      Out.Put(ac, (size_t)n);
    }
    Out.Put("\r\n", 2);
  }
  return _Commit(&Out, acErr);
}

int PROJ_ExportRaw(void) {
  char acPath[4096];
  int a = _AskTarget("VRAW (*.vraw)", 1, acPath, sizeof(acPath));
  if (a <= 0) return a;
  char acErr[512];
  OUT Out;
  const VIZ_SEL_ITEM* pSelected = _Begin(&Out, acPath, acErr, sizeof(acErr));
  if (pSelected == nullptr) return -1;
  const uint32_t Count = VIZ_GetSampleCount();
  static const uint8_t _abZero[64] = {0};
  for (uint32_t i = 0; i < Count; i++) {
    uint8_t ab[8];
    const uint32_t t = VIZ_GetTimeStamp(i);
    // Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    for (int b = 0; b < 4; b++) ab[b] = (uint8_t)(t >> (8 * b));
    Out.Put(ab, 4);
    for (const VIZ_SEL_ITEM* p = pSelected; p != nullptr; p = p->pNext) {
      const uint64_t v = VIZ_LoadSlot(VIZ_GetSampleSlot(p->pNode, i));
      // The Put below takes the first Size bytes of this copy, which are the low bytes of the
      // value on a little-endian host.
      memcpy(ab, &v, 8);
      uint32_t Size = p->pNode->Size;
      Out.Put(ab, Size < 8 ? Size : 8);
      // The padding keeps the record at the length VIZ_GetRawRecordSize reports. A symbol of 200
      // bytes gets 8 from the slot and then three pieces of 64 zeros.
      for (Size = Size > 8 ? Size - 8 : 0; Size > 0;) {  /* a slot holds 8 bytes; the rest is 0 */
        const uint32_t n = Size < sizeof(_abZero) ? Size : (uint32_t)sizeof(_abZero);
        Out.Put(_abZero, n);
        Size -= n;
      }
    }
  }
  if (_Commit(&Out, acErr) != 0) return -1;
  std::string sText = "Raw data exported in the order:\nTimestamp";
  for (const VIZ_SEL_ITEM* p = pSelected; p != nullptr; p = p->pNext) {
    sText += "\n";
    sText += p->pNode->Name;
  }
  // Shortens the text of the box alone; the file is already committed.
  if (sText.size() > 1024) sText.resize(1024);
  APP_ShowMsgBox(sText.c_str(), "OK", nullptr, 0, VIZ_BOX_ICON_INFO, -1);
  return 0;
}
