/* RAMCODE_LdrLayout: the loader engine's process-wide state (holder, two
 * command slots, counter), the work-RAM layout of a loader and its
 * download with the breakpoint word. The holder rules are those of the
 * RAMCode engine (RAMCODE_Layout.cpp). */
#include <string.h>

#include "RAMCODE_Internal.h"

namespace {

// The loader engine's one shared state, touched by every context through the holder test. Laying
// out or downloading takes the engine, which halts a loop still running and empties the slots. The
// layout must come before the download, because the download checks the image against the stack
// top and writes the breakpoint word there.
RAMCODE_LDR_ENGINE _Engine;

void _FreeSlots(void) {
  for (RAMCODE_CMD& c : _Engine.aSlot) {
    RAMCODE_FreeCmd(&c);
    // Zeroing after the free leaves no stale data pointers and turns the slot into a
    // RAMCODE_CMD_NONE record.
    memset(&c, 0, sizeof(c));
  }
}

void _HaltLoop(void) {
  if (_Engine.LoopRunning != 0) {
    RAMCODE_Probe()->pfHalt();
    _Engine.LoopRunning = 0;
  }
}

const uint32_t kStack = 512, kShortStack = 256;

/* The buffer block for a size hint. */
uint32_t _BlockForHint(uint32_t Hint) {
  if (Hint == 0) {
    // Without a hint, ask for 1 MB; the layout then shrinks the buffer to the RAM there is.
    return 0x100000;
  }
  static const struct {
    uint32_t UpTo, Block;
  } aStep[] = {{0x400, 0x400}, {0x1000, 0x800}, {0x4000, 0x1000}, {0x10000, 0x2000}};
  for (const auto& s : aStep) {
    if (Hint <= s.UpTo) {
      return s.Block;
    }
  }
  return 0x10000;
}

}  // namespace

RAMCODE_LDR_ENGINE* RAMCODE_GetLdrEngine(void) { return &_Engine; }

void RAMCODE_TakeLdrEngine(RAMCODE_LDR_CONTEXT* pCtx) {
  if (_Engine.pHolder == pCtx) {
    return;
  }
  // The halt relies on the engine's own flag, so the previous holder's context is not needed and
  // may already be gone. It comes before the slots are emptied, while the loop could still be
  // working on them.
  _HaltLoop();
  _FreeSlots();
  _Engine.SeqCounter = 0;
  _Engine.pHolder = pCtx;
}

int RAMCODE_CheckLdrHolder(RAMCODE_LDR_CONTEXT* pCtx) {
  if (pCtx != nullptr && _Engine.pHolder == pCtx) {
    return 0;
  }
  if (pCtx != nullptr) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "%s", RAMCODE_TEXT_IN_USE);
  }
  return -1;
}

void RAMCODE_LdrHalt(RAMCODE_LDR_CONTEXT* pCtx) {
  // A context that lost the engine may still have its own flag set; the holder test keeps it from
  // halting the new holder's loop.
  if (pCtx->LoopRunning != 0 && _Engine.pHolder == pCtx) {
    _HaltLoop();
  }
  pCtx->LoopRunning = 0;
}

void RAMCODE_LdrUnload(RAMCODE_LDR_CONTEXT* pCtx) {
  if (pCtx != nullptr) {
    RAMCODE_LdrHalt(pCtx);
  }
}

void RAMCODE_FreeCmdBuffers(RAMCODE_LDR_CONTEXT* pCtx) {
  if (pCtx != nullptr && _Engine.pHolder == pCtx) {
    _FreeSlots();
  }
}

void RAMCODE_LdrReset(RAMCODE_LDR_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return;
  }
  memset(pCtx, 0, sizeof(*pCtx));
  // Offset 0 would be a valid entry, so the zeroed table has to be set to -1, meaning absent.
  for (int32_t& Off : pCtx->aEntryOff) {
    Off = -1;
  }
  if (_Engine.pHolder == nullptr || _Engine.pHolder == pCtx) {
    _HaltLoop();
    _FreeSlots();
    _Engine.SeqCounter = 0;
    _Engine.pHolder = nullptr;
  }
}

int32_t RAMCODE_LdrEntry(const RAMCODE_LDR_CONTEXT* pCtx, uint32_t Entry) {
  int i = FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_ENGINE, Entry);
  return i < 0 ? -1 : pCtx->aEntryOff[i];
}

int RAMCODE_LdrCanLoop(const RAMCODE_LDR_CONTEXT* pCtx) {
  return pCtx != nullptr && RAMCODE_GetFamily(pCtx->CoreId) == FLASH_FAMILY_CORTEX_M &&
         RAMCODE_LdrEntry(pCtx, FLASH_LDR_KFL_START) >= 0;
}

int RAMCODE_LdrCalcLayout(RAMCODE_LDR_CONTEXT* pCtx, uint32_t RAMSize, uint32_t SizeHint, uint32_t* pBufferOff,
                          uint32_t* pBufferSize, uint32_t BlockSize) {
  if (pCtx == nullptr || pCtx->pAlgoInfo == nullptr || pCtx->pAlgoInfo->PageSizeShift > 30) {
    return -1;
  }
  RAMCODE_TakeLdrEngine(pCtx);
  const uint64_t Page = 1ull << pCtx->pAlgoInfo->PageSizeShift;
  const bool Double = pCtx->DoubleBuffer != 0;
  uint64_t B = Page;
  if (RAMCODE_LdrEntry(pCtx, FLASH_LDR_KFL_PROGRAM) >= 0) {
    uint64_t c = BlockSize != 0 ? BlockSize : _BlockForHint(SizeHint);
    uint64_t k = c / Page;
    k = k < 1 ? 1 : k;
    B = k * Page;
    // In double-buffer mode the two buffers share the block: a 0x800 block with 256-byte pages
    // gives 1024 bytes each.
    if (Double && k > 1) {
      B /= 2;
    }
  }
  uint32_t ImageSize = 0;
  FLASH_GetRAMCode(pCtx->pAlgoInfo, &ImageSize);
  const uint64_t Pad = pCtx->IsAArch64 != 0 ? 16 : 8;
  const uint64_t ImageEnd = ((uint64_t)ImageSize + Pad - 1) / Pad * Pad;
  // 120 is the 8 bytes at the breakpoint word plus two 56-byte control blocks.
  const uint64_t Header = Double ? 120 : 8, Buffers = Double ? 2 : 1, R = RAMSize;
  auto _Fit = [&](uint64_t S) -> uint64_t {  /* the biggest whole-page buffer left, 0 when none */
    if (S + Header > R) {
      return 0;
    }
    uint64_t Left = R - S - Header;
    return (Double ? Left / 2 : Left) / Page * Page;
  };
  uint64_t S = ImageEnd + kStack;
  // With 256-byte pages, a 1000-byte image and 1700 bytes of RAM, S = 1512 leaves 180 bytes and no
  // page; the short stack gives S = 1256, leaving 436 bytes and a 256-byte buffer.
  if (Buffers * B + S + Header > R) {
    B = _Fit(S);
    if (B == 0) {  /* retry with the short stack */
      S = ImageEnd + kShortStack;
      B = _Fit(S);
      if (B == 0) {
        return -1;
      }
    }
  }
  uint64_t Used = Buffers * B + S + Header;
  // The size is returned as an int, so anything larger would look like a failure.
  if (Used > 0x7FFFFFFFull) {
    return -1;
  }
  pCtx->StackTopOff = (uint32_t)S;
  pCtx->Buf0Off = (uint32_t)S + 8;
  pCtx->BufSize = (uint32_t)B;
  // Single-buffer mode gets this offset too, but the returned size reserves no room for control
  // blocks.
  pCtx->Ctrl0Off = (uint32_t)(S + 8 + 2 * B);
  pCtx->Status0Off = pCtx->Ctrl0Off + 40;
  if (pBufferOff != nullptr) {
    *pBufferOff = pCtx->Buf0Off;
  }
  if (pBufferSize != nullptr) {
    *pBufferSize = pCtx->BufSize;
  }
  return (int)Used;
}

int RAMCODE_LdrDownload(RAMCODE_LDR_CONTEXT* pCtx, uint32_t RAMAddr) {
  if (pCtx == nullptr) {
    return -1;
  }
  // Taking the engine does nothing for a context that already holds it, so its own loop must be
  // halted here before its RAM is overwritten.
  RAMCODE_LdrHalt(pCtx);
  RAMCODE_TakeLdrEngine(pCtx);
  _FreeSlots();  /* commands of a halted loop can never complete */
  pCtx->RAMAddr = RAMAddr;
  uint32_t Size = 0;
  const void* pImage = FLASH_GetRAMCode(pCtx->pAlgoInfo, &Size);
  if (pImage == nullptr || Size == 0) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "No matching RAMCode found");
    return -1;
  }
  if (pCtx->BufSize == 0 || pCtx->StackTopOff < Size) {
    return -1;  /* no layout for this image */
  }
  if (RAMCODE_WriteVerify(&pCtx->Handlers, RAMAddr, pImage, Size) != 0) {
    return -1;
  }
  if (RAMCODE_Probe()->pfWriteU32(RAMAddr + pCtx->StackTopOff, RAMCODE_LdrBreakpointWord(pCtx)) < 0) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "Failed to determine code breakpoint instruction for RAMCode");
    return -1;
  }
  return 0;
}
