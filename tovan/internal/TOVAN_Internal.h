/*
 * What the files of the Tovan module share beyond TOVAN.h: the open ELF
 * file, the state of the probe connection and the hooks in force.
 */
#ifndef TOVAN_INTERNAL_H
#define TOVAN_INTERNAL_H

#include "TOVAN.h"

struct TOVAN_STATE {
  ELFFILE_INST* pElf = nullptr;
  bool          ProbeUsed = false;     /* the probe connection was opened */
  bool          OwnErrorReport = false; /* inside a call whose failure Tovan reports itself */
  uint32_t      CoreFamily = 0;        /* of the connected device; 0 before */
  uint32_t      DebugHaltAddr = TOVAN_ADDR_NONE;
};

extern TOVAN_STATE TOVAN__State;
extern TOVAN_TEST_HOOKS TOVAN__Hooks;

/* The console writer: text to fd 1 or 2, flushed. */
void TOVAN__Console(int Fd, const char* pText, uint32_t NumBytes);
/* The Quorl channel calls through the hooks. */
int TOVAN__QuorlRead(uint32_t Channel, void* pBuf, uint32_t Size);
int TOVAN__QuorlWrite(uint32_t Channel, const void* pData, uint32_t NumBytes);
/* Formats into a 4096-byte text; false for a format of 2048 characters or more. */
bool TOVAN__Format(char* sBuf, const char* sFormat, va_list Args);
/* The next pending byte of the first send entry that has one, or -1. */
int TOVAN__TakeSendByte(void);
/* The probe library's log buffer, the line positions and the lists as at start (tests). */
void TOVAN__ResetLog(void);
void TOVAN__ResetText(void);

#endif
