/* RAMCODE_Layout: the RAMCode engine's process-wide state (holder, layout
 * table, counter, queue) and the layout of work RAM. The context that lays
 * out or downloads last holds the engine; a context that no longer holds it
 * cannot queue or run commands, so two algorithm instances never share the
 * queue. The holder is compared by address only and never dereferenced:
 * an instance may be freed while it still holds the engine. */
#include <string.h>

#include "RAMCODE_Internal.h"

namespace {

RAMCODE_ENGINE _Engine;
bool _LoopRunning = false;  /* the holder's command loop runs on the core */

void _ClearEngine(void) {
  RAMCODE_RemoveAll();
  memset(&_Engine, 0, sizeof(_Engine));
}

const uint32_t kMinBufferSize = 128;

}  // namespace

RAMCODE_ENGINE* RAMCODE_GetEngine(void) { return &_Engine; }

uint32_t RAMCODE_GetFamily(uint32_t CoreId) { return FLASH_GetCoreFamily(CoreId >> 24); }

const void* RAMCODE_GetImage(const RAMCODE_CONTEXT* pCtx, uint32_t* pSize) {
  return pCtx->DoubleBuffer ? FLASH_GetRAMCodeLarge(pCtx->pAlgoInfo, pSize) : FLASH_GetRAMCode(pCtx->pAlgoInfo, pSize);
}

void RAMCODE_RemoveAll(void) {
  for (RAMCODE_CMD& c : _Engine.aQueue) {
    RAMCODE_FreeCmd(&c);
  }
  _Engine.QueueCount = 0;
}

void RAMCODE_TakeEngine(RAMCODE_CONTEXT* pCtx) {
  if (_Engine.pHolder == pCtx) {
    return;
  }
  if (_LoopRunning) {  /* the previous holder's loop: it is done with the core */
    RAMCODE_Probe()->pfHalt();
    _LoopRunning = false;
  }
  _ClearEngine();
  _Engine.pHolder = pCtx;
}

int RAMCODE_CheckHolder(RAMCODE_CONTEXT* pCtx) {
  if (pCtx != nullptr && _Engine.pHolder == pCtx) {
    return 0;
  }
  if (pCtx != nullptr) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "%s", RAMCODE_TEXT_IN_USE);
  }
  return -1;
}

void RAMCODE_SetLoopRunning(RAMCODE_CONTEXT* pCtx) {
  pCtx->LoopRunning = 1;
  _LoopRunning = true;
}

void RAMCODE_Halt(RAMCODE_CONTEXT* pCtx) {
  if (pCtx->LoopRunning != 0 && _Engine.pHolder == pCtx && _LoopRunning) {
    RAMCODE_Probe()->pfHalt();
    _LoopRunning = false;
  }
  pCtx->LoopRunning = 0;
}

void RAMCODE_Unload(RAMCODE_CONTEXT* pCtx) {
  if (pCtx != nullptr) {
    RAMCODE_Halt(pCtx);
  }
}

void RAMCODE_Init(RAMCODE_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return;
  }
  memset(pCtx, 0, sizeof(*pCtx));
  if (_Engine.pHolder == nullptr || _Engine.pHolder == pCtx) {
    if (_LoopRunning) {
      RAMCODE_Probe()->pfHalt();
      _LoopRunning = false;
    }
    _ClearEngine();
  }
}

int RAMCODE_CalcLayout(RAMCODE_CONTEXT* pCtx, uint32_t RAMSize, uint32_t* pBufferAreaOff, uint32_t* pBufferAreaSize,
                       uint32_t* pBufferSize, uint32_t* pNumBuffers, uint32_t AlignShift) {
  uint32_t Dummy;
  uint32_t* apOut[] = {pBufferAreaOff, pBufferAreaSize, pBufferSize, pNumBuffers};
  for (uint32_t* p : apOut) {
    *(p != nullptr ? p : &Dummy) = 0;
  }
  if (pCtx == nullptr || pCtx->pAlgoInfo == nullptr) {
    return -1;
  }
  RAMCODE_TakeEngine(pCtx);
  _Engine.NumBuffers = 0;
  const ALGO_INFO* pInfo = pCtx->pAlgoInfo;
  uint32_t Shift = AlignShift != 0 ? AlignShift : pInfo->PageSizeShift;
  if (Shift > 30) {
    return -1;
  }
  const uint64_t Align = 1ull << Shift;
  const bool Double = pCtx->DoubleBuffer != 0;
  uint32_t ImageSize = 0;
  RAMCODE_GetImage(pCtx, &ImageSize);
  /* stack */
  uint64_t Stack = pInfo->ExtraRAM;
  if (!Double && RAMCODE_GetFamily(pCtx->CoreId) == FLASH_FAMILY_8051) {
    Stack = 0;
  }
  if (Double) {
    Stack += 64;
    Stack = Stack < 256 ? 256 : Stack;
  }
  uint64_t StackTop = ((uint64_t)ImageSize + 15 + Stack) & ~(uint64_t)15;
  uint64_t AreaOff = StackTop + (Double ? 36 : 32);
  if (AreaOff > 0xFFFFFFFFull) {
    return -1;
  }
  pCtx->StackSize = (uint32_t)Stack;
  pCtx->StackTopOff = (uint32_t)StackTop;
  pCtx->BufferAreaOff = (uint32_t)AreaOff;
  pCtx->BufferAreaSize = 0;
  /* algorithms 4 and 24 keep the top 32 bytes of RAM for themselves */
  int64_t Usable = RAMSize;
  uint32_t Number = 0, Variant = 0;
  if (FLASH_GetAlgoId(pInfo, &Number, &Variant) >= 0 && (Number == 4 || Number == 24)) {
    Usable -= 32;
  }
  int64_t Avail = Usable - (int64_t)AreaOff;
  if (Avail < 0) {
    return -1;
  }
  const int64_t Header = Double ? 56 : 0;
  int64_t Buffers = Double ? 2 : 1;
  auto _Floor = [Align](int64_t v) { return v < 0 ? 0 : (uint64_t)v & ~(Align - 1); };
  uint64_t BufSize = _Floor((Avail - Header * Buffers) / Buffers);
  if (BufSize < Align || BufSize < kMinBufferSize) {
    Buffers = 1;  /* the control blocks keep their place */
    BufSize = _Floor(Avail - Header);
  }
  if (BufSize < Align) {
    return -1;
  }
  _Engine.NumBuffers = (uint32_t)Buffers;
  _Engine.aCtrlOff[0] = 0;
  _Engine.aCtrlOff[1] = (uint32_t)Header;
  _Engine.aDataOff[0] = (uint32_t)(Header * Buffers);
  _Engine.aDataOff[1] = (uint32_t)(Header * Buffers + (int64_t)BufSize);
  _Engine.aDataSize[0] = _Engine.aDataSize[1] = (uint32_t)BufSize;
  pCtx->BufferAreaSize = (uint32_t)((Header + (int64_t)BufSize) * Buffers);
  *(pBufferAreaOff != nullptr ? pBufferAreaOff : &Dummy) = pCtx->BufferAreaOff;
  *(pBufferAreaSize != nullptr ? pBufferAreaSize : &Dummy) = pCtx->BufferAreaSize;
  *(pBufferSize != nullptr ? pBufferSize : &Dummy) = (uint32_t)BufSize;
  *(pNumBuffers != nullptr ? pNumBuffers : &Dummy) = (uint32_t)Buffers;
  return 0;
}
