/* SWOVIEW_Poll: one pass over the shown stimulus ports, with the pause
 * buffer that holds the data back while the display is paused. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cinttypes>

#include "PROBEDLL.h"
#include "SWOVIEW.h"

namespace {

uint32_t _UsedBytes(const DYNBUFFER* pBuf) {
  return pBuf->Written ? pBuf->Highest + 1 : 0;
}

/* Drops the oldest NumBytes of the buffer, moving the rest to its start. */
void _DropHead(DYNBUFFER* pBuf, uint32_t NumBytes) {
  uint32_t Used = _UsedBytes(pBuf);
  if (Used <= NumBytes) {
    DYNBUFFER_Reset(pBuf);
    return;
  }
  memmove(pBuf->pData, pBuf->pData + NumBytes, Used - NumBytes);
  pBuf->Highest = Used - NumBytes - 1;
}

/* Shows what the pause held back: first clearing the view when some of it
 * was dropped, so the newest data stands alone. */
void _FlushPauseBuffer(SWOVIEW_POLL* pPoll) {
  uint32_t Used = _UsedBytes(&pPoll->PauseBuf);
  if (Used == 0) {
    return;
  }
  if (pPoll->PauseOverflow && pPoll->pfClear) {
    pPoll->pfClear(pPoll->pContext);
  }
  if (pPoll->pfAddText && DYNBUFFER_Append(&pPoll->PauseBuf, "", 1) == 0) {  /* _Hold left room for the zero */
    pPoll->pfAddText(pPoll->pContext, (const char*)pPoll->PauseBuf.pData, Used);
  }
  DYNBUFFER_Reset(&pPoll->PauseBuf);
  pPoll->PauseOverflow = 0;
}

/* Keeps the bytes behind the held ones, with room for a terminating zero:
 * at the limit the oldest read-size parts go first. */
void _Hold(SWOVIEW_POLL* pPoll, const uint8_t* pData, uint32_t n) {
  while (_UsedBytes(&pPoll->PauseBuf) > 0 &&
         (uint64_t)_UsedBytes(&pPoll->PauseBuf) + n + 1 >= pPoll->PauseMax) {
    pPoll->PauseOverflow = 1;
    _DropHead(&pPoll->PauseBuf, pPoll->ReadSize);
  }
  DYNBUFFER_Append(&pPoll->PauseBuf, pData, n);
}

}  // namespace

int SWOVIEW_InitPoll(SWOVIEW_POLL* pPoll, uint32_t ReadSize, uint32_t PauseMax, SWOVIEW_TEXT_FUNC* pfAddText,
                     SWOVIEW_CLEAR_FUNC* pfClear, void* pContext) {
  memset(pPoll, 0, sizeof(*pPoll));
  pPoll->ReadSize = ReadSize ? ReadSize : SWOVIEW_READ_SIZE;
  pPoll->PauseMax = PauseMax ? PauseMax : SWOVIEW_PAUSE_MAX;
  if ((uint64_t)pPoll->ReadSize + 1 >= pPoll->PauseMax) {
    return -1;
  }
  pPoll->pReadBuf = (uint8_t*)malloc((size_t)pPoll->ReadSize + 1);
  if (pPoll->pReadBuf == nullptr) {
    return -1;
  }
  if (DYNBUFFER_Init(&pPoll->PauseBuf, nullptr, pPoll->PauseMax,
                     SWOVIEW_PAUSE_INITIAL < pPoll->PauseMax ? SWOVIEW_PAUSE_INITIAL : pPoll->ReadSize, -1) != 0) {
    free(pPoll->pReadBuf);
    pPoll->pReadBuf = nullptr;
    return -1;
  }
  pPoll->pfAddText = pfAddText;
  pPoll->pfClear   = pfClear;
  pPoll->pContext  = pContext;
  return 0;
}

void SWOVIEW_FreePoll(SWOVIEW_POLL* pPoll) {
  free(pPoll->pReadBuf);
  DYNBUFFER_Free(&pPoll->PauseBuf);
  memset(pPoll, 0, sizeof(*pPoll));
}

uint32_t SWOVIEW_PollPass(SWOVIEW_POLL* pPoll) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  if (s->SWORunning.load() == 0 || pPoll->pReadBuf == nullptr) {
    return 0;
  }
  const int Paused = s->Paused.load();  /* once for the whole pass */
  if (!Paused) {
    _FlushPauseBuffer(pPoll);
  }
  const uint32_t Mask = s->PortMask.load();
  uint32_t NumRead = 0;
  for (int Port = 0; Port < SWOVIEW_NUM_PORTS; ++Port) {
    if ((Mask & (1u << Port)) == 0) {
      continue;
    }
    int n = VEZOREVI_SWO_ReadStimulus(Port, pPoll->pReadBuf, pPoll->ReadSize);
    if (n <= 0) {
      continue;
    }
    if ((uint32_t)n > pPoll->ReadSize) {  /* never more than asked for */
      n = (int)pPoll->ReadSize;
    }
    pPoll->pReadBuf[n] = 0;
    SWOVIEW_WriteOutputFile(pPoll->pReadBuf, (uint32_t)n);
    if (Paused) {
      _Hold(pPoll, pPoll->pReadBuf, (uint32_t)n);
    } else if (pPoll->pfAddText) {
      pPoll->pfAddText(pPoll->pContext, (const char*)pPoll->pReadBuf, (uint32_t)n);
    }
    s->NumBytesReceived.fetch_add((uint64_t)n);
    NumRead += (uint32_t)n;
  }
  return NumRead;
}

void SWOVIEW_FormatReceived(char* sBuf, uint32_t BufSize, uint64_t Total) {
  if (Total < 1024) {
    snprintf(sBuf, BufSize, "Received %" PRIu64 " Bytes", Total);
  } else {
    snprintf(sBuf, BufSize, "Received %" PRIu64 " KB", Total / 1024);
  }
}
