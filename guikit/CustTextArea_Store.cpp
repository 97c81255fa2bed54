/*
 * CustTextArea: the ring of lines. Line i (0 = oldest) lives in slot
 * (FirstLine + i) mod NumLinesAlloc. The slot array starts with the
 * configured number of slots and doubles, up to 10000, when it is full;
 * from then on the ring wraps and each new line replaces the oldest,
 * reusing its buffers. A clear empties the ring from slot 0 again, so a
 * cleared view holds 10000 lines once more.
 *
 * Storing a line never drops text: a display line is cut at 4096
 * characters (the prefix of a terminal line included) and the rest goes on
 * in the next display line. The line callback gets each display line as it
 * is finished and "\r\n" only after the real line end, so a log file holds
 * the line whole. Everything here runs with the lock held.
 */
#include "CustTextArea.h"

#include <string.h>

#include "CustTextView.h"

uint32_t CustTextArea::_NumLines(void) const {
  if (m_ppaLines == nullptr) {
    return 0;
  }
  return m_Wrapped ? m_NextLine + m_NumLinesAlloc - m_FirstLine : m_NextLine - m_FirstLine;
}

LINE_CONTEXT* CustTextArea::_Line(uint32_t Line) const {
  return m_ppaLines[(m_FirstLine + Line) % m_NumLinesAlloc];
}

uint32_t CustTextArea::_LastSlot(void) const {
  if (m_NextLine == 0) {
    return m_Wrapped ? m_NumLinesAlloc - 1 : 0;
  }
  return m_NextLine - 1;
}

/* Doubles the slot array (at most 10000 slots); the old slots stay in
 * place. On failure nothing changes. */
int CustTextArea::_Grow(void) {
  uint32_t NewCount = m_NumLinesAlloc * 2;
  if (NewCount > CUSTTEXTVIEW_MAX_LINES) {
    NewCount = CUSTTEXTVIEW_MAX_LINES;
  }
  LINE_CONTEXT** ppNew =
      (LINE_CONTEXT**)SYS_MEM_Alloc(NewCount * (uint32_t)sizeof(LINE_CONTEXT*), "CustTextArea: slot array");
  if (ppNew == nullptr) {
    _Report(0, "Insufficient memory");
    return CUSTTEXTVIEW_ERR_MEMORY;
  }
  memcpy(ppNew, m_ppaLines, m_NumLinesAlloc * sizeof(LINE_CONTEXT*));
  for (uint32_t i = m_NumLinesAlloc; i < NewCount; i++) {
    ppNew[i] = (LINE_CONTEXT*)SYS_MEM_Alloc(sizeof(LINE_CONTEXT), "CustTextArea: line slot");
    if (ppNew[i] == nullptr) {
      for (uint32_t k = m_NumLinesAlloc; k < i; k++) {
        SYS_MEM_Free(ppNew[k]);
      }
      SYS_MEM_Free(ppNew);
      _Report(0, "Insufficient memory");
      return CUSTTEXTVIEW_ERR_MEMORY;
    }
    memset(ppNew[i], 0, sizeof(LINE_CONTEXT));
  }
  SYS_MEM_Free(m_ppaLines);
  m_ppaLines = ppNew;
  m_NumLinesAlloc = NewCount;
  return 0;
}

/* A new line was written at NextLine: count it. When the array is full it
 * grows or, at 10000 slots, the ring wraps. A failed growth leaves NextLine
 * at the end of the array; the next new line tries again. */
int CustTextArea::_Advance(void) {
  m_NextLine++;
  if (m_Wrapped) {
    m_FirstLine = m_FirstLine + 1 < m_NumLinesAlloc ? m_FirstLine + 1 : 0;
  }
  if (m_NextLine < m_NumLinesAlloc) {
    return 0;
  }
  if (m_NumLinesAlloc >= CUSTTEXTVIEW_MAX_LINES) {
    m_Wrapped = 1;
    m_NextLine = 0;
    return 0;
  }
  return _Grow();
}

/* Stores bytes of one line; Complete says that a line end follows them. */
int CustTextArea::_StoreLine(const char* pData, uint32_t NumBytes, int Complete) {
  const MODE_HANDLERS Mode = _aMode[m_Mode];
  for (;;) {
    int Append = m_LineComplete == 0;
    uint32_t Slot;
    if (Append) {
      Slot = _LastSlot();
    } else {
      if (m_NextLine >= m_NumLinesAlloc && _Grow() < 0) {
        return CUSTTEXTVIEW_ERR_MEMORY;
      }
      Slot = m_NextLine;
    }
    LINE_CONTEXT* pLine = m_ppaLines[Slot];
    uint32_t Used = Append ? pLine->NumBytes : (m_Mode == CUSTTEXTVIEW_MODE_TERMINAL ? CUSTTEXTVIEW_PREFIX_LEN : 0);
    uint32_t NumChars;
    uint32_t Cut = (this->*Mode.pfMeasure)(pData, NumBytes, CUSTTEXTVIEW_MAX_LINE_LEN - Used, &NumChars);
    int r = (this->*Mode.pfPrepare)(pLine, NumChars, Append);
    if (r < 0) {
      return r;
    }
    m_StoreSlot = Slot;
    uint32_t Taken = (this->*Mode.pfAppend)(pLine, pData, Cut, Append);
    if (Taken < Cut) {
      /* A clear ended the continued line; the rest begins a new first line. */
      pData += Taken;
      NumBytes -= Taken;
      continue;
    }
    pLine = m_ppaLines[m_StoreSlot];  /* a clear in the line may have moved it to slot 0 */
    r = 0;
    if (!Append) {
      m_LineFromThisCall = 1;
      r = _Advance();
    }
    if (pLine->NumBytes > m_MaxLineLen) {
      m_MaxLineLen = pLine->NumBytes;
    }
    int Finished = Cut < NumBytes || Complete;
    if (Finished && m_pfLine != nullptr && pLine->IsAllocated) {
      m_pfLine(pLine->pBuf, pLine->NumBytes);
      if (Cut == NumBytes) {
        m_pfLine("\r\n", 2);
      }
    }
    m_LineComplete = Finished ? 1 : 0;
    if (r < 0 || Cut == NumBytes) {
      return r;
    }
    pData += Cut;
    NumBytes -= Cut;
  }
}

/* End of every writer call: what the display must do, and for whom. */
void CustTextArea::_TextAdded(void) {
  memset(m_aSel, 0, sizeof(m_aSel));
  m_Selecting = 0;
  m_FindHighlight = 0;
  m_LineFromThisCall = 0;
  if (m_AutoUpdate) {
    emit SignalTextUpdated();
    m_UpdatePending = 0;
    UpdateMinimumSize();
    if (m_AutoScroll) {
      ScrollToLastLine();
    }
    update();
  } else {
    m_UpdatePending = 1;
  }
}

void CustTextArea::_PassIncompleteLine(void) {
  if (m_pfLine != nullptr && m_LineComplete == 0 && _NumLines() != 0) {
    const LINE_CONTEXT* pLine = m_ppaLines[_LastSlot()];
    if (pLine->IsAllocated) {
      m_pfLine(pLine->pBuf, pLine->NumBytes);
    }
  }
}

/* Empties the ring (the slots keep their buffers) and the selection. */
void CustTextArea::_ResetStore(void) {
  m_MaxLineLen = 0;
  m_FirstLine = 0;
  m_NextLine = 0;
  m_Wrapped = 0;
  m_LineComplete = 1;
  memset(m_aSel, 0, sizeof(m_aSel));
  m_Selecting = 0;
  m_FindHighlight = 0;
}

/* A clear sequence inside the line being stored. A line begun by this call
 * stays, as the first line; a line continued from an earlier call goes
 * with the others (the callback gets it as an incomplete line). */
void CustTextArea::_ClearInLine(LINE_CONTEXT* pLine, int NewLine) {
  if (!NewLine) {
    _PassIncompleteLine();
    _ResetStore();
    return;
  }
  int Counted = m_LineComplete == 0;  /* already counted by an earlier piece of this call */
  uint8_t LineComplete = m_LineComplete;
  LINE_CONTEXT* pFirst = m_ppaLines[0];
  m_ppaLines[0] = pLine;
  m_ppaLines[m_StoreSlot] = pFirst;
  m_StoreSlot = 0;
  _ResetStore();
  m_NextLine = Counted ? 1 : 0;
  m_LineComplete = LineComplete;
}

int CustTextArea::AddText(const char* sText, uint32_t NumBytes) {
  if (!IsUsable()) {
    return CUSTTEXTVIEW_ERR_MEMORY;
  }
  WRITER pfWrite = _aMode[m_Mode].pfWrite;
  return (this->*pfWrite)(sText, NumBytes);
}

void CustTextArea::Clear(void) {
  if (!IsUsable()) {
    return;
  }
  _Lock();
  _PassIncompleteLine();
  _ResetStore();
  setMinimumSize(0, 0);
  _Unlock();
  update();
}

int CustTextArea::SetText(const char* sText, uint32_t NumBytes) {
  Clear();
  return AddText(sText, NumBytes);
}

void CustTextArea::SetLineCallback(CUSTTEXTVIEW_LINE_FUNC* pfLine) {
  _Lock();
  m_pfLine = pfLine;
  _Unlock();
}

void CustTextArea::ClearLineCallback(void) {
  _Lock();
  if (IsUsable()) {
    _PassIncompleteLine();
  }
  m_pfLine = nullptr;
  _Unlock();
}
