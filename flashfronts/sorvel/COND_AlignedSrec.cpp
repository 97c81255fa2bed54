/*
 * COND block-aligned S-record layout. The file is seen as blocks of
 * BlockAlign characters; the invariant is that every record line lies whole
 * inside one block. A record that does not fit into what is left of the
 * block gives the block its first LineAlign-multiple of bytes that fits,
 * the rest of the block becomes empty lines (CR LF), and the remainder of
 * the record starts the next block. A record that cannot lie inside one
 * block at all is an error, never a line across a boundary.
 */
#include "COND.h"

#include "MEMAREA_WRITE.h"
#include "UTIL.h"

namespace {

const uint32_t _MinBlockAlign = 33;  /* smallest block that holds every end record and a short record */

/* The layout's state while the record loop runs. */
struct LAYOUT {
  OUTFILE* pOut;        /* the file */
  uint64_t NumChars;    /* characters written so far (CR LF included) */
  uint64_t LineAlign;   /* data bytes */
  uint64_t BlockAlign;  /* characters */
  int      Failed;      /* 1 after the layout itself failed */
};

/* 1 when the alignments cannot be used, with the reason in sError. */
int _IsBadAlignment(uint32_t LineAlign, uint32_t BlockAlign, char* sError, uint32_t ErrorSize) {
  if (LineAlign == 0 || (LineAlign & 1) != 0) {
    UTIL_Snprintf(sError, (int32_t)ErrorSize, "Could not write file. Line alignment %u must be even and not 0.",
                  LineAlign);
    return 1;
  }
  if ((BlockAlign & 1) != 0 || BlockAlign < _MinBlockAlign) {
    UTIL_Snprintf(sError, (int32_t)ErrorSize, "Could not write file. Block alignment %u must be even and above 32.",
                  BlockAlign);
    return 1;
  }
  return 0;
}

/* Characters of a record line of the type without its data bytes. */
uint64_t _RecordFrame(int Type) {
  return Type == 9 ? 12 : (uint64_t)(2 * Type + 10);
}

void _PutRecord(LAYOUT* pLayout, int Type, uint32_t Addr, uint32_t NumBytes, const uint8_t* pData) {
  int n = MEMAREA_WriteMotRecord(pLayout->pOut, Type, Addr, NumBytes, pData);
  if (n < 0) {
    OUTFILE_SetError(pLayout->pOut, "Could not write file. Invalid S-record.");
    pLayout->Failed = 1;
    return;
  }
  pLayout->NumChars += (uint64_t)n;
}

/* Empty lines for the NumChars characters (an even number) left in the block. */
void _FillBlock(LAYOUT* pLayout, uint64_t NumChars) {
  static const char acEmpty[] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  pLayout->NumChars += NumChars;
  while (NumChars > 0) {
    uint64_t n = NumChars < sizeof(acEmpty) - 1 ? NumChars : sizeof(acEmpty) - 1;
    OUTFILE_Write(pLayout->pOut, acEmpty, n);
    NumChars -= n;
  }
}

/* Places one record (the end record with NumBytes 0), cutting it at the
 * block boundary where it does not fit. */
void _PlaceRecord(LAYOUT* pLayout, int Type, uint32_t Addr, uint32_t NumBytes, const uint8_t* pData) {
  const uint64_t Frame = _RecordFrame(Type);
  const uint64_t Block = pLayout->BlockAlign;
  uint64_t Room = Block - pLayout->NumChars % Block;
  if (Frame + 2 * (uint64_t)NumBytes > Room) {
    if (NumBytes > 0 && Room > Frame) {
      uint64_t NumLines = (Room - Frame) / (2 * pLayout->LineAlign);
      if (NumLines > 0) {
        // Fewer bytes than the record holds, because the whole one did not fit.
        uint32_t First = (uint32_t)(NumLines * pLayout->LineAlign);
        _PutRecord(pLayout, Type, Addr, First, pData);
        Room -= Frame + 2 * (uint64_t)First;
        Addr += First;
        pData += First;
        NumBytes -= First;
      }
    }
    if (Room < Block) {
      _FillBlock(pLayout, Room);
      Room = Block;
    }
    if (Frame + 2 * (uint64_t)NumBytes > Room) {
      char acText[160];
      UTIL_Snprintf(acText, (int32_t)sizeof(acText),
                    "Could not write file. A record of %u characters at 0x%X does not fit into a block of %u "
                    "characters.",
                    (uint32_t)(Frame + 2 * (uint64_t)NumBytes), Addr, (uint32_t)Block);
      OUTFILE_SetError(pLayout->pOut, acText);
      pLayout->Failed = 1;
      return;
    }
  }
  _PutRecord(pLayout, Type, Addr, NumBytes, pData);
}

void _PlaceData(OUTFILE* pOut, uint32_t Start, const uint8_t* pData, uint32_t NumBytes, void* pState) {
  (void)pOut;
  _PlaceRecord((LAYOUT*)pState, MEMAREA_GetMotDataType(Start, NumBytes), Start, NumBytes, pData);
}

}  // namespace

int COND_WriteAlignedSrec(MEMAREA* pImg, OUTFILE* pOut, uint32_t LineAlign, uint32_t BlockAlign) {
  if (pOut == nullptr) {
    return COND_ERR_FAILED;
  }
  char acText[128];
  if (_IsBadAlignment(LineAlign, BlockAlign, acText, sizeof(acText))) {
    OUTFILE_SetError(pOut, acText);
    return COND_ERR_FAILED;
  }
  if (pImg == nullptr) {
    OUTFILE_SetError(pOut, "Could not write file. No memory image.");
    return COND_ERR_FAILED;
  }
  if (MEMAREA_Lock(pImg) != 0) {
    OUTFILE_SetError(pOut, "Could not write file. The memory image is in use.");
    return COND_ERR_FAILED;
  }
  LAYOUT Layout = {pOut, 0, LineAlign, BlockAlign, 0};
  MEMAREA_WriteRecords32(pImg, pOut, "S-record", _PlaceData, &Layout);
  MEMAREA_Unlock(pImg);
  if (Layout.Failed == 0 && OUTFILE_HasError(pOut) == 0) {
    _PlaceRecord(&Layout, 9, 0, 0, nullptr);
  }
  return Layout.Failed == 0 && OUTFILE_HasError(pOut) == 0 ? 0 : COND_ERR_FAILED;
}

int COND_SaveAlignedSrec(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint32_t LineAlign,
                         uint32_t BlockAlign) {
  if (sError != nullptr && ErrorSize > 0) {
    sError[0] = '\0';
  }
  if (_IsBadAlignment(LineAlign, BlockAlign, sError, ErrorSize)) {
    return COND_ERR_FAILED;  // refused before a folder or a temporary file is made
  }
  OUTFILE* pOut = OUTFILE_Create(sPath, sError, ErrorSize);
  if (pOut == nullptr) {
    return COND_ERR_FAILED;
  }
  int r = COND_WriteAlignedSrec(pImg, pOut, LineAlign, BlockAlign);
  if (r != 0) {
    OUTFILE_SetError(pOut, "Could not write file.");  // keeps a text set before; the file is dropped
  }
  return OUTFILE_Close(pOut) == 0 && r == 0 ? 0 : COND_ERR_FAILED;
}
