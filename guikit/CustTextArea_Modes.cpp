/*
 * CustTextArea: the three text modes. A writer walks one text and hands
 * the bytes of each line to the store step; the mode's measurer, preparer
 * and appender put them into a slot.
 *
 * - Plain (0): bytes are kept; a tab becomes two spaces; CR, LF and CR LF
 *   end a line.
 * - ANSI (1): as plain, and escape sequences (ESC, one byte, parameter
 *   bytes 0x20-0x3F, a final byte 0x40-0x7E; or 0x9B, parameters, final)
 *   set the colours: "0m" resets, "2J" clears the view, any other sequence
 *   is read as a list of SGR numbers. The writer checks each sequence on
 *   the whole text: a valid one is collected whole (at most 31 parameter
 *   bytes kept), an invalid one loses only its introducer. So the appender
 *   and the measurer only ever see complete sequences, and a line can be
 *   collected or cut in pieces without splitting one.
 * - Terminal (2): 0xFF and a hex digit switch to one of 16 channels;
 *   escape sequences are dropped. Each line starts with "%02d> " and takes
 *   the colour of the channel that wrote to it last. The owner's messages
 *   ("##> ", text colour) and echoed input ("IN> ", the colour of the
 *   channels above 1) are lines of their own between the channels' text.
 *
 * Colours set on one line carry to the next. All of it runs with the lock
 * held.
 */
#include "CustTextArea.h"

#include <string.h>

#include "CustTextView.h"
#include "PRINTF.h"
#include "UTIL.h"

const CustTextArea::MODE_HANDLERS CustTextArea::_aMode[3] = {
  {&CustTextArea::_WritePlain, &CustTextArea::_MeasureBytes, &CustTextArea::_PreparePlain,
   &CustTextArea::_AppendPlain, &CustTextArea::_PaintPlain},
  {&CustTextArea::_WritePlain, &CustTextArea::_MeasureAnsi, &CustTextArea::_PrepareAnsi,
   &CustTextArea::_AppendAnsi, &CustTextArea::_PaintRuns},
  {&CustTextArea::_WriteTerminal, &CustTextArea::_MeasureBytes, &CustTextArea::_PrepareTerminal,
   &CustTextArea::_AppendTerminal, &CustTextArea::_PaintRuns},
};

namespace {

const uint8_t ESC = 0x1B;
const uint8_t CSI = 0x9B;
const uint8_t IAC = 0xFF;               /* terminal channel switch */
const uint32_t MAX_PARAMS = 31;         /* parameter bytes kept of one sequence */
const uint32_t MAX_SEQ = 2 + MAX_PARAMS + 1;
const uint32_t INITIAL_ANSI_RUNS = 5;

/* The SGR table: what parameter 0..63 does to the current colours. */
enum SGR_KIND { SGR_UNSUPPORTED, SGR_RESET, SGR_FG_BRIGHT, SGR_BG_BRIGHT, SGR_FG, SGR_BG };
struct SGR_ENTRY {
  uint8_t Kind;
  uint8_t Value;
};
struct SGR_TABLE {
  SGR_ENTRY a[64];
};
constexpr SGR_TABLE _MakeSgrTable() {
  SGR_TABLE t = {};
  t.a[0] = {SGR_RESET, 0};
  t.a[1] = {SGR_FG_BRIGHT, 8};
  t.a[2] = {SGR_FG_BRIGHT, 0};
  t.a[4] = {SGR_BG_BRIGHT, 8};
  t.a[24] = {SGR_BG_BRIGHT, 0};
  for (int i = 0; i < 8; i++) {
    t.a[30 + i] = {SGR_FG, (uint8_t)i};
    t.a[40 + i] = {SGR_BG, (uint8_t)i};
  }
  return t;
}
constexpr SGR_TABLE _SgrTable = _MakeSgrTable();

int _IsIntroducer(uint8_t b) {
  return b == ESC || b == CSI;
}

/* Length of the escape sequence at p (p[0] an introducer), or 0 when it is
 * invalid. *pParams: index of its first parameter byte. A sequence never
 * reaches past the line: a line break, a tab or a channel switch ends it
 * as invalid, as does the end of the bytes. */
uint32_t _SequenceLength(const uint8_t* p, uint32_t NumBytes, uint32_t* pParams) {
  uint32_t i = 1;
  if (p[0] == ESC) {
    if (NumBytes < 2 || p[1] == '\r' || p[1] == '\n' || p[1] == '\t' || p[1] == IAC) {
      return 0;
    }
    i = 2;
  }
  *pParams = i;
  while (i < NumBytes && p[i] >= 0x20 && p[i] <= 0x3F) {
    i++;
  }
  return (i < NumBytes && p[i] >= 0x40 && p[i] <= 0x7E) ? i + 1 : 0;
}

}  // namespace

/*********************************************************************
 * Writers
 */
int CustTextArea::_WritePlain(const char* sText, uint32_t NumBytes) {
  return _WriteText(sText, NumBytes, 0);
}

int CustTextArea::_WriteTerminal(const char* sText, uint32_t NumBytes) {
  return _WriteText(sText, NumBytes, 1);
}

int CustTextArea::_WriteText(const char* sText, uint32_t NumBytes, int Terminal) {
  _Lock();
  int Result = _WalkText(sText, NumBytes, Terminal);
  _TextAdded();
  _Unlock();
  return Result;
}

/* The walk of both writers. Bytes of the current line are collected in a
 * local buffer; a full buffer goes to the store step as a piece of the
 * unfinished line, so no line needs the heap here. Zero bytes are skipped.
 * A switch byte at the end of the text waits for its digit in the next
 * text (a stream read in pieces splits anywhere). */
int CustTextArea::_WalkText(const char* sText, uint32_t NumBytes, int Terminal) {
  char     ac[1024];
  uint32_t Len = 0;        /* bytes in ac */
  uint32_t LineBytes = 0;  /* bytes collected for the current line in this call */
  int      Result = 0;
  auto Collect = [&](const void* pBytes, uint32_t n) {
    if (Len + n > sizeof(ac)) {
      Result = _StoreLine(ac, Len, 0);
      Len = 0;
    }
    memcpy(ac + Len, pBytes, n);
    Len += n;
    LineBytes += n;
  };
  auto EndLine = [&]() {
    Result = _StoreLine(ac, Len, 1);
    Len = 0;
    LineBytes = 0;
  };
  const uint8_t* p = (const uint8_t*)sText;
  /* The switch whose digit should be at p[d]: the index of the first byte
   * after it, or d when p[d] is no digit (that byte is text then). A change
   * of channel ends the line when text came before the switch: text of this
   * call, or (InLine) the line in progress that the switch byte followed. */
  auto Switch = [&](uint32_t d, int InLine) -> uint32_t {
    int Channel = UTIL_HexCharToVal((char)p[d]);
    if (Channel < 0) {
      _Report(0, "Terminal change character (IAC) followed by invalid character (non-hexadecimal).");
      return d;
    }
    uint32_t i = d;
    while (i + 2 < NumBytes && p[i + 1] == IAC && UTIL_HexCharToVal((char)p[i + 2]) >= 0) {
      i += 2;  /* a run of switches: the last one counts */
      Channel = UTIL_HexCharToVal((char)p[i]);
    }
    if ((uint8_t)Channel != m_Channel) {
      if (LineBytes != 0 || InLine) {
        EndLine();
      }
      m_Channel = (uint8_t)Channel;
    }
    return i + 1;
  };
  uint32_t First = 0;
  if (Terminal && m_SwitchPending && NumBytes != 0) {
    m_SwitchPending = 0;
    First = Switch(0, m_LineComplete == 0);  /* the switch byte came after that line's text */
  }
  for (uint32_t i = First; i < NumBytes && Result >= 0; i++) {
    uint8_t b = p[i];
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < NumBytes && p[i + 1] == '\n') {
        i++;
      }
      EndLine();
    } else if (b == '\t') {
      Collect("  ", 2);
    } else if (b == 0) {
      continue;
    } else if (Terminal && b == IAC) {
      if (i + 1 >= NumBytes) {
        m_SwitchPending = 1;
        break;
      }
      i = Switch(i + 1, 0) - 1;  /* the loop steps past it */
    } else if ((Terminal || m_Mode == CUSTTEXTVIEW_MODE_ANSI) && _IsIntroducer(b)) {
      uint32_t Params;
      uint32_t SeqLen = _SequenceLength(p + i, NumBytes - i, &Params);
      if (SeqLen == 0) {
        continue;  /* an invalid sequence loses only its introducer */
      }
      if (!Terminal) {  /* terminal text has no colours of its own: dropped */
        uint8_t aSeq[MAX_SEQ];
        uint32_t NumParams = SeqLen - Params - 1 < MAX_PARAMS ? SeqLen - Params - 1 : MAX_PARAMS;
        memcpy(aSeq, p + i, Params + NumParams);
        aSeq[Params + NumParams] = p[i + SeqLen - 1];
        Collect(aSeq, Params + NumParams + 1);
      }
      i += SeqLen - 1;
    } else {
      Collect(&b, 1);
    }
  }
  if (Result >= 0 && Len != 0) {
    Result = _StoreLine(ac, Len, 0);
  }
  return Result;
}

/* The owner's own lines in a terminal view (messages and echo). */
int CustTextArea::_AddOwnLines(const char* sText, uint8_t Attr, int Complete) {
  if (!IsUsable() || m_Mode != CUSTTEXTVIEW_MODE_TERMINAL || sText == nullptr) {
    return 0;
  }
  uint32_t NumBytes = (uint32_t)strlen(sText);
  _Lock();
  if (m_LineComplete == 0 && m_LineAttr != Attr) {
    if (m_pfLine != nullptr) {
      _PassIncompleteLine();
      m_pfLine("\r\n", 2);
    }
    m_LineComplete = 1;
  }
  uint8_t Channel = m_Channel;
  m_Channel = Attr;
  int Result = _WalkText(sText, NumBytes, 0);
  if (Result >= 0 && Complete && (m_LineComplete == 0 || NumBytes == 0)) {
    Result = _StoreLine("", 0, 1);
  }
  m_Channel = Channel;
  _TextAdded();
  _Unlock();
  return Result < 0 ? Result : (int)NumBytes;
}

int CustTextArea::AddMessage(const char* sText) {
  if (sText != nullptr && sText[0] == 0) {
    return 0;  /* an empty echo is a line end sent alone; an empty message is nothing */
  }
  return _AddOwnLines(sText, (uint8_t)CUSTTEXTVIEW_ATTR_MESSAGE, 1);
}

int CustTextArea::AddTextEx(const char* sText, int Complete) {
  return _AddOwnLines(sText, (uint8_t)CUSTTEXTVIEW_ATTR_ECHO, Complete);
}

/*********************************************************************
 * Measurers: where a line with Room characters left must be cut, and how
 * many characters the bytes before the cut hold.
 */
uint32_t CustTextArea::_MeasureBytes(const char*, uint32_t NumBytes, uint32_t Room, uint32_t* pNumChars) {
  *pNumChars = NumBytes < Room ? NumBytes : Room;
  return *pNumChars;
}

/* Sequences behind the last character that fits move to the next piece. */
uint32_t CustTextArea::_MeasureAnsi(const char* pData, uint32_t NumBytes, uint32_t Room, uint32_t* pNumChars) {
  const uint8_t* p = (const uint8_t*)pData;
  uint32_t NumChars = 0;
  uint32_t AfterLast = 0;
  for (uint32_t i = 0; i < NumBytes;) {
    if (_IsIntroducer(p[i])) {
      uint32_t Params;
      uint32_t Len = _SequenceLength(p + i, NumBytes - i, &Params);
      i += Len != 0 ? Len : 1;
      continue;
    }
    if (NumChars == Room) {
      *pNumChars = NumChars;
      return AfterLast;
    }
    NumChars++;
    i++;
    AfterLast = i;
  }
  *pNumChars = NumChars;
  return NumBytes;
}

/*********************************************************************
 * Preparers: room in the slot for the characters to come.
 */
int CustTextArea::_PrepareBuffer(LINE_CONTEXT* pLine, uint32_t Needed, int Append, uint32_t NumRuns) {
  uint32_t Size = Needed + 257 < CUSTTEXTVIEW_MAX_LINE_LEN + 1 ? Needed + 257 : CUSTTEXTVIEW_MAX_LINE_LEN + 1;
  if (!pLine->IsAllocated) {
    char* pBuf = (char*)SYS_MEM_Alloc(Size, "CustTextArea: line");
    LINE_ATTR* paAttr = nullptr;
    if (pBuf != nullptr && NumRuns != 0) {
      paAttr = (LINE_ATTR*)SYS_MEM_Alloc(NumRuns * (uint32_t)sizeof(LINE_ATTR), "CustTextArea: colour runs");
      if (paAttr == nullptr) {
        SYS_MEM_Free(pBuf);
        pBuf = nullptr;
      }
    }
    if (pBuf == nullptr) {
      _Report(0, "Insufficient memory");
      return CUSTTEXTVIEW_ERR_MEMORY;
    }
    pBuf[0] = 0;
    pLine->pBuf = pBuf;
    pLine->BufSize = Size;
    pLine->NumBytes = 0;
    pLine->paAttr = paAttr;
    pLine->NumAttr = 0;
    pLine->MaxAttr = NumRuns;
    pLine->IsAllocated = 1;
    if (m_Mode == CUSTTEXTVIEW_MODE_TERMINAL) {
      LINE_ATTR Run = {0, m_aSchemeIndex[0], m_aSchemeIndex[1], 0, 0};
      paAttr[0] = Run;
      pLine->NumAttr = 1;
    }
  } else if (pLine->BufSize < Needed + 1) {
    char* pBuf = Append ? (char*)SYS_MEM_Realloc(pLine->pBuf, Size) : (char*)SYS_MEM_Alloc(Size, "CustTextArea: line");
    if (pBuf == nullptr) {
      _Report(0, "Insufficient memory");
      return CUSTTEXTVIEW_ERR_MEMORY;
    }
    if (!Append) {
      SYS_MEM_Free(pLine->pBuf);
      pBuf[0] = 0;
    }
    pLine->pBuf = pBuf;
    pLine->BufSize = Size;
  }
  return 0;
}

int CustTextArea::_PreparePlain(LINE_CONTEXT* pLine, uint32_t NumChars, int Append) {
  return _PrepareBuffer(pLine, NumChars + (Append ? pLine->NumBytes : 0), Append, 0);
}

int CustTextArea::_PrepareAnsi(LINE_CONTEXT* pLine, uint32_t NumChars, int Append) {
  return _PrepareBuffer(pLine, NumChars + (Append ? pLine->NumBytes : 0), Append, INITIAL_ANSI_RUNS);
}

int CustTextArea::_PrepareTerminal(LINE_CONTEXT* pLine, uint32_t NumChars, int Append) {
  return _PrepareBuffer(pLine, NumChars + (Append ? pLine->NumBytes : CUSTTEXTVIEW_PREFIX_LEN), Append, 1);
}

/*********************************************************************
 * Appenders: the bytes into the prepared slot. They return the bytes
 * taken, fewer only when a clear sequence ended a continued line.
 */
uint32_t CustTextArea::_AppendPlain(LINE_CONTEXT* pLine, const char* pData, uint32_t NumBytes, int Append) {
  if (!Append) {
    pLine->NumBytes = 0;
  }
  memcpy(pLine->pBuf + pLine->NumBytes, pData, NumBytes);
  pLine->NumBytes += NumBytes;
  pLine->pBuf[pLine->NumBytes] = 0;
  return NumBytes;
}

uint32_t CustTextArea::_AppendTerminal(LINE_CONTEXT* pLine, const char* pData, uint32_t NumBytes, int Append) {
  uint32_t Colour;
  if (m_Channel == 0 || m_Channel == CUSTTEXTVIEW_ATTR_MESSAGE) {
    Colour = m_aSchemeIndex[0];
  } else {
    Colour = m_Channel == 1 ? m_aSchemeIndex[2] : m_aSchemeIndex[3];
  }
  pLine->paAttr[0].FgIndex = Colour;
  m_LineAttr = m_Channel;
  if (!Append) {
    if (m_Channel == CUSTTEXTVIEW_ATTR_MESSAGE) {
      memcpy(pLine->pBuf, "##> ", CUSTTEXTVIEW_PREFIX_LEN + 1);
    } else if (m_Channel == CUSTTEXTVIEW_ATTR_ECHO) {
      memcpy(pLine->pBuf, "IN> ", CUSTTEXTVIEW_PREFIX_LEN + 1);
    } else {
      PRINTF_Snprintf(pLine->pBuf, (int32_t)CUSTTEXTVIEW_PREFIX_LEN + 1, "%02d> ", (int)m_Channel);
    }
    pLine->NumBytes = CUSTTEXTVIEW_PREFIX_LEN;
  }
  memcpy(pLine->pBuf + pLine->NumBytes, pData, NumBytes);
  pLine->NumBytes += NumBytes;
  pLine->pBuf[pLine->NumBytes] = 0;
  return NumBytes;
}

uint32_t CustTextArea::_AppendAnsi(LINE_CONTEXT* pLine, const char* pData, uint32_t NumBytes, int Append) {
  if (!Append) {
    pLine->NumBytes = 0;
    pLine->paAttr[0] = m_CurAttr;
    pLine->paAttr[0].Pos = 0;
    pLine->NumAttr = 1;
  }
  const uint8_t* p = (const uint8_t*)pData;
  uint32_t i = 0;
  while (i < NumBytes) {
    if (_IsIntroducer(p[i])) {
      uint32_t Params;
      uint32_t Len = _SequenceLength(p + i, NumBytes - i, &Params);
      if (Len == 0) {
        i++;
        continue;
      }
      pLine->pBuf[pLine->NumBytes] = 0;
      int Ended = _ApplySequence(pLine, pData + i + Params, Len - Params, Append);
      i += Len;
      if (Ended) {
        return i;
      }
      pLine = m_ppaLines[m_StoreSlot];
      continue;
    }
    uint32_t Start = i;
    while (i < NumBytes && !_IsIntroducer(p[i])) {
      i++;
    }
    memcpy(pLine->pBuf + pLine->NumBytes, pData + Start, i - Start);
    pLine->NumBytes += i - Start;
  }
  pLine->pBuf[pLine->NumBytes] = 0;
  return NumBytes;
}

/* Interprets one sequence (parameter bytes and final byte) at the line's
 * end and records the colours as a run there. 1 when it cleared the view
 * and ended a continued line. */
int CustTextArea::_ApplySequence(LINE_CONTEXT* pLine, const char* pSeq, uint32_t SeqLen, int Append) {
  char Final = pSeq[SeqLen - 1];
  if (SeqLen == 2 && pSeq[0] == '0' && (Final == 'm' || Final == 'M')) {
    _ResetAttr();
  } else if (SeqLen == 2 && pSeq[0] == '2' && (Final == 'J' || Final == 'j')) {
    int NewLine = !Append || m_LineFromThisCall;
    _ClearInLine(pLine, NewLine);
    if (!NewLine) {
      return 1;
    }
    pLine = m_ppaLines[m_StoreSlot];
  } else {
    for (uint32_t i = 0; i + 1 < SeqLen; i++) {
      if (pSeq[i] < '0' || pSeq[i] > '9') {
        continue;
      }
      uint32_t Value = 0;
      while (i + 1 < SeqLen && pSeq[i] >= '0' && pSeq[i] <= '9') {
        if (Value < 64) {  /* larger numbers are ignored, so they need not grow */
          Value = Value * 10 + (uint32_t)(pSeq[i] - '0');
        }
        i++;
      }
      if (Value >= 64) {
        continue;
      }
      const SGR_ENTRY& e = _SgrTable.a[Value];
      switch (e.Kind) {
        case SGR_RESET: _ResetAttr(); break;
        case SGR_FG_BRIGHT: m_CurAttr.FgBright = e.Value; break;
        case SGR_BG_BRIGHT: m_CurAttr.BgBright = e.Value; break;
        case SGR_FG: m_CurAttr.FgIndex = e.Value; break;
        case SGR_BG: m_CurAttr.BgIndex = e.Value; break;
        default: _Report(1, "ANSI CSI SGR parameter %d not supported.", (int)Value); break;
      }
    }
  }
  _RecordRun(pLine);
  return 0;
}

void CustTextArea::_RecordRun(LINE_CONTEXT* pLine) {
  LINE_ATTR Run = m_CurAttr;
  Run.Pos = pLine->NumBytes;
  if (pLine->NumAttr != 0 && pLine->paAttr[pLine->NumAttr - 1].Pos == Run.Pos) {
    pLine->paAttr[pLine->NumAttr - 1] = Run;
    return;
  }
  if (pLine->NumAttr == pLine->MaxAttr) {
    if (pLine->MaxAttr >= CUSTTEXTVIEW_MAX_ATTR) {
      _Report(1, "Maximum number of formatters per line exceeded (%d formatters). Not all formatters could be applied!",
              (int)CUSTTEXTVIEW_MAX_ATTR);
      return;
    }
    uint32_t NewMax = pLine->MaxAttr * 2 < CUSTTEXTVIEW_MAX_ATTR ? pLine->MaxAttr * 2 : CUSTTEXTVIEW_MAX_ATTR;
    LINE_ATTR* paAttr = (LINE_ATTR*)SYS_MEM_Realloc(pLine->paAttr, NewMax * (uint32_t)sizeof(LINE_ATTR));
    if (paAttr == nullptr) {
      _Report(0, "Insufficient memory");
      return;
    }
    pLine->paAttr = paAttr;
    pLine->MaxAttr = NewMax;
  }
  pLine->paAttr[pLine->NumAttr++] = Run;
}
