/* SVF_Run: playing a text command by command, and SVF_RunFile, which
 * reads a whole file into memory for it. The text buffer belongs to
 * SVF_RunFile for the time of the run. */
#include "SVF_Internal.h"

#include "PRINTF.h"
#include "SYS.h"
#include "SYS_MEM.h"

namespace {
void _FileError(const char* sFormat, const char* sPath, int Class) {
  char ac[1100];
  UTIL_Snprintf(ac, (int32_t)sizeof(ac), sFormat, sPath);
  SVF_SetError(ac, Class);
}

/* Reads the file's Size bytes whole: true when all came and nothing more
 * follows (a pipe or a file that grew has more than its size tells, and
 * playing only a part of it would pass for the whole). */
bool _ReadAll(SYS_HANDLE h, char* p, uint32_t Size) {
  uint32_t Done = 0;
  while (Done < Size) {
    int n = SYS_FILE_Read(h, p + Done, Size - Done);
    if (n <= 0) {
      return false;
    }
    Done += (uint32_t)n;
  }
  char c;
  return SYS_FILE_Read(h, &c, 1) == 0;
}
}  // namespace

void SVF_Run(SVF_LEXER* pLexer, const SVF_ERROR_SINK* pSink) {
  SVF_BeginParse(pLexer, pSink);
  SVF_ResetState();
  SVF_Log("Setting default JTAG speed: %d kHz", 1000);
  SVF_Executor()->pfSetSpeed(1000);
  for (;;) {
    if (SVF_SkipWhiteAndComments() != 0 || SVF_Peek() == '\0' || SVF_GetErrorClass() != SVF_CLASS_NONE) {
      break;
    }
    SVF_HANDLER* pfHandler = nullptr;
    if (SVF_LookUpKeyword(&pfHandler) != 0) {
      break;
    }
    pfHandler();
  }
  SVF_Log("Flushing JTAG buffer");
  SVF_Executor()->pfFlush();
  SVF_ResetState();
}

int SVF_RunFile(const char* sPath) {
  SYS_HANDLE hFile = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (hFile == SYS_INVALID_HANDLE) {
    SVF_Log("Could not read SVF file");
    _FileError("Could not open SVF file [%s]", sPath, SVF_CLASS_FILE);
    return SVF_GetErrorClass();
  }
  uint32_t Size = SYS_FILE_GetSize(hFile);
  SVF_Log("Allocating %d bytes for SVF file buffer", (int)Size);
  /* 0xFFFFFFFF: no size (4 GiB or more); the buffer's terminator would not fit */
  char* pText = Size != 0xFFFFFFFFu ? (char*)SYS_MEM_Alloc(Size + 1, "SVF file buffer") : nullptr;
  if (pText == nullptr) {
    SVF_SetError("Could not allocate file buffer", SVF_CLASS_MEMORY);
    SVF_Log("Could not alocate buffer for SVF file");
  } else if (!_ReadAll(hFile, pText, Size)) {
    SVF_Log("Could not read SVF file");
    _FileError("Could not read file [%s]", sPath, SVF_CLASS_FILE);
  } else {
    pText[Size] = '\0';
    SVF_LEXER Lexer;
    SVF_InitLexer(&Lexer, pText);
    SVF_FILE_SINK User = {&Lexer, sPath};
    SVF_ERROR_SINK Sink = {SVF_FileErrorSink, &User};
    SVF_Run(&Lexer, &Sink);
  }
  SYS_MEM_Free(pText);
  SYS_FILE_Close(hFile);
  return SVF_GetErrorClass();
}
