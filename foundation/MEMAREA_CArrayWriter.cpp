/*
 * MEMAREA C-array writer: a C source file holding every byte of
 * [First, Last] as one constant array named after the file, 16 bytes per
 * line, missing bytes 0xFF. The array name is the file's base name with
 * every character that cannot appear in a C identifier turned into '_', so
 * that the file always compiles.
 */
#include "MEMAREA_WRITE_Internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint64_t _Chunk = 0x10000;
const uint32_t _BytesPerLine = 16;
const size_t _MaxNameLen = 255;

struct C_ARGS {
  uint64_t    First;  /* first address of the array */
  uint64_t    Last;   /* last address of the array */
  const char* sPath;  /* the file, for the array name */
};

const char _sBanner[] =
    "/*********************************************************************\r\n"
    "*                                                                    *\r\n"
    "*                          Generated C-File                          *\r\n"
    "*                                                                    *\r\n"
    "**********************************************************************\r\n"
    "*                                                                    *\r\n"
    "* This file was generated from a memory image. It holds the bytes    *\r\n"
    "* of one address range as a constant array; addresses without data   *\r\n"
    "* hold 0xFF. Changes made by hand are lost when it is generated      *\r\n"
    "* again.                                                             *\r\n"
    "*                                                                    *\r\n"
    "**********************************************************************\r\n"
    "\r\n";

/* The file's name without folder and extension (at most 255 characters),
 * as a C identifier part. */
std::string _ArrayName(const char* sPath) {
  const char* sName = sPath;
  for (const char* s = sPath; *s != '\0'; s++) {
    if (*s == '/' || *s == '\\' || *s == ':') {
      sName = s + 1;
    }
  }
  const char* sDot = std::strrchr(sName, '.');
  size_t Len = sDot != nullptr ? (size_t)(sDot - sName) : std::strlen(sName);
  std::string Name(sName, Len < _MaxNameLen ? Len : _MaxNameLen);
  for (char& c : Name) {
    bool Ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!Ok) {
      c = '_';
    }
  }
  return Name;
}

void _WriteText(OUTFILE* pOut, const char* sText) {
  OUTFILE_Write(pOut, sText, std::strlen(sText));
}

void _WriteCBody(MEMAREA* pImg, OUTFILE* pOut, const void* pArgs) {
  const C_ARGS* pC = static_cast<const C_ARGS*>(pArgs);
  if (pC->First > pC->Last || pC->Last - pC->First == UINT64_MAX) {
    OUTFILE_SetError(pOut, "Could not write file. Invalid address range.");
    return;
  }
  uint64_t Count = pC->Last - pC->First + 1;
  // Each byte takes at least " 0xHH" and each line of 16 three more characters.
  uint64_t Size = Count > UINT64_MAX / 8 ? UINT64_MAX : Count * 5 + Count / 16 * 3;
  if (MEMAREA__CheckFileSize(pOut, pC->sPath, Size) != 0) {
    return;
  }
  _WriteText(pOut, _sBanner);
  std::string Name = _ArrayName(pC->sPath);
  std::vector<char> Line(Name.size() + 128);
  int n = std::snprintf(Line.data(), Line.size(), "Memory image: 0x%04llX - 0x%04llX\r\n*/\r\n\r\n",
                        (unsigned long long)pC->First, (unsigned long long)pC->Last);
  OUTFILE_Write(pOut, Line.data(), (uint64_t)n);
  n = std::snprintf(Line.data(), Line.size(), "static const unsigned char _ac%s[0x%llX] = {\r\n", Name.c_str(),
                    (unsigned long long)Count);
  OUTFILE_Write(pOut, Line.data(), (uint64_t)n);
  //
  // Data lines: " " and per byte " 0xHH," (the array's last byte without comma).
  //
  std::vector<uint8_t> Buf(_Chunk);
  char acLine[1 + 6 * _BytesPerLine + 2];
  uint64_t Done = 0;
  uint32_t InLine = 0;
  char* p = acLine;
  while (Done < Count && !OUTFILE_HasError(pOut)) {
    uint64_t Piece = Count - Done < _Chunk ? Count - Done : _Chunk;
    MEMAREA__ReadBlock(pImg, pC->First + Done, Piece, Buf.data(), nullptr, 0xFF);
    for (uint64_t i = 0; i < Piece; i++) {
      if (InLine == 0) {
        p = acLine;
        *p++ = ' ';
      }
      *p++ = ' ';
      *p++ = '0';
      *p++ = 'x';
      p = MEMAREA__PutHex8(p, Buf[i]);
      bool LastByte = Done + i + 1 == Count;
      if (!LastByte) {
        *p++ = ',';
      }
      if (++InLine == _BytesPerLine || LastByte) {
        *p++ = '\r';
        *p++ = '\n';
        OUTFILE_Write(pOut, acLine, (uint64_t)(p - acLine));
        InLine = 0;
      }
    }
    Done += Piece;
  }
  _WriteText(pOut, "};\r\n\r\n/*** end of file ***/\r\n");
}

}  // namespace

int MEMAREA_WriteCFile(MEMAREA* pImg, const char* sPath, uint64_t First, uint64_t Last,
                       MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  C_ARGS Args = {First, Last, sPath != nullptr ? sPath : ""};
  return MEMAREA__RunWriter(pImg, sPath, pfReport, pContext, _WriteCBody, &Args);
}
