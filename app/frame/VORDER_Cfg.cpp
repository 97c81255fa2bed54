/*
 * The container of the stand-alone programmer's files: the configuration
 * file's header, parameter blocks and end (the end block, zero padding to a
 * multiple of 2048, the stored length and CRC-32), the header text and seal
 * both files share, and the translation of script files through the probe
 * library.
 */
#include <cstring>

#include "CRC.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "VORDER.h"
#include "VORDER_Internal.h"

namespace {

// Index passed to ZELVO_GetpFunc; it must stay paired with the ZELVO_ENTRY_SCRIPT_TRANSLATE type
// that the result is cast to.
constexpr uint32_t kEntryTranslate = 61;

// Allocator handed to the script translator. A request for 0 bytes is raised to 1, so an empty
// result still asks for a real block.
void* _Alloc(uint32_t NumBytes) { return SYS_MEM_AllocNoDesc(NumBytes != 0 ? NumBytes : 1); }

}  // namespace

void VORDER__Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = (uint8_t)(v >> (8 * i));
  }
}

int VORDER__WriteHeaderText(DYNBUFFER* pBuf, const char* sKind, const char* sVersion) {
  SYS_TIME T;
  SYS_GetLocalTime(&T);
  char acHeader[VORDER_OFF_LENGTH];
  int n = PRINTF_Snprintf(acHeader, sizeof(acHeader), "Vorder %s File V1.0 - Generated %.4d-%.2d-%.2d %.2d:%.2d with %s",
                          sKind, T.Year, T.Month, T.Day, T.Hour, T.Minute, sVersion != nullptr ? sVersion : "");
  // A longer text is cut to 247 characters; the terminator is not written, so the bytes behind the
  // text keep the zeros filled in before.
  n = n < (int)sizeof(acHeader) ? n : (int)sizeof(acHeader) - 1;
  return DYNBUFFER_Write(pBuf, 0, acHeader, (uint32_t)n) != 0 ? -1 : 0;
}

// Chains one CRC over two ranges, skipping the 8 bytes it then stores itself. L must be at least
// 256, or the subtraction wraps, and covered bytes must not change afterwards.
int VORDER__Seal(DYNBUFFER* pBuf, uint32_t L) {
  uint32_t Crc = CRC_Calc32(pBuf->pData, VORDER_OFF_LENGTH, 0);
  Crc = CRC_Calc32(pBuf->pData + VORDER_HEADER_SIZE, L - VORDER_HEADER_SIZE, Crc);
  uint8_t ab[8];
  VORDER__Put32(ab, L);
  VORDER__Put32(ab + 4, Crc);
  return DYNBUFFER_Write(pBuf, VORDER_OFF_LENGTH, ab, 8) != 0 ? -1 : 0;
}

// Highest is an offset, hence the + 1; Written tells an empty buffer from one holding a single
// byte at offset 0.
uint32_t VORDER_GetContentSize(const DYNBUFFER* pBuf) { return pBuf->Written != 0 ? pBuf->Highest + 1 : 0; }

int VORDER_CFG_Begin(DYNBUFFER* pBuf, const char* sVersion) {
  if (pBuf == nullptr) {
    return -1;
  }
  DYNBUFFER_Reset(pBuf);
  // Besides clearing the header, this moves the content end to 256, where the first parameter
  // block is then appended.
  if (DYNBUFFER_Fill(pBuf, 0, 0, VORDER_HEADER_SIZE) != 0) {
    return -1;
  }
  return VORDER__WriteHeaderText(pBuf, "Config", sVersion);
}

int VORDER_CFG_AddPara(DYNBUFFER* pBuf, const void* pData, uint32_t Size, uint32_t Id) {
  if (pBuf == nullptr) {
    return -1;
  }
  uint8_t ab[8];
  VORDER__Put32(ab, Size);
  VORDER__Put32(ab + 4, Id);
  uint32_t Off = VORDER_GetContentSize(pBuf);
  if (DYNBUFFER_Write(pBuf, Off, ab, 8) != 0) {
    return -1;
  }
  int r = pData != nullptr ? DYNBUFFER_Write(pBuf, Off + 8, pData, Size) : DYNBUFFER_Fill(pBuf, Off + 8, 0, Size);
  return r != 0 ? -1 : 0;
}

int VORDER_CFG_End(DYNBUFFER* pBuf) {
  uint32_t End = 0;
  if (VORDER_CFG_AddPara(pBuf, &End, 4, 0) != 0) {
    return -1;
  }
  // H is the last offset, not the size. With only the end block, H is 267 and Next 2048: offsets
  // 268 to 2048 are filled, so the stored length is 2048 and the content one byte longer.
  uint32_t H = pBuf->Highest;
  if (H % VORDER_BLOCK_SIZE != 0) {
    uint32_t Next = (H / VORDER_BLOCK_SIZE + 1) * VORDER_BLOCK_SIZE;
    if (DYNBUFFER_Fill(pBuf, H + 1, 0, Next - H) != 0) {
      return -1;
    }
  }
  return VORDER__Seal(pBuf, pBuf->Highest);
}

int VORDER_CFG_EndAligned(DYNBUFFER* pBuf) {
  uint32_t End = 0;
  if (VORDER_CFG_AddPara(pBuf, &End, 4, 0) != 0) {
    return -1;
  }
  uint32_t Size = VORDER_GetContentSize(pBuf);
  // Rounds up: 268 gives 2048, and 2048 stays. A sum that wraps past 32 bits shows as Padded <
  // Size and is refused.
  uint32_t Padded = (Size + VORDER_BLOCK_SIZE - 1) / VORDER_BLOCK_SIZE * VORDER_BLOCK_SIZE;
  if (Padded < Size || (Padded > Size && DYNBUFFER_Fill(pBuf, Size, 0, Padded - Size) != 0)) {
    return -1;
  }
  return VORDER__Seal(pBuf, Padded);
}

int VORDER_TranslateScriptEx(const char* sPath, ZELVO_SCRIPT_ERROR_FUNC* pfError, void** ppCode, uint32_t* pSize) {
  *ppCode = nullptr;
  *pSize = 0;
  auto pf = reinterpret_cast<ZELVO_ENTRY_SCRIPT_TRANSLATE*>(ZELVO_GetpFunc(kEntryTranslate));
  if (pf == nullptr || sPath == nullptr || sPath[0] == 0) {
    return -1;
  }
  void* pCode = nullptr;
  uint32_t Size = 0;
  ZELVO_SCRIPT_TRANSLATE_REQ Req = {sPath, pfError, _Alloc, &pCode, &Size};
  // The translator fills locals, so on failure a block it already allocated is released here and
  // the caller's outputs stay null and 0.
  if (pf(&Req) < 0) {
    SYS_MEM_Free(pCode);
    return -1;
  }
  *ppCode = pCode;
  *pSize = Size;
  return 0;
}

int VORDER_TranslateScript(const char* sPath, void** ppCode, uint32_t* pSize) {
  return VORDER_TranslateScriptEx(sPath, nullptr, ppCode, pSize);
}
